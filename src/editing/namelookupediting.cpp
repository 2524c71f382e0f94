/*
 * Connects the name lookup handler's display name and extension boxes to profile field writes.
 * Each box is taken out of the page's edit lock and its validating signal goes through
 * host.change. Both handlers call validateProfileField with the same procedure, key column and
 * audit table, so they differ only in the field kind. Each writes to the row of the currently
 * selected object, and only while the name lookup handler is the kind shown (ShownNameLookup).
 */
#include "editing/namelookupediting.h"

#include "details/editlock.h"
#include "details/namelookuppage.h"
#include "editing/editinghost.h"
#include "editing/profilefields.h"
#include "platform/validatingedit.h"

namespace quillor {

NameLookupEditing::NameLookupEditing(EditingHost &host, NameLookupHandlerPage &page, QObject *parent)
    : QObject(parent), m_host(host), m_page(page)
{
    // Both boxes stay read-only until they are released from the edit lock.
    page.editLock().release(page.txtDirectoryHandlerDisplayName);
    page.editLock().release(page.txtDirectoryHandlerExtension);
    connect(page.txtDirectoryHandlerDisplayName, &platform::ValidatingLineEdit::validating, this,
            host.change(this, &NameLookupEditing::txtDirectoryHandlerDisplayName_Validate));
    connect(page.txtDirectoryHandlerExtension, &platform::ValidatingLineEdit::validating, this,
            host.change(this, &NameLookupEditing::txtDirectoryHandlerExtension_Validate));
}

void NameLookupEditing::txtDirectoryHandlerDisplayName_Validate(bool *)
{
    // The selected object's ObjectID is read at validation time, so the write goes to whichever
    // handler is selected at that moment.
    validateProfileField(m_host, m_page.txtDirectoryHandlerDisplayName,
                         {ProfileField::Kind::DisplayName, ShownNameLookup, QStringLiteral("sp_ModifyDirectoryHandler"),
                          QStringLiteral("DirectoryHandlerObjectID"), QStringLiteral("NameLookupHandler")},
                         m_host.CurrentlySelectedObject().ObjectID);
}

void NameLookupEditing::txtDirectoryHandlerExtension_Validate(bool *)
{
    validateProfileField(m_host, m_page.txtDirectoryHandlerExtension,
                         {ProfileField::Kind::Extension, ShownNameLookup, QStringLiteral("sp_ModifyDirectoryHandler"),
                          QStringLiteral("DirectoryHandlerObjectID"), QStringLiteral("NameLookupHandler")},
                         m_host.CurrentlySelectedObject().ObjectID);
}

} // namespace quillor
