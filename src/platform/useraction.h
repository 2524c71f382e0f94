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
    int depth() const { return m_depth; }
    // A change's scope is open, also nested in another action.
    bool changing() const { return m_changes > 0; }

    // A request that failed with a lost connection: counted, the first kept with why.
    void lose(const DbError &why);
    int losses() const { return m_losses; }
    const DbError &loss() const { return m_loss; }
    // True the first time it is asked in an action, and always outside one.
    bool tellsLoss();
    bool lossTold() const { return m_lossTold; }

    // Within an action a location whose connect failed is not tried again.
    const DbError *failedConnect(const QString &location) const;
    void connectFailed(const QString &location, const DbError &why);

    // `followUp` runs at the end of the outermost scope, once however often
    // it is asked for. Outside an action: false, nothing kept.
    bool keep(FollowUp &followUp);

private:
    void runFollowUps();
    void writeDown(const QString &text) const;

    int m_depth = 0;
    int m_changes = 0;
    int m_losses = 0;
    bool m_lossTold = false;
    DbError m_loss;
    QHash<QString, DbError> m_failedConnects; // location -> why
    QList<QPointer<FollowUp>> m_followUps;
    QList<QPointer<FollowUp>> m_asked; // every follow-up asked for in this action, run or not
    Log m_log;
};

// Work a change asks to follow it: the page loaded again, the grid listed
// again. Asked for inside an action, it runs once at the action's end;
// asked for outside one, once after the event under way has been handled,
// in an action of its own; never inside the writer that asked for it. The
// owner keeps it as a child: a follow-up gone with its owner does not run.
class FollowUp : public QObject {
    Q_OBJECT
public:
    FollowUp(std::function<void()> what, QObject *parent);

    // At the end of `db`'s action under way, or after the event under way.
    void ask(Database &db);
    // After the event under way, in an action of its own, even inside an action.
    void later(Database &db);

private:
    friend class ActionMemory;
    void run();

    std::function<void()> m_what;
    bool m_queued = false;
};

} // namespace quillor::platform
