/*
 * Implements the host that detail-page writers use to reach the database, the shown object and the
 * main window's callbacks. The constructor builds three follow-ups on the context's database: one
 * reloads the tab, one relists the grid, and a third, run at the end of a change, passes the
 * relist on only when no server loss was counted since the grid was asked for. reloadTab and
 * relistGridView only ask these follow-ups. The host registers for writes in doubt, so such a
 * write asks for a reload, and clears that registration in its destructor.
 */
#include "editing/editinghost.h"

#include "common/appcontext.h"
#include "common/errors.h"
#include "common/objectid.h"
#include "platform/seams.h"


namespace quillor {

EditingHost::EditingHost(AppContext &ctx, const SelectedObject &selected, Window window, QObject *parent)
    : QObject(parent), m_ctx(ctx), m_selected(selected), m_window(std::move(window))
{
    const auto database = [this]() -> platform::Database & { return db(); };
    m_reload = new platform::FollowUp(database, [this] {
        // A Window callback may be left unset; an empty one is skipped rather than called.
        if (m_window.reloadTab)
            m_window.reloadTab();
    }, this);
    m_relist = new platform::FollowUp(database, [this] {
        if (m_window.LoadGridView)
            m_window.LoadGridView();
    }, this);
    // A loss met since the grid was asked for: the server would only be waited for again.
    m_relistUnlessLost = new platform::FollowUp(database, [this] {
        // Compares the loss count now with the one relistGridView stored at the first ask: equal
        // means no loss in between, and only then is the plain relist queued. For example, stored
        // 2 and now 3 gives no listing.
        if (db().lossesInAction() == m_lossesAtRelist)
            m_relist->later();
    }, this);
    // Registered with `this` as owner; the destructor clears the listener under the same owner.
    m_ctx.setWriteInDoubtListener([this] { reloadTab(); }, this);
}

// Clears the listener the constructor registered, under the same owner.
EditingHost::~EditingHost() { m_ctx.setWriteInDoubtListener({}, this); }

platform::Database &EditingHost::db() const { return m_ctx.db(); }

bool EditingHost::bLoadingControls() const { return m_ctx.state().bLoadingControls; }

bool EditingHost::isShown(qint16 objectType) const
{
    // Both must hold: a call-handler page whose object was not found has the right type code but
    // no GUID text in ObjectID, so nothing is written.
    return m_selected.ObjectType == objectType && isGuidText(m_selected.ObjectID);
}

void EditingHost::relistGridView()
{
    // The losses when it is first asked for in the change: a later ask does not forget one met between.
    const int losses = db().lossesInAction();
    // Outside an action there is no change end to wait for, so the relist is queued directly.
    // Inside one, the count is stored only when ask() returns true, so a later ask in the same
    // change keeps the earlier count.
    if (!db().inAction())
        m_relist->later();
    else if (m_relistUnlessLost->ask())
        m_lossesAtRelist = losses;
}

void EditingHost::reloadTab() { m_reload->ask(); }

void EditingHost::setTitle(const QString &caption) const
{
    if (m_window.setTitle)
        m_window.setTitle(caption);
}

platform::Recordset openShownRule(EditingHost &host, const QString &view, const QString &alias, const QString &procedure,
                                  const QString &notFound, bool forUpdate)
{
    AppContext &ctx = host.ctx();
    // The key pairs the shown object's normalized ObjectID with the alias, matching the two
    // placeholders in `where`.
    const QVariantList key{normalizedObjectId(host.CurrentlySelectedObject().ObjectID), alias};
    const QString where = QStringLiteral("ParentObjectID = ? AND Alias = ?");
    platform::DbError error;
    platform::Recordset rule =
        // A rule view "vw_X" is keyed by "XObjectID".
        forUpdate ? ctx.db().openForUpdate(ctx.state().gConnectionString, view, view.mid(3) + QStringLiteral("ObjectID"),
                                           where, key, &error)
                  : ctx.db().open(ctx.state().gConnectionString,
                                  QStringLiteral("SELECT * FROM %1 WHERE %2").arg(view, where), key, &error);
    if (!rule.isOpen()) {
        reportDbError(ctx, error, procedure, QStringLiteral("Form"), QStringLiteral("frmMain"));
        return rule;
    }
    // Zero rows and several rows are treated alike: the message is shown and the closed recordset
    // is returned, so callers test isOpen().
    if (rule.RecordCount() != 1) {
        platform::msgBox(notFound);
        rule.Close();
        return rule;
    }
    rule.MoveFirst();
    return rule;
}

QDateTime disabledDate() { return QDateTime(QDate(1993, 1, 2), QTime(0, 0)); }

std::optional<QDateTime> futureExpiry(const platform::Recordset &row, const QString &column)
{
    const QDateTime stored = row.dateField(column);
    if (!stored.isValid())
        return std::nullopt;
    // The stored date and time are read as UTC before comparing, so an expiry equal to now already
    // counts as past.
    const QDateTime utc(stored.date(), stored.time(), Qt::UTC);
    if (utc <= platform::Seams::clock().now().toUTC())
        return std::nullopt;
    return utc;
}

classProcParam positionParam(const QString &name, const std::optional<int> &position, qint16 type)
{
    if (!position)
        return classProcParam(name, QStringLiteral("[dontset]"), type);
    return classProcParam(name, type == 200 ? QVariant(QString::number(*position)) : QVariant(*position), type);
}

classProcParam dateParam(const QString &name, const QDateTime &value)
{
    if (!value.isValid())
        return classProcParam(name, QVariant(), 7, true);
    return classProcParam(name, value, 7);
}

} // namespace quillor
