/*
 * Connects the subscriber page's editable controls to the routines that write them. The
 * constructor attaches the profile, transfer rule, greeting, message setting and key lock
 * controls, releasing the ones shown here from the page's edit lock. Profile and transfer handlers
 * are wrapped by m_host.change. Profile fields go to the shared field writers, while a transfer
 * rule change gathers every transfer control into one contact rule write and undoes the visible
 * radio choice when that write fails. Greeting, message and key handlers pass their control to the
 * HandlerPageEditing helpers along with the subscriber's own update routines.
 */
#include "editing/subscriberediting.h"

#include "common/validators.h"
#include "details/controltag.h"
#include "details/editlock.h"
#include "details/subscriberpage.h"
#include "editing/contactrulewriter.h"
#include "editing/greetingwriter.h"
#include "editing/messagesettingswriter.h"
#include "editing/profilefields.h"
#include "platform/validatingedit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>

namespace quillor {

// The greeting callbacks take the greeting index, so one handler per control kind serves all
// kGreetingCount greetings.
SubscriberEditing::SubscriberEditing(EditingHost &host, SubscriberPage &page, QObject *parent)
    : HandlerPageEditing(host, page.editLock(), ShownSubscriber, parent), m_page(page)
{
    attachProfile();
    attachTransferRule();
    for (int i = 0; i < SubscriberPage::kGreetingCount; ++i)
        attachGreeting(i, page.greetings[size_t(i)].common,
                       {[this](int k) { chkSubscriberGreetingEnabled_Click(k); },
                        [this](int k) { chkSubscriberGreetingAllowInput_Click(k); },
                        [this](int k) { cmbSubscriberGreetingsRepeat_Click(k); },
                        [this](int k) { cmbSubscriberGreetingSource_Click(k); }});
    attachMessageSettings(page.messages,
                          {[this](bool *cancel) { txtSubscriberMessagesMaxMessageLength_Validate(cancel); },
                           [this] { chkSubscriberMessagesCanEditMessages_Click(); },
                           [this] { cmbSubscriberMessagesCanMarkUrgent_Click(); }});
    attachKeyLocks(page.cmdSubscriberLockAllKeys, page.cmdSubscriberUnlockAllKeys,
                   [this] { cmdSubscriberLockAllKeys_Click(); }, [this] { cmdSubscriberUnlockAllKeys_Click(); });
}

void SubscriberEditing::attachProfile()
{
    SubscriberPage &p = m_page;
    // Each control is released from the edit lock before its signal is connected.
    for (QWidget *control : {static_cast<QWidget *>(p.txtSubscriberProfileExtension),
                             static_cast<QWidget *>(p.cmbSubscriberProfileLanguage),
                             static_cast<QWidget *>(p.cmbSubscriberProfileSchedule)})
        release(control);
    m_memory->watch(p.cmbSubscriberProfileLanguage);
    m_memory->watch(p.cmbSubscriberProfileSchedule);
    connect(p.txtSubscriberProfileExtension, &platform::ValidatingLineEdit::validating, this,
            m_host.change(this, &SubscriberEditing::txtSubscriberProfileExtension_Validate));
    connect(p.cmbSubscriberProfileLanguage, &QComboBox::activated, this,
            m_host.change(this, &SubscriberEditing::cmbSubscriberProfileLanguage_Click));
    connect(p.cmbSubscriberProfileSchedule, &QComboBox::activated, this,
            m_host.change(this, &SubscriberEditing::cmbSubscriberProfileSchedule_Click));
}

void SubscriberEditing::attachTransferRule()
{
    SubscriberPage &p = m_page;
    for (QWidget *control : {static_cast<QWidget *>(p.optSubscriberTransferAttemptToRingPhone),
                             static_cast<QWidget *>(p.optSubscriberTransferSendToGreeting),
                             static_cast<QWidget *>(p.cmbSubscriberTransferType),
                             static_cast<QWidget *>(p.txtSubscriberTransferRingsToWait),
                             static_cast<QWidget *>(p.txtSubscriberTransferString)})
        release(control);
    // The radio pair is watched together so optSubscriberTransferAttemptToRingPhone_Click can
    // restore it through m_memory after a failed write.
    m_memory->watchPair(p.optSubscriberTransferAttemptToRingPhone, p.optSubscriberTransferSendToGreeting);
    m_memory->watch(p.cmbSubscriberTransferType);
    connect(p.optSubscriberTransferAttemptToRingPhone, &QRadioButton::clicked, this,
            m_host.change(this, &SubscriberEditing::optSubscriberTransferAttemptToRingPhone_Click));
    connect(p.optSubscriberTransferSendToGreeting, &QRadioButton::clicked, this,
            m_host.change(this, &SubscriberEditing::optSubscriberTransferSendToGreeting_Click));
    connect(p.cmbSubscriberTransferType, &QComboBox::activated, this,
            m_host.change(this, &SubscriberEditing::cmbSubscriberTransferType_Click));
    connect(p.txtSubscriberTransferRingsToWait, &platform::ValidatingLineEdit::validating, this,
            m_host.change(this, &SubscriberEditing::txtSubscriberTransferRingsToWait_Validate));
    connect(p.txtSubscriberTransferString, &platform::ValidatingLineEdit::validating, this,
            m_host.change(this, &SubscriberEditing::txtSubscriberTransferString_Validate));
}

// --- profile -----------------------------------------------------------------

void SubscriberEditing::txtSubscriberProfileExtension_Validate(bool *)
{
    // The subscriber's own row, keyed by its own ObjectID, and the one write
    // that asks for the directory to follow.
    validateProfileField(m_host, m_page.txtSubscriberProfileExtension,
                         {ProfileField::Kind::Extension, ShownSubscriber, QStringLiteral("sp_ModifySubscriber"),
                          QStringLiteral("SubscriberObjectID"), QStringLiteral("Subscriber"), true},
                         m_page.txtSubscriberObjectID->text());
}

// The language goes through sp_ModifyCallHandler keyed by CallHandlerObjectID, with Subscriber as
// the audit table.
void SubscriberEditing::cmbSubscriberProfileLanguage_Click()
{
    languageChanged(m_page.cmbSubscriberProfileLanguage, QStringLiteral("sp_ModifyCallHandler"),
                    QStringLiteral("CallHandlerObjectID"), QStringLiteral("Subscriber"));
}

void SubscriberEditing::cmbSubscriberProfileSchedule_Click()
{
    scheduleChanged(m_page.cmbSubscriberProfileSchedule, QStringLiteral("Subscriber"), false);
}

// --- transfer rule -----------------------------------------------------------

bool SubscriberEditing::UpdateCurrentSubscriberContactRule()
{
    // The whole rule is sent at once from the current controls: the ring-phone choice, the stored
    // position of the transfer type, and the checked text of the rings and transfer string boxes.
    return quillor::UpdateCurrentSubscriberContactRule(
        m_host, {true, m_page.optSubscriberTransferAttemptToRingPhone->isChecked(),
                 storedPosition(m_page.cmbSubscriberTransferType), platform::checkedText(m_page.txtSubscriberTransferRingsToWait),
                 platform::checkedText(m_page.txtSubscriberTransferString)});
}

void SubscriberEditing::applyRingPhoneState()
{
    // Type, rings and transfer string only matter when the phone is rung, so they are usable only
    // then.
    const bool ringPhone = m_page.optSubscriberTransferAttemptToRingPhone->isChecked();
    for (QWidget *field : {static_cast<QWidget *>(m_page.cmbSubscriberTransferType),
                           static_cast<QWidget *>(m_page.txtSubscriberTransferRingsToWait),
                           static_cast<QWidget *>(m_page.txtSubscriberTransferString)})
        m_lock.setUsable(field, ringPhone);
}

void SubscriberEditing::optSubscriberTransferAttemptToRingPhone_Click()
{
    // Clicks made while the controls load are not written.
    if (loading())
        return;
    // Applied before the write and again after a restore, so the usable fields match the radio
    // shown.
    applyRingPhoneState();
    if (UpdateCurrentSubscriberContactRule())
        return;
    // A refused write puts the radio pair back as m_memory holds it.
    m_memory->restore(m_page.optSubscriberTransferAttemptToRingPhone);
    applyRingPhoneState();
}

// Both radios share one handler: clicking Send to greeting clears the ring-phone radio, and the
// handler reads that state.
void SubscriberEditing::optSubscriberTransferSendToGreeting_Click() { optSubscriberTransferAttemptToRingPhone_Click(); }

void SubscriberEditing::cmbSubscriberTransferType_Click()
{
    // The rule write is passed as a callable, so ruleControlChanged decides when to run it.
    ruleControlChanged(m_page.cmbSubscriberTransferType, [this] { return UpdateCurrentSubscriberContactRule(); });
}

void SubscriberEditing::txtSubscriberTransferRingsToWait_Validate(bool *cancel)
{
    platform::ValidatingLineEdit *box = m_page.txtSubscriberTransferRingsToWait;
    // Validity is worked out from the current text before the call. '4' passes MyIsNumber with 1
    // and 10, while '11' or 'x' does not.
    ruleBoxValidate(box, cancel, false, MyIsNumber(box->text(), 1, 10),
                    QStringLiteral("The rings to wait must be a number between 1 and 10"), QStringLiteral("4"),
                    [this] { return UpdateCurrentSubscriberContactRule(); });
}

void SubscriberEditing::txtSubscriberTransferString_Validate(bool *cancel)
{
    platform::ValidatingLineEdit *box = m_page.txtSubscriberTransferString;
    // Checked the same way as the rings box, with myIsDialableString on the current text deciding
    // validity.
    ruleBoxValidate(box, cancel, false, myIsDialableString(box->text(), false),
                    QStringLiteral("The transfer string can contain 0-9, '*', ',' and '#' characters only"), {},
                    [this] { return UpdateCurrentSubscriberContactRule(); });
}

// --- greetings, messages, keys -------------------------------------------------

bool SubscriberEditing::UpdateCurrentSubscriberMessageRule(int index)
{
    // An index outside the greetings is never used to index greetings; it goes on with an empty
    // input.
    if (index < 0 || index >= SubscriberPage::kGreetingCount)
        return quillor::UpdateCurrentSubscriberMessageRule(m_host, index, {});
    // The input is read from that greeting's controls at the time of the call.
    return quillor::UpdateCurrentSubscriberMessageRule(m_host, index, greetingInput(m_page.greetings[size_t(index)].common));
}

void SubscriberEditing::applyGreetingEnabledState(int index) { m_page.applyGreetingEnabledState(index); }

void SubscriberEditing::chkSubscriberGreetingEnabled_Click(int index)
{
    // Turning a greeting on or off goes through greetingSwitched, unlike the other greeting
    // controls, which use greetingChanged.
    greetingSwitched(index, m_page.greetings[size_t(index)].chkSubscriberGreetingEnabled);
}

void SubscriberEditing::chkSubscriberGreetingAllowInput_Click(int index)
{
    greetingChanged(index, m_page.greetings[size_t(index)].chkSubscriberGreetingAllowInput);
}

void SubscriberEditing::cmbSubscriberGreetingsRepeat_Click(int index)
{
    greetingChanged(index, m_page.greetings[size_t(index)].cmbSubscriberGreetingsRepeat);
}

void SubscriberEditing::cmbSubscriberGreetingSource_Click(int index)
{
    greetingChanged(index, m_page.greetings[size_t(index)].cmbSubscriberGreetingSource);
}

bool SubscriberEditing::UpdateCurrentSubscriberMessageSettings()
{
    // All message settings are read from the page and written together.
    return quillor::UpdateCurrentSubscriberMessageSettings(m_host, messageSettingsInput(m_page.messages));
}

void SubscriberEditing::txtSubscriberMessagesMaxMessageLength_Validate(bool *)
{
    maxMessageLengthValidate(m_page.txtSubscriberMessagesMaxMessageLength);
}

void SubscriberEditing::chkSubscriberMessagesCanEditMessages_Click()
{
    messageSettingChanged(m_page.chkSubscriberMessagesCanEditMessages);
}

void SubscriberEditing::cmbSubscriberMessagesCanMarkUrgent_Click()
{
    messageSettingChanged(m_page.cmbSubscriberMessagesCanMarkUrgent);
}

// Both buttons act on the same key grid and differ only in the lock flag.
void SubscriberEditing::cmdSubscriberLockAllKeys_Click() { lockAllKeys(m_page.gridSubscriberKeys, true); }

void SubscriberEditing::cmdSubscriberUnlockAllKeys_Click() { lockAllKeys(m_page.gridSubscriberKeys, false); }

} // namespace quillor
