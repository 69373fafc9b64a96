#pragma once

#include <QImage>

// Memory given back to the system once the program lets go of it. Freed
// memory otherwise stays with the allocator, counted as the program's, for
// later allocations; a worker thread's heap keeps the freed space at its
// end (up to tens of megabytes each) for good.

// Gives the pages of memory freed inside the process back to the system:
// right after a large part of it was let go (pictures at a resolution no
// view draws any more), when nothing is about to ask for it again.
void ReturnFreedMemory();

// An image of the size and format, uninitialised, whose pixels lie in pages
// of their own when they are large, so that they go back to the system as
// soon as the last copy of the image goes, whichever thread made it; a null
// image when memory does not suffice.
QImage NewImageInOwnPages(int width, int height, QImage::Format format);
