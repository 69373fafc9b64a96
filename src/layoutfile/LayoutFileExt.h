#pragma once

#include "platform/String.h"

// The extension of layout files, ".clq".
CString GetLayoutFileExt();
