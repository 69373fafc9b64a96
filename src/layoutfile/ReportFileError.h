#pragma once

#include "base/String.h"

#include <vector>

// An OK message box with the text, and when the detail is not empty, a blank
// line and the detail.
void ReportFileError(const CString& text, const CString& detail);

// The out-of-memory message for pictures refused for want of memory, with
// their paths after a blank line, one a line.
void ReportPicturesRefused(const std::vector<CString>& paths);
