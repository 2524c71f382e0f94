/*
 * Drives the PopupAction menu for a routing slot of the shown object. The attach methods wire page
 * buttons and key grids to openers. Each opener builds a SlotQuery and hands it to openSlot, which
 * reads the slot's current action from the server, checks the found row against the page, records
 * the slot in m_slot and the shared app state, sets ticks and visibility through m_state, and pops
 * the menu up at the pointer. The chosen entry is dispatched after the menu closes to a command
 * that gets a destination from a picker, a creation dialog or a tick toggle, then writes it
 * through applyAction and SetUserAction. Commands therefore rely on an earlier opener having
 * filled m_slot.
 */
#include "actions/actionpopup.h"

#include "common/appcontext.h"
#include "common/errors.h"
#include "common/formatting.h"
#include "common/module1.h"
#include "common/objectid.h"
#include "creation/creationdialogs.h"
#include "creation/frmmakenew.h"
#include "details/callhandlerpage.h"
#include "details/detailpage.h"
#include "details/interviewerpage.h"
#include "details/keygrid.h"
#include "details/namelookuppage.h"
#include "details/subscriberpage.h"
#include "pickers/frmpickers.h"
#include "pickers/pickerregistry.h"
#include "platform/seams.h"

#include <QCursor>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

namespace quillor {

using platform::msgBox;

namespace {

// Passed as the destination by the ring and greeting pair, so the write keeps the slot's stored
// destination ObjectID and changes only the conversation.
const QString kDontSet = QStringLiteral("[DontSet]");

// Opener read failures are reported as coming from the main window form, under the opener's own
// procedure name.
void reportOpenerError(const platform::DbError &error, const QString &procedure)
{
    reportError(error.number, error.description, procedure, QStringLiteral("Form"), QStringLiteral("frmMain"));
}

} // namespace

// Builds one menu action per popup entry, in entry order, so m_entries[i] is entry i. The popup
// and its menu are parented to window and are destroyed with it.
ActionPopup::ActionPopup(AppContext &ctx, const SelectedObject &shown, Pickers &pickers, CreationDialogs &creation,
                         QWidget *window)
    : QObject(window), m_ctx(ctx), m_shown(shown), m_pickers(pickers), m_creation(creation)
{
    // Popped up at the pointer only, never shown in the menu bar.
    m_menu = new QMenu(QStringLiteral("PopupAction"), window);
    m_menu->setObjectName(QStringLiteral("PopupAction"));
    for (int i = 0; i < PopupEntryCount; ++i) {
        const PopupEntryInfo &info = popupEntryInfo(i);
        // An entry without a caption becomes a separator but still takes its index, which keeps
        // the indexes in line with PopupEntry values.
        QAction *entry = info.caption ? m_menu->addAction(QString::fromLatin1(info.caption)) : m_menu->addSeparator();
        entry->setObjectName(QString::fromLatin1(info.name));
        m_entries[size_t(i)] = entry;
    }
}

// The button is released from the page's edit lock, so it is usable from now on. Passing this as
// the connection context drops the connection when the popup is destroyed.
template <typename Handler> void ActionPopup::attachButton(DetailPage &page, QAbstractButton *button, Handler handler)
{
    page.editLock().release(button);
    connect(button, &QAbstractButton::clicked, this, handler);
}

void ActionPopup::attachCallHandlerPage(CallHandlerPage &page)
{
    // Held as a QPointer, so if the page is destroyed the greeting and key grid openers see null
    // and read nothing from it.
    m_handlerPage = &page;
    // Each greeting row's button captures its own index by value, so the button of greeting 2
    // opens ShowAfterGreetingActionMenu(2).
    for (int i = 0; i < CallHandlerPage::kGreetingCount; ++i)
        attachButton(page, page.greetings[size_t(i)].cmbHandlerGreetingChangeAfterGreetingAction,
                     [this, i] { cmbHandlerGreetingChangeAfterGreetingAction_Click(qint16(i)); });
    attachButton(page, page.cmdHandlerSetAfterMessageAction, [this] { cmdHandlerSetAfterMessageAction_Click(); });
    // A double-click and a right press on a key row open the same opener.
    connect(page.gridHandlerKeys, &KeyGridWidget::keyDoubleClicked, this, [this](int row) { gridHandlerKeys_DblClick(row); });
    connect(page.gridHandlerKeys, &KeyGridWidget::keyRightPressed, this, [this](int row) { gridHandlerKeys_MouseDown(row); });
}

void ActionPopup::attachSubscriberPage(SubscriberPage &page)
{
    // Kept as a QPointer for the same reason as the call handler page; the subscriber exit opener
    // also reads its ObjectID field.
    m_subscriberPage = &page;
    for (int i = 0; i < SubscriberPage::kGreetingCount; ++i)
        attachButton(page, page.greetings[size_t(i)].cmdSubscriberGreetingChangeAfterGreetingAction,
                     [this, i] { cmdSubscriberGreetingChangeAfterGreetingAction_Click(qint16(i)); });
    attachButton(page, page.cmdSubscriberMessagesChangeAfterMessageAction,
                 [this] { cmdSubscriberMessagesChangeAfterMessageAction_Click(); });
    attachButton(page, page.cmdSubscriberConversationExitAction, [this] { cmdSubscriberConversationExitAction_Click(); });
    connect(page.gridSubscriberKeys, &KeyGridWidget::keyDoubleClicked, this,
            [this](int row) { gridSubscriberKeys_DblClick(row); });
    connect(page.gridSubscriberKeys, &KeyGridWidget::keyRightPressed, this,
            [this](int row) { gridSubscriberKeys_MouseDown(row); });
}

void ActionPopup::attachInterviewerPage(InterviewerPage &page)
{
    // The interviewer page is not kept: its opener reads only the shown object.
    attachButton(page, page.cmdInterviewerProfileChangeAfterMessageAction,
                 [this] { cmdInterviewerProfileChangeAfterMessageAction_Click(); });
}

void ActionPopup::attachNameLookupHandlerPage(NameLookupHandlerPage &page)
{
    // Each exit button reaches nameLookupExitOpener with its own change type, which picks the
    // column prefix.
    attachButton(page, page.cmdDirectoryHandlerSetExit, [this] { cmdDirectoryHandlerSetExit_Click(); });
    attachButton(page, page.cmdDirectoryHandlerSetNoInputExit, [this] { cmdDirectoryHandlerSetNoInputExit_Click(); });
    attachButton(page, page.cmdDirectoryHandlerSetNoSelectionExit,
                 [this] { cmdDirectoryHandlerSetNoSelectionExit_Click(); });
    attachButton(page, page.cmdDirectoryHandlerSetZeroExit, [this] { cmdDirectoryHandlerSetZeroExit_Click(); });
}

// --- openers -----------------------------------------------------------------

void ActionPopup::ShowAfterGreetingActionMenu(qint16 Index)
{
    // An empty alias marks an index that has no greeting rule, so nothing is queried.
    const QString alias = greetingRuleAlias(Index);
    if (alias.isEmpty()) {
        msgBox(QStringLiteral("Error!  Invalid control index passed into cmbHandlerGreetingChangeAfterGreetingAction "
                              "routine."));
        return;
    }
    // Object type 3 reads the call handler page and type 1 the subscriber page. Otherwise, or with
    // no page, rowObjectId stays empty and openSlot compares the found MessagingRuleObjectID
    // against that empty value.
    RoutingSlot slot;
    slot.iActionTarget = TargetAfterGreeting;
    slot.greetingIndex = Index;
    // The greeting's own row, as the page holding the pressed button shows it.
    if (m_shown.ObjectType == 3 && m_handlerPage)
        slot.rowObjectId = m_handlerPage->greetings[size_t(Index)].txtHandlerGreetingObjectID->text();
    else if (m_shown.ObjectType == 1 && m_subscriberPage)
        slot.rowObjectId = m_subscriberPage->greetings[size_t(Index)].txtSubscriberGreetingObjectID->text();
    // A subscriber's greetings belong to its primary call handler, which is the ObjectID shown.
    openSlot({QStringLiteral("ShowAfterGreetingActionMenu"),
              QStringLiteral("SELECT * FROM vw_MessagingRule WHERE ParentObjectID = ? AND Alias = ?"),
              {normalizedObjectId(m_shown.ObjectID), alias}, SlotColumns::rule(),
              QStringLiteral("Error, could not find the menu entries with alias =") + alias
                  + QStringLiteral(" for the currently selected call handler"),
              QStringLiteral("MessagingRuleObjectID")},
             slot, AfterGreetingAction);
}

// The call handler and subscriber pages both read vw_CallHandler, keyed by the shown ObjectID.
void ActionPopup::ShowAfterMessageActionMenu()
{
    // A subscriber's after-message action is its primary call handler's, whose ObjectID is the one shown.
    afterMessageOpener(QStringLiteral("ShowAfterMessageActionMenu"), QStringLiteral("CallHandler"),
                       QStringLiteral("Error, could not find the currently selected handler object with alias =")
                           + m_shown.Alias);
}

void ActionPopup::cmdInterviewerProfileChangeAfterMessageAction_Click()
{
    afterMessageOpener(QStringLiteral("cmdInterviewerProfileChangeAfterMessageAction_Click"),
                       QStringLiteral("InterviewHandler"),
                       QStringLiteral("Error, could not find the currently selected interview handler with alias =")
                           + m_shown.Alias);
}

// The view name doubles as the key column. For example, view CallHandler gives SELECT * FROM
// vw_CallHandler WHERE CallHandlerObjectID = ?, read through the AfterMessage columns. No row-ID
// column is given, so the found row is not checked against the page.
void ActionPopup::afterMessageOpener(const QString &procedure, const QString &view, const QString &notFound)
{
    RoutingSlot slot;
    slot.iActionTarget = TargetAfterMessage;
    openSlot({procedure, QStringLiteral("SELECT * FROM vw_%1 WHERE %1ObjectID = ?").arg(view),
              {normalizedObjectId(m_shown.ObjectID)}, SlotColumns::prefixed(QStringLiteral("AfterMessage")), notFound, {}},
             slot, AfterMessageAction);
}

void ActionPopup::cmdSubscriberConversationExitAction_Click()
{
    RoutingSlot slot;
    slot.iActionTarget = TargetSubscriberExit;
    // The one slot kept in the subscriber's own row.
    if (m_subscriberPage)
        slot.rowObjectId = m_subscriberPage->txtSubscriberObjectID->text();
    // The query is keyed by the page's own subscriber ObjectID, not by m_shown.ObjectID, because
    // the exit lives in the subscriber row. With no page, the key is empty.
    openSlot({QStringLiteral("cmdSubscriberConversationExitAction_Click"),
              QStringLiteral("SELECT * FROM vw_Subscriber WHERE SubscriberObjectID = ?"),
              {normalizedObjectId(slot.rowObjectId)}, SlotColumns::prefixed(QStringLiteral("Exit")),
              QStringLiteral("Error, could not find the currently selected subscriber with alias =") + m_shown.Alias, {}},
             slot, ExitAction);
}

// Only the change type is set on the slot; openSlot fills iActionTarget from whatever the app
// state holds.
void ActionPopup::nameLookupExitOpener(qint16 changeType)
{
    static const char *const procedures[] = {"", "cmdDirectoryHandlerSetZeroExit_Click", "cmdDirectoryHandlerSetExit_Click",
                                             "cmdDirectoryHandlerSetNoInputExit_Click",
                                             "cmdDirectoryHandlerSetNoSelectionExit_Click"};
    // For example, ExitNoInput gives k = NoInput and selects NoInputAction, NoInputConversation,
    // NoInputObjectID and NoInputObjectIDType, the same names that SlotColumns::prefixed(k) reads
    // back.
    const QString k = nameLookupExitPrefix(changeType);
    RoutingSlot slot;
    slot.iNameLookupHandlerChangeType = changeType;
    // The column names come from the fixed list of exits, never from a value.
    openSlot({QString::fromLatin1(procedures[changeType]),
              QStringLiteral("SELECT %1Action, %1Conversation, %1ObjectID, %1ObjectIDType FROM vw_NameLookupHandler WHERE "
                             "NameLookupHandlerObjectID = ?")
                  .arg(k),
              {normalizedObjectId(m_shown.ObjectID)}, SlotColumns::prefixed(k),
              QStringLiteral("Error, could not find currently selected name lookup handler in the database"), {}},
             slot, ExitAction);
}

void ActionPopup::gridHandlerKeys_DblClick(int row)
{
    // Does nothing once the call handler page is gone.
    if (m_handlerPage)
        keyGridOpener(m_handlerPage->gridHandlerKeys, row, QStringLiteral("gridHandlerKeys_DblClick"),
                      QStringLiteral("call handler"));
}

void ActionPopup::gridSubscriberKeys_DblClick(int row)
{
    if (m_subscriberPage)
        keyGridOpener(m_subscriberPage->gridSubscriberKeys, row, QStringLiteral("gridSubscriberKeys_DblClick"),
                      QStringLiteral("subscriber"));
}

// The slot carries the row's key and the menu-entry ObjectID the grid loaded. MenuEntryObjectID is
// the row-ID column, so an entry found under another ObjectID makes openSlot reload the page
// instead of opening the menu.
void ActionPopup::keyGridOpener(const KeyGridWidget *grid, int row, const QString &procedure, const QString &ownerWord)
{
    // A row whose entry was not loaded is asked about too: the server says whether it is missing.
    const QString key = KeyGridWidget::keyOfRow(row);
    // A row that keyOfRow gives no key for opens nothing and shows no message.
    if (key.isEmpty())
        return;
    RoutingSlot slot;
    slot.iActionTarget = TargetMenuEntry;
    slot.key = key;
    slot.rowObjectId = grid->menuEntryObjectId(row);
    openSlot({procedure,
              QStringLiteral("SELECT Action, ConversationName, DestinationObjectID, DestinationObjectIDType, Locked, "
                             "MenuEntryObjectID FROM vw_MenuEntry WHERE ParentObjectID = ? AND Alias = ?"),
              {normalizedObjectId(m_shown.ObjectID), key}, SlotColumns::rule(),
              QStringLiteral("Error, could not find the menu entries with alias =") + key
                  + QStringLiteral(" for the currently selected ") + ownerWord,
              QStringLiteral("MenuEntryObjectID")},
             slot, OneKeyAction);
}

// The slot is taken by value: this copy gets both codes and the owner filled in here before it
// replaces m_slot.
void ActionPopup::openSlot(const SlotQuery &query, RoutingSlot slot, qint16 iActionType)
{
    const QString connection = m_ctx.state().gConnectionString;
    platform::DbError error;
    const platform::Recordset rs = m_ctx.db().open(connection, query.sql, query.params, &error);
    // When the open fails, the failure is reported and no menu shows; m_slot keeps the slot from
    // the previous opening.
    if (!rs.isOpen()) {
        reportOpenerError(error, query.procedure);
        return;
    }
    // Zero rows and several rows both give the opener's not-found message.
    if (rs.RecordCount() != 1) {
        msgBox(query.notFound);
        return;
    }
    // Deleted and made again since the page was loaded: the page's row is gone,
    // and a command would write to it.
    if (!query.rowIdColumn.isEmpty() && !sameObjectId(rs.text(query.rowIdColumn), slot.rowObjectId)) {
        // The page is loaded again as this scope ends, after the message.
        const platform::Database::Action action(m_ctx.db());
        msgBox(query.notFound);
        emit reloadRequested();
        return;
    }
    const SlotColumns &c = query.columns;
    std::optional<qint16> action;
    // A Null action is reported as error 94, but the menu still opens, with no action passed to
    // SetActionMenuSettings.
    if (rs.isNull(c.action))
        reportError(94, QStringLiteral("Invalid use of Null"), query.procedure, QStringLiteral("Form"),
                    QStringLiteral("frmMain"));
    else
        action = qint16(rs.field(c.action).toInt());
    const QString conversation = rs.text(c.conversation);
    const QString &destinationColumn = c.objectId;
    const QString &typeColumn = c.objectIdType;
    // A Null lock reads as unlocked, as the pages show it.
    slot.locked = iActionType == OneKeyAction && rs.field(QStringLiteral("Locked")).toInt() != 0;

    bool isPrimary = false;
    // Only a type-3 destination that has an ObjectID is looked up, and its IsPrimary value goes to
    // SetActionMenuSettings. A failed lookup is reported, but the menu opens with isPrimary false,
    // the same as when the handler is not found.
    if (!rs.isNull(typeColumn) && rs.field(typeColumn).toInt() == 3 && !rs.isNull(destinationColumn)) {
        const platform::Recordset handler =
            m_ctx.db().open(connection, QStringLiteral("SELECT IsPrimary FROM vw_CallHandler WHERE CallHandlerObjectID = ?"),
                            {normalizedObjectId(rs.text(destinationColumn))}, &error);
        if (!handler.isOpen())
            reportOpenerError(error, query.procedure);
        else if (handler.RecordCount() == 1)
            isPrimary = handler.field(QStringLiteral("IsPrimary")).toInt() != 0;
    }

    // The opener sets its own code; the other one keeps what an earlier opener left.
    AppState &state = m_ctx.state();
    if (slot.iNameLookupHandlerChangeType != 0)
        state.iNameLookupHandlerChangeType = slot.iNameLookupHandlerChangeType;
    else
        state.iActionTarget = slot.iActionTarget;
    // Copying both codes back means m_slot holds the state's current pair. A name lookup opener
    // with ExitZero also carries whatever iActionTarget an earlier opener left, and planWrite
    // picks which code to use by owner type.
    slot.iActionTarget = state.iActionTarget;
    slot.iNameLookupHandlerChangeType = state.iNameLookupHandlerChangeType;
    slot.owner = m_shown;
    m_slot = slot;

    // Without a page source, the page is passed as -1.
    const int page = m_detailPage ? m_detailPage() : -1;
    // A non-empty return is a message to show; the menu still pops up after it, and the same holds
    // for the tick pass below.
    const QString visibility = AdjustActionMenuOptions(m_state, iActionType, conversation, state.gVersion, page);
    if (!visibility.isEmpty())
        msgBox(visibility);
    const QString ticks = SetActionMenuSettings(m_state, action, conversation, isPrimary, slot.locked);
    if (!ticks.isEmpty())
        msgBox(ticks);
    // Ticks and visibility reach the actions only here, after both m_state passes and before the
    // menu shows.
    applyMenuState();
    // The command of the chosen entry runs once the menu has closed, so that it
    // can show its own dialogs.
    dispatch(m_menu->exec(QCursor::pos()));
}

void ActionPopup::setTick(int popupEntry, bool ticked)
{
    // Only a ticked entry is checkable, so the others show no empty box.
    QAction *a = m_entries[size_t(popupEntry)];
    // Separators are neither ticked nor made checkable.
    if (a->isSeparator())
        return;
    a->setCheckable(ticked);
    a->setChecked(ticked);
}

void ActionPopup::applyMenuState()
{
    // Every entry's tick and visibility are reset from m_state, so nothing from the previous
    // opening carries over.
    for (int i = 0; i < PopupEntryCount; ++i)
        setTick(i, m_state.ticked[size_t(i)]);
    for (int i = 0; i < PopupEntryCount; ++i)
        m_entries[size_t(i)]->setVisible(m_state.visible[size_t(i)]);
}

// --- commands ----------------------------------------------------------------

void ActionPopup::dispatch(QAction *chosen)
{
    // Maps the chosen action back to its entry index. QMenu::exec gives null when the menu is
    // dismissed, and that case, or an action not in m_entries, does nothing.
    const auto it = std::find(m_entries.cbegin(), m_entries.cend(), chosen);
    if (!chosen || it == m_entries.cend())
        return;
    const int e = int(it - m_entries.cbegin());
    // Direct entries carry their action code and conversation in their table entry and are written
    // with an empty destination and type 0.
    if (isDirectEntry(e)) {
        const PopupEntryInfo &info = popupEntryInfo(e);
        applyAction(info.action, info.conversation ? QString::fromLatin1(info.conversation) : QString(), QString(), 0);
        return;
    }
    // The remaining entries need a picker, a creation dialog or a tick toggle before they write.
    switch (e) {
    case SendToSubscriber: PopupActionSendToSubscriber_Click(); break;
    case SendToCallHandler: PopupActionSendToCallHandler_Click(); break;
    case SendToDirectoryHandler: PopupActionSendToDirectoryHandler_Click(); break;
    case SendToInterviewer: PopupActionSendToInterviewer_Click(); break;
    case AttemptToRingPhone: PopupActionAttemptToRingPhone_Click(); break;
    case SendToGreeting: PopupActionSendToGreeting_Click(); break;
    case LockKey: PopupActionLockKey_Click(); break;
    default: break;
    }
}

void ActionPopup::applyAction(qint16 iAction, const QString &conversation, const QString &destination,
                              qint16 destinationType)
{
    // The write, the tree rows and the page that follow it meet a lost server once.
    const platform::Database::Action change(m_ctx.db(), platform::Database::Action::Change);
    // SetUserAction writes to m_slot, so this relies on an opener having recorded the slot.
    const SetUserActionResult result = SetUserAction(m_ctx, m_slot, iAction, conversation, destination, destinationType);
    // A write in doubt may have changed the link too: the tree shows what the server holds.
    if ((result.written || result.inDoubt) && !result.linkCode.isEmpty())
        emit treeRowsChanged(m_slot.owner.ObjectID);
    // Whether the tab reloads is left to the result's reloadTab, independent of the tree signal
    // above.
    if (result.reloadTab())
        emit reloadRequested();
}

void ActionPopup::PopupActionSendToSubscriber_Click()
{
    // The picker is modal; its cancel flag and handler ObjectID are read after exec returns, and
    // the handler is written as destination type 3 with action 2.
    frmSubscriberSearch &picker = m_pickers.subscriberSearch();
    picker.exec();
    // A pick without the subscriber's call handler leaves nothing to send callers to.
    if (picker.bCancelHit || picker.strHandlerObjectID.trimmed().isEmpty())
        return;
    applyAction(2, QStringLiteral("PHGreeting"), picker.strHandlerObjectID, 3);
}

void ActionPopup::sendToHandler(CreationDialog &dialog, const QString &conversation, qint16 destinationType)
{
    // Nothing is preset: the dialog starts as its own load leaves it (the call
    // handler dialog with the template used last). A dialog left, or one that
    // could not be used, routes nothing.
    if (!dialog.showModal() || dialog.strObjectID.trimmed().isEmpty())
        return;
    // Held across the signal and the write, so both meet a lost server once and the window's
    // reactions follow at its end.
    const platform::Database::Action change(m_ctx.db(), platform::Database::Action::Change);
    // A new handler is there to list, whether or not the slot takes it.
    if (dialog.bCreated)
        emit handlerCreated(destinationType);
    applyAction(2, conversation, dialog.strObjectID, destinationType);
}

// Destination types 3, 6 and 5 match the object types named by handlerCreated.
void ActionPopup::PopupActionSendToCallHandler_Click()
{
    sendToHandler(m_creation.callHandler(), QStringLiteral("PHGreeting"), 3);
}

void ActionPopup::PopupActionSendToDirectoryHandler_Click()
{
    sendToHandler(m_creation.directoryHandler(), QStringLiteral("AD"), 6);
}

void ActionPopup::PopupActionSendToInterviewer_Click()
{
    sendToHandler(m_creation.interviewer(), QStringLiteral("CHInterview"), 5);
}

void ActionPopup::ringPhonePair(PopupEntry clicked)
{
    // The entry has already flipped its own tick: its tick at the click is the one the menu was opened with.
    const bool wasTicked = m_state.ticked[clicked];
    // For example, opened with ring ticked: clicking ring gives ring = !true = false, so
    // PHGreeting is written. Opened with greeting ticked: clicking ring gives !false = true, so
    // PHTransfer is written, and clicking greeting gives wasTicked = true, also PHTransfer. Either
    // click switches away from the stored choice.
    const bool ring = clicked == AttemptToRingPhone ? !wasTicked : wasTicked;
    m_state.ticked[AttemptToRingPhone] = ring;
    m_state.ticked[SendToGreeting] = !ring;
    // Both ticks are set together, so exactly one of the pair stays ticked on screen and in
    // m_state.
    setTick(AttemptToRingPhone, ring);
    setTick(SendToGreeting, !ring);
    applyAction(2, ring ? QStringLiteral("PHTransfer") : QStringLiteral("PHGreeting"), kDontSet, 3);
}

void ActionPopup::PopupActionAttemptToRingPhone_Click() { ringPhonePair(AttemptToRingPhone); }

void ActionPopup::PopupActionSendToGreeting_Click() { ringPhonePair(SendToGreeting); }

// Acts only on a key-grid slot; on any other slot the entry does nothing.
void ActionPopup::PopupActionLockKey_Click()
{
    if (m_slot.iActionTarget != TargetMenuEntry)
        return;
    // The new lock is the opposite of what the server held when the menu opened. The tick shows it
    // at once, before the row ID is checked.
    const bool locked = !m_slot.locked;
    m_state.ticked[LockKey] = locked;
    setTick(LockKey, locked);
    // An empty MenuEntryObjectID writes nothing and shows a message.
    if (refuseUnidentifiedRow(m_slot.rowObjectId))
        return;
    const platform::Database::Action change(m_ctx.db(), platform::Database::Action::Change);
    // A subscriber's keys belong to its primary call handler.
    const bool written = writeAndAudit(m_ctx, QStringLiteral("sp_ModifyMenuEntry"),
                                       {classProcParam(QStringLiteral("MenuEntryObjectID"), m_slot.rowObjectId, 72),
                                        classProcParam(QStringLiteral("Locked"), locked, 200)},
                                       {QStringLiteral("MenuEntry"), m_slot.key, QStringLiteral("CallHandler"),
                                        m_slot.owner.Alias, QStringLiteral("Locked")},
                                       booleanText(locked));
    // m_slot.locked follows the server only after a write, so a second click after a failure tries
    // the same lock again.
    if (written)
        m_slot.locked = locked;
    // Also after a failure: the grid shows the stored lock.
    emit reloadRequested();
}

} // namespace quillor
