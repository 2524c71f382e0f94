/*
 * Reads a server row onto a detail page's controls for one load, and holds the small helpers the
 * pages share. A PageLoad is made at the start of a loader and counts the action's connection
 * losses at that moment. stopped() turns true once any later read in the same action loses the
 * connection, and from then on open and openAhead return a closed recordset without going to the
 * server. Failures are reported under the load's procedure name, and the destructor reports a loss
 * that nothing told of. lookUpDestinations fills the DestinationLookup that actionText passes on,
 * so it belongs before the first actionText call.
 */
#include "details/detailpage.h"

#include "common/appcontext.h"
#include "common/errors.h"
#include "common/localize.h"
#include "common/objectid.h"
#include "details/actiontext.h"
#include "details/controltag.h"
#include "details/keygrid.h"
#include "details/ownerlookup.h"
#include "details/pagebuild.h"
#include "platform/seams.h"
#include "platform/validatingedit.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

namespace quillor {

using platform::Recordset;

void DetailPage::showNotFound(QWidget *content, SelectedObject &selected)
{
    content->setEnabled(false);
    // No later command may act on the object shown before.
    selected = SelectedObject{};
    // An empty title tells the listeners that no object is shown now.
    emit titleChanged(QString());
}

void showTextsFromStart(QWidget *page)
{
    // A null page is ignored.
    if (!page)
        return;
    // findChildren searches at every depth, so boxes inside tabs and inner widgets are reached
    // too. A spin box's own editor is also a QLineEdit child, which is why the parent check
    // follows.
    for (QLineEdit *box : page->findChildren<QLineEdit *>()) {
        // A number box keeps its own cursor.
        if (!qobject_cast<QAbstractSpinBox *>(box->parentWidget()))
            box->setCursorPosition(0);
    }
}

QString contactRuleAlias(int index)
{
    static const char *const aliases[] = {"Standard", "Off Hours", "Alternate"};
    // The bound 3 must equal the array's length. Example: 1 gives "Off Hours", while 3 and -1 give
    // an empty string.
    return index >= 0 && index < 3 ? QString::fromLatin1(aliases[index]) : QString();
}

QString greetingRuleAlias(int index)
{
    static const char *const aliases[] = {"Standard", "Off Hours", "Busy", "Alternate", "Internal", "Error"};
    // The bound 6 must equal the array's length; index order is the same as greetingLinkCode's.
    return index >= 0 && index < 6 ? QString::fromLatin1(aliases[index]) : QString();
}

QString greetingLinkCode(int index)
{
    static const char *const codes[] = {"STD", "OFF", "BSY", "ALT", "INT", "ERR"};
    // Parallel to greetingRuleAlias by index: 2 is the "Busy" rule and the "BSY" code.
    return index >= 0 && index < 6 ? QString::fromLatin1(codes[index]) : QString();
}

bool showStoredTransfer(const Recordset &rule, QComboBox *transferType, QRadioButton *ringPhone,
                        QRadioButton *sendToGreeting)
{
    // Example: a stored 2 is not 0, so the list shows "Supervised".
    const bool release =
        !rule.isNull(QStringLiteral("TransferType")) && rule.field(QStringLiteral("TransferType")).toInt() == 0;
    selectComboText(transferType, release ? QStringLiteral("Release") : QStringLiteral("Supervised"));
    // Exactly one of the two buttons is checked here; a Null or a stored 0 checks sendToGreeting.
    const bool rings = !rule.isNull(QStringLiteral("Action")) && rule.field(QStringLiteral("Action")).toInt() == 1;
    (rings ? ringPhone : sendToGreeting)->setChecked(true);
    return rings;
}

// Members start in declaration order, so the database action exists before the loss count is
// taken. The clock is read once, so every expiry on the page is judged against the same moment.
PageLoad::PageLoad(AppContext &ctx, const QString &procedure)
    : m_action(ctx.db()), m_ctx(ctx), m_lossesAtStart(ctx.db().lossesInAction()), m_procedure(procedure),
      m_now(platform::Seams::clock().now()), m_destinations(std::make_unique<DestinationLookup>(ctx))
{
}

PageLoad::~PageLoad()
{
    // A loss met where nothing told of it (a look-up read ahead fails quietly).
    if (stopped() && !m_ctx.db().lossTold())
        report(m_ctx.db().actionLoss());
}

// Only losses counted after construction stop this load. One already counted when it began does
// not.
bool PageLoad::stopped() const { return m_ctx.db().lossesInAction() > m_lossesAtStart; }

Recordset PageLoad::open(const QString &sql, const QVariantList &params) const
{
    platform::DbError error;
    // Taken before the read. Once the load has stopped, that loss was reported when it happened
    // (or is left to the destructor), so it is not reported again. A first loss or a data fault in
    // this read is reported.
    const bool already = stopped();
    Recordset rs = openAhead(sql, params, error);
    if (!rs.isOpen() && !already)
        report(error);
    return rs;
}

Recordset PageLoad::openAhead(const QString &sql, const QVariantList &params, platform::DbError &error) const
{
    // After a stop no query is sent, and the caller gets the action's loss as its error.
    if (stopped()) {
        error = m_ctx.db().actionLoss();
        return {};
    }
    // Every read goes through the connection string held in the application state.
    return m_ctx.db().open(m_ctx.state().gConnectionString, sql, params, &error);
}

Recordset PageLoad::menuAhead(const QString &handlerObjectId, platform::DbError &error) const
{
    // The handler's id is normalized before it is bound to the parameter.
    return openAhead(QStringLiteral("SELECT * FROM vw_MenuEntry WHERE ParentObjectID=?"),
                     {normalizedObjectId(handlerObjectId)}, error);
}

void PageLoad::lookUpDestinations(std::initializer_list<ActionColumns> actions) const
{
    QList<DestinationLookup::Action> all;
    for (const ActionColumns &columns : actions) {
        const Recordset &rs = columns.rows;
        const int conversation = rs.fieldIndex(columns.conversation);
        const int action = rs.fieldIndex(columns.action);
        const int destination = rs.fieldIndex(columns.destination);
        // A recordset that lacks any of its three columns adds nothing.
        if (conversation < 0 || action < 0 || destination < 0)
            continue;
        // Rows are read by index, and a row whose action is Null adds nothing. Example: a handler
        // row plus a twelve-entry menu gives at most thirteen actions for one prefetch.
        for (int r = 0; r < rs.RecordCount(); ++r) {
            const QVariant code = rs.value(r, action);
            if (!code.isNull())
                all.push_back({rs.value(r, conversation).toString(), qint16(code.toInt()), rs.value(r, destination).toString()});
        }
    }
    // After a stop, the collected actions are not looked up.
    if (!stopped())
        m_destinations->prefetchFor(all);
}

void PageLoad::report(int number, const QString &description) const
{
    // Every report carries the load's procedure name and the same form labels.
    reportError(number, description, m_procedure, QStringLiteral("Form"), QStringLiteral("frmMain"));
}

void PageLoad::report(const platform::DbError &error) const
{
    reportDbError(m_ctx, error, m_procedure, QStringLiteral("Form"), QStringLiteral("frmMain"));
}

void PageLoad::log(const QString &text) const { m_ctx.log().logMessage(m_procedure + QStringLiteral(": ") + text); }

bool PageLoad::isTrue(const Recordset &rs, const QString &column)
{
    // Null is false and any nonzero number is true, so -1 counts as true.
    return !rs.isNull(column) && rs.field(column).toInt() != 0;
}

QString PageLoad::actionText(const Recordset &rs, const QString &conversation, const QString &action,
                             const QString &destination) const
{
    // After a stop, no text is made, so the box stays empty.
    if (rs.isNull(action) || stopped())
        return {};
    return strConstructActionString(m_ctx, rs.text(conversation), qint16(rs.field(action).toInt()), rs.text(destination),
                                    m_destinations.get());
}

void PageLoad::selectPosition(QComboBox *list, const Recordset &rs, const QString &column) const
{
    // Null is mapped to -1, so both mean that no choice was made.
    const int position = rs.isNull(column) ? -1 : rs.field(column).toInt();
    if (position == -1) {
        clearComboSelection(list);
        return;
    }
    // Example: in a three-entry list, a stored 2 selects the third entry, while a stored 3 is
    // reported as 380.
    if (!selectComboIndex(list, position))
        report(380, QStringLiteral("Invalid property value"));
}

void PageLoad::selectLanguage(QComboBox *list, const Recordset &rs, const QString &column) const
{
    if (rs.isNull(column)) {
        selectEntry(list, QStringLiteral("Inherited"), QStringLiteral("language"));
        return;
    }
    bool ok = false;
    // The text is trimmed before parsing, so " 1033 " reads as 1033, while "abc" is reported as a
    // type mismatch and nothing is selected.
    const int lcid = rs.text(column).trimmed().toInt(&ok);
    if (!ok) {
        report(13, QStringLiteral("Type mismatch"));
        return;
    }
    QString name;
    if (lcid == 0) {
        // No language of its own: the code tables read it as their default language.
        name = strLanguageDisplayName(strLanguageCodeFromLCID(lcid));
    } else {
        // The list carries each language's LCID, so the stored LCID picks its
        // entry even where two LCIDs share a three-letter code.
        const int entry = list->findData(lcid);
        if (entry > 0) {
            selectComboIndex(list, entry);
            return;
        }
        name = strLanguageNameFromLCID(lcid);
        // Example: LCID 9999 with no list entry and no known name is sought as "LCID 9999", which
        // the list lacks, so it goes to the log.
        if (name == QLatin1String("(error)"))
            name = QStringLiteral("LCID %1").arg(lcid);
    }
    selectEntry(list, name, QStringLiteral("language"));
}

void PageLoad::selectEntry(QComboBox *list, const QString &text, const QString &what) const
{
    if (!selectComboText(list, text))
        log(QStringLiteral("the %1 \"%2\" is not in the list %3").arg(what, text, list->objectName()));
}

StoredExpiry PageLoad::expiry(const Recordset &rs, const QString &column) const
{
    // Null is readable and never expires.
    if (rs.isNull(column))
        return {};
    const QDateTime stored = rs.dateField(column);
    if (!stored.isValid()) {
        report(13, QStringLiteral("Type mismatch"));
        // An unparsable value is reported and unreadable, so activeAt is false whatever the time.
        return {false, {}};
    }
    // Expiry is kept in universal time.
    return {true, QDateTime(stored.date(), stored.time(), Qt::UTC)};
}

PageLoad::Owner PageLoad::findOwner(const Recordset &rs, const QString &column, qint16 kindWhenNull) const
{
    Owner owner{kindWhenNull, {}};
    if (rs.isNull(column))
        return owner;
    // No look-up is made once the load has stopped.
    if (!stopped())
        owner.kind = TolvaDBFindSubscriberOrDLbyObjectID(m_ctx, rs.text(column), owner.name);
    // Checked again after the look-up, which can itself lose the connection. The kind and name are
    // then dropped and the owner is marked unread. A Null column keeps read true, so the box shows
    // empty but stays usable.
    if (stopped())
        owner = {kindWhenNull, {}, false};
    return owner;
}

void PageLoad::showOwner(const Owner &owner, QLineEdit *box, QWidget *change, EditLock &lock)
{
    box->setText(owner.name);
    // The Tag holds the kind as a number's text, or nothing when the owner was not read.
    setTag(box, owner.read ? QString::number(owner.kind) : QString());
    lock.setUsable(box, owner.read);
    lock.setUsable(change, owner.read);
}

StoredExpiry PageLoad::fillGreeting(const Recordset &rs, const GreetingControls &g) const
{
    g.afterGreetingAction->setText(
        actionText(rs, QStringLiteral("ConversationName"), QStringLiteral("Action"), QStringLiteral("DestinationObjectID")));
    g.allowInput->setChecked(!isTrue(rs, QStringLiteral("IgnoreDigits")));
    const StoredExpiry expires = expiry(rs, QStringLiteral("TimeExpires"));
    // Judged at the load's single moment; an unreadable expiry leaves the box unchecked.
    g.enabled->setChecked(expires.activeAt(nowUtc()));
    // Only a Null path shows "(none)"; an empty stored path shows an empty box.
    g.streamPath->setText(rs.isNull(QStringLiteral("StreamPath")) ? QStringLiteral("(none)")
                                                                  : rs.text(QStringLiteral("StreamPath")));
    selectPosition(g.source, rs, QStringLiteral("PlayWhat"));
    selectPosition(g.repeat, rs, QStringLiteral("Reprompts"));
    g.objectId->setText(rs.text(QStringLiteral("MessagingRuleObjectID")));
    // A greeting whose state cannot be read is shown but cannot be changed.
    g.frame->setEnabled(expires.readable);
    // Returned so that the caller can use the same expiry.
    return expires;
}

void PageLoad::fillMessageSettings(const Recordset &handler, const MessageControls &m) const
{
    m.maxMessageLength->setText(handler.text(QStringLiteral("MaxMsgLen")).trimmed());
    // The Tag keeps the trimmed value as loaded.
    setTag(m.maxMessageLength, m.maxMessageLength->text());
    m.canEditMessages->setChecked(isTrue(handler, QStringLiteral("EditMsg")));
    selectPosition(m.canMarkUrgent, handler, QStringLiteral("SendUrgentMsg"));
    m.afterMessageAction->setText(actionText(handler, QStringLiteral("AfterMessageConversation"),
                                             QStringLiteral("AfterMessageAction"), QStringLiteral("AfterMessageObjectID")));
}

void PageLoad::fillKeyGrid(Recordset &entries, KeyGridWidget *grid, const QString &missingMessage) const
{
    for (int row = KeyGridWidget::kFirstKeyRow; row <= KeyGridWidget::kLastKeyRow; ++row) {
        const QString key = KeyGridWidget::keyOfRow(row);
        // Each key's search starts again from the first row, so the order of entries in the
        // recordset does not matter.
        entries.MoveFirst();
        if (!entries.Find(QStringLiteral("Alias"), key)) {
            // One message box is shown for each missing key, and that grid row is left untouched.
            platform::msgBox(missingMessage + key);
            continue;
        }
        grid->setEntry(row, isTrue(entries, QStringLiteral("Locked")),
                       actionText(entries, QStringLiteral("ConversationName"), QStringLiteral("Action"),
                                  QStringLiteral("DestinationObjectID")),
                       entries.text(QStringLiteral("MenuEntryObjectID")));
    }
}

} // namespace quillor
