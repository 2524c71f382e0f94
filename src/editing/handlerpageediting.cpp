/*
 * Connects one handler page's controls to writes through the host: greeting rows, message
 * settings, the lock-all and unlock-all key buttons, and the language and schedule lists. The
 * attach methods take controls out of the edit lock, register lists with m_memory so they can be
 * set back later, and route each signal through m_host.change. Handlers do nothing while loading()
 * is true. When a write fails, the control is put back to its stored state: a check box is flipped
 * back, a watched list is restored from m_memory, or a list is reselected from its tag.
 * m_objectType is passed on to the key-lock, language and schedule writes.
 */
#include "editing/handlerpageediting.h"

#include "common/validators.h"
#include "details/controltag.h"
#include "details/editlock.h"
#include "details/keygrid.h"
#include "details/pagebuild.h"
#include "editing/greetingwriter.h"
#include "editing/keylocks.h"
#include "editing/messagesettingswriter.h"
#include "editing/profilefields.h"
#include "platform/validatingedit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>

namespace quillor {

// m_memory is created with this object as its parent and holds what the watched lists showed
// before a change.
HandlerPageEditing::HandlerPageEditing(EditingHost &host, EditLock &lock, qint16 objectType, QObject *parent)
    : QObject(parent), m_host(host), m_lock(lock), m_objectType(objectType), m_memory(new ControlMemory(this))
{
}

void HandlerPageEditing::release(QWidget *control) { m_lock.release(control); }

// Applies the switch's effect on the rest of the row first, so the other controls already follow
// the new state while it is written.
void HandlerPageEditing::greetingSwitched(int index, QCheckBox *enabled)
{
    applyGreetingEnabledState(index);
    if (loading() || writeGreeting(index))
        return;
    // The write failed: the switch goes back to its stored state, and the row's other controls are
    // made to follow it again.
    enabled->setChecked(!enabled->isChecked());
    applyGreetingEnabledState(index);
}

// Setting back here relies on the control being either a check box or a list that m_memory
// watches; other controls are passed to restore unchanged.
void HandlerPageEditing::showStored(QWidget *control)
{
    // A check box just clicked was the other way round before.
    if (auto *box = qobject_cast<QCheckBox *>(control))
        box->setChecked(!box->isChecked());
    else
        m_memory->restore(control);
}

// A greeting row writes all its settings together, so any of its controls that fails is set back
// through showStored.
void HandlerPageEditing::greetingChanged(int index, QWidget *control)
{
    if (!loading() && !writeGreeting(index))
        showStored(control);
}

void HandlerPageEditing::messageSettingChanged(QWidget *control)
{
    if (!loading() && !writeMessageSettings())
        showStored(control);
}

// Accepts the text only if it differs from the tag and passes MyIsNumber with the range 1 to 3600.
// For example, "0" and "3601" are refused with the message, and "120" is written.
void HandlerPageEditing::maxMessageLengthValidate(platform::ValidatingLineEdit *box)
{
    // The tag holds the value last stored, so text equal to it means there is nothing to write.
    if (loading() || textUnchanged(box, box->text(), TagCompare::Exact))
        return;
    // An empty length would reach the server as no number at all.
    if (box->text().isEmpty() || !MyIsNumber(box->text(), 1, 3600))
        return refuseText(box, QStringLiteral("The max message length must be a number between 1 and 3600 seconds"));
    // A failed write is refused with no text of its own.
    if (!writeMessageSettings())
        return refuseText(box, {});
    // The tag now holds the written text, so later edits are compared against it.
    setTag(box, box->text());
}

// Shared by rule text boxes. The caller decides acceptance and supplies the write. On refusal,
// *cancel is set to keepFocus, which tells the validating box whether focus must stay in it.
void HandlerPageEditing::ruleBoxValidate(platform::ValidatingLineEdit *box, bool *cancel, bool keepFocus, bool accepted,
                                         const QString &refusal, const QString &whenEmpty,
                                         const std::function<bool()> &write)
{
    if (loading() || textUnchanged(box, box->text(), TagCompare::Exact))
        return;
    if (!accepted) {
        refuseText(box, refusal);
        *cancel = keepFocus;
        return;
    }
    // When the box is left empty, the whenEmpty text is put in it before the write, and that is
    // the text stored and tagged.
    if (box->text().isEmpty() && !whenEmpty.isEmpty())
        box->setText(whenEmpty);
    if (!write())
        return refuseText(box, {});
    // The box now holds what is stored: typing the old value again is a change.
    setTag(box, box->text());
}

// Same as the greeting and message handlers, but the caller supplies the write.
void HandlerPageEditing::ruleControlChanged(QWidget *control, const std::function<bool()> &write)
{
    if (!loading() && !write())
        showStored(control);
}

// Pairs each key row of the grid with its menu entry id, from kFirstKeyRow to kLastKeyRow
// inclusive. A row with no loaded entry still goes in, and SetOneKeyRuleLocks records it as a
// failed write.
void HandlerPageEditing::lockAllKeys(const KeyGridWidget *grid, bool bLocked)
{
    QList<KeyGridRow> rows;
    for (int row = KeyGridWidget::kFirstKeyRow; row <= KeyGridWidget::kLastKeyRow; ++row)
        rows << KeyGridRow{KeyGridWidget::keyOfRow(row), grid->menuEntryObjectId(row)};
    SetOneKeyRuleLocks(m_host, m_objectType, rows, bLocked);
}

void HandlerPageEditing::languageChanged(QComboBox *list, const QString &procedure, const QString &keyName,
                                         const QString &auditTable)
{
    // Only NotWritten sets the list back; any other result keeps the new selection.
    if (writeLanguage(m_host, list, {m_objectType, procedure, keyName, auditTable}) == EditResult::NotWritten)
        m_memory->restore(list);
}

// With compareTag, the list's tag holds the stored schedule text, so a refused write reselects
// that text; otherwise m_memory restores the list.
void HandlerPageEditing::scheduleChanged(QComboBox *list, const QString &auditTable, bool compareTag)
{
    if (writeSchedule(m_host, list, m_objectType, auditTable, compareTag) != EditResult::NotWritten)
        return;
    if (compareTag)
        selectComboText(list, tag(list)); // the list left shows the stored schedule
    else
        m_memory->restore(list);
}

// The handlers get the row index by value, so one set of handlers serves every greeting row.
void HandlerPageEditing::attachGreeting(int index, const GreetingControls &g, const GreetingHandlers &handlers)
{
    // Standard and Error are always played: their switch stays as the page shows it.
    if (index != 0 && index != 5)
        release(g.enabled);
    for (QWidget *control : {static_cast<QWidget *>(g.allowInput), static_cast<QWidget *>(g.source),
                             static_cast<QWidget *>(g.repeat)})
        release(control);
    // Only the two lists are watched; check boxes are set back by flipping them in showStored.
    m_memory->watch(g.source);
    m_memory->watch(g.repeat);
    // Each signal goes through m_host.change, with the row index captured into its own lambda.
    connect(g.enabled, &QCheckBox::clicked, this, m_host.change([index, f = handlers.enabled] { f(index); }));
    connect(g.allowInput, &QCheckBox::clicked, this, m_host.change([index, f = handlers.allowInput] { f(index); }));
    connect(g.repeat, &QComboBox::activated, this, m_host.change([index, f = handlers.repeat] { f(index); }));
    connect(g.source, &QComboBox::activated, this, m_host.change([index, f = handlers.source] { f(index); }));
}

// Takes the three message controls out of the edit lock, watches the urgent list for restores, and
// connects the signals through m_host.change.
void HandlerPageEditing::attachMessageSettings(const MessageControls &m, const MessageHandlers &handlers)
{
    for (QWidget *control : {static_cast<QWidget *>(m.maxMessageLength), static_cast<QWidget *>(m.canEditMessages),
                             static_cast<QWidget *>(m.canMarkUrgent)})
        release(control);
    m_memory->watch(m.canMarkUrgent);
    // The length box writes on validating, not on each keystroke, so its handler gets the chance
    // to refuse the text.
    connect(m.maxMessageLength, &platform::ValidatingLineEdit::validating, this, m_host.change(handlers.maxMessageLength));
    connect(m.canEditMessages, &QCheckBox::clicked, this, m_host.change(handlers.canEditMessages));
    connect(m.canMarkUrgent, &QComboBox::activated, this, m_host.change(handlers.canMarkUrgent));
}

// The lock and unlock buttons become usable and run onLock or onUnlock inside m_host.change.
void HandlerPageEditing::attachKeyLocks(QAbstractButton *lockAll, QAbstractButton *unlockAll, std::function<void()> onLock,
                                        std::function<void()> onUnlock)
{
    release(lockAll);
    release(unlockAll);
    connect(lockAll, &QAbstractButton::clicked, this, m_host.change(std::move(onLock)));
    connect(unlockAll, &QAbstractButton::clicked, this, m_host.change(std::move(onUnlock)));
}

// Builds the write input from the row: check boxes are read as shown, and list positions come from
// storedPosition.
GreetingInput HandlerPageEditing::greetingInput(const GreetingControls &g)
{
    GreetingInput in;
    in.enabled = g.enabled->isChecked();
    in.allowInput = g.allowInput->isChecked();
    in.source = storedPosition(g.source);
    in.repeat = storedPosition(g.repeat);
    return in;
}

MessageSettingsInput HandlerPageEditing::messageSettingsInput(const MessageControls &m)
{
    // The length comes from platform::checkedText rather than the raw text.
    return {platform::checkedText(m.maxMessageLength), m.canEditMessages->isChecked(), storedPosition(m.canMarkUrgent)};
}

} // namespace quillor
