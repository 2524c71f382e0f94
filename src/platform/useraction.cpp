#include "platform/useraction.h"

#include "platform/database.h"

#include <QTimer>

#include <exception>

namespace quillor::platform {

void ActionMemory::enter(bool change)
{
    ++m_depth;
    if (change)
        ++m_changes;
}

void ActionMemory::leave(bool change, bool unwinding)
{
    if (m_depth == 1) {
        if (unwinding) {
            qsizetype dropped = 0;
            for (const QPointer<FollowUp> &followUp : std::as_const(m_followUps))
                dropped += followUp ? 1 : 0;
            if (dropped > 0)
                writeDown(QStringLiteral("(error) An action ended by an error: %1 of what was to follow it (the page "
                                         "loaded again, the tree rows or the grid refreshed) did not run.")
                              .arg(dropped));
        } else {
            runFollowUps();
        }
    }
    if (change)
        --m_changes;
    if (--m_depth > 0)
        return;
    const Log log = std::move(m_log);
    *this = {};
    m_log = log;
}

void ActionMemory::runFollowUps()
{
    // Each runs inside the action, so a loss it meets is one the action has
    // met; one asked for while they run runs after them.
    while (!m_followUps.isEmpty()) {
        const QPointer<FollowUp> followUp = m_followUps.takeFirst();
        if (!followUp)
            continue;
        // Nothing one throws leaves the end of the action's scope.
        try {
            followUp->run();
        } catch (const std::exception &e) {
            writeDown(QStringLiteral("(error) What was to follow an action failed: %1").arg(QString::fromLocal8Bit(e.what())));
        } catch (...) {
            writeDown(QStringLiteral("(error) What was to follow an action failed."));
        }
    }
}

void ActionMemory::writeDown(const QString &text) const
{
    if (m_log)
        m_log(text);
    else
        qWarning("%s", qPrintable(text));
}

void ActionMemory::lose(const DbError &why)
{
    if (m_depth == 0)
        return;
    ++m_losses;
    if (!m_loss.isSet()) {
        m_loss = why.isSet() ? why
                             : DbError{dberr::ConnectionFailed, QStringLiteral("The connection to the database was lost.")};
        m_loss.lost = true;
    }
}

bool ActionMemory::tellsLoss() { return m_depth == 0 || !std::exchange(m_lossTold, true); }

const DbError *ActionMemory::failedConnect(const QString &location) const
{
    const auto it = m_failedConnects.constFind(location);
    return it == m_failedConnects.cend() ? nullptr : &*it;
}

void ActionMemory::connectFailed(const QString &location, const DbError &why)
{
    if (m_depth == 0)
        return;
    DbError kept = why;
    kept.lost = true;
    kept.notConnected = true;
    kept.mayHaveRun = false;
    m_failedConnects.insert(location, kept);
}

bool ActionMemory::keep(FollowUp &followUp)
{
    if (m_depth == 0)
        return false;
    if (!m_asked.contains(&followUp)) {
        m_asked.append(&followUp);
        m_followUps.append(&followUp);
    }
    return true;
}

// ---------------------------------------------------------------------------

FollowUp::FollowUp(std::function<void()> what, QObject *parent) : QObject(parent), m_what(std::move(what)) {}

void FollowUp::ask(Database &db)
{
    if (!db.m_action.keep(*this))
        later(db);
}

void FollowUp::later(Database &db)
{
    if (std::exchange(m_queued, true))
        return;
    QTimer::singleShot(0, this, [this, &db] {
        m_queued = false;
        const Database::Action action(db);
        run();
    });
}

void FollowUp::run()
{
    if (m_what)
        m_what();
}

} // namespace quillor::platform
