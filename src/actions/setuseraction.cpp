/*
 * Writes the action chosen in the popup into the routing slot recorded by an opener. SetUserAction
 * first plans a Write from the slot's owner type and target through planWrite and setRow, which
 * fix the procedure, key, parameters and audit line. It then refuses an empty row ObjectID or a
 * vanished destination. Next it runs either a stored procedure through UpdateValue or, for an
 * interview handler, edits the InterviewHandler row directly. Each attempted write is audited, and
 * the result tells the caller whether it was written or reached the server, and which tree link
 * code the slot has. The column sets per slot kind, the name-lookup exit prefixes and the
 * empty-row refusal used by the popup also live here.
 */
#include "actions/setuseraction.h"

#include "common/appcontext.h"
#include "common/errors.h"
#include "common/module1.h"
#include "common/objectid.h"
#include "common/validators.h"
#include "details/actiontext.h"
#include "details/detailpage.h"
#include "platform/seams.h"

namespace quillor {

using platform::msgBox;

namespace {

void reportFailure(AppContext &ctx, const platform::DbError &error)
{
    // Every database failure of a write is reported under the procedure name SetUserAction on the
    // main window form.
    reportDbError(ctx, error, QStringLiteral("SetUserAction"), QStringLiteral("Form"), QStringLiteral("frmMain"));
}

classProcParam idParam(const QString &name, const QString &objectId) { return {name, objectId, 72}; }
classProcParam textParam(const QString &name, const QVariant &value) { return {name, value, 200}; }
// An empty text goes to the server as Null, never as "".
classProcParam optionalParam(const QString &name, const QString &value)
{
    return {name, value, 200, value.isEmpty()};
}

// What one write changes and how its audit line reads.
struct Write {
    QString procedure; // empty: the interview handler's own row
    QString rowObjectId;
    QList<classProcParam> params;
    QString table;
    QString alias;
    // Left unset for rows audited without a parent: after-message, subscriber exit and name lookup
    // exit writes.
    LogArg parentTable;
    LogArg parentAlias;
    QString column;
    // Empty for the subscriber exit and name lookup exits, so applyAction emits no treeRowsChanged
    // for them.
    QString linkCode;
};

// False (with the reason shown) when a destination was chosen that the server no longer has.
bool destinationStillExists(AppContext &ctx, const QString &destination, qint16 type)
{
    using Kind = DestinationLookup::Kind;
    // No destination, a kept destination, or a type other than 3, 5 or 6 needs no check. For
    // example, the ring pair passes [DontSet] and is never looked up.
    if (destination.isEmpty() || isDontSet(destination) || (type != 3 && type != 5 && type != 6))
        return true;
    const DestinationLookup::Found found = DestinationLookup(ctx).find(
        type == 3 ? Kind::CallHandler : type == 5 ? Kind::InterviewHandler : Kind::NameLookupHandler, destination);
    // A failed lookup counts as missing, so nothing is written.
    if (found.failed) {
        reportFailure(ctx, found.error);
        return false;
    }
    if (!found.found()) {
        msgBox(QStringLiteral("Error, the %1 chosen as the destination could not be found in the database - it may have "
                              "been deleted. Nothing was changed.")
                   .arg(strObjectTypeName(type).toLower()));
        return false;
    }
    return true;
}

// The interview handler's after-message action lives in its own row.
WriteOutcome writeInterviewHandlerRow(AppContext &ctx, const QString &handlerId, qint16 iAction,
                                      const QString &conversation, const QString &destination, qint16 destinationType)
{
    platform::DbError error;
    platform::Recordset rs = ctx.db().openForUpdate(ctx.state().gConnectionString, QStringLiteral("InterviewHandler"),
                                                    QStringLiteral("InterviewHandlerObjectID"),
                                                    QStringLiteral("InterviewHandlerObjectID = ?"),
                                                    {normalizedObjectId(handlerId)}, &error);
    if (!rs.isOpen()) {
        reportFailure(ctx, error);
        return false;
    }
    // Zero or several rows give false without a message.
    if (rs.RecordCount() != 1)
        return false;
    rs.MoveFirst();
    // A Null value of string type, used to clear a column rather than write "".
    const QVariant null(QMetaType::fromType<QString>());
    rs.setField(QStringLiteral("AfterMessageAction"), int(iAction));
    rs.setField(QStringLiteral("AfterMessageConversation"), conversation.isEmpty() ? null : QVariant(conversation));
    // No destination empties the ObjectID and keeps its type, as the server's own tools do.
    if (destination.isEmpty()) {
        rs.setField(QStringLiteral("AfterMessageObjectID"), null);
    } else if (!isDontSet(destination)) {
        rs.setField(QStringLiteral("AfterMessageObjectID"), destination);
        rs.setField(QStringLiteral("AfterMessageObjectIDType"), int(destinationType));
    }
    // On failure, the report is made through the callback handed to unwritten along with the
    // error.
    if (!rs.Update(&error))
        return unwritten(error, [&] { reportFailure(ctx, error); });
    return true;
}

// The four values of an action as the server receives them.
struct ActionValues {
    // All four values are text because they travel as procedure parameters; SetUserAction turns
    // the action and type numbers into text.
    QString action;
    QString conversation;
    QString destination;
    QString destinationType;
};

// Points `w` at one row: its key, then the action's four columns. A kept
// destination ("[DontSet]") leaves the ObjectID as it is; a greeting also
// keeps the destination's type.
void setRow(Write &w, const QString &procedure, const QString &keyName, const QString &rowObjectId,
            const SlotColumns &c, const ActionValues &v, bool keepTypeWithDestination = false)
{
    w.procedure = procedure;
    w.rowObjectId = rowObjectId;
    // For example, a greeting with [DontSet] and keepTypeWithDestination sends only the key,
    // action and conversation. A menu entry with [DontSet] adds the type, and a real destination
    // adds both the ObjectID and the type.
    w.params = {idParam(keyName, rowObjectId), textParam(c.action, v.action), optionalParam(c.conversation, v.conversation)};
    const bool keep = isDontSet(v.destination);
    if (!keep)
        w.params << optionalParam(c.objectId, v.destination);
    if (!keep || !keepTypeWithDestination)
        w.params << textParam(c.objectIdType, v.destinationType);
    // The action column names the column on the audit line.
    w.column = c.action;
}

// The write for the slot; false (after its message, if any) when the slot names none.
bool planWrite(const RoutingSlot &slot, const ActionValues &v, Write &w)
{
    const SelectedObject &owner = slot.owner;
    w.alias = owner.Alias;
    // Subscribers and call handlers share the menu-entry, greeting and after-message targets.
    switch (owner.ObjectType) {
    case 3:
    case 1:
        switch (slot.iActionTarget) {
        case TargetMenuEntry:
            setRow(w, QStringLiteral("sp_ModifyMenuEntry"), QStringLiteral("MenuEntryObjectID"), slot.rowObjectId,
                   SlotColumns::rule(), v);
            w.table = QStringLiteral("MenuEntry");
            // The audit line names the entry by its key, under the owner's type and alias.
            w.alias = slot.key;
            w.parentTable = strObjectTypeName(owner.ObjectType);
            w.parentAlias = owner.Alias;
            w.linkCode = slot.key;
            return true;
        case TargetAfterGreeting:
            setRow(w, QStringLiteral("csp_MessagingRuleModify"), QStringLiteral("MessagingRuleObjectID"),
                   slot.rowObjectId, SlotColumns::rule(), v, true);
            w.table = QStringLiteral("MessagingRule");
            w.alias = strGreetingTypeName(slot.greetingIndex);
            w.parentTable = strObjectTypeName(owner.ObjectType);
            w.parentAlias = owner.Alias;
            w.linkCode = greetingLinkCode(slot.greetingIndex);
            return true;
        case TargetAfterMessage:
            // A subscriber's after-message action is its primary call handler's.
            setRow(w, QStringLiteral("sp_ModifyCallHandler"), QStringLiteral("CallHandlerObjectID"), owner.ObjectID,
                   SlotColumns::prefixed(QStringLiteral("AfterMessage")), v);
            w.table = owner.ObjectType == 3 ? QStringLiteral("CallHandler") : QStringLiteral("Subscriber");
            w.linkCode = QStringLiteral("AM");
            return true;
        case TargetSubscriberExit:
            // A call handler has no subscriber exit, so it falls through to the invalid-target
            // message.
            if (owner.ObjectType != 1)
                break;
            setRow(w, QStringLiteral("sp_ModifySubscriber"), QStringLiteral("SubscriberObjectID"), slot.rowObjectId,
                   SlotColumns::prefixed(QStringLiteral("Exit")), v);
            w.table = QStringLiteral("Subscriber");
            return true;
        default:
            break;
        }
        msgBox(QStringLiteral("Invalid value for the iActionTarget passed into SetUserAction routine: %1")
                   .arg(slot.iActionTarget));
        return false;
    case 6: {
        // Name lookup handlers are chosen by change type, not by iActionTarget.
        const QString k = nameLookupExitPrefix(slot.iNameLookupHandlerChangeType);
        if (k.isEmpty()) {
            // A number that is not negative is shown after a blank.
            const qint16 code = slot.iNameLookupHandlerChangeType;
            // For example, code 7 reads "...routine: 7" and code -1 reads "...routine:-1".
            msgBox(QStringLiteral("Invalid value for the iNameLookupHandlerChangeType passed into SetUserAction routine:")
                   + (code >= 0 ? QStringLiteral(" ") : QString()) + QString::number(code));
            return false;
        }
        setRow(w, QStringLiteral("sp_ModifyDirectoryHandler"), QStringLiteral("DirectoryHandlerObjectID"),
               owner.ObjectID, SlotColumns::prefixed(k), v);
        w.table = QStringLiteral("NameLookupHandler");
        return true;
    }
    case 5:
        // Any other target returns false with no message.
        if (slot.iActionTarget != TargetAfterMessage)
            return false;
        // The procedure stays empty, which sends SetUserAction to writeInterviewHandlerRow.
        w.rowObjectId = owner.ObjectID;
        w.table = QStringLiteral("InterviewHandler");
        w.column = QStringLiteral("AfterMessageAction");
        w.linkCode = QStringLiteral("AM");
        return true;
    default:
        msgBox(QStringLiteral("Invalid currently selected object encountered in SetUserAction routine."));
        return false;
    }
}

} // namespace

SlotColumns SlotColumns::rule()
{
    return {QStringLiteral("Action"), QStringLiteral("ConversationName"), QStringLiteral("DestinationObjectID"),
            QStringLiteral("DestinationObjectIDType")};
}

SlotColumns SlotColumns::prefixed(const QString &prefix)
{
    // For example, prefixed("Exit") gives ExitAction, ExitConversation, ExitObjectID and
    // ExitObjectIDType.
    return {prefix + QStringLiteral("Action"), prefix + QStringLiteral("Conversation"), prefix + QStringLiteral("ObjectID"),
            prefix + QStringLiteral("ObjectIDType")};
}

QString nameLookupExitPrefix(qint16 changeType)
{
    switch (changeType) {
    case ExitZero: return QStringLiteral("Zero");
    case ExitExit: return QStringLiteral("Exit");
    case ExitNoInput: return QStringLiteral("NoInput");
    case ExitNoSelection: return QStringLiteral("NoSelection");
    // An unknown change type gives an empty prefix, which planWrite treats as invalid.
    default: return {};
    }
}

bool refuseUnidentifiedRow(const QString &rowObjectId)
{
    // An ObjectID of only blanks counts as empty.
    if (!rowObjectId.trimmed().isEmpty())
        return false;
    msgBox(QStringLiteral("Error, the entry to change could not be identified (its ObjectID is empty) - nothing was "
                          "changed."));
    return true;
}

SetUserActionResult SetUserAction(AppContext &ctx, const RoutingSlot &slot, qint16 iAction,
                                  const QString &strConversation, const QString &strDestObjectID,
                                  qint16 iDestObjectIDType)
{
    SetUserActionResult result;
    Write w;
    // Planning may show its own message; in every early return the result stays default, with
    // nothing written and no link code.
    if (!planWrite(slot, {QString::number(iAction), strConversation, strDestObjectID, QString::number(iDestObjectIDType)},
                   w))
        return result;
    // A slot whose row was never found would be written with an empty key.
    if (refuseUnidentifiedRow(w.rowObjectId))
        return result;
    // The destination is checked after the row, so a lookup runs only when a write can follow.
    if (!destinationStillExists(ctx, strDestObjectID, iDestObjectIDType))
        return result;

    const WriteOutcome outcome = w.procedure.isEmpty()
                                     ? writeInterviewHandlerRow(ctx, w.rowObjectId, iAction, strConversation,
                                                                strDestObjectID, iDestObjectIDType)
                                     : UpdateValue(ctx, w.procedure, w.params);
    result.written = bool(outcome);
    // result.result is true only for a procedure write, never for the interview handler row.
    result.result = result.written && !w.procedure.isEmpty();
    result.inDoubt = outcome.reachedServer();
    // The line names the action that was written even when its destination's
    // name cannot be read now: by the destination's ObjectID, not as an invalid link.
    auditWrite(ctx, outcome, {w.table, w.alias, w.parentTable, w.parentAlias, w.column},
               strConstructActionString(ctx, strConversation, iAction, strDestObjectID, nullptr,
                                        UnreadDestination::ObjectId));
    // Set whatever the outcome; applyAction uses it only when the write happened or reached the
    // server.
    result.linkCode = w.linkCode;
    return result;
}

} // namespace quillor
