/*
 * Runs a modal dialog that hands its caller one handler, either made on the first tab or found and
 * chosen on the second. A subclass supplies cmdCreateHandler_Click and returns what it made
 * through handBack. A choice runs from select to publish to accept. showModal and showWithTemplate
 * first call ensureLoaded, which resets the boxes and runs Form_Load inside a database action.
 * Every close ends in done(). done() publishes an empty result unless the close was an accept, and
 * unloads the dialog unless handBack asked it to stay loaded. setVisible sends any other hiding
 * through done(Rejected).
 */
#include "creation/creationdialog.h"

#include "common/appcontext.h"
#include "common/validators.h"
#include "creation/creation.h"
#include "pickers/pickerdialog.h"
#include "platform/seams.h"
#include "platform/validatingedit.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace quillor {

namespace {
// The fourth result column, headed by the layout's objectIdColumn; select reads the ObjectID from
// it and the display name from column 1.
constexpr int kIdColumn = 3;

// Used for both the model and the grid setup, so both always get the same four headers.
QStringList resultHeaders(const CreationLayout &layout)
{
    return {QStringLiteral("Alias"), QStringLiteral("Display Name"), QStringLiteral("Extension"),
            QString::fromLatin1(layout.objectIdColumn)};
}

// Returns the same pointer it was given, so a widget can be created, named and stored in one
// assignment.
template <typename W> W *named(W *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}
} // namespace

// Builds every widget but loads nothing; the boxes are reset and Form_Load runs only in
// ensureLoaded.
CreationDialog::CreationDialog(AppContext &ctx, CreationLayout layout, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_layout(layout),
      m_model(new PickerResultModel(resultHeaders(layout), this))
{
    setObjectName(QString::fromLatin1(m_layout.objectName));
    setWindowTitle(QString::fromLatin1(m_layout.caption));
    setModal(true);

    m_tabs = named(new QTabWidget(this), m_layout.tabName);

    auto *createPage = new QWidget(m_tabs);
    m_createForm = new QFormLayout(createPage);
    txtHandlerName = named(new QLineEdit(createPage), "txtHandlerName");
    txtHandlerName->setMaxLength(40);
    txtHandlerExtension = named(new platform::ValidatingLineEdit(createPage), "txtHandlerExtension");
    txtHandlerExtension->setMaxLength(30);
    m_createForm->addRow(QStringLiteral("Name:"), txtHandlerName);
    m_createForm->addRow(QStringLiteral("Extension (Optional):"), txtHandlerExtension);
    m_tabs->addTab(createPage, QString::fromLatin1(m_layout.createPageCaption));

    auto *choosePage = new QWidget(m_tabs);
    Frame2 = named(new QGroupBox(QStringLiteral("Search By"), choosePage), "Frame2");
    optSearchByDisplayName = named(new QRadioButton(QStringLiteral("Display Name"), Frame2), "optSearchByDisplayName");
    optSearchByExtension = named(new QRadioButton(QStringLiteral("Extension"), Frame2), "optSearchByExtension");
    auto *options = new QHBoxLayout(Frame2);
    options->addWidget(optSearchByDisplayName);
    options->addWidget(optSearchByExtension);
    options->addStretch();
    txtSearchString = named(new QLineEdit(choosePage), "txtSearchString");
    cmdSearch = named(new QPushButton(QString::fromLatin1(m_layout.searchButtonCaption), choosePage), "cmdSearch");
    myGrid = named(new QTableView(choosePage), "myGrid");
    myGrid->setModel(m_model);
    // kIdColumn is passed as the grid's ObjectID column, the one select reads back.
    setUpResultGrid(myGrid, resultHeaders(m_layout), {kIdColumn});
    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(txtSearchString, 1);
    searchRow->addWidget(cmdSearch);
    auto *chooseLayout = new QVBoxLayout(choosePage);
    chooseLayout->addWidget(Frame2);
    chooseLayout->addLayout(searchRow);
    chooseLayout->addWidget(myGrid, 1);
    m_tabs->addTab(choosePage, QString::fromLatin1(m_layout.choosePageCaption));

    cmdCreateHandler = named(new QPushButton(QStringLiteral("Create"), this), "cmdCreateHandler");
    cmdSelect = named(new QPushButton(QStringLiteral("Select"), this), "cmdSelect");
    cmdCancel = named(new QPushButton(QStringLiteral("Cancel"), this), "cmdCancel");
    // Cancel throws the typed extension away: it is not checked first.
    platform::markAsCancelButton(cmdCancel);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdCreateHandler);
    buttons->addWidget(cmdSelect);
    buttons->addWidget(cmdCancel);
    auto *page = new QVBoxLayout(this);
    page->addWidget(m_tabs, 1);
    page->addLayout(buttons);
    resize(520, 380);

    // The creation, its read-back and its messages meet a lost server once.
    connect(cmdCreateHandler, &QPushButton::clicked, this, [this] {
        // The action guard lives until the lambda ends, so lossesInAction is read while it still
        // counts this Create. The OR keeps an earlier loss from the load for the rest of this
        // showing.
        const platform::Database::Action change(m_ctx.db(), platform::Database::Action::Change);
        cmdCreateHandler_Click();
        m_metLostServer = m_metLostServer || m_ctx.db().lossesInAction() > 0;
    });
    connect(cmdSearch, &QPushButton::clicked, this, &CreationDialog::cmdSearch_Click);
    connect(cmdSelect, &QPushButton::clicked, this, &CreationDialog::cmdSelect_Click);
    connect(myGrid, &QTableView::doubleClicked, this, &CreationDialog::myGrid_DblClick);
    pickOnEnter(myGrid, cmdSelect);
    connect(cmdCancel, &QPushButton::clicked, this, &CreationDialog::cmdCancel_Click);
    // The edit asks through a bool pointer whether leaving it should be refused;
    // txtHandlerExtension_Validate answers.
    connect(txtHandlerExtension, &platform::ValidatingLineEdit::validating, this,
            &CreationDialog::txtHandlerExtension_Validate);
}

CreationDialog::~CreationDialog() = default;

void CreationDialog::addTemplateFrame(const QString &caption, QPushButton *button)
{
    // The frame belongs to the create page and goes in at row 0, so the template sits above Name;
    // the button is moved into it.
    auto *frame = named(new QGroupBox(caption, m_createForm->parentWidget()), "Frame1");
    txtHandlerTemplateDisplayName = named(new QLineEdit(frame), "txtHandlerTemplateDisplayName");
    txtHandlerTemplateObjectID = named(new QLineEdit(frame), "txtHandlerTemplateObjectID");
    // The template is chosen with the button, never typed.
    txtHandlerTemplateDisplayName->setReadOnly(true);
    txtHandlerTemplateObjectID->setReadOnly(true);
    button->setParent(frame);
    auto *layout = new QGridLayout(frame);
    layout->addWidget(txtHandlerTemplateDisplayName, 0, 0);
    layout->addWidget(button, 0, 1);
    layout->addWidget(txtHandlerTemplateObjectID, 1, 0, 1, 2);
    m_createForm->insertRow(0, frame);
}

void CreationDialog::setTemplate(const QString &displayName, const QString &objectId)
{
    // The template boxes exist only after addTemplateFrame, so for a dialog without one this is a
    // no-op.
    if (!txtHandlerTemplateObjectID)
        return;
    txtHandlerTemplateDisplayName->setText(displayName);
    txtHandlerTemplateObjectID->setText(objectId);
}

bool CreationDialog::Form_Load()
{
    // The base load always succeeds; a subclass overrides it to refuse.
    return true;
}

bool CreationDialog::ensureLoaded()
{
    // An already loaded dialog keeps its boxes, so values a caller preset, or kept by handBack
    // with stayLoaded, survive.
    if (m_loaded)
        return true;
    // Every load starts from an empty form, as a dialog opened anew would.
    placeAtScreenCorner(this);
    txtHandlerName->clear();
    txtHandlerExtension->clear();
    txtSearchString->clear();
    optSearchByDisplayName->setChecked(true);
    m_model->clear();
    {
        // Page-change signals are held back during the switch; tab_Click is then called directly,
        // so the buttons match the opening page either way.
        const QSignalBlocker quiet(m_tabs);
        m_tabs->setCurrentIndex(m_layout.openingPage);
    }
    tab_Click();
    {
        const platform::Database::Action load(m_ctx.db());
        m_loaded = Form_Load();
        m_metLostServer = m_metLostServer || m_ctx.db().lossesInAction() > 0;
    }
    // A failed load leaves the results saying Cancel: bCancel true, empty ObjectID and name.
    if (!m_loaded)
        publish({}, {});
    return m_loaded;
}

bool CreationDialog::showModal()
{
    // Each showing starts its lost-server record afresh.
    m_metLostServer = false;
    if (!ensureLoaded())
        return false;
    return run();
}

bool CreationDialog::run()
{
    // The exec result is not used: bCancel, set by publish, decides.
    exec();
    return !bCancel;
}

bool CreationDialog::showWithTemplate(const QString &displayName, const QString &objectId)
{
    m_metLostServer = false;
    if (!ensureLoaded())
        return false;
    setTemplate(displayName, objectId);
    // The template lives on the create page, so that page is forced whatever the layout's opening
    // page is.
    m_tabs->setCurrentIndex(0);
    return run();
}

void CreationDialog::setVisible(bool visible)
{
    // Only the hidden-to-shown change loads. If loading fails, the reject is posted so it runs
    // after this show has finished.
    if (visible && !isVisible()) {
        // Shown without showModal(): a dialog that cannot be used closes again at once.
        if (!ensureLoaded())
            QTimer::singleShot(0, this, &CreationDialog::reject);
        // Typing starts in the page's first box, not wherever the last showing left the focus.
        if (m_tabs->currentIndex() == 0)
            txtHandlerName->setFocus();
        else
            txtSearchString->setFocus();
    } else if (!visible && isVisible() && !m_closing) {
        // Hidden by anything but done(): no handler.
        done(Rejected);
        return;
    }
    QDialog::setVisible(visible);
}

void CreationDialog::done(int result)
{
    // m_closing returns to false when done() returns, even though QDialog::done hides the dialog
    // inside this scope.
    QScopedValueRollback closing(m_closing, true);
    // Accepted results were published already by select or handBack; any other close overwrites
    // them with Cancel.
    if (result != Accepted)
        publish({}, {});
    // m_stayLoaded applies to one close only. While it holds, m_loaded stays true and the next
    // ensureLoaded skips the reset.
    if (!m_stayLoaded) {
        m_loaded = false;
        m_model->clear();
    }
    m_stayLoaded = false;
    QDialog::done(result);
}

void CreationDialog::publish(const QString &objectId, const QString &displayName)
{
    // An empty ObjectID counts as Cancel, even when it came through accept.
    bCreated = false;
    bCancel = objectId.isEmpty();
    strObjectID = objectId;
    strDisplayName = displayName;
}

void CreationDialog::handBack(const CreatedHandler &created, bool stayLoaded)
{
    publish(created.objectId, created.displayName);
    // Set after publish, because publish clears it.
    bCreated = true;
    m_stayLoaded = stayLoaded;
    accept();
}

QString CreationDialog::typedName() const
{
    return txtHandlerName->text();
}

QString CreationDialog::typedExtension() const
{
    return txtHandlerExtension->text();
}

void CreationDialog::tab_Click()
{
    // Page 0 is the create page; every other index counts as choosing.
    const bool creating = m_tabs->currentIndex() == 0;
    cmdCreateHandler->setVisible(creating);
    cmdSelect->setVisible(!creating);
    // Enter creates on the first page and searches on the second.
    cmdCreateHandler->setDefault(creating);
    cmdSearch->setDefault(!creating);
}

void CreationDialog::txtHandlerExtension_Validate(bool *cancel)
{
    const QString text = txtHandlerExtension->text();
    // An empty extension is allowed because it is optional. Bad text is cleared and leaving the
    // box refused.
    if (!text.isEmpty() && !isValidExtension(text, 0)) {
        txtHandlerExtension->clear();
        *cancel = true;
    }
}

void CreationDialog::cmdSearch_Click()
{
    searchIntoGrid(m_ctx, m_layout.kind,
                   optSearchByExtension->isChecked() ? SearchBy::Extension : SearchBy::DisplayName,
                   txtSearchString->text(), *m_model, myGrid, this);
}

void CreationDialog::select(bool quietly)
{
    // A negative row means nothing is picked.
    const int row = pickedGridRow(myGrid);
    if (row < 0) {
        if (!quietly)
            platform::msgBox(QString::fromLatin1(m_layout.noSelectionMessage), platform::MsgButtons::Ok, {}, this);
        return;
    }
    // Takes the ObjectID and display name from the same picked row.
    publish(m_model->text(row, kIdColumn), m_model->text(row, 1));
    accept();
}

void CreationDialog::cmdSelect_Click()
{
    select(false);
}

void CreationDialog::myGrid_DblClick(const QModelIndex &index)
{
    // A double-click stays quiet when no row is picked, unlike the Select button.
    if (index.isValid())
        select(true);
}

void CreationDialog::cmdCancel_Click()
{
    // Goes through done(Rejected), which publishes Cancel.
    reject();
}

} // namespace quillor
