/*
 * Builds a four-tab detail page for a name lookup handler (profile, search options, caller input,
 * match list options) and fills it from one row of vw_NameLookupHandler. The constructor builds
 * every tab through the create methods, each of which registers its editable controls with m_lock
 * so their usability is set in one place. load always calls resetControls first, so nothing from
 * the handler shown before survives a failed or partial load, then queries by normalized ObjectId,
 * fills the caller's SelectedObject and writes each control, recording some loaded values as tags
 * with setTag. The stored search scope maps to an option button through scopeOption, and location
 * or class-of-service scope objects are found by matching a hidden ObjectID combo that runs
 * parallel to the visible one.
 */
#include "details/namelookuppage.h"

#include "common/appcontext.h"
#include "common/objectid.h"
#include "details/controltag.h"
#include "details/pagebuild.h"
#include "details/updown.h"
#include "platform/seams.h"
#include "platform/validatingedit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace quillor {

using platform::msgBox;
using platform::Recordset;

namespace {

QRadioButton *option(QWidget *parent, const QString &caption, const char *name)
{
    // Object names are passed as plain C strings and read as Latin-1.
    return named(new QRadioButton(caption, parent), QString::fromLatin1(name));
}

// A group of two option buttons, one above the other.
QGroupBox *optionPair(QWidget *parent, const QString &caption, QRadioButton *&first, const QString &firstCaption,
                      const char *firstName, QRadioButton *&second, const QString &secondCaption, const char *secondName)
{
    // The two buttons are handed back through the reference parameters and only the box is
    // returned; its layout is a QVBoxLayout, which createMatchListPage relies on when it appends a
    // check box through announce->layout().
    auto *box = new QGroupBox(caption, parent);
    auto *layout = new QVBoxLayout(box);
    first = option(box, firstCaption, firstName);
    second = option(box, secondCaption, secondName);
    layout->addWidget(first);
    layout->addWidget(second);
    return box;
}

// The option that is on, the other off.
void choose(bool firstOn, QRadioButton *first, QRadioButton *second) { (firstOn ? first : second)->setChecked(true); }

} // namespace

NameLookupHandlerPage::NameLookupHandlerPage(QWidget *parent) : DetailPage(parent)
{
    setObjectName(QStringLiteral("NameLookupHandlerPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    // The tab widget must exist before the create calls below, since each passes it to formPage or
    // scrolled.
    tabDirectoryHandlerInfo = named(new QTabWidget(this), QStringLiteral("tabDirectoryHandlerInfo"));
    tabDirectoryHandlerInfo->addTab(createProfilePage(), QStringLiteral("Profile"));
    tabDirectoryHandlerInfo->addTab(createSearchOptionsPage(), QStringLiteral("Search Options"));
    tabDirectoryHandlerInfo->addTab(createCallerInputPage(), QStringLiteral("Caller Input"));
    tabDirectoryHandlerInfo->addTab(createMatchListPage(), QStringLiteral("Match List Options"));
    layout->addWidget(tabDirectoryHandlerInfo);
}

QWidget *NameLookupHandlerPage::createProfilePage()
{
    QWidget *page = nullptr;
    QFormLayout *form = formPage(tabDirectoryHandlerInfo, QStringLiteral("pageDirectoryHandlerProfile"), &page);
    // Controls are parented to the widget that owns the form rather than to the page formPage
    // hands back through &page.
    QWidget *content = form->parentWidget();
    // Alias and owner are read-only boxes; the owner changes only through its Change button.
    txtDirectoryHandlerAlias = readOnlyBox(content, QStringLiteral("txtDirectoryHandlerAlias"));
    txtDirectoryHandlerDisplayName =
        named(new platform::ValidatingLineEdit(content), QStringLiteral("txtDirectoryHandlerDisplayName"));
    txtDirectoryHandlerExtension = named(new platform::ValidatingLineEdit(content), QStringLiteral("txtDirectoryHandlerExtension"));
    cmbDirectoryHandlerLanguage = named(new QComboBox(content), QStringLiteral("cmbDirectoryHandlerLanguage"));
    txtDirectoryHandlerOwner = readOnlyBox(content, QStringLiteral("txtDirectoryHandlerOwner"));
    cmdChangeDirectoryHandlerOwner =
        named(new QPushButton(QStringLiteral("Change"), content), QStringLiteral("cmdChangeDirectoryHandlerOwner"));
    chkDirectoryHandlerPlayAllNames =
        named(new QCheckBox(QStringLiteral("Play All Names"), content), QStringLiteral("chkDirectoryHandlerPlayAllNames"));
    // Only the editable controls are registered with m_lock; the read-only alias and owner boxes
    // are left out.
    m_lock.lock({txtDirectoryHandlerDisplayName, txtDirectoryHandlerExtension, cmbDirectoryHandlerLanguage,
                 cmdChangeDirectoryHandlerOwner, chkDirectoryHandlerPlayAllNames});
    form->addRow(QStringLiteral("Alias"), txtDirectoryHandlerAlias);
    form->addRow(QStringLiteral("Display Name"), txtDirectoryHandlerDisplayName);
    form->addRow(QStringLiteral("Extension"), txtDirectoryHandlerExtension);
    form->addRow(QStringLiteral("Language Callers Hear"), cmbDirectoryHandlerLanguage);
    form->addRow(QStringLiteral("Owner"), withButton(content, txtDirectoryHandlerOwner, cmdChangeDirectoryHandlerOwner));
    form->addRow(chkDirectoryHandlerPlayAllNames);
    return page;
}

QWidget *NameLookupHandlerPage::createSearchOptionsPage()
{
    auto *page = named(new QWidget, QStringLiteral("pageDirectoryHandlerSearchOptions"));
    auto *layout = new QVBoxLayout(page);

    // The five scope options share this one group box, so checking one unchecks the others.
    frameADSearchOptions = named(new QGroupBox(QStringLiteral("Search in:"), page), QStringLiteral("frameADSearchOptions"));
    QWidget *in = frameADSearchOptions;
    auto *grid = new QGridLayout(in);
    optDirHandlerSearchOptionLocal = option(in, QStringLiteral("Local Varko Tolva servers only"), "optDirHandlerSearchOptionLocal");
    optDirHandlerSearchOptionDialingDomain = option(in, QStringLiteral("Dialing Domain"), "optDirHandlerSearchOptionDialingDomain");
    optDirHandlerSearchOptionLocation = option(in, QStringLiteral("Location:"), "optDirHandlerSearchOptionLocation");
    // Each visible combo has a hidden partner holding ObjectIDs: item i of one matches item i of
    // the other, which selectScopeObject relies on.
    cmbDirectoryHandlerSearchInLocation = named(new QComboBox(in), QStringLiteral("cmbDirectoryHandlerSearchInLocation"));
    cmbDirectoryHandlerSearchInLocationObjectID =
        named(new QComboBox(in), QStringLiteral("cmbDirectoryHandlerSearchInLocationObjectID"));
    optDirHandlerSearchOptionDL = option(in, QStringLiteral("Public Distribution List:"), "optDirHandlerSearchOptionDL");
    txtDirectoryHandlerSearchInDL = readOnlyBox(in, QStringLiteral("txtDirectoryHandlerSearchInDL"));
    cmdDirectoryHandlerSearchInDL =
        named(new QPushButton(QStringLiteral("Search..."), in), QStringLiteral("cmdDirectoryHandlerSearchInDL"));
    // The two hidden boxes hold data for the chosen list; load writes the stored scope ObjectID
    // into the directory ID box.
    txtDirectoryHandlerSearchInDLDirectoryID = hiddenBox(in, QStringLiteral("txtDirectoryHandlerSearchInDLDirectoryID"));
    txtDirectoryHandlerSearchInDLDomainName = hiddenBox(in, QStringLiteral("txtDirectoryHandlerSearchInDLDomainName"));
    optDirHandlerSearchOptionCOS = option(in, QStringLiteral("Class of Service:"), "optDirHandlerSearchOptionCOS");
    cmbDirectoryHandlerSearchInCOS = named(new QComboBox(in), QStringLiteral("cmbDirectoryHandlerSearchInCOS"));
    cmbDirectoryHandlerSearchInCOSObjectID = named(new QComboBox(in), QStringLiteral("cmbDirectoryHandlerSearchInCOSObjectID"));
    // The ObjectID combos are never shown; they only carry the IDs behind the visible names.
    cmbDirectoryHandlerSearchInLocationObjectID->hide();
    cmbDirectoryHandlerSearchInCOSObjectID->hide();
    // Options with no object to choose span both columns; the others sit in column 0 with their
    // chooser in column 1, the only column that stretches.
    grid->addWidget(optDirHandlerSearchOptionLocal, 0, 0, 1, 2);
    grid->addWidget(optDirHandlerSearchOptionDialingDomain, 1, 0, 1, 2);
    grid->addWidget(optDirHandlerSearchOptionLocation, 2, 0);
    grid->addWidget(cmbDirectoryHandlerSearchInLocation, 2, 1);
    grid->addWidget(optDirHandlerSearchOptionDL, 3, 0);
    grid->addWidget(withButton(in, txtDirectoryHandlerSearchInDL, cmdDirectoryHandlerSearchInDL), 3, 1);
    grid->addWidget(optDirHandlerSearchOptionCOS, 4, 0);
    grid->addWidget(cmbDirectoryHandlerSearchInCOS, 4, 1);
    grid->setColumnStretch(1, 1);
    layout->addWidget(frameADSearchOptions);

    frameDirectoryHandlerSearchBy =
        optionPair(page, QStringLiteral("Search by:"), optDirHandlerSearchByFirstNameLastName,
                   QStringLiteral("First name, last name"), "optDirHandlerSearchByFirstNameLastName",
                   optDirHandlerSearchByLastNameFirstName, QStringLiteral("Last name, first name"),
                   "optDirHandlerSearchByLastNameFirstName");
    // optionPair does not name its box, so the name is set here.
    frameDirectoryHandlerSearchBy->setObjectName(QStringLiteral("frameDirectoryHandlerSearchBy"));
    layout->addWidget(frameDirectoryHandlerSearchBy);
    layout->addStretch(1);
    // The read-only list box is not registered here; resetControls and showOwner set its usability
    // directly.
    m_lock.lock({optDirHandlerSearchOptionLocal, optDirHandlerSearchOptionDialingDomain, optDirHandlerSearchOptionLocation,
                 cmbDirectoryHandlerSearchInLocation, optDirHandlerSearchOptionDL, cmdDirectoryHandlerSearchInDL,
                 optDirHandlerSearchOptionCOS, cmbDirectoryHandlerSearchInCOS, optDirHandlerSearchByFirstNameLastName,
                 optDirHandlerSearchByLastNameFirstName});
    return scrolled(page, tabDirectoryHandlerInfo);
}

QWidget *NameLookupHandlerPage::createCallerInputPage()
{
    // The page is kept in pageCallerInput so load can disable the whole tab when its exits could
    // not be read.
    auto *page = pageCallerInput = named(new QWidget, QStringLiteral("pageDirectoryHandlerCallerInput"));
    auto *layout = new QVBoxLayout(page);
    // Builds one exit row: a wrapped caption, a read-only box for the action text and a Set
    // button. Only the button goes to m_lock, since the box is read-only. The lambda captures
    // layout and page by reference, both alive for every call below.
    const auto exit = [&](const QString &label, const char *box, QLineEdit *&text, const char *button, QPushButton *&set) {
        auto *caption = new QLabel(label, page);
        caption->setWordWrap(true);
        layout->addWidget(caption);
        text = readOnlyBox(page, QString::fromLatin1(box));
        set = named(new QPushButton(QStringLiteral("Set"), page), QString::fromLatin1(button));
        m_lock.lock(set);
        layout->addWidget(withButton(page, text, set));
    };
    // The four exits are built in the same order as load reads them: Exit, Zero, NoSelection,
    // NoInput.
    exit(QStringLiteral("User exit action (user hits * or #)"), "txtDirectoryHandlerExitAction", txtDirectoryHandlerExitAction,
         "cmdDirectoryHandlerSetExit", cmdDirectoryHandlerSetExit);
    exit(QStringLiteral("Zero exit action"), "txtDirectoryHandlerZeroExitAction", txtDirectoryHandlerZeroExitAction,
         "cmdDirectoryHandlerSetZeroExit", cmdDirectoryHandlerSetZeroExit);
    exit(QStringLiteral("No selection action (user fails to pick a name from the list)"),
         "txtDirectoryHandlerNoSelectionExitAction", txtDirectoryHandlerNoSelectionExitAction,
         "cmdDirectoryHandlerSetNoSelectionExit", cmdDirectoryHandlerSetNoSelectionExit);
    exit(QStringLiteral("No input action (user does not enter name)"), "txtDirectoryHandlerNoInputExitAction",
         txtDirectoryHandlerNoInputExitAction, "cmdDirectoryHandlerSetNoInputExit", cmdDirectoryHandlerSetNoInputExit);
    layout->addStretch(1);
    return scrolled(page, tabDirectoryHandlerInfo);
}

QWidget *NameLookupHandlerPage::createMatchListPage()
{
    auto *page = named(new QWidget, QStringLiteral("pageDirectoryHandlerMatchList"));
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(optionPair(page, QStringLiteral("On a unique match:"), optNameLookupHandlerOnUniqueMatchRouteAutomatically,
                                 QStringLiteral("Route automatically"), "optNameLookupHandlerOnUniqueMatchRouteAutomatically",
                                 optNameLookupHandlerOnUniqueMatchRequestCallerInput,
                                 QStringLiteral("Request caller input first"),
                                 "optNameLookupHandlerOnUniqueMatchRequestCallerInput"));
    // The box is kept in a local so the announce-extensions check box can be added beneath its two
    // options.
    QGroupBox *announce = optionPair(
        page, QStringLiteral("Announce matched names using:"), optNameLookupHandlerAnnounceMatchedNamesMenuFormat,
        QStringLiteral("Menu format"), "optNameLookupHandlerAnnounceMatchedNamesMenuFormat",
        optNameLookupHandlerAnnounceMatchedNamesExtensionFormat, QStringLiteral("Extension format"),
        "optNameLookupHandlerAnnounceMatchedNamesExtensionFormat");
    chkNameLookupHandlerMenuFormatAnnounceExtensions =
        named(new QCheckBox(QStringLiteral("Announce extension with each name"), announce),
              QStringLiteral("chkNameLookupHandlerMenuFormatAnnounceExtensions"));
    announce->layout()->addWidget(chkNameLookupHandlerMenuFormatAnnounceExtensions);
    layout->addWidget(announce);

    auto *maxMatches = new QHBoxLayout;
    maxMatches->addWidget(new QLabel(QStringLiteral("Maximum matches allowed:"), page));
    txtDirectoryHandlerMaxMatches = numberBox(page, QStringLiteral("txtDirectoryHandlerMaxMatches"), 0, 50, 1, 8);
    // The up-down control is bound to the number box it steps.
    upDownDirectoryHandlerMaxMatches =
        named(new UpDownControl(txtDirectoryHandlerMaxMatches, page), QStringLiteral("upDownDirectoryHandlerMaxMatches"));
    maxMatches->addWidget(txtDirectoryHandlerMaxMatches);
    maxMatches->addWidget(upDownDirectoryHandlerMaxMatches);
    maxMatches->addStretch(1);
    layout->addLayout(maxMatches);
    layout->addStretch(1);
    // Every control on this tab is registered, including the number box and its up-down control.
    m_lock.lock({optNameLookupHandlerOnUniqueMatchRouteAutomatically, optNameLookupHandlerOnUniqueMatchRequestCallerInput,
                 optNameLookupHandlerAnnounceMatchedNamesMenuFormat, optNameLookupHandlerAnnounceMatchedNamesExtensionFormat,
                 chkNameLookupHandlerMenuFormatAnnounceExtensions, txtDirectoryHandlerMaxMatches,
                 upDownDirectoryHandlerMaxMatches});
    return scrolled(page, tabDirectoryHandlerInfo);
}

// Maps a stored SearchScope to its option button. Only 0, 1, 3, 4 and 5 have buttons; 2, negatives
// (load passes -1 for Null) and any other value give nullptr. Example: 3 gives the Location
// option, 2 gives nullptr.
QRadioButton *NameLookupHandlerPage::scopeOption(int searchScope) const
{
    switch (searchScope) {
    case 0: return optDirHandlerSearchOptionLocal;
    case 1: return optDirHandlerSearchOptionDialingDomain;
    case 3: return optDirHandlerSearchOptionLocation;
    case 4: return optDirHandlerSearchOptionDL;
    case 5: return optDirHandlerSearchOptionCOS;
    default: return nullptr;
    }
}

// Returns every control to empty, with no option checked, so a handler that fails to load shows
// nothing of the one shown before.
void NameLookupHandlerPage::resetControls()
{
    for (QLineEdit *box : std::initializer_list<QLineEdit *>{
             txtDirectoryHandlerAlias, txtDirectoryHandlerDisplayName, txtDirectoryHandlerExtension,
             txtDirectoryHandlerOwner, txtDirectoryHandlerSearchInDL, txtDirectoryHandlerSearchInDLDirectoryID,
             txtDirectoryHandlerSearchInDLDomainName, txtDirectoryHandlerExitAction, txtDirectoryHandlerZeroExitAction,
             txtDirectoryHandlerNoSelectionExitAction, txtDirectoryHandlerNoInputExitAction}) {
        // Hidden boxes are cleared with the visible ones, and each tag is emptied along with its
        // text.
        box->clear();
        setTag(box, QString());
    }
    // The max matches box is cleared but its tag is left as it was.
    txtDirectoryHandlerMaxMatches->clear();
    // load sets this tag to the stored scope; until then it is empty.
    setTag(frameADSearchOptions, QString());
    // Only a list scope reads its list: under any other the box waits, usable, for a list chosen.
    m_lock.setUsable(txtDirectoryHandlerSearchInDL, true);
    m_lock.setUsable(cmdDirectoryHandlerSearchInDL, true);
    // No scope object of the handler shown before stays chosen.
    for (QComboBox *combo : {cmbDirectoryHandlerLanguage, cmbDirectoryHandlerSearchInLocation,
                             cmbDirectoryHandlerSearchInLocationObjectID, cmbDirectoryHandlerSearchInCOS,
                             cmbDirectoryHandlerSearchInCOSObjectID}) {
        // The language combo is cleared here as well, along with the scope combos and their hidden
        // ID partners.
        clearComboSelection(combo);
        setTag(combo, QString());
    }
    for (QCheckBox *check : {chkDirectoryHandlerPlayAllNames, chkNameLookupHandlerMenuFormatAnnounceExtensions})
        check->setChecked(false);
    // Each option group is cleared as a whole; a load that returns false leaves them all
    // unchecked.
    clearOptions({optDirHandlerSearchOptionLocal, optDirHandlerSearchOptionDialingDomain, optDirHandlerSearchOptionLocation,
                  optDirHandlerSearchOptionDL, optDirHandlerSearchOptionCOS});
    clearOptions({optDirHandlerSearchByFirstNameLastName, optDirHandlerSearchByLastNameFirstName});
    clearOptions({optNameLookupHandlerOnUniqueMatchRouteAutomatically, optNameLookupHandlerOnUniqueMatchRequestCallerInput});
    clearOptions({optNameLookupHandlerAnnounceMatchedNamesMenuFormat, optNameLookupHandlerAnnounceMatchedNamesExtensionFormat});
}

// Compares objectId with each entry of the hidden ids combo, both normalized, and selects the same
// index in both combos. An empty id never matches, so a Null or blank stored ID is always logged.
// Example: ids holds A and B and objectId normalizes to B, so index 1 is selected in both. With no
// match the combos keep the empty selection from resetControls, and the kind, the id and the
// visible combo's name go to run's log.
void NameLookupHandlerPage::selectScopeObject(const PageLoad &run, QComboBox *shown, QComboBox *ids,
                                              const QString &objectId, const QString &what)
{
    const QString wanted = normalizedObjectId(objectId);
    for (int i = 0; i < ids->count(); ++i) {
        if (normalizedObjectId(ids->itemText(i)) == wanted && !wanted.isEmpty()) {
            selectComboIndex(ids, i);
            selectComboIndex(shown, i);
            return;
        }
    }
    run.log(QStringLiteral("the %1 %2 is not in the list %3").arg(what, objectId, shown->objectName()));
}

bool NameLookupHandlerPage::load(AppContext &ctx, const QString &strObjectID, SelectedObject &selected)
{
    // Log lines written during this load go through run under this name.
    const PageLoad run(ctx, QStringLiteral("LoadTabNameLookupHandler"));
    // Reset comes before the query, so every early return below leaves an empty page.
    resetControls();

    // The query uses the normalized id, while selected.ObjectID keeps strObjectID as the caller
    // passed it.
    Recordset rs = run.open(QStringLiteral("SELECT * FROM vw_NameLookupHandler WHERE NameLookupHandlerObjectId=?"),
                            {normalizedObjectId(strObjectID)});
    // The message appears only when the recordset opened but held zero or several rows.
    if (rs.isOpen() && rs.RecordCount() != 1)
        msgBox(QStringLiteral("Error in LoadTabInfo. could not find directory handler object id:") + strObjectID);
    // Every row count other than one ends the load here with false.
    if (rs.RecordCount() != 1) {
        showNotFound(tabDirectoryHandlerInfo, selected);
        return false;
    }
    // The tab widget is enabled again on every successful load.
    tabDirectoryHandlerInfo->setEnabled(true);
    rs.MoveFirst();

    selected.ObjectType = 6;
    selected.Alias = rs.text(QStringLiteral("Alias"));
    selected.DisplayName = rs.text(QStringLiteral("TextName"));
    selected.ObjectID = strObjectID;

    // Profile
    emit titleChanged(rs.text(QStringLiteral("TextName")));
    txtDirectoryHandlerAlias->setText(rs.text(QStringLiteral("Alias")));
    txtDirectoryHandlerDisplayName->setText(rs.text(QStringLiteral("TextName")));
    // The loaded display name is recorded as the box's tag; the extension and language below get
    // the same.
    setTag(txtDirectoryHandlerDisplayName, txtDirectoryHandlerDisplayName->text());
    txtDirectoryHandlerExtension->setText(rs.text(QStringLiteral("DTMFAccessID")));
    setTag(txtDirectoryHandlerExtension, txtDirectoryHandlerExtension->text());
    // The tag stores the text the combo shows after selectLanguage has picked an entry.
    run.selectLanguage(cmbDirectoryHandlerLanguage, rs, QStringLiteral("Language"));
    setTag(cmbDirectoryHandlerLanguage, cmbDirectoryHandlerLanguage->currentText());
    // findOwner resolves the administrator ObjectID to an owner; showOwner writes its name and
    // sets the Change button's usability through m_lock.
    const PageLoad::Owner owner = run.findOwner(rs, QStringLiteral("AdministratorObjectID"), 0);
    PageLoad::showOwner(owner, txtDirectoryHandlerOwner, cmdChangeDirectoryHandlerOwner, m_lock);
    chkDirectoryHandlerPlayAllNames->setChecked(PageLoad::isTrue(rs, QStringLiteral("PlayAllNames")));

    // Search options
    const int scope = rs.isNull(QStringLiteral("SearchScope")) ? -1 : rs.field(QStringLiteral("SearchScope")).toInt();
    // A Null SearchScope becomes -1, which scopeOption turns into nullptr.
    QRadioButton *scopeButton = scopeOption(scope);
    if (!scopeButton) {
        msgBox(QStringLiteral("Invalid SearchScope setting for the currently selected name lookup handler"));
        // The fallback only changes the button checked; the tag below still records the stored
        // value, such as -1 or 2.
        scopeButton = optDirHandlerSearchOptionLocal;
    }
    scopeButton->setChecked(true);
    // The stored kind of scope: a save that keeps it may keep its stored object.
    setTag(frameADSearchOptions, QString::number(scope));
    // The scope object is read for every scope but used only for scopes 3, 4 and 5.
    const QString scopeObject = rs.text(QStringLiteral("SearchScopeObjectID"));
    // Location and class of service use the parallel combos; under any other scope those combos
    // stay empty.
    if (scope == 3) {
        selectScopeObject(run, cmbDirectoryHandlerSearchInLocation, cmbDirectoryHandlerSearchInLocationObjectID, scopeObject,
                          QStringLiteral("location"));
    } else if (scope == 5) {
        selectScopeObject(run, cmbDirectoryHandlerSearchInCOS, cmbDirectoryHandlerSearchInCOSObjectID, scopeObject,
                          QStringLiteral("class of service"));
    } else if (scope == 4) {
        // A list scope's ObjectID is resolved like an owner: its name goes to the list box and the
        // raw ID to the hidden directory ID box.
        const PageLoad::Owner list = run.findOwner(rs, QStringLiteral("SearchScopeObjectID"), 0);
        PageLoad::showOwner(list, txtDirectoryHandlerSearchInDL, cmdDirectoryHandlerSearchInDL, m_lock);
        txtDirectoryHandlerSearchInDLDirectoryID->setText(scopeObject);
    }
    choose(PageLoad::isTrue(rs, QStringLiteral("SearchByFirstName")), optDirHandlerSearchByFirstNameLastName,
           optDirHandlerSearchByLastNameFirstName);

    // Caller input: each exit from its own three columns, their destinations looked up at once.
    const auto exitColumns = [&rs](const QString &exit) {
        // Builds the three column names of one exit; for example Zero gives ZeroConversation,
        // ZeroAction and ZeroObjectID.
        return PageLoad::ActionColumns{rs, exit + QStringLiteral("Conversation"), exit + QStringLiteral("Action"),
                                       exit + QStringLiteral("ObjectID")};
    };
    // All four exits' destinations are looked up in one call, before the four actionText calls
    // below that read the same column triples.
    run.lookUpDestinations({exitColumns(QStringLiteral("Exit")), exitColumns(QStringLiteral("Zero")),
                            exitColumns(QStringLiteral("NoSelection")), exitColumns(QStringLiteral("NoInput"))});
    const auto exitText = [&](const QString &exit) {
        return run.actionText(rs, exit + QStringLiteral("Conversation"), exit + QStringLiteral("Action"),
                              exit + QStringLiteral("ObjectID"));
    };
    // Each exit's box gets the text actionText builds from its three columns.
    txtDirectoryHandlerExitAction->setText(exitText(QStringLiteral("Exit")));
    txtDirectoryHandlerZeroExitAction->setText(exitText(QStringLiteral("Zero")));
    txtDirectoryHandlerNoSelectionExitAction->setText(exitText(QStringLiteral("NoSelection")));
    txtDirectoryHandlerNoInputExitAction->setText(exitText(QStringLiteral("NoInput")));
    // Exits left unread for a lost server must not look like exits never set.
    pageCallerInput->setEnabled(!run.stopped());

    // Match list options
    choose(PageLoad::isTrue(rs, QStringLiteral("AutoRoute")), optNameLookupHandlerOnUniqueMatchRouteAutomatically,
           optNameLookupHandlerOnUniqueMatchRequestCallerInput);
    // The menu style flag decides both which announce option is on and whether the
    // announce-extensions check box is usable.
    const bool menuStyle = PageLoad::isTrue(rs, QStringLiteral("MenuStyle"));
    choose(menuStyle, optNameLookupHandlerAnnounceMatchedNamesMenuFormat,
           optNameLookupHandlerAnnounceMatchedNamesExtensionFormat);
    m_lock.setUsable(chkNameLookupHandlerMenuFormatAnnounceExtensions, menuStyle);
    // The stored SayExtension value is shown even when the check box is unusable under extension
    // format.
    chkNameLookupHandlerMenuFormatAnnounceExtensions->setChecked(PageLoad::isTrue(rs, QStringLiteral("SayExtension")));
    // showStoredNumber writes the stored MaxMatches text into the number box.
    showStoredNumber(txtDirectoryHandlerMaxMatches, rs.text(QStringLiteral("MaxMatches")));
    // A scope object not found or an unread caller-input tab is only logged or disabled; the load
    // still returns true.
    return true;
}

} // namespace quillor
