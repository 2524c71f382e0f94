/*
 * Reads and writes the table Schedule and backs the grid that edits one schedule. readSchedules
 * turns each row into a ScheduleRow holding the raw stored values; dayMasks and decodeDayMask turn
 * those into 96 quarter-hour bits per day, which ScheduleGridModel shows and toggles. saveSchedule
 * encodes the grid's masks back into twelve-byte values and updates the single row that still
 * matches every value read, inside one transaction. When the commit's outcome is unclear, or no
 * row matched, readBack reads the rows of that name again and uses sameSchedule to choose Saved,
 * Failed or InDoubt. Only a Saved result copies the written values into the caller's ScheduleRow,
 * so that its next save matches the row as it is now stored.
 */
#include "reports/schedules.h"

#include "common/appcontext.h"
#include "common/module1.h"

namespace quillor {

using platform::DbError;

namespace {

// A stored value compared with one read or written: day masks byte for byte,
// the holiday flag as a number, Null only with Null.
bool sameValue(const QVariant &stored, const QVariant &other)
{
    // Null on either side matches only when both are Null: a stored Null mask never equals twelve
    // zero bytes written, even though decodeDayMask shows both as an empty day.
    if (stored.isNull() || other.isNull())
        return stored.isNull() && other.isNull();
    // If either side is bytes, both are compared as bytes, so a mask written as a QByteArray is
    // compared byte for byte with the value read back.
    if (stored.typeId() == QMetaType::QByteArray || other.typeId() == QMetaType::QByteArray)
        return stored.toByteArray() == other.toByteArray();
    // Anything else, in practice the holiday flag, is compared as a number: a written 1 and a
    // stored 1 match even when their QVariant types differ.
    return stored.toLongLong() == other.toLongLong();
}

// True when the holiday flag and all seven day values match pairwise under sameValue; the first
// pair of arguments is one schedule, the second pair the other.
bool sameSchedule(const QVariant &ignoreHolidays, const std::array<QVariant, 7> &days, const QVariant &otherIgnore,
                  const std::array<QVariant, 7> &otherDays)
{
    if (!sameValue(ignoreHolidays, otherIgnore))
        return false;
    for (size_t d = 0; d < days.size(); ++d)
        if (!sameValue(days[d], otherDays[d]))
            return false;
    return true;
}

// After a save whose COMMIT's answer was lost, or answered with an error, or
// one that found the row changed: the rows of the schedule's name, read
// once, waiting for a COMMIT still under way. Saved when one holds what was
// written and none still holds what it replaced; Failed otherwise (`failure`
// as it was); InDoubt, with the words of a write in doubt, when they could
// not be read.
ScheduleSave readBack(AppContext &ctx, const ScheduleRow &before, const std::array<QVariant, 7> &days,
                      const QVariant &ignoreHolidays, DbError *failure)
{
    // A separate error keeps `failure` holding the save's own failure, so both texts can be joined
    // if the read fails.
    DbError error;
    // A schedule without a name is looked up with IS NULL, since "= ?" with a Null parameter
    // matches no row in SQL.
    const bool unnamed = before.DisplayName.isNull();
    const std::optional<QString> table =
        ctx.db().readBackTable(ctx.state().gConnectionString, QStringLiteral("Schedule"), &error);
    // Stays closed when no table was given, which leads to InDoubt below just as a failed open
    // does.
    platform::Recordset rs;
    if (table)
        rs = ctx.db().open(ctx.state().gConnectionString,
                           QStringLiteral("SELECT * FROM %1 WHERE DisplayName ").arg(*table)
                               + (unnamed ? QStringLiteral("IS NULL") : QStringLiteral("= ?")),
                           unnamed ? QVariantList{} : QVariantList{before.DisplayName}, &error);
    // Whether the commit took effect cannot be told, so failure's text is rewritten with both
    // reasons, keeping its lost and timed-out details.
    if (!rs.isOpen()) {
        failure->description = writeInDoubtMessage(
            QStringLiteral("%1; the schedule could not be read back: %2").arg(failure->description, error.description),
            failure->lost, failure->timedOutAfter);
        return ScheduleSave::InDoubt;
    }
    // holdsNew: some row of that name now holds what was written. holdsOld: some row still holds
    // the values read before the save.
    bool holdsNew = false;
    bool holdsOld = false;
    for (rs.MoveFirst(); !rs.isEOF(); rs.MoveNext()) {
        std::array<QVariant, 7> stored;
        for (int d = 0; d < 7; ++d)
            stored[size_t(d)] = rs.field(weekdayNames()[d]);
        const QVariant storedIgnore = rs.field(QStringLiteral("IgnoreHolidays"));
        holdsNew = holdsNew || sameSchedule(storedIgnore, stored, ignoreHolidays, days);
        holdsOld = holdsOld || sameSchedule(storedIgnore, stored, before.IgnoreHolidays, before.days);
    }
    // When what was written equals what was read, a row holding the old values also holds the new
    // ones, so holdsOld cannot count against the save. Example: a cell ticked and unticked again,
    // then saved, gives holdsNew and holdsOld both true, and the result is Saved. Otherwise a row
    // still holding the old values means the save did not replace it: Failed.
    const bool unchanged = sameSchedule(ignoreHolidays, days, before.IgnoreHolidays, before.days);
    return holdsNew && (!holdsOld || unchanged) ? ScheduleSave::Saved : ScheduleSave::Failed;
}

} // namespace

// This order is the order of ScheduleRow::days, of the grid's columns 1 to 7 and of the update's
// SET list, since all three are built from it.
const QStringList &weekdayNames()
{
    static const QStringList names = {QStringLiteral("Monday"),   QStringLiteral("Tuesday"), QStringLiteral("Wednesday"),
                                      QStringLiteral("Thursday"), QStringLiteral("Friday"),  QStringLiteral("Saturday"),
                                      QStringLiteral("Sunday")};
    return names;
}

DayMask decodeDayMask(const QVariant &stored)
{
    DayMask day;
    if (stored.isNull())
        return day;
    const QByteArray bytes = stored.toByteArray();
    // Only the first twelve bytes count, and a shorter value sets only the quarters it covers; the
    // rest stay zero from the default bitset. Example: a 2-byte value can set only quarters 0 to
    // 15.
    const int count = int(std::min<qsizetype>(bytes.size(), kDayMaskBytes));
    // Each byte is read most significant bit first. Example: quarter 10 is bit 7 - 2 = 5 of byte
    // 1.
    for (int q = 0; q < count * 8; ++q)
        day[size_t(q)] = (quint8(bytes[q / 8]) >> (7 - q % 8)) & 1;
    return day;
}

QByteArray encodeDayMask(const DayMask &day)
{
    // Always twelve bytes, all zero at first, so unticked quarters are written as zero bits rather
    // than left out.
    QByteArray bytes(kDayMaskBytes, '\0');
    // The inverse of decodeDayMask: quarter q sets bit 7 - q % 8 of byte q / 8.
    for (int q = 0; q < kQuarterHours; ++q)
        if (day[size_t(q)])
            bytes[q / 8] = char(quint8(bytes[q / 8]) | (1u << (7 - q % 8)));
    return bytes;
}

bool ScheduleRow::observesHolidays() const
{
    bool ok = false;
    // Without `ok`, a value that does not convert to a number would give 0 and read as observing
    // holidays. Null also counts as not observing.
    return !IgnoreHolidays.isNull() && IgnoreHolidays.toLongLong(&ok) == 0 && ok;
}

std::array<DayMask, 7> ScheduleRow::dayMasks() const
{
    std::array<DayMask, 7> masks;
    for (size_t d = 0; d < masks.size(); ++d)
        masks[d] = decodeDayMask(days[d]);
    return masks;
}

std::optional<QList<ScheduleRow>> readSchedules(AppContext &ctx, DbError *error)
{
    // No ORDER BY: rows come in whatever order the server returns, and showStoredSchedule finds a
    // row again by its name and its place among equal names in that order.
    platform::Recordset rs = ctx.db().open(ctx.state().gConnectionString, QStringLiteral("Select * from Schedule"), {}, error);
    // On nullopt, `error` is as open left it.
    if (!rs.isOpen())
        return std::nullopt;
    QList<ScheduleRow> rows;
    for (rs.MoveFirst(); !rs.isEOF(); rs.MoveNext()) {
        ScheduleRow row;
        row.DisplayName = rs.field(QStringLiteral("DisplayName"));
        row.IgnoreHolidays = rs.field(QStringLiteral("IgnoreHolidays"));
        for (int d = 0; d < 7; ++d)
            row.days[size_t(d)] = rs.field(weekdayNames()[d]);
        rows << row;
    }
    return rows;
}

ScheduleSave saveSchedule(AppContext &ctx, ScheduleRow &row, const std::array<DayMask, 7> &days, bool observeHolidays,
                          DbError *error)
{
    // sets and values are built in step: the seven day columns, then IgnoreHolidays, then the
    // WHERE parameters that match appends, so the placeholders and the values line up in that
    // order.
    QStringList sets;
    QVariantList values;
    std::array<QVariant, 7> stored;
    for (int d = 0; d < 7; ++d) {
        sets << weekdayNames()[d] + QStringLiteral(" = ?");
        stored[size_t(d)] = encodeDayMask(days[size_t(d)]);
        values << stored[size_t(d)];
    }
    // Stored as 0 when holidays are observed and 1 when they are ignored, the reverse of
    // observesHolidays' test.
    const QVariant ignoreHolidays = observeHolidays ? 0 : 1;
    sets << QStringLiteral("IgnoreHolidays = ?");
    values << ignoreHolidays;

    // The row as it was read, column by column; a Null is matched as Null.
    QStringList where;
    // Adds one condition per column of the row as read. A Null adds IS NULL and no parameter, so
    // values grows only for non-Null columns.
    const auto match = [&](const QString &column, const QVariant &value) {
        if (value.isNull()) {
            where << column + QStringLiteral(" IS NULL");
        } else {
            where << column + QStringLiteral(" = ?");
            values << value;
        }
    };
    // All nine columns are matched, not the name alone. Example: with none of them Null, the
    // statement carries 8 SET parameters and 9 WHERE parameters, 17 values in all.
    match(QStringLiteral("DisplayName"), row.DisplayName);
    match(QStringLiteral("IgnoreHolidays"), row.IgnoreHolidays);
    for (int d = 0; d < 7; ++d)
        match(weekdayNames()[d], row.days[size_t(d)]);
    const QString sql = QStringLiteral("UPDATE Schedule SET %1 WHERE %2")
                            .arg(sets.join(QStringLiteral(", ")), where.join(QStringLiteral(" AND ")));

    const QString &connection = ctx.state().gConnectionString;
    ScheduleSave result = ScheduleSave::Failed;
    DbError failure;
    const bool committed = ctx.db().inTransaction(
        connection,
        [&] {
            int changed = -1;
            if (!ctx.db().execute(connection, sql, values, &failure, &changed))
                return false;
            // Example: a row edited elsewhere since it was read matches nothing, changed is 0,
            // NotFound. Two identical rows both match, changed is 2, NotUnique. Only Saved answers
            // true; result stays Failed when execute itself failed.
            result = changed == 1 ? ScheduleSave::Saved : changed == 0 ? ScheduleSave::NotFound : ScheduleSave::NotUnique;
            return result == ScheduleSave::Saved;
        },
        &failure);
    // The update hit one row, yet the transaction did not report a commit. Only when the failure
    // says it may have run is the server asked again; otherwise it is Failed.
    if (result == ScheduleSave::Saved && !committed) {
        // The commit failed, or its answer was lost and the server may have kept it.
        result = failure.mayHaveRun ? readBack(ctx, row, stored, ignoreHolidays, &failure) : ScheduleSave::Failed;
        // A save confirmed by reading back clears failure, so the caller sees no error.
        if (result == ScheduleSave::Saved)
            failure = {};
    }
    if (result == ScheduleSave::NotFound) {
        // A save the server made though its answer was in doubt (or the same
        // days saved elsewhere) leaves no row as it was read: when the server
        // already holds what is asked, Save pressed again has nothing to do.
        DbError unread = failure;
        // readBack works on a copy, so a failed or doubtful read-back leaves NotFound and its
        // error as they were; any result but Saved is dropped.
        if (readBack(ctx, row, stored, ignoreHolidays, &unread) == ScheduleSave::Saved) {
            result = ScheduleSave::Saved;
            failure = {};
        }
    }
    // error receives failure whatever the result; it is empty after a confirmed save.
    if (error)
        *error = failure;
    // The caller's row takes what was written, so the next save's WHERE finds the row as it now
    // stands; the name is not touched.
    if (result == ScheduleSave::Saved) {
        row.days = stored;
        row.IgnoreHolidays = ignoreHolidays;
    }
    return result;
}

QString quarterHourLabel(int quarter)
{
    // Example: quarter 29 gives hour 29 / 4 = 7 and minutes 29 % 4 * 15 = 15, so "07:15".
    return QStringLiteral("%1:%2").arg(quarter / 4, 2, 10, QLatin1Char('0')).arg(quarter % 4 * 15, 2, 10, QLatin1Char('0'));
}

// --- the grid ------------------------------------------------------------------

ScheduleGridModel::ScheduleGridModel(QObject *parent) : QAbstractTableModel(parent) {}

void ScheduleGridModel::setDays(const std::array<DayMask, 7> &days)
{
    m_days = days;
    // All day cells, rows 0 to 95 and columns 1 to 7, are announced at once, for the check state
    // only; the Time column does not depend on the days.
    emit dataChanged(index(0, 1), index(kQuarterHours - 1, 7), {Qt::CheckStateRole});
}

int ScheduleGridModel::column(const QString &key)
{
    if (key == QLatin1String("Time"))
        return 0;
    // A day's column is its index in weekdayNames plus one: Monday is 1, Sunday 7. The match is
    // case-sensitive.
    const qsizetype day = weekdayNames().indexOf(key);
    return day < 0 ? -1 : int(day) + 1;
}

bool ScheduleGridModel::isDayCell(const QModelIndex &index) const
{
    // Also rejects an index from another model, so toggle never indexes m_days with a row or
    // column that is not this grid's.
    return index.isValid() && index.model() == this && index.column() >= 1;
}

bool ScheduleGridModel::toggle(const QModelIndex &index)
{
    if (!isDayCell(index))
        return false;
    // Column 1 is Monday, so the day is column - 1 and the bit is the row's quarter hour.
    m_days[size_t(index.column() - 1)].flip(size_t(index.row()));
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

// A flat table: a valid parent has no children.
int ScheduleGridModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : kQuarterHours; }

int ScheduleGridModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : 8; }

QVariant ScheduleGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    // The Time column gives only its label and has no check state.
    if (index.column() == 0)
        return role == Qt::DisplayRole ? QVariant(quarterHourLabel(index.row())) : QVariant();
    // Day cells answer only the check state role and carry no display text.
    if (role == Qt::CheckStateRole)
        return m_days[size_t(index.column() - 1)][size_t(index.row())] ? Qt::Checked : Qt::Unchecked;
    return {};
}

QVariant ScheduleGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers, other roles and sections outside 0 to 7 fall back to the base class.
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 || section > 7)
        return QAbstractTableModel::headerData(section, orientation, role);
    return section == 0 ? QStringLiteral("Time") : weekdayNames()[section - 1];
}

Qt::ItemFlags ScheduleGridModel::flags(const QModelIndex &index) const
{
    // Not user-checkable: a click toggles a cell through toggle() only, once.
    return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}

} // namespace quillor
