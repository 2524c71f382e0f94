/*
 * Formats unexpected failures in one fixed frame and shows them in a message box. Database
 * failures pass through one gate: any error that is not a lost connection is shown, and a lost
 * connection is shown or logged as db().tellsLoss() answers.
 */
#include "common/errors.h"

#include "common/appcontext.h"
#include "platform/seams.h"

namespace quillor {

QString errorText(int number, const QString &description, const QString &procedure, const QString &kind,
                  const QString &unit)
{
    // The number goes in first, then the four texts in one multi-argument call.
    return QStringLiteral("(error):%1 (%2) in procedure %3 of %4 %5").arg(number).arg(description, procedure, kind, unit);
}

void reportError(int number, const QString &description, const QString &procedure, const QString &kind,
                 const QString &unit)
{
    platform::msgBox(errorText(number, description, procedure, kind, unit));
}

QString noAnswerWithin(int seconds)
{
    return seconds == 1 ? QStringLiteral("the server did not answer within 1 second")
                        : QStringLiteral("the server did not answer within %1 seconds").arg(seconds);
}

bool tellsFailure(AppContext &ctx, const platform::DbError &error, const QString &text)
{
    // Only a lost connection can be kept from the user, and then the same text still reaches the
    // log.
    if (!error.lost || ctx.db().tellsLoss())
        return true;
    ctx.log().logMessage(text);
    return false;
}

void reportDbError(AppContext &ctx, const platform::DbError &error, const QString &procedure, const QString &kind,
                   const QString &unit)
{
    const QString text = errorText(error.number, error.description, procedure, kind, unit);
    if (tellsFailure(ctx, error, text))
        platform::msgBox(text);
}

} // namespace quillor
