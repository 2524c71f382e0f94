/*
 * Validates and writes single profile fields (display name, extension, language, schedule) of the
 * shown object. Each routine returns early while controls are loading or when another object type
 * is shown. It skips the write when the value matches the control's Tag, which setTag updates
 * after each successful write. Subscriber and handler fields go through writeField with a stored
 * procedure, while interview handler fields are written by editing the handler's row, opened by
 * openShownRow and saved by updateRowAndAudit. A refused entry goes through refuseText, with a
 * message of its own only when no earlier step has shown one.
 */
#include "editing/profilefields.h"

#include "common/appcontext.h"
#include "common/objectid.h"
#include "common/validators.h"
#include "details/controltag.h"
#include "editing/fieldwrite.h"
#include "editing/rowwrite.h"
#include "platform/seams.h"

#include <QComboBox>
#include <QLineEdit>

namespace quillor {

namespace {

// Shown when myIsValidNameField rejects a display name, both on the generic path and for interview
// handlers.
const QString kNameRefused = QStringLiteral(
    "The display name cannot be empty and can contain only letters, numbers, spaces, dashes and commas");
const QString kInterviewerNotFound = QStringLiteral("Error!  Could not find currently selected interview handler in database.");

// The box without surrounding blanks; the box shows it so.
QString takeTrimmed(QLineEdit *box)
{
    // Writing the trimmed text back makes the Tag compare and the write see the same value, e.g. '
    // 1234 ' becomes '1234'.
    const QString text = trimBlanks(box->text());
    if (text != box->text())
        box->setText(text);
    return text;
}

// Whether another object of the dialing domain already answers to
// `extension`; the refusal shown is `inUse` with the owner's type word and name.
bool extensionFree(EditingHost &host, const QString &extension,
                   const std::function<QString(const QString &, const QString &)> &inUse)
{
    QString typeWord;
    QString name;
    // IsDuplicateExtension fills typeWord and name with the object already using the extension; an
    // empty optional means the lookup itself failed.
    const std::optional<qint16> owners = IsDuplicateExtension(host.ctx(), extension, typeWord, name);
    if (!owners)
        return false; // the check could not be made (and said so): not known to be free
    // Any count above zero is a conflict, and the caller's lambda turns the type word and name
    // into the message.
    if (*owners > 0) {
        platform::msgBox(inUse(typeWord, name));
        return false;
    }
    return true;
}

// Saves the edited row of an interview handler and records it; a refused
// update is shown, logged FAILED_UPDATE and reported as not written.
bool updateInterviewerRow(EditingHost &host, platform::Recordset &rs, const QString &column, const QString &value,
                          const QString &auditTable, const QString &procedure)
{
    // The audit entry carries the shown object's Alias and the column; auditTable and value go
    // into the log line.
    return updateRowAndAudit(host, rs, {auditTable, host.CurrentlySelectedObject().Alias, {}, {}, column}, value,
                             procedure);
}

} // namespace

// An extension must pass three steps in order: isValidExtension, then no other owner in the
// dialing domain, then the write. A failure at any step leaves the Tag as it was. key is the value
// sent for field.keyName.
void validateProfileField(EditingHost &host, QLineEdit *box, const ProfileField &field, const QString &key)
{
    if (host.bLoadingControls() || !host.isShown(field.objectType))
        return;
    const bool isName = field.kind == ProfileField::Kind::DisplayName;
    // Blanks around the text are no change; letter case is a change of a name.
    const QString text = takeTrimmed(box);
    // Example: with Tag 'Sales', the text 'sales' is a change for a name, but an extension compare
    // ignores letter case.
    if (textUnchanged(box, text, isName ? TagCompare::Exact : TagCompare::IgnoreCase))
        return;
    if (isName) {
        if (!myIsValidNameField(text))
            return refuseText(box, kNameRefused);
    } else {
        if (!isValidExtension(text, 0))
            return refuseText(box, {}); // the check has said why
        if (!extensionFree(host, text, [](const QString &type, const QString &name) {
                return QStringLiteral("That extension is already in use in the dialing domain by a %1: %2").arg(type, name);
            }))
            return refuseText(box, {});
    }
    // TextName holds a display name and DTMFAccessID an extension; field.directorySync goes along
    // with the write.
    const QString column = isName ? QStringLiteral("TextName") : QStringLiteral("DTMFAccessID");
    const WriteOutcome written =
        writeField(host, {field.procedure, field.keyName, key, {column, text, 200}, field.auditTable, text,
                          field.directorySync});
    // The grid lists what the server holds, which a write it took may have changed whatever its answer.
    if (written || written.reachedServer())
        host.relistGridView();
    // The Tag and title change only after a successful write, so the next edit is still compared
    // against the old value.
    if (!written)
        return refuseText(box, {});
    // A new display name also becomes the window title.
    if (isName)
        host.setTitle(text);
    setTag(box, text);
}

// Same checks as a name in validateProfileField, but the value is set on the interview handler's
// row instead of being sent to a procedure.
void validateInterviewerDisplayName(EditingHost &host, QLineEdit *box)
{
    if (host.bLoadingControls() || !host.isShown(ShownInterviewer))
        return;
    const QString text = takeTrimmed(box);
    if (textUnchanged(box, text, TagCompare::Exact))
        return;
    if (!myIsValidNameField(text))
        return refuseText(box, kNameRefused);
    const QString procedure = QStringLiteral("txtInterviewerDisplayName_Validate");
    platform::Recordset rs =
        openShownRow(host, QStringLiteral("InterviewHandler"), QStringLiteral("InterviewHandlerObjectID"), procedure);
    // openShownRow has already shown the database error, so no message is added.
    if (!rs.isOpen())
        return refuseText(box, {});
    // Zero rows and several rows keyed by the shown ObjectID both count as not found.
    if (rs.RecordCount() != 1)
        return refuseText(box, kInterviewerNotFound);
    rs.MoveFirst();
    rs.setField(QStringLiteral("TextName"), text);
    if (!updateInterviewerRow(host, rs, QStringLiteral("TextName"), text, QStringLiteral("InterviewHandler"), procedure))
        return refuseText(box, {});
    setTag(box, text);
}

// The extension lives in the DTMFAccessID table keyed by ParentObjectID, so a handler without one
// gets a new row instead of an update.
void validateInterviewerExtension(EditingHost &host, QLineEdit *box)
{
    if (host.bLoadingControls() || !host.isShown(ShownInterviewer))
        return;
    const QString text = takeTrimmed(box);
    if (textUnchanged(box, text, TagCompare::Exact))
        return;
    if (!MyIsNumber(text, 0, 0))
        return refuseText(box, QStringLiteral("The extension must be all digits"));
    if (!extensionFree(host, text, [](const QString &type, const QString &name) {
            return QStringLiteral("That extension conflicts with an existing %1 with a display name= %2").arg(type, name);
        }))
        return refuseText(box, {});
    const QString procedure = QStringLiteral("txtInterviewerExtension_Validate");
    // Every extension row of the handler; the one it has is changed, a first one added.
    platform::Recordset rs = openShownRow(host, QStringLiteral("DTMFAccessID"), QStringLiteral("ParentObjectID"), procedure);
    if (!rs.isOpen())
        return refuseText(box, {});
    if (rs.RecordCount() > 1)
        // Which of them is the handler's own cannot be told: nothing is written.
        return refuseText(box, QStringLiteral("Error!  Found more than one match for the primary extension number for "
                                              "the currently selected interview handler."));
    // With exactly one row, only its DTMFAccessID changes.
    if (rs.RecordCount() == 1) {
        rs.MoveFirst();
        rs.setField(QStringLiteral("DTMFAccessID"), text);
    } else {
        // With no row yet, a new one is linked to the shown handler by its normalized ObjectID and
        // marked as its primary ID, and the type columns get fixed values.
        rs.AddNew();
        rs.setField(QStringLiteral("DTMFAccessID"), text);
        rs.setField(QStringLiteral("ParentObjectID"), normalizedObjectId(host.CurrentlySelectedObject().ObjectID));
        rs.setField(QStringLiteral("ParentObjectIDType"), 5);
        rs.setField(QStringLiteral("IsPrimaryID"), 1);
        rs.setField(QStringLiteral("DTMFAccessIDType"), 0);
    }
    if (!updateInterviewerRow(host, rs, QStringLiteral("DTMFAccessID"), text, QStringLiteral("InterviewHandler"),
                              procedure))
        return refuseText(box, {});
    setTag(box, text);
}

namespace {

// The LCID an entry of a language list stands for; Null for "Inherited" (item data 0).
QVariant languageValue(const QComboBox *list)
{
    // Item data holds the LCID. An item without data also gives 0 through toInt, so it is written
    // as Null too.
    const int lcid = list->currentData().toInt();
    return lcid == 0 ? QVariant() : QVariant(lcid);
}

} // namespace

// Returns Ignored without writing while loading, when another type is shown, when nothing is
// selected or when the text matches the Tag, and NotWritten when writeField fails.
EditResult writeLanguage(EditingHost &host, QComboBox *list, const ListField &field)
{
    if (host.bLoadingControls() || !host.isShown(field.objectType))
        return EditResult::Ignored;
    // currentIndex below zero means nothing is selected, and nothing is written.
    if (list->currentIndex() < 0 || textUnchanged(list, list->currentText(), TagCompare::IgnoreCase))
        return EditResult::Ignored;
    const QVariant lcid = languageValue(list);
    // For Inherited the value is Null and the fourth argument, lcid.isNull(), says so.
    classProcParam language(QStringLiteral("Language"), lcid, 200, lcid.isNull());
    if (!writeField(host, {field.procedure, field.keyName, host.CurrentlySelectedObject().ObjectID, language,
                           field.auditTable, list->currentText()}))
        return EditResult::NotWritten;
    setTag(list, list->currentText());
    return EditResult::Written;
}

EditResult writeInterviewerLanguage(EditingHost &host, QComboBox *list)
{
    if (host.bLoadingControls() || !host.isShown(ShownInterviewer))
        return EditResult::Ignored;
    if (list->currentIndex() < 0 || textUnchanged(list, list->currentText(), TagCompare::IgnoreCase))
        return EditResult::Ignored;
    const QString procedure = QStringLiteral("cmbInterviewerLanguage_Click");
    platform::Recordset rs =
        openShownRow(host, QStringLiteral("InterviewHandler"), QStringLiteral("InterviewHandlerObjectID"), procedure);
    if (!rs.isOpen())
        return EditResult::NotWritten;
    if (rs.RecordCount() != 1) {
        platform::msgBox(kInterviewerNotFound);
        return EditResult::NotWritten;
    }
    rs.MoveFirst();
    const QVariant lcid = languageValue(list);
    // Inherited is stored as a Null typed as int, not as an untyped QVariant.
    rs.setField(QStringLiteral("Language"), lcid.isNull() ? QVariant(QMetaType::fromType<int>()) : lcid);
    // The audit value is the entry's text, not the LCID.
    if (!updateInterviewerRow(host, rs, QStringLiteral("Language"), list->currentText(),
                              QStringLiteral("Interview Handler"), procedure))
        return EditResult::NotWritten;
    setTag(list, list->currentText());
    return EditResult::Written;
}

// Writes the schedule by name through sp_ModifyCallHandler for any type that passes isShown. With
// compareTag false the Tag compare is skipped, so even the same name is written again.
EditResult writeSchedule(EditingHost &host, QComboBox *list, qint16 objectType, const QString &auditTable,
                         bool compareTag)
{
    if (host.bLoadingControls() || !host.isShown(objectType) || list->currentIndex() < 0)
        return EditResult::Ignored;
    if (compareTag && textUnchanged(list, list->currentText(), TagCompare::IgnoreCase))
        return EditResult::Ignored;
    const QString name = list->currentText();
    if (!writeField(host, {QStringLiteral("sp_ModifyCallHandler"), QStringLiteral("CallHandlerObjectID"),
                           host.CurrentlySelectedObject().ObjectID,
                           {QStringLiteral("ScheduleObjectName"), name, 200}, auditTable, name}))
        return EditResult::NotWritten;
    setTag(list, name);
    return EditResult::Written;
}

} // namespace quillor
