#pragma once

#include "base/String.h"

// What the dialogs that choose picture files start with.

// The user's pictures folder (XDG_PICTURES_DIR), else the home folder.
CString PicturesLocation();

// The usual picture files and all files first, then every picture format
// that the installed decoders read.
CString PictureFilter();
