#include "app/ControllerCaption.h"

#include "app/Version.h"
#include "platform/AppName.h"

CString ControllerCaption()
{
    CVersion version;
    version.LoadVersionInfo({});
    return CString::Format(u"%s      Ver.%s %s", AfxGetAppName(), version.GetFileVersion(),
                           version.GetLegalCopyright());
}
