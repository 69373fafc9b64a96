#pragma once

#include "base/String.h"

// The application name: the executable's file name without its extension.
// It is the caption of every message box and the window titles' start.
const CString& AfxGetAppName();
// Full path of the running executable.
CString GetModuleFilePath();
