/*
 * Writes the one-key delay from the call handler page and the subscriber page into the OneKeyDelay
 * column. setOneKeyDelay does the write through sp_ModifyCallHandler, keyed by the selected
 * object's ObjectID, with the audit table named by strObjectTypeName(objectType).
 * OneKeyDelayEditing releases each page's number box and up-down control and connects the
 * committed value through host.change. A handler returns true while loading or when another kind
 * is shown, which leaves the committed number as it is.
 */
#include "editing/onekeydelay.h"

#include "common/validators.h"
#include "details/callhandlerpage.h"
#include "details/subscriberpage.h"
#include "details/updown.h"
#include "editing/editinghost.h"
#include "editing/fieldwrite.h"
#include "editing/numberbox.h"

#include <QSpinBox>

namespace quillor {

// Returns true when objectType is not the kind shown, so a commit for a hidden page writes nothing
// and is not refused.
bool setOneKeyDelay(EditingHost &host, const QSpinBox *box, qint16 objectType)
{
    if (!host.isShown(objectType))
        return true;
    const QString text = QString::number(box->value());
    // The subscriber's delay also goes to the CallHandler row through CallHandlerObjectID, and
    // only the audit table name differs.
    return bool(writeField(host, {QStringLiteral("sp_ModifyCallHandler"), QStringLiteral("CallHandlerObjectID"),
                                  host.CurrentlySelectedObject().ObjectID, {QStringLiteral("OneKeyDelay"), text, 200},
                                  strObjectTypeName(objectType), text}));
}

OneKeyDelayEditing::OneKeyDelayEditing(EditingHost &host, CallHandlerPage &callHandler, SubscriberPage &subscriber,
                                       QObject *parent)
    : QObject(parent), m_host(host), m_callHandler(callHandler), m_subscriber(subscriber)
{
    callHandler.editLock().release(callHandler.txtCallHandlerMillisecondsToWaitForAdditionalDigits);
    callHandler.editLock().release(callHandler.UpDown1);
    // The committed value is ignored; the handler reads the box itself.
    whenNumberCommitted(callHandler.txtCallHandlerMillisecondsToWaitForAdditionalDigits, this,
                        host.change([this](int) { return txtCallHandlerMillisecondsToWaitForAdditionalDigits_Change(); }));
    subscriber.editLock().release(subscriber.txtSubscriberMillisecondsToWaitForAdditionalDigits);
    subscriber.editLock().release(subscriber.UpDown2);
    whenNumberCommitted(subscriber.txtSubscriberMillisecondsToWaitForAdditionalDigits, this,
                        host.change([this](int) { return txtSubscriberMillisecondsToWaitForAdditionalDigits_Change(); }));
}

bool OneKeyDelayEditing::txtCallHandlerMillisecondsToWaitForAdditionalDigits_Change()
{
    // While controls are loading, the write is skipped and the commit counts as accepted.
    return m_host.bLoadingControls()
           || setOneKeyDelay(m_host, m_callHandler.txtCallHandlerMillisecondsToWaitForAdditionalDigits, ShownCallHandler);
}

bool OneKeyDelayEditing::txtSubscriberMillisecondsToWaitForAdditionalDigits_Change()
{
    return m_host.bLoadingControls()
           || setOneKeyDelay(m_host, m_subscriber.txtSubscriberMillisecondsToWaitForAdditionalDigits, ShownSubscriber);
}

} // namespace quillor
