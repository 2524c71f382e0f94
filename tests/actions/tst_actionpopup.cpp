// The action popup in the real main window on the sample server: opened from
// the Set buttons and the key grid, answered by clicking its entries, checked
// in the database, the audit line, the detail page and the routing tree.
#include "actions/actionpopup.h"
#include "common/appcontext.h"
#include "common/module1.h"
#include "common/objectid.h"
#include "details/callhandlerpage.h"
#include "details/keygrid.h"
#include "details/subscriberpage.h"
#include "embedded/sampleids.h"
#include "mainwindow/objectgrid.h"
#include "mainwindow/routingtree.h"
#include "platform/outlinemodel.h"
#include "platform/outlineview.h"
#include "tds/tdsserver.h"
#include "treehelpers.h"
#include "windowfixture.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QAbstractItemView>
#include <QTimer>
#include <QtTest>

using namespace quillor;
using platform::OutlineNode;
using test::link;
namespace ids = quillor::embedded::SampleIds;

namespace {

// What the popup showed when it opened.
struct Popup {
    // Set once the popup named PopupAction was found while the opener ran; false means it never
    // appeared.
    bool shown = false;
    QStringList offered; // visible entries' short names (separators left out), in menu order
    // The entries shown checked, by short name; more than one may be ticked at once.
    QStringList ticked;
    // The entries offered but disabled.
    QStringList disabled;
};

// The object name less the prefix "PopupAction": an action named PopupActionHangUp gives HangUp,
// the form the data rows use.
QString shortName(const QAction *a) { return a->objectName().mid(int(qstrlen("PopupAction"))); }

} // namespace

// Qt Test calls init before each test function and each data row, and cleanup after, so each row
// starts the fixture anew and stops it again.
class TestActionPopup : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    // Each _data function supplies rows, and Qt Test runs the matching test once per row.
    void entriesWriteTheirAction_data();
    void entriesWriteTheirAction();
    void popupShowsTheStoredAction();
    void rightPressOpensTheKeyUnderThePointer();
    void slotNotFound_data();
    void slotNotFound();
    void ringPhonePair_data();
    void ringPhonePair();
    void lockKey_data();
    void lockKey();
    void sendToSubscriber_data();
    void sendToSubscriber();
    void sendToHandler_data();
    void sendToHandler();
    void refreshReachesEveryOpenedRow_data();
    void refreshReachesEveryOpenedRow();
    void refreshKeepsTheSelectionAndTheTopRow_data();
    void refreshKeepsTheSelectionAndTheTopRow();
    void refreshRebuildsARowWithOneLink();
    void changeMeetsALostServerOnce_data();
    void changeMeetsALostServerOnce();

private:
    // The window, page and tree are looked up through the fixture each time they are used.
    frmMain &window() { return *m_f.window; }
    CallHandlerPage &page() { return window().callHandlerPage(); }
    RoutingTree &tree() { return window().routingTree(); }
    // The routing tree's view is found by its object name ATTree.
    platform::OutlineTreeView *treeView() { return window().findChild<platform::OutlineTreeView *>(QStringLiteral("ATTree")); }
    // Runs `open` and answers the popup it opens by clicking `entry` ("" dismisses it).
    Popup answer(const std::function<void()> &open, const QString &entry);
    // Double-clicks a key row of the page on show (the call handler's grid unless told).
    Popup doubleClickKey(const QString &key, const QString &entry, KeyGridWidget *grid = nullptr);
    // Returns an empty Popup, with shown false, when no button has that name or it is disabled, so
    // the caller's check fails rather than crashes.
    Popup pressButton(const QString &name, const QString &entry);
    // Shows a call handler's page as the tree does for one of its rows.
    void select(OutlineNode *row);
    // One row of sql with id as its only parameter, in the form test::storedRow gives; the tests
    // compare it with fields joined by "|".
    QString stored(const QString &sql, const QString &id);
    // The audit lines of the log file the context writes.
    QStringList auditLines();
    // link finds the child of parent under key, and openRow then opens it so its own links exist;
    // null when there is no such child.
    OutlineNode *open(OutlineNode *parent, const QString &key);

    test::MainWindowFixture m_f;
};

void TestActionPopup::init()
{
    // The messages shown while the fixture started are cleared, so each test counts only those its
    // own steps raise.
    QVERIFY(m_f.start());
    m_f.seams->messages->shown.clear();
}

void TestActionPopup::cleanup() { m_f.stop(); }

// answer starts a 5 ms timer before calling open. When open shows the popup in a nested event
// loop, the timer fires inside that loop and is what finds and answers the menu.
Popup TestActionPopup::answer(const std::function<void()> &open, const QString &entry)
{
    Popup seen;
    QTimer probe;
    probe.setInterval(5);
    connect(&probe, &QTimer::timeout, this, [&] {
        // Keeps ticking until the active popup is the one named PopupAction; no popup yet, or
        // another one, is left alone.
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu || menu->objectName() != QLatin1String("PopupAction"))
            return;
        // Stopped at once, so the menu is read and answered a single time.
        probe.stop();
        seen.shown = true;
        QAction *chosen = nullptr;
        for (QAction *a : menu->actions()) {
            // Separators and hidden entries are skipped, so offered lists only what the user sees.
            if (a->isSeparator() || !a->isVisible())
                continue;
            seen.offered << shortName(a);
            if (a->isChecked())
                seen.ticked << shortName(a);
            if (!a->isEnabled())
                seen.disabled << shortName(a);
            if (shortName(a) == entry)
                chosen = a;
        }
        // The chosen entry is clicked at the centre of its rectangle. An entry not offered, or an
        // empty one, closes the menu instead, which dismisses the popup.
        if (chosen)
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(chosen).center());
        else
            menu->close();
    });
    probe.start();
    // If open never shows the popup, the timer is still running when seen is returned; it stops
    // when probe goes out of scope.
    open();
    return seen;
}

namespace {

// The key grid's table is its first QTableWidget child.
QTableWidget *tableOf(KeyGridWidget *grid) { return grid->findChild<QTableWidget *>(); }

QPoint keyPoint(KeyGridWidget *grid, const QString &key)
{
    QTableWidget *table = tableOf(grid);
    // rowOfKey counts from 1 and the table's rows from 0, so key row r is table row r - 1.
    return table->visualItemRect(table->item(KeyGridWidget::rowOfKey(key) - 1, 0)).center();
}

} // namespace

Popup TestActionPopup::doubleClickKey(const QString &key, const QString &entry, KeyGridWidget *grid)
{
    if (!grid)
        grid = page().gridHandlerKeys;
    // The grid is revealed before the point is measured, so keyPoint takes the cell's place as
    // shown.
    test::reveal(grid);
    QWidget *viewport = tableOf(grid)->viewport();
    // The point is taken once, before the popup opens; both clicks land on the same cell.
    const QPoint at = keyPoint(grid, key);
    return answer(
        [&] {
            // The first click makes the row current, the second one is the double-click.
            QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
            QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
        },
        entry);
}

Popup TestActionPopup::pressButton(const QString &name, const QString &entry)
{
    // name is an object name; names such as cmbHandlerGreetingChangeAfterGreetingAction(3) are
    // looked up whole.
    auto *button = window().findChild<QPushButton *>(name);
    if (!button)
        return {};
    test::reveal(button);
    if (!button->isEnabled())
        return {};
    return answer([&] { QTest::mouseClick(button, Qt::LeftButton); }, entry);
}

void TestActionPopup::select(OutlineNode *row)
{
    // The messages that the selection raises are cleared, so the checks that follow count only the
    // action's own.
    treeView()->selectNode(row);
    m_f.seams->messages->shown.clear();
}

QString TestActionPopup::stored(const QString &sql, const QString &id)
{
    return test::storedRow(m_f.server->ctx(), sql, {id});
}

QStringList TestActionPopup::auditLines() { return test::auditLines(m_f.server->ctx().log().gLogFileName()); }

OutlineNode *TestActionPopup::open(OutlineNode *parent, const QString &key)
{
    OutlineNode *row = link(tree(), parent, key);
    if (row)
        tree().openRow(row);
    return row;
}

// Key rows are read in these five columns. The data rows' expected values list them in this order,
// joined by "|".
const QString kMenuEntrySql = QStringLiteral(
    "SELECT Action, ConversationName, DestinationObjectID, DestinationObjectIDType, Locked FROM MenuEntry WHERE "
    "MenuEntryObjectID = ?");

void TestActionPopup::entriesWriteTheirAction_data()
{
    QTest::addColumn<QString>("object");   // the root's link to the object shown ("" the root itself)
    QTest::addColumn<QString>("opener");   // "key K" on the shown page's grid, or a Set button's name
    // The short name of the entry to click.
    QTest::addColumn<QString>("entry");
    // With id, reads the changed row; after is what it must then hold and audit the single audit
    // line expected.
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("audit");
    QTest::addColumn<QString>("shown");    // what shows the slot afterwards: "name=text" of a box, or the root's link
    QTest::addColumn<QStringList>("messages");

    const QString greetingSql = QStringLiteral(
        "SELECT Action, ConversationName, DestinationObjectID FROM MessagingRule WHERE MessagingRuleObjectID = ?");
    // The after-message columns of a table whose key column is its name plus ObjectID. Example:
    // CallHandler keyed by CallHandlerObjectID.
    const auto afterMessageSql = [](const char *table) {
        return QStringLiteral("SELECT AfterMessageAction, AfterMessageConversation, AfterMessageObjectID FROM %1 WHERE "
                              "%1ObjectID = ?")
            .arg(QString::fromLatin1(table));
    };
    // Example: exitSql("Zero", "NameLookupHandler") selects ZeroAction, ZeroConversation and
    // ZeroObjectID from NameLookupHandler by NameLookupHandlerObjectID.
    const auto exitSql = [](const char *prefix, const char *table) {
        return QStringLiteral("SELECT %1Action, %1Conversation, %1ObjectID FROM %2 WHERE %2ObjectID = ?")
            .arg(QString::fromLatin1(prefix), QString::fromLatin1(table));
    };
    const QStringList none;
    // The root's keys that lead to the objects these variables are named for.
    const QString bob = QStringLiteral("3"), directory = QStringLiteral("4"), interview = QStringLiteral("5");

    // The greeting's own key 5: afterwards the tree row "5: Hang Up" is checked, and the grid cell
    // shows "Hang Up".
    QTest::newRow("handler key, hang up")
        << "" << "key 5" << "HangUp" << kMenuEntrySql << ids::menuEntryId(ids::OpeningGreeting, 5) << "1|<null>|<null>|0|0"
        << "UPDATE, Call Handler, openinggreetingch, MenuEntry, 5, Action, Hang Up" << "5: Hang Up" << none;
    QTest::newRow("handler key, skip greeting")
        << "" << "key 9" << "SkipGreeting" << kMenuEntrySql << ids::menuEntryId(ids::OpeningGreeting, 9)
        << "5|<null>|<null>|0|0" << "UPDATE, Call Handler, openinggreetingch, MenuEntry, 9, Action, Skip Greeting"
        << "9: Skip Greeting" << none;
    // The index in the button's name, 3, is the greeting the audit line calls Alternate.
    QTest::newRow("handler greeting 3 is the alternate one")
        << "" << "cmbHandlerGreetingChangeAfterGreetingAction(3)" << "HotelCheckedOut" << greetingSql
        << ids::greetingId(ids::OpeningGreeting, 3) << "2|ConvHotelCheckedOut|<null>"
        << "UPDATE, Call Handler, openinggreetingch, MessagingRule, Alternate, Action, Route to checked out hotel guest "
           "conversation"
        << "txtHandlerGreetingsAfterGreetingAction(3)=Route to checked out hotel guest conversation" << none;
    // After-message changes have no key or slot, so their audit lines leave those two places
    // empty.
    QTest::newRow("handler after message")
        << "" << "cmdHandlerSetAfterMessageAction" << "GreetingsAdministrator" << afterMessageSql("CallHandler")
        << ids::OpeningGreeting << "2|GreetingsAdministrator|<null>"
        << "UPDATE, , , CallHandler, openinggreetingch, AfterMessageAction, Route to greetings administration"
        << "AM: Route to greetings administration" << none;
    // On a subscriber's page the key is checked in the subscriber's grid cell rather than in a
    // text box.
    QTest::newRow("subscriber key")
        << bob << "key *" << "SignIn" << kMenuEntrySql << ids::menuEntryId(ids::BobSalesHandler, 10)
        << "2|SubSignIn|<null>|0|0" << "UPDATE, Subscriber, bsales, MenuEntry, *, Action, Route to subscriber sign in"
        << "gridSubscriberKeys=Route to subscriber sign in" << none;
    QTest::newRow("subscriber greeting 1 is the off-hours one")
        << bob << "cmdSubscriberGreetingChangeAfterGreetingAction(1)" << "HangUp" << greetingSql
        << ids::greetingId(ids::BobSalesHandler, 1) << "1|<null>|<null>"
        << "UPDATE, Subscriber, bsales, MessagingRule, OffHours, Action, Hang Up"
        << "txtSubscriberGreetingAfterGreetingAction(1)=Hang Up" << none;
    // The subscriber's after-message action is read from its call handler's row, BobSalesHandler,
    // not from Subscriber.
    QTest::newRow("subscriber after message is its call handler's")
        << bob << "cmdSubscriberMessagesChangeAfterMessageAction" << "SystemTransfer" << afterMessageSql("CallHandler")
        << ids::BobSalesHandler << "2|CxConvSystemTransfer|<null>"
        << "UPDATE, , , Subscriber, bsales, AfterMessageAction, Route to system transfer"
        << "txtSubscriberMessagesAfterMessageAction=Route to system transfer" << none;
    // Bob's exit holds no action at all: the popup says so and ticks nothing.
    QTest::newRow("subscriber exit")
        << bob << "cmdSubscriberConversationExitAction" << "CVMMailboxReset" << exitSql("Exit", "Subscriber")
        << ids::BobSales << "2|ConvCVMMBoxReset|<null>"
        << "UPDATE, , , Subscriber, bsales, ExitAction, Route to Community Voice Mail box reset"
        << "txtSubscriberConversationExitAction=Route to Community Voice Mail box reset"
        << QStringList{"(error):94 (Invalid use of Null) in procedure cmdSubscriberConversationExitAction_Click of Form "
                       "frmMain"};
    // One row per exit of the company directory; prefix names the column prefix, which also
    // appears in the audit line.
    const QList<std::array<const char *, 3>> exits = {{"Exit", "cmdDirectoryHandlerSetExit", "txtDirectoryHandlerExitAction"},
                                                      {"Zero", "cmdDirectoryHandlerSetZeroExit", "txtDirectoryHandlerZeroExitAction"},
                                                      {"NoInput", "cmdDirectoryHandlerSetNoInputExit", "txtDirectoryHandlerNoInputExitAction"},
                                                      {"NoSelection", "cmdDirectoryHandlerSetNoSelectionExit", "txtDirectoryHandlerNoSelectionExitAction"}};
    // addRow formats each row's name, such as "name lookup exit Zero".
    for (const auto &[prefix, button, box] : exits)
        QTest::addRow("name lookup exit %s", prefix)
            << directory << button << "SignIn" << exitSql(prefix, "NameLookupHandler") << ids::CompanyDirectory
            << "2|SubSignIn|<null>"
            << QStringLiteral("UPDATE, , , NameLookupHandler, companydirectory, %1Action, Route to subscriber sign in")
                   .arg(QString::fromLatin1(prefix))
            << QStringLiteral("%1=Route to subscriber sign in").arg(QString::fromLatin1(box)) << none;
    // The interview handler's after-message columns are read from InterviewHandler by its own id.
    QTest::newRow("interview handler after message")
        << interview << "cmdInterviewerProfileChangeAfterMessageAction" << "SubscriberSystemTransfer"
        << afterMessageSql("InterviewHandler") << ids::FeedbackInterview << "2|CxConvSubSystemTransfer|<null>"
        << "UPDATE, , , InterviewHandler, feedbackih, AfterMessageAction, Route to subscriber system transfer"
        << "txtInterviewerAfterMessageAction=Route to subscriber system transfer" << none;
}

void TestActionPopup::entriesWriteTheirAction()
{
    QFETCH(QString, object);
    QFETCH(QString, opener);
    QFETCH(QString, entry);
    QFETCH(QString, sql);
    QFETCH(QString, id);
    QFETCH(QString, after);
    QFETCH(QString, audit);
    QFETCH(QString, shown);
    QFETCH(QStringList, messages);

    OutlineNode *root = tree().ATTree().root();
    // An empty object keeps the root itself selected.
    OutlineNode *row = object.isEmpty() ? root : link(tree(), root, object);
    select(row);
    // ObjectType 1 picks the subscriber's key grid; any other type picks the call handler's.
    KeyGridWidget *grid = window().CurrentlySelectedObject().ObjectType == 1 ? window().subscriberPage().gridSubscriberKeys
                                                                            : page().gridHandlerKeys;
    // "key K" double-clicks K on that grid; any other opener is a button's name.
    const Popup popup = opener.startsWith(QLatin1String("key ")) ? doubleClickKey(opener.mid(4), entry, grid)
                                                                 : pressButton(opener, entry);
    QVERIFY(popup.shown);
    // Compared exactly: an empty list means no message was shown.
    QCOMPARE(m_f.seams->messages->texts(), messages);
    QCOMPARE(stored(sql, id), after);
    // Exactly one audit line: the change.
    QCOMPARE(auditLines(), QStringList{audit});
    // The page was loaded again, the tree follows, and both kept their place.
    const QString name = shown.section(u'=', 0, 0);
    const QString text = shown.section(u'=', 1);
    if (name == QLatin1String("gridSubscriberKeys"))
        QCOMPARE(grid->cellText(KeyGridWidget::rowOfKey(opener.mid(4)), QStringLiteral("Action")), text);
    else if (auto *box = window().findChild<QLineEdit *>(name))
        QCOMPARE(box->text(), text);
    else
        QCOMPARE(tree().ATTree().mainText(link(tree(), root, shown.section(u':', 0, 0))), shown);
    // On the call handler's grid, the key's action cell must also show the text after ": ", such
    // as "Hang Up" from "5: Hang Up".
    if (opener.startsWith(QLatin1String("key ")) && grid == page().gridHandlerKeys)
        QCOMPARE(grid->cellText(KeyGridWidget::rowOfKey(opener.mid(4)), QStringLiteral("Action")),
                 shown.section(QStringLiteral(": "), 1));
    QCOMPARE(treeView()->selectedNode(), row);
    // The flag is cleared again once the action is over.
    QVERIFY(!m_f.server->ctx().state().bSuppressTabLoad);
}

void TestActionPopup::popupShowsTheStoredAction()
{
    select(tree().ATTree().root());
    // Changed behind the page's back: the popup reads the server, not the grid.
    QVERIFY(test::sql(m_f.server->ctx(), QStringLiteral("UPDATE MenuEntry SET Action = 2, ConversationName = 'PHGreeting', "
                                                        "DestinationObjectID = ?, DestinationObjectIDType = 3 WHERE "
                                                        "MenuEntryObjectID = ?"),
                      {ids::AliceAdminHandler, ids::menuEntryId(ids::OpeningGreeting, 8)}));
    // The entries a call handler's key offers, in menu order; the comparison below adds the two
    // greeting entries after them.
    const QStringList keyEntries{"IgnoreKey", "HangUp", "TakeMessage", "SkipGreeting", "SignIn", "EasySignIn",
                                 "GreetingsAdministrator", "BroadcatMessageAdministrator", "HotelCheckedOut",
                                 "SystemTransfer", "SubscriberSystemTransfer", "CVMMailboxReset",
                                 "SendToDirectoryHandler", "SendToCallHandler", "SendToSubscriber",
                                 "SendToInterviewer", "LockKey"};
    const Popup popup = doubleClickKey(QStringLiteral("8"), QString());
    QVERIFY(popup.shown);
    QCOMPARE(popup.offered, keyEntries + QStringList({"AttemptToRingPhone", "SendToGreeting"}));
    QCOMPARE(popup.ticked, (QStringList{"SendToSubscriber", "SendToGreeting"}));
    // Opening only reads: nothing is disabled and no audit line is written, yet iActionTarget
    // names the menu entry as the slot opened, even though the popup was dismissed.
    QCOMPARE(popup.disabled, QStringList{});
    QCOMPARE(m_f.server->ctx().state().iActionTarget, qint16(TargetMenuEntry));
    QCOMPARE(auditLines(), QStringList{});

    // The locked "*" key shows its lock.
    const Popup star = doubleClickKey(QStringLiteral("*"), QString());
    QCOMPARE(star.ticked, (QStringList{"SignIn", "LockKey"}));

    // A subscriber's key also offers the alternate transfer number.
    select(link(tree(), tree().ATTree().root(), QStringLiteral("3")));
    QStringList subscriberEntries = keyEntries;
    // A subscriber's key offers the same list, with AlternateTransferNumber inserted at index 8,
    // between BroadcatMessageAdministrator and HotelCheckedOut.
    subscriberEntries.insert(8, QStringLiteral("AlternateTransferNumber"));
    QCOMPARE(doubleClickKey(QStringLiteral("5"), QString(), window().subscriberPage().gridSubscriberKeys).offered,
             subscriberEntries);
}

void TestActionPopup::rightPressOpensTheKeyUnderThePointer()
{
    select(tree().ATTree().root());
    KeyGridWidget *grid = page().gridHandlerKeys;
    test::reveal(grid);
    // The current row is key 1, not the one pressed, so the popup must follow the pointer to key 7
    // and not the current row.
    grid->setCurrentRow(KeyGridWidget::rowOfKey(QStringLiteral("1")));
    QWidget *viewport = tableOf(grid)->viewport();
    const QPoint at = keyPoint(grid, QStringLiteral("7"));
    const Popup popup = answer([&] { QTest::mousePress(viewport, Qt::RightButton, {}, at); }, "SignIn");
    QVERIFY(popup.shown);
    QCOMPARE(stored(kMenuEntrySql, ids::menuEntryId(ids::OpeningGreeting, 7)), QStringLiteral("2|SubSignIn|<null>|0|0"));

    // Below the last key, and with the left button: no popup.
    const QPoint below(at.x(), viewport->height() - 1);
    // The point near the viewport's bottom must lie below the last row; otherwise the check would
    // not test an empty area.
    QVERIFY(tableOf(grid)->rowAt(below.y()) < 0);
    QVERIFY(!answer([&] { QTest::mousePress(viewport, Qt::RightButton, {}, below); }, "HangUp").shown);
    // A left press on a key opens nothing either.
    QVERIFY(!answer([&] { QTest::mousePress(viewport, Qt::LeftButton, {}, at); }, "HangUp").shown);
    // Only the right press on key 7 wrote anything.
    QCOMPARE(auditLines().size(), 1);
}

void TestActionPopup::slotNotFound_data()
{
    QTest::addColumn<QString>("shown");   // the object shown: the opening greeting or a subscriber's handler
    QTest::addColumn<QString>("change");  // run once the page is loaded ("" nothing)
    QTest::addColumn<QString>("changed"); // the row it changes
    QTest::addColumn<QString>("opener");  // "key:K" double-clicked, "right:K" pressed, or a Set button
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("reloaded"); // the row's ObjectID the page then holds ("" not loaded again)

    const QString handlerKey = QStringLiteral("Error, could not find the menu entries with alias =%1 for the currently "
                                              "selected call handler");
    // Changes a row's ObjectID in place, so the key or greeting exists again under an id the
    // loaded page does not hold.
    const QString remake = QStringLiteral("UPDATE %1 SET %1ObjectID = '%2' WHERE %1ObjectID = ?");
    const QString newId = QStringLiteral("{0000EEEE-0000-4000-8000-0000000000AA}");
    const QString key2 = ids::menuEntryId(ids::OpeningGreeting, 2);
    // reloaded is empty: the page is not checked for a reload.
    QTest::newRow("key deleted after loading")
        << ids::OpeningGreeting << "DELETE FROM MenuEntry WHERE MenuEntryObjectID = ?" << key2 << "key:2"
        << handlerKey.arg("2") << "";
    QTest::newRow("key deleted and made again")
        << ids::OpeningGreeting << remake.arg("MenuEntry", newId) << key2 << "right:2" << handlerKey.arg("2") << newId;
    // A greeting's opener is its button; the message names greeting 0 as Standard.
    QTest::newRow("greeting deleted and made again")
        << ids::OpeningGreeting << remake.arg("MessagingRule", newId) << ids::greetingId(ids::OpeningGreeting, 0)
        << "cmbHandlerGreetingChangeAfterGreetingAction(0)" << handlerKey.arg("Standard") << newId;
    // Carol's "#" was missing when her page was loaded.
    const QString carolHash = "Error, could not find the menu entries with alias =# for the currently selected subscriber";
    // Carol's rows change nothing; the key was absent before her page was loaded.
    QTest::newRow("key missing at loading, double-clicked")
        << ids::CarolSupportHandler << "" << "" << "key:#" << carolHash << "";
    QTest::newRow("key missing at loading, right press")
        << ids::CarolSupportHandler << "" << "" << "right:#" << carolHash << "";
}

void TestActionPopup::slotNotFound()
{
    QFETCH(QString, shown);
    QFETCH(QString, change);
    QFETCH(QString, changed);
    QFETCH(QString, opener);
    QFETCH(QString, message);
    QFETCH(QString, reloaded);

    const bool subscriber = shown != ids::OpeningGreeting;
    // The page is loaded for the object before the row is changed, so the page still holds the old
    // id.
    window().LoadTabInfo(shown, subscriber ? 1 : 3);
    m_f.seams->messages->shown.clear();
    AppContext &ctx = m_f.server->ctx();
    // A slot other than the one the popup would open is set first, so the check below shows that a
    // failed opening leaves iActionTarget where it was.
    ctx.state().iActionTarget = TargetAfterMessage;
    if (!change.isEmpty())
        QVERIFY(test::sql(ctx, change, {changed}));
    // Counted after the change, so only writes the popup makes would show.
    const quint64 writes = ctx.db().writeCount();
    KeyGridWidget *grid = subscriber ? window().subscriberPage().gridSubscriberKeys : page().gridHandlerKeys;
    const QString key = opener.section(u':', 1);
    Popup popup;
    if (opener.startsWith(u"key:")) {
        popup = doubleClickKey(key, QStringLiteral("HangUp"), grid);
    } else if (opener.startsWith(u"right:")) {
        test::reveal(grid);
        popup = answer([&] { QTest::mousePress(tableOf(grid)->viewport(), Qt::RightButton, {}, keyPoint(grid, key)); },
                       QStringLiteral("HangUp"));
    } else {
        popup = pressButton(opener, QStringLiteral("HangUp"));
    }
    // Instead of the popup, the message comes; nothing is written or audited.
    QVERIFY(!popup.shown);
    QCOMPARE(m_f.seams->messages->texts(), QStringList{message});
    QCOMPARE(ctx.db().writeCount(), writes);
    QCOMPARE(auditLines(), QStringList{});
    // The slot stays the one opened before.
    QCOMPARE(ctx.state().iActionTarget, qint16(TargetAfterMessage));
    // A row made again is shown as it now is.
    if (!reloaded.isEmpty()) {
        // A button opener has no ":", so key is empty, and the id is read from greeting 0's text
        // box instead of the grid.
        const QString held = key.isEmpty()
                                 ? page().greetings[0].txtHandlerGreetingObjectID->text()
                                 : grid->menuEntryObjectId(KeyGridWidget::rowOfKey(key));
        // Compared in the form it is stored in.
        QCOMPARE(test::asStored(held), reloaded);
    }
}

void TestActionPopup::ringPhonePair_data()
{
    QTest::addColumn<QString>("handler"); // the root's key leading to it ("" the root)
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QStringList>("ticked");
    QTest::addColumn<QString>("after");

    // The opening greeting's key 0 rings the operator; the sales key 1 sends callers to the opening greeting.
    const QString greet = "2|PHGreeting|" + ids::Operator + "|3|0";
    // Both entries of a pair leave the same stored row, after; which entry is ticked shows what
    // the key held beforehand.
    const QStringList rings{"SendToCallHandler", "AttemptToRingPhone"};
    QTest::newRow("ring, ticked") << "" << "0" << "AttemptToRingPhone" << rings << greet;
    QTest::newRow("greeting, not ticked") << "" << "0" << "SendToGreeting" << rings << greet;
    const QString salesRing = "2|PHTransfer|" + ids::OpeningGreeting + "|3|0";
    const QStringList greets{"SendToCallHandler", "SendToGreeting"};
    QTest::newRow("ring, not ticked") << "1" << "1" << "AttemptToRingPhone" << greets << salesRing;
    QTest::newRow("greeting, ticked") << "1" << "1" << "SendToGreeting" << greets << salesRing;
}

void TestActionPopup::ringPhonePair()
{
    QFETCH(QString, handler);
    QFETCH(QString, key);
    QFETCH(QString, entry);
    QFETCH(QStringList, ticked);
    QFETCH(QString, after);

    OutlineNode *row = tree().ATTree().root();
    if (!handler.isEmpty())
        row = link(tree(), row, handler);
    select(row);
    // The key row's id is built from the shown object's id and the key's number.
    const QString id = ids::menuEntryId(window().CurrentlySelectedObject().ObjectID, key.toInt());
    const Popup popup = doubleClickKey(key, entry);
    QCOMPARE(popup.ticked, ticked);
    QCOMPARE(stored(kMenuEntrySql, id), after);
    // Neither entry of the pair raises a message.
    QCOMPARE(m_f.seams->messages->texts(), QStringList{});
}

void TestActionPopup::lockKey_data()
{
    QTest::addColumn<QString>("object"); // the root's link to the object shown
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("locked");

    QTest::newRow("lock a handler's key 4") << "" << "4" << true;
    QTest::newRow("unlock the handler's locked star") << "" << "*" << false;
    QTest::newRow("lock a subscriber's key 2") << "3" << "2" << true;
}

void TestActionPopup::lockKey()
{
    QFETCH(QString, object);
    QFETCH(QString, key);
    QFETCH(bool, locked);

    OutlineNode *root = tree().ATTree().root();
    select(object.isEmpty() ? root : link(tree(), root, object));
    const SelectedObject shown = window().CurrentlySelectedObject();
    KeyGridWidget *grid = shown.ObjectType == 1 ? window().subscriberPage().gridSubscriberKeys : page().gridHandlerKeys;
    const Popup popup = doubleClickKey(key, QStringLiteral("LockKey"), grid);
    // The lock entry is ticked before the click exactly when the key was locked, so it is ticked
    // when the expected result is unlocked.
    QCOMPARE(popup.ticked.contains(QStringLiteral("LockKey")), !locked);
    // The key's zero-based row, as menuEntryId takes it.
    const int index = KeyGridWidget::rowOfKey(key) - 1;
    QCOMPARE(stored(QStringLiteral("SELECT Locked FROM MenuEntry WHERE MenuEntryObjectID = ?"),
                    ids::menuEntryId(normalizedObjectId(shown.ObjectID), index)),
             locked ? QStringLiteral("1") : QStringLiteral("0"));
    // A subscriber's keys belong to its call handler, also in the audit line.
    QCOMPARE(auditLines(), QStringList{"UPDATE, CallHandler, " + shown.Alias + ", MenuEntry, " + key + ", Locked, "
                                       + (locked ? QStringLiteral("True") : QStringLiteral("False"))});
    // The page was loaded again and shows the stored lock.
    QCOMPARE(grid->isLocked(KeyGridWidget::rowOfKey(key)), locked);
}

void TestActionPopup::sendToSubscriber_data()
{
    QTest::addColumn<bool>("pick");
    QTest::addColumn<bool>("moveOn"); // another object is shown while the picker is open
    QTest::newRow("picked") << true << false;
    QTest::newRow("cancelled") << false << false;
    QTest::newRow("picked after the pages moved on") << true << true;
}

void TestActionPopup::sendToSubscriber()
{
    QFETCH(bool, pick);
    QFETCH(bool, moveOn);

    OutlineNode *root = tree().ATTree().root();
    select(root);
    const QString id = ids::menuEntryId(ids::OpeningGreeting, 9);
    const QString before = stored(kMenuEntrySql, id);
    // A second timer answers the subscriber search dialog, which the chosen entry opens modally
    // from inside the popup's click.
    QTimer picker;
    picker.setInterval(5);
    connect(&picker, &QTimer::timeout, this, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog || dialog->objectName() != QLatin1String("frmSubscriberSearch"))
            return;
        picker.stop();
        // Selecting another tree row while the picker is open shows another page; the write must
        // still go to the key the popup was opened on.
        if (moveOn)
            treeView()->selectNode(link(tree(), root, QStringLiteral("1")));
        if (pick) {
            // Searches for "Admin", selects the first row found and confirms.
            dialog->findChild<QLineEdit *>(QStringLiteral("txtSearchString"))->setText(QStringLiteral("Admin"));
            dialog->findChild<QPushButton *>(QStringLiteral("cmdSearch"))->click();
            dialog->findChild<QTableView *>(QStringLiteral("myGrid"))->selectRow(0);
            dialog->findChild<QPushButton *>(QStringLiteral("cmdOK"))->click();
        }
        if (dialog->isVisible()) // cancelled, or a pick that failed: the test goes on rather than waits
            dialog->reject();
    });
    picker.start();
    QVERIFY(doubleClickKey(QStringLiteral("9"), QStringLiteral("SendToSubscriber")).shown);
    QCOMPARE(m_f.seams->messages->texts(), QStringList{});
    if (!pick) {
        // A cancelled pick writes and audits nothing.
        QCOMPARE(stored(kMenuEntrySql, id), before);
        QCOMPARE(auditLines(), QStringList{});
        return;
    }
    // The subscriber's call handler is the destination, in the key the popup was opened on.
    QCOMPARE(stored(kMenuEntrySql, id), "2|PHGreeting|" + ids::AliceAdminHandler + "|3|0");
    // Sales' key 9 stays as it was in every picked row, also when sales was the page shown at the
    // moment of the pick.
    QCOMPARE(stored(kMenuEntrySql, ids::menuEntryId(ids::Sales, 9)), QStringLiteral("0|<null>|<null>|0|0"));
    QCOMPARE(auditLines(), QStringList{"UPDATE, Call Handler, openinggreetingch, MenuEntry, 9, Action, Send to greeting "
                                       "for: Alice Admin"});
    OutlineNode *row = link(tree(), root, QStringLiteral("9"));
    QCOMPARE(tree().ATTree().mainText(row), QStringLiteral("9: Send to greeting for: Alice Admin"));
    // The root's key 9 now shows a subscriber row.
    QCOMPARE(tree().nodeType(row), qint16(NodeSubscriber));
}

void TestActionPopup::sendToHandler_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("answer"); // "create NAME", "choose ALIAS" or "cancel"
    QTest::addColumn<QString>("prepare");
    QTest::addColumn<QString>("conversation"); // "" when nothing is written
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("shown"); // the tree's text of the key afterwards

    QTest::newRow("new call handler") << "SendToCallHandler" << "create Night Line" << "" << "PHGreeting" << 3
                                      << "9: Send to greeting for: Night Line";
    QTest::newRow("existing call handler") << "SendToCallHandler" << "choose salesch" << "" << "PHGreeting" << 3
                                           << "9: Send to greeting for: Sales";
    QTest::newRow("new name lookup handler") << "SendToDirectoryHandler" << "create Staff Finder" << "" << "AD" << 6
                                             << "9: Route to name lookup handler:Staff Finder";
    QTest::newRow("new interview handler") << "SendToInterviewer" << "create Exit Poll" << "" << "CHInterview" << 5
                                           << "9: Send to interviewer: Exit Poll";
    QTest::newRow("existing interview handler") << "SendToInterviewer" << "choose surveyih" << "" << "CHInterview" << 5
                                                << "9: Send to interviewer: Survey";
    QTest::newRow("call handler dialog cancelled") << "SendToCallHandler" << "cancel" << "" << "" << 0 << "";
    QTest::newRow("interview handler dialog cancelled") << "SendToInterviewer" << "cancel" << "" << "" << 0 << "";
    // With no name lookup handler in the table nothing is written, and one message is shown.
    QTest::newRow("no name lookup handler to copy")
        << "SendToDirectoryHandler" << "create Staff Finder" << "DELETE FROM NameLookupHandler" << "" << 0 << "";
}

void TestActionPopup::sendToHandler()
{
    QFETCH(QString, entry);
    QFETCH(QString, answer);
    QFETCH(QString, prepare);
    QFETCH(QString, conversation);
    QFETCH(int, type);
    QFETCH(QString, shown);
    if (!prepare.isEmpty())
        QVERIFY(test::sql(m_f.server->ctx(), prepare));
    // The grid view lists the kind the dialog makes, the detail pane still showing the tree's root.
    const QMap<QString, int> gridKinds{{"SendToCallHandler", GridCallHandlers},
                                       {"SendToDirectoryHandler", GridDirectoryHandlers},
                                       {"SendToInterviewer", GridInterviewHandlers}};
    // The kind is set with the combo box's signals blocked and the grid view loaded once by hand,
    // so the combo box's own handler does not run.
    auto *kinds = window().findChild<QComboBox *>(QStringLiteral("cmbShowObjectType"));
    {
        const QSignalBlocker quiet(kinds);
        kinds->setCurrentIndex(gridKinds.value(entry));
    }
    window().LoadGridView();

    OutlineNode *root = tree().ATTree().root();
    select(root);
    const QString id = ids::menuEntryId(ids::OpeningGreeting, 9);
    const QString before = stored(kMenuEntrySql, id);
    const QString word = answer.section(u' ', 0, 0);
    const QString text = answer.section(u' ', 1);
    QTimer dialogs;
    dialogs.setInterval(5);
    connect(&dialogs, &QTimer::timeout, this, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->objectName().startsWith(QLatin1String("frmMakeNew")))
            return;
        dialogs.stop();
        // The dialog's top-level tab widget: tab 0 creates a handler, tab 1 searches the existing
        // ones.
        auto *tabs = dialog->findChild<QTabWidget *>(QString(), Qt::FindDirectChildrenOnly);
        if (word == u"create") {
            tabs->setCurrentIndex(0);
            dialog->findChild<QLineEdit *>(QStringLiteral("txtHandlerName"))->setText(text);
            dialog->findChild<QPushButton *>(QStringLiteral("cmdCreateHandler"))->click();
        } else if (word == u"choose") {
            tabs->setCurrentIndex(1);
            // "*" is searched, and the row whose first column equals the alias is selected.
            dialog->findChild<QLineEdit *>(QStringLiteral("txtSearchString"))->setText(QStringLiteral("*"));
            dialog->findChild<QPushButton *>(QStringLiteral("cmdSearch"))->click();
            auto *grid = dialog->findChild<QTableView *>(QStringLiteral("myGrid"));
            for (int r = 0; r < grid->model()->rowCount(); ++r)
                if (grid->model()->index(r, 0).data().toString() == text)
                    grid->selectRow(r);
            dialog->findChild<QPushButton *>(QStringLiteral("cmdSelect"))->click();
        }
        // Cancel rows, and any answer that left the dialog open, reject it so the popup's click
        // can return.
        if (dialog->isVisible())
            dialog->reject();
    });
    dialogs.start();
    QVERIFY(doubleClickKey(QStringLiteral("9"), entry).shown);
    if (conversation.isEmpty()) {
        QCOMPARE(stored(kMenuEntrySql, id), before);
        QCOMPARE(auditLines(), QStringList{});
        QCOMPARE(m_f.seams->messages->texts(),
                 prepare.isEmpty() ? QStringList{}
                                   : QStringList{"No directory handlers defined, system in illegal state!"});
        return;
    }
    QCOMPARE(m_f.seams->messages->texts(), QStringList{});
    const QStringList fields = stored(kMenuEntrySql, id).split(u'|');
    // The fields follow kMenuEntrySql's columns: Action, ConversationName, DestinationObjectID,
    // DestinationObjectIDType, Locked.
    QCOMPARE(fields.mid(0, 2), (QStringList{"2", conversation}));
    QCOMPARE(fields.value(3), QString::number(type));
    // shown.mid(3) drops "9: ", leaving the text the audit line ends with.
    QCOMPARE(auditLines(), QStringList{"UPDATE, Call Handler, openinggreetingch, MenuEntry, 9, Action, " + shown.mid(3)});
    QFile log(m_f.server->ctx().log().gLogFileName());
    QVERIFY(log.open(QIODevice::ReadOnly));
    // An ADD_NEW line is in the log only when a handler was created, not when one was chosen.
    QCOMPARE(QString::fromLocal8Bit(log.readAll()).contains(", ADD_NEW, , , "), word == u"create");
    // The tree shows the handler under the key at once.
    OutlineNode *row = link(tree(), root, QStringLiteral("9"));
    QCOMPARE(tree().ATTree().mainText(row), shown);
    // The tree's row points at the destination written, compared upper-cased.
    QCOMPARE(tree().objectId(row), fields.value(2).toUpper());
    // And the grid view lists it, once the click is over.
    QTRY_VERIFY(window().gridModel().rowOfObject(fields.value(2)) >= 0);
}

// The refresh changes rows in place, or has the view start afresh when many rows go.
void TestActionPopup::refreshReachesEveryOpenedRow_data()
{
    // Both refresh tests run once with each threshold; -1 is the row named for a view reset.
    QTest::addColumn<int>("resetAfter");
    QTest::newRow("in place") << 16;
    QTest::newRow("view reset") << -1;
}

void TestActionPopup::refreshReachesEveryOpenedRow()
{
    QFETCH(int, resetAfter);
    tree().setRefreshResetThreshold(resetAfter);
    // The operator stands in the tree under the root's key 0 (opened), under
    // sales (opened), under support (opened and closed again) and under Bob
    // Sales' key 0 (never opened).
    OutlineNode *root = tree().ATTree().root();
    OutlineNode *first = open(root, QStringLiteral("0"));
    OutlineNode *viaSales = open(open(root, QStringLiteral("1")), QStringLiteral("0"));
    OutlineNode *viaSupport = open(open(root, QStringLiteral("2")), QStringLiteral("0"));
    // Opened, then closed again.
    tree().ATTree().setExpanded(viaSupport, false);
    // Only found, never opened: its links are not built yet.
    OutlineNode *viaBob = link(tree(), open(root, QStringLiteral("3")), QStringLiteral("0"));
    QVERIFY(first && viaSales && viaSupport && viaBob);
    QVERIFY(!tree().isOpened(viaBob));

    // The operator's page shown through sales; its key # is changed there.
    select(viaSales);
    QCOMPARE(window().CurrentlySelectedObject().ObjectID, ids::Operator);
    QVERIFY(doubleClickKey(QStringLiteral("#"), QStringLiteral("SignIn")).shown);

    const QString text = QStringLiteral("#: Route to subscriber sign in");
    // Each opened and expanded copy of the operator gets the new link and stays expanded, in the
    // model and in the view.
    for (OutlineNode *row : {first, viaSales}) {
        QVERIFY(row->isExpanded());
        QVERIFY(treeView()->isExpanded(tree().ATTree().indexOf(row)));
        QCOMPARE(tree().ATTree().mainText(link(tree(), row, QStringLiteral("#"))), text);
    }
    // The selection is the row selected before the change.
    QCOMPARE(treeView()->selectedNode(), viaSales);
    // A row opened and closed again shows the new link when it is opened
    // again; a row never opened builds its links then.
    QVERIFY(!viaSupport->isExpanded());
    QVERIFY(!tree().isOpened(viaBob));
    for (OutlineNode *row : {viaSupport, viaBob}) {
        tree().openRow(row);
        QCOMPARE(tree().ATTree().mainText(link(tree(), row, QStringLiteral("#"))), text);
    }
    QVERIFY(!m_f.server->ctx().state().bSuppressTabLoad);
    // No busy cursor is left set once the refresh is over.
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
}

void TestActionPopup::refreshKeepsTheSelectionAndTheTopRow_data() { refreshReachesEveryOpenedRow_data(); }

void TestActionPopup::refreshKeepsTheSelectionAndTheTopRow()
{
    QFETCH(int, resetAfter);
    tree().setRefreshResetThreshold(resetAfter);
    // The smallest window with every row expanded makes the tree scroll, so there is a row to
    // stand at the top that is not the first.
    window().resize(window().minimumSize());
    window().findChild<QAction *>(QStringLiteral("ExpandAllNodes"))->trigger();
    OutlineNode *root = tree().ATTree().root();
    OutlineNode *sales = link(tree(), root, QStringLiteral("1"));
    OutlineNode *bobUnderSales = link(tree(), sales, QStringLiteral("2"));
    // top is the row under the root's key 2 and then its key 0.
    OutlineNode *top = link(tree(), link(tree(), root, QStringLiteral("2")), QStringLiteral("0"));
    QVERIFY(sales && sales->isExpanded() && bobUnderSales && top);
    // A row of the sales menu is selected while the page shows the opening greeting,
    // and the view is scrolled below the operator's rows.
    select(bobUnderSales);
    // The page is switched to the opening greeting while a sales row stays selected, so the keys
    // changed below are the greeting's.
    window().LoadTabInfo(ids::OpeningGreeting, 3);
    treeView()->scrollTo(tree().ATTree().indexOf(top), QAbstractItemView::PositionAtTop);
    QCOMPARE(tree().ATTree().nodeOf(treeView()->indexAt(QPoint(0, 0))), top);

    // The operator's rows above the top row go, and so does the sales menu with the selected row.
    QVERIFY(doubleClickKey(QStringLiteral("0"), QStringLiteral("HangUp")).shown);
    QVERIFY(doubleClickKey(QStringLiteral("1"), QStringLiteral("HangUp")).shown);
    QCOMPARE(test::childKeys(tree(), link(tree(), root, QStringLiteral("1"))), QStringList{});
    QCOMPARE(tree().ATTree().nodeOf(treeView()->indexAt(QPoint(0, 0))), top);
    // The row that stands where the selected one stood, and no page was loaded for it.
    QCOMPARE(treeView()->selectedNode(), link(tree(), root, QStringLiteral("1")));
    QCOMPARE(window().CurrentlySelectedObject().ObjectID, ids::OpeningGreeting);
}

void TestActionPopup::refreshRebuildsARowWithOneLink()
{
    // Without leaves the operator's only link is its after-message action.
    window().findChild<QAction *>(QStringLiteral("ShowNoLeafs"))->trigger();
    OutlineNode *operatorRow = open(tree().ATTree().root(), QStringLiteral("0"));
    // The operator's only child row is AM.
    QCOMPARE(test::childKeys(tree(), operatorRow), QStringList{"AM"});
    select(operatorRow);
    // A Set button change rebuilds a row that has a single link.
    QVERIFY(pressButton(QStringLiteral("cmdHandlerSetAfterMessageAction"), QStringLiteral("AttemptToRingPhone")).shown);
    QCOMPARE(tree().ATTree().mainText(link(tree(), operatorRow, QStringLiteral("AM"))),
             QStringLiteral("AM: Ring phone for: Goodbye"));
}

// A routing choice of a key the tree shows at its root, or a key locked,
// whose write is cut after it ran, the server then taking no login, each box
// a real one: the change, the tree rows and the page that follow it meet the
// lost server once (the message that it may have made the change, one
// login's wait).
void TestActionPopup::changeMeetsALostServerOnce_data()
{
    QTest::addColumn<QString>("entry");
    QTest::newRow("a routing choice, the tree rooted at the object") << "HangUp";
    QTest::newRow("a key locked") << "LockKey";
}

void TestActionPopup::changeMeetsALostServerOnce()
{
    // Runs only when the database is reached over TDS; otherwise the test is skipped.
    if (!test::overTds())
        QSKIP("The lost server is played by the TDS stand-in: the tds run only");
    QFETCH(QString, entry);
    select(tree().ATTree().root());
    platform::ConnectionTiming timing;
    // A login timeout of 1 keeps the wait on the unanswered login short.
    timing.loginTimeout = 1;
    m_f.server->ctx().db().setTiming(timing);
    test::tds::TdsServer &tds = *m_f.server->tds();
    // The connection is cut after sp_ModifyMenuEntry runs, so the write may have been made but its
    // answer is lost.
    tds.addFault({test::tds::TdsServer::Fault::Kind::CutAfter, QStringLiteral("sp_ModifyMenuEntry")});
    // From then on no login is answered, so an attempt to reconnect waits out the timeout.
    tds.setLoginsAnswered(false);
    m_f.seams->messages->shown.clear();
    // Message boxes are modal, each running its own event loop, in which deferred work could run
    // before the action ends.
    m_f.seams->messages->modal = true;
    QVERIFY(doubleClickKey(QStringLiteral("1"), entry).shown);
    QTest::qWait(50); // whatever a zero-time timer would still run
    // One fault hit and one login left unanswered: the change, the tree rows and the page met the
    // lost server once.
    QCOMPARE(tds.faultsHit(), 1);
    QCOMPARE(tds.loginsUnanswered(), 1);
    const QStringList told = m_f.seams->messages->texts();
    // Exactly one message, and it says the write is in doubt; on failure, the messages shown are
    // printed.
    QVERIFY2(told.size() == 1 && told[0].contains(writeInDoubtText(), Qt::CaseInsensitive), qPrintable(told.join(u'\n')));
}

// Creates the application and runs every test slot of TestActionPopup.
QTEST_MAIN(TestActionPopup)
#include "tst_actionpopup.moc"
