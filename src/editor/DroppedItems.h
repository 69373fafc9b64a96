#pragma once

#include "base/String.h"

#include <QImage>

#include <vector>

class QMimeData;

// What a drop or the clipboard brings to the editor, read out of its data at
// once (the data may be gone by the time it is acted on).
struct CDroppedItems {
    // The first layout file among the files; empty when there is none.
    CString layout;
    // The other local files, in the order given.
    std::vector<CString> files;
    // Picture data that came without a local file (from a web browser or
    // another program), and the file name it came with, if any (also for
    // data that did not decode).
    QImage image;
    CString imageName;
    // Picture data that came but did not decode: its type (image/png...).
    CString undecodedType;

    bool IsEmpty() const { return layout.IsEmpty() && files.empty() && image.isNull() && undecodedType.IsEmpty(); }
};

// Whether the data may hold anything for the editor: files or picture data.
bool MayHoldDroppedItems(const QMimeData& data);

// Local files of a text/uri-list, and picture data of any image/* type when
// there are no local files (decoded within the memory budget; the type that
// did not decode when none did).
CDroppedItems ReadDroppedItems(const QMimeData& data);
