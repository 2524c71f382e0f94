// The commands that change the routing tree as a whole, driven through the
// real main window's menus: view options, reload, re-rooting, expand and
// collapse all, and the export to a text file.
#include "common/appcontext.h"
#include "embedded/sampleids.h"
#include "fakes.h"
#include "mainwindow/frmmain.h"
#include "mainwindow/routingtree.h"
#include "platform/outlinemodel.h"
#include "platform/outlineview.h"
#include "tds/tdsserver.h"
#include "testserver.h"
#include "treehelpers.h"
#include "windowfixture.h"

#include <QAction>
#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

using namespace quillor;
using platform::OutlineNode;
using test::childKeys;
using test::link;
using test::sql;
using test::visiblePages;
namespace ids = quillor::embedded::SampleIds;

namespace {

// Drives the routing-tree commands through a fully loaded main window over a test server, with the
// fake clock, file dialog, message box and shell held in FakeSeams so a test can queue answers and
// read back what was shown. Each test gets a new server and window from init, and cleanup tears
// them down, so no open rows, root choice or option tick carries over to the next test. Tests act
// through the window's actions, menus and keys, change the database behind the tree with sql, and
// then check the model's rows, the view's expansion and selection, the visible tab page and the
// messages. The helper classes in the anonymous namespace change process state only for their own
// lifetime. kRootKeys lists the root's link keys as built at start-up, and several tests compare
// against it after a rebuild.
const QStringList kRootKeys = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "*", "#", "AM"};

// A file that cannot be opened yields the marker text instead of an empty array, so a failed
// comparison shows that the read failed rather than an empty result.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
}

// True only when the file opens and every byte is written. A short write counts as a failure, so a
// caller that prepares an older export learns when it did not land whole.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Records, for every message shown, whether tab loads were suppressed and the
// hourglass was up at that moment.
class ProbingMessageBox : public test::FakeMessageBox {
public:
    // Keeps a reference to the application state rather than a copy, so each show reads the flag
    // as it is at that moment. The state must outlive the box; expandAll installs the box only
    // around one command.
    explicit ProbingMessageBox(const AppState &state) : m_state(state) {}
    // Takes both samples before delegating, so the two lists gain one entry per shown message, in
    // the same order as the texts the base records. The base's answer is returned unchanged.
    platform::MsgAnswer show(QWidget *parent, const QString &text, platform::MsgButtons buttons, const QString &title,
                             platform::MsgIcon icon) override
    {
        suppressed << m_state.bSuppressTabLoad;
        const QCursor *cursor = QGuiApplication::overrideCursor();
        // With no override cursor, or with any shape other than the wait cursor, the entry is
        // false.
        hourglass << (cursor && cursor->shape() == Qt::WaitCursor);
        return FakeMessageBox::show(parent, text, buttons, title, icon);
    }
    QList<bool> suppressed;
    QList<bool> hourglass;

private:
    const AppState &m_state;
};

// Without root's power over files for as long as it lives: a test of an
// unwritable folder means nothing to root otherwise.
class Unprivileged {
public:
    // Changes only the effective user id. The real and saved ids stay root, which is what lets the
    // destructor switch back. When the process is not root, nothing changes. If the switch fails,
    // qFatal ends the run, because a permission test run as root would pass without testing
    // anything.
    Unprivileged() : m_wasRoot(geteuid() == 0)
    {
        if (m_wasRoot && seteuid(65534) != 0)
            qFatal("cannot drop root's rights");
    }
    // Restores effective id 0 only when the constructor found root. seteuid(0) is allowed here
    // because the saved id is still root.
    ~Unprivileged()
    {
        if (m_wasRoot && seteuid(0) != 0)
            qFatal("cannot take root's rights back");
    }
    // Copying is removed so that exactly one object drops the rights and exactly one restores
    // them.
    Unprivileged(const Unprivileged &) = delete;
    Unprivileged &operator=(const Unprivileged &) = delete;

private:
    bool m_wasRoot;
};

// Files may grow to no more than `bytes` while it lives: the disk refuses
// the rest of a write, as a full disk would.
class FileSizeLimit {
public:
    // Only the soft limit is lowered; the hard limit is copied from the previous value. SIGXFSZ is
    // ignored first, so a write past the limit fails with EFBIG ("File too large") instead of
    // ending the process. With 100 bytes, the export's 56-byte header fits, but the tree lines
    // that follow go past the limit, so the write begins and is cut short.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_previous);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_previous;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The old limit is put back before the old handler. A write at the lowered limit therefore
    // cannot meet the default handler, which would end the process.
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_handler);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    // Zero-initialised, so the destructor writes back a defined value even if getrlimit did not
    // fill it.
    rlimit m_previous{};
    void (*m_handler)(int) = nullptr;
};

} // namespace

// Qt Test runs each private slot as one test, with init before it and cleanup after it. Each slot
// named with _data supplies the rows for the slot of the same name, which then runs once per row
// and reads the row's values with QFETCH.
class TestTreeCommands : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void menus();
    void viewOptions_data();
    void viewOptions();
    void noLeavesGreysOutIgnoreKey();
    void reloadReadsAfresh();
    void setRootFromThePopup_data();
    void setRootFromThePopup();
    void setRootOnALeafIsRefused();
    void rootGoneWhenRebuilding_data();
    void rootGoneWhenRebuilding();
    void reRootingAtAGoneObject_data();
    void reRootingAtAGoneObject();
    void expandAll();
    void expandAllShowsEachFaultOnce();
    void expandAllStopsAtTheLimit();
    void expandAllOnASilentServer();
    void collapseAll();
    void exportFile_data();
    void exportFile();
    void exportAfterExpandAll();
    void exportReplacesAfterConfirmation_data();
    void exportReplacesAfterConfirmation();
    void exportFailureLeavesTheOldFile_data();
    void exportFailureLeavesTheOldFile();
    void exportNotStarted_data();
    void exportNotStarted();

private:
    std::unique_ptr<test::FakeSeams> m_seams;
    std::unique_ptr<test::TestServer> m_server;
    // Built from the server's context in init and destroyed first in cleanup, before the server it
    // was built over.
    std::unique_ptr<frmMain> m_window;
    AppContext &ctx() { return m_server->ctx(); }
    // The widgets are found by object name on every call. findChild returns null when the name is
    // absent; init checks the view for that reason.
    platform::OutlineTreeView *view() { return m_window->findChild<platform::OutlineTreeView *>(QStringLiteral("ATTree")); }
    QTabWidget *tabs() { return m_window->findChild<QTabWidget *>(QStringLiteral("tabInfoTab")); }
    QAction *action(const char *name) { return m_window->findChild<QAction *>(QString::fromLatin1(name)); }
    RoutingTree &tree() { return m_window->routingTree(); }
    platform::OutlineModel &model() { return tree().ATTree(); }
    OutlineNode *root() { return model().root(); }
    // The tree as right after a build: the root open and selected with its page, every link closed.
    void verifyFreshTree(const QString &rootName, const QString &page);
    // Lies inside the server's folder. exportNotStarted checks that folder for any .txt or .TXT
    // file left behind.
    QString exportPath() const { return m_server->folder() + QStringLiteral("/CallRoutingTree.TXT"); }
    // Runs the File menu's export into `path`.
    void exportTo(const QString &path);
    // The window brought up on `server`, its tree opened by Expand all up to
    // `rows` (the rows it then holds) and the root's last link selected; then Expand
    // all while every request stalls (the requests it waited for to
    // `timeouts`), and again once they are answered.
    void expandAllWhileSilent(std::unique_ptr<test::TestServer> server, int &rows, int &timeouts);
};

// The clock is fixed so that every export header carries the same timestamp, which exportFile
// compares byte for byte. The window is built only after the server reports ok, and Form_Load must
// succeed.
void TestTreeCommands::init()
{
    m_seams = std::make_unique<test::FakeSeams>();
    m_seams->clock->current = QDateTime(QDate(2009, 10, 29), QTime(14, 5, 9));
    m_server = std::make_unique<test::TestServer>();
    QVERIFY2(m_server->ok(), qPrintable(m_server->error()));
    m_window = std::make_unique<frmMain>(ctx());
    QVERIFY(m_window->Form_Load());
    m_window->show();
    // Waiting until the window is exposed gives the view real geometry. The right-click in
    // setRootFromThePopup and the visualRect check in expandAll depend on it.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QVERIFY(view());
}

// Tear-down runs in the reverse of the order of creation, so the window never outlives the server
// context it was built over, and the fakes outlive both.
void TestTreeCommands::cleanup()
{
    m_window.reset();
    m_server.reset();
    m_seams.reset();
}

// A QVERIFY or QCOMPARE failure here returns from this helper only. The failure is still recorded
// for the test, and the caller carries on.
void TestTreeCommands::verifyFreshTree(const QString &rootName, const QString &page)
{
    QVERIFY(root());
    QCOMPARE(model().mainText(root()), rootName);
    QVERIFY(root()->isExpanded());
    QVERIFY(view()->isExpanded(model().indexOf(root())));
    for (int i = 0; i < root()->childCount(); ++i) {
        OutlineNode *row = root()->child(i);
        QVERIFY(!row->isExpanded());
        const qint16 type = tree().nodeType(row);
        // Nothing below the first level is built yet.
        QCOMPARE(row->childCount(), type == NodeCallHandler || type == NodeSubscriber ? 1 : 0);
        QVERIFY(row->childCount() == 0 || tree().isPlaceholder(row->firstChild()));
    }
    QCOMPARE(view()->selectedNode(), root());
    QCOMPARE(visiblePages(tabs()), QStringList{page});
    // redraw being true shows that painting was turned back on after the rebuild. The two checks
    // that follow show that the tab-load suppression and the hourglass were both cleared.
    QVERIFY(model().redraw());
    QVERIFY(!ctx().state().bSuppressTabLoad);
    QVERIFY(!QGuiApplication::overrideCursor());
}

void TestTreeCommands::exportTo(const QString &path)
{
    // The answer is queued before the command runs, because the fake dialog takes its answer from
    // the queue when the command asks for a file name.
    m_seams->fileDialog->answers.enqueue(path);
    action("mnuExportTreeInfo")->trigger();
}

void TestTreeCommands::menus()
{
    // A separator is listed by object name alone; every other entry is listed as "name=text", so
    // both the name and the shown wording are checked.
    const auto names = [](const QMenu *menu) {
        QStringList out;
        for (const QAction *a : menu->actions())
            out << (a->isSeparator() ? a->objectName() : a->objectName() + QStringLiteral("=") + a->text());
        return out;
    };
    auto *file = m_window->findChild<QMenu *>(QStringLiteral("mnuFile"));
    auto *options = m_window->findChild<QMenu *>(QStringLiteral("mnuOptions"));
    QVERIFY(file && options);
    QCOMPARE(options->title(), QStringLiteral("Options"));
    QCOMPARE(names(file), (QStringList{"mnuReload=Reload", "seperator7", "mnuViewCurrentLogFile=View current log file",
                                       "mnuViewLogs=View logs directory",
                                       "mnuExportTreeInfo=Export tree information to file",
                                       "mnuViewSchedules=View schedules", "Seperator3", "mnuExit=Exit"}));
    // The menu bar: the four menus in order, the popups never in it.
    QStringList bar;
    for (const QAction *a : m_window->menuBar()->actions())
        bar << a->text();
    QCOMPARE(bar, (QStringList{"File", "Options", "Extensions", "Help"}));
    QCOMPARE(names(options), (QStringList{"ShowIgnoreKey=Show \"Ignore Key\" links in tree",
                                          "ShowNoLeafs=Remove all \"Leaf\" links from tree",
                                          "ShowAfterMessageLinks=Show \"After Message\" links in tree",
                                          "ShowAfterGreetingLinks=Show \"After Greeting\" links in tree", "seperator6",
                                          "ExpandAllNodes=Expand all nodes", "CollapseAllNodes=Collapse all nodes"}));
    // At start-up the ignore-key and after-message links are shown, while no-leaves and
    // after-greeting are off. The rows of viewOptions_data each flip one of these four from that
    // state.
    QList<bool> ticks;
    for (const char *name : {"ShowIgnoreKey", "ShowNoLeafs", "ShowAfterMessageLinks", "ShowAfterGreetingLinks"}) {
        QVERIFY(action(name)->isCheckable() && action(name)->isEnabled());
        ticks << action(name)->isChecked();
    }
    QCOMPARE(ticks, (QList<bool>{true, false, true, false}));
    // reloadReadsAfresh presses this key instead of using the menu.
    QCOMPARE(action("mnuReload")->shortcut(), QKeySequence(Qt::Key_F1));
    QVERIFY(action("mnuSetRoot")->isEnabled());
}

// Each row names one option and gives the root's link keys after it is toggled once from the
// start-up state. "ignore key off" drops key 9, "after message off" drops AM, and "after greeting
// on" adds six keys after the thirteen of kRootKeys.
void TestTreeCommands::viewOptions_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QStringList>("keys");
    QTest::newRow("ignore key off") << "ShowIgnoreKey"
                                    << QStringList{"0", "1", "2", "3", "4", "5", "6", "7", "8", "*", "#", "AM"};
    QTest::newRow("no leaves") << "ShowNoLeafs" << QStringList{"0", "1", "2", "3", "6", "AM"};
    QTest::newRow("after message off") << "ShowAfterMessageLinks"
                                       << QStringList{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "*", "#"};
    QTest::newRow("after greeting on") << "ShowAfterGreetingLinks"
                                       << kRootKeys + QStringList{"STD", "OFF", "ALT", "INT", "BSY", "ERR"};
}

// A row is opened and another selected first, so that the check of a fresh tree proves the rebuild
// dropped both. The second toggle must restore the exact start-up keys, with no message shown on
// either toggle.
void TestTreeCommands::viewOptions()
{
    QFETCH(QString, entry);
    QFETCH(QStringList, keys);
    QAction *option = action(qPrintable(entry));
    const bool before = option->isChecked();
    // Leave a node open and a link selected: the rebuild forgets both.
    QVERIFY(tree().openRow(link(tree(), root(), QStringLiteral("1"))));
    view()->selectNode(link(tree(), root(), QStringLiteral("3")));

    option->trigger();
    QCOMPARE(option->isChecked(), !before);
    QCOMPARE(childKeys(tree(), root()), keys);
    verifyFreshTree(QStringLiteral("Opening Greeting"), QStringLiteral("Call Handler"));

    // Unticked again, the tree is as it was built at start-up.
    option->trigger();
    QCOMPARE(option->isChecked(), before);
    QCOMPARE(childKeys(tree(), root()), kRootKeys);
    QCOMPARE(m_seams->messages->texts(), QStringList{});
}

// The order matters: ignore-key links are hidden before no-leaves greys the entry out. The test
// then checks that the entry's untick survives being disabled and enabled again, and that the tree
// still honours it.
void TestTreeCommands::noLeavesGreysOutIgnoreKey()
{
    QAction *ignore = action("ShowIgnoreKey");
    ignore->trigger(); // ignore-key links hidden
    QVERIFY(!ignore->isChecked());
    action("ShowNoLeafs")->trigger();
    QVERIFY(!ignore->isEnabled());
    QVERIFY(!ignore->isChecked());
    action("ShowNoLeafs")->trigger();
    QVERIFY(ignore->isEnabled());
    QVERIFY(!ignore->isChecked());
    // The ignore-key mark was kept through it all: key 9 (ignore key) stays hidden.
    QVERIFY(!link(tree(), root(), QStringLiteral("9")));
    QVERIFY(link(tree(), root(), QStringLiteral("#")));
}

// The database row behind key 9 is changed after the tree was built. The first compare proves that
// the shown text is still the old one until the reload.
void TestTreeCommands::reloadReadsAfresh()
{
    OutlineNode *sales = link(tree(), root(), QStringLiteral("1"));
    QVERIFY(tree().openRow(sales));
    // Another tool changes key 9 while the tree is shown; only a reload shows it.
    QVERIFY(sql(ctx(), QStringLiteral("UPDATE MenuEntry SET Action = 1 WHERE ParentObjectID = ? AND Alias = '9'"),
                {ids::OpeningGreeting}));
    QCOMPARE(model().mainText(link(tree(), root(), QStringLiteral("9"))), QStringLiteral("9: Ignore Key"));

    // The reload is reached through its F1 shortcut. A window shortcut fires only in the active
    // window, so the window is activated and waited for before the key is sent.
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    QTest::keyClick(m_window.get(), Qt::Key_F1);
    QCOMPARE(model().mainText(link(tree(), root(), QStringLiteral("9"))), QStringLiteral("9: Hang Up"));
    verifyFreshTree(QStringLiteral("Opening Greeting"), QStringLiteral("Call Handler"));
    QCOMPARE(tree().gRootObjectID, ids::OpeningGreeting);
    QCOMPARE(m_seams->messages->texts(), QStringList{});
}

// path is walked one link key at a time from the root. type is the node type that the new root
// must get, as each row pairs it with its object.
void TestTreeCommands::setRootFromThePopup_data()
{
    QTest::addColumn<QStringList>("path"); // link keys from the root to the row
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("objectId");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("page");
    QTest::newRow("subscriber") << QStringList{"3"} << "Bob Sales" << ids::BobSalesHandler << 1 << "Subscriber";
    QTest::newRow("call handler") << QStringList{"1"} << "Sales" << ids::Sales << 3 << "Call Handler";
    // Sales' key 3 leads to Sales itself: a duplicate becomes an ordinary root.
    QTest::newRow("duplicate") << QStringList{"1", "3"} << "Sales" << ids::Sales << 3 << "Call Handler";
}

// Each row on the path except the root is opened before its child is looked up, because links
// below the first level exist only once their parent is built. After the rebuild, the root's
// object id and type must both be kept, and must survive a reload.
void TestTreeCommands::setRootFromThePopup()
{
    QFETCH(QStringList, path);
    QFETCH(QString, name);
    QFETCH(QString, objectId);
    QFETCH(int, type);
    QFETCH(QString, page);
    OutlineNode *row = root();
    for (const QString &key : std::as_const(path)) {
        if (row != root())
            QVERIFY(tree().openRow(row));
        row = link(tree(), row, key);
        QVERIFY(row);
    }
    // The right-click lands at the centre of the row's rectangle in viewport coordinates, which
    // selects that row and raises the popup. The popup is only checked for appearing; the command
    // then runs through its action.
    QTest::mouseClick(view()->viewport(), Qt::RightButton, {}, view()->visualRect(model().indexOf(row)).center());
    auto *popup = m_window->findChild<QMenu *>(QStringLiteral("PopupSetRoot"));
    QVERIFY(popup->isVisible());
    popup->hide();
    action("mnuSetRoot")->trigger();

    verifyFreshTree(name, page);
    QCOMPARE(int(tree().nodeType(root())), type);
    QCOMPARE(tree().gRootObjectID, objectId);
    QCOMPARE(int(tree().gRootNodeType), type);
    // Reload keeps the new root.
    action("mnuReload")->trigger();
    verifyFreshTree(name, page);
    QCOMPARE(tree().gRootObjectID, objectId);
    QCOMPARE(m_seams->messages->texts(), QStringList{});
}

// The command is called directly, since the popup would not offer it on a leaf. The row count and
// the root id must be unchanged after the refusal.
void TestTreeCommands::setRootOnALeafIsRefused()
{
    // The popup offers no re-rooting on a leaf; the command refuses it all the same.
    view()->selectNode(link(tree(), root(), QStringLiteral("4")));
    const int rows = model().totalRows();
    m_window->mnuSetRoot_Click();
    QCOMPARE(m_seams->messages->texts(), QStringList{QStringLiteral("Error! That object cannot be used as the tree root.")});
    QCOMPARE(model().totalRows(), rows);
    QCOMPARE(tree().gRootObjectID, ids::OpeningGreeting);
}

// In the first row, Sales becomes the root and is then deleted, so a reload falls back to Opening
// Greeting. In the second row, no re-rooting happens: the default root itself is deleted and a
// view option rebuilds, which leaves no tree. gRootObjectID still names Opening Greeting in both
// rows.
void TestTreeCommands::rootGoneWhenRebuilding_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("newRoot");   // "" : re-rooting at Sales first
    QTest::addColumn<QStringList>("deleted");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");     // the root shown afterwards ("" for none)
    QTest::addColumn<QString>("rootAfter"); // gRootObjectID afterwards

    const QString instead = QStringLiteral("Error!  Could not find root call handler requested - the tree is shown from "
                                           "\"%1\" instead.");
    QTest::newRow("reload: back to the default root")
        << "mnuReload" << ids::Sales << QStringList{ids::Sales} << instead.arg("Opening Greeting") << "Opening Greeting"
        << ids::OpeningGreeting;
    QTest::newRow("view option: no root left")
        << "ShowAfterGreetingLinks" << QString() << QStringList{ids::OpeningGreeting}
        << "Error!  Could not find root call handler requested - cannot build tree." << "" << ids::OpeningGreeting;
}

void TestTreeCommands::rootGoneWhenRebuilding()
{
    QFETCH(QString, command);
    QFETCH(QString, newRoot);
    QFETCH(QStringList, deleted);
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QFETCH(QString, rootAfter);
    // Re-roots only when newRoot names an object: Sales is reached through key 1, any other object
    // through key 2.
    if (!newRoot.isEmpty()) {
        view()->selectNode(link(tree(), root(), newRoot == ids::Sales ? QStringLiteral("1") : QStringLiteral("2")));
        action("mnuSetRoot")->trigger();
        QCOMPARE(tree().gRootObjectID, newRoot);
    }
    for (const QString &id : std::as_const(deleted))
        QVERIFY(sql(ctx(), QStringLiteral("DELETE FROM CallHandler WHERE CallHandlerObjectID = ?"), {id}));

    action(qPrintable(command))->trigger();
    QCOMPARE(m_seams->messages->texts(), QStringList{message});
    // No call to end the application was made; the failed rebuild only reports and goes on.
    QCOMPARE(m_seams->shell->endedWith, QList<int>{});
    QCOMPARE(tree().gRootObjectID, rootAfter);
    if (!shown.isEmpty()) {
        verifyFreshTree(shown, QStringLiteral("Call Handler"));
        return;
    }
    // An empty tree: the deleted root is no longer the shown object, the
    // commands that need rows do nothing, the export writes its header.
    QVERIFY(model().isEmpty());
    QVERIFY(model().redraw());
    QCOMPARE(m_window->CurrentlySelectedObject().ObjectType, qint16(0));
    QCOMPARE(m_window->CurrentlySelectedObject().ObjectID, QString());
    QVERIFY(!tabs()->currentWidget()->isEnabled());
    // Earlier messages are cleared so that only the export's own message is left to compare. The
    // file then holds just the header and its blank line.
    m_seams->messages->shown.clear();
    action("ExpandAllNodes")->trigger();
    m_window->mnuSetRoot_Click();
    QVERIFY(model().isEmpty());
    exportTo(exportPath());
    QCOMPARE(readFile(exportPath()), QByteArray("Export of Call Routing Tree on: 29 Oct 2009 14:05:09\r\n\r\n"));
    QCOMPARE(m_seams->messages->texts(), QStringList{QStringLiteral("Output complete.")});
}

// Re-rooting at an object deleted since its row was shown reports it and
// leaves the tree as it was, open rows and selection included.
void TestTreeCommands::reRootingAtAGoneObject_data()
{
    // key is the root's link to select, and table names both the table and its id column. The call
    // handler row deletes Sales from CallHandler, matched on CallHandlerObjectID.
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("message");
    QTest::newRow("call handler") << "1" << "CallHandler" << ids::Sales
                                  << "Error!  Could not find root call handler requested - the tree is left as it was.";
    QTest::newRow("subscriber") << "3" << "Subscriber" << ids::BobSales << "Could not find subsriber in database!";
}

// Support is opened first so that an open row exists whose state must survive. The row count is
// taken before the delete, and the refused command must leave the same rows, the same row objects,
// the same selection and painting enabled.
void TestTreeCommands::reRootingAtAGoneObject()
{
    QFETCH(QString, key);
    QFETCH(QString, table);
    QFETCH(QString, object);
    QFETCH(QString, message);
    OutlineNode *support = link(tree(), root(), QStringLiteral("2"));
    QVERIFY(tree().openRow(support));
    OutlineNode *row = link(tree(), root(), key);
    view()->selectNode(row);
    const int rows = model().totalRows();
    QVERIFY(sql(ctx(), QStringLiteral("DELETE FROM %1 WHERE %1ObjectID = ?").arg(table), {object}));
    m_seams->messages->shown.clear();

    action("mnuSetRoot")->trigger();
    QCOMPARE(m_seams->messages->texts(), QStringList{message});
    QCOMPARE(tree().gRootObjectID, ids::OpeningGreeting);
    QCOMPARE(model().totalRows(), rows);
    QCOMPARE(link(tree(), root(), key), row);
    QCOMPARE(view()->selectedNode(), row);
    QVERIFY(support->isExpanded() && view()->isExpanded(model().indexOf(support)));
    QVERIFY(model().redraw() && view()->updatesEnabled());
}

void TestTreeCommands::expandAll()
{
    // A node opened and closed again is opened too; a link is selected beforehand.
    OutlineNode *sales = link(tree(), root(), QStringLiteral("1"));
    QVERIFY(tree().openRow(sales));
    // Sales is built by openRow and then closed, so Expand all must reopen a node that already has
    // children, and not only nodes behind placeholders.
    QVERIFY(!model().setExpanded(sales, false));
    view()->selectNode(link(tree(), root(), QStringLiteral("3")));
    QCOMPARE(visiblePages(tabs()), QStringList{QStringLiteral("Subscriber")});

    // install hands back the box it replaces. That box is reinstalled after the command, and the
    // probe comes back into kept, which keeps messages pointing at a live object until the test
    // ends.
    auto probe = std::make_unique<ProbingMessageBox>(ctx().state());
    ProbingMessageBox *messages = probe.get();
    auto previous = platform::Seams::install(std::move(probe));
    action("ExpandAllNodes")->trigger();
    const auto kept = platform::Seams::install(std::move(previous));

    // The edge-case handler, reached through Support's key 9, reports its bad action while the tree opens.
    QVERIFY(messages->texts().contains(QStringLiteral("Error in ExpandRow function - bad action value passed in")));
    // Every message shown during the command came while tab loads were suppressed and the
    // hourglass was up. Both are cleared afterwards.
    QVERIFY(!messages->suppressed.contains(false));
    QVERIFY(!messages->hourglass.contains(false));
    QVERIFY(!ctx().state().bSuppressTabLoad);
    QVERIFY(!QGuiApplication::overrideCursor());

    int duplicates = 0;
    // Visits every row in the order nextInTree gives. No placeholder may remain, and every call
    // handler or subscriber must be open in both the model and the view.
    for (OutlineNode *row = root(); row; row = model().nextInTree(row)) {
        const qint16 type = tree().nodeType(row);
        QVERIFY2(!tree().isPlaceholder(row), qPrintable(model().mainText(row->parent())));
        if (type == NodeCallHandler || type == NodeSubscriber) {
            QVERIFY2(row->isExpanded(), qPrintable(model().mainText(row)));
            QVERIFY(view()->isExpanded(model().indexOf(row)));
        }
        if (type == NodeDuplicateHandler || type == NodeDuplicateSubscriber) {
            // Every loop is closed by a row that names an object above it.
            ++duplicates;
            QCOMPARE(row->childCount(), 0);
            // A duplicate row ends a loop: it has no children, and its object appears among its
            // own ancestors.
            QVERIFY(tree().bIsAncestor(tree().objectId(row), row->parent()));
        }
    }
    QVERIFY(duplicates > 0);
    // The deepest rows are laid out in the view, ready to be seen.
    OutlineNode *deepest = root();
    for (OutlineNode *row = root(); row; row = model().nextInTree(row))
        if (row->level() > deepest->level())
            deepest = row;
    QVERIFY(deepest->level() >= 4);
    view()->scrollTo(model().indexOf(deepest));
    QVERIFY(view()->visualRect(model().indexOf(deepest)).isValid());
    // Expand all ends with the root selected and its Call Handler page shown, although key 3 (a
    // subscriber) was selected before.
    QCOMPARE(view()->selectedNode(), root());
    QCOMPARE(visiblePages(tabs()), QStringList{QStringLiteral("Call Handler")});
    QVERIFY(model().redraw());
}

// The root's keys 7, 8, 9 and * are pointed at the edge-case handler, which gives it four more
// branches besides the one through Support. Goodbye loses its entries for 7, 8 and 9, so every
// branch that reaches Goodbye meets the same fault.
void TestTreeCommands::expandAllShowsEachFaultOnce()
{
    // The edge-case handler, with its faults, on four more branches; the
    // goodbye handler, met on many, without some of its menu entries.
    QVERIFY(sql(ctx(),
                QStringLiteral("UPDATE MenuEntry SET Action = 2, ConversationName = 'PHGreeting', DestinationObjectID = ? "
                               "WHERE ParentObjectID = ? AND Alias IN ('7', '8', '9', '*')"),
                {ids::EdgeCases, ids::OpeningGreeting}));
    QVERIFY(sql(ctx(), QStringLiteral("DELETE FROM MenuEntry WHERE ParentObjectID = ? AND Alias IN ('7', '8', '9')"),
                {ids::Goodbye}));
    action("mnuReload")->trigger();
    m_seams->messages->shown.clear();
    action("ExpandAllNodes")->trigger();
    // A node with faulty data is told of and left without links; the walk goes on past it.
    QCOMPARE(m_seams->messages->texts().count(
                 QStringLiteral("Error, could not find menu entries for currently selected handler or subscriber - ObjectID=")
                 + test::asRead(ids::Goodbye)),
             1);
    // Despite the faults, every node was built, so the walk went on past each one.
    for (OutlineNode *row = root(); row; row = model().nextInTree(row))
        QVERIFY(!tree().isPlaceholder(row));

    int edgeCases = 0;
    for (OutlineNode *row = root(); row; row = model().nextInTree(row))
        if (tree().objectId(row) == ids::EdgeCases && tree().nodeType(row) == NodeCallHandler)
            ++edgeCases;
    // At least five edge-case handler rows exist: the one reached through Support plus the four
    // new branches. The bad-action text still appears once, and no text appears twice among the
    // messages.
    QVERIFY(edgeCases >= 5);
    const QString badAction = QStringLiteral("Error in ExpandRow function - bad action value passed in");
    const QStringList shown = m_seams->messages->texts();
    QCOMPARE(shown.count(badAction), 1);
    QCOMPARE(QSet<QString>(shown.cbegin(), shown.cend()).size(), shown.size());
    // Every occurrence is in the log, one line each.
    const QStringList log = QString::fromLocal8Bit(readFile(ctx().log().gLogFileName())).split(QStringLiteral("\r\n"));
    QCOMPARE(log.count(badAction), edgeCases);

    // Another run shows them again.
    action("CollapseAllNodes")->trigger();
    m_seams->messages->shown.clear();
    action("ExpandAllNodes")->trigger();
    QCOMPARE(m_seams->messages->texts().count(badAction), 1);
}

void TestTreeCommands::expandAllStopsAtTheLimit()
{
    // With a limit of 60 rows, the test shows a single message with that number.
    tree().setExpandAllRowLimit(60);
    action("ExpandAllNodes")->trigger();
    QCOMPARE(m_seams->messages->texts(),
             QStringList{QStringLiteral("Expand all nodes stopped when the tree reached its limit of 60 rows. The nodes not "
                                        "opened yet can still be opened one by one.")});
    // One expansion adds at most 13 links and a placeholder under each; the
    // tree stopped at the first expansion past the limit.
    QVERIFY(model().totalRows() >= 60 && model().totalRows() < 60 + 26);
    int unopened = 0;
    for (OutlineNode *row = root(); row; row = model().nextInTree(row)) {
        const qint16 type = tree().nodeType(row);
        if (type != NodeCallHandler && type != NodeSubscriber)
            continue;
        // Each node is either built and open or still waits, closed, behind its placeholder.
        if (tree().isPlaceholder(row->firstChild())) {
            QCOMPARE(row->childCount(), 1);
            QVERIFY(!row->isExpanded());
            ++unopened;
        } else {
            QVERIFY(row->isExpanded());
        }
    }
    QVERIFY(unopened > 0);
    QCOMPARE(view()->selectedNode(), root());
    // Such a node still opens by hand.
    OutlineNode *waiting = root();
    // The search starts at the root and takes the first row, in nextInTree order, whose first
    // child is a placeholder. That row must open by hand even after the limit stopped Expand all.
    while (waiting && !tree().isPlaceholder(waiting->firstChild()))
        waiting = model().nextInTree(waiting);
    QVERIFY(waiting);
    QVERIFY(tree().openRow(waiting));
    QVERIFY(!tree().isPlaceholder(waiting->firstChild()));
}

// rows is both input and output. On entry it is the limit for a first Expand all, with 0 skipping
// that step; on exit it is the total row count before the silent run. timeouts receives the number
// of faults the server hit. The old window is destroyed before the server it was built over is
// replaced.
void TestTreeCommands::expandAllWhileSilent(std::unique_ptr<test::TestServer> server, int &rows, int &timeouts)
{
    m_window.reset();
    m_server = std::move(server);
    QVERIFY2(m_server->ok(), qPrintable(m_server->error()));
    m_window = std::make_unique<frmMain>(ctx());
    QVERIFY(m_window->Form_Load());
    m_window->show();
    // A tree opened as far as Expand all went up to a limit: open nodes and nodes that wait.
    if (rows > 0) {
        tree().setExpandAllRowLimit(rows);
        action("ExpandAllNodes")->trigger();
        // The normal limit is restored, so the silent run below stops only on the time-out and not
        // on the row count.
        tree().setExpandAllRowLimit(kExpandAllRowLimit);
    }
    OutlineNode *last = root()->lastChild();
    view()->selectNode(last);
    // The open rows are recorded before the silent run, so the test can later check that none of
    // them was closed or removed.
    rows = model().totalRows();
    QSet<OutlineNode *> open;
    for (OutlineNode *row = root(); row; row = model().nextInTree(row))
        if (row->isExpanded())
            open.insert(row);
    test::tds::TdsServer &tds = *m_server->tdsServer();
    test::tds::TdsServer::Fault silence;
    silence.kind = test::tds::TdsServer::Fault::Kind::Stall;
    silence.times = 0;
    silence.seconds = 60;
    // Every request from here on stalls, with the settings shown, until clearFaults.
    tds.addFault(silence);
    m_seams->messages->shown.clear();

    action("ExpandAllNodes")->trigger();
    // The fault count is read right after the command, before the manual openRow below can send
    // more requests.
    timeouts = tds.faultsHit();
    const QString stopped = QStringLiteral(
        "Expand all nodes stopped: the connection to the server was lost, or the server stopped answering. The nodes "
        "opened so far stay open; the others can be opened later, one by one or with Expand all nodes again.");
    QCOMPARE(m_seams->messages->texts(), QStringList{stopped});
    // The log tells a time-out as one.
    QVERIFY(test::logText(ctx()).contains(
        QStringLiteral("(error) Expand all nodes stopped: the server did not answer within 1 second (")));
    // Nothing taken away: what was open stays open (what was read before
    // may open too), every other node waits, closed, behind its placeholder.
    QSet<OutlineNode *> now;
    OutlineNode *waiting = nullptr;
    // Walks the tree after the stop. Every call handler or subscriber still behind a placeholder
    // must have that placeholder as its only child and be closed, and the first such row is kept
    // for the manual open below.
    for (OutlineNode *row = root(); row; row = model().nextInTree(row)) {
        now.insert(row);
        const qint16 type = tree().nodeType(row);
        if ((type == NodeCallHandler || type == NodeSubscriber) && tree().isPlaceholder(row->firstChild())) {
            QVERIFY(row->childCount() == 1 && !row->isExpanded());
            waiting = waiting ? waiting : row;
        }
    }
    for (OutlineNode *row : std::as_const(open))
        QVERIFY(now.contains(row) && row->isExpanded());
    // The row the page shows is selected again, no page read.
    QCOMPARE(view()->selectedNode(), last);
    QVERIFY(!QGuiApplication::overrideCursor());
    // A node opened by hand meanwhile says why and stays as it was, to be opened later.
    QVERIFY(waiting && !tree().openRow(waiting));
    QVERIFY(tree().isPlaceholder(waiting->firstChild()));
    QCOMPARE(m_seams->messages->texts().size(), 2);
    QVERIFY(m_seams->messages->texts().last().startsWith(QStringLiteral("Error in ExpandRow: ")));

    // With the faults cleared, Expand all must finish: the stop message does not appear, and no
    // placeholder is left.
    tds.clearFaults();
    m_seams->messages->shown.clear();
    action("ExpandAllNodes")->trigger();
    QVERIFY(!m_seams->messages->texts().contains(stopped));
    for (OutlineNode *row = root(); row; row = model().nextInTree(row))
        QVERIFY(!tree().isPlaceholder(row));
}

// A server that takes requests and never answers (one second's time-out in
// the connection text): Expand all gives up at the first read that times
// out, so it waits as often on a tree ten times the sample's as on the
// sample's tree as it starts.
void TestTreeCommands::expandAllOnASilentServer()
{
    // Runs only when the tests run over TDS; otherwise the whole test is skipped.
    if (!test::overTds())
        QSKIP("The TDS stand-in plays a server that never answers: the tds run only");
    test::TdsAccess access;
    access.extra = QStringLiteral("Timeout=1");
    int sampleRows = 0, sampleTimeouts = 0;
    // The sample runs first with rows at 0, so its tree is as at start-up. Its row count then sets
    // the limit for the larger tree: if the sample shows N rows, the generated tree is first
    // expanded to at least 10N.
    expandAllWhileSilent(std::make_unique<test::TestServer>(embedded::SampleOptions{}, access), sampleRows, sampleTimeouts);
    // A failure inside the helper returns only from the helper, so the test checks here and stops
    // before building a second server.
    if (QTest::currentTestFailed())
        return;
    int largerRows = 10 * sampleRows, largerTimeouts = 0;
    expandAllWhileSilent(test::TestServer::generated({120, 3}, access), largerRows,
                         largerTimeouts);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(largerRows >= 10 * sampleRows, qPrintable(QStringLiteral("%1 rows, %2 on the sample").arg(largerRows).arg(sampleRows)));
    // One read timed out on each, and was not sent again.
    QCOMPARE(sampleTimeouts, 1);
    QCOMPARE(largerTimeouts, 1);
}

void TestTreeCommands::collapseAll()
{
    action("ExpandAllNodes")->trigger();
    // More than 100 rows proves that Expand all really opened the tree before Collapse all returns
    // it to the start-up state, with no message.
    QVERIFY(model().totalRows() > 100);
    m_seams->messages->shown.clear();
    action("CollapseAllNodes")->trigger();
    QCOMPARE(childKeys(tree(), root()), kRootKeys);
    verifyFreshTree(QStringLiteral("Opening Greeting"), QStringLiteral("Call Handler"));
    QCOMPARE(m_seams->messages->texts(), QStringList{});
}

void TestTreeCommands::exportFile_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QByteArray>("expected");

    // The header is 56 bytes: the timestamp line, then an empty line, each ending in CRLF.
    const QByteArray header = "Export of Call Routing Tree on: 29 Oct 2009 14:05:09\r\n\r\n";
    // The root's links after start-up, key 1 (Sales) on its own line.
    const QByteArray before1 = "Opening Greeting\r\n"
                               "     +0: Ring phone for: Operator\r\n";
    // Each row is indented six spaces per level. A closed node with links replaces the last space
    // with '+', so a level-one link reads five spaces and "+" when closed and six spaces when open
    // or a leaf.
    const QByteArray after1 = "     +2: Send to greeting for: Support\r\n"
                              "     +3: Send to greeting for: Bob Sales\r\n"
                              "      4: Route to name lookup handler:Company Directory\r\n"
                              "      5: Send to interviewer: Feedback Interview\r\n"
                              "      6: (Error)\r\n"
                              "      7: (Error)\r\n"
                              "      8: Route to greetings administration\r\n"
                              "      9: Ignore Key\r\n"
                              "      *: Route to subscriber sign in\r\n"
                              "      #: Hang Up\r\n"
                              "     +AM: Send to greeting for: Goodbye\r\n";
    const QByteArray salesClosed = "     +1: Send to greeting for: Sales\r\n";
    // Sales opened: its links two levels deep; the links back to the root and
    // to Sales itself are duplicates and carry no mark.
    const QByteArray salesOpen = "      1: Send to greeting for: Sales\r\n"
                                 "           +0: Ring phone for: Operator\r\n"
                                 "            1: Send to greeting for: Opening Greeting\r\n"
                                 "           +2: Send to greeting for: Bob Sales\r\n"
                                 "            3: Send to greeting for: Sales\r\n"
                                 "            4: Ignore Key\r\n"
                                 "            5: Ignore Key\r\n"
                                 "            6: Ignore Key\r\n"
                                 "            7: Ignore Key\r\n"
                                 "            8: Ignore Key\r\n"
                                 "            9: Ignore Key\r\n"
                                 "            *: Ignore Key\r\n"
                                 "            #: Ignore Key\r\n"
                                 "            AM: Hang Up\r\n";

    // In the last row, only the closed root is written, with its mark and nothing below it.
    QTest::newRow("after start-up") << "start" << header + before1 + salesClosed + after1;
    QTest::newRow("a node open") << "sales open" << header + before1 + salesOpen + after1;
    QTest::newRow("a node opened and closed again") << "sales closed" << header + before1 + salesClosed + after1;
    QTest::newRow("the root closed") << "root closed" << header + "+Opening Greeting\r\n";
}

void TestTreeCommands::exportFile()
{
    QFETCH(QString, state);
    QFETCH(QByteArray, expected);
    OutlineNode *sales = link(tree(), root(), QStringLiteral("1"));
    if (state.startsWith("sales"))
        QVERIFY(tree().openRow(sales));
    // Sales is built by openRow and then closed again, and it must export exactly as if it had
    // never been opened.
    if (state == "sales closed")
        model().setExpanded(sales, false);
    // The root is collapsed through the view rather than the model, and the export follows the
    // view's state.
    if (state == "root closed")
        view()->collapse(model().indexOf(root()));

    exportTo(exportPath());
    // The dialog is asked once, with this title. The request passes the home folder, the default
    // file name and the text filter.
    QCOMPARE(m_seams->fileDialog->titles, QStringList{QStringLiteral("Select Export Tree File Name")});
    QCOMPARE(m_seams->fileDialog->saveRequests,
             (QList<QStringList>{{QDir::homePath(), "CallRoutingTree.TXT", "Text File (*.txt)"}}));
    QCOMPARE(readFile(exportPath()), expected);
    QCOMPARE(m_seams->messages->texts(), QStringList{QStringLiteral("Output complete.")});
}

void TestTreeCommands::exportAfterExpandAll()
{
    action("ExpandAllNodes")->trigger();
    m_seams->messages->shown.clear();
    exportTo(exportPath());
    // Splitting on '\n' leaves each piece ending in '\r'. With R rows the split gives 2 + R + 1
    // pieces: the header, the blank line, one per row, and an empty piece after the final newline.
    const QList<QByteArray> lines = readFile(exportPath()).split('\n');
    // Header, empty line, one line per row, and nothing after the last line's end.
    QCOMPARE(lines.size(), 2 + model().totalRows() + 1);
    QCOMPARE(lines.last(), QByteArray());
    QRegularExpression mark(QStringLiteral("^ *\\+"));
    int line = 2;
    for (OutlineNode *row = root(); row; row = model().nextInTree(row), ++line) {
        const QString text = QString::fromUtf8(lines[line]);
        // After Expand all, no row may carry the '+' mark, since every node is open. Each line
        // must be 6 × level spaces followed by the row's main text.
        QVERIFY2(!mark.match(text).hasMatch(), qPrintable(text));
        QCOMPARE(text, QString(6 * row->level(), u' ') + model().mainText(row) + u'\r');
    }
    QCOMPARE(m_seams->messages->texts(), QStringList{QStringLiteral("Output complete.")});
}

void TestTreeCommands::exportReplacesAfterConfirmation_data()
{
    QTest::addColumn<int>("answer");
    // The answer is kept as an int in the data column and turned back into MsgAnswer when it is
    // queued.
    QTest::newRow("OK replaces") << int(platform::MsgAnswer::Ok);
    QTest::newRow("Cancel keeps") << int(platform::MsgAnswer::Cancel);
}

void TestTreeCommands::exportReplacesAfterConfirmation()
{
    QFETCH(int, answer);
    const bool replace = answer == int(platform::MsgAnswer::Ok);
    // The file already exists, so the export must ask before replacing it. The queued answer is
    // taken by that prompt, which is the first message shown.
    QVERIFY(writeFile(exportPath(), "an older export\r\n"));
    m_seams->messages->answers.enqueue(platform::MsgAnswer(answer));
    exportTo(exportPath());

    const test::ShownMessage prompt = m_seams->messages->shown.value(0);
    QCOMPARE(prompt.text, QStringLiteral("Overwrite ") + exportPath() + u'?');
    QCOMPARE(prompt.title, QStringLiteral("Overwrite File?"));
    QCOMPARE(prompt.buttons, platform::MsgButtons::OkCancel);
    // OK leads to the prompt and then "Output complete.", and the file begins with a new header.
    // Cancel leaves only the prompt and the older bytes unchanged.
    QCOMPARE(m_seams->messages->shown.size(), replace ? 2 : 1);
    const QByteArray now = readFile(exportPath());
    QCOMPARE(now.startsWith("Export of Call Routing Tree on: "), replace);
    if (replace)
        QCOMPARE(m_seams->messages->shown.last().text, QStringLiteral("Output complete."));
    else
        QCOMPARE(now, QByteArray("an older export\r\n"));
}

void TestTreeCommands::exportFailureLeavesTheOldFile_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("existing");
    QTest::addColumn<QString>("reason");
    // reason is the system's error text, which the failure message quotes after the path.
    QTest::newRow("an existing file in a folder that cannot be written") << "locked" << true << "Permission denied";
    QTest::newRow("a folder that does not exist") << "missing" << false << "No such file or directory";
    // The new file is begun but cannot be finished: the old one must survive that too.
    QTest::newRow("the disk refuses the rest") << "full" << true << "File too large";
}

void TestTreeCommands::exportFailureLeavesTheOldFile()
{
    QFETCH(QString, how);
    QFETCH(bool, existing);
    QFETCH(QString, reason);
    // Each case uses its own subfolder of the server's folder. The "missing" subfolder is never
    // created.
    const QString folder = m_server->folder() + u'/' + how;
    const QString path = folder + QStringLiteral("/tree.txt");
    const auto open = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther
                      | QFileDevice::ExeOther | QFileDevice::ReadGroup | QFileDevice::ExeGroup;
    // The server's folder gets read and search rights for group and others, so the lowered
    // effective user can still reach the subfolder below it.
    QVERIFY(QFile::setPermissions(m_server->folder(), open));
    if (existing) {
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(writeFile(path, "an older export\r\n"));
        // The older file stays writable by its owner alone. What stops the export is the folder's
        // rights, or the size limit, not the file's own mode.
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther));
    }
    if (how == "full") {
        // The limit lives only inside this block, so the checks that follow read and list files
        // without it.
        const FileSizeLimit limit(100);
        exportTo(path);
    } else {
        // The folder loses all write rights, so nothing new can be created or renamed in it. The
        // Unprivileged object that follows makes those rights apply even under root.
        if (existing)
            QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther
                                                      | QFileDevice::ExeOther));
        const Unprivileged asUser;
        exportTo(path);
    }
    // The folder's rights are restored after rights were regained at the end of the block above,
    // so the following checks and the tear-down can read and delete it.
    if (existing)
        QVERIFY(QFile::setPermissions(folder, open));

    // An existing file gives the overwrite prompt followed by the failure message, and a missing
    // folder gives the failure message alone. The failure message names error 75, the path and the
    // reason.
    const QStringList shown = m_seams->messages->texts();
    QCOMPARE(shown.size(), existing ? 2 : 1); // the overwrite prompt, then the failure
    QCOMPARE(shown.last(), QStringLiteral("(error):75 (Cannot write %1: %2) in procedure mnuExportTreeInfo_Click of Form "
                                          "frmMain")
                               .arg(path, reason));
    QVERIFY(!shown.contains(QStringLiteral("Output complete.")));
    if (existing) {
        QCOMPARE(readFile(path), QByteArray("an older export\r\n"));
        // Listing hidden files as well shows that no other file was left beside the untouched
        // older export.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"tree.txt"});
    } else {
        QVERIFY(!QFileInfo::exists(folder));
    }
}

void TestTreeCommands::exportNotStarted_data()
{
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("messages");
    // The cancelled row queues no answer for the dialog. The short-name row is refused after the
    // dialog, with one message.
    QTest::newRow("dialog cancelled") << true << QString() << QStringList{};
    QTest::newRow("name too short") << false << "/a.t"
                                    << QStringList{"Invalid text file name.  Please choose a valid file name."};
}

void TestTreeCommands::exportNotStarted()
{
    QFETCH(bool, cancel);
    QFETCH(QString, file);
    QFETCH(QStringList, messages);
    if (!cancel)
        m_seams->fileDialog->answers.enqueue(file);
    action("mnuExportTreeInfo")->trigger();
    // In both rows the dialog was asked exactly once. No text file appears in the server's folder,
    // and a named file was never created.
    QCOMPARE(m_seams->fileDialog->titles.size(), 1);
    QCOMPARE(m_seams->messages->texts(), messages);
    QVERIFY(QDir(m_server->folder()).entryList({QStringLiteral("*.txt"), QStringLiteral("*.TXT")}).isEmpty());
    if (!file.isEmpty())
        QVERIFY(!QFileInfo::exists(file));
}

// Generates main, which builds the application object and runs every private slot. Because the
// test class is declared in this .cpp file, its moc output is included on the line below.
QTEST_MAIN(TestTreeCommands)
#include "tst_treecommands.moc"
