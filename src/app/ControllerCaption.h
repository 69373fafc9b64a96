#pragma once

#include "base/String.h"

// The fixed tail of the toolbar's title: the application name, then the
// running program's file version and legal notice.
CString ControllerCaption();
