#pragma once

#include "platform/String.h"

// An OK message box with the text, and when the detail is not empty, a blank
// line and the detail.
void ReportFileError(const CString& text, const CString& detail);
