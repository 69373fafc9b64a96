#pragma once

#include "base/String.h"

// A layout written over in place whose write was interrupted (a kill, a
// crash, a power loss) may hold a mix of its old and new bytes. Its old
// bytes were kept aside; the user is asked whether to put them back, and
// the file is never read mixed without that question.

// Asks about the file at the path, when a write over it was interrupted.
void OfferKeptCopy(const CString& path);
// Asks about every file whose write was interrupted (at the start).
void OfferKeptCopies();
