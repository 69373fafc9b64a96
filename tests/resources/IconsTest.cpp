/*
 * Loads icons by resource id and checks their rendered pixels: sizes at two device pixel ratios,
 * clear and opaque parts, and the faded look of the tray's hidden state. The last test runs the
 * icon generator into a temporary folder and compares its pictures with those built into the
 * resources. The pixel helpers work on QImage, so pixmaps are converted first.
 */
#include "resources/Icons.h"
#include "support/GuiApplication.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QProcess>

#include <algorithm>
#include <cstdlib>

namespace {

// Needs one pixel of alpha 255 and one of alpha 0; partly clear pixels count for neither, and an
// empty image gives false.
bool HasOpaqueAndClearPixels(const QImage& image)
{
    bool opaque = false;
    bool clear = false;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const int alpha = qAlpha(image.pixel(x, y));
            opaque |= alpha == 255;
            clear |= alpha == 0;
        }
    return opaque && clear;
}

// The largest difference of a channel between two pictures of one size.
int LargestDifference(const QImage& a, const QImage& b)
{
    // One format for both, so that the stored formats of the files cannot matter. The loops run
    // over the first picture's size, so callers must check that the sizes agree.
    const QImage first = a.convertToFormat(QImage::Format_ARGB32);
    const QImage second = b.convertToFormat(QImage::Format_ARGB32);
    int largest = 0;
    for (int y = 0; y < first.height(); ++y)
        for (int x = 0; x < first.width(); ++x) {
            const QRgb p = first.pixel(x, y);
            const QRgb q = second.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    return largest;
}

} // namespace

TEST(IconsTest, ButtonIconsAre16PixelsWithACopyForScaledScreens)
{
    EnsureGuiApplication();
    for (int id : {IDI_REDO, IDI_UNDO, IDI_LOAD, IDI_SAVE, IDI_SAVE_AS, IDI_NEW, IDI_PREFERENCES}) {
        SCOPED_TRACE(id);
        const QIcon icon = LoadIconResource(id);
        ASSERT_FALSE(icon.isNull());
        EXPECT_EQ(icon.pixmap(QSize(16, 16), 1.0).size(), QSize(16, 16));
        // The size is in device pixels: 16 at ratio 2.0 asks for 32. QIcon does not enlarge a
        // smaller picture, so this fails without a 32 pixel one.
        EXPECT_EQ(icon.pixmap(QSize(16, 16), 2.0).size(), QSize(32, 32));
        // A picture on a clear ground, not a filled square or nothing.
        EXPECT_TRUE(HasOpaqueAndClearPixels(icon.pixmap(QSize(16, 16), 1.0).toImage()));
    }
    // An id without an icon gives a null icon, not a placeholder.
    EXPECT_TRUE(LoadIconResource(0).isNull());
}

TEST(IconsTest, TheApplicationIconHasTheThemesSizes)
{
    EnsureGuiApplication();
    const QIcon icon = LoadIconResource(IDR_MAINFRAME);
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        SCOPED_TRACE(size);
        const QImage image = icon.pixmap(QSize(size, size), 1.0).toImage();
        EXPECT_EQ(image.size(), QSize(size, size));
        EXPECT_TRUE(HasOpaqueAndClearPixels(image));
    }
}

// While the overlay is hidden the tray shows the application icon in grey,
// half faded.
TEST(IconsTest, TheHiddenOverlaysIconIsTheApplicationIconFaded)
{
    EnsureGuiApplication();
    const QIcon application = LoadIconResource(IDR_MAINFRAME);
    const QIcon hidden = LoadIconResource(IDI_TRACE_HIDDEN);
    EXPECT_EQ(hidden.availableSizes(), application.availableSizes());
    for (const QSize& size : application.availableSizes()) {
        SCOPED_TRACE(size.width());
        const QImage from = application.pixmap(size, 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
        const QImage faded = hidden.pixmap(size, 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
        // Stops here on a mismatch, as the loops below read both images at the same coordinates.
        ASSERT_EQ(faded.size(), size);
        int differ = 0;
        for (int y = 0; y < size.height(); ++y) {
            for (int x = 0; x < size.width(); ++x) {
                const QRgb p = faded.pixel(x, y);
                // Integer division rounds down: alpha 255 becomes 127, and 1 becomes 0.
                EXPECT_EQ(qAlpha(p), qAlpha(from.pixel(x, y)) / 2);
                // A fully clear pixel has no visible colour, so grey is asked only of the others.
                if (qAlpha(p) > 0) {
                    EXPECT_TRUE(qRed(p) == qGreen(p) && qGreen(p) == qBlue(p));
                }
                differ += p != from.pixel(x, y);
            }
        }
        // Two clear pictures would pass the checks above. At 16 x 16 more than 64 pixels must have
        // changed, which needs a picture that is really there.
        EXPECT_GT(differ, size.width() * size.height() / 4);
    }
}

// The committed pictures are what the generator draws now: a changed
// drawing must come with its regenerated pictures (`ninja icons`). The
// antialiasing of Qt's rasterizer differs by a level here and there
// between processors, so a level or two is the same picture.
TEST(IconsTest, TheResourcesAreTheGeneratorsOutput)
{
    EnsureGuiApplication();
    TempDir dir;
    QProcess generator;
    generator.start(QStringLiteral(CALQUE_ICON_GENERATOR), {QString::fromStdString(dir.path().string())});
    // The exit code means something only once the process has ended, so a timeout stops the test
    // first.
    ASSERT_TRUE(generator.waitForFinished(60000));
    ASSERT_EQ(generator.exitCode(), 0) << generator.readAllStandardError().toStdString();

    const QStringList drawn = QDir(QString::fromStdString(dir.path().string())).entryList({"*.png"}, QDir::Files);
    const QStringList committed = QDir(QStringLiteral(":/icons")).entryList(QDir::Files);
    // QDir sorts both lists by name, so they compare whatever the order on disk. A picture missing
    // on either side, or a committed file that is not a PNG, fails here.
    EXPECT_EQ(drawn, committed);
    for (const QString& name : drawn) {
        SCOPED_TRACE(name.toStdString());
        const QImage fresh = QImage(QString::fromStdString((dir / name.toStdString()).string()));
        const QImage stored = QImage(":/icons/" + name);
        ASSERT_FALSE(stored.isNull());
        ASSERT_EQ(fresh.size(), stored.size());
        EXPECT_LE(LargestDifference(fresh, stored), 2);
    }
}
