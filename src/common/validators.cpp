/*
 * Checks typed dial strings, numbers, names and extensions, and turns object type codes and
 * greeting indexes into display names. It also builds admin page links for objects and copies
 * greeting recordings into the server's stream folder under fresh names. isValidExtension and
 * IsDuplicateExtension work as a pair: the first shows a message box for each refusal and lets
 * blanks around the digits through, and the second trims them before asking the dialing domain
 * view. numericValue only picks which refusal message fits best; the final acceptance is always a
 * test for plain ASCII digits.
 */
#include "common/validators.h"

#include "common/appcontext.h"
#include "common/errors.h"
#include "common/module1.h"
#include "common/tolvaversion.h"
#include "platform/seams.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <limits>

namespace quillor {

namespace {

// Only '0' to '9': digits of other scripts, which QChar::isDigit accepts, do not count.
bool isAsciiDigit(QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; }

bool allAsciiDigits(const QString &text)
{
    // Empty text is not all digits, so callers must handle empty input before calling this.
    return !text.isEmpty() && std::all_of(text.cbegin(), text.cend(), isAsciiDigit);
}

// The loose number test of the server's scripting tools: blanks around, an
// optional leading sign, digits with at most one decimal point and an optional
// exponent. It only decides which refusal message explains a text best.
std::optional<double> numericValue(const QString &text)
{
    // trimBlanks strips only U+0020, so a tab around the number makes it non-numeric.
    const QString t = trimBlanks(text);
    qsizetype i = 0;
    // Past the end this gives a null QChar, which matches no test, so every loop below stops
    // without its own bounds check.
    const auto at = [&](qsizetype k) { return k < t.size() ? t[k] : QChar(); };
    if (at(i) == u'+' || at(i) == u'-')
        ++i;
    qsizetype digits = 0;
    while (isAsciiDigit(at(i))) {
        ++i;
        ++digits;
    }
    if (at(i) == u'.') {
        ++i;
        while (isAsciiDigit(at(i))) {
            ++i;
            ++digits;
        }
    }
    // Digits on either side of the point count. For "-.5e3": sign, no integer digits, point, one
    // digit, exponent "3", end reached, value -500. A lone "." or "+" has no digits and is
    // refused.
    if (digits == 0)
        return std::nullopt;
    if (at(i) == u'e' || at(i) == u'E') {
        ++i;
        if (at(i) == u'+' || at(i) == u'-')
            ++i;
        // An exponent mark needs at least one digit, so "1e" and "1e+" are refused.
        if (!isAsciiDigit(at(i)))
            return std::nullopt;
        while (isAsciiDigit(at(i)))
            ++i;
    }
    if (i != t.size())
        return std::nullopt;
    bool ok = false;
    const double value = t.toDouble(&ok); // QString::toDouble is locale-independent
    // If Qt refuses the text after the shape test has passed, there is still no value.
    if (!ok)
        return std::nullopt;
    return value;
}

const QString kModule = QStringLiteral("Module1");

} // namespace

// Only spaces are trimmed; tabs and line breaks stay. An all-space text becomes empty.
QString trimBlanks(const QString &text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text[first] == u' ')
        ++first;
    while (last > first && text[last - 1] == u' ')
        --last;
    return text.mid(first, last - first);
}

bool myIsDialableString(const QString &text, bool xAllowed)
{
    // Empty counts as dialable.
    if (text.isEmpty())
        return true;
    QString rest = text;
    // Pause and tone keys are dropped before the digit test. For example, "9,*123#" leaves "9123"
    // and is dialable, while "1 2" is not.
    rest.remove(u',').remove(u'*').remove(u'#');
    if (xAllowed)
        rest.remove(u'X').remove(u'x');
    // What is left is dialled digit by digit: blanks, signs, points and
    // exponents are no digits, whatever a number parser would make of them.
    return allAsciiDigits(rest);
}

bool MyIsNumber(const QString &text, qint32 minimum, qint32 maximum)
{
    // Empty passes, as with dial strings.
    if (text.isEmpty())
        return true;
    if (!allAsciiDigits(text))
        return false;
    // Bounds of 0 and 0 mean any run of digits is accepted.
    if (minimum == 0 && maximum == 0)
        return true;
    // Any number of digits: a value too long for 64 bits lies above every bound.
    bool ok = false;
    const qulonglong value = text.toULongLong(&ok);
    if (!ok)
        return false;
    // A minimum of zero or less means no lower bound, and a negative maximum refuses everything.
    // With bounds 1 and 99, "007" passes as 7 and "100" fails.
    return (minimum <= 0 || value >= qulonglong(minimum)) && maximum >= 0 && value <= qulonglong(maximum);
}

bool myIsValidNameField(const QString &text)
{
    // Unlike the number checks, an empty name is refused.
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // ASCII upper-casing only: Unicode maps a few other letters onto A-Z.
        const char16_t upper = (u >= u'a' && u <= u'z') ? char16_t(u - u'a' + u'A') : u;
        // Letters, digits, hyphen, space and comma only. An apostrophe, as in "O'Neil", is
        // refused.
        const bool allowed = (upper >= u'A' && upper <= u'Z') || isAsciiDigit(c) || upper == u'-' || upper == u' '
                             || upper == u',';
        if (!allowed)
            return false;
    }
    return true;
}

bool isValidExtension(const QString &text, qint16 minimumLength)
{
    const QString trimmed = trimBlanks(text);
    // The length is taken after trimming: "  12 " with a minimum of 3 has 2 characters and is
    // refused.
    if (trimmed.size() < minimumLength) {
        platform::msgBox(QStringLiteral("Extensions must be at least ") + QString::number(minimumLength)
                         + QStringLiteral(" digits in length"));
        return false;
    }
    // Empty text reaches this point only when the minimum is zero or less, because any higher
    // minimum refused it above.
    if (trimmed.isEmpty() && minimumLength <= 0)
        return true;
    const std::optional<double> value = numericValue(text);
    if (!value) {
        platform::msgBox(QStringLiteral("Only numbers are allowed for the extension number"));
        return false;
    }
    // "-5" is refused here as negative. "5.0" is refused by the point test, and "1e3" by the final
    // digit test.
    if (*value < 0) {
        platform::msgBox(QStringLiteral("Extensions must be positive numbers only"));
        return false;
    }
    // The test runs on the untrimmed text, but the result is the same because only spaces were
    // trimmed.
    if (text.contains(u'.')) {
        platform::msgBox(QStringLiteral("Extension must be a whole number only"));
        return false;
    }
    // A sign or an exponent is numeric but no extension anyone can dial.
    if (!allAsciiDigits(trimmed)) {
        platform::msgBox(QStringLiteral("Only numbers are allowed for the extension number"));
        return false;
    }
    return true;
}

platform::Recordset openDialingDomainExtension(AppContext &ctx, const QString &extension, platform::DbError *error)
{
    // The extension goes in as a bound parameter, not spliced into the SQL.
    return ctx.db().open(ctx.state().gConnectionString,
                         QStringLiteral("SELECT * FROM vw_DTMFAccessID_DialingDomain WHERE DTMFAccessID = ?"),
                         {extension}, error);
}

std::optional<qint16> IsDuplicateExtension(AppContext &ctx, const QString &extension, QString &typeWord,
                                           QString &displayName)
{
    // isValidExtension lets blanks around the digits through; " 5001 " is still 5001 on the phone.
    const QString digits = trimBlanks(extension);
    // Blank input counts as free with zero owners, and no query is made.
    if (digits.isEmpty())
        return qint16(0);
    platform::DbError err;
    platform::Recordset rs = openDialingDomainExtension(ctx, digits, &err);
    if (!rs.isOpen()) {
        // Unknown is not free: the caller must not take the extension.
        reportDbError(ctx, err, QStringLiteral("IsDuplicateExtension"), QStringLiteral("Module"), kModule);
        return std::nullopt;
    }
    // typeWord and displayName are set only from the first owner. With no owner they keep whatever
    // the caller passed in.
    const int count = rs.RecordCount();
    if (count > 0) {
        rs.MoveFirst();
        typeWord = strObjectTypeName(rs.field(QStringLiteral("ObjectType")));
        displayName = rs.text(QStringLiteral("DisplayName"));
    }
    // The count is capped at the qint16 maximum so a large count cannot wrap negative.
    return qint16(std::min(count, int(std::numeric_limits<qint16>::max())));
}

QString strObjectTypeName(qint16 objectType)
{
    // Codes 4, 7, 8 and anything else unlisted give "Unknown".
    switch (objectType) {
    case 1: return QStringLiteral("Subscriber");
    case 2: return QStringLiteral("Distribution List");
    case 3: return QStringLiteral("Call Handler");
    case 5: return QStringLiteral("Inteview Handler");
    case 6: return QStringLiteral("Directory Handler");
    case 9: return QStringLiteral("Location Object");
    default: return QStringLiteral("Unknown");
    }
}

QString strObjectTypeName(const QVariant &objectType)
{
    if (objectType.isNull() || !objectType.isValid())
        return strObjectTypeName(qint16(0));
    bool ok = false;
    const qlonglong code = objectType.toLongLong(&ok);
    // Out-of-range codes give "Unknown" instead of wrapping; 65537 cast to qint16 would otherwise
    // read as 1, "Subscriber".
    if (!ok || code < std::numeric_limits<qint16>::min() || code > std::numeric_limits<qint16>::max())
        return strObjectTypeName(qint16(0));
    return strObjectTypeName(qint16(code));
}

QString strRemoveSpaces(const QString &text) { return QString(text).remove(u' '); }

QString strGenerateURL(qint16 objectType, const QString &objectId, const QVariant &server)
{
    // A null server becomes an empty host in the link.
    const QString frame = QStringLiteral("http://") + server.toString() + QStringLiteral("/Web/SA/FrameASP/");
    const QString tail = QStringLiteral("&NavWidth=205");
    const auto framed = [&](const char *page, const char *kind) {
        // The object id is percent-encoded into the id parameter, unlike the subscriber link
        // below.
        return frame + QLatin1String(page) + QStringLiteral("?id=%01%07") + QLatin1String(kind)
               + QStringLiteral("%3A") + strURLEncodeGUID(objectId) + tail;
    };
    switch (objectType) {
    case 3: return framed("handFrame.asp", "03");
    case 2: return framed("DListFrame.asp", "02");
    case 5: return framed("IntHFrame.asp", "05");
    case 6: return framed("DirHFrame.asp", "06");
    // Subscribers use a different page and pass the raw id as DirID.
    case 1: return frame + QStringLiteral("SubsFrame.asp?DirID=") + objectId + tail;
    // No page: nothing for the desktop to open.
    default: return {};
    }
}

QString strURLEncodeGUID(const QString &guid)
{
    QString out = guid;
    // For example, "{A-B}" becomes "%7BA%2DB%7D".
    out.replace(u'{', QStringLiteral("%7B")).replace(u'}', QStringLiteral("%7D")).replace(u'-', QStringLiteral("%2D"));
    return out;
}

QString strGreetingTypeName(const QVariant &greetingIndex)
{
    static const char *const names[] = {"Standard", "OffHours", "Busy", "Alternate", "Internal", "Error"};
    const QString invalid = QStringLiteral("(invalid)");
    if (greetingIndex.isNull() || !greetingIndex.isValid())
        return invalid;
    std::optional<double> value;
    // Text goes through numericValue, so " 2 ", "2.0" and "2e0" all name Busy. Other types rely on
    // QVariant's own conversion.
    if (greetingIndex.metaType().id() == QMetaType::QString) {
        value = numericValue(greetingIndex.toString());
    } else {
        bool ok = false;
        const double d = greetingIndex.toDouble(&ok);
        if (ok)
            value = d;
    }
    if (!value)
        return invalid;
    // Only an exact match to an index from 0 to 5 counts, so 2.5 is "(invalid)".
    for (int i = 0; i < 6; ++i)
        if (*value == i)
            return QString::fromLatin1(names[i]);
    return invalid;
}

StreamCopy copyGreetingStream(AppContext &ctx, const QString &sourceFile, const QString &firstPart,
                              const QString &secondPart)
{
    StreamCopy copy;
    // A source name under 2 characters gives an empty result: no file name, no failure and no
    // folder reason.
    if (sourceFile.size() < 2)
        return copy;
    QString whyUnknown;
    QString folder = serverPathToLocal(strGetStreamFilesPath(ctx, &whyUnknown));
    // Without a stream folder neither a bare source name nor the copy has a place.
    if (folder.isEmpty()) {
        copy.folderUnknown = whyUnknown;
        return copy;
    }
    if (!folder.endsWith(u'/'))
        folder += u'/';
    // A name with either separator is a server path and is mapped to a local one. A bare name is
    // looked up in the stream folder.
    const bool hasFolder = sourceFile.contains(u'\\') || sourceFile.contains(u'/');
    const QString source = hasFolder ? serverPathToLocal(sourceFile) : folder + sourceFile;
    // A missing source is not a failure; the caller gets no file name and keeps the greeting as it
    // is.
    if (!QFileInfo(source).isFile())
        return copy;

    // The parts are aliases; a separator in one must not move the copy out of the folder.
    const auto part = [](QString text) {
        return text.replace(u'/', u'_').replace(u'\\', u'_').replace(QChar(u'\0'), u'_');
    };
    // With secondPart "Sales" and firstPart "Standard", the name is "Sales_Standard_GREETING_"
    // followed by a new GUID and ".wav".
    const QString name = part(secondPart) + u'_' + part(firstPart) + QStringLiteral("_GREETING_") + strNewGUID()
                         + QStringLiteral(".wav");
    const QString target = folder + name;
    QFile existing(target);
    // QFile::copy does not overwrite, so a leftover file at the target must go first.
    if (existing.exists() && !existing.remove()) {
        copy.failure = existing.errorString();
        return copy;
    }
    QFile file(source);
    if (!file.copy(target)) {
        copy.failure = file.errorString();
        return copy;
    }
    copy.fileName = name;
    copy.path = target;
    return copy;
}

QString strGenerateUniqueStream(AppContext &ctx, const QString &sourceFile, const QString &firstPart,
                                const QString &secondPart)
{
    const StreamCopy copy = copyGreetingStream(ctx, sourceFile, firstPart, secondPart);
    // A name without its file would leave the new greeting silent.
    if (!copy.failure.isEmpty())
        platform::msgBox(QStringLiteral("Error in strGenerateUniqueStream on Moduel1:") + copy.failure);
    // Empty whenever no copy was made, including an unknown folder or a missing source, neither of
    // which shows a message.
    return copy.fileName;
}

} // namespace quillor
