#include "platform/PictureFormats.h"

#include "platform/QtBridge.h"

#include <QImageReader>
#include <QStringList>

CString PicturePatterns()
{
    QStringList patterns;
    for (const QByteArray& format : QImageReader::supportedImageFormats()) {
        patterns << QStringLiteral("*.") + QString::fromLatin1(format);
        // The other spellings of JPEG that cameras and browsers write.
        if (format == "jpeg")
            patterns << QStringLiteral("*.jpe") << QStringLiteral("*.jfif");
    }
    return FromQString(patterns.join(QLatin1Char(';')));
}
