/*
 * Builds and fills a tabbed detail page for one call handler, with tabs for the profile, three
 * transfer rules, the greetings, message settings and a one-key menu grid. The constructor builds
 * every tab once, and each editable control is registered with m_lock so that whether it can be
 * used is decided in one place. load() first empties every control and disables the rule groups,
 * then reads the handler row, its contact rules, its messaging rules and its menu entries through
 * one PageLoad. Each section is enabled only after its data is shown, and setTag records each
 * filled control's shown value. When the PageLoad reports stopped or a later query cannot open,
 * loading ends early and returns true, leaving the rest empty and disabled; it returns false only
 * when the handler itself is not found.
 */
#include "details/callhandlerpage.h"

#include "common/appcontext.h"
#include "common/formatting.h"
#include "common/objectid.h"
#include "common/switchinfo.h"
#include "common/timefunctions.h"
#include "details/controltag.h"
#include "details/keygrid.h"
#include "details/updown.h"
#include "platform/database.h"
#include "platform/seams.h"
#include "platform/validatingedit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace quillor {

using platform::msgBox;
using platform::Recordset;

namespace {

// The transfer pages run Alternate, Standard, Closed; each holds the rule of this index.
constexpr int kTransferPageRule[CallHandlerPage::kTransferRuleCount] = {2, 0, 1};
// Tab captions in page order, parallel to kTransferPageRule: page 0 is captioned Alternate and is
// built from transferRules[2].
const char *const kTransferPageCaptions[CallHandlerPage::kTransferRuleCount] = {"Alternate", "Standard", "Closed"};

// The present moment at noon, as the expiry time picker starts.
QDateTime todayAtNoon(const QDateTime &now) { return QDateTime(now.date(), QTime(12, 0)); }

} // namespace

CallHandlerPage::CallHandlerPage(QWidget *parent) : DetailPage(parent)
{
    setObjectName(QStringLiteral("CallHandlerPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    // Assigned before the addTab calls below, because createProfilePage, createMessagesPage and
    // createUserInputPage pass tabHandlerInfo to their page builders as the parent.
    tabHandlerInfo = named(new QTabWidget(this), QStringLiteral("tabHandlerInfo"));
    tabHandlerInfo->addTab(createProfilePage(), QStringLiteral("Profile"));
    tabHandlerInfo->addTab(createTransferPage(), QStringLiteral("Transfer"));
    tabHandlerInfo->addTab(createGreetingsPage(), QStringLiteral("Greetings"));
    tabHandlerInfo->addTab(createMessagesPage(), QStringLiteral("Messages"));
    tabHandlerInfo->addTab(createUserInputPage(), QStringLiteral("User Input"));
    layout->addWidget(tabHandlerInfo);
}

QWidget *CallHandlerPage::createProfilePage()
{
    QWidget *page = nullptr;
    QFormLayout *form = formPage(tabHandlerInfo, QStringLiteral("pageHandlerProfile"), &page);
    // Controls are parented to the form's own widget, which need not be the page handed back
    // through the out parameter and added as the tab.
    QWidget *content = form->parentWidget();
    txtHandlerProfileDisplayName =
        named(new platform::ValidatingLineEdit(content), QStringLiteral("txtHandlerProfileDisplayName"));
    txtHandlerProfileAlias = readOnlyBox(content, QStringLiteral("txtHandlerProfileAlias"));
    txtHandlerProfileOwner = readOnlyBox(content, QStringLiteral("txtHandlerProfileOwner"));
    cmdHandlerChangeOwner = named(new QPushButton(QStringLiteral("Change"), content), QStringLiteral("cmdHandlerChangeOwner"));
    cmbHandlerProfileLanguage = named(new QComboBox(content), QStringLiteral("cmbHandlerProfileLanguage"));
    txtHandlerProfileExtension = named(new platform::ValidatingLineEdit(content), QStringLiteral("txtHandlerProfileExtension"));
    cmbHandlerProfileSchedule = named(new QComboBox(content), QStringLiteral("cmbHandlerProfileSchedule"));
    txtHandlerProfileSwitch = readOnlyBox(content, QStringLiteral("txtHandlerProfileSwitch"));
    // Only the editable controls are locked; alias, owner and switch name are read-only boxes and
    // are left out.
    m_lock.lock({txtHandlerProfileDisplayName, cmdHandlerChangeOwner, cmbHandlerProfileLanguage, txtHandlerProfileExtension,
                 cmbHandlerProfileSchedule});
    form->addRow(QStringLiteral("Display Name"), txtHandlerProfileDisplayName);
    form->addRow(QStringLiteral("Alias"), txtHandlerProfileAlias);
    // The owner box and its Change button share one row.
    form->addRow(QStringLiteral("Owner"), withButton(content, txtHandlerProfileOwner, cmdHandlerChangeOwner));
    form->addRow(QStringLiteral("Language Callers Hear"), cmbHandlerProfileLanguage);
    form->addRow(QStringLiteral("Extension"), txtHandlerProfileExtension);
    form->addRow(QStringLiteral("Schedule"), cmbHandlerProfileSchedule);
    form->addRow(QStringLiteral("Switch Name"), txtHandlerProfileSwitch);
    return page;
}

QWidget *CallHandlerPage::createTransferPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("pageHandlerTransfer"));
    auto *layout = new QVBoxLayout(page);
    tabHandlerTransferInfo = named(new QTabWidget(page), QStringLiteral("tabHandlerTransferInfo"));
    // p is the tab position, and kTransferPageRule maps it to the rule index. This keeps
    // transferRules indexed by rule number while the tabs show Alternate first.
    for (int p = 0; p < kTransferRuleCount; ++p) {
        auto *rulePage = new QWidget;
        createTransferRule(kTransferPageRule[p], rulePage);
        tabHandlerTransferInfo->addTab(scrolled(rulePage, tabHandlerTransferInfo),
                                       QString::fromLatin1(kTransferPageCaptions[p]));
    }
    layout->addWidget(tabHandlerTransferInfo);
    return page;
}

void CallHandlerPage::createTransferRule(int i, QWidget *page)
{
    // i is the rule index, not the tab position, and it is also the suffix that named() adds to
    // each control's object name.
    TransferRule &r = transferRules[size_t(i)];
    QWidget *frame = r.frameHandlerTransferInfo = topFrame(page, "frameHandlerTransferInfo", i);
    auto *form = new QFormLayout(frame);
    r.chkHandlerTransferEnabled = named(new QCheckBox(frame), "chkHandlerTransferEnabled", i);
    auto *actions = new QWidget(frame);
    auto *actionLayout = new QVBoxLayout(actions);
    actionLayout->setContentsMargins(0, 0, 0, 0);
    r.optHandlerTransferSendToGreeting = named(new QRadioButton(QStringLiteral("Send caller directly to greeting"), actions),
                                               "optHandlerTransferSendToGreeting", i);
    r.optHandlerTransferAttemptRingPhone =
        named(new QRadioButton(QStringLiteral("Attempt to ring phone"), actions), "optHandlerTransferAttemptRingPhone", i);
    actionLayout->addWidget(r.optHandlerTransferSendToGreeting);
    actionLayout->addWidget(r.optHandlerTransferAttemptRingPhone);
    r.txtHandlerTransferString = named(new platform::ValidatingLineEdit(frame), "txtHandlerTransferString", i);
    r.txtHandlerTransferRingstoWait = named(new platform::ValidatingLineEdit(frame), "txtHandlerTransferRingstoWait", i);
    // Ring counts are short numbers, so the box is kept narrow.
    r.txtHandlerTransferRingstoWait->setMaximumWidth(80);
    r.cmbHandlerTransferType = named(new QComboBox(frame), "cmbHandlerTransferType", i);
    m_lock.lock({r.chkHandlerTransferEnabled, r.optHandlerTransferSendToGreeting, r.optHandlerTransferAttemptRingPhone,
                 r.txtHandlerTransferString, r.txtHandlerTransferRingstoWait, r.cmbHandlerTransferType});
    form->addRow(QStringLiteral("Enabled:"), r.chkHandlerTransferEnabled);
    form->addRow(QStringLiteral("Action:"), actions);
    form->addRow(QStringLiteral(" Transfer String:"), r.txtHandlerTransferString);
    form->addRow(QStringLiteral(" Rings To Wait: "), r.txtHandlerTransferRingstoWait);
    form->addRow(QStringLiteral("Transfer Type:"), r.cmbHandlerTransferType);
}

QWidget *CallHandlerPage::createGreetingsPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("pageHandlerGreetings"));
    auto *layout = new QVBoxLayout(page);
    tabHandlerGreetingInfo = named(new QTabWidget(page), QStringLiteral("tabHandlerGreetingInfo"));
    tabHandlerGreetingInfo->setUsesScrollButtons(true);
    // Each tab is captioned with greetingRuleAlias(i), the same alias load() uses to find that
    // greeting's row.
    for (int i = 0; i < kGreetingCount; ++i) {
        auto *greetingPage = new QWidget;
        createGreeting(i, greetingPage);
        tabHandlerGreetingInfo->addTab(scrolled(greetingPage, tabHandlerGreetingInfo), greetingRuleAlias(i));
    }
    layout->addWidget(tabHandlerGreetingInfo);
    return page;
}

void CallHandlerPage::createGreeting(int i, QWidget *page)
{
    // Object names for the shared greeting builder. The table is static, so one copy serves every
    // greeting index.
    static const GreetingNames names{"frameHandlerGreetingInfo",
                                     "chkHandlerGreetingEnabled",
                                     "chkHandlerGreetingAllowUserInput",
                                     "txtHandlerGreetingsAfterGreetingAction",
                                     "cmbHandlerGreetingChangeAfterGreetingAction",
                                     "cmbHandlerGreetingSource",
                                     "cmbHandlerGreetingRepeat",
                                     "txtCallHandlerGreetingStreamPath",
                                     "txtHandlerGreetingObjectID",
                                     "Hidden Object ID Box"};
    Greeting &g = greetings[size_t(i)];
    // buildGreeting creates the shared controls into g.common and locks them. The assignments
    // below copy those pointers into the named fields, so load() and applyGreetingEnabledState
    // reach the same widgets either way.
    QFormLayout *form = buildGreeting(page, i, names, m_lock, g.common);
    QWidget *frame = g.frameHandlerGreetingInfo = g.common.frame;
    g.chkHandlerGreetingEnabled = g.common.enabled;
    g.chkHandlerGreetingAllowUserInput = g.common.allowInput;
    g.txtHandlerGreetingsAfterGreetingAction = g.common.afterGreetingAction;
    g.cmbHandlerGreetingChangeAfterGreetingAction = g.common.changeAfterGreetingAction;
    g.cmbHandlerGreetingSource = g.common.source;
    g.cmbHandlerGreetingRepeat = g.common.repeat;
    g.txtCallHandlerGreetingStreamPath = g.common.streamPath;
    g.txtHandlerGreetingObjectID = g.common.objectId;
    // A hidden box for the stream path, appended as the form's last row after the expiry group is
    // placed.
    g.txtHandlerGreetingStreamPath =
        hiddenBox(frame, indexedName(QStringLiteral("txtHandlerGreetingStreamPath"), i), QStringLiteral("Hidden Stream Path Box"));

    // The expiry group gets its own radio pair, so it has to be cleared and checked separately
    // from the shared greeting controls.
    g.frameExpireGreeting = named(new QGroupBox(QStringLiteral("Expire Greeting:"), frame), "frameExpireGreeting", i);
    auto *expiry = new QGridLayout(g.frameExpireGreeting);
    g.optExpireGreetingNever = named(new QRadioButton(QStringLiteral("Never"), g.frameExpireGreeting),
                                     "optExpireGreetingNever", i);
    g.optExpireGreetingOnDate = named(new QRadioButton(QStringLiteral("At this time:"), g.frameExpireGreeting),
                                      "optExpireGreetingOnDate", i);
    g.dateGreetingExpire = named(new QDateTimeEdit(g.frameExpireGreeting), "dateGreetingExpire", i);
    // Both editors take the default locale's short formats: the date editor shows only the date,
    // the time editor only the time.
    g.dateGreetingExpire->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
    g.dateGreetingExpire->setCalendarPopup(true);
    g.timeGreetingExpire = named(new QDateTimeEdit(g.frameExpireGreeting), "timeGreetingExpire", i);
    g.timeGreetingExpire->setDisplayFormat(QLocale().timeFormat(QLocale::ShortFormat));
    // Wall-clock fields: a time the clock skips in spring is kept, not turned into midnight.
    holdLocalFields(g.dateGreetingExpire);
    holdLocalFields(g.timeGreetingExpire);
    // SQL Server's datetime starts on 1753-01-01 (an earlier date is refused);
    // one day later, so no shift between local and universal time goes below it.
    // Set after the fields are held: switching the editor to universal time moves the minimum by the local offset.
    g.dateGreetingExpire->setMinimumDate(QDate(1753, 1, 2));
    // Row 0 holds Never across all three columns; row 1 holds the dated radio with the date and
    // time editors, which share the extra width equally.
    expiry->addWidget(g.optExpireGreetingNever, 0, 0, 1, 3);
    expiry->addWidget(g.optExpireGreetingOnDate, 1, 0);
    expiry->addWidget(g.dateGreetingExpire, 1, 1);
    expiry->addWidget(g.timeGreetingExpire, 1, 2);
    expiry->setColumnStretch(1, 1);
    expiry->setColumnStretch(2, 1);
    m_lock.lock({g.optExpireGreetingNever, g.optExpireGreetingOnDate, g.dateGreetingExpire, g.timeGreetingExpire});
    // Inserting at rowCount() - 1 puts the expiry group just above whatever row buildGreeting
    // added last; with 8 rows it becomes row 7.
    form->insertRow(form->rowCount() - 1, g.frameExpireGreeting);
    form->addRow(g.txtHandlerGreetingStreamPath);
}

QWidget *CallHandlerPage::createMessagesPage()
{
    static const MessageNames names{"txtHandlerMessagesMaxMessageLength", "chkHandlerMessagesCanEditMessages",
                                    "cmbHandlerMessagesCanMarkUrgent", "txtHandlerMessagesAfterMessageAction",
                                    "cmdHandlerSetAfterMessageAction"};
    QWidget *scroll = nullptr;
    QFormLayout *form = formPage(tabHandlerInfo, QStringLiteral("pageHandlerMessages"), &scroll);
    // pageMessages is the inner form widget, while the scroll wrapper is returned as the tab.
    // Enabling pageMessages therefore switches the form's content.
    QWidget *page = pageMessages = form->parentWidget();
    txtHandlerMessagesRecipient = readOnlyBox(page, QStringLiteral("txtHandlerMessagesRecipient"));
    cmdHandlerMessagesChangeRecipient =
        named(new QPushButton(QStringLiteral("Change"), page), QStringLiteral("cmdHandlerMessagesChangeRecipient"));
    // The recipient box is read-only, so only its Change button is locked.
    m_lock.lock(cmdHandlerMessagesChangeRecipient);
    form->addRow(QStringLiteral("Message Recipient:"),
                 withButton(page, txtHandlerMessagesRecipient, cmdHandlerMessagesChangeRecipient));
    // buildMessageRows adds the remaining rows after the recipient row and stores their controls
    // in messages; they are copied to the named members below.
    buildMessageRows(form, page, names, m_lock, messages);
    txtHandlerMessagesMaxMessageLength = messages.maxMessageLength;
    chkHandlerMessagesCanEditMessages = messages.canEditMessages;
    cmbHandlerMessagesCanMarkUrgent = messages.canMarkUrgent;
    txtHandlerMessagesAfterMessageAction = messages.afterMessageAction;
    cmdHandlerSetAfterMessageAction = messages.changeAfterMessageAction;
    return scroll;
}

QWidget *CallHandlerPage::createUserInputPage()
{
    static const KeyPageNames names{"pageHandlerUserInput", "gridHandlerKeys", "txtCallHandlerMillisecondsToWaitForAdditionalDigits",
                                    "UpDown1", "cmdCallHandlerLockAllKeys", "cmdCallHandlerUnlockAllKeys"};
    KeyPageControls k;
    // The widget buildKeyPage returns is both the tab and pageUserInput, which load() enables only
    // once the key grid is filled.
    QWidget *page = pageUserInput = buildKeyPage(tabHandlerInfo, names, m_lock, k);
    gridHandlerKeys = k.grid;
    txtCallHandlerMillisecondsToWaitForAdditionalDigits = k.delay;
    UpDown1 = k.upDown;
    cmdCallHandlerLockAllKeys = k.lockAll;
    cmdCallHandlerUnlockAllKeys = k.unlockAll;
    return page;
}

void CallHandlerPage::applyGreetingEnabledState(int index)
{
    // An index outside the greetings is ignored, not rejected.
    if (index < 0 || index >= kGreetingCount)
        return;
    const Greeting &g = greetings[size_t(index)];
    // applyGreetingSwitch handles the shared controls; the expiry group is handled below.
    applyGreetingSwitch(g.common, m_lock);
    // The expiry time picker is not switched with its greeting.
    const bool on = g.chkHandlerGreetingEnabled->isChecked();
    for (QWidget *control : {static_cast<QWidget *>(g.optExpireGreetingNever),
                             static_cast<QWidget *>(g.optExpireGreetingOnDate),
                             static_cast<QWidget *>(g.dateGreetingExpire)})
        m_lock.setUsable(control, on);
}

void CallHandlerPage::resetControls()
{
    // Each box is emptied and its tag reset to an empty string, so no value from the previous
    // handler is kept as the loaded one.
    for (QLineEdit *box : std::initializer_list<QLineEdit *>{
             txtHandlerProfileDisplayName, txtHandlerProfileAlias, txtHandlerProfileOwner, txtHandlerProfileExtension,
             txtHandlerProfileSwitch, txtHandlerMessagesRecipient, txtHandlerMessagesMaxMessageLength,
             txtHandlerMessagesAfterMessageAction}) {
        box->clear();
        setTag(box, QString());
    }
    txtCallHandlerMillisecondsToWaitForAdditionalDigits->clear();
    for (QComboBox *combo : {cmbHandlerProfileLanguage, cmbHandlerProfileSchedule, cmbHandlerMessagesCanMarkUrgent}) {
        clearComboSelection(combo);
        setTag(combo, QString());
    }
    chkHandlerMessagesCanEditMessages->setChecked(false);
    for (TransferRule &r : transferRules) {
        r.chkHandlerTransferEnabled->setChecked(false);
        // clearOptions leaves neither radio of the pair chosen.
        clearOptions({r.optHandlerTransferSendToGreeting, r.optHandlerTransferAttemptRingPhone});
        r.txtHandlerTransferString->clear();
        r.txtHandlerTransferRingstoWait->clear();
        clearComboSelection(r.cmbHandlerTransferType);
        for (QObject *control : std::initializer_list<QObject *>{
                 r.chkHandlerTransferEnabled, r.optHandlerTransferSendToGreeting, r.optHandlerTransferAttemptRingPhone,
                 r.txtHandlerTransferString, r.txtHandlerTransferRingstoWait, r.cmbHandlerTransferType})
            setTag(control, QString());
    }
    // resetGreeting empties the shared controls. The hidden stream path, the expiry radios and
    // both editors belong to this page alone and are cleared here.
    for (Greeting &g : greetings) {
        resetGreeting(g.common);
        g.txtHandlerGreetingStreamPath->clear();
        clearOptions({g.optExpireGreetingNever, g.optExpireGreetingOnDate});
        clearLocalFields(g.dateGreetingExpire);
        clearLocalFields(g.timeGreetingExpire);
    }
    // Removes the previous handler's menu rows.
    gridHandlerKeys->resetRows();
}

void CallHandlerPage::setRuleGroupsEnabled(bool enabled)
{
    // Only the rule groups, messages and user input are switched. The profile tab stays as it is,
    // and load() enables tabHandlerInfo itself once the handler is found.
    for (TransferRule &r : transferRules)
        r.frameHandlerTransferInfo->setEnabled(enabled);
    for (Greeting &g : greetings)
        g.frameHandlerGreetingInfo->setEnabled(enabled);
    pageMessages->setEnabled(enabled);
    pageUserInput->setEnabled(enabled);
}

bool CallHandlerPage::load(AppContext &ctx, const QString &strObjectID, SelectedObject &selected)
{
    // Every query and lookup below goes through run, and run.stopped() decides where loading ends.
    const PageLoad run(ctx, QStringLiteral("LoadTabCallHandler"));

    // Whatever happens below, nothing of the previous handler stays on the
    // page: what is not reached stays empty and disabled.
    resetControls();
    setRuleGroupsEnabled(false);

    // The query takes the normalized ID, while selected.ObjectID keeps strObjectID as given.
    Recordset handler = run.open(QStringLiteral("SELECT * FROM vw_CallHandler WHERE CallHandlerObjectID=?"),
                                 {normalizedObjectId(strObjectID)});
    // An open but empty result gets a message here. A result that could not open gets none from
    // this method, and both cases lead to showNotFound and false.
    if (handler.isOpen() && handler.RecordCount() == 0)
        msgBox(QStringLiteral("Error in LoadTabInfo. could not find handler reference:") + strObjectID);
    if (!handler.isOpen() || handler.RecordCount() == 0) {
        showNotFound(tabHandlerInfo, selected);
        return false;
    }
    tabHandlerInfo->setEnabled(true);
    handler.MoveFirst();

    selected.ObjectType = 3;
    // Alias and display name come from the handler row, so a caller reading selected sees the
    // stored values.
    selected.Alias = handler.text(QStringLiteral("Alias"));
    selected.DisplayName = handler.text(QStringLiteral("TextName"));
    selected.ObjectID = strObjectID;

    // Profile
    const PageLoad::Owner owner = run.findOwner(handler, QStringLiteral("AdministratorObjectID"), -1);
    PageLoad::showOwner(owner, txtHandlerProfileOwner, cmdHandlerChangeOwner, m_lock);
    if (owner.kind == -1 && !run.stopped())
        msgBox(QStringLiteral("Error, no valid owner found for this call handler."));
    txtHandlerProfileAlias->setText(handler.text(QStringLiteral("Alias")));
    txtHandlerProfileDisplayName->setText(handler.text(QStringLiteral("TextName")));
    // The tag keeps the loaded name, so the box's current text can later be compared against it.
    setTag(txtHandlerProfileDisplayName, txtHandlerProfileDisplayName->text());
    emit titleChanged(handler.text(QStringLiteral("TextName")));
    txtHandlerProfileExtension->setText(handler.text(QStringLiteral("DTMFAccessID")));
    setTag(txtHandlerProfileExtension, txtHandlerProfileExtension->text());
    run.selectLanguage(cmbHandlerProfileLanguage, handler, QStringLiteral("Language"));
    setTag(cmbHandlerProfileLanguage, cmbHandlerProfileLanguage->currentText());
    // A null schedule name selects nothing, so the tag records whatever the combo shows after
    // resetControls.
    if (!handler.isNull(QStringLiteral("ScheduleObjectName")))
        run.selectEntry(cmbHandlerProfileSchedule, handler.text(QStringLiteral("ScheduleObjectName")),
                        QStringLiteral("schedule"));
    setTag(cmbHandlerProfileSchedule, cmbHandlerProfileSchedule->currentText());

    // The handler row's own ID, normalized, is the parent key for both rule queries.
    const QVariantList parent{normalizedObjectId(handler.text(QStringLiteral("CallHandlerObjectID")))};
    if (run.stopped())
        return true;

    // Transfer rules
    Recordset rules = run.open(QStringLiteral("SELECT * FROM vw_ContactRule WHERE ParentObjectID=?"), parent);
    if (!rules.isOpen())
        return true;
    // No contact rules at all leaves the switch name empty and every transfer group disabled.
    if (rules.RecordCount() == 0) {
        msgBox(QStringLiteral("Error, could not find contact (transfer) rules for selected call handler"));
        return true;
    }
    rules.MoveFirst();
    // The switch name comes from the first contact rule's SwitchID, taken as a 16-bit value.
    if (!rules.isNull(QStringLiteral("SwitchID")))
        txtHandlerProfileSwitch->setText(strGetSwitchName(qint16(rules.field(QStringLiteral("SwitchID")).toInt())));
    for (int i = 0; i < kTransferRuleCount; ++i) {
        // Rewinding before each Find starts every search at the first row, wherever the previous
        // search left the cursor.
        rules.MoveFirst();
        if (!rules.Find(QStringLiteral("Alias"), contactRuleAlias(i))) {
            // A missing rule is reported by its index and skipped; its group stays disabled.
            msgBox(QStringLiteral("Error in LoadTabInfo.  Could not find contact rule: %1").arg(i));
            continue;
        }
        TransferRule &r = transferRules[size_t(i)];
        r.txtHandlerTransferString->setText(rules.text(QStringLiteral("Extension")));
        r.txtHandlerTransferRingstoWait->setText(rules.text(QStringLiteral("TransferRings")).trimmed());
        // Returns whether the stored rule rings the phone, and checks the matching radio and sets
        // the transfer type.
        const bool ringPhone = showStoredTransfer(rules, r.cmbHandlerTransferType, r.optHandlerTransferAttemptRingPhone,
                                                  r.optHandlerTransferSendToGreeting);
        const StoredExpiry expires = run.expiry(rules, QStringLiteral("TimeExpires"));
        // A rule counts as enabled when its expiry is still active at the current UTC time.
        const bool enabled = expires.activeAt(run.nowUtc());
        r.chkHandlerTransferEnabled->setChecked(enabled);
        m_lock.setUsable(r.optHandlerTransferSendToGreeting, enabled);
        m_lock.setUsable(r.optHandlerTransferAttemptRingPhone, enabled);
        // The transfer string, rings and type are usable only when the rule is enabled and rings
        // the phone. An enabled rule that sends callers straight to the greeting keeps its radios
        // usable but these three fields locked.
        for (QWidget *field : {static_cast<QWidget *>(r.txtHandlerTransferString),
                               static_cast<QWidget *>(r.txtHandlerTransferRingstoWait),
                               static_cast<QWidget *>(r.cmbHandlerTransferType)})
            m_lock.setUsable(field, enabled && ringPhone);
        // The enabled state is tagged as 1 or 0, and each radio with booleanText of its checked
        // state.
        setTag(r.chkHandlerTransferEnabled, enabled ? QStringLiteral("1") : QStringLiteral("0"));
        setTag(r.optHandlerTransferAttemptRingPhone, booleanText(r.optHandlerTransferAttemptRingPhone->isChecked()));
        setTag(r.optHandlerTransferSendToGreeting, booleanText(r.optHandlerTransferSendToGreeting->isChecked()));
        setTag(r.cmbHandlerTransferType, r.cmbHandlerTransferType->currentText());
        setTag(r.txtHandlerTransferRingstoWait, r.txtHandlerTransferRingstoWait->text());
        setTag(r.txtHandlerTransferString, r.txtHandlerTransferString->text());
        // A rule whose state cannot be read is shown but cannot be changed.
        r.frameHandlerTransferInfo->setEnabled(expires.readable);
    }

    // Greetings
    rules = run.open(QStringLiteral("SELECT * FROM vw_MessagingRule WHERE ParentObjectID=?"), parent);
    if (!rules.isOpen())
        return true;
    if (rules.RecordCount() == 0) {
        // No messaging rules leaves the greetings, message settings and key grid empty and
        // disabled.
        msgBox(QStringLiteral("Error, could not find messaging rules (greetings) for the currently selected call handler."));
        return true;
    }
    // The menu entries are opened now so that one destination lookup covers all three recordsets.
    // An open failure is held in keysError until the one-key section reports it.
    platform::DbError keysError;
    Recordset keys = run.menuAhead(selected.ObjectID, keysError);
    // Each entry names the recordset and the columns for conversation, action and destination ID:
    // greeting rules, the handler's after-message action, and the menu keys.
    run.lookUpDestinations(
        {{rules, QStringLiteral("ConversationName"), QStringLiteral("Action"), QStringLiteral("DestinationObjectID")},
         {handler, QStringLiteral("AfterMessageConversation"), QStringLiteral("AfterMessageAction"),
          QStringLiteral("AfterMessageObjectID")},
         {keys, QStringLiteral("ConversationName"), QStringLiteral("Action"), QStringLiteral("DestinationObjectID")}});
    // Without the names its actions lead to, nothing more of the page is shown.
    if (run.stopped())
        return true;
    for (int i = 0; i < kGreetingCount; ++i) {
        // Rewound before each search, as for the transfer rules.
        rules.MoveFirst();
        if (!rules.Find(QStringLiteral("Alias"), greetingRuleAlias(i))) {
            msgBox(QStringLiteral("Error in LoadTabInfo, could not find messaging rule"));
            continue;
        }
        Greeting &g = greetings[size_t(i)];
        // fillGreeting fills the shared controls, including the enabled checkbox read below, and
        // returns the stored expiry.
        const StoredExpiry expires = run.fillGreeting(rules, g.common);
        // An expiry is shown only for an enabled greeting with a valid stored time, converted from
        // UTC to local wall time and written to both editors.
        if (g.chkHandlerGreetingEnabled->isChecked() && expires.utc.isValid()) {
            const QDateTime local = dtUTCToLocal(expires.utc);
            setLocalFields(g.dateGreetingExpire, local);
            setLocalFields(g.timeGreetingExpire, local);
            g.optExpireGreetingOnDate->setChecked(true);
        } else {
            // Otherwise Never is chosen, and the editors start at today's date and noon, ready for
            // a dated expiry.
            g.optExpireGreetingNever->setChecked(true);
            setLocalFields(g.dateGreetingExpire, run.now());
            setLocalFields(g.timeGreetingExpire, todayAtNoon(run.now()));
        }
        // Applied after the checkbox is filled, so the expiry controls follow the loaded state.
        applyGreetingEnabledState(i);
    }

    // Message settings
    const PageLoad::Owner recipient = run.findOwner(handler, QStringLiteral("RecipientObjectID"), -1);
    if (run.stopped())
        return true;
    pageMessages->setEnabled(true);
    PageLoad::showOwner(recipient, txtHandlerMessagesRecipient, cmdHandlerMessagesChangeRecipient, m_lock);
    // The recipient kind of -1 means none was found; the page is still shown.
    if (recipient.kind == -1)
        msgBox(QStringLiteral("Error, no valid message recipient found for this call handler"));
    run.fillMessageSettings(handler, messages);
    // The one-key delay comes from the handler row, not the menu entries, so it is shown even when
    // the keys failed to open.
    showStoredNumber(txtCallHandlerMillisecondsToWaitForAdditionalDigits, handler.text(QStringLiteral("OneKeyDelay")));

    // One-key menu
    if (!keys.isOpen()) {
        // The error held since the menu query was opened is reported now, and the user input tab
        // stays disabled.
        run.report(keysError);
        return true;
    }
    pageUserInput->setEnabled(true);
    // fillKeyGrid fills the grid from the menu entries, using the given text as the start of the
    // message when an entry cannot be found by its alias.
    run.fillKeyGrid(keys, gridHandlerKeys, QStringLiteral("Error, could not find menu entry for selected call handler by alias="));
    return true;
}

} // namespace quillor
