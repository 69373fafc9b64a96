#pragma once

#include "base/String.h"

// The extension of layout files, ".clq".
CString GetLayoutFileExt();
