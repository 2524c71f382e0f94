#pragma once
// What one user action keeps while it runs (Database::Action): the connects
// that failed, the losses met and whether one was told, whether a change is
// under way, and the work it asked to follow it (FollowUp).
//
// Work that follows a change (the page loaded again, the tree rows that show
// the object rebuilt) runs once, when the outermost scope of the action
// ends, still inside it: it meets a server lost on the way as the rest of
// the action did, once. Not "when control returns to the event loop": every
// message box runs an event loop of its own, in which a zero-time timer
// would fire before the action is over.

#include "platform/dbtypes.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

namespace quillor::platform {

class Database;
class FollowUp;

class ActionMemory {
public:
    // Where a follow-up dropped or failed is written down (the run's log).
    using Log = std::function<void(const QString &)>;
    void setLog(Log log) { m_log = std::move(log); }

    // A scope of the action opens, or ends. The outermost one that ends
    // normally runs the follow-ups first, in the order they were asked for;
    // one that ends by an exception drops them.
    void enter(bool change);
    void leave(bool change, bool unwinding);
    int depth() const { return m_now.depth; }
    // A change's scope is open, also nested in another action.
    bool changing() const { return m_now.changes > 0; }

    // A request that failed with a lost connection: counted, the first kept with why.
    void lose(const DbError &why);
    int losses() const { return m_now.losses; }
    const DbError &loss() const { return m_now.loss; }
    // True the first time it is asked in an action, and always outside one.
    bool tellsLoss();
    bool lossTold() const { return m_now.lossTold; }

    // Within an action a location whose connect failed is not tried again.
    const DbError *failedConnect(const QString &location) const;
    void connectFailed(const QString &location, const DbError &why);

    // Keeps `followUp` for the end of the outermost scope, once however
    // often it is asked for: true when it was not asked for before in this
    // action. Outside an action nothing is kept (`kept` false).
    bool keep(FollowUp &followUp, bool &kept);
    // Runs one follow-up; nothing it throws leaves here.
    void run(FollowUp &followUp) const;

private:
    void writeDown(const QString &text) const;

    // What the action under way keeps; nothing outside one.
    struct Now {
        int depth = 0;
        int changes = 0;
        int losses = 0;
        bool lossTold = false;
        DbError loss;
        QHash<QString, DbError> failedConnects; // location -> why
        QList<QPointer<FollowUp>> followUps;      // still to run
        QList<QPointer<FollowUp>> asked;          // every one asked for, run or not
    } m_now;
    Log m_log;
};

// Work a change asks to follow it: the page loaded again, the grid listed
// again. Asked for inside an action, it runs once at the action's end;
// asked for outside one, once after the event under way has been handled,
// in an action of its own; never inside the writer that asked for it. The
// owner keeps it as a child: a follow-up gone with its owner does not run.
// The database is looked up each time: the context may open another.
class FollowUp : public QObject {
    Q_OBJECT
public:
    FollowUp(std::function<Database &()> db, std::function<void()> what, QObject *parent);

    // At the end of the action under way, or after the event under way.
    // True when it was not asked for already (in this action, or waiting).
    bool ask();
    // After the event under way, in an action of its own, even inside an action.
    void later();

private:
    friend class ActionMemory;

    std::function<Database &()> m_db;
    std::function<void()> m_what;
    // A run after the event under way is waiting (later()); one asked for
    // in an action meanwhile takes its place.
    bool m_queued = false;
};

} // namespace quillor::platform
