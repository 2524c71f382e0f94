/*
 * Connects a CallHandlerPage's controls to handlers that write each change to the server and undo
 * it on screen when the write fails. The constructor releases each editable control from the edit
 * lock, registers rollback-prone controls with m_memory, and connects their signals through
 * m_host.change. Transfer-rule and greeting handlers take an index into the page's arrays, read
 * every value for that rule from the page and pass them to a quillor writer, such as
 * UpdateCurrentContactRule or UpdateCurrentHandlerMessageRule. After a change they recompute which
 * dependent fields are usable. When a write returns false they restore the remembered values.
 */
#include "editing/callhandlerediting.h"

#include "common/appcontext.h"
#include "common/errors.h"
#include "common/objectid.h"
#include "common/timefunctions.h"
#include "common/validators.h"
#include "details/callhandlerpage.h"
#include "details/controltag.h"
#include "details/detailpage.h"
#include "editing/contactrulewriter.h"
#include "editing/greetingwriter.h"
#include "editing/messagesettingswriter.h"
#include "editing/profilefields.h"
#include "platform/seams.h"
#include "platform/validatingedit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QDateTimeEdit>
#include <QRadioButton>
#include <QSignalBlocker>

namespace quillor {

namespace {

// The 1 to 10 range matches the MyIsNumber check in txtHandlerTransferRingstoWait_Validate.
const QString kRingsRefused = QStringLiteral("The rings to wait must be a number between 1 and 10");
// The allowed characters are the ones checked by myIsDialableString in
// txtHandlerTransferString_Validate.
const QString kTransferStringRefused =
    QStringLiteral("The transfer string can contain 0-9, '*', ',' and '#' characters only");

} // namespace

// The base class gets the page's edit lock and the ShownCallHandler kind; every attach call below
// works on that lock and on m_page.
CallHandlerEditing::CallHandlerEditing(EditingHost &host, CallHandlerPage &page, QObject *parent)
    : HandlerPageEditing(host, page.editLock(), ShownCallHandler, parent), m_page(page)
{
    attachProfile();
    for (int i = 0; i < CallHandlerPage::kTransferRuleCount; ++i)
        attachTransferRule(i);
    for (int i = 0; i < CallHandlerPage::kGreetingCount; ++i) {
        // The four callbacks go in the order enabled, allow input, repeat, source, and each
        // receives the greeting index it fires for.
        attachGreeting(i, page.greetings[size_t(i)].common,
                       {[this](int k) { chkHandlerGreetingEnabled_Click(k); },
                        [this](int k) { chkHandlerGreetingAllowUserInput_Click(k); },
                        [this](int k) { cmbHandlerGreetingRepeat_Click(k); },
                        [this](int k) { cmbHandlerGreetingSource_Click(k); }});
        attachGreetingExpiry(i);
    }
    // The validator callback receives a cancel flag; the other two take no arguments.
    attachMessageSettings(page.messages, {[this](bool *cancel) { txtHandlerMessagesMaxMessageLength_Validate(cancel); },
                                          [this] { chkHandlerMessagesCanEditMessages_Click(); },
                                          [this] { cmbHandlerMessagesCanMarkUrgent_Click(); }});
    attachKeyLocks(page.cmdCallHandlerLockAllKeys, page.cmdCallHandlerUnlockAllKeys,
                   [this] { cmdCallHandlerLockAllKeys_Click(); }, [this] { cmdCallHandlerUnlockAllKeys_Click(); });
}

void CallHandlerEditing::attachProfile()
{
    CallHandlerPage &p = m_page;
    for (QWidget *control : {static_cast<QWidget *>(p.txtHandlerProfileDisplayName),
                             static_cast<QWidget *>(p.txtHandlerProfileExtension),
                             static_cast<QWidget *>(p.cmbHandlerProfileLanguage),
                             static_cast<QWidget *>(p.cmbHandlerProfileSchedule)})
        release(control);
    // Only the language combo is watched, so its previous choice can be brought back if a write
    // fails.
    m_memory->watch(p.cmbHandlerProfileLanguage);
    connect(p.txtHandlerProfileDisplayName, &platform::ValidatingLineEdit::validating, this,
            m_host.change(this, &CallHandlerEditing::txtHandlerProfileDisplayName_Validate));
    connect(p.txtHandlerProfileExtension, &platform::ValidatingLineEdit::validating, this,
            m_host.change(this, &CallHandlerEditing::txtHandlerProfileExtension_Validate));
    connect(p.cmbHandlerProfileLanguage, &QComboBox::activated, this,
            m_host.change(this, &CallHandlerEditing::cmbHandlerProfileLanguage_Click));
    // The schedule is validated when the combo is left, not on each activation.
    whenLeft(p.cmbHandlerProfileSchedule, this,
             m_host.change(this, &CallHandlerEditing::cmbHandlerProfileSchedule_Validate));
}

void CallHandlerEditing::attachTransferRule(int i)
{
    const CallHandlerPage::TransferRule &r = m_page.transferRules[size_t(i)];
    // The Standard rule is always on: its switch stays as the page shows it.
    if (i != 0)
        release(r.chkHandlerTransferEnabled);
    for (QWidget *control : {static_cast<QWidget *>(r.optHandlerTransferSendToGreeting),
                             static_cast<QWidget *>(r.optHandlerTransferAttemptRingPhone),
                             static_cast<QWidget *>(r.cmbHandlerTransferType),
                             static_cast<QWidget *>(r.txtHandlerTransferRingstoWait),
                             static_cast<QWidget *>(r.txtHandlerTransferString)})
        release(control);
    // The two action buttons are watched as a pair, so restoring one brings back the choice
    // between both.
    m_memory->watchPair(r.optHandlerTransferSendToGreeting, r.optHandlerTransferAttemptRingPhone);
    m_memory->watch(r.cmbHandlerTransferType);
    // clicked fires only on user action, not on setChecked, so the rollback in
    // chkHandlerTransferEnabled_Click does not re-enter this handler.
    connect(r.chkHandlerTransferEnabled, &QCheckBox::clicked, this,
            m_host.change([this, i] { chkHandlerTransferEnabled_Click(i); }));
    connect(r.optHandlerTransferSendToGreeting, &QRadioButton::clicked, this,
            m_host.change([this, i] { optHandlerTransferSendToGreeting_Click(i); }));
    connect(r.optHandlerTransferAttemptRingPhone, &QRadioButton::clicked, this,
            m_host.change([this, i] { optHandlerTransferAttemptRingPhone_Click(i); }));
    connect(r.cmbHandlerTransferType, &QComboBox::activated, this,
            m_host.change([this, i] { cmbHandlerTransferType_Click(i); }));
    connect(r.txtHandlerTransferRingstoWait, &platform::ValidatingLineEdit::validating, this,
            m_host.change([this, i](bool *cancel) { txtHandlerTransferRingstoWait_Validate(i, cancel); }));
    connect(r.txtHandlerTransferString, &platform::ValidatingLineEdit::validating, this,
            m_host.change([this, i](bool *cancel) { txtHandlerTransferString_Validate(i, cancel); }));
}

void CallHandlerEditing::attachGreetingExpiry(int i)
{
    const CallHandlerPage::Greeting &g = m_page.greetings[size_t(i)];
    for (QWidget *control : {static_cast<QWidget *>(g.optExpireGreetingNever),
                             static_cast<QWidget *>(g.optExpireGreetingOnDate),
                             static_cast<QWidget *>(g.dateGreetingExpire), static_cast<QWidget *>(g.timeGreetingExpire)})
        release(control);
    m_memory->watchPair(g.optExpireGreetingNever, g.optExpireGreetingOnDate);
    m_memory->watch(g.dateGreetingExpire);
    m_memory->watch(g.timeGreetingExpire);
    // A date being typed is one change, not one per digit.
    g.dateGreetingExpire->setKeyboardTracking(false);
    g.timeGreetingExpire->setKeyboardTracking(false);
    connect(g.optExpireGreetingNever, &QRadioButton::clicked, this,
            m_host.change([this, i] { optExpireGreetingNever_Click(i); }));
    connect(g.optExpireGreetingOnDate, &QRadioButton::clicked, this,
            m_host.change([this, i] { optExpireGreetingOnDate_Click(i); }));
    // dateTimeChanged also fires on programmatic changes, which is why dateGreetingExpire_Change
    // blocks the time picker's signals while it adjusts it.
    connect(g.dateGreetingExpire, &QDateTimeEdit::dateTimeChanged, this,
            m_host.change([this, i] { dateGreetingExpire_Change(i); }));
    connect(g.timeGreetingExpire, &QDateTimeEdit::dateTimeChanged, this,
            m_host.change([this, i] { timeGreetingExpire_Change(i); }));
}

// --- profile -----------------------------------------------------------------

void CallHandlerEditing::txtHandlerProfileDisplayName_Validate(bool *)
{
    // The cancel flag is unused. validateProfileField gets the field kind, the stored procedure
    // and the id column used to write the currently selected object.
    validateProfileField(m_host, m_page.txtHandlerProfileDisplayName,
                         {ProfileField::Kind::DisplayName, ShownCallHandler, QStringLiteral("sp_ModifyCallHandler"),
                          QStringLiteral("CallHandlerObjectID"), QStringLiteral("CallHandler")},
                         m_host.CurrentlySelectedObject().ObjectID);
}

void CallHandlerEditing::txtHandlerProfileExtension_Validate(bool *)
{
    validateProfileField(m_host, m_page.txtHandlerProfileExtension,
                         {ProfileField::Kind::Extension, ShownCallHandler, QStringLiteral("sp_ModifyCallHandler"),
                          QStringLiteral("CallHandlerObjectID"), QStringLiteral("CallHandler")},
                         m_host.CurrentlySelectedObject().ObjectID);
}

void CallHandlerEditing::cmbHandlerProfileLanguage_Click()
{
    languageChanged(m_page.cmbHandlerProfileLanguage, QStringLiteral("sp_ModifyCallHandler"),
                    QStringLiteral("CallHandlerObjectID"), QStringLiteral("CallHandler"));
}

void CallHandlerEditing::cmbHandlerProfileSchedule_Validate()
{
    scheduleChanged(m_page.cmbHandlerProfileSchedule, QStringLiteral("CallHandler"), true);
}

// --- transfer rules ----------------------------------------------------------

bool CallHandlerEditing::UpdateCurrentContactRule(int index)
{
    // For an out-of-range index the writer is still called, with empty input.
    if (index < 0 || index >= CallHandlerPage::kTransferRuleCount)
        return quillor::UpdateCurrentContactRule(m_host, index, {});
    const CallHandlerPage::TransferRule &r = m_page.transferRules[size_t(index)];
    // Values are read in this order: enabled, ring phone, stored combo position, rings text,
    // transfer string text.
    return quillor::UpdateCurrentContactRule(
        m_host, index,
        {r.chkHandlerTransferEnabled->isChecked(), r.optHandlerTransferAttemptRingPhone->isChecked(),
         storedPosition(r.cmbHandlerTransferType), platform::checkedText(r.txtHandlerTransferRingstoWait),
         platform::checkedText(r.txtHandlerTransferString)});
}

void CallHandlerEditing::applyRingPhoneState(int i)
{
    const CallHandlerPage::TransferRule &r = m_page.transferRules[size_t(i)];
    // Fields are editable only while the rule is on and callers are not sent straight to the
    // greeting. For example, enabled with Send To Greeting selected gives false.
    const bool editable = r.chkHandlerTransferEnabled->isChecked() && !r.optHandlerTransferSendToGreeting->isChecked();
    for (QWidget *field : {static_cast<QWidget *>(r.cmbHandlerTransferType),
                           static_cast<QWidget *>(r.txtHandlerTransferRingstoWait),
                           static_cast<QWidget *>(r.txtHandlerTransferString)})
        m_lock.setUsable(field, editable);
}

void CallHandlerEditing::applyTransferSwitch(int i)
{
    const CallHandlerPage::TransferRule &r = m_page.transferRules[size_t(i)];
    const bool on = r.chkHandlerTransferEnabled->isChecked();
    // The action buttons follow the rule's switch first; then applyRingPhoneState sets the three
    // fields that depend on the chosen action.
    m_lock.setUsable(r.optHandlerTransferAttemptRingPhone, on);
    m_lock.setUsable(r.optHandlerTransferSendToGreeting, on);
    applyRingPhoneState(i);
}

bool CallHandlerEditing::refillTransferRule(int i)
{
    const CallHandlerPage::TransferRule &r = m_page.transferRules[size_t(i)];
    const platform::Recordset rule =
        openContactRule(m_host, contactRuleAlias(i), QStringLiteral("chkHandlerTransferEnabled_Click"));
    if (!rule.isOpen())
        return false;
    // As the page shows the stored rule.
    showStoredTransfer(rule, r.cmbHandlerTransferType, r.optHandlerTransferAttemptRingPhone,
                       r.optHandlerTransferSendToGreeting);
    const QString rings = rule.text(QStringLiteral("TransferRings")).trimmed();
    // An empty stored ring count shows as 4, the same fallback as the rings validator.
    r.txtHandlerTransferRingstoWait->setText(rings.isEmpty() ? QStringLiteral("4") : rings);
    const QString stored = rule.text(QStringLiteral("Extension"));
    const QString own = platform::checkedText(m_page.txtHandlerProfileExtension);
    // The transfer string takes the stored extension, else the handler's own extension, else "0".
    // For example, stored empty and own "1234" shows "1234".
    r.txtHandlerTransferString->setText(!stored.isEmpty() ? stored : own.isEmpty() ? QStringLiteral("0") : own);
    return true;
}

void CallHandlerEditing::chkHandlerTransferEnabled_Click(int index)
{
    if (loading() || index < 0 || index >= CallHandlerPage::kTransferRuleCount)
        return;
    const CallHandlerPage::TransferRule &r = m_page.transferRules[size_t(index)];
    QCheckBox *box = r.chkHandlerTransferEnabled;
    // What a switch-on fills in, as shown before it.
    m_memory->remember(r.cmbHandlerTransferType);
    m_memory->remember(r.optHandlerTransferSendToGreeting);
    // The two text boxes are not watched by m_memory, so their text is saved here by hand.
    const QString rings = r.txtHandlerTransferRingstoWait->text();
    const QString transferString = r.txtHandlerTransferString->text();
    bool written = false;
    // Switching off writes without refilling. Switching on first refills from the stored rule; if
    // that fails, nothing is written and written stays false.
    if (!box->isChecked() || refillTransferRule(index)) {
        applyTransferSwitch(index);
        written = UpdateCurrentContactRule(index);
    }
    if (!written) {
        // Nothing changed on the server: nor does the rule's switch, nor anything it filled in.
        box->setChecked(!box->isChecked());
        m_memory->restore(r.cmbHandlerTransferType);
        m_memory->restore(r.optHandlerTransferSendToGreeting);
        r.txtHandlerTransferRingstoWait->setText(rings);
        r.txtHandlerTransferString->setText(transferString);
        applyTransferSwitch(index);
        return;
    }
    // Tags change only after a successful write, so they keep matching what the server holds.
    setTag(box, box->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    setTag(r.txtHandlerTransferRingstoWait, r.txtHandlerTransferRingstoWait->text());
    setTag(r.txtHandlerTransferString, r.txtHandlerTransferString->text());
}

void CallHandlerEditing::optHandlerTransferSendToGreeting_Click(int index)
{
    if (loading() || index < 0 || index >= CallHandlerPage::kTransferRuleCount)
        return;
    // The lock state follows the new choice before the write, since UpdateCurrentContactRule reads
    // the buttons.
    applyRingPhoneState(index);
    if (UpdateCurrentContactRule(index))
        return;
    // Restoring one button of the watched pair brings back the previous action, and the lock state
    // is then recomputed to match it.
    m_memory->restore(m_page.transferRules[size_t(index)].optHandlerTransferSendToGreeting);
    applyRingPhoneState(index);
}

// Both action buttons take the same path, because the write reads the pair together.
void CallHandlerEditing::optHandlerTransferAttemptRingPhone_Click(int index) { optHandlerTransferSendToGreeting_Click(index); }

void CallHandlerEditing::cmbHandlerTransferType_Click(int index)
{
    ruleControlChanged(m_page.transferRules[size_t(index)].cmbHandlerTransferType,
                       [this, index] { return UpdateCurrentContactRule(index); });
}

void CallHandlerEditing::txtHandlerTransferRingstoWait_Validate(int index, bool *cancel)
{
    platform::ValidatingLineEdit *box = m_page.transferRules[size_t(index)].txtHandlerTransferRingstoWait;
    // The ring count must be a number from 1 to 10; "4" is passed as the fallback value, matching
    // refillTransferRule.
    ruleBoxValidate(box, cancel, true, MyIsNumber(box->text(), 1, 10), kRingsRefused, QStringLiteral("4"),
                    [this, index] { return UpdateCurrentContactRule(index); });
}

void CallHandlerEditing::txtHandlerTransferString_Validate(int index, bool *cancel)
{
    platform::ValidatingLineEdit *box = m_page.transferRules[size_t(index)].txtHandlerTransferString;
    // The string must be dialable; no fallback value is given.
    ruleBoxValidate(box, cancel, true, myIsDialableString(box->text(), false), kTransferStringRefused, {},
                    [this, index] { return UpdateCurrentContactRule(index); });
}

// --- greetings ---------------------------------------------------------------

bool CallHandlerEditing::UpdateCurrentHandlerMessageRule(int index)
{
    if (index < 0 || index >= CallHandlerPage::kGreetingCount)
        return quillor::UpdateCurrentHandlerMessageRule(m_host, index, {});
    const CallHandlerPage::Greeting &g = m_page.greetings[size_t(index)];
    // The greeting's shared fields come from greetingInput; the expiry settings exist only on call
    // handler greetings, so they are added here.
    GreetingInput in = greetingInput(g.common);
    in.neverExpires = g.optExpireGreetingNever->isChecked();
    in.expiryDate = g.dateGreetingExpire->date();
    in.expiryTime = g.timeGreetingExpire->time();
    return quillor::UpdateCurrentHandlerMessageRule(m_host, index, in);
}

// The lock rule for a greeting's controls lives on the page; this forwards to it.
void CallHandlerEditing::applyGreetingEnabledState(int index) { m_page.applyGreetingEnabledState(index); }

void CallHandlerEditing::chkHandlerGreetingEnabled_Click(int index)
{
    greetingSwitched(index, m_page.greetings[size_t(index)].chkHandlerGreetingEnabled);
}

void CallHandlerEditing::chkHandlerGreetingAllowUserInput_Click(int index)
{
    greetingChanged(index, m_page.greetings[size_t(index)].chkHandlerGreetingAllowUserInput);
}

void CallHandlerEditing::cmbHandlerGreetingRepeat_Click(int index)
{
    greetingChanged(index, m_page.greetings[size_t(index)].cmbHandlerGreetingRepeat);
}

void CallHandlerEditing::cmbHandlerGreetingSource_Click(int index)
{
    greetingChanged(index, m_page.greetings[size_t(index)].cmbHandlerGreetingSource);
}

void CallHandlerEditing::optExpireGreetingNever_Click(int index)
{
    greetingChanged(index, m_page.greetings[size_t(index)].optExpireGreetingNever);
}

void CallHandlerEditing::optExpireGreetingOnDate_Click(int index)
{
    greetingChanged(index, m_page.greetings[size_t(index)].optExpireGreetingOnDate);
}

void CallHandlerEditing::dateGreetingExpire_Change(int index)
{
    // Date changes made while the page loads are not written back.
    if (loading())
        return;
    const CallHandlerPage::Greeting &g = m_page.greetings[size_t(index)];
    {
        // The time picker takes the new date at its own time of day, as one change.
        const QSignalBlocker quiet(g.timeGreetingExpire);
        // Blocking the time picker keeps this sync from firing timeGreetingExpire_Change, so the
        // date change causes one write, not two.
        setLocalFields(g.timeGreetingExpire, QDateTime(g.dateGreetingExpire->date(), g.timeGreetingExpire->time()));
    }
    if (UpdateCurrentHandlerMessageRule(index))
        return;
    // On a failed write both pickers go back together, because the time picker's date was changed
    // with them.
    m_memory->restore(g.dateGreetingExpire);
    m_memory->restore(g.timeGreetingExpire);
}

void CallHandlerEditing::timeGreetingExpire_Change(int index)
{
    greetingChanged(index, m_page.greetings[size_t(index)].timeGreetingExpire);
}

// --- messages and keys -------------------------------------------------------

bool CallHandlerEditing::UpdateCurrentCallHandlerMessageSettings()
{
    // The writer gets every message setting at once, read from the page's messages struct.
    return quillor::UpdateCurrentCallHandlerMessageSettings(m_host, messageSettingsInput(m_page.messages));
}

void CallHandlerEditing::txtHandlerMessagesMaxMessageLength_Validate(bool *)
{
    // Runs when the maximum length box is validated; maxMessageLengthValidate is given the box
    // itself.
    maxMessageLengthValidate(m_page.txtHandlerMessagesMaxMessageLength);
}

void CallHandlerEditing::chkHandlerMessagesCanEditMessages_Click()
{
    messageSettingChanged(m_page.chkHandlerMessagesCanEditMessages);
}

void CallHandlerEditing::cmbHandlerMessagesCanMarkUrgent_Click()
{
    messageSettingChanged(m_page.cmbHandlerMessagesCanMarkUrgent);
}

// Both buttons act on the same key grid, one passing true to lock every key and the other false to
// unlock them.
void CallHandlerEditing::cmdCallHandlerLockAllKeys_Click() { lockAllKeys(m_page.gridHandlerKeys, true); }

void CallHandlerEditing::cmdCallHandlerUnlockAllKeys_Click() { lockAllKeys(m_page.gridHandlerKeys, false); }

} // namespace quillor
