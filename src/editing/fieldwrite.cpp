/*
 * Implements the shared steps of the field handlers: one keyed write with its audit line, the Tag
 * comparison and refusal, a memory of what tagless controls showed, and checks that run when a
 * control is left. writeField sends one UpdateValue call and passes its outcome to auditWrite, a
 * key refused locally included. ControlMemory filters input events on watched controls to take a
 * snapshot before the user changes them, so restore can put it back after a refused write.
 * whenLeft attaches a LeaveWatcher to a control, and commitFocusedEdit finds that watcher, or a
 * validating edit, under the focus and runs its check early.
 */
#include "editing/fieldwrite.h"

#include "common/appcontext.h"
#include "common/objectid.h"
#include "details/controltag.h"
#include "platform/seams.h"
#include "platform/validatingedit.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPointer>
#include <QSignalBlocker>

namespace quillor {

WriteOutcome writeField(EditingHost &host, const FieldWrite &field)
{
    // Built before the write: the shown object's alias, an empty parent table and parent alias,
    // and the parameter's name as the column.
    const AuditEntry audit{field.auditTable, host.CurrentlySelectedObject().Alias, {}, {},
                           field.value.strPropertyName};
    // No object to write to: refused here rather than sent with an empty key.
    const WriteOutcome outcome = isGuidText(field.key)
                                     ? UpdateValue(host.ctx(), field.procedure,
                                                   {{field.keyName, field.key, 72}, field.value}, field.directorySync)
                                     : WriteOutcome(false);
    // auditWrite is called for every outcome, including a key refused here.
    auditWrite(host.ctx(), outcome, audit, field.auditValue);
    return outcome;
}

bool textUnchanged(const QObject *control, const QString &text, TagCompare compare)
{
    // With IgnoreCase, "Smith" against a Tag of "SMITH" counts as unchanged, so a case-only edit
    // writes nothing.
    return text.compare(tag(control), compare == TagCompare::Exact ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0;
}

void refuseText(QLineEdit *box, const QString &message)
{
    if (!message.isEmpty())
        platform::msgBox(message);
    // The Tag goes back after the message, so the refused text never stays on show.
    box->setText(tag(box));
}

// --- ControlMemory -----------------------------------------------------------

ControlMemory::ControlMemory(QObject *parent) : QObject(parent) {}

void ControlMemory::watch(QComboBox *list)
{
    list->installEventFilter(this);
    // Remembered at once, so a restore before any user event still has a value.
    remember(list);
}

void ControlMemory::watch(QDateTimeEdit *edit)
{
    edit->installEventFilter(this);
    remember(edit);
}

void ControlMemory::watchPair(QAbstractButton *first, QAbstractButton *second)
{
    // Each button maps to the other, so an event on either one remembers both.
    m_partner.insert(first, second);
    m_partner.insert(second, first);
    first->installEventFilter(this);
    second->installEventFilter(this);
    // Only the first is named here; remember() also stores its partner's state.
    remember(first);
}

void ControlMemory::remember(QObject *control)
{
    if (auto *list = qobject_cast<QComboBox *>(control)) {
        // A list is stored by index, a date edit by date-time and a button by checked state; any
        // other control is not stored.
        m_before.insert(control, list->currentIndex());
    } else if (auto *edit = qobject_cast<QDateTimeEdit *>(control)) {
        m_before.insert(control, edit->dateTime());
    } else if (auto *button = qobject_cast<QAbstractButton *>(control)) {
        m_before.insert(control, button->isChecked());
        if (QAbstractButton *partner = m_partner.value(control))
            m_before.insert(partner, partner->isChecked());
    }
}

bool ControlMemory::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::Wheel:
    case QEvent::FocusIn:
        // A filter sees the event before the widget handles it, so the snapshot is the state
        // before the user's change. The event is not consumed: the base filter's result is
        // returned.
        remember(watched);
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void ControlMemory::restore(QWidget *control) const
{
    // A control that was never watched is left as it is.
    if (!m_before.contains(control))
        return;
    const QVariant before = m_before.value(control);
    if (auto *list = qobject_cast<QComboBox *>(control)) {
        list->setCurrentIndex(before.toInt());
    } else if (auto *edit = qobject_cast<QDateTimeEdit *>(control)) {
        // Signals are blocked so that putting the old date back does not run the edit's change
        // handler again.
        const QSignalBlocker quiet(edit);
        edit->setDateTime(before.toDateTime());
    } else if (auto *button = qobject_cast<QAbstractButton *>(control)) {
        // Both buttons of a choice as they were, none checked included.
        QList<QAbstractButton *> pair{button};
        if (QAbstractButton *partner = m_partner.value(control))
            pair << partner;
        // Auto-exclusivity is off while the states are set, because an exclusive button would not
        // let both end up unchecked; it is turned back on afterwards.
        for (QAbstractButton *b : pair)
            b->setAutoExclusive(false);
        for (QAbstractButton *b : pair)
            b->setChecked(m_before.value(b).toBool());
        for (QAbstractButton *b : pair)
            b->setAutoExclusive(true);
    }
}

// --- whenLeft ----------------------------------------------------------------

namespace {

// Watches one control that checks on leaving. It lives with the control; the
// check belongs to `context` and is not run once that is gone.
class LeaveWatcher : public QObject {
public:
    // Parented to the control, so it is deleted with it; m_context is a QPointer, which becomes
    // null when the context is destroyed.
    LeaveWatcher(QWidget *control, QObject *context, std::function<void()> onLeave)
        : QObject(control), m_context(context), m_onLeave(std::move(onLeave))
    {
        // A choice made in a list is pending until the list is left.
        if (auto *list = qobject_cast<QComboBox *>(control))
            connect(list, &QComboBox::activated, this, [this] { m_pending = true; });
    }

    void commitPending()
    {
        if (m_pending)
            leave();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FocusOut) {
            switch (static_cast<QFocusEvent *>(event)->reason()) {
            case Qt::ActiveWindowFocusReason:
            case Qt::PopupFocusReason:
            case Qt::MenuBarFocusReason:
                break; // the focus left the window or went to the list's own popup
            // Any other reason, such as Tab, a click or a shortcut, counts as leaving.
            default:
                leave();
                break;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void leave()
    {
        // Pending is cleared first, so a later commitPending does nothing until a new choice is
        // made.
        m_pending = false;
        if (m_context)
            m_onLeave();
    }

    QPointer<QObject> m_context;
    std::function<void()> m_onLeave;
    bool m_pending = false;
};

} // namespace

void whenLeft(QWidget *control, QObject *context, std::function<void()> onLeave)
{
    // The watcher both filters the control's events and is its child, which lets commitFocusedEdit
    // find it.
    control->installEventFilter(new LeaveWatcher(control, context, std::move(onLeave)));
}

void commitFocusedEdit(const QWidget *area)
{
    // The window's own focus widget: a window closed or reloaded while
    // inactive (a message box just closed, a close from the taskbar) still
    // holds its edit there.
    QWidget *focus = area->window()->focusWidget();
    // Nothing is done when the window has no focus widget or that widget lies outside `area`.
    if (!focus || !area->isAncestorOf(focus))
        return;
    // A validating edit runs its own check; otherwise any LeaveWatcher child commits only a
    // pending list choice.
    if (auto *box = qobject_cast<platform::ValidatingLineEdit *>(focus))
        box->validate();
    else
        for (QObject *child : focus->children())
            if (auto *watcher = dynamic_cast<LeaveWatcher *>(child))
                watcher->commitPending();
}

} // namespace quillor
