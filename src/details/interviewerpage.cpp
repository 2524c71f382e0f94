/*
 * Builds and loads the detail page of an interview handler: a Profile tab of its fields and a
 * Questions tab that lists its questions in a grid. The constructor builds both tabs and locks
 * their editable controls. load() makes one PageLoad, empties the page, reads the handler row,
 * fills the profile, prefetches the after-message destination, and then fills the questions from a
 * second query. When the handler is not found, the tabs are disabled and load returns false. When
 * the connection is lost partway, load returns true and leaves the rest empty. The question
 * accessors count rows from 1, while the grid counts from 0.
 */
#include "details/interviewerpage.h"

#include "common/appcontext.h"
#include "common/objectid.h"
#include "details/controltag.h"
#include "details/pagebuild.h"
#include "platform/seams.h"
#include "platform/validatingedit.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace quillor {

using platform::msgBox;
using platform::Recordset;

namespace {
// Column 0 holds the question's number and has no key.
const QStringList kQuestionCaptions{QString(), QStringLiteral("Limit (sec)"), QStringLiteral("Question Text"),
                                    QStringLiteral("ObjectID"), QStringLiteral("StreamPath")};
// Keys match the captions by position; the empty key of column 0 is handled by fillQuestions,
// which writes that column directly.
const QStringList kQuestionKeys{QString(), QStringLiteral("AnswerLimit"), QStringLiteral("Question"),
                                QStringLiteral("ObjectID"), QStringLiteral("StreamPath")};
// One width per column in the same order, in twips (1440 to the inch). The width loop reads one
// entry per grid column, so the grid may have no more columns than this array has.
constexpr int kQuestionWidthsTwips[] = {285, 795, 1725, 960, 1305};
} // namespace

InterviewerPage::InterviewerPage(QWidget *parent) : DetailPage(parent)
{
    setObjectName(QStringLiteral("InterviewerPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    tabInterviewerInfo = named(new QTabWidget(this), QStringLiteral("tabInterviewerInfo"));
    // tabInterviewerInfo is assigned first because both page builders use it, createProfilePage
    // passing it to formPage.
    tabInterviewerInfo->addTab(createProfilePage(), QStringLiteral("Profile"));
    tabInterviewerInfo->addTab(createQuestionsPage(), QStringLiteral("Questions"));
    layout->addWidget(tabInterviewerInfo);
}

QWidget *InterviewerPage::createProfilePage()
{
    QWidget *page = nullptr;
    // formPage hands back both the page, through its out parameter, and the form; the controls go
    // on the form's parent widget, which need not be the page itself.
    QFormLayout *form = formPage(tabInterviewerInfo, QStringLiteral("pageInterviewerProfile"), &page);
    QWidget *content = form->parentWidget();
    const auto setButton = [content](const char *name) {
        return named(new QPushButton(QStringLiteral("Set"), content), QString::fromLatin1(name));
    };
    // Alias, owner, recipient and after-message action are read-only boxes; only the controls
    // listed in the lock below are editable.
    txtInterviewerAlias = readOnlyBox(content, QStringLiteral("txtInterviewerAlias"));
    txtInterviewerDisplayName = named(new platform::ValidatingLineEdit(content), QStringLiteral("txtInterviewerDisplayName"));
    txtInterviewerExtension = named(new platform::ValidatingLineEdit(content), QStringLiteral("txtInterviewerExtension"));
    txtInterviewerOwner = readOnlyBox(content, QStringLiteral("txtInterviewerOwner"));
    cmdInterviewerProfileSetOwner = setButton("cmdInterviewerProfileSetOwner");
    txtInterviewerRecipient = readOnlyBox(content, QStringLiteral("txtInterviewerRecipient"));
    cmdInterviewerProfileSetRecipient = setButton("cmdInterviewerProfileSetRecipient");
    cmbInterviewerLanguage = named(new QComboBox(content), QStringLiteral("cmbInterviewerLanguage"));
    txtInterviewerAfterMessageAction = readOnlyBox(content, QStringLiteral("txtInterviewerAfterMessageAction"));
    cmdInterviewerProfileChangeAfterMessageAction = setButton("cmdInterviewerProfileChangeAfterMessageAction");
    // Every editable profile control starts locked in the page's EditLock.
    m_lock.lock({txtInterviewerDisplayName, txtInterviewerExtension, cmdInterviewerProfileSetOwner,
                 cmdInterviewerProfileSetRecipient, cmbInterviewerLanguage, cmdInterviewerProfileChangeAfterMessageAction});
    form->addRow(QStringLiteral("Alias"), txtInterviewerAlias);
    form->addRow(QStringLiteral("Display Name"), txtInterviewerDisplayName);
    form->addRow(QStringLiteral("Extension"), txtInterviewerExtension);
    form->addRow(QStringLiteral("Owner"), withButton(content, txtInterviewerOwner, cmdInterviewerProfileSetOwner));
    form->addRow(QStringLiteral("Recipient"), withButton(content, txtInterviewerRecipient, cmdInterviewerProfileSetRecipient));
    form->addRow(QStringLiteral("Language Callers Hear"), cmbInterviewerLanguage);
    form->addRow(QStringLiteral("After Message Action"),
                 withButton(content, txtInterviewerAfterMessageAction, cmdInterviewerProfileChangeAfterMessageAction));
    return page;
}

QWidget *InterviewerPage::createQuestionsPage()
{
    // Made without a parent; the constructor's addTab takes ownership of it.
    auto *page = pageQuestions = named(new QWidget, QStringLiteral("pageInterviewerQuestions"));
    auto *layout = new QVBoxLayout(page);
    gridInterviewQuestions = named(new QTableWidget(0, 0, page), QStringLiteral("gridInterviewQuestions"));
    setKeyedColumns(gridInterviewQuestions, kQuestionCaptions, kQuestionKeys);
    gridInterviewQuestions->verticalHeader()->hide();
    gridInterviewQuestions->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridInterviewQuestions->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridInterviewQuestions->setSelectionMode(QAbstractItemView::SingleSelection);
    // The designed widths, but never narrower than a caption.
    const double twip = gridInterviewQuestions->logicalDpiX() / 1440.0;
    const QFontMetrics metrics = gridInterviewQuestions->horizontalHeader()->fontMetrics();
    for (int c = 0; c < gridInterviewQuestions->columnCount(); ++c)
        gridInterviewQuestions->setColumnWidth(c, std::max(int(kQuestionWidthsTwips[c] * twip + 0.5),
                                                           metrics.horizontalAdvance(kQuestionCaptions[c]) + 16));
    gridInterviewQuestions->horizontalHeader()->setStretchLastSection(true);
    // The hidden columns still hold each question's id and path for questionCell.
    gridInterviewQuestions->setColumnHidden(keyedColumn(gridInterviewQuestions, QStringLiteral("ObjectID")), true);
    gridInterviewQuestions->setColumnHidden(keyedColumn(gridInterviewQuestions, QStringLiteral("StreamPath")), true);
    // currentCellChanged fires on every change of the current cell, including moving to another
    // row and having none.
    connect(gridInterviewQuestions, &QTableWidget::currentCellChanged, this,
            &InterviewerPage::gridInterviewQuestions_RowColChange);
    layout->addWidget(gridInterviewQuestions, 1);

    auto *path = new QFormLayout;
    txtInterviewerQuestionStreamPath = readOnlyBox(page, QStringLiteral("txtInterviewerQuestionStreamPath"));
    path->addRow(QStringLiteral("WAV file:"), txtInterviewerQuestionStreamPath);
    layout->addLayout(path);

    auto *buttons = new QHBoxLayout;
    cmdInterviewQuestionsAdd = named(new QPushButton(QStringLiteral("Add"), page), QStringLiteral("cmdInterviewQuestionsAdd"));
    cmdInterviewQuestionsDelete =
        named(new QPushButton(QStringLiteral("Delete"), page), QStringLiteral("cmdInterviewQuestionsDelete"));
    cmdInterviewQuestionsMoveUp =
        named(new QPushButton(QStringLiteral("Move Up"), page), QStringLiteral("cmdInterviewQuestionsMoveUp"));
    cmdInterviewQuestionsMoveDown =
        named(new QPushButton(QStringLiteral("Move Down"), page), QStringLiteral("cmdInterviewQuestionsMoveDown"));
    for (QPushButton *button :
         {cmdInterviewQuestionsAdd, cmdInterviewQuestionsDelete, cmdInterviewQuestionsMoveUp, cmdInterviewQuestionsMoveDown})
        buttons->addWidget(button);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    // Questions are not edited here: the buttons have no action and are never released.
    m_lock.lock({cmdInterviewQuestionsAdd, cmdInterviewQuestionsDelete, cmdInterviewQuestionsMoveUp,
                 cmdInterviewQuestionsMoveDown});
    return page;
}

// The number of questions shown, which is also the highest row number questionCell accepts.
int InterviewerPage::questionCount() const { return gridInterviewQuestions->rowCount(); }

QString InterviewerPage::questionCell(int row, const QString &columnKey) const
{
    // Row is counted from 1. A row beyond the grid or a cell never filled gives an empty string.
    const QTableWidgetItem *cell = gridInterviewQuestions->item(row - 1, keyedColumn(gridInterviewQuestions, columnKey));
    return cell ? cell->text() : QString();
}

// The grid's -1 for no current row becomes 0, so 0 means that no question is current.
int InterviewerPage::currentQuestionRow() const { return gridInterviewQuestions->currentRow() + 1; }

void InterviewerPage::gridInterviewQuestions_RowColChange()
{
    // Cleared first, so the box stays empty when no row is current.
    txtInterviewerQuestionStreamPath->clear();
    const int row = currentQuestionRow();
    if (row >= 1)
        txtInterviewerQuestionStreamPath->setText(questionCell(row, QStringLiteral("StreamPath")));
}

void InterviewerPage::resetControls()
{
    for (QLineEdit *box : std::initializer_list<QLineEdit *>{
             txtInterviewerAlias, txtInterviewerDisplayName, txtInterviewerExtension, txtInterviewerOwner,
             txtInterviewerRecipient, txtInterviewerAfterMessageAction, txtInterviewerQuestionStreamPath}) {
        box->clear();
        // Tags are emptied along with the texts, so no value loaded for the handler shown before
        // remains.
        setTag(box, QString());
    }
    clearComboSelection(cmbInterviewerLanguage);
    setTag(cmbInterviewerLanguage, QString());
    // No row left: the hidden question ids of the handler shown before are gone.
    gridInterviewQuestions->setRowCount(0);
    // Delete stays unusable until fillQuestions decides, after a successful read.
    m_lock.setUsable(cmdInterviewQuestionsDelete, false);
}

bool InterviewerPage::load(AppContext &ctx, const QString &strObjectID, SelectedObject &selected)
{
    // One load for the whole page; its destructor runs at every return and tells of any loss that
    // no one reported.
    const PageLoad run(ctx, QStringLiteral("LoadTabInterviewer"));
    resetControls();
    // Cleared before the read, so a failed load leaves no object marked as shown.
    m_shownObjectId.clear();
    // The Questions tab stays disabled until its own query succeeds.
    pageQuestions->setEnabled(false);

    Recordset handler = run.open(QStringLiteral("SELECT * FROM vw_InterviewHandler WHERE InterviewHandlerObjectID=?"),
                                 {normalizedObjectId(strObjectID)});
    // The message appears only when the query worked but matched no row or several rows; a failed
    // read was already reported by open.
    if (handler.isOpen() && handler.RecordCount() != 1)
        msgBox(QStringLiteral("Error in LoadTabInfo. could not find interviewer object id:") + strObjectID);
    if (handler.RecordCount() != 1) {
        showNotFound(tabInterviewerInfo, selected);
        return false;
    }
    tabInterviewerInfo->setEnabled(true);
    handler.MoveFirst();

    selected.ObjectType = 5;
    selected.Alias = handler.text(QStringLiteral("Alias"));
    selected.DisplayName = handler.text(QStringLiteral("TextName"));
    // The caller's id is kept as given, without normalizing.
    selected.ObjectID = strObjectID;
    m_shownObjectId = strObjectID;

    // Owner and recipient are looked up apart, so neither can show the other's name.
    const PageLoad::Owner owner = run.findOwner(handler, QStringLiteral("AdministratorObjectID"), 0);
    PageLoad::showOwner(owner, txtInterviewerOwner, cmdInterviewerProfileSetOwner, m_lock);
    const PageLoad::Owner recipient = run.findOwner(handler, QStringLiteral("RecipientObjectID"), 0);
    PageLoad::showOwner(recipient, txtInterviewerRecipient, cmdInterviewerProfileSetRecipient, m_lock);

    // The title is sent as soon as the row is read, before the rest of the page is filled.
    emit titleChanged(handler.text(QStringLiteral("TextName")));
    txtInterviewerAlias->setText(handler.text(QStringLiteral("Alias")));
    txtInterviewerDisplayName->setText(handler.text(QStringLiteral("TextName")));
    setTag(txtInterviewerDisplayName, txtInterviewerDisplayName->text());
    txtInterviewerExtension->setText(handler.text(QStringLiteral("DTMFAccessID")));
    setTag(txtInterviewerExtension, txtInterviewerExtension->text());
    run.selectLanguage(cmbInterviewerLanguage, handler, QStringLiteral("Language"));
    setTag(cmbInterviewerLanguage, cmbInterviewerLanguage->currentText());
    // Made before the action's text so that its destination comes from the prefetch.
    run.lookUpDestinations({{handler, QStringLiteral("AfterMessageConversation"), QStringLiteral("AfterMessageAction"),
                             QStringLiteral("AfterMessageObjectID")}});
    // The handler was found, so the load still counts as successful; the after-message box and the
    // questions stay empty and the Questions tab stays disabled.
    if (run.stopped())
        return true;
    txtInterviewerAfterMessageAction->setText(run.actionText(handler, QStringLiteral("AfterMessageConversation"),
                                                             QStringLiteral("AfterMessageAction"),
                                                             QStringLiteral("AfterMessageObjectID")));

    // The handler's id comes from the row it was read from.
    fillQuestions(run, handler.text(QStringLiteral("InterviewHandlerObjectID")));
    return true;
}

void InterviewerPage::fillQuestions(const PageLoad &run, const QString &handlerObjectId)
{
    Recordset questions = run.open(QStringLiteral("SELECT * FROM vw_InterviewQuestion WHERE ParentObjectID=?"),
                                   {normalizedObjectId(handlerObjectId)});
    // A failed read leaves the tab disabled and the grid with no rows, as resetControls left it.
    if (!questions.isOpen())
        return;
    pageQuestions->setEnabled(true);
    // Numbered in the order of their aliases, whatever order the server returns them in.
    QList<int> order;
    // Row indices are sorted, not the rows, and each one is reached later with moveTo.
    for (int r = 0; r < questions.RecordCount(); ++r)
        order << r;
    const int alias = questions.fieldIndex(QStringLiteral("Alias"));
    // Case-insensitive text order, with equal aliases kept in server order. Example: "q2", "Q1",
    // "q10" become "Q1", "q10", "q2".
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return questions.value(a, alias).toString().compare(questions.value(b, alias).toString(), Qt::CaseInsensitive) < 0;
    });

    QTableWidget *grid = gridInterviewQuestions;
    // Repainting is held off while every row and cell is filled.
    grid->setUpdatesEnabled(false);
    grid->setRowCount(int(order.size()));
    for (int i = 0; i < order.size(); ++i) {
        questions.moveTo(order[i]);
        const auto set = [&](const QString &key, const QString &text) {
            const int column = key.isEmpty() ? 0 : keyedColumn(grid, key);
            grid->setItem(i, column, new QTableWidgetItem(text));
        };
        set(QString(), QStringLiteral(" %1").arg(i + 1));
        set(QStringLiteral("Question"), questions.text(QStringLiteral("StreamText")));
        set(QStringLiteral("ObjectID"), questions.text(QStringLiteral("InterviewQuestionObjectID")));
        // An empty limit is shown as 30 seconds.
        const QString limit = questions.text(QStringLiteral("MaxMsgLength"));
        set(QStringLiteral("AnswerLimit"), limit.isEmpty() ? QStringLiteral("30") : limit);
        set(QStringLiteral("StreamPath"), questions.text(QStringLiteral("StreamPath")));
    }
    grid->setUpdatesEnabled(true);
    // The first row becomes current, on its limit column rather than the number column.
    if (!order.isEmpty())
        grid->setCurrentCell(0, keyedColumn(grid, QStringLiteral("AnswerLimit")));
    // Shown also when the first question was already the current one.
    gridInterviewQuestions_RowColChange();
    // Delete can be used only while two or more questions are shown, so a single question cannot
    // be deleted.
    m_lock.setUsable(cmdInterviewQuestionsDelete, order.size() >= 2);
}

} // namespace quillor
