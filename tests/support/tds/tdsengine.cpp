/*
 * Answers the statements of a TDS session as SQL Server would, working from a SQLite file.
 * Session::run splits a batch and runs its statements in order; an optional hook may replace any
 * statement's result. Each statement goes first to runOne, which handles SET options, transaction
 * verbs, the code page and data type probes, and procedure calls. Anything runOne declines goes to
 * runSqlite, which scans the T-SQL into tokens and SQLite text, converts each @Pn value to the
 * form its column holds, and types each result column by name or by its values. Session::Private
 * holds the connection, the transaction flag, NOCOUNT and any procedure prelude, and online()
 * checks the file before each batch or BEGIN.
 */
#include "tdsengine.h"

#include "tdswire.h"
#include "embedded/procedures.h"
#include "embedded/sampleserver.h"

#include <QAtomicInteger>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSet>

#include <sys/stat.h>

namespace quillor::test::tds {

namespace {

// Gives each Session its own connection name. The counter is atomic, so two sessions made on
// different threads never get the same number.
QAtomicInteger<quint64> gSessionSerial;

// ---- the SQL Server types of the stand-in's columns ----
// The SQLite files declare only INTEGER, TEXT and BLOB; SQL Server's columns
// are typed. Matched by column name, as the views hand the columns on unchanged.

bool nameIn(const QString &name, std::initializer_list<const char *> names)
{
    // The comparison ignores case, so a column reported as "ticket" matches "Ticket". An empty
    // list gives false.
    for (const char *n : names)
        if (name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Columns that hold ids as plain text on the server (a routing rule's target
// without braces, a directory id): compared as text, never as GUIDs.
bool textIdColumn(const QString &name) { return nameIn(name, {"ActionObjectID", "DirectoryID", "ContactRuleAlternate"}); }

} // namespace

// What the program writes from what the user types (names, aliases,
// extensions, transfer strings) and what it writes beside them, bounded as
// SQL Server's columns are; a procedure parameter takes its column's bound.
int maxLength(const QString &column)
{
    // Built once, on the first call. The keys are stored in lower case so that the look-up below
    // ignores case.
    static const QHash<QString, int> lengths = [] {
        QHash<QString, int> byName;
        for (const auto &[name, length] : std::initializer_list<std::pair<const char *, int>>{
                 {"DisplayName", 40}, {"TextName", 40}, {"FirstName", 40}, {"LastName", 40}, {"Alias", 64},
                 {"DTMFAccessID", 30}, {"DtmfId", 30}, {"Extension", 40}, {"ScheduleObjectName", 40}, {"UID", 64},
                 {"StreamPath", 260}, {"ConversationName", 64}, {"AfterMessageConversation", 64},
                 {"ExitConversation", 64}, {"ZeroConversation", 64}, {"NoInputConversation", 64},
                 {"NoSelectionConversation", 64}})
            byName.insert(QString::fromLatin1(name).toLower(), length);
        return byName;
    }();
    // A column that is not listed gives 0, which callers treat as unbounded. For example,
    // maxLength("alias") is 64 and maxLength("Notes") is 0.
    return lengths.value(column.toLower());
}

namespace {

// The order matters. The text-id names are tested before the ObjectID suffix, so ActionObjectID
// maps to VarChar, not Guid. Any column with a maxLength bound becomes NVarChar, and nullopt
// leaves the type to typeByValues.
std::optional<SqlType> mappedType(const QString &column)
{
    if (textIdColumn(column))
        return SqlType::VarChar;
    if (column.endsWith(QLatin1String("ObjectID"), Qt::CaseInsensitive)
        || nameIn(column, {"Ticket", "DirectorySyncTicket"}))
        return SqlType::Guid;
    if (nameIn(column, {"TimeExpires"}))
        return SqlType::DateTime;
    if (nameIn(column, {"IsPrimary", "EditMsg", "Undeletable", "IgnoreDigits", "Locked", "PlayAllNames",
                        "SearchByFirstName", "AutoRoute", "MenuStyle", "SayExtension", "UseStarToExit"}))
        return SqlType::Bit;
    if (nameIn(column, {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"}))
        return SqlType::Binary;
    // StreamText has no length bound but is still Unicode text.
    if (nameIn(column, {"StreamText"}) || maxLength(column) > 0)
        return SqlType::NVarChar;
    return std::nullopt;
}

// The one form SQLite holds an ObjectID in: braced, upper case. nullopt: not a GUID.
std::optional<QString> storedGuid(const QString &text)
{
    // An empty result from guidText means the text is not a GUID. Otherwise the id is wrapped in
    // braces, giving the single stored form that comparisons and bindings rely on.
    const QString id = guidText(text);
    if (id.isEmpty())
        return std::nullopt;
    return u'{' + id + u'}';
}

// The space between date and time becomes a T so that SQLite's date-time text parses as ISO. A
// bare date falls back to midnight.
std::optional<QDateTime> storedDate(const QVariant &v)
{
    QString text = v.toString().trimmed();
    text.replace(u' ', u'T');
    QDateTime dt = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!dt.isValid())
        dt = QDateTime(QDate::fromString(text, Qt::ISODate), QTime(0, 0));
    if (!dt.isValid())
        return std::nullopt;
    // The result is marked as UTC, which keeps the stored clock time without any shift to the
    // local zone.
    return QDateTime(dt.date(), dt.time(), Qt::UTC);
}

bool isInteger(const QVariant &v)
{
    // Only the integer meta types count. A Double, even a whole one, is not an integer here, and
    // neither is text made of digits.
    return v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int || v.typeId() == QMetaType::ULongLong;
}

// The cell of a column of type `type`; nullopt when the stored value does not
// fit it (data a typed server could not hold), so the column goes by its values.
std::optional<QVariant> asType(SqlType type, const QVariant &v)
{
    // A null cell fits every type and stays null as an invalid QVariant.
    if (v.isNull())
        return QVariant();
    switch (type) {
    case SqlType::Guid: {
        const auto id = storedGuid(v.toString());
        // A Guid cell is sent as the 36 characters between the braces that storedGuid added.
        return id ? std::optional<QVariant>(id->mid(1, 36)) : std::nullopt;
    }
    case SqlType::DateTime: {
        const auto dt = storedDate(v);
        return dt ? std::optional<QVariant>(*dt) : std::nullopt;
    }
    case SqlType::Bit:
        // Bit accepts only integers, and any non-zero value becomes true, so 2 gives true. The
        // text "1" does not fit.
        if (isInteger(v))
            return QVariant(v.toLongLong() != 0);
        return std::nullopt;
    case SqlType::Binary:
        // Only a byte array of exactly 12 bytes fits a weekday Binary column, matching the fixed
        // size that columnSize gives it.
        if (v.typeId() == QMetaType::QByteArray && v.toByteArray().size() == 12)
            return v;
        return std::nullopt;
    case SqlType::Int:
        // For example, 3000000000 lies outside the qint32 range, so it does not fit Int, and the
        // column is then typed by its values.
        if (isInteger(v) && v.toLongLong() >= std::numeric_limits<qint32>::min()
            && v.toLongLong() <= std::numeric_limits<qint32>::max())
            return QVariant(v.toLongLong());
        return std::nullopt;
    case SqlType::BigInt:
        return isInteger(v) ? std::optional<QVariant>(QVariant(v.toLongLong())) : std::nullopt;
    case SqlType::Float:
        return (isInteger(v) || v.typeId() == QMetaType::Double) ? std::optional<QVariant>(v.toDouble())
                                                                 : std::nullopt;
    case SqlType::VarBinary:
    case SqlType::Image:
        return v.typeId() == QMetaType::QByteArray ? std::optional<QVariant>(v) : std::nullopt;
    case SqlType::VarChar:
    case SqlType::NVarChar:
        // Text columns take any value except bytes, as its string form, so the integer 5 becomes
        // "5".
        return v.typeId() == QMetaType::QByteArray ? std::nullopt : std::optional<QVariant>(v.toString());
    }
    return std::nullopt;
}

bool beyondLatin1(const QString &s)
{
    // Any character above U+00FF needs a Unicode column. Text made only of Latin-1 characters
    // stays VarChar.
    for (const QChar c : s)
        if (c.unicode() > 0xFF)
            return true;
    return false;
}

// The type of a column no map names (an expression, a count), by what it holds.
SqlType typeByValues(const QList<QVariant> &cells, QMetaType declared)
{
    // low and high start at 0, so the range always includes 0. Only the extremes decide between
    // Int and BigInt.
    bool integer = false, real = false, text = false, bytes = false, wide = false;
    qint64 low = 0, high = 0;
    for (const QVariant &v : cells) {
        if (v.isNull())
            continue;
        if (isInteger(v)) {
            integer = true;
            low = std::min(low, v.toLongLong());
            high = std::max(high, v.toLongLong());
        } else if (v.typeId() == QMetaType::Double) {
            real = true;
        } else if (v.typeId() == QMetaType::QByteArray) {
            bytes = true;
        } else {
            text = true;
            wide = wide || beyondLatin1(v.toString());
        }
    }
    // A column that is empty or all null falls back on the field type SQLite declares.
    if (!bytes && !text && !integer && !real) { // no value: the type SQLite declares
        if (declared.id() == QMetaType::QByteArray)
            return SqlType::VarBinary;
        if (declared.id() == QMetaType::LongLong || declared.id() == QMetaType::Int)
            return SqlType::Int;
        return declared.id() == QMetaType::Double ? SqlType::Float : SqlType::VarChar;
    }
    // Bytes alone give VarBinary. Bytes mixed with text or numbers make the column text, and
    // asType later writes those cells as strings.
    if (bytes && !text && !integer && !real)
        return SqlType::VarBinary;
    // A single string among numbers makes the whole column text. It becomes NVarChar if any string
    // goes beyond Latin-1.
    if (text || bytes)
        return wide ? SqlType::NVarChar : SqlType::VarChar;
    // Any Double among integers makes the column Float.
    if (real)
        return SqlType::Float;
    // For example, the values 5 and 3000000000 give BigInt, while 5 and -7 give Int.
    if (integer && (low < std::numeric_limits<qint32>::min() || high > std::numeric_limits<qint32>::max()))
        return SqlType::BigInt;
    return SqlType::Int;
}

// A value's bytes in a column of `type`.
qsizetype byteSize(SqlType type, const QVariant &v)
{
    // A null takes no bytes, so it never pushes a column to MAX.
    if (v.isNull())
        return 0;
    switch (type) {
    // NVARCHAR counts 2 bytes per UTF-16 unit, so "abc" is 6 bytes. VARCHAR counts one byte per
    // character.
    case SqlType::NVarChar: return 2 * v.toString().size();
    case SqlType::VarChar: return v.toString().size();
    default: return v.toByteArray().size();
    }
}

// The size COLMETADATA gives a column: a bounded column's own (2 bytes a
// character for NVARCHAR); for any other text or bytes 8000, or MAX when a
// value is longer.
int columnSize(SqlType type, int length, const QList<QVariant> &cells)
{
    // For example, DisplayName as NVarChar with its bound of 40 gives 80. An unbounded VarChar
    // column holding one 9000-character value gives 0xFFFF; otherwise it gives 8000.
    switch (type) {
    case SqlType::VarChar:
    case SqlType::NVarChar:
    case SqlType::VarBinary:
        if (length > 0)
            return type == SqlType::NVarChar ? 2 * length : length;
        for (const QVariant &v : cells)
            if (byteSize(type, v) > 8000)
                return 0xFFFF;
        return 8000;
    case SqlType::Binary:
        // Binary is only ever given to the weekday columns, and its size is fixed at 12.
        return 12;
    default:
        // Fixed-size types such as Int, Bit, Guid and DateTime report 0 here.
        return 0;
    }
}

// ---- statement text ----

struct Token {
    // Bracketed covers both [name] and "name". Quoted is a string literal whose doubled quotes
    // have already been undone.
    enum Kind { Word, Quoted, Bracketed, Param, Variable, Op, Punct } kind;
    QString text;   // the word (brackets removed), the operator, the variable name
    int param = 0;  // @Pn: n
    // pos is the token's start offset in the scanned text. parameterUses and runSqlite use it to
    // find and rewrite columns.
    qsizetype pos = 0;
};

// # and $ count as word characters, so a name containing them scans as a single word.
bool wordChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'#' || c == u'$'; }

// Reads a statement into tokens and writes the text SQLite runs: each @Pn
// becomes a ? bound to the value of @Pn (never pasted), N'...' becomes '...', SCOPE_IDENTITY()
// becomes last_insert_rowid() (the identity this connection made last).
QList<Token> scan(const QString &sql, QString *sqlite)
{
    QList<Token> tokens;
    QString out;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    // Every character goes to out as written, except for the rewrites below. That is why out's
    // offsets differ from sql's only after a rewrite.
    while (i < n) {
        const QChar c = sql.at(i);
        if (c.isSpace()) {
            out += c;
            ++i;
            continue;
        }
        const qsizetype start = i;
        // An N starts a literal only at the start of a word. A name that ends in N right before a
        // quote is not taken as the prefix.
        if (c == u'\'' || c == u'"' || ((c == u'N' || c == u'n') && i + 1 < n && sql.at(i + 1) == u'\''
                                        && (i == 0 || !wordChar(sql.at(i - 1))))) {
            if (c != u'\'' && c != u'"')
                ++i; // N prefix: SQLite's text is Unicode already
            const QChar quote = sql.at(i);
            QString body;
            for (++i; i < n; ++i) {
                if (sql.at(i) == quote) {
                    // A doubled quote stands for one quote in the body and does not end the
                    // literal, so 'it''s' gives it's.
                    if (i + 1 < n && sql.at(i + 1) == quote) {
                        body += quote;
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                body += sql.at(i);
            }
            // The literal goes to out with its quotes as written; only the N prefix is dropped. An
            // unclosed literal runs to the end of the text.
            const QString literal = sql.mid(start, i - start);
            out += literal.startsWith(u'N') || literal.startsWith(u'n') ? literal.mid(1) : literal;
            // Double-quoted text is a quoted identifier, so it becomes a Bracketed name token
            // rather than a string.
            tokens << Token{quote == u'"' ? Token::Bracketed : Token::Quoted, body, 0, start};
            continue;
        }
        if (c == u'[') {
            // A [ that has no matching ] runs to the end of the text.
            const qsizetype close = sql.indexOf(u']', i);
            i = close < 0 ? n : close + 1;
            out += sql.mid(start, i - start);
            // The token text has its brackets removed, but out keeps them, since SQLite also
            // accepts brackets around an identifier.
            tokens << Token{Token::Bracketed, sql.mid(start + 1, i - start - 2), 0, start};
            continue;
        }
        if (c == u'@') {
            ++i;
            // Names starting with @@, such as @@ROWCOUNT, are read whole and become Variable
            // tokens.
            if (i < n && sql.at(i) == u'@')
                ++i;
            while (i < n && wordChar(sql.at(i)))
                ++i;
            const QString name = sql.mid(start, i - start);
            static const QRegularExpression pn(QStringLiteral("^@[Pp]([0-9]+)$"));
            // Only @P followed by digits is a parameter, so @P3 gives param 3. @Name, or @P3x read
            // as one word, stays a Variable, and runSqlite refuses it.
            if (const auto m = pn.match(name); m.hasMatch()) {
                tokens << Token{Token::Param, name, m.captured(1).toInt(), start};
                out += u'?'; // bound in the order of the marks
            } else {
                tokens << Token{Token::Variable, name, 0, start};
                // A variable name is copied into the SQLite text unchanged.
                out += name;
            }
            continue;
        }
        if (wordChar(c)) {
            while (i < n && wordChar(sql.at(i)))
                ++i;
            const QString word = sql.mid(start, i - start);
            static const QRegularExpression scope(QStringLiteral("^\\s*\\(\\s*\\)"));
            if (word.compare(u"SCOPE_IDENTITY", Qt::CaseInsensitive) == 0) {
                // SCOPE_IDENTITY is replaced only when an empty pair of parentheses follows it.
                // The parentheses are consumed so they are not copied a second time.
                if (const auto m = scope.match(QStringView(sql).mid(i)); m.hasMatch()) {
                    i += m.capturedLength();
                    out += QStringLiteral("last_insert_rowid()");
                    tokens << Token{Token::Word, QStringLiteral("last_insert_rowid"), 0, start};
                    continue;
                }
            }
            out += word;
            tokens << Token{Token::Word, word, 0, start};
            continue;
        }
        // Two-character operators are tried before single characters, so <= is not split into <
        // and =.
        static const QString twoChar[] = {QStringLiteral("<>"), QStringLiteral("!="), QStringLiteral("<="),
                                          QStringLiteral(">=")};
        const QString two = sql.mid(i, 2);
        if (std::find(std::begin(twoChar), std::end(twoChar), two) != std::end(twoChar)) {
            i += 2;
            out += two;
            tokens << Token{Token::Op, two, 0, start};
            continue;
        }
        ++i;
        out += c;
        // Every other character, including ( ) , . and ;, becomes its own one-character Punct
        // token.
        tokens << Token{(c == u'=' || c == u'<' || c == u'>') ? Token::Op : Token::Punct, QString(c), 0, start};
    }
    // sqlite may be null when the caller wants only the tokens.
    if (sqlite)
        *sqlite = out;
    return tokens;
}

bool isWord(const Token &t, const char *word)
{
    // Matches only Word tokens, ignoring case. Quoted and bracketed text never matches a keyword.
    return t.kind == Token::Word && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

// LIKE counts as a comparison beside the operator tokens, so a LIKE with a GUID pattern is
// converted the same way as =.
bool isComparison(const Token &t) { return t.kind == Token::Op || isWord(t, "LIKE"); }

bool isName(const Token &t) { return t.kind == Token::Word || t.kind == Token::Bracketed; }

// Where a parameter stands: the column it is compared with or written to.
struct Use {
    // column stays empty when the parameter stands anywhere else, for example as an argument of a
    // function call.
    QString column;
    // compared is false for a value written by an INSERT or assigned in an UPDATE's SET list.
    // runSqlite applies length bounds only to those values.
    bool compared = false;
    int mark = 0;                   // the how-manieth parameter mark of the statement
    qsizetype from = -1, to = -1;   // where the compared column stands in the text
};

// Where a name token ends in the text: a word by its length, a quoted name at its closing quote.
qsizetype tokenEnd(const QString &sql, const Token &t)
{
    // A Word's text is exactly its source text, so its length gives the end.
    if (t.kind == Token::Word)
        return t.pos + t.text.size();
    // For a bracketed or double-quoted name, the closing delimiter is searched for after the
    // opening one. For example, [Object ID] starting at 10 ends at 21.
    const qsizetype close = sql.indexOf(sql.at(t.pos) == u'[' ? u']' : sql.at(t.pos), t.pos + 1);
    return close < 0 ? sql.size() : close + 1;
}

// The uses of every @Pn of a statement, by n.
QHash<int, QList<Use>> parameterUses(const QString &sql, const QList<Token> &t)
{
    QHash<int, QList<Use>> uses;
    const qsizetype n = t.size();
    // An UPDATE's SET list assigns; only what follows its WHERE compares.
    qsizetype setStart = -1, setEnd = -1;
    // Only a statement whose first token is UPDATE gets a SET range. setStart and setEnd are token
    // indexes, and with no WHERE the range runs to the end.
    if (n > 0 && isWord(t[0], "UPDATE")) {
        for (qsizetype i = 0; i < n; ++i) {
            if (setStart < 0 && isWord(t[i], "SET"))
                setStart = i;
            else if (setStart >= 0 && isWord(t[i], "WHERE")) {
                setEnd = i;
                break;
            }
        }
        if (setStart >= 0 && setEnd < 0)
            setEnd = n;
    }
    // INSERT INTO table (columns) VALUES (values): each value writes its column.
    QHash<qsizetype, QString> inserted;
    // The first ( after INSERT opens the column list. At least four tokens are needed before any
    // of this is read.
    if (n > 3 && isWord(t[0], "INSERT")) {
        qsizetype i = 1;
        while (i < n && !(t[i].kind == Token::Punct && t[i].text == u"("))
            ++i;
        QStringList columns;
        // Only name tokens are taken as columns, so the commas in the list are skipped.
        for (++i; i < n && !(t[i].kind == Token::Punct && t[i].text == u")"); ++i)
            if (isName(t[i]))
                columns << t[i].text;
        while (i < n && !isWord(t[i], "VALUES"))
            ++i;
        // Steps over VALUES and the parenthesis that follows it, landing on the first value.
        i += 2; // VALUES (
        int depth = 0, index = 0;
        // depth counts parentheses inside a value, so a comma inside a function call does not
        // advance index. The loop ends at the list's closing parenthesis or after the last column.
        for (; i < n && index < columns.size(); ++i) {
            if (t[i].kind == Token::Punct && t[i].text == u"(")
                ++depth;
            else if (t[i].kind == Token::Punct && t[i].text == u")" && depth-- == 0)
                break;
            else if (depth == 0 && t[i].kind == Token::Punct && t[i].text == u",")
                ++index;
            else if (t[i].kind == Token::Param)
                inserted.insert(i, columns[index]);
        }
    }
    // dot(k) gives false for any index outside the tokens, so the look-behind and look-ahead below
    // need no separate checks.
    const auto dot = [&](qsizetype k) { return k >= 0 && k < n && t[k].kind == Token::Punct && t[k].text == u"."; };
    // mark counts every parameter token in order, matching the order of the ? marks that scan
    // writes.
    int mark = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (t[i].kind != Token::Param)
            continue;
        Use use;
        use.mark = mark++;
        // A value's place in an INSERT takes precedence over any comparison around it.
        if (inserted.contains(i)) {
            use.column = inserted.value(i);
        } else if (i >= 2 && isComparison(t[i - 1]) && isName(t[i - 2])) {
            use.column = t[i - 2].text;
            // A parameter inside the SET range is an assignment. For other statements setStart and
            // setEnd stay at -1, so every such use counts as a comparison.
            use.compared = !(i > setStart && i < setEnd);
            use.from = dot(i - 3) && i >= 4 && isName(t[i - 4]) ? t[i - 4].pos : t[i - 2].pos;
            use.to = tokenEnd(sql, t[i - 2]);
        } else if (i + 2 < n && isComparison(t[i + 1]) && isName(t[i + 2])) {
            const qsizetype last = dot(i + 3) && i + 4 < n && isName(t[i + 4]) ? i + 4 : i + 2;
            use.column = t[last].text;
            use.compared = true;
            use.from = t[i + 2].pos;
            use.to = tokenEnd(sql, t[last]);
        }
        // Uses are kept per parameter number, so an @P1 that appears twice has two uses.
        uses[t[i].param] << use;
    }
    return uses;
}

ServerError serverError(int number, const QString &message, int severity = 16)
{
    // Every error built here carries 1 in its last field. The severity defaults to 16.
    return ServerError{number, message, severity, 1};
}

StatementResult failed(int number, const QString &message)
{
    StatementResult r;
    r.error = serverError(number, message);
    return r;
}

// SQL Server's number and text for what SQLite refused.
ServerError fromSqlite(const QSqlError &e, const QString &statement)
{
    // SQLite's own text is preferred; the driver's text is used only when SQLite gives none.
    const QString text = e.databaseText().isEmpty() ? e.text() : e.databaseText();
    static const QRegularExpression noTable(QStringLiteral("no such (?:table|view): (\\S+)"));
    static const QRegularExpression noColumn(QStringLiteral("no such column: (\\S+)"));
    // The tests run in this order: the UNIQUE and NOT NULL texts come before the general
    // "constraint failed", which both of them also contain.
    if (text.contains(QLatin1String("UNIQUE constraint failed")))
        return serverError(2627, QStringLiteral("Violation of PRIMARY KEY or UNIQUE KEY constraint. Cannot insert "
                                                "duplicate key (%1).")
                                     .arg(text));
    if (text.contains(QLatin1String("NOT NULL constraint failed")))
        return serverError(515, QStringLiteral("Cannot insert the value NULL into a column that does not allow "
                                               "nulls (%1). The statement has been terminated.")
                                    .arg(text));
    if (text.contains(QLatin1String("constraint failed")))
        return serverError(547, QStringLiteral("The statement conflicted with a constraint (%1). The statement has "
                                               "been terminated.")
                                    .arg(text));
    // For example, "no such table: Users" gives 208 with "Invalid object name 'Users'.".
    if (const auto m = noTable.match(text); m.hasMatch())
        return serverError(208, QStringLiteral("Invalid object name '%1'.").arg(m.captured(1)));
    if (const auto m = noColumn.match(text); m.hasMatch())
        return serverError(207, QStringLiteral("Invalid column name '%1'.").arg(m.captured(1)));
    // Any text not matched above that has native code 19, SQLite's constraint result, passes
    // through unchanged as 50000.
    if (e.nativeErrorCode() == u"19") // RAISE() in a trigger: what RAISERROR gives
        return serverError(50000, text);
    // Anything else becomes 102, reporting the simplified statement together with SQLite's text.
    return serverError(102, QStringLiteral("The stand-in server cannot run the statement \"%1\": %2")
                                .arg(statement.simplified(), text));
}

// Errors after which SQL Server runs the batch's next statement; any other
// (a conversion, a compile error) ends the batch.
bool batchGoesOn(int number)
{
    // run stops the batch after any other number, including 102, 208, 137 and 8169. Statements
    // after such an error never run.
    return number == 2627 || number == 2601 || number == 515 || number == 547 || number == 1222 || number == 8152
           || number == 50000;
}

platform::AdoType adoType(SqlType type)
{
    // Every other type, including Guid, Float, the binary types and text, is passed to the
    // procedures as VarChar.
    switch (type) {
    case SqlType::Int:
    case SqlType::BigInt:
    case SqlType::Bit:
        return platform::AdoType::Integer;
    case SqlType::DateTime:
        return platform::AdoType::Date;
    default:
        return platform::AdoType::VarChar;
    }
}

// Identifies the file by what stat reports rather than by its path, so online() can tell a
// replaced file from the one that was opened.
struct FileId {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileId &) const = default;
};

std::optional<FileId> fileId(const QString &path)
{
    struct stat st {};
    // A failed stat, for example because the file is gone, gives nullopt.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return FileId{st.st_dev, st.st_ino};
}

} // namespace

struct Session::Private {
    QString file;
    QString database; // the name the catalogue views give it
    // The QSqlDatabase connection name, unique to each Session through gSessionSerial.
    QString connection;
    // Empty as long as opening succeeded; isOpen and online depend on it.
    QString openError;
    // The file's identity at the last successful open, which online() compares against.
    std::optional<FileId> opened;
    embedded::StandInProcedures procedures;
    // Follows SET NOCOUNT. While it is on, results carry no row count.
    bool nocount = false;
    // True from a successful BEGIN until its COMMIT or ROLLBACK. online() will not reopen the file
    // while it is set.
    bool transaction = false;
    QList<StatementResult> prelude; // what a procedure answered before its own end

    // The false argument fetches the named connection without opening it.
    QSqlDatabase db() const { return QSqlDatabase::database(connection, false); }
    bool open();
    void indexObjectIds();
    bool exec(const QString &sql, QString *why = nullptr);
    std::optional<ServerError> online();
    StatementResult runOne(const QString &statement, const QList<Value> &params, bool *handled);
    StatementResult runSqlite(const QString &statement, const QList<Value> &params);
    StatementResult runProcedure(const QList<Token> &tokens, qsizetype nameAt, const QString &statement,
                                 const QList<Value> &params);
    StatementResult dataTypeInfo(int dataType);
    std::optional<ServerError> startTransaction();
    std::optional<ServerError> endTransaction(bool commit);
};

// Runs a single statement with no parameters on the session connection. When why is given, it
// receives the driver's error text.
bool Session::Private::exec(const QString &sql, QString *why)
{
    QSqlQuery q(db());
    if (q.exec(sql))
        return true;
    if (why)
        *why = q.lastError().text();
    return false;
}

// The connection is registered under its name before the file check, so even a missing file leaves
// a named connection, and openError then records why.
bool Session::Private::open()
{
    QSqlDatabase handle = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
    handle.setDatabaseName(file);
    // The tests write to the same file beside the stand-in.
    handle.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    // The existence check comes first because SQLite would otherwise create an empty database at
    // that path.
    if (!QFileInfo::exists(file) || !handle.open()) {
        openError = QFileInfo::exists(file) ? handle.lastError().text()
                                            : QStringLiteral("The database file %1 does not exist.").arg(file);
        return false;
    }
    // The identity is recorded right after opening, so online() can later detect a replaced or
    // deleted file.
    opened = fileId(file);
    // INFORMATION_SCHEMA's ROUTINES and PARAMETERS, filled from the catalogue
    // the procedures run from, so a query over them sees what SQL Server shows.
    QString why;
    // An in-memory database attached as INFORMATION_SCHEMA makes INFORMATION_SCHEMA.ROUTINES
    // resolve as a qualified table. The NOCASE collations let look-ups by name ignore case.
    bool ok = exec(QStringLiteral("ATTACH DATABASE ':memory:' AS INFORMATION_SCHEMA"), &why)
              && exec(QStringLiteral("CREATE TABLE INFORMATION_SCHEMA.ROUTINES (SPECIFIC_CATALOG TEXT, "
                                     "SPECIFIC_SCHEMA TEXT COLLATE NOCASE, SPECIFIC_NAME TEXT COLLATE NOCASE, "
                                     "ROUTINE_CATALOG TEXT, ROUTINE_SCHEMA TEXT COLLATE NOCASE, "
                                     "ROUTINE_NAME TEXT COLLATE NOCASE, ROUTINE_TYPE TEXT, DATA_TYPE TEXT)"),
                      &why)
              && exec(QStringLiteral("CREATE TABLE INFORMATION_SCHEMA.PARAMETERS (SPECIFIC_CATALOG TEXT, "
                                     "SPECIFIC_SCHEMA TEXT COLLATE NOCASE, SPECIFIC_NAME TEXT COLLATE NOCASE, "
                                     "ORDINAL_POSITION INTEGER, PARAMETER_MODE TEXT, IS_RESULT TEXT, "
                                     "AS_LOCATOR TEXT, PARAMETER_NAME TEXT COLLATE NOCASE, DATA_TYPE TEXT, "
                                     "CHARACTER_MAXIMUM_LENGTH INTEGER)"),
                      &why);
    const QStringList names = procedures.procedureNames();
    // ok stops the loop at the first failing insert, so why keeps that first error.
    for (qsizetype k = 0; ok && k < names.size(); ++k) {
        QSqlQuery routine(db());
        routine.prepare(QStringLiteral("INSERT INTO INFORMATION_SCHEMA.ROUTINES VALUES (?, 'dbo', ?, ?, 'dbo', ?, "
                                       "'PROCEDURE', NULL)"));
        // Bound in the order of the ? marks: catalogue, name, catalogue, name.
        for (const QVariant &v : {QVariant(database), QVariant(names[k]), QVariant(database), QVariant(names[k])})
            routine.addBindValue(v);
        ok = routine.exec();
        // A procedure whose parameters are unknown gets a ROUTINES row but no PARAMETERS rows.
        const QStringList declared = procedures.parameters(names[k]).value_or(QStringList());
        for (qsizetype p = 0; ok && p < declared.size(); ++p) {
            // A text parameter has its column's bound (-1: MAX); any other type none.
            const auto type = mappedType(declared[p]);
            const bool text = type == SqlType::VarChar || type == SqlType::NVarChar;
            // Parameters are typed by the same column-name map as result columns. Unmapped names,
            // and Binary ones, are listed as int.
            const char *typeName = type == SqlType::Guid       ? "uniqueidentifier"
                                   : type == SqlType::Bit      ? "bit"
                                   : type == SqlType::DateTime ? "datetime"
                                   : type == SqlType::VarChar  ? "varchar"
                                   : text                      ? "nvarchar"
                                                               : "int";
            const int length = maxLength(declared[p]);
            QSqlQuery param(db());
            param.prepare(QStringLiteral("INSERT INTO INFORMATION_SCHEMA.PARAMETERS VALUES (?, 'dbo', ?, ?, 'IN', "
                                         "'NO', 'NO', ?, ?, ?)"));
            // For example, DisplayName as the second parameter gives ordinal 2, @DisplayName,
            // nvarchar and 40. A text parameter with no bound gives -1, and a non-text parameter
            // gives a null length.
            for (const QVariant &v : {QVariant(database), QVariant(names[k]), QVariant(p + 1),
                                      QVariant(u'@' + declared[p]), QVariant(QString::fromLatin1(typeName)),
                                      text ? QVariant(length > 0 ? length : -1) : QVariant(QMetaType::fromType<int>())})
                param.addBindValue(v);
            ok = param.exec();
            if (!ok)
                why = param.lastError().text();
        }
        // why is still empty when the routine insert itself failed, so that error is taken here.
        if (!ok && why.isEmpty())
            why = routine.lastError().text();
    }
    if (!ok)
        openError = QStringLiteral("The catalogue views could not be made: %1").arg(why);
    // Indexes are made only once the catalogue views exist. open's result does not depend on
    // whether making them succeeds.
    if (ok)
        indexObjectIds();
    return ok;
}

// SQL Server finds a uniqueidentifier by value through an index. The stand-in
// compares an ObjectID column with a GUID in one form, upper(trim(column,
// ' {}')) (runSqlite), which no plain index serves: each base table's ObjectID
// columns get an index on exactly that expression, or every look-up scans.
// Made once per file; without them the answers are the same, only slower.
void Session::Private::indexObjectIds()
{
    QSqlQuery q(db());
    QSet<QString> indexes;
    QStringList tables;
    // Existing indexes are collected so that a file opened again does not get the same index a
    // second time.
    q.exec(QStringLiteral("SELECT type, name FROM main.sqlite_master WHERE type IN ('table', 'index')"));
    while (q.next()) {
        if (q.value(0).toString() == u"index")
            indexes.insert(q.value(1).toString());
        else
            tables << q.value(1).toString();
    }
    QStringList missing;
    for (const QString &table : std::as_const(tables)) {
        q.exec(QStringLiteral("PRAGMA main.table_info(\"%1\")").arg(table));
        while (q.next()) {
            const QString column = q.value(1).toString();
            // For example, table Users with column ObjectID gives the index
            // TdsById_Users_ObjectID.
            const QString name = QStringLiteral("TdsById_%1_%2").arg(table, column);
            // Only columns mapped to Guid are indexed, so text-id columns such as DirectoryID are
            // left out.
            if (mappedType(column) == SqlType::Guid && !indexes.contains(name))
                missing << QStringLiteral("CREATE INDEX \"%1\" ON \"%2\" (upper(trim(\"%3\", ' {}')))")
                               .arg(name, table, column);
        }
    }
    // The query is finished before BEGIN so that no read is left active on the connection.
    q.finish();
    // All the indexes are made in one transaction. If any CREATE fails, every one is rolled back;
    // a failed BEGIN skips them all.
    if (missing.isEmpty() || !exec(QStringLiteral("BEGIN")))
        return;
    bool made = true;
    for (qsizetype i = 0; made && i < missing.size(); ++i)
        made = exec(missing[i]);
    exec(made ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK"));
}

// A database whose file went is offline for the stand-in as for SQL Server;
// one replaced by another file is opened anew.
std::optional<ServerError> Session::Private::online()
{
    // Same device and inode as at the last open: nothing to do.
    const auto now = fileId(file);
    if (now && now == opened)
        return std::nullopt;
    // A file that exists but is a different one is reopened, but only outside a transaction. A
    // missing file, a failed reopen or an open transaction gives 942 with severity 14.
    if (now && !transaction) {
        db().close();
        QSqlDatabase::removeDatabase(connection);
        if (open())
            return std::nullopt;
    }
    return serverError(942, QStringLiteral("Database '%1' cannot be opened because it is offline.").arg(database), 14);
}

Session::Session(const QString &databaseFile) : d(std::make_unique<Private>())
{
    d->file = databaseFile;
    // For example, data/Main.db gives the database name Main. A failed open only leaves openError
    // set, and isOpen reports it.
    d->database = QFileInfo(databaseFile).completeBaseName();
    d->connection = QStringLiteral("quillor-tds-session-%1").arg(gSessionSerial.fetchAndAddRelaxed(1));
    d->open();
}

Session::~Session()
{
    if (d->transaction) // a connection that goes leaves nothing held
        d->endTransaction(false);
    if (QSqlDatabase::contains(d->connection)) {
        // The connection is closed before its name is removed, so no open handle stays registered
        // under that name.
        d->db().close();
        QSqlDatabase::removeDatabase(d->connection);
    }
}

// Both conditions must hold, so a connection whose catalogue setup failed counts as not open even
// though SQLite opened it.
bool Session::isOpen() const { return d->openError.isEmpty() && d->db().isOpen(); }

QString Session::openError() const { return d->openError; }

bool Session::inTransaction() const { return d->transaction; }

std::optional<ServerError> Session::begin()
{
    // The file is checked first, so a replaced file is reopened before the transaction starts.
    if (const auto offline = d->online())
        return offline;
    return d->startTransaction();
}

std::optional<ServerError> Session::Private::startTransaction()
{
    QString why;
    if (transaction) // SQL Server nests; the program never does
        return serverError(3902, QStringLiteral("The stand-in server does not nest transactions."));
    // A failed BEGIN leaves transaction false and reports SQLite's text under 3902.
    if (!exec(QStringLiteral("BEGIN"), &why))
        return serverError(3902, why);
    transaction = true;
    return std::nullopt;
}

std::optional<ServerError> Session::Private::endTransaction(bool commit)
{
    // With no open transaction, COMMIT reports 3902 and ROLLBACK reports 3903.
    if (!transaction)
        return commit ? serverError(3902, QStringLiteral("The COMMIT TRANSACTION request has no corresponding BEGIN "
                                                         "TRANSACTION."))
                      : serverError(3903, QStringLiteral("The ROLLBACK TRANSACTION request has no corresponding "
                                                         "BEGIN TRANSACTION."));
    QString why;
    if (!exec(commit ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK"), &why)) {
        // A failed ROLLBACK, or a failed COMMIT on a closed connection, clears the flag. A failed
        // COMMIT on an open connection leaves the transaction open so that it can still be rolled
        // back.
        if (!commit || !db().isOpen())
            transaction = false;
        return serverError(commit ? 3902 : 3903, why);
    }
    transaction = false;
    return std::nullopt;
}

std::optional<ServerError> Session::commit() { return d->endTransaction(true); }

std::optional<ServerError> Session::rollback() { return d->endTransaction(false); }

QList<StatementResult> Session::run(const QString &text, const QList<Value> &params, const Hook &hook)
{
    QList<StatementResult> results;
    // An offline database answers the whole batch with a single error result.
    if (const auto offline = d->online()) {
        StatementResult r;
        r.error = offline;
        return {r};
    }
    const QStringList statements = embedded::splitSqlScript(text);
    for (qsizetype i = 0; i < statements.size(); ++i) {
        const QString &statement = statements[i];
        // The hook is first called with a null result; a value returned then is used instead of
        // running the statement. It is called again with the result and may replace it.
        std::optional<StatementResult> instead = hook ? hook(i, nullptr) : std::nullopt;
        StatementResult r;
        if (instead) {
            r = *instead;
        } else {
            bool handled = false;
            r = d->runOne(statement, params, &handled);
            // runOne declines anything it does not recognise, and that statement then goes to
            // SQLite.
            if (!handled)
                r = d->runSqlite(statement, params);
            if (hook && (instead = hook(i, &r)))
                r = *instead;
        }
        // stop is decided from the statement's own error. The procedure's prelude is placed before
        // its result and cleared, so it never reaches the next statement.
        const bool stop = r.error && !batchGoesOn(r.error->number);
        results << d->prelude << r;
        d->prelude.clear();
        if (stop)
            break;
    }
    return results;
}

StatementResult Session::Private::runOne(const QString &statement, const QList<Value> &params, bool *handled)
{
    *handled = true;
    // simplified() collapses whitespace, so the patterns below need to match only single spaces.
    const QString s = statement.simplified();
    static const QRegularExpression setOption(
        QStringLiteral("^SET (NOCOUNT|QUOTED_IDENTIFIER|IMPLICIT_TRANSACTIONS|TEXTSIZE) (ON|OFF|[0-9]+)$"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression transactionText(
        QStringLiteral("^(IF @@TRANCOUNT ?> ?0 )?(BEGIN|COMMIT|ROLLBACK)(?: TRAN(?:SACTION)?)?( BEGIN TRAN(?:SACTION)?)?$"),
        QRegularExpression::CaseInsensitiveOption);
    // The code page of the database's collation, which the client converts its text to.
    static const QRegularExpression codePage(
        QStringLiteral("^SELECT CONVERT ?\\( ?int ?, ?COLLATIONPROPERTY ?\\(.*, ?'CodePage' ?\\) ?\\)(?: AS \\[?(\\w+)\\]?)?$"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression typeInfo(
        QStringLiteral("^(?:EXEC(?:UTE)? )?sp_datatype_info(?:_[0-9]+)?(?: (-?[0-9]+)(?: ?, ?[0-9]+)?)?$"),
        QRegularExpression::CaseInsensitiveOption);

    // Only NOCOUNT changes state. QUOTED_IDENTIFIER, IMPLICIT_TRANSACTIONS and TEXTSIZE are
    // accepted, and each answers with an empty result.
    if (const auto m = setOption.match(s); m.hasMatch()) {
        if (m.captured(1).compare(u"NOCOUNT", Qt::CaseInsensitive) == 0)
            nocount = m.captured(2).compare(u"ON", Qt::CaseInsensitive) == 0;
        return {};
    }
    if (const auto m = transactionText.match(s); m.hasMatch()) {
        const QString verb = m.captured(2).toUpper();
        // For example, "IF @@TRANCOUNT > 0 COMMIT TRAN" commits only when a transaction is open.
        // "COMMIT TRAN BEGIN TRAN" commits and then starts the next transaction.
        const bool conditional = m.hasCaptured(1) && !m.captured(1).isEmpty();
        const bool beginAfter = m.hasCaptured(3) && !m.captured(3).isEmpty();
        std::optional<ServerError> e;
        if (verb == u"BEGIN") {
            if (conditional || beginAfter) {
                *handled = false; // not a form the driver sends
                return {};
            }
            e = startTransaction();
        } else if (!conditional || transaction) {
            e = endTransaction(verb == u"COMMIT");
        }
        // The trailing BEGIN runs only if the end succeeded.
        if (!e && beginAfter)
            e = startTransaction();
        StatementResult r;
        r.error = e;
        return r;
    }
    // Answers with one Int row, named by the AS alias or left unnamed.
    if (const auto m = codePage.match(s); m.hasMatch()) {
        StatementResult r;
        r.hasRows = true;
        r.columns << Column{m.captured(1), SqlType::Int, 0, true};
        r.rows << QList<Value>{Value{SqlType::Int, qint64(1252)}}; // Latin1_General_CI_AS
        // With NOCOUNT off, the single row is counted as 1.
        if (!nocount)
            r.count = 1;
        return r;
    }
    // sp_datatype_info with no type argument gives 0, which dataTypeInfo answers for every type.
    if (const auto m = typeInfo.match(s); m.hasMatch())
        return dataTypeInfo(m.captured(1).isEmpty() ? 0 : m.captured(1).toInt());

    const QList<Token> tokens = scan(statement, nullptr);
    if (tokens.isEmpty())
        return {};
    qsizetype nameAt = 0;
    // After EXEC, the next token names the procedure. Without EXEC, a first token that names a
    // catalogued procedure also makes a call.
    if (isWord(tokens[0], "EXEC") || isWord(tokens[0], "EXECUTE"))
        nameAt = 1;
    else if (!isName(tokens[0]) || !procedures.parameters(tokens[0].text))
        nameAt = -1; // not a call of one of the procedures: SQLite's
    // From here a procedure call is always handled, even when it fails.
    if (nameAt >= 0)
        return runProcedure(tokens, nameAt, statement, params);
    *handled = false;
    return {};
}

// Qt's probe of the datetime precision (SQLGetTypeInfo, ODBC 2 column names):
// datetime carries milliseconds, COLUMN_SIZE 23.
StatementResult Session::Private::dataTypeInfo(int dataType)
{
    StatementResult r;
    r.hasRows = true;
    const char *names[] = {"TYPE_NAME", "DATA_TYPE", "PRECISION", "LITERAL_PREFIX", "LITERAL_SUFFIX",
                           "CREATE_PARAMS", "NULLABLE", "CASE_SENSITIVE", "SEARCHABLE", "UNSIGNED_ATTRIBUTE",
                           "MONEY", "AUTO_INCREMENT", "LOCAL_TYPE_NAME", "MINIMUM_SCALE", "MAXIMUM_SCALE",
                           "SQL_DATA_TYPE", "SQL_DATETIME_SUB", "NUM_PREC_RADIX", "INTERVAL_PRECISION"};
    // The result has 19 columns. The text ones are 128 wide and the rest are Int.
    for (int k = 0; k < 19; ++k) {
        // Indexes 0, 3, 4, 5 and 12 are TYPE_NAME, LITERAL_PREFIX, LITERAL_SUFFIX, CREATE_PARAMS
        // and LOCAL_TYPE_NAME.
        const bool text = k == 0 || k == 3 || k == 4 || k == 5 || k == 12;
        r.columns << Column{QString::fromLatin1(names[k]), text ? SqlType::VarChar : SqlType::Int,
                            text ? 128 : 0, true};
    }
    // Any type code other than these three gets the column list but no rows.
    if (dataType != 11 && dataType != 93 && dataType != 0)
        return r;
    const auto row = [&](const char *type, int precision, int scale, int sub) {
        const QVariant none;
        const QVariant quote(QStringLiteral("'"));
        // The values line up with names by index. An invalid QVariant (none) stays a NULL cell,
        // and Int columns get their numbers as qint64.
        const QVariant values[] = {QString::fromLatin1(type), dataType == 0 ? 11 : dataType, precision, quote, quote,
                                   none, 1, 0, 3, none, 0, none, QString::fromLatin1(type), scale, scale, 9, sub,
                                   none, none};
        QList<Value> cells;
        for (int k = 0; k < 19; ++k)
            cells << Value{r.columns[k].type, values[k].isValid() && r.columns[k].type == SqlType::Int
                                                  ? QVariant(values[k].toLongLong())
                                                  : values[k]};
        r.rows << cells;
    };
    // datetime has precision 23 with 3 decimals; smalldatetime has 16 with none.
    row("datetime", 23, 3, 3);
    row("smalldatetime", 16, 0, 3);
    // With NOCOUNT off, the count is the two rows, or 0 when the type code gave none.
    if (!nocount)
        r.count = r.rows.size();
    return r;
}

// EXEC [name] @a = @P1, @b = N'...', ... (or the name alone first in a batch)
// through the stand-in's procedure catalogue.
StatementResult Session::Private::runProcedure(const QList<Token> &t, qsizetype nameAt, const QString &statement,
                                               const QList<Value> &params)
{
    // Every malformed call ends here as 102, quoting the simplified statement.
    const auto syntax = [&] {
        return failed(102, QStringLiteral("The stand-in server cannot read the procedure call \"%1\".")
                               .arg(statement.simplified()));
    };
    qsizetype i = nameAt;
    if (i >= t.size() || !isName(t[i]))
        return syntax();
    QString name = t[i++].text;
    // Only the last part of a dotted name is kept, so dbo.GetUser and [dbo].[GetUser] both name
    // GetUser.
    while (i + 1 < t.size() && t[i].kind == Token::Punct && t[i].text == u"." && isName(t[i + 1])) {
        name = t[i + 1].text; // dbo.name
        i += 2;
    }
    // A single @Pn anywhere in the statement chooses the bound path. With none, the values are
    // written into the text.
    bool bound = false;
    for (const Token &k : t)
        bound = bound || k.kind == Token::Param;
    platform::DbError e;
    bool ok = false;
    QSqlDatabase handle = db();
    // A test may have a procedure answer first as a procedure of a real
    // server can, with a row count ('count') or a row ('rows'), whatever
    // NOCOUNT says: a table TdsProcedurePrelude (Procedure, Answer) names it.
    QSqlQuery first(handle);
    first.prepare(QStringLiteral("SELECT Answer FROM TdsProcedurePrelude WHERE Procedure = ?"));
    first.addBindValue(name);
    // With no TdsProcedurePrelude table the query fails, and no prelude is added.
    if (first.exec() && first.next()) {
        StatementResult r;
        // An Answer of 'rows' gives a one-row result that also counts 1. Any other Answer gives
        // only the count of 1.
        if (first.value(0).toString() == u"rows") {
            r.hasRows = true;
            r.columns << Column{QStringLiteral("Answer"), SqlType::Int, 0, true};
            r.rows << QList<Value>{Value{SqlType::Int, qint64(1)}};
        }
        r.count = 1;
        prelude << r;
    }
    // Finished before the procedure runs, so this read does not stay open on the connection.
    first.finish();
    if (!bound) {
        // Values written into the text: the catalogue converts them as SQL Server converts literals.
        QString text = statement.trimmed();
        // With EXEC, the text is passed from the procedure name on, dropping the EXEC word.
        if (nameAt > 0)
            text = text.mid(t[nameAt].pos);
        ok = procedures.executeBatch(handle, text, &e);
    } else {
        QList<platform::ProcArg> args;
        while (i < t.size()) {
            // Each argument must be the three tokens @name = value, with commas between arguments,
            // for example @Alias = @P2, @Id = NULL.
            if (i + 2 >= t.size() || t[i].kind != Token::Variable || t[i + 1].text != u"=")
                return syntax();
            platform::ProcArg arg;
            // The @ is dropped, because the catalogue, maxLength and mappedType use the bare
            // parameter name.
            arg.name = t[i].text.mid(1);
            const Token &v = t[i + 2];
            if (v.kind == Token::Param) {
                // @P numbers start at 1, so @P0, or a number past the list of values, is an
                // undeclared variable.
                if (v.param < 1 || v.param > params.size())
                    return failed(137, QStringLiteral("Must declare the scalar variable \"%1\".").arg(v.text));
                const Value &p = params[v.param - 1];
                arg.value = p.value;
                arg.type = adoType(p.type);
                // Only non-null text values are cut and converted. For example, a 70-character
                // value for Alias reaches the procedure as its first 64 characters.
                if ((p.type == SqlType::VarChar || p.type == SqlType::NVarChar) && !p.value.isNull()) {
                    // A procedure's parameter cuts a longer text without a
                    // word: SQL Server does not apply ANSI_WARNINGS to them.
                    if (const int length = maxLength(arg.name); length > 0)
                        arg.value = p.value.toString().left(length);
                    // Text that reads as a GUID is passed in the braced stored form, whatever the
                    // parameter's name. Text that does not read as one is refused only for a
                    // parameter that the map types as Guid.
                    const auto id = storedGuid(p.value.toString());
                    if (id)
                        arg.value = *id;
                    // A uniqueidentifier parameter takes no other text, an empty one neither.
                    else if (mappedType(arg.name) == SqlType::Guid)
                        return failed(8169, QStringLiteral("Conversion failed when converting from a character string "
                                                           "to uniqueidentifier."));
                }
            } else if (isWord(v, "NULL")) {
                // A bare NULL word passes a null value.
                arg.value = QVariant();
            } else if (v.kind == Token::Quoted || v.kind == Token::Word) {
                // A quoted literal or a bare word is passed as its text, without conversion or
                // bounds.
                arg.value = v.text;
            } else {
                return syntax();
            }
            args << arg;
            // Steps over the three tokens and then over the comma. Any other token in the comma's
            // place is a syntax error.
            i += 3;
            if (i < t.size()) {
                if (t[i].text != u",")
                    return syntax();
                ++i;
            }
        }
        ok = procedures.execute(handle, name, args, &e);
    }
    if (ok)
        return {};
    // SQL Server's numbers where the catalogue has them; a constraint SQLite
    // refused inside it as SQL Server numbers it; its own refusals (no row)
    // are what the real procedures raise with RAISERROR.
    if (e.number > 0)
        return failed(e.number, e.description);
    // With no number, the description is mapped as SQLite's text would be. When that finds nothing
    // specific (102), the procedure's own text is raised as 50000 instead.
    const ServerError mapped = fromSqlite(QSqlError(QString(), e.description), statement);
    return failed(mapped.number == 102 ? 50000 : mapped.number, mapped.number == 102 ? e.description : mapped.message);
}

StatementResult Session::Private::runSqlite(const QString &sent, const QList<Value> &params)
{
    // How SQL Server locks for a read; SQLite's reads here wait for no one.
    static const QRegularExpression lockHint(QStringLiteral("\\s+WITH\\s*\\(\\s*READCOMMITTEDLOCK\\s*\\)"),
                                             QRegularExpression::CaseInsensitiveOption);
    // The hint is removed before scanning, so token positions and uses refer to this text.
    const QString statement = QString(sent).remove(lockHint);
    QString text;
    const QList<Token> tokens = scan(statement, &text);
    int highest = 0;
    // Any variable other than @Pn is refused with 137, as an undeclared one would be.
    for (const Token &t : tokens) {
        if (t.kind == Token::Variable)
            return failed(137, QStringLiteral("Must declare the scalar variable \"%1\".").arg(t.text));
        if (t.kind == Token::Param)
            highest = std::max(highest, t.param);
    }
    // For example, a statement that uses @P3 when two values were sent is refused. Sending more
    // values than the text uses is accepted.
    if (highest > params.size())
        return failed(137, QStringLiteral("Must declare the scalar variable \"@P%1\".").arg(highest));

    // Each value as the column it meets takes it: a GUID into the stored form,
    // refused where SQL Server refuses it.
    const QHash<int, QList<Use>> uses = parameterUses(statement, tokens);
    // SQL Server compares uniqueidentifiers by value: a column compared with a
    // GUID is compared in one form (upper case, no braces or blanks).
    QList<Use> byValue;
    QHash<int, QVariant> bound;
    // Only the numbers that appear in the text are bound; a value sent for a number not in the
    // text is ignored.
    for (int k = 1; k <= highest; ++k) {
        if (!uses.contains(k))
            continue;
        const Value &p = params[k - 1];
        const QList<Use> use = uses.value(k);
        bool guidColumn = false, textColumn = false, compared = false;
        for (const Use &u : use) {
            const SqlType type = mappedType(u.column).value_or(SqlType::Image); // no column is mapped to Image
            guidColumn = guidColumn || type == SqlType::Guid;
            // A use with any mapped type other than Guid makes the value count as going into text.
            // An unmapped column counts as neither text nor Guid.
            textColumn = textColumn || (type != SqlType::Image && type != SqlType::Guid);
            compared = compared || u.compared;
        }
        // The bound is checked only where the value is written (INSERT or SET), not where it is
        // compared. For example, 41 characters into DisplayName gives 8152.
        for (const Use &u : use)
            if (const int length = maxLength(u.column); length > 0 && !u.compared && !p.value.isNull()
                && (p.type == SqlType::VarChar || p.type == SqlType::NVarChar) && p.value.toString().size() > length)
                return failed(8152, QStringLiteral("String or binary data would be truncated."));
        // A binary value compared with anything is refused, as SQL Server refuses comparing with
        // image.
        if (p.type == SqlType::Image && compared)
            return failed(402, QStringLiteral("The data types binary and image are incompatible in the equal to "
                                              "operator."));
        QVariant v = p.value;
        switch (p.type) {
        case SqlType::VarChar:
        case SqlType::NVarChar:
        case SqlType::Guid:
            if (!v.isNull()) {
                // For example, "abc" used with ObjectID fails with 8169, while the same text used
                // with a name column stays text.
                const auto id = storedGuid(v.toString());
                if (guidColumn && !id)
                    return failed(8169, QStringLiteral("Conversion failed when converting from a character string "
                                                       "to uniqueidentifier."));
                // Only compared uses with a known position in the text are rewritten to the
                // normalised form.
                for (const Use &u : use)
                    if (id && u.compared && u.from >= 0 && mappedType(u.column) == SqlType::Guid)
                        byValue << u;
                // GUID-shaped text takes the braced form for a Guid column, or where no mapped
                // text column is involved. Beside a text column such as DirectoryID it is passed
                // as written.
                if (id && (guidColumn || !textColumn))
                    v = *id;
                else
                    v = v.toString();
            } else {
                // A null is bound as a typed null string.
                v = QVariant(QMetaType::fromType<QString>());
            }
            break;
        case SqlType::DateTime:
            if (!v.isNull()) {
                const QDateTime dt = v.toDateTime();
                // A value with 250 ms keeps ".250" at the end. A value on a whole second drops the
                // fraction so that it matches stored text without one.
                v = dt.toString(dt.time().msec() ? QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")
                                                 : QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            } else {
                v = QVariant(QMetaType::fromType<QString>());
            }
            break;
        case SqlType::Bit:
            // SQLite has no boolean type, so a bit is bound as the integer 0 or 1.
            v = v.isNull() ? QVariant(QMetaType::fromType<int>()) : QVariant(v.toBool() ? 1 : 0);
            break;
        case SqlType::Int:
        case SqlType::BigInt:
            v = v.isNull() ? QVariant(QMetaType::fromType<qlonglong>()) : QVariant(v.toLongLong());
            break;
        case SqlType::Float:
            v = v.isNull() ? QVariant(QMetaType::fromType<double>()) : QVariant(v.toDouble());
            break;
        case SqlType::VarBinary:
        case SqlType::Binary:
        case SqlType::Image:
            v = v.isNull() ? QVariant(QMetaType::fromType<QByteArray>()) : QVariant(v.toByteArray());
            break;
        }
        bound.insert(k, v);
    }

    // The rewrites run from the last position back, so each replacement leaves the earlier offsets
    // valid.
    std::sort(byValue.begin(), byValue.end(), [](const Use &a, const Use &b) { return a.from > b.from; });
    QSet<int> valueMarks;
    if (!byValue.isEmpty()) {
        QString edited = statement;
        for (const Use &u : byValue) {
            // For example, u.ObjectID = @P1 becomes upper(trim(u.ObjectID, ' {}')) = @P1, which
            // the expression indexes from indexObjectIds can serve.
            edited.replace(u.from, u.to - u.from,
                           QStringLiteral("upper(trim(%1, ' {}'))").arg(statement.mid(u.from, u.to - u.from)));
            // The value bound to this mark will have its braces removed.
            valueMarks.insert(u.mark);
        }
        // Only the SQLite text is rebuilt. The tokens stay those of the unedited statement, which
        // has the same parameter marks in the same order.
        scan(edited, &text);
    }

    QSqlDatabase handle = db();
    // total_changes counts every row the connection has changed, including changes made by
    // triggers.
    const auto totalChanges = [&handle] {
        QSqlQuery c(handle);
        return c.exec(QStringLiteral("SELECT total_changes()")) && c.next() ? c.value(0).toLongLong() : 0;
    };
    // Read before prepare, so the difference covers only this statement.
    const qint64 before = totalChanges();
    QSqlQuery q(handle);
    q.setForwardOnly(true);
    if (!q.prepare(text)) {
        StatementResult r;
        r.error = fromSqlite(q.lastError(), statement);
        return r;
    }
    int mark = 0;
    // Binds by position: the nth Param token is the nth ?. For a rewritten comparison, a braced
    // GUID is bound as its 36 inner characters.
    for (const Token &t : tokens) {
        if (t.kind != Token::Param)
            continue;
        const QVariant v = bound.value(t.param);
        q.bindValue(mark, valueMarks.contains(mark) ? QVariant(v.toString().mid(1, 36)) : v);
        ++mark;
    }
    StatementResult r;
    if (!q.exec()) {
        r.error = fromSqlite(q.lastError(), statement);
        return r;
    }
    // Every row is read before any column is typed, because a column's type depends on all of its
    // values.
    if (q.isSelect()) {
        r.hasRows = true;
        const QSqlRecord rec = q.record();
        QList<QList<QVariant>> cells;
        while (q.next()) {
            QList<QVariant> row;
            for (int c = 0; c < rec.count(); ++c)
                row << q.value(c);
            cells << row;
        }
        // An error that occurs while stepping through rows discards the rows read so far.
        if (q.lastError().isValid()) {
            r.error = fromSqlite(q.lastError(), statement);
            r.hasRows = false;
            return r;
        }
        r.rows.resize(cells.size());
        for (int c = 0; c < rec.count(); ++c) {
            QList<QVariant> column;
            for (const auto &row : cells)
                column << row[c];
            // For example, a DisplayName column whose values all fit in 40 characters is NVarChar
            // sized 80. A single longer value means it is typed by its values instead, at 8000 or
            // MAX.
            const auto mapped = mappedType(rec.fieldName(c));
            const int length = maxLength(rec.fieldName(c));
            const bool fits = mapped && std::all_of(column.cbegin(), column.cend(), [&](const QVariant &v) {
                                  return asType(*mapped, v).has_value()
                                         && (length == 0 || v.isNull() || v.toString().size() <= length);
                              });
            const SqlType chosen = fits ? *mapped : typeByValues(column, rec.field(c).metaType());
            r.columns << Column{rec.fieldName(c), chosen, columnSize(chosen, fits ? length : 0, column), true};
            // A cell that asType cannot hold in the chosen type is sent as its string form.
            for (qsizetype row = 0; row < cells.size(); ++row)
                r.rows[row] << Value{chosen, asType(chosen, column[row]).value_or(column[row].toString())};
        }
        // With NOCOUNT off, a SELECT counts its rows, 0 included.
        if (!nocount)
            r.count = r.rows.size();
        return r;
    }
    // Only a statement that begins with INSERT, UPDATE or DELETE reports a count. Other statements
    // give none.
    const QString verb = tokens.isEmpty() ? QString() : tokens[0].text.toUpper();
    if (!nocount && (verb == u"INSERT" || verb == u"UPDATE" || verb == u"DELETE")) {
        // Through a view, the rows change in its trigger, which only the total counts.
        const qint64 direct = q.numRowsAffected();
        q.finish();
        // A direct count of 0 falls back on the change in total_changes taken before and after the
        // statement.
        r.count = direct > 0 ? direct : totalChanges() - before;
    }
    return r;
}

} // namespace quillor::test::tds
