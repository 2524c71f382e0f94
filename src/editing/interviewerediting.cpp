/*
 * Connects the interviewer page's display name, extension and language controls to their writes.
 * The constructor takes the three controls out of the page's edit lock, watches the language list,
 * and connects each signal through host.change. The two validate handlers ignore the cancel flag
 * and pass the box to the shared interviewer field validators. The language handler sets the list
 * back from m_memory when nothing was written.
 */
#include "editing/interviewerediting.h"

#include "details/editlock.h"
#include "details/interviewerpage.h"
#include "editing/fieldwrite.h"
#include "editing/profilefields.h"
#include "platform/validatingedit.h"

#include <QComboBox>

namespace quillor {

InterviewerEditing::InterviewerEditing(EditingHost &host, InterviewerPage &page, QObject *parent)
    : QObject(parent), m_host(host), m_page(page), m_memory(new ControlMemory(this))
{
    // These three controls stay locked until released here.
    for (QWidget *control : {static_cast<QWidget *>(page.txtInterviewerDisplayName),
                             static_cast<QWidget *>(page.txtInterviewerExtension),
                             static_cast<QWidget *>(page.cmbInterviewerLanguage)})
        page.editLock().release(control);
    // Watching the list lets m_memory put back the language shown before a click whose write
    // fails.
    m_memory->watch(page.cmbInterviewerLanguage);
    connect(page.txtInterviewerDisplayName, &platform::ValidatingLineEdit::validating, this,
            host.change(this, &InterviewerEditing::txtInterviewerDisplayName_Validate));
    connect(page.txtInterviewerExtension, &platform::ValidatingLineEdit::validating, this,
            host.change(this, &InterviewerEditing::txtInterviewerExtension_Validate));
    connect(page.cmbInterviewerLanguage, &QComboBox::activated, this,
            host.change(this, &InterviewerEditing::cmbInterviewerLanguage_Click));
}

// The cancel flag is not used; the validator does all the checking and writing.
void InterviewerEditing::txtInterviewerDisplayName_Validate(bool *)
{
    validateInterviewerDisplayName(m_host, m_page.txtInterviewerDisplayName);
}

void InterviewerEditing::txtInterviewerExtension_Validate(bool *)
{
    validateInterviewerExtension(m_host, m_page.txtInterviewerExtension);
}

void InterviewerEditing::cmbInterviewerLanguage_Click()
{
    // Only NotWritten sets the list back; other results keep the new language.
    if (writeInterviewerLanguage(m_host, m_page.cmbInterviewerLanguage) == EditResult::NotWritten)
        m_memory->restore(m_page.cmbInterviewerLanguage);
}

} // namespace quillor
