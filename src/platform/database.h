#pragma once
// The database layer. The program keeps the server's own connection strings;
// each is resolved through the server profile to a real connection: the
// embedded stand-in server (QSQLITE, or its files over ODBC) or SQL Server
// over ODBC (QODBC). One connection per database stays open and is reopened
// after a failure; what differs between the two servers is in the way each
// connection takes when it opens (serverway.h). Every value reaches the
// server as a bound parameter.

#include "platform/dbtypes.h"
#include "platform/recordset.h"
#include "platform/sqlserver.h"
#include "platform/useraction.h"

#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <source_location>

namespace quillor::platform {

class Registry;
class Rows;
enum class Outcome;
struct DbConnection;
struct ProcParameter;

// The stand-in server's procedures, implemented over SQLite by the embedded server.
class ProcedureCatalogue {
public:
    virtual ~ProcedureCatalogue() = default;
    // Declared parameter names (without "@") in declaration order; nullopt when
    // there is no such procedure. Names match without regard to case.
    virtual std::optional<QStringList> parameters(const QString &procedure) const = 0;
    // Runs a procedure. `args` holds only the parameters that were set; a
    // parameter left out keeps the procedure's own default (for the modify
    // procedures: the column is left unchanged). Fails on a value it cannot
    // convert and on a row that does not exist.
    virtual bool execute(QSqlDatabase &db, const QString &procedure, const QList<ProcArg> &args, DbError *error) = 0;
    // A batch whose text starts with a procedure name followed by
    // "@name = value" pairs (N'...' texts or bare numbers).
    virtual bool executeBatch(QSqlDatabase &db, const QString &text, DbError *error) = 0;
};

// Where the databases are, read from the port's own key of the registry export:
// HKEY_LOCAL_MACHINE\SOFTWARE\Quillor\Port, values "MainDatabase",
// "DirectoryDatabase" ("sqlite:PATH" or "odbc:CONNECTION STRING"; relative
// paths are taken from the export's folder), "ServerHost" and "ToolsSiteHost".
struct ServerProfile {
    QString mainDatabase;
    QString directoryDatabase;
    QString serverHost;
    QString toolsSiteHost;

    static ServerProfile fromRegistry(const Registry &registry);
    // The location ("sqlite:..." / "odbc:...") for one of the server's connection
    // strings, chosen by its catalog ("Initial Catalog=" or "database="): TolvaDirDB
    // is the directory database, anything else the main database.
    QString locationFor(const QString &connectionString) const;
};

// True when an ODBC connection text names `key` (without regard to case).
bool odbcTextSets(const QString &text, const QString &key);

// The text Qt's ODBC driver is given for "odbc:TEXT". FreeTDS takes the
// client's character set from the process locale unless told, and Qt hands it
// UTF-8 both ways: a text naming Driver=FreeTDS without a ClientCharset gets
// ";ClientCharset=UTF-8". Qt puts "DSN=" before a text that holds neither
// "DRIVER=" nor "SERVER=", so a leading "DSN=" is left to it, not doubled.
QString odbcConnectionText(const QString &text);

// Matches each argument to a declared parameter without regard to case or a
// leading "@" and gives it the declared name; a later argument of the same name
// replaces an earlier one. nullopt and dberr::ItemNotFound for an argument the
// procedure does not declare.
std::optional<QList<ProcArg>> resolveArguments(const QString &procedure, const QStringList &declared,
                                               const QList<ProcArg> &args, DbError *error);

// How long a connection to SQL Server waits, and when one that stood idle is
// checked before it is used. The tests shorten them, so that their rows count
// waits rather than seconds.
struct ConnectionTiming {
    // A login that finds no server gives up after this many seconds (the
    // driver's own default waits far longer).
    int loginTimeout = 15;
    // A statement that gets no answer gives up after this many seconds,
    // unless the connection text sets the driver's own "Timeout".
    int statementTimeout = 30;
    // A connection idle for longer is asked "SELECT 1" before a write goes
    // on it (a server restarted or a connection cut meanwhile is found by a
    // statement that changes nothing), and before a read after the longer
    // pause (a read of a change after the short one): a read that meets a
    // dead connection is run once more anyway, but one that meets a silent
    // one waits its whole time-out first.
    qint64 idleBeforeWriteCheckMs = 1000;
    qint64 idleBeforeReadCheckMs = 60000;
    // The check's own limit (what connection pools give a validation): a
    // connection that does not answer it is dropped, and the request goes
    // on a new one. Less when the connection text's "Timeout" is less.
    int checkTimeout = 5;
};

class Database {
public:
    explicit Database(ServerProfile profile, std::shared_ptr<ProcedureCatalogue> standIn = {});
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    const ServerProfile &profile() const { return m_profile; }

    // One user action (a page load, a tree built or a node opened, a grid
    // listed, Expand all, a change and what follows it), held for as long as
    // it runs; actions inside it are part of it. Within one, a location whose
    // connect failed is not tried again: every later request to it fails at
    // once with the same error, so the action waits for one login at most.
    // Scopes end with their action, never "when control returns to the
    // event loop": every message box runs one of its own. No scope holds a
    // dialog in which the user starts actions of their own.
    //
    // A change (a field left, a box ticked, a choice made, Lock all keys, a
    // routing choice, a pick, a creation, a schedule saved) opens its scope
    // before its first request: while one is open, every request outside the
    // program's own transactions is checked after the writes' short idle,
    // its reads too, so that the change goes at the first try on a
    // connection that stopped answering. What the change asks to follow it
    // (FollowUp) runs once, at the end of the outermost scope.
    class Action {
    public:
        enum Kind { Read, Change };
        explicit Action(Database &db, Kind kind = Read);
        ~Action();
        Action(const Action &) = delete;
        Action &operator=(const Action &) = delete;

    private:
        Database &m_db;
        Kind m_kind;
        int m_exceptions;
    };
    // An action is under way.
    bool inAction() const { return m_action.depth() > 0; }
    // Requests that failed with a lost connection (DbError::lost) since the
    // outermost action began; 0 outside one. A part of an action that
    // notes it when it starts knows whether a loss came since.
    int lossesInAction() const { return m_action.losses(); }
    // The first of them, with why.
    const DbError &actionLoss() const { return m_action.loss(); }
    // Whether a lost connection met now should be told: true the first time
    // it is asked in an action (and always outside one), so the user hears
    // of a loss once; a later one goes to the log alone.
    bool tellsLoss() { return m_action.tellsLoss(); }
    // A loss has been told in the action under way.
    bool lossTold() const { return m_action.lossTold(); }
    // Where an action writes down what was to follow it and did not run.
    void setActionLog(ActionMemory::Log log) { m_action.setLog(std::move(log)); }

    // For connections made from now on.
    void setTiming(const ConnectionTiming &timing) { m_timing = timing; }
    const ConnectionTiming &timing() const { return m_timing; }

    // A read-only recordset. On failure the recordset is closed and `error` set.
    Recordset open(const QString &connectionString, const QString &sql, const QVariantList &params = {},
                   DbError *error = nullptr, const std::source_location &where = std::source_location::current());
    // The rows of a query handed to `each` one at a time, in the query's
    // column order, without keeping them (a read of a whole view); `each`
    // sends no query of its own while the rows come. False, with `error`,
    // when the query failed or its rows broke off.
    bool forEachRow(const QString &connectionString, const QString &sql, const QVariantList &params,
                    const std::function<void(const QVariantList &row)> &each, DbError *error = nullptr,
                    const std::source_location &where = std::source_location::current());
    // An updatable recordset over one table: "SELECT * FROM table WHERE whereSql".
    // Update() writes the changed fields of the current row, found again by
    // `keyColumn`; AddNew() + Update() inserts a row and reads it back.
    Recordset openForUpdate(const QString &connectionString, const QString &table, const QString &keyColumn,
                            const QString &whereSql, const QVariantList &params = {}, DbError *error = nullptr,
                            const std::source_location &where = std::source_location::current());
    // A statement without rows. On the stand-in server a text that starts with
    // one of its procedure names runs as that procedure's batch.
    bool execute(const QString &connectionString, const QString &sql, const QVariantList &params = {},
                 DbError *error = nullptr, int *rowsAffected = nullptr,
                 const std::source_location &where = std::source_location::current());

    // Told of every SQL text a caller hands to open, openForUpdate or execute,
    // with the place in the source it came from. The tests collect them to keep
    // the program's own queries in the dialect both servers run.
    using StatementObserver = std::function<void(const QString &sql, const std::source_location &where)>;
    static void setStatementObserver(StatementObserver observer);

    // For the tests: rows read from a stand-in server handed back as another
    // server hands them. `rewrite` gets every row read from a stand-in, with
    // its columns' names, before anyone else sees it, and the stand-in is then
    // taken to match ObjectIDs by value (its stored ObjectIDs are braced, which
    // it finds whatever form was read back). An empty function ends it.
    using RowRewrite = std::function<void(const QStringList &columns, QVector<QVariant> &row)>;
    static void setStandInRowRewrite(RowRewrite rewrite);

    // True when the server behind the connection compares ObjectIDs as GUIDs,
    // as SQL Server does with its uniqueidentifier columns: an ObjectID sent
    // braced finds its row whatever form the server hands it back in. The
    // stand-in compares them as text without regard to case, so there an
    // ObjectID stored without braces or with blanks is not found braced.
    bool matchesObjectIdsByValue(const QString &connectionString);

    // `table` as a read that decides whether a COMMIT was kept names it: on
    // SQL Server with the hint that makes the read wait for a COMMIT still
    // under way, or its rollback (under READ_COMMITTED_SNAPSHOT a plain read
    // gives the last committed version without waiting). nullopt, with
    // `error`, when no connection could be made to ask.
    std::optional<QString> readBackTable(const QString &connectionString, const QString &table,
                                         DbError *error = nullptr);

    // The procedure's declared parameters (without "@"), read once per procedure.
    std::optional<QStringList> procedureParameters(const QString &connectionString, const QString &procedure,
                                                   DbError *error = nullptr);
    // Runs a stored procedure with named arguments; every argument must be one
    // of its declared parameters.
    bool callProcedure(const QString &connectionString, const QString &procedure, const QList<ProcArg> &args,
                       DbError *error = nullptr);

    // Runs `work` inside one transaction on that database: committed when it
    // returns true, rolled back otherwise. When the connection is lost during
    // the work, no later statement of it runs (on a new connection, it would
    // run outside the transaction): each fails, and so does the whole.
    bool inTransaction(const QString &connectionString, const std::function<bool()> &work, DbError *error = nullptr);

    // Queries and commands sent so far (the benchmark counts them).
    quint64 queryCount() const { return m_queryCount; }
    // Writes sent so far (statements, procedure calls, recordset updates),
    // successful or not: whoever keeps rows read earlier knows they may be stale.
    quint64 writeCount() const { return m_writeCount; }

private:
    friend class Recordset;
    friend class FollowUp;
    // Runs `attempt` on the location's connection, and once more on a new one
    // when it met a connection found gone (Outcome::Gone) while `repeatable`
    // (nothing of it handed on), outside a transaction. A lost connection is
    // dropped and `error` marked lost. The last try's outcome; Lost when no
    // connection could be made. A connection idle for longer than `idleMs`
    // is checked first (-1: idleBeforeCheckMs()).
    Outcome onceMoreIfGone(const QString &location, DbError *error,
                           const std::function<Outcome(DbConnection &, bool &repeatable)> &attempt,
                           qint64 idleMs = -1);
    // Runs a read: its columns to `described`, then each row to `each`.
    // False, with `error`, when it failed or its rows broke off.
    bool read(const QString &connectionString, const QString &sql, const QVariantList &params,
              const std::function<void(const Rows &)> &described,
              const std::function<void(const QVariantList &row)> &each, DbError *error,
              const std::source_location &where);
    std::optional<QList<ProcParameter>> declaredParameters(const QString &connectionString, const QString &procedure,
                                                           DbError *error);
    // The connection to a location, opened on first use or after a failure;
    // it takes its way (stand-in or SQL Server) when it is made.
    DbConnection *connect(const QString &location, DbError *error);
    // The connection a request outside a transaction goes on: one idle for
    // longer than `idleMs` is checked first, and opened anew when it did
    // not answer.
    DbConnection *connectChecked(const QString &location, qint64 idleMs, DbError *error);
    // How long a connection may stand idle before a read or a parameter
    // look-up goes on it unchecked: the reads' minute, or while a change is
    // under way the writes' second, so that the change's first request is
    // the check and not a wait for a connection that stopped answering.
    qint64 idleBeforeCheckMs() const
    {
        return m_action.changing() ? m_timing.idleBeforeWriteCheckMs : m_timing.idleBeforeReadCheckMs;
    }
    DbConnection *connectToWrite(const QString &location, DbError *error)
    {
        return connectChecked(location, m_timing.idleBeforeWriteCheckMs, error);
    }
    // What a failure that took the connection with it leaves: `error` marked
    // lost, and the action under way told.
    void lose(DbError *error);
    // After a write: a lost connection dropped; true when it was done.
    bool wrote(const QString &location, Outcome outcome, DbError *error);
    QString locationOf(const QString &connectionString);
    void dropConnection(const QString &location);
    bool updateRecordset(Recordset &rs, DbError *error);

    ServerProfile m_profile;
    std::shared_ptr<ProcedureCatalogue> m_standIn;
    QHash<QString, std::shared_ptr<DbConnection>> m_connections;
    QHash<QString, QList<ProcParameter>> m_paramCache; // location + "|" + lower-case name
    // The locations with a transaction under way, and whether its connection was lost.
    QHash<QString, bool> m_transactionLost;
    QHash<QString, QString> m_locations;      // connection string -> location
    quint64 m_queryCount = 0;
    quint64 m_writeCount = 0;
    QString m_prefix;
    ConnectionTiming m_timing;
    ActionMemory m_action;
};

} // namespace quillor::platform
