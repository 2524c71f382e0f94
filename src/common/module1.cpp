/*
 * Carries every write to the main database. Each parameter record is first converted to its
 * declared type. The records then go in one stored-procedure call, or, for the messaging-rule
 * procedure on older servers, straight into the MessagingRule row through an updatable recordset.
 * A directory synchronisation may follow, polled through a ticket. Each write yields a
 * WriteOutcome that separates made, refused and in doubt. auditWrite then shows the matching
 * message, writes one audit line and tells the context when the server may hold part of the
 * change.
 */
#include "common/module1.h"

#include "common/appcontext.h"
#include "common/errors.h"
#include "common/formatting.h"
#include "common/objectid.h"
#include "common/tolvaversion.h"
#include "platform/identity.h"
#include "platform/seams.h"

#include <QThread>

namespace quillor {

using platform::AdoType;
using platform::DbError;
using platform::ProcArg;

namespace {

const QString kProc = QStringLiteral("UpdateValue");
const QString kModule = QStringLiteral("Module1");
// Error number used when a value does not fit its declared type.
constexpr int kTypeMismatch = 13;
// Pause in milliseconds between sync-ticket polls; changed only through setSyncPollIntervalMs.
int gSyncPollMs = 2000;

// Shows the error without the lost-connection gate, for failures found here rather than reported
// by the database.
void report(const DbError &e, const QString &procedure = kProc)
{
    reportError(e.number, e.description, procedure, QStringLiteral("Module"), kModule);
}

// A failure of the database: a lost connection the action already told of goes to the log.
void report(AppContext &ctx, const DbError &e, const QString &procedure = kProc)
{
    reportDbError(ctx, e, procedure, QStringLiteral("Module"), kModule);
}

// Converts a value to the data type it is handed over under, as the server's
// data-access layer would; false when it does not fit.
bool convertForType(const QVariant &value, qint16 type, QVariant &out)
{
    const int meta = value.metaType().id();
    switch (type) {
    case 3: { // 32-bit integer
        if (meta == QMetaType::Bool) {
            // A Boolean becomes -1 for true and 0 for false.
            out = value.toBool() ? -1 : 0;
            return true;
        }
        bool ok = false;
        const QString text = value.toString().trimmed();
        const qlonglong n = text.toLongLong(&ok);
        // Parsed as 64-bit so that range is checked here: "3000000000" parses but exceeds the
        // 32-bit maximum, so it is refused.
        if (!ok || n < std::numeric_limits<qint32>::min() || n > std::numeric_limits<qint32>::max())
            return false;
        out = static_cast<int>(n);
        return true;
    }
    case 7: { // date
        if (meta == QMetaType::QDateTime) {
            out = value.toDateTime();
            // An invalid date-time is refused even though out was already assigned.
            return value.toDateTime().isValid();
        }
        if (meta == QMetaType::QDate) {
            // A plain date becomes midnight at the start of that day.
            out = value.toDate().startOfDay();
            return value.toDate().isValid();
        }
        const QString text = value.toString().trimmed();
        // Formats are tried in this order and the first valid parse wins.
        for (const char *format : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd", "M/d/yyyy H:mm:ss",
                                   "M/d/yyyy", "M/d/yy"}) {
            QDateTime dt = QDateTime::fromString(text, QString::fromLatin1(format));
            if (dt.isValid()) {
                // Two-digit years belong to the last century or this one, as dates are typed.
                if (QByteArrayView(format).endsWith("yy") && !QByteArrayView(format).endsWith("yyyy") && dt.date().year() < 1930)
                    dt = dt.addYears(100);
                out = dt;
                return true;
            }
        }
        return false;
    }
    case 72: { // GUID
        const QString text = value.toString();
        if (!isGuidText(text))
            return false;
        // Accepted GUID text is sent in normalizedObjectId's form, not as typed.
        out = normalizedObjectId(text);
        return true;
    }
    // This type never fails: a Boolean goes as booleanText's words, anything else as its string
    // form.
    case 200: // variable text
        if (meta == QMetaType::Bool)
            out = booleanText(value.toBool());
        else
            out = value.toString();
        return true;
    default:
        // Any other type code fails, so one record with an unknown type stops the whole write.
        return false;
    }
}

// Codes other than 3 and 7, GUID included, get a null string.
QVariant typedNull(qint16 type)
{
    switch (type) {
    case 3: return QVariant(QMetaType::fromType<int>());
    case 7: return QVariant(QMetaType::fromType<QDateTime>());
    default: return QVariant(QMetaType::fromType<QString>());
    }
}

AdoType adoType(qint16 type)
{
    switch (type) {
    case 3: return AdoType::Integer;
    case 7: return AdoType::Date;
    case 72: return AdoType::Guid;
    // Unknown codes go as VarChar; they reach the server only as a Null record, since
    // convertForType refuses their values.
    default: return AdoType::VarChar;
    }
}

// Every record converted by its type before anything is sent, in list order:
// a Null for `bEmptyValue`, nothing for "[dontset]". nullopt, with the
// message shown, when a value does not fit its type.
std::optional<QList<ProcArg>> convertRecords(const QList<classProcParam> &params)
{
    QList<ProcArg> args;
    for (const classProcParam &p : params) {
        // An empty record is sent as Null whatever its value, even "[dontset]", because this check
        // comes first.
        if (p.bEmptyValue) {
            args << ProcArg{p.strPropertyName, typedNull(p.iPropertyType), adoType(p.iPropertyType)};
            continue;
        }
        // The marker leaves the parameter out of the call instead of sending it.
        if (isDontSet(p.varPropertyValue))
            continue;
        QVariant converted;
        if (!convertForType(p.varPropertyValue, p.iPropertyType, converted)) {
            // Shown without the database gate, and the whole list is dropped, so nothing is sent
            // when any record is bad.
            report({kTypeMismatch, QStringLiteral("Type mismatch: @%1 cannot take the value \"%2\"")
                                       .arg(p.strPropertyName, p.varPropertyValue.toString())});
            return std::nullopt;
        }
        args << ProcArg{p.strPropertyName, converted, adoType(p.iPropertyType)};
    }
    return args;
}

bool isMessagingRuleKey(const QString &name)
{
    // The key column is matched without regard to case.
    return name.compare(QLatin1String("MessagingRuleObjectID"), Qt::CaseInsensitive) == 0;
}

// Older servers have no greeting procedure: the same columns go straight into
// the row, each value converted by its type as the procedure would take it.
WriteOutcome updateMessagingRuleDirectly(AppContext &ctx, const QList<classProcParam> &params)
{
    // The key must be among the records, even when its value is "[dontset]".
    const auto key = std::find_if(params.cbegin(), params.cend(),
                                  [](const classProcParam &p) { return isMessagingRuleKey(p.strPropertyName); });
    if (key == params.cend()) {
        ctx.log().logMessage(
            QStringLiteral("(error) could not find objectId in list of parameters for updating the messaging rule."));
        // Nothing was sent, so this is a plain refusal.
        return false;
    }
    const auto args = convertRecords(params);
    if (!args)
        return false;
    const auto keyArg = std::find_if(args->cbegin(), args->cend(), [](const ProcArg &a) { return isMessagingRuleKey(a.name); });
    // The converted key is preferred; when the key record was left out as "[dontset]", its raw
    // text is used.
    const QString id = keyArg != args->cend() ? keyArg->value.toString() : key->varPropertyValue.toString();
    DbError err;
    platform::Recordset rs =
        ctx.db().openForUpdate(ctx.state().gConnectionString, QStringLiteral("MessagingRule"),
                               QStringLiteral("MessagingRuleObjectID"), QStringLiteral("MessagingRuleObjectID = ?"), {id}, &err);
    if (!rs.isOpen()) {
        report(ctx, err);
        // The error goes into the outcome so that a lost or in-doubt open is classed as such.
        return WriteOutcome(false, err);
    }
    // A missing row is logged, not shown, and counts as not written.
    if (rs.RecordCount() == 0) {
        ctx.log().logMessage(
            QStringLiteral("(error) could not find messaging rule for update purposes.  MessagingRuleObjectID=") + id);
        return false;
    }
    rs.MoveFirst();
    // Each converted column but the key is set by name; Null records clear their column.
    for (const ProcArg &a : *args) {
        if (isMessagingRuleKey(a.name))
            continue;
        // An unknown column stops the write before Update is called, so the row is not sent.
        if (!rs.setField(a.name, a.value)) {
            report({platform::dberr::ItemNotFound,
                    QStringLiteral("Item cannot be found in the collection corresponding to the requested name or "
                                   "ordinal. (%1)")
                        .arg(a.name)});
            return false;
        }
    }
    // Only Update sends the change; unwritten keeps an in-doubt failure from being shown here.
    if (!rs.Update(&err))
        return unwritten(err, [&] { report(ctx, err); });
    return true;
}

WriteOutcome updateValue(AppContext &ctx, const QString &procedureName, const QList<classProcParam> &params,
                         bool directorySync, bool waitForSync, bool tellLoss)
{
    // Fewer than two records are refused before anything is sent, and without a message.
    if (params.size() < 2)
        return false;

    // The procedure is bypassed only when the server version is below 4, 0, 5, 1 as
    // bIsVersionGreaterThanOrEqualTo compares it.
    if (procedureName.compare(QLatin1String("csp_MessagingRuleModify"), Qt::CaseInsensitive) == 0
        && !bIsVersionGreaterThanOrEqualTo(ctx, 4, 0, 5, 1))
        return updateMessagingRuleDirectly(ctx, params);

    // Every record is checked before anything is sent.
    auto converted = convertRecords(params);
    if (!converted)
        return false;
    QList<ProcArg> args = std::move(*converted);
    QString ticket;
    // The sync flag and the ticket follow the caller's records. A fresh ticket is made only when
    // the caller will wait for it.
    if (directorySync) {
        args << ProcArg{QStringLiteral("DirectorySync"), 1, AdoType::Integer};
        if (waitForSync) {
            ticket = strNewGUID();
            args << ProcArg{QStringLiteral("DirectorySyncTicket"), ticket, AdoType::Guid};
        }
    }

    DbError err;
    if (!ctx.db().callProcedure(ctx.state().gConnectionString, procedureName, args, &err))
        return unwritten(err, [&] {
            // A lost connection is shown only when tellLoss is set; in-doubt failures are never
            // shown here.
            if (tellLoss || !err.lost)
                report(ctx, err);
        });
    if (directorySync && waitForSync)
        return WaitForSyncToFinished(ctx, ticket);
    return true;
}

} // namespace

bool isDontSet(const QVariant &value)
{
    // Only a string value matches, so a marker held in any other type is never taken for one.
    return value.metaType().id() == QMetaType::QString
           && value.toString().compare(QLatin1String("[dontset]"), Qt::CaseInsensitive) == 0;
}

WriteOutcome UpdateValue(AppContext &ctx, const QString &procedureName, const QList<classProcParam> &params,
                         bool directorySync, bool waitForSync)
{
    // Shows every failure that is not in doubt, lost connections included.
    return updateValue(ctx, procedureName, params, directorySync, waitForSync, true);
}

WriteOutcome UpdateValueTellingNoLoss(AppContext &ctx, const QString &procedureName,
                                      const QList<classProcParam> &params)
{
    // No directory sync, and lost connections are left to the caller.
    return updateValue(ctx, procedureName, params, false, false, false);
}

QString strNewGUID() { return platform::newGuidText(); }

void setSyncPollIntervalMs(int ms) { gSyncPollMs = ms; }

bool WaitForSyncToFinished(AppContext &ctx, const QString &ticket)
{
    constexpr int kAttempts = 20;
    // Up to 20 polls, each after a pause: at 2000 ms the wait gives up after about 40 seconds of
    // pauses plus query time.
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        QThread::msleep(static_cast<unsigned long>(gSyncPollMs));
        DbError err;
        platform::Recordset rs = ctx.db().open(ctx.state().gConnectionString,
                                               QStringLiteral("SELECT * FROM vw_DirectorySyncTicket WHERE Ticket = ?"),
                                               {ticket}, &err);
        if (!rs.isOpen()) {
            report(ctx, err, QStringLiteral("WaitForSyncToFinished"));
            // A failed query is shown but does not end the wait; the next attempt tries again.
            continue;
        }
        // No row yet, or a Null result, means the sync is still running.
        if (rs.RecordCount() == 0 || rs.isNull(QStringLiteral("result")))
            continue;
        // A result of 0 is success; any other value is failure.
        const bool succeeded = rs.field(QStringLiteral("result")).toInt() == 0;
        DbError delErr;
        // The ticket is deleted whether the sync succeeded or not; a failed delete is shown but
        // does not change the answer.
        if (!ctx.db().callProcedure(ctx.state().gConnectionString, QStringLiteral("sp_DeleteDirectorySyncTicket"),
                                    {ProcArg{QStringLiteral("Ticket"), rs.field(QStringLiteral("Ticket")), AdoType::Guid}},
                                    &delErr))
            report(ctx, delErr, QStringLiteral("WaitForSyncToFinished"));
        return succeeded;
    }
    // Twenty polls without a result count as failure.
    return false;
}

QString writeInDoubtText(bool lost, int timedOutAfter)
{
    // Not lost means the server answered with an error after it had begun.
    if (!lost)
        return QStringLiteral("the server answered the change with an error after it had begun to make it: the "
                              "server may have made it");
    if (timedOutAfter > 0)
        return noAnswerWithin(timedOutAfter) + QStringLiteral(" after the change was sent: it may have made it");
    return QStringLiteral("the connection to the database was lost after the change was sent: the server may have made it");
}

QString writeInDoubtMessage(const QString &reason, bool lost, int timedOutAfter)
{
    QString told = writeInDoubtText(lost, timedOutAfter);
    // Capitalises the first letter to start a sentence; every text above is non-empty, so index 0
    // exists.
    told[0] = told[0].toUpper();
    // The driver's words, when there are any, go in brackets before the full stop.
    return reason.isEmpty() ? told + u'.' : QStringLiteral("%1 (%2).").arg(told, reason);
}

QString WriteOutcome::doubt() const { return writeInDoubtText(m_lost, m_timedOutAfter); }

void auditLine(AppContext &ctx, const WriteOutcome &outcome, const AuditEntry &audit, const LogArg &auditValue,
               const QString &why)
{
    const bool written(outcome);
    // A write in doubt always uses its doubt text in place of `why`.
    const QString reason = outcome.inDoubt() ? outcome.doubt() : why;
    // A made write, or a failed one with no reason to add, gets the plain line with the value as
    // passed.
    if (written || reason.isEmpty()) {
        ctx.log().LogAction(written ? UPDATE : FAILED_UPDATE, audit.table, audit.alias, audit.parentTable,
                            audit.parentAlias, audit.column, auditValue);
        return;
    }
    // The value as the line would show it, and after it why the server may hold it, or why it was not sent.
    QString value = auditValue.passed() ? auditFieldText(auditValue.value()) : QString();
    // A passed value that shows empty is written as "(NULL)". The reason then follows it, as in "5
    // (reason)"; with no value passed, only the bracketed reason remains.
    if (auditValue.passed() && value.isEmpty())
        value = QStringLiteral("(NULL)");
    const QString bracketed = QStringLiteral("(%1)").arg(reason);
    ctx.log().LogAction(FAILED_UPDATE, audit.table, audit.alias, audit.parentTable, audit.parentAlias, audit.column,
                        value.isEmpty() ? bracketed : value + u' ' + bracketed);
}

bool auditWrite(AppContext &ctx, const WriteOutcome &outcome, const AuditEntry &audit, const LogArg &auditValue)
{
    const bool written(outcome);
    // A clear refusal shows the generic message. The context is told only if the server took the
    // write.
    if (!outcome.inDoubt()) {
        if (!written)
            showFailedToUpdate();
        auditLine(ctx, outcome, audit, auditValue);
        // An error in the server's answer does not mean that nothing ran.
        if (outcome.reachedServer())
            ctx.writeInDoubt();
        return written;
    }
    // The write's own words about the loss are the loss told: what follows
    // the write in the same action and meets it goes to the log.
    if (outcome.lost())
        ctx.db().tellsLoss();
    // The doubt message replaces "Failed to update database" and is shown before the audit line is
    // written.
    platform::msgBox(writeInDoubtMessage(outcome.reason(), outcome.lost(), outcome.timedOutAfter()));
    auditLine(ctx, outcome, audit, auditValue);
    ctx.writeInDoubt();
    // False even though the server may have made the change.
    return false;
}

bool writeAndAudit(AppContext &ctx, const QString &procedure, const QList<classProcParam> &params,
                   const AuditEntry &audit, const LogArg &auditValue, bool directorySync)
{
    // No waiting for the sync here, so the outcome is the procedure call's own.
    return auditWrite(ctx, UpdateValue(ctx, procedure, params, directorySync, false), audit, auditValue);
}

void showFailedToUpdate() { platform::msgBox(QStringLiteral("Failed to update database")); }

} // namespace quillor
