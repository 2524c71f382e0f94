#pragma once
// The one write path to the main database: a named stored procedure run once
// with an ordered list of parameter records (or, for greetings on servers
// older than 4.0(5.1), the same columns written straight into the row).

#include "common/logging.h"
#include "platform/dbtypes.h"

#include <QList>
#include <QString>
#include <QVariant>

namespace quillor {

class AppContext;

// One stored-procedure parameter.
class classProcParam {
public:
    QString strPropertyName;   // without the leading "@"; the column name on the direct path
    QVariant varPropertyValue; // "[dontset]" (any case): leave this parameter unset
    qint16 iPropertyType = 200; // 72 GUID, 200 variable text, 3 integer, 7 date
    bool bEmptyValue = false;  // send Null

    classProcParam() = default;
    classProcParam(QString name, QVariant value, qint16 type, bool empty = false)
        : strPropertyName(std::move(name)), varPropertyValue(std::move(value)), iPropertyType(type), bEmptyValue(empty)
    {
    }
};

// The destination marker that means "leave this column unchanged".
bool isDontSet(const QVariant &value);

// What became of a write: made, not made, or in doubt: sent on a connection
// that went before its answer came, or answered with an error after the
// server had begun it, so that the server may have made it. It is true only
// when made: a write in doubt is never taken for one made, nor told as one
// refused. Writers that know only made or not pass a bool.
class WriteOutcome {
public:
    WriteOutcome(bool written) : m_written(written) {}
    // The layer's answer to a write (DbError::mayHaveRun, reachedServer).
    WriteOutcome(bool written, const platform::DbError &error)
        : m_written(written), m_inDoubt(!written && error.mayHaveRun),
          m_reachedServer(!written && (error.mayHaveRun || error.reachedServer)), m_lost(!written && error.lost),
          m_notConnected(m_lost && !m_inDoubt && error.notConnected),
          m_timedOutAfter(m_inDoubt || m_lost ? error.timedOutAfter : 0),
          m_reason(m_inDoubt || m_lost ? error.description : QString())
    {
    }
    explicit operator bool() const { return m_written; }
    bool inDoubt() const { return m_inDoubt; }
    // Not made, but the server took it: it may hold some of it (in doubt, or
    // answered with an error), so whatever shows the value reads it again.
    bool reachedServer() const { return m_reachedServer; }
    // Not made for a lost connection: in doubt since the connection went (not
    // since the server answered with an error), or not sent at all.
    bool lost() const { return m_lost; }
    // Not made because no connection could be made: nothing was sent.
    bool notConnected() const { return m_notConnected; }
    // The driver's words for a write in doubt or lost.
    const QString &reason() const { return m_reason; }
    // Seconds a write in doubt or lost waited for an answer before it gave up (0: its connection went).
    int timedOutAfter() const { return m_timedOutAfter; }
    // What a write in doubt is audited with: the connection lost, or no answer in time.
    QString doubt() const;

private:
    bool m_written = false;
    bool m_inDoubt = false;
    bool m_reachedServer = false;
    bool m_lost = false;
    bool m_notConnected = false;
    int m_timedOutAfter = 0;
    QString m_reason;
};

// A write the layer did not make: `report` shows why, unless it is in doubt,
// which auditWrite tells once.
template <typename Report> WriteOutcome unwritten(const platform::DbError &error, Report &&report)
{
    const WriteOutcome outcome(false, error);
    if (!outcome.inDoubt())
        report();
    return outcome;
}

// What a write in doubt is audited with: the connection was lost after the
// change was sent (`lost`), or no answer came within `timedOutAfter` seconds
// after it, or the server answered it with an error after it had begun; and
// the server may have made it.
QString writeInDoubtText(bool lost = true, int timedOutAfter = 0);
// The sentence it is told with, `reason` (the driver's words, if any) after it.
QString writeInDoubtMessage(const QString &reason, bool lost = true, int timedOutAfter = 0);

// Runs the write and answers whether it was done. Nothing is sent when the
// list holds fewer than 2 records, and nothing is sent when any record cannot
// be set (a parameter the procedure does not have, a value that does not fit
// its type): the error is shown and the answer is False, so a write is never
// half done. A write in doubt is not shown here: auditWrite tells it, once.
// The caller writes the audit line.
WriteOutcome UpdateValue(AppContext &ctx, const QString &procedureName, const QList<classProcParam> &params,
                         bool directorySync = false, bool waitForSync = false);
// The same for a caller that tells a lost connection itself (outcome.lost()):
// only the other failures are shown here.
WriteOutcome UpdateValueTellingNoLoss(AppContext &ctx, const QString &procedureName,
                                      const QList<classProcParam> &params);

// One audit line's fields, in LogAction's order of arguments.
struct AuditEntry {
    LogArg table;
    LogArg alias;
    LogArg parentTable;
    LogArg parentAlias;
    LogArg column;
};

// The end every write shares, whatever wrote: one audit line, UPDATE or
// FAILED_UPDATE, records `auditValue`. A write not made shows "Failed to
// update database"; a write in doubt shows instead that the server may have
// made it, and its FAILED_UPDATE line says so too. After either that the
// server took (reachedServer) the context is told (AppContext::writeInDoubt),
// so the page shows what the server holds. True only when made, so a
// failure is never reported as done.
bool auditWrite(AppContext &ctx, const WriteOutcome &outcome, const AuditEntry &audit, const LogArg &auditValue);
// Its audit line alone, for a caller that tells the user itself; `why`, when
// given, follows the value of a FAILED_UPDATE line (a write in doubt's own
// words come without it).
void auditLine(AppContext &ctx, const WriteOutcome &outcome, const AuditEntry &audit, const LogArg &auditValue,
               const QString &why = {});
// UpdateValue followed by auditWrite. True when written.
bool writeAndAudit(AppContext &ctx, const QString &procedure, const QList<classProcParam> &params,
                   const AuditEntry &audit, const LogArg &auditValue, bool directorySync = false);
// Shows that a write could not be done.
void showFailedToUpdate();

// A new GUID in registry form: braces, upper-case hexadecimal, 38 characters.
QString strNewGUID();

// True when the server reports that the directory synchronisation of `ticket` succeeded.
bool WaitForSyncToFinished(AppContext &ctx, const QString &ticket);
// The pause between two looks at the ticket (2000 ms); tests shorten it.
void setSyncPollIntervalMs(int ms);

} // namespace quillor
