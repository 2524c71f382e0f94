// The program on SQL Server's ordinary faults, played by the TDS stand-in: a
// connection cut before, after or at the commit of a request, a deadlock
// victim, a lock time-out, an error after the results (a COMMIT's too). Each row makes one
// operation meet one fault, checks what the user is told, the audit line
// and the rows behind the server, and then that the next operation without
// a fault works on a new connection: a transaction whole or not at all, the
// truth reported. Then text the server cannot hold, a server that stops
// answering, and the row counts after a failed call. The tds run only.
#include "actions/setuseraction.h"
#include "common/appcontext.h"
#include "common/module1.h"
#include "common/tolvaversion.h"
#include "creation/creation.h"
#include "details/keygrid.h"
#include "embedded/sampleids.h"
#include "fakes.h"
#include "mainwindow/objectgrid.h"
#include "mainwindow/routingtree.h"
#include "pickers/pickersearch.h"
#include "platform/validatingedit.h"
#include "reports/dependencyreport.h"
#include "reports/schedules.h"
#include "tds/tdsserver.h"
#include "testserver.h"
#include "treehelpers.h"
#include "windowfixture.h"

#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTcpServer>
#include <QtTest>

using namespace quillor;
using Fault = quillor::test::tds::TdsServer::Fault;
namespace ids = quillor::embedded::SampleIds;

namespace {

enum class Op {
    DisplayName, CreateHandler, RouteKey, SaveSchedule, OpenNode, DependencyReport, CreateNameLookup, CreateInterviewer
};
// Where a fault meets the operation: its request of interest (target()), its
// COMMIT, or the first request on each connection it uses.
enum class Aim { Target, Commit, Restart };

bool writes(Op op) { return op != Op::OpenNode && op != Op::DependencyReport; }
// Operations whose writes form one transaction.
bool inOneTransaction(Op op) { return op != Op::DisplayName && op != Op::RouteKey && writes(op); }

// The request of the operation a fault is aimed at, and how many like it pass first.
std::pair<QString, int> target(Op op)
{
    switch (op) {
    case Op::DisplayName: return {QStringLiteral("sp_ModifyCallHandler"), 0};
    case Op::CreateHandler: return {QStringLiteral("UPDATE MenuEntry"), 5}; // half way through the copy
    case Op::CreateNameLookup: return {QStringLiteral("sp_CreateDirectoryHandler"), 0};
    case Op::CreateInterviewer: return {QStringLiteral("INSERT INTO InterviewHandler"), 0};
    case Op::RouteKey: return {QStringLiteral("sp_ModifyMenuEntry"), 0};
    case Op::SaveSchedule: return {QStringLiteral("UPDATE Schedule"), 0};
    case Op::OpenNode:
    case Op::DependencyReport: return {QString(), 0}; // the operation's first request
    }
    return {};
}

// The lines of the run's log that record an action of `kind` ("ADD_NEW", "FAILED_UPDATE"...).
QStringList logLines(AppContext &ctx, const QString &kind)
{
    QStringList lines;
    for (const QString &line : test::logText(ctx).split(QStringLiteral("\r\n")))
        if (line.contains(QStringLiteral(", %1, ").arg(kind)))
            lines << line;
    return lines;
}

// Types `text` over what `box` holds, as a user does once its page is shown;
// false when the box never took the focus.
bool typeInto(QLineEdit *box, const QString &text)
{
    test::reveal(box);
    box->setFocus(Qt::MouseFocusReason);
    if (!QTest::qWaitFor([box] { return box->hasFocus(); }))
        return false;
    box->selectAll();
    QTest::keyClicks(box, text);
    return true;
}

// The procedures answer a row before anything else, as procedures of a real
// server that select what they wrote do: an error they raise then comes after
// a result the program sees.
bool rowsFirst(AppContext &ctx, const QStringList &procedures)
{
    bool made = test::sql(ctx, QStringLiteral("CREATE TABLE TdsProcedurePrelude (Procedure TEXT, Answer TEXT)"));
    for (const QString &procedure : procedures)
        made = made && test::sql(ctx, QStringLiteral("INSERT INTO TdsProcedurePrelude VALUES (?, 'rows')"), {procedure});
    return made;
}

} // namespace

Q_DECLARE_METATYPE(Op)
Q_DECLARE_METATYPE(Aim)
Q_DECLARE_METATYPE(Fault::Kind)

class TestTdsFaults : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init()
    {
        m_seams = std::make_unique<test::FakeSeams>();
        m_reloads = 0;
    }
    void cleanup();
    void faultThenNextOperation_data();
    void faultThenNextOperation();
    void refusedBeforeItsTransaction_data();
    void refusedBeforeItsTransaction();
    void commitAnswerLostAndNotReadBack_data();
    void commitAnswerLostAndNotReadBack();
    void commitNotKeptWhileAnotherTookTheAlias();
    void routingChangeWhoseNameCannotBeRead();
    void pageAfterAnEditTheServerTook_data();
    void pageAfterAnEditTheServerTook();
    void textOutsideTheCodePage_data();
    void textOutsideTheCodePage();
    void textLongerThanItsParameter_data();
    void textLongerThanItsParameter();
    void serverThatStopsAnswering_data();
    void serverThatStopsAnswering();
    void countsAfterAFailedCall_data();
    void countsAfterAFailedCall();
    void editAfterAnIdleCut();
    void transactionEndsWithItsWork_data();
    void transactionEndsWithItsWork();
    void codePageNotRead();
    void loginNeverAnswered();
    void pageLoadMeetsTheLoss_data();
    void pageLoadMeetsTheLoss();
    void windowActionMeetsTheLoss_data();
    void windowActionMeetsTheLoss();
    void changeMeetsTheLossOnce_data();
    void changeMeetsTheLossOnce();
    void lockAllKeysAfterACut_data();
    void lockAllKeysAfterACut();
    void connectionThatStopsAnswering_data();
    void connectionThatStopsAnswering();
    void transactionAfterSilenceCheckedAsAWrite();
    void changeAfterSilenceGoesAtOnce_data();
    void changeAfterSilenceGoesAtOnce();
    void lockAllKeysRefusedReloadsOnce();
    void createCopyMeetsTheLossOnce();
    void pageReadCutOnTheWire();
    void readNeverSentAgain_data();
    void readNeverSentAgain();
    void connectFailedOutsideAnAction();
    void nodeOpenedAfterALostLookUp();

private:
    bool start(const test::TdsAccess &access = {}, const platform::ConnectionTiming &timing = {});
    AppContext &ctx() { return m_server->ctx(); }
    test::tds::TdsServer &tds() { return *m_server->tds(); }
    bool attempt(Op op, int n);
    QString stored(Op op);
    // The recordings copied for the n-th creation's handler.
    QStringList copies(int n) const;
    QStringList shown() const { return m_seams->messages->texts(); }
    QString m_scheduleError;
    ScheduleSave m_scheduleSave = ScheduleSave::Failed;
    // The row as read and the days asked, as the schedule window keeps them.
    std::pair<ScheduleRow, std::array<DayMask, 7>> m_scheduleAsked;
    int m_reloads = 0; // the context told that the server may hold what the page does not show

    std::unique_ptr<test::FakeSeams> m_seams;
    std::unique_ptr<test::TestServer> m_server;
    std::unique_ptr<RoutingTree> m_tree;
};

void TestTdsFaults::initTestCase()
{
    if (!test::overTds())
        QSKIP("The server's faults are played by the TDS stand-in: the tds run only");
}

void TestTdsFaults::cleanup()
{
    m_tree.reset();
    m_server.reset();
    m_seams.reset();
}

bool TestTdsFaults::start(const test::TdsAccess &access, const platform::ConnectionTiming &timing)
{
    m_server = std::make_unique<test::TestServer>(embedded::SampleOptions{}, access);
    if (!m_server->ok() || !m_server->tds())
        return false;
    ctx().db().setTiming(timing);
    ctx().state().gVersion = getVersion(ctx());
    if (!ctx().log().WriteLogHeader(m_server->folder() + QStringLiteral("/faults.log"), {}))
        return false;
    ctx().setWriteInDoubtListener([this] { ++m_reloads; }, this);
    m_tree = std::make_unique<RoutingTree>(ctx());
    QString root;
    return m_tree->StartNewTree(root, 0);
}

// The operation, the n-th time (each time with another value, so that each
// write is told apart in what the server holds).
bool TestTdsFaults::attempt(Op op, int n)
{
    const QString suffix = QString::number(n);
    switch (op) {
    case Op::DisplayName: {
        const QString name = QStringLiteral("Sales ") + suffix;
        return writeAndAudit(ctx(), QStringLiteral("sp_ModifyCallHandler"),
                             {{QStringLiteral("CallHandlerObjectID"), ids::Sales, 72},
                              {QStringLiteral("TextName"), name, 200}},
                             {QStringLiteral("Call Handler"), QStringLiteral("salesch"), QStringLiteral("CallHandler"),
                              QStringLiteral("salesch"), QStringLiteral("TextName")},
                             name);
    }
    case Op::CreateHandler:
        return createCallHandler(ctx(), {ids::CallHandlerTemplate, QStringLiteral("Copy ") + suffix, {}}).has_value();
    case Op::CreateNameLookup: return createDirectoryHandler(ctx(), {{}, QStringLiteral("Copy ") + suffix, {}}).has_value();
    case Op::CreateInterviewer:
        return createInterviewHandler(ctx(), {ids::InterviewTemplate, QStringLiteral("Copy ") + suffix, {}}).has_value();
    case Op::RouteKey: {
        const SelectedObject opening{3, ids::OpeningGreeting, QStringLiteral("openinggreetingch"), {}};
        const RoutingSlot key9{opening, TargetMenuEntry, 0, ids::menuEntryId(ids::OpeningGreeting, 9),
                               QStringLiteral("9"), -1, false};
        return SetUserAction(ctx(), key9, 2, QStringLiteral("PHGreeting"), n % 2 ? ids::Operator : ids::Support, 3)
            .result;
    }
    case Op::SaveSchedule: {
        platform::DbError error;
        auto rows = readSchedules(ctx(), &error);
        if (!rows || rows->isEmpty())
            return false;
        ScheduleRow &row = rows->first();
        auto days = row.dayMasks();
        days[0].flip(size_t(n));
        m_scheduleAsked = {row, days};
        m_scheduleSave = saveSchedule(ctx(), row, days, row.observesHolidays(), &error);
        m_scheduleError = error.description; // the schedule window shows it
        return m_scheduleSave == ScheduleSave::Saved;
    }
    case Op::OpenNode: {
        platform::OutlineNode *node = test::link(*m_tree, m_tree->ATTree().root(), n % 2 ? QStringLiteral("2")
                                                                                          : QStringLiteral("1"));
        return node && m_tree->openRow(node) && node->childCount() > 1;
    }
    case Op::DependencyReport: return makeDependencyReport(ctx(), 3, ids::Operator).made;
    }
    return false;
}

QStringList TestTdsFaults::copies(int n) const
{
    return QDir(m_server->server().streamFolder).entryList({QStringLiteral("Copy%1_*").arg(n)}, QDir::Files);
}

// What the server holds of the operation's writes.
QString TestTdsFaults::stored(Op op)
{
    switch (op) {
    case Op::DisplayName:
        return test::storedRow(ctx(), QStringLiteral("SELECT TextName FROM CallHandler WHERE CallHandlerObjectID = ?"),
                               {ids::Sales});
    case Op::CreateHandler:
        return test::storedRow(ctx(),
                               QStringLiteral("SELECT (SELECT COUNT(*) FROM CallHandler), (SELECT COUNT(*) FROM MenuEntry), "
                                              "(SELECT COUNT(*) FROM ContactRule), (SELECT COUNT(*) FROM MessagingRule)"),
                               {});
    case Op::CreateNameLookup:
        return test::storedRow(ctx(), QStringLiteral("SELECT COUNT(*) FROM NameLookupHandler"), {});
    case Op::CreateInterviewer:
        return test::storedRow(ctx(), QStringLiteral("SELECT COUNT(*) FROM InterviewHandler"), {});
    case Op::RouteKey:
        return test::storedRow(ctx(), QStringLiteral("SELECT DestinationObjectID FROM MenuEntry WHERE MenuEntryObjectID = ?"),
                               {ids::menuEntryId(ids::OpeningGreeting, 9)});
    case Op::SaveSchedule:
        return test::storedRow(ctx(), QStringLiteral("SELECT hex(Monday) FROM Schedule ORDER BY rowid LIMIT 1"), {});
    case Op::OpenNode:
    case Op::DependencyReport: return {};
    }
    return {};
}

void TestTdsFaults::faultThenNextOperation_data()
{
    QTest::addColumn<Op>("op");
    QTest::addColumn<Fault::Kind>("kind");
    QTest::addColumn<Aim>("aim");
    const std::pair<const char *, Op> ops[] = {{"display name", Op::DisplayName},     {"creation", Op::CreateHandler},
                                               {"key 9", Op::RouteKey},               {"schedule", Op::SaveSchedule},
                                               {"tree node", Op::OpenNode},           {"dependency report", Op::DependencyReport}};
    const std::tuple<const char *, Fault::Kind, Aim> kinds[] = {
        {"cut before", Fault::Kind::CutBefore, Aim::Target},   {"cut after", Fault::Kind::CutAfter, Aim::Target},
        {"deadlock", Fault::Kind::Deadlock, Aim::Target},      {"lock time-out", Fault::Kind::LockTimeout, Aim::Target},
        {"error after results", Fault::Kind::RowsThenError, Aim::Target},
        {"cut at commit", Fault::Kind::CutAtCommit, Aim::Commit},
        {"commit answered with an error", Fault::Kind::RowsThenError, Aim::Commit},
        {"commit answer lost", Fault::Kind::CutAfter, Aim::Commit},
        {"restart", Fault::Kind::CutBefore, Aim::Restart}};
    for (const auto &[opName, op] : ops)
        for (const auto &[kindName, kind, aim] : kinds)
            if ((aim != Aim::Commit || inOneTransaction(op)) && (aim != Aim::Restart || inOneTransaction(op)))
                QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(opName), QLatin1String(kindName))))
                    << op << kind << aim;
}

void TestTdsFaults::faultThenNextOperation()
{
    QFETCH(Op, op);
    QFETCH(Fault::Kind, kind);
    QFETCH(Aim, aim);
    QVERIFY(start());
    const QString before = stored(op);
    const auto [match, skip] = target(op);
    int faults = 1;
    if (aim == Aim::Restart) {
        // Every connection the operation uses found gone at its first request,
        // as after the server was started again: the main database's, and the
        // directory database's that a creation reads its recordings' folder from.
        tds().addFault({kind, QString()});
        if (op == Op::CreateHandler) {
            tds().addFault({kind, QStringLiteral("vw_Configuration")});
            ++faults;
        }
    } else {
        tds().addFault({kind, aim == Aim::Commit ? QStringLiteral("COMMIT") : match, aim == Aim::Commit ? 0 : skip});
    }
    // The error after a procedure's results: they come before it.
    const bool errorAfterAResult = kind == Fault::Kind::RowsThenError && aim == Aim::Target;
    if (errorAfterAResult)
        QVERIFY(rowsFirst(ctx(), {QStringLiteral("sp_ModifyCallHandler"), QStringLiteral("sp_ModifyMenuEntry")}));

    // A read that met a connection found gone (a server restarted, a
    // connection cut while idle) runs once more on a new one, and a COMMIT
    // whose answer was lost, or answered with an error, after the server
    // kept it is read back: nothing is told.
    const bool gone = kind == Fault::Kind::CutBefore || kind == Fault::Kind::CutAfter;
    const bool made = aim == Aim::Restart
                      || (aim == Aim::Commit && (kind == Fault::Kind::CutAfter || kind == Fault::Kind::RowsThenError));
    if ((!writes(op) && gone) || made) {
        QVERIFY2(attempt(op, 0), qPrintable(shown().join(u'\n') + m_scheduleError));
        QCOMPARE(tds().faultsHit(), faults);
        QCOMPARE(shown(), QStringList{});
        if (op == Op::CreateHandler)
            QCOMPARE(copies(0).size(), 1); // the template's one recording
        if (writes(op))
            QVERIFY(stored(op) != before);
        return;
    }
    QVERIFY(!attempt(op, 0));
    QCOMPARE(tds().faultsHit(), 1);
    QVERIFY2(!(op == Op::SaveSchedule ? QStringList{m_scheduleError} : shown()).join(QString()).isEmpty(),
             "the failure is told");
    // A write the server ran before the fault stays; one inside a transaction goes with it.
    const bool ranAlone = !inOneTransaction(op)
                          && (kind == Fault::Kind::CutAfter || kind == Fault::Kind::RowsThenError);
    if (writes(op) && !ranAlone)
        QCOMPARE(stored(op), before);
    if (op == Op::CreateHandler)
        QCOMPARE(copies(0), QStringList{});
    // A write whose connection went after it was sent, or that the server
    // answered with an error after a result, is told, once, as one the server
    // may have made, and audited so. Whatever its answer, the server took it:
    // the page is loaded again.
    if (op == Op::DisplayName || op == Op::RouteKey) {
        const QString inDoubt = writeInDoubtText(gone);
        const QStringList failed = logLines(ctx(), QStringLiteral("FAILED_UPDATE"));
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed[0].contains(inDoubt), gone || errorAfterAResult);
        if (gone || errorAfterAResult)
            QVERIFY2(shown().size() == 1 && shown()[0].contains(inDoubt, Qt::CaseInsensitive), qPrintable(shown().join(u'\n')));
        QCOMPARE(m_reloads, 1);
        if (kind == Fault::Kind::CutAfter)
            QVERIFY(stored(op) != before);
    }
    if (op == Op::CreateHandler)
        QCOMPARE(logLines(ctx(), QStringLiteral("FAILED_ADD_NEW")).size(), 1);

    // A transaction after the fault is one again: one that fails half way leaves nothing.
    if (inOneTransaction(op)) {
        tds().addFault({Fault::Kind::LockTimeout, match, skip});
        QVERIFY(!attempt(op, 2));
        QCOMPARE(tds().faultsHit(), 2);
        QCOMPARE(stored(op), before);
    }
    const qsizetype told = shown().size();
    const QString audit = writes(op) ? stored(op) : QString();
    QVERIFY2(attempt(op, 1), qPrintable(shown().join(u'\n')));
    QCOMPARE(shown().size(), told);
    if (writes(op))
        QVERIFY(stored(op) != audit);
    if (op == Op::DisplayName || op == Op::RouteKey)
        QCOMPARE(test::auditLines(ctx()).last().section(u',', 0, 0), QStringLiteral("UPDATE"));
    if (op == Op::CreateHandler) {
        QCOMPARE(logLines(ctx(), QStringLiteral("ADD_NEW")).size(), 1);
        QCOMPARE(copies(1).size(), 1);
        const QStringList counts = before.split(u'|');
        QCOMPARE(stored(op), QStringLiteral("%1|%2|%3|%4")
                                 .arg(counts[0].toInt() + 1)
                                 .arg(counts[1].toInt() + 12)
                                 .arg(counts[2].toInt() + 3)
                                 .arg(counts[3].toInt() + 6));
    }
}

// A creation refused before its transaction began (the look-ups it makes
// first) is logged as a failed creation all the same; one whose look-up met
// a connection found gone reads again and goes on.
void TestTdsFaults::refusedBeforeItsTransaction_data()
{
    QTest::addColumn<QString>("match");
    QTest::addColumn<Fault::Kind>("kind");
    const QString alias = QStringLiteral("SELECT Alias FROM vw_CallHandler");
    const QString templateRow = QStringLiteral("SELECT * FROM vw_CallHandler WHERE CallHandlerObjectID");
    QTest::newRow("the alias look-up refused") << alias << Fault::Kind::LockTimeout;
    QTest::newRow("the template's read refused") << templateRow << Fault::Kind::LockTimeout;
    QTest::newRow("the alias look-up cut") << alias << Fault::Kind::CutBefore;
    QTest::newRow("the template's read cut") << templateRow << Fault::Kind::CutBefore;
}

void TestTdsFaults::refusedBeforeItsTransaction()
{
    QFETCH(QString, match);
    QFETCH(Fault::Kind, kind);
    QVERIFY(start());
    const QString before = stored(Op::CreateHandler);
    tds().addFault({kind, match});
    const bool refused = kind != Fault::Kind::CutBefore;
    QCOMPARE(attempt(Op::CreateHandler, 0), !refused);
    QCOMPARE(tds().faultsHit(), 1);
    QCOMPARE(logLines(ctx(), QStringLiteral("FAILED_ADD_NEW")).size(), refused ? 1 : 0);
    QCOMPARE(stored(Op::CreateHandler) == before, refused);
    QVERIFY(attempt(Op::CreateHandler, 1));
}

// A creation or a schedule save whose COMMIT's answer was lost reads back
// what the server holds; when that read fails too, it is called neither done
// nor failed: the words say the server may have made it (a creation: to look
// for its alias before creating it again), and the copied recording stays.
void TestTdsFaults::commitAnswerLostAndNotReadBack_data()
{
    QTest::addColumn<Op>("op");
    QTest::addColumn<QString>("readBack");
    // Each read back from the table written, so that it waits for a COMMIT still under way.
    QTest::newRow("creation") << Op::CreateHandler << "FROM CallHandler WITH (READCOMMITTEDLOCK) WHERE CallHandlerObjectID";
    QTest::newRow("name lookup handler creation")
        << Op::CreateNameLookup << "FROM NameLookupHandler WITH (READCOMMITTEDLOCK) WHERE NameLookupHandlerObjectID";
    QTest::newRow("interview handler creation")
        << Op::CreateInterviewer << "FROM InterviewHandler WITH (READCOMMITTEDLOCK) WHERE InterviewHandlerObjectID";
    QTest::newRow("schedule") << Op::SaveSchedule << "FROM Schedule WITH (READCOMMITTEDLOCK) WHERE DisplayName";
}

void TestTdsFaults::commitAnswerLostAndNotReadBack()
{
    QFETCH(Op, op);
    QFETCH(QString, readBack);
    QVERIFY(start());
    const QString before = stored(op);
    tds().addFault({Fault::Kind::CutAfter, QStringLiteral("COMMIT")});
    tds().addFault({Fault::Kind::LockTimeout, readBack});
    QVERIFY(!attempt(op, 0));
    QCOMPARE(tds().faultsHit(), 2);
    QVERIFY(stored(op) != before); // the server kept it
    if (op == Op::SaveSchedule) {
        QCOMPARE(m_scheduleSave, ScheduleSave::InDoubt);
        QVERIFY2(m_scheduleError.contains(writeInDoubtText(), Qt::CaseInsensitive), qPrintable(m_scheduleError));
        // Save pressed again finds the server holding what it asks.
        auto &[row, days] = m_scheduleAsked;
        const QString kept = stored(op);
        platform::DbError error;
        QCOMPARE(saveSchedule(ctx(), row, days, row.observesHolidays(), &error), ScheduleSave::Saved);
        QCOMPARE(stored(op), kept);
        return;
    }
    QCOMPARE(copies(0).size(), op == Op::CreateHandler ? 1 : 0);
    const QStringList failed = logLines(ctx(), QStringLiteral("FAILED_ADD_NEW"));
    QCOMPARE(failed.size(), 1);
    QCOMPARE(shown().size(), 1);
    for (const QString &told : {shown()[0], failed[0]})
        QVERIFY2(told.contains(QStringLiteral("may have been created. Look for its alias \"Copy0\" before creating it again")),
                 qPrintable(told));
}

// A COMMIT whose answer was lost and that the server did not keep, while
// another client made an object of the same alias: the new object is looked
// for by its own ObjectID, so the creation failed and its copies go.
void TestTdsFaults::commitNotKeptWhileAnotherTookTheAlias()
{
    QVERIFY(start());
    Fault cut{Fault::Kind::CutAtCommit, QStringLiteral("COMMIT")};
    cut.meanwhile = QStringLiteral("INSERT INTO CallHandler (Alias, TextName) VALUES ('Copy0', 'Copy 0')");
    tds().addFault(cut);
    QVERIFY(!attempt(Op::CreateHandler, 0));
    QCOMPARE(tds().faultsHit(), 1);
    QCOMPARE(test::storedRow(ctx(), QStringLiteral("SELECT COUNT(*) FROM CallHandler WHERE Alias = ?"), {QStringLiteral("Copy0")}),
             QStringLiteral("1"));
    QCOMPARE(copies(0), QStringList{});
    QCOMPARE(logLines(ctx(), QStringLiteral("FAILED_ADD_NEW")).size(), 1);
    QCOMPARE(logLines(ctx(), QStringLiteral("ADD_NEW")), QStringList{});
}

// A routing change saved whose destination's name cannot be read after the
// write (a deadlock victim there) is saved and audited so; nothing says it failed.
void TestTdsFaults::routingChangeWhoseNameCannotBeRead()
{
    QVERIFY(start());
    const QString before = stored(Op::RouteKey);
    // The first is the check, before the write, that the destination is still there.
    tds().addFault({Fault::Kind::Deadlock, QStringLiteral("FROM vw_CallHandler WHERE CallHandlerObjectID ="), 1});
    QVERIFY(attempt(Op::RouteKey, 1));
    QCOMPARE(tds().faultsHit(), 1);
    QCOMPARE(shown(), QStringList{});
    QVERIFY(stored(Op::RouteKey) != before);
    const QString audit = test::auditLines(ctx()).value(0);
    QVERIFY2(audit.startsWith(QStringLiteral("UPDATE,")) && audit.endsWith(ids::Operator), qPrintable(audit));
    QVERIFY(test::logText(ctx()).contains(QStringLiteral("(error):1205 (")));
}

// An edit the server took and did not answer as made: its connection went
// after it was sent, or an error came after a result (one message says the
// server may have made it), or an error alone (the error and "Failed to
// update database"). The page and the grid show what the server holds as
// their loads read it, not the value shown before the edit.
void TestTdsFaults::pageAfterAnEditTheServerTook_data()
{
    QTest::addColumn<Fault::Kind>("kind");
    QTest::addColumn<bool>("resultFirst");
    QTest::addColumn<QStringList>("told");
    QTest::newRow("answer lost") << Fault::Kind::CutAfter << false << QStringList{writeInDoubtText()};
    QTest::newRow("an error after a result") << Fault::Kind::RowsThenError << true << QStringList{writeInDoubtText(false)};
    QTest::newRow("an error alone, the counts off")
        << Fault::Kind::RowsThenError << false
        << QStringList{QStringLiteral("(error):50000 "), QStringLiteral("Failed to update database")};
}

void TestTdsFaults::pageAfterAnEditTheServerTook()
{
    QFETCH(Fault::Kind, kind);
    QFETCH(bool, resultFirst);
    QFETCH(QStringList, told);
    test::MainWindowFixture f;
    QVERIFY(f.start(true));
    if (resultFirst)
        QVERIFY(rowsFirst(f.server->ctx(), {QStringLiteral("sp_ModifyCallHandler")}));
    f.window->findChild<QTabWidget *>(QStringLiteral("TabTreeGrid"))->setCurrentIndex(1);
    f.window->findChild<QComboBox *>(QStringLiteral("cmbShowObjectType"))->setCurrentIndex(0);
    auto *grid = f.window->findChild<QTableView *>(QStringLiteral("gridObjects"));
    grid->setCurrentIndex(grid->model()->index(f.window->gridModel().rowOfObject(ids::Sales), 0));
    auto *box = f.window->findChild<platform::ValidatingLineEdit *>(QStringLiteral("txtHandlerProfileDisplayName"));
    QCOMPARE(box->text(), QStringLiteral("Sales"));
    f.server->tds()->addFault({kind, QStringLiteral("EXEC [sp_ModifyCallHandler]")});

    QVERIFY(typeInto(box, QStringLiteral("Sales East")));
    grid->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(box->text(), QStringLiteral("Sales East"));
    QCOMPARE(f.server->tds()->faultsHit(), 1);
    const QStringList shown = f.seams->messages->texts();
    QCOMPARE(shown.size(), told.size());
    for (qsizetype i = 0; i < told.size(); ++i)
        QVERIFY2(shown[i].contains(told[i], Qt::CaseInsensitive), qPrintable(shown.join(u'\n')));
    const QStringList failed = logLines(f.server->ctx(), QStringLiteral("FAILED_UPDATE"));
    QVERIFY2(failed.size() == 1 && failed[0].contains(QStringLiteral(", TextName, Sales East")), qPrintable(failed.join(u'\n')));
    QTRY_COMPARE(grid->model()->index(f.window->gridModel().rowOfObject(ids::Sales), 0).data().toString(),
                 QStringLiteral("Sales East"));
    QCOMPARE(box->text(), QStringLiteral("Sales East"));
    f.stop();
}

// Text the database's code page cannot hold is never sent: the driver would
// fail to convert it and leave the connection unusable. A search finds
// nothing; a creation is refused naming the characters; what follows works.
void TestTdsFaults::textOutsideTheCodePage_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("outside");
    QTest::newRow("Czech") << QStringLiteral("Dvořák") << QStringLiteral("\"ř\"");
    QTest::newRow("an emoji") << QStringLiteral("😀 desk") << QStringLiteral("\"😀\"");
    QTest::newRow("Hebrew") << QStringLiteral("שלום abc") << QStringLiteral("\"ש\", \"ל\", \"ו\", \"ם\"");
}

void TestTdsFaults::textOutsideTheCodePage()
{
    QFETCH(QString, text);
    QFETCH(QString, outside);
    QVERIFY(start());
    const int requests = tds().requestCount();
    platform::DbError error;
    const platform::Recordset found = pickerSearch(ctx(), PickerKind::CallHandler, SearchBy::DisplayName, text, &error);
    QVERIFY(found.isOpen());
    QCOMPARE(found.RecordCount(), 0);
    QCOMPARE(tds().requestCount(), requests);
    QCOMPARE(shown(), QStringList{});

    const QString before = stored(Op::CreateHandler);
    QVERIFY(!createCallHandler(ctx(), {ids::CallHandlerTemplate, text, {}}));
    QCOMPARE(stored(Op::CreateHandler), before);
    QVERIFY2(shown().join(u'\n').contains(outside), qPrintable(shown().join(u'\n')));
    QCOMPARE(logLines(ctx(), QStringLiteral("FAILED_ADD_NEW")).size(), 1);

    QVERIFY(attempt(Op::DisplayName, 1));
    QCOMPARE(stored(Op::DisplayName), QStringLiteral("Sales 1"));
    QVERIFY(attempt(Op::CreateHandler, 1));
}

// The server would cut a procedure's text to its parameter's length without
// a word; the program refuses it first, naming the field and its limit: an
// nvarchar's in characters, a varchar's in bytes of the database's code page
// (the stand-in's cp1252: one a character; one it cannot hold counts one
// too, and is refused for what it is).
void TestTdsFaults::textLongerThanItsParameter_data()
{
    QTest::addColumn<QString>("type"); // of @TextName (40)
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("refused"); // "": written
    const QString bytes = QStringLiteral("@TextName is 41 bytes long in the database's code page; the server takes at most 40");
    QTest::newRow("nvarchar, 41 characters")
        << "nvarchar" << QString(41, u'N') << "@TextName is 41 characters long; the server takes at most 40";
    QTest::newRow("varchar, 40 bytes (80 in UTF-8)") << "varchar" << QString(40, u'é') << QString();
    QTest::newRow("varchar, 41 bytes") << "varchar" << QString(41, u'é') << bytes;
    QTest::newRow("varchar, 40 bytes, one outside the code page")
        << "varchar" << QStringLiteral("😀") + QString(39, u'a') << "cannot store: \"😀\"";
}

void TestTdsFaults::textLongerThanItsParameter()
{
    QFETCH(QString, type);
    QFETCH(QString, name);
    QFETCH(QString, refused);
    QVERIFY(start());
    // The stand-in declares every bounded text nvarchar: on this connection,
    // a server whose procedure takes the name as varchar.
    QVERIFY(ctx().db().execute(ctx().state().gConnectionString,
                               QStringLiteral("UPDATE INFORMATION_SCHEMA.PARAMETERS SET DATA_TYPE = ? WHERE "
                                              "SPECIFIC_NAME = 'sp_ModifyCallHandler' AND PARAMETER_NAME = '@TextName'"),
                               {type}));
    const QString before = stored(Op::DisplayName);
    const bool written = writeAndAudit(ctx(), QStringLiteral("sp_ModifyCallHandler"),
                                       {{QStringLiteral("CallHandlerObjectID"), ids::Sales, 72},
                                        {QStringLiteral("TextName"), name, 200}},
                                       {QStringLiteral("Call Handler"), QStringLiteral("salesch"),
                                        QStringLiteral("CallHandler"), QStringLiteral("salesch"), QStringLiteral("TextName")},
                                       name);
    QVERIFY2(written == refused.isEmpty() && shown().join(u'\n').contains(refused), qPrintable(shown().join(u'\n')));
    QCOMPARE(stored(Op::DisplayName), refused.isEmpty() ? name : before);
    QCOMPARE(logLines(ctx(), QStringLiteral("FAILED_UPDATE")).size(), refused.isEmpty() ? 0 : 1);
    QVERIFY(attempt(Op::DisplayName, 1));
}

// A server that takes a request and then says nothing: a time-out ends the
// wait (the connection text's, else the program's own), and the next action
// gets a working connection.
void TestTdsFaults::serverThatStopsAnswering_data()
{
    QTest::addColumn<QString>("extra");
    QTest::addColumn<int>("bound"); // seconds, generous
    QTest::newRow("3 s set in the connection text") << "Timeout=3" << 20;
    QTest::newRow("none set: the program's own") << "" << 80;
}

void TestTdsFaults::serverThatStopsAnswering()
{
    QFETCH(QString, extra);
    QFETCH(int, bound);
    test::TdsAccess access;
    access.extra = extra;
    QVERIFY(start(access));
    Fault stall{Fault::Kind::Stall, QStringLiteral("sp_ModifyCallHandler")};
    stall.seconds = 240;
    tds().addFault(stall);
    QElapsedTimer waited;
    waited.start();
    QVERIFY(!attempt(Op::DisplayName, 0));
    // The point is that it ends long before the server would have answered.
    QVERIFY2(waited.elapsed() < bound * 1000, qPrintable(QString::number(waited.elapsed())));
    QVERIFY2(shown().join(u'\n').contains(QStringLiteral("Timeout expired"), Qt::CaseInsensitive),
             qPrintable(shown().join(u'\n')));
    QVERIFY(attempt(Op::DisplayName, 1));
    QCOMPARE(stored(Op::DisplayName), QStringLiteral("Sales 1"));
}

// A call that failed may have ended its batch before the row counts were
// turned on again (a value the procedure cannot convert ends it), or its
// procedure with a transaction of its own still open (error 266): a later
// statement still counts its rows (the schedule save reads how many rows it
// changed), and a later write is committed, not held inside that transaction.
void TestTdsFaults::countsAfterAFailedCall_data()
{
    QTest::addColumn<bool>("leftOpen");
    QTest::newRow("a value the procedure cannot convert") << false;
    QTest::newRow("a transaction the procedure left open") << true;
}

void TestTdsFaults::countsAfterAFailedCall()
{
    QFETCH(bool, leftOpen);
    QVERIFY(start());
    if (leftOpen) {
        Fault open{Fault::Kind::RowsThenError, QStringLiteral("EXEC")};
        open.number = 266;
        tds().addFault(open);
    }
    QVERIFY(!UpdateValue(ctx(), QStringLiteral("sp_ModifyCallHandler"),
                         {{QStringLiteral("CallHandlerObjectID"), ids::Sales, 72},
                          leftOpen ? classProcParam(QStringLiteral("TextName"), QStringLiteral("Sales 0"), 200)
                                   : classProcParam(QStringLiteral("MaxMsgLen"), QStringLiteral("many"), 200)}));
    QCOMPARE(tds().faultsHit(), leftOpen ? 1 : 0);
    QVERIFY(!shown().isEmpty());
    QVERIFY(attempt(Op::SaveSchedule, 1));
    QVERIFY(attempt(Op::DisplayName, 1));
    QCOMPARE(stored(Op::DisplayName), QStringLiteral("Sales 1"));
}

// A connection cut while it stood idle (a server restart, a firewall) is
// found by a statement that changes nothing, before the edit goes: the edit
// is written at the first try, and once.
void TestTdsFaults::editAfterAnIdleCut()
{
    QVERIFY(start());
    QVERIFY(attempt(Op::DisplayName, 1));
    QTest::qWait(1100);
    tds().addFault({Fault::Kind::CutBefore, QString()});
    Fault second{Fault::Kind::LockTimeout, QStringLiteral("sp_ModifyCallHandler")};
    second.skip = 1; // hit only by a second sending of the edit
    tds().addFault(second);
    QVERIFY2(attempt(Op::DisplayName, 2), qPrintable(shown().join(u'\n')));
    QCOMPARE(tds().faultsHit(), 1);
    QCOMPARE(stored(Op::DisplayName), QStringLiteral("Sales 2"));
    QCOMPARE(logLines(ctx(), QStringLiteral("UPDATE")).size(), 2);
}

// A BEGIN answered with an error may have opened its transaction, and a
// COMMIT the server refused leaves it open: either way it is ended, so the
// next edit is not held, uncommitted, inside it (the row is read on another
// connection).
void TestTdsFaults::transactionEndsWithItsWork_data()
{
    QTest::addColumn<Fault::Kind>("kind");
    QTest::addColumn<QString>("match");
    QTest::newRow("BEGIN answered with an error") << Fault::Kind::RowsThenError << "BEGIN";
    QTest::newRow("COMMIT refused") << Fault::Kind::LockTimeout << "COMMIT";
}

void TestTdsFaults::transactionEndsWithItsWork()
{
    QFETCH(Fault::Kind, kind);
    QFETCH(QString, match);
    QVERIFY(start());
    const QString before = stored(Op::CreateHandler);
    tds().addFault({kind, match});
    QVERIFY(!attempt(Op::CreateHandler, 0));
    QCOMPARE(tds().faultsHit(), 1);
    QCOMPARE(stored(Op::CreateHandler), before);
    QVERIFY(attempt(Op::DisplayName, 1));
    QCOMPARE(stored(Op::DisplayName), QStringLiteral("Sales 1"));
}

// While the database's code page cannot be read, only ASCII text is sent;
// a text outside it is refused in words that say why, and the code page is
// asked again before the next such text.
void TestTdsFaults::codePageNotRead()
{
    QVERIFY(start());
    Fault unread{Fault::Kind::LockTimeout, QStringLiteral("COLLATIONPROPERTY")};
    unread.times = 0;
    tds().addFault({Fault::Kind::CutBefore, QString()}); // the next request, on a new connection then
    tds().addFault(unread);
    QVERIFY(attempt(Op::DisplayName, 1));
    QCOMPARE(stored(Op::DisplayName), QStringLiteral("Sales 1"));
    const QString why = QStringLiteral("the database's code page could not be read");
    const QString before = stored(Op::CreateHandler);
    QVERIFY(!createCallHandler(ctx(), {ids::CallHandlerTemplate, QStringLiteral("Dvořák"), {}}));
    QCOMPARE(stored(Op::CreateHandler), before);
    QVERIFY2(shown().join(u'\n').contains(why), qPrintable(shown().join(u'\n')));
    platform::DbError error;
    QVERIFY(!pickerSearch(ctx(), PickerKind::CallHandler, SearchBy::DisplayName, QStringLiteral("Müller"), &error).isOpen());
    QVERIFY2(error.description.contains(why), qPrintable(error.description));

    tds().clearFaults();
    QVERIFY(pickerSearch(ctx(), PickerKind::CallHandler, SearchBy::DisplayName, QStringLiteral("Müller"), &error).isOpen());
}

// A server that takes the connection and never answers the login: the
// login gives up at its own time-out, and says the connection went.
void TestTdsFaults::loginNeverAnswered()
{
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    platform::ServerProfile profile;
    profile.mainDatabase = QStringLiteral("odbc:Driver=FreeTDS;Server=127.0.0.1;Port=%1;Database=TolvaDb;UID=tolva;"
                                          "PWD=tolva;TDS_Version=7.4")
                               .arg(silent.serverPort());
    platform::Database db(profile);
    QElapsedTimer waited;
    waited.start();
    platform::DbError error;
    QVERIFY(!db.open(QStringLiteral("Initial Catalog=TolvaDb"), QStringLiteral("SELECT 1"), {}, &error).isOpen());
    QVERIFY(error.lost);
    // Ended by the login's own time-out (15 s), not by the driver's far longer one.
    QVERIFY2(waited.elapsed() < 45000, qPrintable(QString::number(waited.elapsed())));
}

namespace {

// A login that gets no answer gives up after a second: the rows count logins, not seconds.
void loginsGiveUpAtOnce(test::MainWindowFixture &f)
{
    platform::ConnectionTiming timing;
    timing.loginTimeout = 1;
    f.server->ctx().db().setTiming(timing);
}

// Shows the object `id` of a grid kind through the window's grid, as a click on its row does.
bool showInGrid(test::MainWindowFixture &f, int kind, const QString &id)
{
    f.window->findChild<QTabWidget *>(QStringLiteral("TabTreeGrid"))->setCurrentIndex(1);
    f.window->findChild<QComboBox *>(QStringLiteral("cmbShowObjectType"))->setCurrentIndex(kind);
    auto *grid = f.window->findChild<QTableView *>(QStringLiteral("gridObjects"));
    const int row = f.window->gridModel().rowOfObject(id);
    grid->setCurrentIndex(grid->model()->index(row, 0));
    return row >= 0 && !f.window->CurrentlySelectedObject().ObjectID.isEmpty();
}

} // namespace

// A page load whose connection is lost half way, the server then taking no
// login, or whose read gets no answer: the load stops at the read that met
// it, with one message and one login's or statement's wait, whatever else
// the page would have read, and what it did not read stays disabled; the
// next load, once the server answers again, reads it all. Also while the
// box runs an event loop of its own, as a real one does. A read chosen as a
// deadlock's victim is no loss: it is told and the load goes on.
void TestTdsFaults::pageLoadMeetsTheLoss_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("match");
    QTest::addColumn<Fault::Kind>("fault");
    QTest::addColumn<bool>("modal");
    const QString menu = QStringLiteral("FROM vw_MenuEntry WHERE ParentObjectID");
    const QString owner = QStringLiteral("AS Step");
    const QString destinations = QStringLiteral("AS Kind");
    const auto cut = Fault::Kind::CutBefore;
    QTest::newRow("call handler, cut at its one-key menu") << 0 << ids::Sales << ids::Operator << menu << cut << false;
    QTest::newRow("call handler, a real box up") << 0 << ids::Sales << ids::Operator << menu << cut << true;
    QTest::newRow("call handler, no answer to its one-key menu")
        << 0 << ids::Sales << ids::Operator << menu << Fault::Kind::Stall << false;
    QTest::newRow("call handler, a deadlock at its one-key menu")
        << 0 << ids::Sales << ids::Operator << menu << Fault::Kind::Deadlock << false;
    QTest::newRow("call handler, cut at its destinations") << 0 << ids::Sales << ids::Operator << destinations << cut << false;
    // Looked up ahead with no error asked for: the box still says why, the driver's time-out.
    QTest::newRow("call handler, no answer to its destinations")
        << 0 << ids::Sales << ids::Operator << destinations << Fault::Kind::Stall << false;
    QTest::newRow("call handler, cut at its owner") << 0 << ids::Sales << ids::Operator << owner << cut << false;
    QTest::newRow("subscriber, cut at its one-key menu")
        << 1 << ids::AliceAdminHandler << ids::BobSalesHandler << menu << cut << false;
    QTest::newRow("interview handler, cut at its owner") << 2 << ids::Survey << ids::FeedbackInterview << owner << cut << false;
    QTest::newRow("name lookup handler, cut at its owner, its search list after it")
        << 3 << ids::CompanyDirectory << ids::SalesDirectory << owner << cut << false;
    QTest::newRow("name lookup handler, cut at its exits")
        << 3 << ids::SalesDirectory << ids::CompanyDirectory << destinations << cut << false;
}

void TestTdsFaults::pageLoadMeetsTheLoss()
{
    QFETCH(int, kind);
    QFETCH(QString, before);
    QFETCH(QString, shown);
    QFETCH(QString, match);
    QFETCH(Fault::Kind, fault);
    QFETCH(bool, modal);
    test::MainWindowFixture f;
    test::TdsAccess access;
    access.extra = QStringLiteral("Timeout=1");
    QVERIFY(f.start(false, access));
    loginsGiveUpAtOnce(f);
    QVERIFY(showInGrid(f, kind, before));
    f.seams->messages->shown.clear(); // the sample's own faults, met on the way
    test::tds::TdsServer &tds = *f.server->tds();
    Fault lost{fault, match};
    lost.seconds = 60;
    tds.addFault(lost);
    const bool cut = fault == Fault::Kind::CutBefore;
    tds.setLoginsAnswered(!cut);
    f.seams->messages->modal = modal;

    showInGrid(f, kind, shown);
    QCOMPARE(tds.faultsHit(), 1);
    QCOMPARE(tds.loginsUnanswered(), cut ? 1 : 0);
    QCOMPARE(tds.cancels(), fault == Fault::Kind::Stall ? 1 : 0);
    const QStringList told = f.seams->messages->texts();
    QVERIFY2(told.size() == 1 && (fault != Fault::Kind::Stall || told[0].contains(QStringLiteral("Timeout expired"))),
             qPrintable(told.join(u'\n')));
    // A page the load did not reach stays disabled, then fills on a good load.
    static const char *const unreached[] = {"pageHandlerMessages", "pageSubscriberUserInput",
                                            "pageInterviewerQuestions", "pageDirectoryHandlerCallerInput"};
    QWidget *rest = f.window->findChild<QWidget *>(QString::fromLatin1(unreached[kind]));
    QVERIFY(rest);
    QCOMPARE(rest->isEnabled(), fault == Fault::Kind::Deadlock);
    // An owner, recipient or search list the loss left unread shows empty,
    // not as none or "Invalid Link", and it cannot be changed, until a good load.
    static const std::vector<std::pair<const char *, const char *>> owners[] = {
        {{"txtHandlerProfileOwner", "cmdHandlerChangeOwner"}},
        {},
        {{"txtInterviewerOwner", "cmdInterviewerProfileSetOwner"},
         {"txtInterviewerRecipient", "cmdInterviewerProfileSetRecipient"}},
        {{"txtDirectoryHandlerOwner", "cmdChangeDirectoryHandlerOwner"},
         {"txtDirectoryHandlerSearchInDL", "cmdDirectoryHandlerSearchInDL"}}};
    // Read: usable (and named, unless `any`); unread: empty, neither usable.
    const auto ownersRead = [&](bool read, bool any = false) {
        for (const auto &[boxName, changeName] : owners[kind]) {
            const auto *box = f.window->findChild<QLineEdit *>(QString::fromLatin1(boxName));
            const auto *change = f.window->findChild<QPushButton *>(QString::fromLatin1(changeName));
            if (!box || !change || (!any && box->text().isEmpty() == read) || box->isEnabled() != read
                || change->isEnabled() != read)
                return false;
        }
        return true;
    };
    const bool atTheOwner = match == QLatin1String("AS Step");
    QVERIFY(!atTheOwner || ownersRead(false));

    tds.setLoginsAnswered(true);
    QVERIFY(showInGrid(f, kind, before));
    QVERIFY(!atTheOwner || ownersRead(true, true)); // whether it has any or not
    f.seams->messages->shown.clear();
    QVERIFY(showInGrid(f, kind, shown));
    QVERIFY2(f.seams->messages->texts().isEmpty(), qPrintable(f.seams->messages->texts().join(u'\n')));
    QVERIFY(rest->isEnabled());
    QVERIFY(!atTheOwner || ownersRead(true));
    f.stop();
}

// The window's actions whose reads meet a lost server, then taking no
// login: a tree built again and its root's page, Expand all, a node opened
// by hand, the grid switched to another kind and its first row's page each
// wait for one login and say so once.
void TestTdsFaults::windowActionMeetsTheLoss_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("match");
    QTest::addColumn<QString>("typed"); // a name left in the root's box
    QTest::addColumn<int>("boxes");
    QTest::addColumn<int>("logins");
    QTest::newRow("Reload") << "mnuReload" << "RuleKind" << "" << 1 << 1;
    QTest::newRow("Expand all nodes") << "ExpandAllNodes" << "" << "" << 1 << 1; // its first read, of whatever it reads ahead
    QTest::newRow("a node opened") << "" << "RuleKind" << "" << 1 << 1;
    QTest::newRow("the grid's kind") << "grid" << "as Junk" << "" << 1 << 1;
    // The name's write is part of the Reload: the error and "Failed to update database", then nothing more.
    QTest::newRow("Reload with a name in its box") << "mnuReload" << "" << "Night Desk" << 2 << 1;
    // A name in doubt on the way out: its message, and no page read after it.
    QTest::newRow("Exit with a name in its box") << "mnuExit" << "EXEC [sp_ModifyCallHandler]" << "Night Desk" << 1 << 0;
}

void TestTdsFaults::windowActionMeetsTheLoss()
{
    QFETCH(QString, command);
    QFETCH(QString, match);
    QFETCH(QString, typed);
    QFETCH(int, boxes);
    QFETCH(int, logins);
    test::MainWindowFixture f;
    QVERIFY(f.start(!typed.isEmpty()));
    loginsGiveUpAtOnce(f);
    test::tds::TdsServer &tds = *f.server->tds();
    if (!typed.isEmpty()) {
        auto *name = f.window->findChild<platform::ValidatingLineEdit *>(QStringLiteral("txtHandlerProfileDisplayName"));
        QVERIFY(typeInto(name, typed));
        f.seams->messages->shown.clear();
    }
    tds.addFault({Fault::Kind::CutBefore, match});
    tds.setLoginsAnswered(false);
    RoutingTree &tree = f.window->routingTree();
    platform::OutlineNode *sales = test::link(tree, tree.ATTree().root(), QStringLiteral("1"));
    if (command.isEmpty())
        QVERIFY(!tree.openRow(sales));
    else if (command == QLatin1String("grid"))
        f.window->findChild<QComboBox *>(QStringLiteral("cmbShowObjectType"))->setCurrentIndex(1);
    else
        f.window->findChild<QAction *>(command)->trigger();
    QTest::qWait(50); // whatever a zero-time timer would still run
    QCOMPARE(tds.faultsHit(), 1);
    QCOMPARE(tds.loginsUnanswered(), logins);
    QVERIFY2(f.seams->messages->texts().size() == boxes, qPrintable(f.seams->messages->texts().join(u'\n')));
    f.stop();
}

// A name whose write is cut, left by Tab or by a click on another row of
// the grid, each box a real one: the change and the page it loads again
// meet the lost server once (one message, one login's wait), and the grid
// keeps its rows rather than wait for it again. A click is a second action:
// the row clicked loads its page, meeting the server on its own.
void TestTdsFaults::changeMeetsTheLossOnce_data()
{
    QTest::addColumn<bool>("byClick");
    QTest::addColumn<Fault::Kind>("fault");
    QTest::addColumn<bool>("loginsAnswered");
    QTest::addColumn<int>("boxes");
    QTest::addColumn<int>("logins");
    QTest::newRow("left by Tab, in doubt, then no login") << false << Fault::Kind::CutAfter << false << 1 << 1;
    QTest::newRow("left by a click, cut at the write") << true << Fault::Kind::CutBefore << true << 1 << 0;
    QTest::newRow("left by a click, in doubt, then no login") << true << Fault::Kind::CutAfter << false << 2 << 2;
}

void TestTdsFaults::changeMeetsTheLossOnce()
{
    QFETCH(bool, byClick);
    QFETCH(Fault::Kind, fault);
    QFETCH(bool, loginsAnswered);
    QFETCH(int, boxes);
    QFETCH(int, logins);
    test::MainWindowFixture f;
    QVERIFY(f.start(true));
    loginsGiveUpAtOnce(f);
    QVERIFY(showInGrid(f, 0, ids::Sales));
    auto *grid = f.window->findChild<QTableView *>(QStringLiteral("gridObjects"));
    const auto gridName = [&](const QString &id) {
        return grid->model()->index(f.window->gridModel().rowOfObject(id), 0).data().toString();
    };
    auto *box = f.window->findChild<platform::ValidatingLineEdit *>(QStringLiteral("txtHandlerProfileDisplayName"));
    QVERIFY(typeInto(box, QStringLiteral("Doubt Desk")));
    f.seams->messages->shown.clear();
    f.seams->messages->modal = true;
    test::tds::TdsServer &tds = *f.server->tds();
    tds.addFault({fault, QStringLiteral("EXEC [sp_ModifyCallHandler]")});
    tds.setLoginsAnswered(loginsAnswered);

    if (byClick)
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualRect(grid->model()->index(f.window->gridModel().rowOfObject(ids::Operator), 0)).center());
    else
        QTest::keyClick(box, Qt::Key_Tab);
    QTest::qWait(50); // whatever a zero-time timer would still run
    QCOMPARE(tds.faultsHit(), 1);
    QCOMPARE(tds.loginsUnanswered(), logins);
    const QStringList told = f.seams->messages->texts();
    QVERIFY2(told.size() == boxes && told[0].contains(writeInDoubtText(), Qt::CaseInsensitive), qPrintable(told.join(u'\n')));
    // The click lands on the row aimed at, whose page shows when the server answers.
    const QString aimed = byClick ? ids::Operator : ids::Sales;
    QCOMPARE(grid->currentIndex().row(), f.window->gridModel().rowOfObject(aimed));
    if (loginsAnswered)
        QCOMPARE(f.window->CurrentlySelectedObject().ObjectID, aimed);
    else {
        QCOMPARE(gridName(ids::Sales), QStringLiteral("Sales"));
        // The page the change loaded again stopped at the loss: what it did not read stays disabled.
        if (!byClick)
            QVERIFY(!f.window->findChild<QWidget *>(QStringLiteral("pageHandlerMessages"))->isEnabled());
    }
    f.stop();
}

// Lock all keys whose second key's write is cut, or gets no answer in time,
// and every one after it: one message names the key in doubt and the keys
// not sent, every key has its line, and the page shows what the server holds.
void TestTdsFaults::lockAllKeysAfterACut_data()
{
    QTest::addColumn<Fault::Kind>("kind");
    QTest::addColumn<QString>("match");
    QTest::addColumn<QString>("why"); // as the message and the lines say it
    QTest::newRow("cut") << Fault::Kind::CutBefore << "sp_ModifyMenuEntry"
                         << QStringLiteral("the connection to the database was lost");
    QTest::newRow("no answer in time") << Fault::Kind::Stall << "sp_ModifyMenuEntry"
                                       << QStringLiteral("the server did not answer within 3 seconds");
    // The first key's parameter look-up is cut, and no new connection can be made: nothing is sent.
    QTest::newRow("no login") << Fault::Kind::CutBefore << "INFORMATION_SCHEMA"
                              << QStringLiteral("the connection to the database could not be made");
}

void TestTdsFaults::lockAllKeysAfterACut()
{
    QFETCH(Fault::Kind, kind);
    QFETCH(QString, match);
    QFETCH(QString, why);
    const bool noLogin = match == QLatin1String("INFORMATION_SCHEMA");
    test::MainWindowFixture f;
    QVERIFY(f.start(false, {QStringLiteral("7.4"), {}, QStringLiteral("Timeout=3")}));
    loginsGiveUpAtOnce(f);
    QVERIFY(showInGrid(f, 0, ids::Sales));
    auto *keys = f.window->findChild<KeyGridWidget *>(QStringLiteral("gridHandlerKeys"));
    for (int row = KeyGridWidget::kFirstKeyRow; row <= KeyGridWidget::kLastKeyRow; ++row)
        QVERIFY(!keys->isLocked(row));
    Fault cut{kind, match};
    cut.seconds = 20; // a stall the attention ends
    cut.skip = noLogin ? 0 : 1;
    cut.times = noLogin ? 1 : 0;
    test::tds::TdsServer &tds = *f.server->tds();
    tds.addFault(cut);
    tds.setLoginsAnswered(!noLogin);

    auto *lockAll = f.window->findChild<QPushButton *>(QStringLiteral("cmdCallHandlerLockAllKeys"));
    test::reveal(lockAll);
    QTest::mouseClick(lockAll, Qt::LeftButton);
    QCOMPARE(tds.faultsHit(), 1);
    QCOMPARE(tds.loginsUnanswered(), noLogin ? 1 : 0);
    const QStringList told = f.seams->messages->texts();
    QString doubt = why + (noLogin ? QStringLiteral(" (") : QStringLiteral(" after the change was sent"));
    doubt[0] = doubt[0].toUpper();
    const QString notSent = QStringLiteral("Not sent, so not locked: keys %1 2, 3, 4, 5, 6, 7, 8, 9, *, #.")
                                .arg(noLogin ? QStringLiteral("0, 1,") : QString());
    QVERIFY2(told.size() == 1 && told[0].startsWith(noLogin ? doubt : QStringLiteral("Key 1: ") + doubt)
                 && told[0].endsWith(notSent.simplified()),
             qPrintable(told.join(u'\n')));
    AppContext &ctx = f.server->ctx();
    QCOMPARE(logLines(ctx, QStringLiteral("UPDATE")).size(), noLogin ? 0 : 1);
    const QStringList failed = logLines(ctx, QStringLiteral("FAILED_UPDATE"));
    QCOMPARE(failed.size(), noLogin ? 12 : 11);
    if (!noLogin)
        QVERIFY2(failed[0].contains(why + QStringLiteral(" after the change was sent")), qPrintable(failed[0]));
    for (const QString &line : failed.mid(noLogin ? 0 : 1))
        QVERIFY2(line.contains(QStringLiteral("True (not sent: %1)").arg(why)), qPrintable(line));
    // As the server holds them: the first key locked, the one in doubt not (its request was cut or cancelled before it ran).
    for (int row = KeyGridWidget::kFirstKeyRow; row <= KeyGridWidget::kLastKeyRow; ++row)
        QCOMPARE(keys->isLocked(row), !noLogin && row == KeyGridWidget::kFirstKeyRow);
    f.stop();
}

// A connection that stops answering while it stands idle (a host that
// froze, a path that drops packets): the check before the next request
// gives up within its own limit (the connection text's Timeout when that is
// lower), and the request goes, once, on a new connection at the first try.
void TestTdsFaults::connectionThatStopsAnswering_data()
{
    QTest::addColumn<Op>("op");
    QTest::addColumn<QString>("extra");
    QTest::newRow("an edit") << Op::DisplayName << QString();
    QTest::newRow("a node opened") << Op::OpenNode << QString();
    // The check answered after the text's limit, before the program's own: only the lower gives it up.
    QTest::newRow("an edit, the connection text's Timeout lower") << Op::DisplayName << QStringLiteral("Timeout=2");
}

void TestTdsFaults::connectionThatStopsAnswering()
{
    QFETCH(Op, op);
    QFETCH(QString, extra);
    platform::ConnectionTiming timing;
    timing.checkTimeout = extra.isEmpty() ? 1 : 20;
    timing.idleBeforeWriteCheckMs = 100;
    timing.idleBeforeReadCheckMs = 100;
    QVERIFY(start({QStringLiteral("7.4"), {}, extra}, timing));
    QVERIFY(attempt(op, 1));
    QTest::qWait(200);
    Fault quiet{extra.isEmpty() ? Fault::Kind::Silence : Fault::Kind::Stall, QString()};
    quiet.seconds = 8;
    tds().addFault(quiet);
    QElapsedTimer waited;
    waited.start();
    QVERIFY2(attempt(op, 2), qPrintable(shown().join(u'\n')));
    // Within the check's limit (twice, with the driver's wait for its cancel), not the statements' 30 s.
    QVERIFY2(waited.elapsed() < 20000, qPrintable(QString::number(waited.elapsed())));
    QCOMPARE(tds().faultsHit(), 1);
    QCOMPARE(tds().cancels(), 1); // the check's, and nothing of the request
    QCOMPARE(shown(), QStringList{});
    if (op == Op::DisplayName) {
        QCOMPARE(stored(op), QStringLiteral("Sales 2"));
        QCOMPARE(logLines(ctx(), QStringLiteral("UPDATE")).size(), 2);
    }
}

// The BEGIN of a save opens writes that are never sent again: it is checked
// after the writes' short idle, though reads would not be checked yet.
void TestTdsFaults::transactionAfterSilenceCheckedAsAWrite()
{
    platform::ConnectionTiming timing;
    timing.checkTimeout = 1;
    timing.statementTimeout = 2;
    timing.idleBeforeWriteCheckMs = 100;
    QVERIFY(start({}, timing));
    platform::DbError error;
    auto rows = readSchedules(ctx(), &error);
    QVERIFY(rows && !rows->isEmpty());
    ScheduleRow &row = rows->first();
    auto days = row.dayMasks();
    days[0].flip(0);
    QTest::qWait(200);
    tds().addFault({Fault::Kind::Silence, QString()});
    QCOMPARE(saveSchedule(ctx(), row, days, row.observesHolidays(), &error), ScheduleSave::Saved);
    QCOMPARE(tds().cancels(), 1); // the check's
    QCOMPARE(shown(), QStringList{});
}

// The subscriber page's wide read, its answer cut half way through its
// bytes: the driver reports the cut before a row of it is handed on, so the
// read runs once more on a new connection, as after a cut before it, and the
// page loads with nothing told.
void TestTdsFaults::pageReadCutOnTheWire()
{
    test::MainWindowFixture f;
    QVERIFY(f.start());
    test::tds::TdsServer &tds = *f.server->tds();
    const platform::Database &db = f.server->ctx().db();
    QWidget *lastLoaded = f.window->findChild<QWidget *>(QStringLiteral("pageSubscriberUserInput"));
    // The reads of a load whose subscriber read meets the fault; -1: the page did not load.
    const auto readsToShow = [&](Fault::Kind kind) -> qint64 {
        if (!showInGrid(f, 1, ids::AliceAdminHandler))
            return -1;
        tds.addFault({kind, QStringLiteral("FROM vw_Subscriber WHERE")});
        f.seams->messages->shown.clear();
        const quint64 before = db.queryCount();
        const bool loaded = showInGrid(f, 1, ids::BobSalesHandler) && lastLoaded->isEnabled();
        return loaded ? qint64(db.queryCount() - before) : -1;
    };
    const qint64 cutBefore = readsToShow(Fault::Kind::CutBefore);
    QVERIFY(cutBefore > 0);
    QCOMPARE(readsToShow(Fault::Kind::CutInRows), cutBefore);
    QCOMPARE(tds.faultsHit(), 2);
    QVERIFY2(f.seams->messages->texts().isEmpty(), qPrintable(f.seams->messages->texts().join(u'\n')));
    f.stop();
}

// A change on a connection that stopped answering while it stood idle for
// more than the writes' short while, though not the reads' minute: its
// first request, a read (the procedure's first parameter look-up, the rule
// read before it is written), is the check, and the change goes at the first
// try on a new connection, with no message.
void TestTdsFaults::changeAfterSilenceGoesAtOnce_data()
{
    QTest::addColumn<QString>("control");
    QTest::newRow("a name, the procedure's first call") << "txtHandlerProfileDisplayName";
    QTest::newRow("a transfer rule switched on") << "chkHandlerTransferEnabled(1)";
}

void TestTdsFaults::changeAfterSilenceGoesAtOnce()
{
    QFETCH(QString, control);
    test::MainWindowFixture f;
    test::TdsAccess access;
    access.extra = QStringLiteral("Timeout=1");
    QVERIFY(f.start(true, access));
    platform::ConnectionTiming timing;
    timing.idleBeforeWriteCheckMs = 100;
    f.server->ctx().db().setTiming(timing);
    QVERIFY(showInGrid(f, 0, ids::Sales));
    QWidget *changed = f.window->findChild<QWidget *>(control);
    test::reveal(changed);
    f.seams->messages->shown.clear();
    QTest::qWait(200);
    test::tds::TdsServer &tds = *f.server->tds();
    tds.addFault({Fault::Kind::Silence, QString()});
    if (auto *box = qobject_cast<QLineEdit *>(changed)) {
        QVERIFY(typeInto(box, QStringLiteral("Quiet Desk")));
        QTest::keyClick(box, Qt::Key_Tab);
    } else {
        QTest::mouseClick(changed, Qt::LeftButton, {}, QPoint(5, changed->height() / 2));
    }
    QCOMPARE(tds.faultsHit(), 1);
    QCOMPARE(tds.cancels(), 1); // the check's
    QVERIFY2(f.seams->messages->texts().isEmpty(), qPrintable(f.seams->messages->texts().join(u'\n')));
    QCOMPARE(logLines(f.server->ctx(), QStringLiteral("UPDATE")).size(), 1);
    f.stop();
}

// Lock all keys that the server answers with an error at every key: each
// key's messages, then the page loaded once, not once per key inside the
// next key's box.
void TestTdsFaults::lockAllKeysRefusedReloadsOnce()
{
    test::MainWindowFixture f;
    QVERIFY(f.start());
    test::tds::TdsServer &tds = *f.server->tds();
    // Counts the page's reads of its handler, without a wait: a page load's worth first.
    Fault handlerRead{Fault::Kind::Stall, QStringLiteral("FROM vw_CallHandler WHERE CallHandlerObjectID")};
    handlerRead.times = 0;
    tds.addFault(handlerRead);
    QVERIFY(showInGrid(f, 0, ids::Operator));
    const int before = tds.faultsHit();
    QVERIFY(showInGrid(f, 0, ids::Sales));
    const int pageLoad = tds.faultsHit() - before;
    QVERIFY(pageLoad > 0);
    f.seams->messages->shown.clear();
    f.seams->messages->modal = true;
    Fault refused{Fault::Kind::RowsThenError, QStringLiteral("sp_ModifyMenuEntry")};
    refused.times = 0;
    tds.addFault(refused);
    auto *lockAll = f.window->findChild<QPushButton *>(QStringLiteral("cmdCallHandlerLockAllKeys"));
    test::reveal(lockAll);
    QTest::mouseClick(lockAll, Qt::LeftButton);
    QTest::qWait(50);
    const int keys = KeyGridWidget::kLastKeyRow - KeyGridWidget::kFirstKeyRow + 1;
    QCOMPARE(logLines(f.server->ctx(), QStringLiteral("FAILED_UPDATE")).size(), keys);
    QCOMPARE(f.seams->messages->texts().count(QStringLiteral("Failed to update database")), keys);
    QCOMPARE(tds.faultsHit() - before - pageLoad, keys + pageLoad);
    f.stop();
}

// Create Copy whose Create meets a lost server, then taking no login: the
// creation's one message and login's wait, and no listing of the grid after
// the dialog, which would only wait for the server again.
void TestTdsFaults::createCopyMeetsTheLossOnce()
{
    test::MainWindowFixture f;
    QVERIFY(f.start());
    loginsGiveUpAtOnce(f);
    QVERIFY(showInGrid(f, 0, ids::Sales));
    f.window->gridObjects_MouseDown(f.window->gridModel().rowOfObject(ids::Sales), QPoint(20, 20));
    f.window->findChild<QMenu *>(QStringLiteral("mnuPopUpCreatecopy"))->close();
    f.seams->messages->shown.clear();
    f.seams->messages->modal = true;
    test::tds::TdsServer &tds = *f.server->tds();
    QTimer::singleShot(0, f.window.get(), [&tds] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        tds.addFault({Fault::Kind::CutBefore, QString()});
        tds.setLoginsAnswered(false);
        dialog->findChild<QLineEdit *>(QStringLiteral("txtHandlerName"))->setText(QStringLiteral("Copy Desk"));
        dialog->findChild<QPushButton *>(QStringLiteral("cmdCreateHandler"))->click();
        if (dialog->isVisible())
            dialog->reject();
    });
    f.window->findChild<QAction *>(QStringLiteral("mnuCreateCopy"))->trigger();
    QCOMPARE(tds.faultsHit(), 1);
    QCOMPARE(tds.loginsUnanswered(), 1);
    QVERIFY2(f.seams->messages->texts().size() == 1, qPrintable(f.seams->messages->texts().join(u'\n')));
    f.stop();
}

// What decides whether a read runs once more: never after a time-out (the
// server may only be slow), never once a row of it was handed on.
void TestTdsFaults::readNeverSentAgain_data()
{
    QTest::addColumn<Fault::Kind>("kind");
    QTest::newRow("timed out") << Fault::Kind::Stall;
    QTest::newRow("cut after some rows") << Fault::Kind::CutInRows;
}

void TestTdsFaults::readNeverSentAgain()
{
    QFETCH(Fault::Kind, kind);
    platform::ConnectionTiming timing;
    timing.statementTimeout = 1;
    QVERIFY(start({}, timing));
    const QString sql = QStringLiteral("SELECT * FROM vw_MenuEntry ORDER BY MenuEntryObjectID");
    const auto read = [&](platform::DbError &error) {
        int rows = 0;
        const bool whole = ctx().db().forEachRow(ctx().state().gConnectionString, sql, {},
                                                 [&rows](const QVariantList &) { ++rows; }, &error);
        return whole ? rows : -1 - rows;
    };
    platform::DbError error;
    const int all = read(error);
    QVERIFY(all > 100);
    Fault fault{kind, QStringLiteral("FROM vw_MenuEntry ORDER BY")};
    fault.times = 0;
    fault.seconds = 60;
    tds().addFault(fault);
    const int handed = -1 - read(error);
    // A cut on the wire hands on the rows of the whole packets before it (the answer spans several).
    QVERIFY2(handed < all && (handed > 0) == (kind == Fault::Kind::CutInRows), qPrintable(QString::number(handed)));
    QCOMPARE(tds().faultsHit(), 1);
    QVERIFY(error.lost);
    QCOMPARE(error.timedOutAfter, kind == Fault::Kind::Stall ? 1 : 0);
    tds().clearFaults();
    QCOMPARE(read(error), all);
}

// A connect that failed outside any action is not remembered: once the
// server takes logins again, the next write is made.
void TestTdsFaults::connectFailedOutsideAnAction()
{
    platform::ConnectionTiming timing;
    timing.loginTimeout = 1;
    QVERIFY(start({}, timing));
    tds().addFault({Fault::Kind::CutBefore, QString()});
    tds().setLoginsAnswered(false);
    QVERIFY(!attempt(Op::DisplayName, 0));
    QCOMPARE(tds().loginsUnanswered(), 1);
    tds().setLoginsAnswered(true);
    QVERIFY2(attempt(Op::DisplayName, 1), qPrintable(shown().join(u'\n')));
    QCOMPARE(stored(Op::DisplayName), QStringLiteral("Sales 1"));
}

// A node whose destinations' look-up together was refused (a deadlock) and
// whose first one asked alone lost the connection, the server then taking
// no login: nothing that failed is kept, and once the server answers again
// the node opens with its destinations read anew.
void TestTdsFaults::nodeOpenedAfterALostLookUp()
{
    platform::ConnectionTiming timing;
    timing.loginTimeout = 1;
    QVERIFY(start({}, timing));
    tds().addFault({Fault::Kind::Deadlock, QStringLiteral("AS Kind")});
    tds().addFault({Fault::Kind::CutBefore, QStringLiteral("TextName, IsPrimary")});
    tds().setLoginsAnswered(false);
    platform::OutlineNode *sales = test::link(*m_tree, m_tree->ATTree().root(), QStringLiteral("1"));
    QVERIFY(sales && !m_tree->openRow(sales));
    QCOMPARE(tds().faultsHit(), 2);
    QCOMPARE(tds().loginsUnanswered(), 1);
    QCOMPARE(shown().size(), 1);
    tds().setLoginsAnswered(true);
    QVERIFY(m_tree->openRow(sales) && sales->childCount() > 1);
    QVERIFY2(shown().size() == 1, qPrintable(shown().join(u'\n')));
}

QTEST_MAIN(TestTdsFaults)
#include "tst_tdsfaults.moc"
