/*
 * Sorts the contents of a drop or the clipboard into a layout path and other local files or,
 * failing both, a picture decoded from the data itself. ReadDroppedItems turns to picture data
 * only when no URL named a local file. MayHoldDroppedItems looks at what the data offers without
 * decoding it, so its yes can still end in an empty result.
 */
#include "editor/DroppedItems.h"

#include "layoutfile/LayoutFileExt.h"
#include "platform/PictureDecoding.h"
#include "platform/QtBridge.h"

#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

namespace {

bool IsLayoutFile(const QString& path)
{
    return path.endsWith(ToQString(GetLayoutFileExt()), Qt::CaseInsensitive);
}

// The picture of the first image/* type that decodes, else Qt's own image
// type. The bytes are decoded here, within the budget: Qt would decode them
// for its image type without it.
QImage ReadImage(const QMimeData& data, CString& undecodedType)
{
    for (const QString& format : data.formats()) {
        if (!format.startsWith(QLatin1String("image/")))
            continue;
        const QImage image = DecodePictureData(data.data(format));
        if (!image.isNull())
            return image;
        // The first failing type is kept for the report; a later type that decodes still wins, and
        // ReadDroppedItems then clears this one.
        if (undecodedType.IsEmpty())
            undecodedType = FromQString(format);
    }
    if (undecodedType.IsEmpty() && data.hasImage())
        return qvariant_cast<QImage>(data.imageData());
    return {};
}

} // namespace

bool MayHoldDroppedItems(const QMimeData& data)
{
    if (data.hasUrls() || data.hasImage())
        return true;
    for (const QString& format : data.formats()) {
        if (format.startsWith(QLatin1String("image/")))
            return true;
    }
    return false;
}

CDroppedItems ReadDroppedItems(const QMimeData& data)
{
    CDroppedItems items;
    QString remoteName;
    for (const QUrl& url : data.urls()) {
        if (!url.isLocalFile()) {
            if (remoteName.isEmpty())
                remoteName = url.fileName();
            continue;
        }
        const QString path = QFileInfo(url.toLocalFile()).absoluteFilePath();
        if (IsLayoutFile(path)) {
            // Further layout files are dropped, not passed on as pictures.
            if (items.layout.IsEmpty())
                items.layout = FromQString(path);
        } else {
            items.files.push_back(FromQString(path));
        }
    }
    if (!items.layout.IsEmpty() || !items.files.empty())
        return items;
    items.image = ReadImage(data, items.undecodedType);
    if (!items.image.isNull())
        items.undecodedType.Empty();
    if (!items.image.isNull() || !items.undecodedType.IsEmpty())
        items.imageName = FromQString(remoteName);
    return items;
}
