// The owner and recipient buttons of the call handler, interview handler and
// name lookup handler pages in the real window on the sample server: the
// popup they open, the pick through the real pickers, the row and the audit
// line written, and every way of leaving or failing.
#include "common/appcontext.h"
#include "details/controltag.h"
#include "common/module1.h"
#include "embedded/sampleids.h"
#include "pickerdriver.h"
#include "tds/tdsserver.h"
#include "testserver.h"
#include "windowfixture.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QtTest>

using namespace quillor;
using test::PickerAnswer;
using test::storedRow;
namespace ids = quillor::embedded::SampleIds;

// Registers PickerAnswer with Qt's meta-type system so that QTest::addColumn<PickerAnswer> and
// QFETCH in leaveWithoutPick can carry it as a data column.
Q_DECLARE_METATYPE(quillor::test::PickerAnswer)

class TestOwnerRecipient : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls init before each data row of every test function and cleanup after it, so each
    // row runs against a fixture started again for it; a failed start fails that row before its
    // body runs.
    void init() { QVERIFY(m_f.start()); }
    void cleanup() { m_f.stop(); }
    void change_data();
    void change();
    void leaveWithoutPick_data();
    void leaveWithoutPick();
    void failedWrite_data();
    void failedWrite();
    void interviewHandlerGone();
    void pickMeetsALostServerOnce_data();
    void pickMeetsALostServerOnce();

private:
    // Every database check and every change to the shared state goes through the context of the
    // fixture's server.
    AppContext &ctx() { return m_f.server->ctx(); }
    // Looks a widget, menu or action up by its objectName among the window's children, searching
    // recursively; it yields null when no child has that name.
    template <typename T = QWidget> T *find(const QString &name) { return m_f.window->findChild<T *>(name); }
    // Shows the object's page, presses `button` and answers the popup with
    // `entry` and the picker with `answer`; the popup's ticks as it opened.
    QString choose(const QString &objectId, int nodeType, const QString &button, const QString &entry,
                   PickerAnswer answer, const QString &alias);

    test::MainWindowFixture m_f;
};

// Collects the ticked entries before anything is picked, so the result shows the owner or
// recipient the page held on opening. It returns the texts joined by commas, or an empty string
// when nothing is ticked (the rows for handlers without an owner or recipient expect ""). "<no
// popup>" and "<no picker>" mark the two ways the flow can stop early, and both differ from any
// list of ticks.
QString TestOwnerRecipient::choose(const QString &objectId, int nodeType, const QString &button, const QString &entry,
                                   PickerAnswer answer, const QString &alias)
{
    // The page is loaded through the window itself, so its boxes and buttons hold the object's
    // stored values before the button is pressed.
    m_f.window->LoadTabInfo(objectId, qint16(nodeType));
    m_f.seams->messages->shown.clear(); // what the page said of its object
    find<QPushButton>(button)->click();
    auto *popup = find<QMenu>(QStringLiteral("PopupOwnerRecipient"));
    if (!popup->isVisible())
        return QStringLiteral("<no popup>");
    QStringList ticked;
    for (const QAction *a : popup->actions())
        if (a->isChecked())
            ticked << a->text();
    // The answer is armed before the entry is clicked, so it is already waiting when the picker
    // opens during that click.
    const test::PickerScript script = test::answerNextPicker(answer, alias);
    QAction *chosen = find<QAction>(entry);
    // A real mouse click at the centre of the entry goes through the menu's own mouse handling.
    // interviewHandlerGone calls trigger() instead.
    QTest::mouseClick(popup, Qt::LeftButton, {}, popup->actionGeometry(chosen).center());
    // The script's flag is read only after the click returns; if it is still false, the entry
    // never opened a picker.
    if (!*script.answered)
        return QStringLiteral("<no picker>");
    return ticked.join(u',');
}

void TestOwnerRecipient::change_data()
{
    QTest::addColumn<QString>("objectId");
    QTest::addColumn<int>("nodeType");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("ticked"); // the popup's entry ticked for the present owner or recipient
    QTest::addColumn<bool>("owner");     // bChangeOwner
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("alias"); // picked
    QTest::addColumn<QString>("row");   // query of the two columns written
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("audit");
    QTest::addColumn<QString>("box"); // shows the new owner or recipient after the page's reload
    QTest::addColumn<QString>("shown");

    // In each template, %1 is the column's base name, which also gives its paired Type column, and
    // %2 is the object id. For example, handler.arg(owner, id) reads AdministratorObjectID and
    // AdministratorObjectIDType of that call handler.
    const QString handler = QStringLiteral("SELECT %1, %1Type FROM CallHandler WHERE CallHandlerObjectID = '%2'");
    const QString directory = QStringLiteral("SELECT %1, %1Type FROM NameLookupHandler WHERE NameLookupHandlerObjectID = '%2'");
    const QString interviewer = QStringLiteral("SELECT %1, %1Type FROM InterviewHandler WHERE InterviewHandlerObjectID = '%2'");
    const QString owner = QStringLiteral("AdministratorObjectID");
    const QString recipient = QStringLiteral("RecipientObjectID");

    // The written column is "id|type": 2 follows a distribution list and 1 follows a subscriber,
    // as in ids::Operators + "|2".
    QTest::newRow("call handler's owner to a list")
        << ids::OpeningGreeting << 3 << "cmdHandlerChangeOwner" << "Subscriber" << true
        << "PopupOwnerRecipientDistributionList" << "operators" << handler.arg(owner, ids::OpeningGreeting)
        << ids::Operators + "|2"
        << "UPDATE, , , Call Handler, openinggreetingch, AdministratorObjectID, Distribution list=Operators"
        << "txtHandlerProfileOwner" << "Operators";
    QTest::newRow("call handler's recipient to a subscriber")
        << ids::OpeningGreeting << 3 << "cmdHandlerMessagesChangeRecipient" << "DistributionList" << false
        << "PopupOwnerRecipientSubscriber" << "bsales" << handler.arg(recipient, ids::OpeningGreeting)
        << ids::BobSales + "|1" << "UPDATE, , , Call Handler, openinggreetingch, RecipientObjectID, Subscriber=Bob Sales"
        << "txtHandlerMessagesRecipient" << "Bob Sales";
    QTest::newRow("name lookup handler's owner to a subscriber")
        << ids::LocalDirectory << 6 << "cmdChangeDirectoryHandlerOwner" << "DistributionList" << true
        << "PopupOwnerRecipientSubscriber" << "aadmin" << directory.arg(owner, ids::LocalDirectory)
        << ids::AliceAdmin + "|1"
        << "UPDATE, , , Directory Handler, localdirectory, AdministratorObjectID, Subscriber=Alice Admin"
        << "txtDirectoryHandlerOwner" << "Alice Admin";
    // The handler has no owner, so no popup entry is ticked and choose returns the empty join.
    QTest::newRow("name lookup handler without owner, to a list")
        << ids::BrokenDirectory << 6 << "cmdChangeDirectoryHandlerOwner" << "" << true
        << "PopupOwnerRecipientDistributionList" << "allsubscribers" << directory.arg(owner, ids::BrokenDirectory)
        << ids::AllSubscribers + "|2"
        << "UPDATE, , , Directory Handler, brokendirectory, AdministratorObjectID, Distribution list=All Subscribers"
        << "txtDirectoryHandlerOwner" << "All Subscribers";
    QTest::newRow("interview handler's owner to a list")
        << ids::InterviewTemplate << 5 << "cmdInterviewerProfileSetOwner" << "Subscriber" << true
        << "PopupOwnerRecipientDistributionList" << "operators" << interviewer.arg(owner, ids::InterviewTemplate)
        << ids::Operators + "|2"
        << "UPDATE, , , Inteview Handler, interviewtemplate, AdministratorObjectID, Distribution list=Operators"
        << "txtInterviewerOwner" << "Operators";
    QTest::newRow("interview handler without recipient, to a subscriber")
        << ids::Survey << 5 << "cmdInterviewerProfileSetRecipient" << "" << false << "PopupOwnerRecipientSubscriber"
        << "csupport" << interviewer.arg(recipient, ids::Survey) << ids::CarolSupport + "|1"
        << "UPDATE, , , Inteview Handler, surveyih, RecipientObjectID, Subscriber=Carol Support"
        << "txtInterviewerRecipient" << "Carol Support";
}

void TestOwnerRecipient::change()
{
    QFETCH(QString, objectId);
    QFETCH(int, nodeType);
    QFETCH(QString, button);
    QFETCH(QString, ticked);
    QFETCH(bool, owner);
    QFETCH(QString, entry);
    QFETCH(QString, alias);
    QFETCH(QString, row);
    QFETCH(QString, written);
    QFETCH(QString, audit);
    QFETCH(QString, box);
    QFETCH(QString, shown);

    // The flag holds the opposite first: the button sets it.
    ctx().state().bChangeOwner = !owner;
    // No load of the page has anything to say (the broken handler's scope would).
    QVERIFY(test::sql(ctx(), QStringLiteral("UPDATE NameLookupHandler SET SearchScope = 0 WHERE SearchScope = 2")));
    // Picks through the real picker and checks that the popup's ticks matched the present owner or
    // recipient before the change.
    QCOMPARE(choose(objectId, nodeType, button, entry, PickerAnswer::Pick, alias), ticked);
    QCOMPARE(ctx().state().bChangeOwner, owner);
    // storedRow runs the query with no parameters and joins the two columns with '|', so this
    // checks the new id and its type together.
    QCOMPARE(storedRow(ctx(), row, {}), written);
    // Exactly one audit line must be written, and it must name the table kind, the object's alias,
    // the column and the picked name.
    QCOMPARE(test::auditLines(ctx()), QStringList{audit});
    // Neither the pick nor the page's reload may show any message.
    QVERIFY(m_f.seams->messages->texts().isEmpty());
    QCOMPARE(find<QLineEdit>(box)->text(), shown);
    // The box's tag must equal the last character of the written row, i.e. its type digit. For
    // example, "…|2" gives "2" for a list. This works only because every type here is a single
    // digit.
    QCOMPARE(tag(find<QLineEdit>(box)), written.right(1));
}

void TestOwnerRecipient::leaveWithoutPick_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<PickerAnswer>("answer");
    QTest::newRow("subscriber, Cancel") << "PopupOwnerRecipientSubscriber" << PickerAnswer::Cancel;
    QTest::newRow("subscriber, Escape") << "PopupOwnerRecipientSubscriber" << PickerAnswer::Escape;
    QTest::newRow("list, close box") << "PopupOwnerRecipientDistributionList" << PickerAnswer::CloseBox;
    QTest::newRow("list, Escape") << "PopupOwnerRecipientDistributionList" << PickerAnswer::Escape;
}

void TestOwnerRecipient::leaveWithoutPick()
{
    QFETCH(QString, entry);
    QFETCH(PickerAnswer, answer);
    const QString query = QStringLiteral("SELECT AdministratorObjectID, AdministratorObjectIDType FROM CallHandler "
                                         "WHERE CallHandlerObjectID = '%1'").arg(ids::OpeningGreeting);
    // A snapshot taken before the popup opens; leaving the picker must leave it unchanged and
    // write no audit line.
    const QString before = storedRow(ctx(), query, {});
    // The result is "Subscriber" rather than "<no picker>", which proves the picker did open and
    // was then left.
    QCOMPARE(choose(ids::OpeningGreeting, 3, QStringLiteral("cmdHandlerChangeOwner"), entry, answer, {}),
             QStringLiteral("Subscriber"));
    QCOMPARE(storedRow(ctx(), query, {}), before);
    QCOMPARE(test::auditLines(ctx()), QStringList{});
}

void TestOwnerRecipient::failedWrite_data()
{
    QTest::addColumn<QString>("objectId");
    QTest::addColumn<int>("nodeType");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("audit");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("stored");
    QTest::newRow("through the procedure") << ids::OpeningGreeting << 3 << "cmdHandlerChangeOwner" << "CallHandler"
                                           << "FAILED_UPDATE, , , Call Handler, openinggreetingch, AdministratorObjectID, "
                                              "Subscriber=Carol Support"
                                           << "txtHandlerProfileOwner" << "Alice Admin";
    // Updated in its own row, an interview handler's failure is no success either.
    QTest::newRow("in the row") << ids::FeedbackInterview << 5 << "cmdInterviewerProfileSetRecipient"
                                << "InterviewHandler"
                                << "FAILED_UPDATE, , , Inteview Handler, feedbackih, RecipientObjectID, "
                                   "Subscriber=Carol Support"
                                << "txtInterviewerRecipient" << "Bob Sales";
}

void TestOwnerRecipient::failedWrite()
{
    QFETCH(QString, objectId);
    QFETCH(int, nodeType);
    QFETCH(QString, button);
    QFETCH(QString, table);
    QFETCH(QString, audit);
    QFETCH(QString, box);
    QFETCH(QString, stored);
    // Writes to the named table are refused. In the first row the write goes through the procedure
    // against CallHandler; in the second it is a direct update of the InterviewHandler row.
    QVERIFY(test::refuseWrites(ctx(), table));
    // Both rows pick Carol Support through the subscriber entry. The returned ticks are not
    // checked here.
    choose(objectId, nodeType, button, QStringLiteral("PopupOwnerRecipientSubscriber"), PickerAnswer::Pick,
           QStringLiteral("csupport"));
    // filter matches a case-sensitive substring, so exactly one shown message must carry the
    // failure text.
    QCOMPARE(m_f.seams->messages->texts().filter(QStringLiteral("Failed to update database")).size(), 1);
    // The failed write still leaves a single FAILED_UPDATE audit line naming the value it tried to
    // store.
    QCOMPARE(test::auditLines(ctx()), QStringList{audit});
    // The page is loaded again and shows what is stored.
    QCOMPARE(find<QLineEdit>(box)->text(), stored);
}

void TestOwnerRecipient::interviewHandlerGone()
{
    // The page is loaded while the row still exists, so the button works and the lookup fails only
    // later, inside the popup's handler.
    m_f.window->LoadTabInfo(ids::Survey, 5);
    QVERIFY(test::sql(ctx(), QStringLiteral("DELETE FROM InterviewHandler WHERE InterviewHandlerObjectID = ?"), {ids::Survey}));
    find<QPushButton>(QStringLiteral("cmdInterviewerProfileSetOwner"))->click();
    const test::PickerScript script = test::answerNextPicker(PickerAnswer::Pick, QStringLiteral("operators"));
    // trigger() activates the entry directly, without opening the menu at a position.
    find<QAction>(QStringLiteral("PopupOwnerRecipientDistributionList"))->trigger();
    // The picker is still asked before the missing handler is found, so the pick comes first and
    // the lookup after it.
    QVERIFY(*script.answered);
    // Exactly this one message is expected, and no audit line, because nothing was written.
    QCOMPARE(m_f.seams->messages->texts(),
             QStringList{"Error!  Could not find interview handler in database in PopupOwnerRecipientDistributionList routine."});
    QCOMPARE(test::auditLines(ctx()), QStringList{});
}

// An owner picked whose write is cut after it ran, or whose row is cut as
// it is read before the write, the server then taking no login, each box a
// real one: the write and the page loaded again meet the lost server once
// (one message, one login's wait); the picker's search before them is no
// part of it.
void TestOwnerRecipient::pickMeetsALostServerOnce_data()
{
    QTest::addColumn<QString>("objectId");
    QTest::addColumn<int>("nodeType");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("alias");
    QTest::addColumn<QString>("match");
    QTest::addColumn<QString>("told");
    QTest::newRow("a call handler's owner, in doubt")
        << ids::OpeningGreeting << 3 << "cmdHandlerChangeOwner" << "PopupOwnerRecipientSubscriber" << "csupport"
        << "sp_ModifyCallHandler" << writeInDoubtText();
    QTest::newRow("an interview handler's owner, its row not read")
        << ids::Survey << 5 << "cmdInterviewerProfileSetOwner" << "PopupOwnerRecipientDistributionList" << "operators"
        << "FROM InterviewHandler WHERE" << "in procedure PopupOwnerRecipientDistributionList_Click";
}

void TestOwnerRecipient::pickMeetsALostServerOnce()
{
    // The lost server needs the TDS server's faults and login control, which exist only in the tds
    // run.
    if (!test::overTds())
        QSKIP("The lost server is played by the TDS stand-in: the tds run only");
    QFETCH(QString, objectId);
    QFETCH(int, nodeType);
    QFETCH(QString, button);
    QFETCH(QString, entry);
    QFETCH(QString, alias);
    QFETCH(QString, match);
    QFETCH(QString, told);
    platform::ConnectionTiming timing;
    // A login timeout of 1 keeps the single unanswered login's wait short.
    timing.loginTimeout = 1;
    ctx().db().setTiming(timing);
    test::tds::TdsServer &tds = *m_f.server->tds();
    // A match on a procedure name means the write reached the server and was cut after it ran, so
    // its outcome is in doubt. Any other match cuts the connection before the matching read.
    const bool inDoubt = match.startsWith(u"sp_");
    tds.addFault({inDoubt ? test::tds::TdsServer::Fault::Kind::CutAfter : test::tds::TdsServer::Fault::Kind::CutBefore,
                  match});
    m_f.seams->messages->modal = true;
    // Logins stop being answered only once a popup entry is triggered, so the page load and the
    // button click before it meet a working server.
    const auto noLogin = connect(find<QMenu>(QStringLiteral("PopupOwnerRecipient")), &QMenu::triggered, this,
                                 [&tds] { tds.setLoginsAnswered(false); });
    choose(objectId, qint16(nodeType), button, entry, PickerAnswer::Pick, alias);
    // Disconnected right away, so that later triggers in other rows cannot turn logins off again.
    disconnect(noLogin);
    QTest::qWait(50); // whatever a zero-time timer would still run
    // One fault hit and one unanswered login show that the write and the reload share a single
    // reconnect attempt instead of each trying its own.
    QCOMPARE(tds.faultsHit(), 1);
    QCOMPARE(tds.loginsUnanswered(), 1);
    const QStringList shown = m_f.seams->messages->texts();
    // On failure, every shown message is printed so the extra or wrong text can be seen.
    QVERIFY2(shown.size() == 1 && shown[0].contains(told, Qt::CaseInsensitive), qPrintable(shown.join(u'\n')));
}

// QTEST_MAIN supplies main() with the application object; the moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestOwnerRecipient)
#include "tst_ownerrecipient.moc"
