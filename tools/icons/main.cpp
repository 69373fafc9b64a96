// Draws the program's icons into PNG files: the toolbar buttons at 16 x 16
// (with a 32 x 32 copy for scaled screens) and the application icon at the
// sizes of the desktop's icon theme.
//
//   calquemaker-icons OUTPUT_FOLDER
#include "AppIcon.h"
#include "ButtonIcons.h"

#include <QDir>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <functional>

namespace {

// The images are written without time stamps or other varying text chunks,
// so that the same drawing gives the same files.
bool Write(const QString& path, int pixels, const std::function<void(QPainter&)>& draw)
{
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        draw(painter);
    }
    if (!image.convertToFormat(QImage::Format_ARGB32).save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!out.mkpath(".")) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    bool ok = true;
    for (const ButtonIcon& icon : ButtonIcons()) {
        const QString name = QString::fromLatin1(icon.name);
        ok &= Write(out.filePath(name + ".png"), 16, icon.draw);
        ok &= Write(out.filePath(name + "@2x.png"), 32, [&](QPainter& p) {
            p.scale(2, 2);
            icon.draw(p);
        });
    }
    for (int pixels : {16, 22, 24, 32, 48, 64, 128, 256})
        ok &= Write(out.filePath(QString("calquemaker-%1.png").arg(pixels)), pixels,
                    [pixels](QPainter& p) { DrawAppIcon(p, pixels); });
    return ok ? 0 : 1;
}
