/*
 * Builds a subscriber detail view as six tabs (Profile, Transfer, Greetings, Messages,
 * Conversation, User Input) and fills it from database views for one subscriber. The constructor
 * calls the create builders in tab order. Each builder stores its controls in members, puts the
 * editable ones under m_lock and hands its page to scrolled, except the greeting and user-input
 * builders, which return their page without it. load clears every control, disables the editable
 * groups, then reads the primary call handler, the subscriber, its COS, contact rules, messaging
 * rules and one-key menu. It re-enables each group only when that group's data has been found. It
 * returns false only when the handler or subscriber row is missing; later gaps show a message box
 * and still return true.
 */
#include "details/subscriberpage.h"

#include "common/appcontext.h"
#include "common/objectid.h"
#include "common/switchinfo.h"
#include "details/callhandlerpage.h"
#include "details/controltag.h"
#include "details/keygrid.h"
#include "details/updown.h"
#include "platform/seams.h"
#include "platform/validatingedit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace quillor {

using platform::msgBox;
using platform::Recordset;

SubscriberPage::SubscriberPage(QWidget *parent) : DetailPage(parent)
{
    setObjectName(QStringLiteral("SubscriberPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    // Created before the builders run, because each of them passes it to scrolled or buildKeyPage.
    tabSubscriberDetails = named(new QTabWidget(this), QStringLiteral("tabSubscriberDetails"));
    tabSubscriberDetails->addTab(createProfilePage(), QStringLiteral("Profile"));
    tabSubscriberDetails->addTab(createTransferPage(), QStringLiteral("Transfer"));
    tabSubscriberDetails->addTab(createGreetingsPage(), QStringLiteral("Greetings"));
    tabSubscriberDetails->addTab(createMessagesPage(), QStringLiteral("Messages"));
    tabSubscriberDetails->addTab(createConversationPage(), QStringLiteral("Conversation"));
    tabSubscriberDetails->addTab(createUserInputPage(), QStringLiteral("User Input"));
    layout->addWidget(tabSubscriberDetails);
}

QWidget *SubscriberPage::createProfilePage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("pageSubscriberProfile"));
    // Slot 0 of frameSubscriberInfo is the profile frame; setGroupsEnabled never touches it, so
    // the profile stays enabled while the other groups are off.
    QWidget *frame = frameSubscriberInfo[0] = topFrame(page, "frameSubscriberInfo", 0);
    auto *form = new QFormLayout(frame);
    txtSubscriberProfileAlias = readOnlyBox(frame, QStringLiteral("txtSubscriberProfileAlias"));
    txtSubscriberProfileDisplayName = readOnlyBox(frame, QStringLiteral("txtSubscriberProfileDisplayName"));
    txtSubscriberProfileExtension = named(new platform::ValidatingLineEdit(frame), QStringLiteral("txtSubscriberProfileExtension"));
    cmbSubscriberProfileLanguage = named(new QComboBox(frame), QStringLiteral("cmbSubscriberProfileLanguage"));
    cmbSubscriberProfileSchedule = named(new QComboBox(frame), QStringLiteral("cmbSubscriberProfileSchedule"));
    txtSubscriberProfileCOS = readOnlyBox(frame, QStringLiteral("txtSubscriberProfileCOS"));
    txtSubscriberProfileSwitch = readOnlyBox(frame, QStringLiteral("txtSubscriberProfileSwitch"));
    txtSubscriberProfileHomeServer = readOnlyBox(frame, QStringLiteral("txtSubscriberProfileHomeServer"));
    txtSubscriberObjectID = hiddenBox(frame, QStringLiteral("txtSubscriberObjectID"));
    // Only the three editable profile controls go under the edit lock; the read-only boxes and the
    // hidden id are left out.
    m_lock.lock({txtSubscriberProfileExtension, cmbSubscriberProfileLanguage, cmbSubscriberProfileSchedule});
    form->addRow(QStringLiteral("Alias"), txtSubscriberProfileAlias);
    form->addRow(QStringLiteral("Display Name"), txtSubscriberProfileDisplayName);
    form->addRow(QStringLiteral("Extension"), txtSubscriberProfileExtension);
    form->addRow(QStringLiteral("Language Callers Hear"), cmbSubscriberProfileLanguage);
    form->addRow(QStringLiteral("Schedule"), cmbSubscriberProfileSchedule);
    form->addRow(QStringLiteral("COS"), txtSubscriberProfileCOS);
    form->addRow(QStringLiteral("Switch Name"), txtSubscriberProfileSwitch);
    form->addRow(QStringLiteral("Exchange Home Server"), txtSubscriberProfileHomeServer);
    // The hidden object id takes a row with no label, so it sits in the form without a caption.
    form->addRow(txtSubscriberObjectID);

    // The directory id lies on the page itself, below the frame, lined up with the frame's rows.
    form->setContentsMargins(0, 0, 0, 0);
    auto *directory = new QFormLayout;
    auto *label = new QLabel(QStringLiteral("Directory ID"), page);
    // Sizing the label to the widest caption in the frame's form, "Exchange Home Server", keeps
    // this row's field column in line with the frame's.
    label->setMinimumWidth(label->fontMetrics().horizontalAdvance(QStringLiteral("Exchange Home Server")));
    txtSubscriberProfileDirectoryID = readOnlyBox(page, QStringLiteral("txtSubscriberProfileDirectoryID"));
    directory->addRow(label, txtSubscriberProfileDirectoryID);
    // The cast relies on the page's layout, set by topFrame, being a QVBoxLayout. Inserting at
    // index 1 puts the directory row right after the first item in that layout.
    static_cast<QVBoxLayout *>(page->layout())->insertLayout(1, directory);
    return scrolled(page, tabSubscriberDetails);
}

QWidget *SubscriberPage::createTransferPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("pageSubscriberTransfer"));
    QWidget *frame = frameSubscriberInfo[1] = topFrame(page, "frameSubscriberInfo", 1);
    auto *form = new QFormLayout(frame);
    // The two radio buttons share their own parent widget, so Qt's auto-exclusivity ties them to
    // each other only.
    auto *actions = new QWidget(frame);
    auto *actionLayout = new QVBoxLayout(actions);
    actionLayout->setContentsMargins(0, 0, 0, 0);
    optSubscriberTransferAttemptToRingPhone = named(new QRadioButton(QStringLiteral("Attempt to ring phone"), actions),
                                                    QStringLiteral("optSubscriberTransferAttemptToRingPhone"));
    optSubscriberTransferSendToGreeting = named(new QRadioButton(QStringLiteral("Send caller directly to greeting"), actions),
                                                QStringLiteral("optSubscriberTransferSendToGreeting"));
    actionLayout->addWidget(optSubscriberTransferAttemptToRingPhone);
    actionLayout->addWidget(optSubscriberTransferSendToGreeting);
    cmbSubscriberTransferType = named(new QComboBox(frame), QStringLiteral("cmbSubscriberTransferType"));
    txtSubscriberTransferRingsToWait =
        named(new platform::ValidatingLineEdit(frame), QStringLiteral("txtSubscriberTransferRingsToWait"));
    txtSubscriberTransferRingsToWait->setMaximumWidth(80);
    txtSubscriberTransferString = named(new platform::ValidatingLineEdit(frame), QStringLiteral("txtSubscriberTransferString"));
    // All five transfer controls start locked; load later unlocks the type, rings and string
    // fields only when the stored rule rings the phone.
    m_lock.lock({optSubscriberTransferAttemptToRingPhone, optSubscriberTransferSendToGreeting, cmbSubscriberTransferType,
                 txtSubscriberTransferRingsToWait, txtSubscriberTransferString});
    form->addRow(QStringLiteral("Action:"), actions);
    form->addRow(QStringLiteral("Transfer Type:"), cmbSubscriberTransferType);
    form->addRow(QStringLiteral(" Rings To Wait: "), txtSubscriberTransferRingsToWait);
    form->addRow(QStringLiteral(" Transfer String:"), txtSubscriberTransferString);
    return scrolled(page, tabSubscriberDetails);
}

QWidget *SubscriberPage::createGreetingsPage()
{
    // One name set serves every greeting; buildGreeting is given the index i to tell the copies
    // apart.
    static const GreetingNames names{"frameSubscriberGreetingInfo",
                                     "chkSubscriberGreetingEnabled",
                                     "chkSubscriberGreetingAllowInput",
                                     "txtSubscriberGreetingAfterGreetingAction",
                                     "cmdSubscriberGreetingChangeAfterGreetingAction",
                                     "cmbSubscriberGreetingSource",
                                     "cmbSubscriberGreetingsRepeat",
                                     "txtSubscriberGreetingStreamPath",
                                     "txtSubscriberGreetingObjectID",
                                     "GreetingObjectID"};
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("pageSubscriberGreetings"));
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    // Slot 2 is a plain widget, not a topFrame, and the page returns unscrolled; each greeting tab
    // is scrolled on its own instead.
    QWidget *frame = frameSubscriberInfo[2] = named(new QWidget(page), "frameSubscriberInfo", 2);
    layout->addWidget(frame);
    auto *frameLayout = new QVBoxLayout(frame);
    tabSubscriberGreetings = named(new QTabWidget(frame), QStringLiteral("tabSubscriberGreetings"));
    // There is one tab per greeting, so scroll buttons keep them reachable when the tabs do not
    // all fit.
    tabSubscriberGreetings->setUsesScrollButtons(true);
    frameLayout->addWidget(tabSubscriberGreetings);
    for (int i = 0; i < kGreetingCount; ++i) {
        auto *greetingPage = new QWidget;
        Greeting &g = greetings[size_t(i)];
        buildGreeting(greetingPage, i, names, m_lock, g.common);
        // The named members below alias the same widgets as g.common, so code using either name
        // acts on the same controls.
        g.frameSubscriberGreetingInfo = g.common.frame;
        g.chkSubscriberGreetingEnabled = g.common.enabled;
        g.chkSubscriberGreetingAllowInput = g.common.allowInput;
        g.txtSubscriberGreetingAfterGreetingAction = g.common.afterGreetingAction;
        g.cmdSubscriberGreetingChangeAfterGreetingAction = g.common.changeAfterGreetingAction;
        g.cmbSubscriberGreetingSource = g.common.source;
        g.cmbSubscriberGreetingsRepeat = g.common.repeat;
        g.txtSubscriberGreetingStreamPath = g.common.streamPath;
        g.txtSubscriberGreetingObjectID = g.common.objectId;
        // The tab title comes from greetingRuleAlias(i), the same alias load searches for, so tab
        // i always shows the messaging rule with that alias.
        tabSubscriberGreetings->addTab(scrolled(greetingPage, tabSubscriberGreetings), greetingRuleAlias(i));
    }
    return page;
}

QWidget *SubscriberPage::createMessagesPage()
{
    static const MessageNames names{"txtSubscriberMessagesMaxMessageLength", "chkSubscriberMessagesCanEditMessages",
                                    "cmbSubscriberMessagesCanMarkUrgent", "txtSubscriberMessagesAfterMessageAction",
                                    "cmdSubscriberMessagesChangeAfterMessageAction"};
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("pageSubscriberMessages"));
    QWidget *frame = frameSubscriberInfo[3] = topFrame(page, "frameSubscriberInfo", 3);
    // buildMessageRows fills the messages struct; the members below are pointers to the same
    // widgets.
    buildMessageRows(new QFormLayout(frame), frame, names, m_lock, messages);
    txtSubscriberMessagesMaxMessageLength = messages.maxMessageLength;
    chkSubscriberMessagesCanEditMessages = messages.canEditMessages;
    cmbSubscriberMessagesCanMarkUrgent = messages.canMarkUrgent;
    txtSubscriberMessagesAfterMessageAction = messages.afterMessageAction;
    cmdSubscriberMessagesChangeAfterMessageAction = messages.changeAfterMessageAction;
    return scrolled(page, tabSubscriberDetails);
}

QWidget *SubscriberPage::createConversationPage()
{
    auto *page = pageConversation = named(new QWidget, QStringLiteral("pageSubscriberConversation"));
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel(QStringLiteral("Exit Subscriber Conversation Action:"), page));
    txtSubscriberConversationExitAction = readOnlyBox(page, QStringLiteral("txtSubscriberConversationExitAction"));
    cmdSubscriberConversationExitAction =
        named(new QPushButton(QStringLiteral("Set"), page), QStringLiteral("cmdSubscriberConversationExitAction"));
    // Only the Set button is locked; the exit action box is read-only and shows text only.
    m_lock.lock(cmdSubscriberConversationExitAction);
    layout->addWidget(withButton(page, txtSubscriberConversationExitAction, cmdSubscriberConversationExitAction));
    // The stretch keeps the exit-action row at the top of the page.
    layout->addStretch(1);
    return scrolled(page, tabSubscriberDetails);
}

QWidget *SubscriberPage::createUserInputPage()
{
    static const KeyPageNames names{"pageSubscriberUserInput", "gridSubscriberKeys",
                                    "txtSubscriberMillisecondsToWaitForAdditionalDigits", "UpDown2",
                                    "cmdSubscriberLockAllKeys", "cmdSubscriberUnlockAllKeys"};
    KeyPageControls k;
    // buildKeyPage creates the whole page and fills k; its controls are then copied into the
    // page's members.
    QWidget *page = pageUserInput = buildKeyPage(tabSubscriberDetails, names, m_lock, k);
    gridSubscriberKeys = k.grid;
    txtSubscriberMillisecondsToWaitForAdditionalDigits = k.delay;
    UpDown2 = k.upDown;
    cmdSubscriberLockAllKeys = k.lockAll;
    cmdSubscriberUnlockAllKeys = k.unlockAll;
    return page;
}

void SubscriberPage::applyGreetingEnabledState(int index)
{
    // An index outside 0 to kGreetingCount-1 is ignored rather than indexing past the greetings
    // array.
    if (index >= 0 && index < kGreetingCount)
        applyGreetingSwitch(greetings[size_t(index)].common, m_lock);
}

void SubscriberPage::resetControls()
{
    // Clears every line edit that load writes, so nothing from the previous subscriber stays on
    // screen when a later load step stops early.
    for (QLineEdit *box : std::initializer_list<QLineEdit *>{
             txtSubscriberProfileAlias, txtSubscriberProfileDisplayName, txtSubscriberProfileExtension,
             txtSubscriberProfileCOS, txtSubscriberProfileSwitch, txtSubscriberProfileHomeServer, txtSubscriberObjectID,
             txtSubscriberProfileDirectoryID, txtSubscriberTransferRingsToWait, txtSubscriberTransferString,
             txtSubscriberMessagesMaxMessageLength, txtSubscriberMessagesAfterMessageAction,
             txtSubscriberConversationExitAction})
        box->clear();
    // Cleared on its own, outside the QLineEdit list above.
    txtSubscriberMillisecondsToWaitForAdditionalDigits->clear();
    for (QComboBox *combo : {cmbSubscriberProfileLanguage, cmbSubscriberProfileSchedule, cmbSubscriberTransferType,
                             cmbSubscriberMessagesCanMarkUrgent})
        clearComboSelection(combo);
    // Blanks the tags on the controls that load tags again, so a stale stored value from the
    // previous subscriber cannot remain when its field is not reloaded.
    for (QObject *tagged : std::initializer_list<QObject *>{txtSubscriberProfileExtension, cmbSubscriberProfileLanguage,
                                                             txtSubscriberTransferString, txtSubscriberTransferRingsToWait,
                                                             txtSubscriberMessagesMaxMessageLength})
        setTag(tagged, QString());
    clearOptions({optSubscriberTransferAttemptToRingPhone, optSubscriberTransferSendToGreeting});
    chkSubscriberMessagesCanEditMessages->setChecked(false);
    // Each greeting's shared controls are reset the same way, whether or not load finds its rule
    // later.
    for (const Greeting &g : greetings)
        resetGreeting(g.common);
    gridSubscriberKeys->resetRows();
}

// Profile (slot 0) and the greetings wrapper (slot 2) are left as they are; greetings are switched
// through each greeting's own frame instead.
void SubscriberPage::setGroupsEnabled(bool enabled)
{
    frameSubscriberInfo[1]->setEnabled(enabled);
    for (const Greeting &g : greetings)
        g.frameSubscriberGreetingInfo->setEnabled(enabled);
    frameSubscriberInfo[3]->setEnabled(enabled);
    pageConversation->setEnabled(enabled);
    pageUserInput->setEnabled(enabled);
}

bool SubscriberPage::load(AppContext &ctx, const QString &strPrimaryCallHandlerObjectID, SelectedObject &selected)
{
    // Every query and message for this load goes through run, which carries the LoadTabSubscriber
    // name and the stopped state checked after the destination lookup.
    const PageLoad run(ctx, QStringLiteral("LoadTabSubscriber"));
    // Clearing before disabling means every group starts empty and off. Each block below turns its
    // own group back on only after its data is found.
    resetControls();
    setGroupsEnabled(false);

    Recordset handler = run.open(QStringLiteral("SELECT * FROM vw_CallHandler WHERE IsPrimary=1 AND CallHandlerObjectID=?"),
                                 {normalizedObjectId(strPrimaryCallHandlerObjectID)});
    // A message appears only when the query opened but did not return exactly one row; a failed
    // open shows nothing here and falls into the check below.
    if (handler.isOpen() && handler.RecordCount() != 1)
        msgBox(QStringLiteral("Error, could not find primary call handler for selected subscriber in the SQL database."));
    // Either case, no row or several, ends the load with the not-found view and a false result.
    if (handler.RecordCount() != 1) {
        showNotFound(tabSubscriberDetails, selected);
        return false;
    }
    handler.MoveFirst();
    // The subscriber row is found through the handler's RecipientObjectID, not through the id the
    // caller passed.
    Recordset subscriber = run.open(QStringLiteral("SELECT * FROM vw_Subscriber WHERE SubscriberObjectID=?"),
                                    {normalizedObjectId(handler.text(QStringLiteral("RecipientObjectID")))});
    if (subscriber.isOpen() && subscriber.RecordCount() != 1)
        msgBox(QStringLiteral("Error, could not find selected subscriber in the SQL database."));
    if (subscriber.RecordCount() != 1) {
        showNotFound(tabSubscriberDetails, selected);
        return false;
    }
    // The tab widget is enabled only once both the handler and the subscriber rows exist.
    tabSubscriberDetails->setEnabled(true);
    subscriber.MoveFirst();

    // Profile
    txtSubscriberObjectID->setText(subscriber.text(QStringLiteral("SubscriberObjectID")));
    selected.ObjectType = 1;
    selected.Alias = subscriber.text(QStringLiteral("Alias"));
    selected.DisplayName = subscriber.text(QStringLiteral("DisplayName"));
    // In the form the tree and the grid hand on, whatever form the server read it back in.
    selected.ObjectID = bracedObjectId(handler.text(QStringLiteral("CallHandlerObjectID")));
    emit titleChanged(subscriber.text(QStringLiteral("DisplayName")));
    txtSubscriberProfileAlias->setText(subscriber.text(QStringLiteral("Alias")));
    txtSubscriberProfileDisplayName->setText(subscriber.text(QStringLiteral("DisplayName")));
    txtSubscriberProfileExtension->setText(handler.text(QStringLiteral("DTMFAccessID")));
    // The tag holds the extension as loaded, beside the editable text.
    setTag(txtSubscriberProfileExtension, txtSubscriberProfileExtension->text());
    txtSubscriberProfileHomeServer->setText(subscriber.text(QStringLiteral("HomeServer")));
    // A null schedule leaves the combo with no selection, as resetControls left it.
    if (!handler.isNull(QStringLiteral("ScheduleObjectName")))
        run.selectEntry(cmbSubscriberProfileSchedule, handler.text(QStringLiteral("ScheduleObjectName")),
                        QStringLiteral("schedule"));
    txtSubscriberProfileDirectoryID->setText(subscriber.text(QStringLiteral("DirectoryID")));

    // The rules recordset is reused: first for the COS name, then for contact rules, then for
    // messaging rules.
    Recordset rules = run.open(QStringLiteral("SELECT TextName FROM vw_COS WHERE CosObjectID=?"),
                               {normalizedObjectId(subscriber.text(QStringLiteral("COSObjectID")))});
    // Exactly one COS row fills the box. Any other count on an open query shows an error with the
    // raw COSObjectID, and a failed open shows nothing.
    if (rules.RecordCount() == 1) {
        rules.MoveFirst();
        txtSubscriberProfileCOS->setText(rules.text(QStringLiteral("TextName")));
    } else if (rules.isOpen()) {
        msgBox(QStringLiteral("Error in LoadTabInfo.  Could not find COS reference:") +
               subscriber.text(QStringLiteral("COSObjectID")));
    }
    // A subscriber without a switch of its own is on the first one.
    txtSubscriberProfileSwitch->setText(strGetSwitchName(
        subscriber.isNull(QStringLiteral("SwitchID")) ? qint16(0) : qint16(subscriber.field(QStringLiteral("SwitchID")).toInt())));
    // The language combo's tag takes the text it shows after selection, not the raw column value.
    run.selectLanguage(cmbSubscriberProfileLanguage, handler, QStringLiteral("Language"));
    setTag(cmbSubscriberProfileLanguage, cmbSubscriberProfileLanguage->currentText());

    // Transfer rule
    const QVariantList parent{normalizedObjectId(handler.text(QStringLiteral("CallHandlerObjectID")))};
    rules = run.open(QStringLiteral("SELECT * FROM vw_ContactRule WHERE ParentObjectID=?"), parent);
    // If the open fails, loading stops here with true, leaving transfer, greetings, messages,
    // conversation and keys disabled.
    if (!rules.isOpen())
        return true;
    if (rules.RecordCount() == 0) {
        msgBox(QStringLiteral("Error in LoadTabInfo.  Did not find contact rules for selected subscriber:") +
               subscriber.text(QStringLiteral("Alias")));
        return true;
    }
    rules.MoveFirst();
    // The alternate rule is looked up by alias from the first row; if it is missing, only the
    // transfer group stays disabled and loading goes on.
    if (!rules.Find(QStringLiteral("Alias"), QStringLiteral("Alternate"))) {
        msgBox(QStringLiteral("Error in LoadTabInfo.  Could not find alternate contact rule:") +
               handler.text(QStringLiteral("ContactRuleAlternate")));
    } else {
        frameSubscriberInfo[1]->setEnabled(true);
        txtSubscriberTransferString->setText(rules.text(QStringLiteral("Extension")));
        setTag(txtSubscriberTransferString, txtSubscriberTransferString->text());
        // Rings are trimmed before display, and the tag takes the trimmed text.
        txtSubscriberTransferRingsToWait->setText(rules.text(QStringLiteral("TransferRings")).trimmed());
        setTag(txtSubscriberTransferRingsToWait, txtSubscriberTransferRingsToWait->text());
        // showStoredTransfer returns whether the stored rule rings the phone. For example, a rule
        // that sends callers straight to the greeting returns false, and the type, rings and
        // string fields stay unusable.
        const bool ringPhone = showStoredTransfer(rules, cmbSubscriberTransferType, optSubscriberTransferAttemptToRingPhone,
                                                  optSubscriberTransferSendToGreeting);
        for (QWidget *field : {static_cast<QWidget *>(cmbSubscriberTransferType),
                               static_cast<QWidget *>(txtSubscriberTransferRingsToWait),
                               static_cast<QWidget *>(txtSubscriberTransferString)})
            m_lock.setUsable(field, ringPhone);
    }

    // Greetings
    rules = run.open(QStringLiteral("SELECT * FROM vw_MessagingRule WHERE ParentObjectID=?"), parent);
    // As with contact rules, a failed open or an empty result stops the load with true, leaving
    // greetings and the groups below disabled.
    if (!rules.isOpen())
        return true;
    if (rules.RecordCount() == 0) {
        msgBox(QStringLiteral("Error in LoadTabInfo - no messaging rules found for selected subscriber: ") +
               subscriber.text(QStringLiteral("Alias")));
        return true;
    }
    platform::DbError keysError;
    // The key menu is opened before the lookup so its destinations are resolved in the same batch.
    // Any open error waits in keysError until the key section reports it.
    Recordset keys = run.menuAhead(selected.ObjectID, keysError);
    // Each entry names a recordset and its conversation, action and destination-id columns,
    // covering messaging rules, the after-message action, the exit action and the key menu.
    run.lookUpDestinations(
        {{rules, QStringLiteral("ConversationName"), QStringLiteral("Action"), QStringLiteral("DestinationObjectID")},
         {handler, QStringLiteral("AfterMessageConversation"), QStringLiteral("AfterMessageAction"),
          QStringLiteral("AfterMessageObjectID")},
         {subscriber, QStringLiteral("ExitConversation"), QStringLiteral("ExitAction"), QStringLiteral("ExitObjectID")},
         {keys, QStringLiteral("ConversationName"), QStringLiteral("Action"), QStringLiteral("DestinationObjectID")}});
    // Without the names its actions lead to, nothing more of the page is shown.
    if (run.stopped())
        return true;
    for (int i = 0; i < kGreetingCount; ++i) {
        // The search starts from the first row each time, so the previous greeting's match does
        // not affect the next Find.
        rules.MoveFirst();
        if (!rules.Find(QStringLiteral("Alias"), greetingRuleAlias(i))) {
            msgBox(QStringLiteral("Error in LoadTabInfo, could not find messaging rule"));
            // A greeting without a rule keeps its cleared controls and stays disabled, and the
            // loop moves on to the next one.
            continue;
        }
        run.fillGreeting(rules, greetings[size_t(i)].common);
        // Run after the fill, so the lock on the greeting's controls follows the enabled switch
        // just loaded.
        applyGreetingEnabledState(i);
    }

    // Message settings and the conversation exit
    frameSubscriberInfo[3]->setEnabled(true);
    run.fillMessageSettings(handler, messages);
    pageConversation->setEnabled(true);
    // A null exit action shows a fixed error text instead of a resolved destination.
    if (subscriber.isNull(QStringLiteral("ExitAction")))
        txtSubscriberConversationExitAction->setText(QStringLiteral("Error! Exit destination not set!"));
    else
        txtSubscriberConversationExitAction->setText(run.actionText(subscriber, QStringLiteral("ExitConversation"),
                                                                    QStringLiteral("ExitAction"),
                                                                    QStringLiteral("ExitObjectID")));
    // The digit delay is filled before the key check, so it shows even when the key menu could not
    // be opened.
    showStoredNumber(txtSubscriberMillisecondsToWaitForAdditionalDigits, handler.text(QStringLiteral("OneKeyDelay")));

    // One-key menu
    if (!keys.isOpen()) {
        // The error saved when the menu was opened is reported only now, once every other group
        // has been filled.
        run.report(keysError);
        return true;
    }
    pageUserInput->setEnabled(true);
    // The grid's rows come from the key menu; the text is the message prefix for an entry whose
    // alias cannot be found.
    run.fillKeyGrid(keys, gridSubscriberKeys,
                    QStringLiteral("Error, could not find menu entry for selected subscriber by alias="));
    return true;
}

} // namespace quillor
