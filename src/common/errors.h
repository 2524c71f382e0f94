#pragma once
#include <QString>

namespace quillor {

class AppContext;
namespace platform {
struct DbError;
}

// The frame every unexpected failure is reported in:
// "(error):<number> (<description>) in procedure <procedure> of <kind> <unit>",
// where kind is "Module" or "Form".
QString errorText(int number, const QString &description, const QString &procedure, const QString &kind,
                  const QString &unit);

// Shows that text in a message box with an OK button.
void reportError(int number, const QString &description, const QString &procedure, const QString &kind,
                 const QString &unit);

// "the server did not answer within N seconds": what a time-out is told as.
QString noAnswerWithin(int seconds);

// Whether a database failure met now is shown: every one but a lost
// connection that the user action under way has already told of
// (platform::Database::Action). One that is not shown goes to the run's log
// as `text`.
bool tellsFailure(AppContext &ctx, const platform::DbError &error, const QString &text);

// A database failure reported in the frame above, the way tellsFailure says.
void reportDbError(AppContext &ctx, const platform::DbError &error, const QString &procedure, const QString &kind,
                   const QString &unit);

} // namespace quillor
