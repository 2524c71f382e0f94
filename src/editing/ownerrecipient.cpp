/*
 * Lets the user pick a subscriber or distribution list as owner or message recipient of the shown
 * call handler, name lookup handler or interview handler, and writes the choice. A change button
 * calls popUp, which ticks the entry matching the box's Tag and stores in shared state whether the
 * owner or the recipient is being changed. Choosing an entry opens the matching picker, and
 * pickAndWrite passes its result to writeOwnerOrRecipient. That function writes through a stored
 * procedure for call and name lookup handlers and by editing the row for interview handlers, then
 * reloads the tab.
 */
#include "editing/ownerrecipient.h"

#include "common/appcontext.h"
#include "common/errors.h"
#include "common/objectid.h"
#include "common/validators.h"
#include "details/callhandlerpage.h"
#include "details/controltag.h"
#include "details/interviewerpage.h"
#include "details/namelookuppage.h"
#include "details/ownerlookup.h"
#include "editing/editinghost.h"
#include "editing/rowwrite.h"
#include "pickers/frmpickers.h"
#include "pickers/pickerregistry.h"
#include "platform/seams.h"

#include <QAction>
#include <QCursor>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

namespace quillor {

using platform::msgBox;

namespace {

// Routine name used in messages and, with _Click appended, as the procedure reported on database
// errors.
QString routineOf(OwnerEntry entry)
{
    return entry == OwnerEntry::Subscriber ? QStringLiteral("PopupOwnerRecipientSubscriber")
                                           : QStringLiteral("PopupOwnerRecipientDistributionList");
}

// Writes the two columns into the interview handler's own row. False when
// the row is not there (said so): nothing is then logged or reloaded.
bool writeInterviewerColumns(EditingHost &host, OwnerEntry entry, const QString &idColumn, const QString &objectId,
                             qint16 kind, const AuditEntry &audit, const QString &auditValue)
{
    const QString procedure = routineOf(entry) + QStringLiteral("_Click");
    platform::Recordset rs = openShownRow(host, QStringLiteral("InterviewHandler"),
                                          QStringLiteral("InterviewHandlerObjectID"), procedure);
    // A row count other than one, whether zero or several, stops the write before any field is
    // set.
    if (rs.isOpen() && rs.RecordCount() != 1) {
        msgBox(QStringLiteral("Error!  Could not find interview handler in database in %1 routine.").arg(routineOf(entry)));
        return false;
    }
    // When the row could not be opened, openShownRow has already reported why and no field is set.
    if (rs.isOpen()) {
        rs.MoveFirst();
        rs.setField(idColumn, objectId);
        rs.setField(idColumn + QStringLiteral("Type"), kind);
    }
    // An unopened recordset still goes through updateRowAndAudit, which logs it FAILED_UPDATE. Its
    // result is not returned, so the caller reloads the tab either way.
    updateRowAndAudit(host, rs, audit, auditValue, procedure);
    return true;
}

} // namespace

// bChangeOwner chooses the column pair, AdministratorObjectID and AdministratorObjectIDType for
// the owner or RecipientObjectID and RecipientObjectIDType for the recipient. The Type column gets
// OwnerDistributionList or OwnerSubscriber after entry. The audit value names the kind and the
// picked display name, as in Subscriber=Sales Desk.
void writeOwnerOrRecipient(EditingHost &host, bool bChangeOwner, OwnerEntry entry, const OwnerPick &pick)
{
    const SelectedObject &shown = host.CurrentlySelectedObject();
    const bool isList = entry == OwnerEntry::DistributionList;
    const QString idColumn = bChangeOwner ? QStringLiteral("AdministratorObjectID") : QStringLiteral("RecipientObjectID");
    const qint16 kind = isList ? OwnerDistributionList : OwnerSubscriber;
    const QString objectId = normalizedObjectId(pick.objectId);
    const QString auditValue =
        (isList ? QStringLiteral("Distribution list=") : QStringLiteral("Subscriber=")) + pick.displayName;
    const AuditEntry audit{strObjectTypeName(shown.ObjectType), shown.Alias, {}, {}, idColumn};
    switch (shown.ObjectType) {
    case ShownCallHandler:
    case ShownNameLookup: {
        // Both handler kinds take the same three parameters; only the procedure name and its key
        // parameter name differ.
        const bool handler = shown.ObjectType == ShownCallHandler;
        writeAndAudit(host.ctx(), handler ? QStringLiteral("sp_ModifyCallHandler") : QStringLiteral("sp_ModifyDirectoryHandler"),
                      {{handler ? QStringLiteral("CallHandlerObjectID") : QStringLiteral("DirectoryHandlerObjectID"),
                        shown.ObjectID, 72},
                       {idColumn, objectId, 200},
                       {idColumn + QStringLiteral("Type"), kind, 200}},
                      audit, auditValue);
        break;
    }
    // An interview handler is written by editing its row directly, and a missing row ends the
    // routine without a reload.
    case ShownInterviewer:
        if (!writeInterviewerColumns(host, entry, idColumn, objectId, kind, audit, auditValue))
            return;
        break;
    // Any other shown type writes nothing and skips the reload.
    default:
        msgBox(QStringLiteral("Error!  Invalid ObjectType value in the CurrentlySelectedObject structure encountered in "
                              "the %1 routine")
                   .arg(isList ? QStringLiteral("PopupOWnerRecipientDistributionList") : routineOf(entry)));
        return;
    }
    // Written or not, the page shows what is stored now.
    host.reloadTab();
}

// The two popup actions become checkable so popUp can tick the current kind. Each change button is
// released from its page's edit lock and connected to its handler, so all five buttons lead to
// popUp with their box and whether it is an owner box.
OwnerRecipientChoice::OwnerRecipientChoice(EditingHost &host, Pickers &pickers, Popup popup,
                                           CallHandlerPage &callHandler, InterviewerPage &interviewer,
                                           NameLookupHandlerPage &nameLookup, QObject *parent)
    : QObject(parent), m_host(host), m_pickers(pickers), m_popup(popup), m_callHandler(callHandler),
      m_interviewer(interviewer), m_nameLookup(nameLookup)
{
    m_popup.PopupOwnerRecipientSubscriber->setCheckable(true);
    m_popup.PopupOwnerRecipientDistributionList->setCheckable(true);
    connect(m_popup.PopupOwnerRecipientSubscriber, &QAction::triggered, this,
            &OwnerRecipientChoice::PopupOwnerRecipientSubscriber_Click);
    connect(m_popup.PopupOwnerRecipientDistributionList, &QAction::triggered, this,
            &OwnerRecipientChoice::PopupOwnerRecipientDistributionList_Click);

    const auto button = [this](DetailPage &page, QPushButton *control, void (OwnerRecipientChoice::*handler)()) {
        page.editLock().release(control);
        connect(control, &QPushButton::clicked, this, handler);
    };
    button(callHandler, callHandler.cmdHandlerChangeOwner, &OwnerRecipientChoice::cmdHandlerChangeOwner_Click);
    button(callHandler, callHandler.cmdHandlerMessagesChangeRecipient,
           &OwnerRecipientChoice::cmdHandlerMessagesChangeRecipient_Click);
    button(nameLookup, nameLookup.cmdChangeDirectoryHandlerOwner,
           &OwnerRecipientChoice::cmdChangeDirectoryHandlerOwner_Click);
    button(interviewer, interviewer.cmdInterviewerProfileSetOwner,
           &OwnerRecipientChoice::cmdInterviewerProfileSetOwner_Click);
    button(interviewer, interviewer.cmdInterviewerProfileSetRecipient,
           &OwnerRecipientChoice::cmdInterviewerProfileSetRecipient_Click);
}

void OwnerRecipientChoice::cmdHandlerChangeOwner_Click() { popUp(m_callHandler.txtHandlerProfileOwner, true); }

void OwnerRecipientChoice::cmdHandlerMessagesChangeRecipient_Click()
{
    popUp(m_callHandler.txtHandlerMessagesRecipient, false);
}

void OwnerRecipientChoice::cmdChangeDirectoryHandlerOwner_Click() { popUp(m_nameLookup.txtDirectoryHandlerOwner, true); }

void OwnerRecipientChoice::cmdInterviewerProfileSetOwner_Click() { popUp(m_interviewer.txtInterviewerOwner, true); }

void OwnerRecipientChoice::cmdInterviewerProfileSetRecipient_Click()
{
    popUp(m_interviewer.txtInterviewerRecipient, false);
}

void OwnerRecipientChoice::popUp(const QLineEdit *box, bool bChangeOwner)
{
    // A Tag that is no kind (nothing loaded yet) ticks nothing, like one found nowhere.
    bool isNumber = false;
    // The box's Tag is read as a number. A Tag equal to OwnerSubscriber ticks Subscriber only, and
    // an empty Tag fails toInt, leaving isNumber false and both entries unticked.
    const int kind = tag(box).toInt(&isNumber);
    m_popup.PopupOwnerRecipientSubscriber->setChecked(isNumber && kind == OwnerSubscriber);
    m_popup.PopupOwnerRecipientDistributionList->setChecked(isNumber && kind == OwnerDistributionList);
    // Kept in shared state because the action handlers, reached later through the popup, read it
    // back in pickAndWrite. popUp must run before either action's click.
    m_host.ctx().state().bChangeOwner = bChangeOwner;
    m_popup.PopupOwnerRecipient->popup(QCursor::pos());
}

// pickedId is a reference to the picker's own field, so it is read after exec has filled it in,
// not when the click handler made the call.
void OwnerRecipientChoice::pickAndWrite(PickerDialog &picker, OwnerEntry entry, const QString &pickedId)
{
    picker.exec();
    // A close that is not a pick, or a pick without an object, writes nothing.
    if (picker.bCancelHit || pickedId.isEmpty())
        return;
    // The write and the page shown again are one change, once the picker has closed.
    const platform::Database::Action change(m_host.ctx().db(), platform::Database::Action::Change);
    // The display name comes from the picker and only goes into the audit text.
    writeOwnerOrRecipient(m_host, m_host.ctx().state().bChangeOwner, entry, {pickedId, picker.strDisplayName});
}

void OwnerRecipientChoice::PopupOwnerRecipientSubscriber_Click()
{
    // Each action uses its own picker and the field where that picker leaves the chosen ID.
    frmSubscriberSearch &picker = m_pickers.subscriberSearch();
    pickAndWrite(picker, OwnerEntry::Subscriber, picker.strSubscriberObjectID);
}

void OwnerRecipientChoice::PopupOwnerRecipientDistributionList_Click()
{
    frmDistributionListSearch &picker = m_pickers.distributionListSearch();
    pickAndWrite(picker, OwnerEntry::DistributionList, picker.strObjectID);
}

} // namespace quillor
