#include "editing/keylocks.h"

#include "common/appcontext.h"
#include "common/errors.h"
#include "common/formatting.h"
#include "common/objectid.h"
#include "editing/editinghost.h"
#include "platform/seams.h"

#include <optional>

namespace quillor {

namespace {

// Why a write met a lost connection: no answer in time, no connection made, or the connection gone.
QString lossWords(const WriteOutcome &lost)
{
    if (lost.timedOutAfter())
        return noAnswerWithin(lost.timedOutAfter());
    return lost.notConnected() ? QStringLiteral("the connection to the database could not be made")
                               : QStringLiteral("the connection to the database was lost");
}

} // namespace

QString keysLostMessage(const QString &key, const WriteOutcome &lost, const QStringList &notSent, bool bLocked)
{
    QString why = lossWords(lost);
    why[0] = why[0].toUpper();
    QString told = lost.inDoubt()
                       ? QStringLiteral("Key %1: %2").arg(key, writeInDoubtMessage(lost.reason(), lost.lost(), lost.timedOutAfter()))
                       : QStringLiteral("%1 (%2).").arg(why, lost.reason());
    if (!notSent.isEmpty())
        told += QStringLiteral("\nNot sent, so not %1: keys %2.")
                    .arg(bLocked ? QStringLiteral("locked") : QStringLiteral("unlocked"),
                         notSent.join(QStringLiteral(", ")));
    return told;
}

void SetOneKeyRuleLocks(EditingHost &host, qint16 objectType, const QList<KeyGridRow> &rows, bool bLocked)
{
    if (!host.isShown(objectType))
        return;
    AppContext &ctx = host.ctx();
    // The keys and the page's reload are one action: a server lost on the
    // way is met once, and the page then shows what the server holds.
    const platform::Database::Action change(ctx.db(), platform::Database::Action::Change);
    const QString value = booleanText(bLocked);
    const QString parentAlias = host.CurrentlySelectedObject().Alias;
    QString notSentWhy;
    // The key whose write met the lost connection; each key after it is not sent.
    std::optional<std::pair<QString, WriteOutcome>> lostAt;
    QStringList notSent;
    for (const KeyGridRow &row : rows) {
        const AuditEntry audit{QStringLiteral("MenuEntry"), row.key, QStringLiteral("CallHandler"), parentAlias,
                               QStringLiteral("Locked")};
        if (lostAt) {
            notSent << row.key;
            auditLine(ctx, false, audit, value, notSentWhy);
            continue;
        }
        // A key whose entry was not found has nothing to write to: it fails as
        // a refused write does, so every key has its line.
        if (!isGuidText(row.menuEntryObjectId)) {
            auditWrite(ctx, false, audit, value);
            continue;
        }
        const WriteOutcome outcome = UpdateValueTellingNoLoss(ctx, QStringLiteral("sp_ModifyMenuEntry"),
                                                              {{QStringLiteral("MenuEntryObjectID"), row.menuEntryObjectId, 72},
                                                               {QStringLiteral("Locked"), bLocked, 200}});
        if (!outcome && outcome.lost()) {
            lostAt.emplace(row.key, outcome);
            notSentWhy = QStringLiteral("not sent: ") + lossWords(outcome);
            if (!outcome.inDoubt())
                notSent << row.key;
            auditLine(ctx, outcome, audit, value, notSentWhy);
            continue;
        }
        auditWrite(ctx, outcome, audit, value);
    }
    if (lostAt && ctx.db().tellsLoss())
        platform::msgBox(keysLostMessage(lostAt->first, lostAt->second, notSent, bLocked));
    host.reloadTab();
}

} // namespace quillor
