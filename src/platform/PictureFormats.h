#pragma once

#include "platform/String.h"

// The picture files the program reads: every format Qt's image plugins
// decode here (BMP, JPEG and PNG always; WebP, TIFF, GIF's first frame and
// others with Debian's plugins installed).

// Their name patterns, "*.bmp;*.gif;...", in the form of a file dialog
// filter's second field.
CString PicturePatterns();
