/*
 * Joins the executable's name with the version strings that CVersion loads for the empty path.
 */
#include "app/ControllerCaption.h"

#include "app/Version.h"
#include "base/AppName.h"

CString ControllerCaption()
{
    CVersion version;
    version.LoadVersionInfo({});
    return CString::Format(u"%s      Ver.%s %s", AfxGetAppName(), version.GetFileVersion(),
                           version.GetLegalCopyright());
}
