/*
 * Opens the shown object's row for editing and saves it with an audit record. Both steps report
 * database errors under the caller's procedure name and the form frmMain.
 */
#include "editing/rowwrite.h"

#include "common/appcontext.h"
#include "common/errors.h"
#include "common/objectid.h"

namespace quillor {

namespace {
const QString kForm = QStringLiteral("Form");
const QString kFrmMain = QStringLiteral("frmMain");
} // namespace

// Selects the row whose keyColumn equals the shown object's normalized ObjectID. The recordset is
// returned even when closed, so callers test isOpen.
platform::Recordset openShownRow(EditingHost &host, const QString &table, const QString &keyColumn,
                                 const QString &procedure)
{
    AppContext &ctx = host.ctx();
    platform::DbError error;
    platform::Recordset rs = ctx.db().openForUpdate(ctx.state().gConnectionString, table, keyColumn,
                                                    keyColumn + QStringLiteral(" = ?"),
                                                    {normalizedObjectId(host.CurrentlySelectedObject().ObjectID)}, &error);
    if (!rs.isOpen())
        reportDbError(ctx, error, procedure, kForm, kFrmMain);
    return rs;
}

bool updateRowAndAudit(EditingHost &host, platform::Recordset &rs, const AuditEntry &audit, const QString &auditValue,
                       const QString &procedure)
{
    if (!rs.isOpen()) {
        // Why it could not be read has been shown.
        host.ctx().log().LogAction(FAILED_UPDATE, audit.table, audit.alias, audit.parentTable, audit.parentAlias,
                                   audit.column, auditValue);
        return false;
    }
    platform::DbError error;
    // A failed Update is reported through the lambda given to unwritten, and auditWrite then logs
    // the outcome and supplies the returned result.
    const WriteOutcome outcome = rs.Update(&error) ? WriteOutcome(true) : unwritten(error, [&] {
        reportDbError(host.ctx(), error, procedure, kForm, kFrmMain);
    });
    return auditWrite(host.ctx(), outcome, audit, auditValue);
}

} // namespace quillor
