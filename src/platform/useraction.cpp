/*
 * Keeps per-action state for the database layer while actions nest: the depth, the changes, the
 * first connection loss, failed connects by location and the follow-ups asked for. A follow-up
 * asked for inside an action is queued once and runs when the outermost action leaves without an
 * error. One asked for outside an action runs from the event loop, in an action of its own.
 */
#include "platform/useraction.h"

#include "platform/database.h"

#include <QTimer>

#include <exception>

namespace quillor::platform {

void ActionMemory::enter(bool change)
{
    ++m_now.depth;
    if (change)
        ++m_now.changes;
}

void ActionMemory::leave(bool change, bool unwinding)
{
    // Only the outermost leave runs or drops follow-ups; inner leaves only undo their counts.
    if (m_now.depth == 1) {
        if (unwinding) {
            // On an error the queued follow-ups are dropped unrun, and only those not yet
            // destroyed are counted: three queued with one deleted logs 2.
            const qsizetype dropped = std::count_if(m_now.followUps.cbegin(), m_now.followUps.cend(),
                                                    [](const QPointer<FollowUp> &f) { return !f.isNull(); });
            if (dropped > 0)
                writeDown(QStringLiteral("(error) An action ended by an error: %1 of what was to follow it (the page "
                                         "loaded again, the tree rows or the grid refreshed) did not run.")
                              .arg(dropped));
        } else {
            // Inside the action, so a loss one meets is one the action has
            // met; one asked for while they run runs after them.
            while (!m_now.followUps.isEmpty()) {
                const QPointer<FollowUp> followUp = m_now.followUps.takeFirst();
                if (followUp)
                    run(*followUp);
            }
        }
    }
    if (change)
        --m_now.changes;
    // Back at depth zero everything, the asked list included, is cleared for the next action.
    if (--m_now.depth == 0)
        m_now = {};
}

void ActionMemory::run(FollowUp &followUp) const
{
    try {
        if (followUp.m_what)
            followUp.m_what();
    } catch (const std::exception &e) {
        writeDown(QStringLiteral("(error) What was to follow an action failed: %1").arg(QString::fromLocal8Bit(e.what())));
    } catch (...) {
        writeDown(QStringLiteral("(error) What was to follow an action failed."));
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
    if (m_now.depth == 0)
        return;
    ++m_now.losses;
    // Only an action's first loss is kept; later ones only raise the count.
    if (!m_now.loss.isSet()) {
        m_now.loss = why.isSet()
                         ? why
                         : DbError{dberr::ConnectionFailed, QStringLiteral("The connection to the database was lost.")};
        m_now.loss.lost = true;
    }
}

// Outside an action every loss is told; inside one, only the first call returns true.
bool ActionMemory::tellsLoss() { return m_now.depth == 0 || !std::exchange(m_now.lossTold, true); }

const DbError *ActionMemory::failedConnect(const QString &location) const
{
    const auto it = m_now.failedConnects.constFind(location);
    // The pointer is into the action's map and holds only until the map changes or the action
    // ends.
    return it == m_now.failedConnects.cend() ? nullptr : &*it;
}

void ActionMemory::connectFailed(const QString &location, const DbError &why)
{
    if (m_now.depth == 0)
        return;
    DbError kept = why;
    kept.lost = true;
    kept.notConnected = true;
    kept.mayHaveRun = false;
    // A second failure at the same location replaces the first.
    m_now.failedConnects.insert(location, kept);
}

bool ActionMemory::keep(FollowUp &followUp, bool &kept)
{
    kept = m_now.depth > 0;
    // A follow-up asked for again in the same action, even one that already ran, is not queued
    // twice.
    if (!kept || m_now.asked.contains(&followUp))
        return false;
    m_now.asked.append(&followUp);
    m_now.followUps.append(&followUp);
    // It runs at the action's end: a run still waiting for the event loop is not wanted too.
    followUp.m_queued = false;
    return true;
}

// ---------------------------------------------------------------------------

FollowUp::FollowUp(std::function<Database &()> db, std::function<void()> what, QObject *parent)
    : QObject(parent), m_db(std::move(db)), m_what(std::move(what))
{
}

bool FollowUp::ask()
{
    bool kept = false;
    const bool asked = m_db().m_action.keep(*this, kept);
    if (kept)
        return asked;
    const bool waiting = m_queued;
    later();
    // True when this call scheduled the run, false when one was already waiting.
    return !waiting;
}

void FollowUp::later()
{
    if (std::exchange(m_queued, true))
        return;
    // Bound to this object, the timer does not call a follow-up that was destroyed.
    QTimer::singleShot(0, this, [this] {
        // Asked for in an action meanwhile: it ran, or runs, at that one's end.
        if (!std::exchange(m_queued, false))
            return;
        Database &db = m_db();
        // The run is an action of its own, so follow-ups it asks for run at its end.
        const Database::Action action(db);
        db.m_action.run(*this);
    });
}

} // namespace quillor::platform
