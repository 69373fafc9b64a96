/*
 * Maps a resource identifier to a QIcon assembled from PNG files under the Qt resource path
 * ":/icons". The application icon and its faded variant share one size list and one file name
 * pattern. The button identifiers only choose a base name in the switch, then meet in the common
 * code at its end.
 */
#include "resources/Icons.h"

#include <QImage>
#include <QPixmap>
#include <QString>

namespace {

constexpr int kApplicationIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

QString ApplicationIconFile(int size)
{
    return QString(":/icons/calquemaker-%1.png").arg(size);
}

// The application icon in grey and half faded: still the program's, but
// plainly resting.
QIcon FadedApplicationIcon()
{
    QIcon icon;
    for (int size : kApplicationIconSizes) {
        // Format_ARGB32 gives 32-bit pixels whose colour is not premultiplied, so a row can be
        // read as QRgb and alpha changed without rescaling the grey: alpha 255 becomes 127, and 0
        // stays 0.
        QImage image = QImage(ApplicationIconFile(size)).convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const int grey = qGray(row[x]);
                row[x] = qRgba(grey, grey, grey, qAlpha(row[x]) / 2);
            }
        }
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

} // namespace

QIcon LoadIconResource(int id)
{
    const char* button = nullptr;
    switch (id) {
    case IDR_MAINFRAME: {
        QIcon icon;
        for (int size : kApplicationIconSizes)
            icon.addFile(ApplicationIconFile(size), QSize(size, size));
        return icon;
    }
    case IDI_TRACE_HIDDEN: return FadedApplicationIcon();
    case IDI_REDO: button = "redo"; break;
    case IDI_UNDO: button = "undo"; break;
    case IDI_LOAD: button = "open"; break;
    case IDI_SAVE: button = "save"; break;
    case IDI_SAVE_AS: button = "save-as"; break;
    case IDI_NEW: button = "new"; break;
    case IDI_PREFERENCES: button = "preferences"; break;
    // Leaving here for an unknown identifier guarantees that button is not null below the switch.
    default: return {};
    }
    // The double-size picture serves scaled screens.
    QIcon icon;
    icon.addFile(QString(":/icons/%1.png").arg(QLatin1String(button)), QSize(16, 16));
    icon.addFile(QString(":/icons/%1@2x.png").arg(QLatin1String(button)), QSize(32, 32));
    return icon;
}
