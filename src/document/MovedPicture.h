#pragma once

#include "base/String.h"

// A layout moved together with its pictures still finds them: when the
// stored picture path names no file but a file of the same name lies in the
// folder of the layout being read, that file is meant. Returns its absolute
// path, or an empty string when the stored path is to be used as it is.
// The name is the text after the last slash or backslash, so that layouts
// written on Windows are found too.
CString FindMovedPicture(const CString& storedPath, const CString& layoutPath);

// The file of the stored path's name (as above) in the folder, as an
// absolute path, when it is a regular file there; else an empty string.
CString FindPictureInFolder(const CString& storedPath, const CString& folder);
