/*
 * Supplies the extension of layout files, leading dot included.
 */
#include "layoutfile/LayoutFileExt.h"

CString GetLayoutFileExt()
{
    return u".clq";
}
