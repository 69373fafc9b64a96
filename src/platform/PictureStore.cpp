/*
 * Turns picture data that has no file of its own into a PNG on disk. One function makes a usable
 * base name from whatever name came with the data; the other creates the file under that name or
 * the first free numbered variant.
 */
#include "platform/PictureStore.h"

#include "platform/QtBridge.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

CString PictureBaseName(const CString& sourceFileName, const QDateTime& when)
{
    QString base = QFileInfo(ToQString(sourceFileName)).completeBaseName();
    for (QChar& c : base) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20)
            c = QLatin1Char('_');
    }
    // A name like ".png" leaves nothing before its last dot, and a leading dot would make a hidden
    // file.
    if (base.isEmpty() || base.startsWith(QLatin1Char('.')))
        base = QStringLiteral("picture-") + when.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    return FromQString(base);
}

std::optional<CString> WritePictureFile(const QImage& image, const CString& folder, const CString& baseName)
{
    const QDir dir(ToQString(folder));
    if (image.isNull() || !dir.mkpath(QStringLiteral(".")))
        return std::nullopt;
    const QString base = ToQString(baseName);
    for (int number = 1; number < 10000; ++number) {
        const QString name = number == 1 ? base : QStringLiteral("%1-%2").arg(base).arg(number);
        QFile file(dir.absoluteFilePath(name + QStringLiteral(".png")));
        // Opening as new only, so that a file made meanwhile is never replaced.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            // Only a taken name is worth another number; any other failure would repeat for each
            // one.
            if (file.exists())
                continue;
            return std::nullopt;
        }
        if (!image.save(&file, "PNG") || !file.flush()) {
            // A partial file would otherwise stay behind and hold the name.
            file.remove();
            return std::nullopt;
        }
        return FromQString(QFileInfo(file).absoluteFilePath());
    }
    return std::nullopt;
}
