#include "platform/Translation.h"

#include "platform/QtBridge.h"

#include <QCoreApplication>

CString TrText(const char* context, const char* text)
{
    // Without an application object or a translation, Qt hands back the
    // text as it is.
    return FromQString(QCoreApplication::translate(context, text));
}
