/*
 * Connects the name lookup handler's option controls to writes of its row through
 * sp_ModifyDirectoryHandler. Each handler does nothing while loading or when another kind of
 * object is shown. A failed write puts the control back: check boxes are flipped, option pairs are
 * restored from m_memory, the language list is reselected from its tag, and search scope changes
 * reload the page. For the search scope, searchOptionsShown reads the chosen option and list, and
 * SaveDirectoryHandlerSearchOptions checks it with scopeEntryChosen. It creates a scope list for a
 * newly picked distribution list, writes and audits the options, and records the saved scope in
 * the frame's tag, which scopeEntryChosen compares against.
 */
#include "editing/namelookupoptions.h"

#include "common/appcontext.h"
#include "common/formatting.h"
#include "details/controltag.h"
#include "details/namelookuppage.h"
#include "details/updown.h"
#include "editing/editinghost.h"
#include "editing/fieldwrite.h"
#include "editing/numberbox.h"
#include "editing/profilefields.h"
#include "editing/rowwrite.h"
#include "editing/searchscope.h"
#include "pickers/frmpickers.h"
#include "pickers/pickerregistry.h"
#include "platform/seams.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

namespace quillor {

namespace {
// The procedure, key column and audit table shared by writeColumn, the language write and the
// search option save.
const QString kProcedure = QStringLiteral("sp_ModifyDirectoryHandler");
const QString kKey = QStringLiteral("DirectoryHandlerObjectID");
const QString kAuditTable = QStringLiteral("NameLookupHandler");

} // namespace

NameLookupOptionsEditing::NameLookupOptionsEditing(EditingHost &host, NameLookupHandlerPage &page, Pickers &pickers,
                                                   QObject *parent)
    : QObject(parent), m_host(host), m_page(page), m_pickers(pickers), m_memory(new ControlMemory(this))
{
    using Self = NameLookupOptionsEditing;
    // Makes a button usable and runs its handler inside m_host.change.
    const auto click = [this](QAbstractButton *control, void (Self::*handler)()) {
        m_page.editLock().release(control);
        connect(control, &QAbstractButton::clicked, this, m_host.change(this, handler));
    };
    // The list's picker is no change until a list is picked: these open theirs after it.
    const auto picks = [this](QAbstractButton *control, void (Self::*handler)()) {
        // These buttons are connected directly, so any change they make is opened by the handler
        // itself.
        m_page.editLock().release(control);
        connect(control, &QAbstractButton::clicked, this, handler);
    };
    click(page.chkDirectoryHandlerPlayAllNames, &Self::chkDirectoryHandlerPlayAllNames_Click);
    click(page.chkNameLookupHandlerMenuFormatAnnounceExtensions, &Self::chkNameLookupHandlerMenuFormatAnnounceExtensions_Click);
    click(page.optDirHandlerSearchByFirstNameLastName, &Self::optDirHandlerSearchByFirstNameLastName_Click);
    click(page.optDirHandlerSearchByLastNameFirstName, &Self::optDirHandlerSearchByLastNameFirstName_Click);
    click(page.optDirHandlerSearchOptionLocal, &Self::optDirHandlerSearchOptionLocal_Click);
    click(page.optDirHandlerSearchOptionDialingDomain, &Self::optDirHandlerSearchOptionDialingDomain_Click);
    click(page.optDirHandlerSearchOptionLocation, &Self::optDirHandlerSearchOptionLocation_Click);
    click(page.optDirHandlerSearchOptionCOS, &Self::optDirHandlerSearchOptionCOS_Click);
    // Both distribution list buttons can open the picker, so neither starts a change on click.
    picks(page.optDirHandlerSearchOptionDL, &Self::optDirHandlerSearchOptionDL_Click);
    picks(page.cmdDirectoryHandlerSearchInDL, &Self::cmdDirectoryHandlerSearchInDL_Click);
    click(page.optNameLookupHandlerAnnounceMatchedNamesMenuFormat, &Self::optNameLookupHandlerAnnounceMatchedNamesMenuFormat_Click);
    click(page.optNameLookupHandlerAnnounceMatchedNamesExtensionFormat,
          &Self::optNameLookupHandlerAnnounceMatchedNamesExtensionFormat_Click);
    click(page.optNameLookupHandlerOnUniqueMatchRouteAutomatically,
          &Self::optNameLookupHandlerOnUniqueMatchRouteAutomatically_Click);
    click(page.optNameLookupHandlerOnUniqueMatchRequestCallerInput,
          &Self::optNameLookupHandlerOnUniqueMatchRequestCallerInput_Click);

    // The language list writes on each activation.
    page.editLock().release(page.cmbDirectoryHandlerLanguage);
    connect(page.cmbDirectoryHandlerLanguage, &QComboBox::activated, this,
            host.change(this, &Self::cmbDirectoryHandlerLanguage_Click));
    page.editLock().release(page.cmbDirectoryHandlerSearchInCOS);
    // The scope lists are saved only when they are left (via whenLeft), not on each selection.
    whenLeft(page.cmbDirectoryHandlerSearchInCOS, this,
             host.change(this, &Self::cmbDirectoryHandlerSearchInCOS_Validate));
    page.editLock().release(page.cmbDirectoryHandlerSearchInLocation);
    whenLeft(page.cmbDirectoryHandlerSearchInLocation, this,
             host.change(this, &Self::cmbDirectoryHandlerSearchInLocation_Validate));

    // Both the number box and its up-down control are released, so the value can be typed or
    // stepped.
    page.editLock().release(page.txtDirectoryHandlerMaxMatches);
    page.editLock().release(page.upDownDirectoryHandlerMaxMatches);
    // The committed value is ignored here; the handler reads the spin box itself and returns
    // whether the write succeeded.
    whenNumberCommitted(page.txtDirectoryHandlerMaxMatches, this,
                        host.change([this](int) { return txtDirectoryHandlerMaxMatches_Change(); }));

    // What the option pairs showed before a change that is not written.
    m_memory->watchPair(page.optNameLookupHandlerAnnounceMatchedNamesMenuFormat,
                        page.optNameLookupHandlerAnnounceMatchedNamesExtensionFormat);
    // Each option pair is watched as a pair, so a restore puts back whichever of the two was
    // checked.
    m_memory->watchPair(page.optNameLookupHandlerOnUniqueMatchRouteAutomatically,
                        page.optNameLookupHandlerOnUniqueMatchRequestCallerInput);
}

bool NameLookupOptionsEditing::loading() const { return m_host.bLoadingControls(); }

bool NameLookupOptionsEditing::shown() const { return m_host.isShown(ShownNameLookup); }

// Writes one column of the selected handler's row and gives auditValue to the audit line; the
// result is true only if writeField succeeded.
bool NameLookupOptionsEditing::writeColumn(const QString &column, const QString &value, const QString &auditValue)
{
    return bool(writeField(m_host, {kProcedure, kKey, m_host.CurrentlySelectedObject().ObjectID, {column, value, 200},
                                    kAuditTable, auditValue}));
}

// Unlike the other options, PlayAllNames is written through the shown row's recordset and
// updateRowAndAudit.
void NameLookupOptionsEditing::chkDirectoryHandlerPlayAllNames_Click()
{
    if (loading() || !shown())
        return;
    const QString procedure = QStringLiteral("chkDirectoryHandlerPlayAllNames_Click");
    platform::Recordset rs = openShownRow(m_host, QStringLiteral("NameLookupHandler"),
                                          QStringLiteral("NameLookupHandlerObjectID"), procedure);
    const bool ticked = m_page.chkDirectoryHandlerPlayAllNames->isChecked();
    // An open recordset that does not hold exactly one row means the selected handler was not
    // found, so the tick is undone without a write.
    if (rs.isOpen() && rs.RecordCount() != 1) {
        platform::msgBox(QStringLiteral("Error!  Could not load currently selected name lookup handler from the database"));
        m_page.chkDirectoryHandlerPlayAllNames->setChecked(!ticked);
        return;
    }
    if (rs.isOpen()) {
        rs.MoveFirst();
        // The field is stored as 1 or 0, while the audit line gets booleanText of the same value.
        rs.setField(QStringLiteral("PlayAllNames"), qint16(ticked ? 1 : 0));
    }
    if (!updateRowAndAudit(m_host, rs,
                           {kAuditTable, m_host.CurrentlySelectedObject().Alias, {}, {}, QStringLiteral("PlayAllNames")},
                           booleanText(ticked), procedure))
        m_page.chkDirectoryHandlerPlayAllNames->setChecked(!ticked); // as stored
}

void NameLookupOptionsEditing::chkNameLookupHandlerMenuFormatAnnounceExtensions_Click()
{
    if (loading() || !shown())
        return;
    const bool ticked = m_page.chkNameLookupHandlerMenuFormatAnnounceExtensions->isChecked();
    // The column gets "1" or "0", and the audit gets booleanText.
    if (!writeColumn(QStringLiteral("SayExtension"), ticked ? QStringLiteral("1") : QStringLiteral("0"), booleanText(ticked)))
        m_page.chkNameLookupHandlerMenuFormatAnnounceExtensions->setChecked(!ticked);
}

void NameLookupOptionsEditing::cmbDirectoryHandlerLanguage_Click()
{
    QComboBox *list = m_page.cmbDirectoryHandlerLanguage;
    // The list's tag holds the stored language text, so a refused write reselects it.
    if (writeLanguage(m_host, list, {ShownNameLookup, kProcedure, kKey, kAuditTable}) == EditResult::NotWritten)
        selectComboText(list, tag(list)); // the language stored
}

// A failed save reloads the whole tab instead of resetting buttons one by one, because a save
// reads several controls at once.
void NameLookupOptionsEditing::saveOrShowStored()
{
    if (!SaveDirectoryHandlerSearchOptions())
        m_host.reloadTab();
}

void NameLookupOptionsEditing::cmbDirectoryHandlerSearchInCOS_Validate()
{
    // A change in the class of service list matters only while that scope is the selected option.
    if (!loading() && shown() && m_page.optDirHandlerSearchOptionCOS->isChecked())
        saveOrShowStored();
}

void NameLookupOptionsEditing::cmbDirectoryHandlerSearchInLocation_Validate()
{
    // Likewise, the location list is saved only while the location scope is selected.
    if (!loading() && shown() && m_page.optDirHandlerSearchOptionLocation->isChecked())
        saveOrShowStored();
}

// Used by the search order and scope option buttons.
void NameLookupOptionsEditing::searchOption_Click()
{
    if (!loading() && shown())
        saveOrShowStored();
}

void NameLookupOptionsEditing::optDirHandlerSearchOptionDL_Click()
{
    if (loading() || !shown())
        return;
    // A list already chosen is saved; otherwise the administrator picks one.
    if (!m_page.txtDirectoryHandlerSearchInDLDirectoryID->text().isEmpty()) {
        // The save and any reload it triggers run as one change.
        const platform::Database::Action change(m_host.db(), platform::Database::Action::Change);
        saveOrShowStored();
    } else {
        // With no list chosen yet, the picker runs, and it opens its own change once it closes.
        cmdDirectoryHandlerSearchInDL_Click();
    }
}

void NameLookupOptionsEditing::cmdDirectoryHandlerSearchInDL_Click()
{
    if (!shown())
        return;
    NameLookupHandlerPage &p = m_page;
    frmDistributionListSearch &picker = m_pickers.distributionListSearch();
    // The picker is modal; its results are read after exec returns.
    picker.exec();
    // The pick, its write and the page shown again are one change, once the picker has closed.
    const platform::Database::Action change(m_host.db(), platform::Database::Action::Change);
    // On cancel the list fields are cleared and nothing is saved; the reload that follows shows
    // the stored scope again.
    if (picker.bCancelHit) {
        p.txtDirectoryHandlerSearchInDL->clear();
        p.txtDirectoryHandlerSearchInDLDirectoryID->clear();
    } else if (picker.strDomainName.isEmpty()) {
        p.txtDirectoryHandlerSearchInDL->clear();
        p.txtDirectoryHandlerSearchInDLDirectoryID->clear();
        platform::msgBox(QStringLiteral("No SMTP address found for that distribution list - it cannot be set as the scope "
                                        "to this name lookup handler."));
    } else {
        const ScopeListPick pick{picker.strDirectoryID, picker.strDisplayName, picker.strDomainName};
        p.txtDirectoryHandlerSearchInDL->setText(pick.displayName);
        p.txtDirectoryHandlerSearchInDLDirectoryID->setText(pick.directoryId);
        p.txtDirectoryHandlerSearchInDLDomainName->setText(pick.smtpDomain);
        // The fresh pick goes to the save, which creates the scope list from it.
        SaveDirectoryHandlerSearchOptions(&pick);
    }
    // The page shows what is stored now, whatever happened.
    m_host.reloadTab();
}

// Reads the scope from whichever option is checked. If none is checked, in.scope stays unset and
// only byFirstName and its defaults are filled in.
SearchOptionsInput NameLookupOptionsEditing::searchOptionsShown() const
{
    const NameLookupHandlerPage &p = m_page;
    SearchOptionsInput in;
    // Unchecked means the last-name-first order.
    in.byFirstName = p.optDirHandlerSearchByFirstNameLastName->isChecked();
    // The scope object of a list: the hidden twin's entry at the shown entry's position.
    const auto listed = [&](const QComboBox *shownList, const QComboBox *ids) {
        in.scopeName = shownList->currentText();
        // The hidden ids list runs parallel to the shown list. For example, the third entry shown
        // is position 2, whose object id is ids item 2. A position of -1 or one beyond the ids
        // leaves scopeObjectId empty.
        const int position = shownList->currentIndex();
        if (position >= 0 && position < ids->count())
            in.scopeObjectId = ids->itemText(position);
    };
    if (p.optDirHandlerSearchOptionCOS->isChecked()) {
        in.scope = SearchScope::ClassOfService;
        listed(p.cmbDirectoryHandlerSearchInCOS, p.cmbDirectoryHandlerSearchInCOSObjectID);
    } else if (p.optDirHandlerSearchOptionDL->isChecked()) {
        in.scope = SearchScope::DistributionList;
        in.scopeName = p.txtDirectoryHandlerSearchInDL->text();
        // The handler's stored scope list (as loaded, or as the last save made it).
        if (!p.txtDirectoryHandlerSearchInDLDirectoryID->text().isEmpty())
            in.scopeObjectId = p.txtDirectoryHandlerSearchInDLDirectoryID->text();
    } else if (p.optDirHandlerSearchOptionLocal->isChecked()) {
        in.scope = SearchScope::Local;
    } else if (p.optDirHandlerSearchOptionDialingDomain->isChecked()) {
        in.scope = SearchScope::DialingDomain;
    } else if (p.optDirHandlerSearchOptionLocation->isChecked()) {
        in.scope = SearchScope::Location;
        listed(p.cmbDirectoryHandlerSearchInLocation, p.cmbDirectoryHandlerSearchInLocationObjectID);
    }
    return in;
}

// Returns false when the handler is not shown, no scope entry can be chosen, the scope list cannot
// be created, or the write fails; callers then reload the page.
bool NameLookupOptionsEditing::SaveDirectoryHandlerSearchOptions(const ScopeListPick *freshPick)
{
    if (!shown())
        return false;
    NameLookupHandlerPage &p = m_page;
    // This may select the first list entry before the options are read.
    if (!scopeEntryChosen())
        return false;
    if (!p.optDirHandlerSearchOptionDL->isChecked()) {
        // Leaving the distribution list scope clears its fields, so the page no longer shows a
        // list the handler stops using.
        p.txtDirectoryHandlerSearchInDL->clear();
        p.txtDirectoryHandlerSearchInDLDirectoryID->clear();
    }
    SearchOptionsInput in = searchOptionsShown();
    if (!in.scope)
        platform::msgBox(QStringLiteral(
            "Error! Invalid option selected for search scope value in SaveDirectoryHandlerSearchOptions routine"));
    const AuditEntry audit{kAuditTable, m_host.CurrentlySelectedObject().Alias, {}, {}, QStringLiteral("SearchOptions")};
    if (in.scope == SearchScope::DistributionList && freshPick) {
        // Only a freshly picked list needs a scope list created. A kept distribution list scope
        // reuses the id already in the hidden field.
        const QString scopeList =
            CreateScopeDList(m_host, freshPick->directoryId, freshPick->displayName, freshPick->smtpDomain);
        // The hidden field takes the new id, or is emptied when none was created.
        p.txtDirectoryHandlerSearchInDLDirectoryID->setText(scopeList);
        if (scopeList.isEmpty()) {
            // Written without its list, the handler would lose the list it
            // searches: it keeps every search option it has.
            m_host.ctx().log().LogAction(FAILED_UPDATE, audit.table, audit.alias, audit.parentTable, audit.parentAlias,
                                         audit.column, searchOptionsWrite(QString(), in).auditText);
            return false;
        }
        in.scopeObjectId = scopeList;
    }
    // The params and the audit text come from one call, so the audit matches what was written.
    const SearchOptionsWrite w = searchOptionsWrite(m_host.CurrentlySelectedObject().ObjectID, in);
    if (!writeAndAudit(m_host.ctx(), kProcedure, w.params, audit, w.auditText))
        return false;
    // The tag records the scope just saved as its number; scopeEntryChosen compares against it
    // when the scope kind changes.
    if (in.scope)
        setTag(p.frameADSearchOptions, QString::number(qint16(*in.scope)));
    return true;
}

// Only the class of service and location scopes need a list entry. For example, a handler saved as
// Local whose user checks class of service, with nothing selected in that list, gets the list's
// first entry, or a refusal if the list is empty.
bool NameLookupOptionsEditing::scopeEntryChosen()
{
    NameLookupHandlerPage &p = m_page;
    const bool cos = p.optDirHandlerSearchOptionCOS->isChecked();
    if (!cos && !p.optDirHandlerSearchOptionLocation->isChecked())
        return true;
    QComboBox *list = cos ? p.cmbDirectoryHandlerSearchInCOS : p.cmbDirectoryHandlerSearchInLocation;
    QComboBox *ids = cos ? p.cmbDirectoryHandlerSearchInCOSObjectID : p.cmbDirectoryHandlerSearchInLocationObjectID;
    const SearchScope scope = cos ? SearchScope::ClassOfService : SearchScope::Location;
    // A handler that keeps its kind of scope may keep a stored object the list
    // does not show; a new kind must name one of the list's own.
    if (list->currentIndex() >= 0 || tag(p.frameADSearchOptions) == QString::number(qint16(scope)))
        return true;
    // With no entries, or no ids to pair them with, there is nothing to select, and the save stops
    // before any write.
    if (list->count() == 0 || ids->count() == 0) {
        platform::msgBox(cos ? QStringLiteral("There is no class of service to search in. The search scope stays as it was.")
                             : QStringLiteral("There is no location to search in. The search scope stays as it was."));
        return false;
    }
    // The list's first entry, as start-up chooses it.
    selectComboIndex(list, 0);
    return true;
}

// The announce extensions box is usable only in menu format, and is set before the write so that
// it follows the click.
void NameLookupOptionsEditing::optNameLookupHandlerAnnounceMatchedNamesMenuFormat_Click()
{
    if (loading() || !shown())
        return;
    QRadioButton *menu = m_page.optNameLookupHandlerAnnounceMatchedNamesMenuFormat;
    QCheckBox *announce = m_page.chkNameLookupHandlerMenuFormatAnnounceExtensions;
    const bool menuFormat = menu->isChecked();
    m_page.editLock().setUsable(announce, menuFormat);
    if (writeColumn(QStringLiteral("MenuStyle"), menuFormat ? QStringLiteral("1") : QStringLiteral("0"), booleanText(menuFormat)))
        return;
    // After the pair is restored, the check box follows the restored choice.
    m_memory->restore(menu);
    m_page.editLock().setUsable(announce, menu->isChecked());
}

void NameLookupOptionsEditing::optNameLookupHandlerOnUniqueMatchRouteAutomatically_Click()
{
    if (loading() || !shown())
        return;
    QRadioButton *route = m_page.optNameLookupHandlerOnUniqueMatchRouteAutomatically;
    // Only this button of the pair is read; a refused write restores the whole pair from m_memory.
    const bool automatically = route->isChecked();
    if (!writeColumn(QStringLiteral("AutoRoute"), automatically ? QStringLiteral("1") : QStringLiteral("0"),
                     booleanText(automatically)))
        m_memory->restore(route);
}

// Returns true when there is nothing to write, so the committed number stands; otherwise it
// returns whether the write succeeded.
bool NameLookupOptionsEditing::txtDirectoryHandlerMaxMatches_Change()
{
    if (loading() || !shown())
        return true;
    // The spin box value, as decimal text, is both written and audited.
    const QString text = QString::number(m_page.txtDirectoryHandlerMaxMatches->value());
    return writeColumn(QStringLiteral("MaxMatches"), text, text);
}

} // namespace quillor
