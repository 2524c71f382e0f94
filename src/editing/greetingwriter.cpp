/*
 * Writes one greeting's messaging rule for the shown call handler or subscriber. The two public
 * entries differ only in the owner they pass to writeGreeting: the type code, the parent table for
 * the audit, the name used in error messages, and whether the page has expiry controls.
 * writeGreeting maps the index to a rule alias, checks the shown object, opens the single rule row
 * for update, and lets decideExpiry pick the stored expiry and the first audit piece. It then
 * writes through csp_MessagingRuleModify, or on servers that fail the version check by setting the
 * row's fields and updating it, with one audit line either way.
 */
#include "editing/greetingwriter.h"

#include "common/appcontext.h"
#include "common/errors.h"
#include "common/objectid.h"
#include "common/timefunctions.h"
#include "common/tolvaversion.h"
#include "details/detailpage.h"
#include "editing/editinghost.h"
#include "platform/seams.h"

namespace quillor {

namespace {

struct GreetingOwner {
    qint16 objectType;
    QString parentTable;
    QString writer; // for the "(error):" message
    bool hasExpiryControls;
};

// The expiry to store and the first piece of the audit text.
struct Expiry {
    QDateTime value; // invalid: Null, never expires
    QString audit;
    bool past = false; // a moment already passed: the greeting would be stored switched off
};

Expiry decideExpiry(int index, const GreetingInput &in, const GreetingOwner &owner, const platform::Recordset &row)
{
    const QString enabled = QStringLiteral("Rule Enabled");
    // Standard and Error are always played.
    if (index == 0 || index == 5)
        return {{}, enabled};
    // Switched off is stored as the disabled date, not as Null.
    if (!in.enabled)
        return {disabledDate(), QStringLiteral("Rule Disabled")};
    if (!owner.hasExpiryControls)
        // Nothing on the page shows an end date: one that is stored stays.
        return {futureExpiry(row, QStringLiteral("TimeExpires")).value_or(QDateTime()), enabled};
    if (in.neverExpires)
        return {{}, enabled};
    // The page's date and time are local and are converted to UTC before comparing with now in
    // UTC: an expiry one minute ago sets past, and nothing is written.
    const QDateTime moment = dtLocalToUTC(in.expiryDate, in.expiryTime);
    return {moment, QStringLiteral("Rule Enabled with expirable date"),
            moment <= platform::Seams::clock().now().toUTC()};
}

bool writeGreeting(EditingHost &host, int index, const GreetingOwner &owner, const GreetingInput &in)
{
    const QString alias = greetingRuleAlias(index);
    // An index without an alias is reported, and nothing is opened.
    if (alias.isEmpty()) {
        platform::msgBox(
            QStringLiteral("Error!  Invalid control index passed into UpdateCurrentHandlerMessageRule routine."));
        return false;
    }
    // Checked after the alias, so a bad index is reported even when no matching object is shown.
    if (!host.isShown(owner.objectType))
        return false;
    AppContext &ctx = host.ctx();
    const SelectedObject &shown = host.CurrentlySelectedObject();
    platform::Recordset row = openShownRule(
        host, QStringLiteral("vw_MessagingRule"), alias, owner.writer,
        QStringLiteral("Error!  Could not load %1 message rule for the currently selected call handler in the "
                       "UpdateCurrentHandlerMessageRule routine.")
            .arg(alias),
        true);
    // openShownRule has already shown its message when the row is not open.
    if (!row.isOpen())
        return false;

    const Expiry expiry = decideExpiry(index, in, owner, row);
    if (expiry.past) {
        // Stored so, the greeting would be switched off while the page shows it on.
        platform::msgBox(QStringLiteral("The expiry date and time have already passed. Pick a later date first: the "
                                        "date can be changed while \"Never\" is selected."));
        return false;
    }
    // IgnoreDigits stores the inverse of allowInput: 1 when input is not allowed.
    const int ignoreDigits = in.allowInput ? 0 : 1;
    // A list with nothing selected writes nothing, and says nothing of it.
    QStringList pieces{expiry.audit, QStringLiteral("Ignore Digits=%1").arg(ignoreDigits)};
    // The audit text joins only the pieces present, for example "Rule Enabled | Ignore Digits=0 |
    // PlayWhat=2".
    if (in.source)
        pieces << QStringLiteral("PlayWhat=%1").arg(*in.source);
    if (in.repeat)
        pieces << QStringLiteral("Repeat=%1").arg(*in.repeat);
    const QString audit = pieces.join(QStringLiteral(" | "));
    const AuditEntry entry{QStringLiteral("MessagingRule"), alias, owner.parentTable, shown.Alias,
                           QStringLiteral("Update")};

    // On the procedure path an unselected list is sent as "[dontset]" through positionParam; on
    // the row path that field is simply not set.
    if (bIsVersionGreaterThanOrEqualTo(ctx, 4, 0, 3, 120)) {
        const QList<classProcParam> params{
            {QStringLiteral("MessagingRuleObjectID"), row.text(QStringLiteral("MessagingRuleObjectID")), 72},
            dateParam(QStringLiteral("TimeExpires"), expiry.value),
            {QStringLiteral("IgnoreDigits"), QString::number(ignoreDigits), 3},
            positionParam(QStringLiteral("PlayWhat"), in.source, 200),
            positionParam(QStringLiteral("Reprompts"), in.repeat, 200)};
        return writeAndAudit(host.ctx(), QStringLiteral("csp_MessagingRuleModify"), params, entry, audit);
    }

    // Servers older than the greeting procedure: the row itself.
    row.setField(QStringLiteral("TimeExpires"),
                 expiry.value.isValid() ? QVariant(expiry.value) : QVariant(QMetaType::fromType<QDateTime>()));
    row.setField(QStringLiteral("IgnoreDigits"), ignoreDigits);
    if (in.source)
        row.setField(QStringLiteral("PlayWhat"), *in.source);
    if (in.repeat)
        row.setField(QStringLiteral("Reprompts"), *in.repeat);
    platform::DbError error;
    // A failed Update becomes a refused outcome through unwritten, whose callback reports the
    // database error under the owner's writer name; auditWrite then records it, and its result is
    // returned.
    const WriteOutcome outcome = row.Update(&error) ? WriteOutcome(true) : unwritten(error, [&] {
        reportDbError(ctx, error, owner.writer, QStringLiteral("Form"), QStringLiteral("frmMain"));
    });
    return auditWrite(ctx, outcome, entry, audit);
}

} // namespace

bool UpdateCurrentHandlerMessageRule(EditingHost &host, int index, const GreetingInput &input)
{
    // Call handler pages show expiry controls, so the input's date, time and Never choice decide
    // the expiry.
    return writeGreeting(host, index,
                         {ShownCallHandler, QStringLiteral("CallHandler"), QStringLiteral("UpdateCurrentHandlerMessageRule"),
                          true},
                         input);
}

bool UpdateCurrentSubscriberMessageRule(EditingHost &host, int index, const GreetingInput &input)
{
    // Subscriber pages have no expiry controls, so a stored future expiry is kept as it is.
    return writeGreeting(host, index,
                         {ShownSubscriber, QStringLiteral("Subscriber"),
                          QStringLiteral("UpdateCurrentSubscriberMessageRule"), false},
                         input);
}

} // namespace quillor
