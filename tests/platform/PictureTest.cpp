/*
 * Checks decoding of picture files and the chain of ever smaller levels that CPicture offers for
 * drawing. The decoding tests write real files and expect either a picture of the right size or
 * null. The level tests build CPicture straight from a QImage, mostly from reproducible grain, and
 * check sizes, averaging, formats and the choice of level for a scale. One test then draws through
 * CGraphics and compares the result with a smooth reduction, and the last one checks that serials
 * are not reused.
 */
#include "platform/Picture.h"
#include "platform/Graphics.h"
#include "platform/PictureDecoding.h"
#include "platform/Surface.h"
#include "support/GuiApplication.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QImageWriter>
#include <QPainter>

#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <vector>

#include <sys/stat.h>

TEST(PictureTest, DecodesTheThreeFormats)
{
    TempDir dir;
    // The upper-case name shows that the case of the extension does not matter.
    for (const char* name : {"a.png", "a.bmp", "a.jpg", "UPPER.JPG"}) {
        WritePicture(dir / name, 64, 48);
        auto picture = DecodePicture(PathString(dir / name));
        ASSERT_NE(picture, nullptr) << name;
        EXPECT_EQ(picture->GetWidth(), 64u);
        EXPECT_EQ(picture->GetHeight(), 48u);
    }
}

TEST(PictureTest, RefusesWhatIsNoPicture)
{
    TempDir dir;
    // The extension promises a PNG but the content is text, so the name alone must not be enough.
    WriteBytes(dir / "text.png", Bytes{'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'});
    WriteBytes(dir / "empty.jpg", Bytes{});
    EXPECT_EQ(DecodePicture(PathString(dir / "text.png")), nullptr);
    EXPECT_EQ(DecodePicture(PathString(dir / "empty.jpg")), nullptr);
    EXPECT_EQ(DecodePicture(PathString(dir / "missing.png")), nullptr);
    EXPECT_EQ(DecodePicture(PathString(dir.path())), nullptr);
    EXPECT_EQ(DecodePicture(CString()), nullptr);
    // A pipe would block a reader forever; it is refused without reading.
    ASSERT_EQ(mkfifo((dir / "pipe.png").c_str(), 0600), 0);
    EXPECT_EQ(DecodePicture(PathString(dir / "pipe.png")), nullptr);
}

TEST(PictureTest, LoadsAScanLargerThanQtsDefaultLimit)
{
    // 12000 x 9000 decodes to about 430 MB, over Qt's default of 128 MB.
    TempDir dir;
    {
        // One byte per pixel keeps this image at 108 MB, and the scope frees it before the
        // decoding below needs its own memory. A single grey also compresses to a small file.
        QImage image(12000, 9000, QImage::Format_Grayscale8);
        image.fill(200);
        QImageWriter writer(QString::fromStdString((dir / "scan.png").string()));
        writer.setCompression(9);
        ASSERT_TRUE(writer.write(image));
    }
    auto picture = DecodePicture(PathString(dir / "scan.png"));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetWidth(), 12000u);
    EXPECT_EQ(picture->GetHeight(), 9000u);
}

namespace {

// Grain on a gradient: every pixel differs from its neighbours.
QImage Grain(int width, int height, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(width, height, QImage::Format_RGB32);
    // A fixed seed gives the same grain on every run, so the thresholds below are repeatable. The
    // unsigned product wraps by definition, and the bits from 16 up are taken because the low bits
    // of such a generator repeat after short periods.
    uint32_t noise = 12345u;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            noise = noise * 1103515245u + 12345u;
            const int grain = static_cast<int>((noise >> 16) & 0x7F);
            // Red and green can pass 255 and are wrapped by the mask; blue cannot, since grain is
            // at most 127 and its double 254.
            image.setPixel(x, y, qRgb((x * 3 + grain) & 0xFF, (y * 2 + grain) & 0xFF, grain * 2));
        }
    }
    return image.convertToFormat(format);
}

// Mean absolute difference per colour channel, from 0 for equal images to 255; alpha is left out.
// Image a must not be empty, and b must be at least as large, since a's size sets the loops and
// the divisor.
double MeanDifference(const QImage& a, const QImage& b)
{
    double sum = 0.0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    }
    return sum / (3.0 * a.width() * a.height());
}

} // namespace

TEST(PictureLevelsTest, EachLevelHalvesTheOneBeforeRoundingUpDownToOnePixel)
{
    const CPicture picture(Grain(13, 6));
    // Each side is halved rounding up, so 13 gives 7, 4, 2, 1. A side that has reached 1 stays
    // there until the other has too, hence (2, 1) before (1, 1).
    const std::vector<std::pair<int, int>> sizes = {{13, 6}, {7, 3}, {4, 2}, {2, 1}, {1, 1}};
    ASSERT_EQ(picture.GetLevelCount(), static_cast<int>(sizes.size()));
    for (int level = 0; level < picture.GetLevelCount(); ++level) {
        EXPECT_EQ(picture.GetLevel(level).width(), sizes[static_cast<size_t>(level)].first) << level;
        EXPECT_EQ(picture.GetLevel(level).height(), sizes[static_cast<size_t>(level)].second) << level;
    }
    EXPECT_EQ(picture.GetWidth(), 13u);
    EXPECT_EQ(picture.GetLevel(0), picture.Image());
    // A large picture's levels add a third to its pixels, no more.
    const CPicture large(Grain(400, 300));
    // Each level has a quarter of the bytes of the one before, and 1/4 + 1/16 + ... tends to 1/3.
    // For 480000 bytes that is 160000; rounded-up sides and row padding get 256 bytes per level,
    // here 2560. The lower bound, one percent of the picture less, shows that the levels are
    // really counted.
    EXPECT_LE(large.GetLevelBytes(), large.Image().sizeInBytes() / 3 + 64 * 4 * large.GetLevelCount());
    EXPECT_GE(large.GetLevelBytes(), large.Image().sizeInBytes() / 3 - large.Image().sizeInBytes() / 100);
}

TEST(PictureLevelsTest, ALevelPixelAveragesTwoByTwoAndAnOddEdgeRepeatsItself)
{
    QImage image(3, 2, QImage::Format_RGB32);
    image.setPixel(0, 0, qRgb(0, 10, 200));
    image.setPixel(1, 0, qRgb(100, 10, 200));
    image.setPixel(0, 1, qRgb(1, 20, 0));
    image.setPixel(1, 1, qRgb(101, 20, 0));
    image.setPixel(2, 0, qRgb(50, 0, 9));
    image.setPixel(2, 1, qRgb(51, 255, 10));
    const CPicture picture(image);
    // Halves round up in each channel: 50.5 gives 51, 127.5 gives 128 and 9.5 gives 10.
    const QImage& half = picture.GetLevel(1);
    ASSERT_EQ(half.size(), QSize(2, 1));
    EXPECT_EQ(half.pixel(0, 0), qRgb(51, 15, 100)); // (0 + 100 + 1 + 101) / 4 = 50.5, rounded
    EXPECT_EQ(half.pixel(1, 0), qRgb(51, 128, 10)); // the last column twice: (50 + 51) / 2, (0 + 255) / 2
}

TEST(PictureLevelsTest, GreyStaysOneBytePerPixelAndTranslucentLevelsArePremultiplied)
{
    const CPicture grey(Grain(64, 32, QImage::Format_Grayscale8));
    EXPECT_EQ(grey.Image().format(), QImage::Format_Grayscale8);
    EXPECT_EQ(grey.GetLevel(1).format(), QImage::Format_Grayscale8);

    // Half transparent red beside fully transparent green: the average is
    // red, a quarter covered, with nothing of the green.
    QImage translucent(2, 2, QImage::Format_ARGB32);
    // These colours are not premultiplied. Multiplied by alpha, the red becomes 128 and the green
    // 0, which is why the hidden green cannot leak into the average.
    translucent.setPixel(0, 0, qRgba(255, 0, 0, 128));
    translucent.setPixel(0, 1, qRgba(255, 0, 0, 128));
    translucent.setPixel(1, 0, qRgba(0, 255, 0, 0));
    translucent.setPixel(1, 1, qRgba(0, 255, 0, 0));
    const CPicture picture(translucent);
    EXPECT_EQ(picture.Image().format(), QImage::Format_ARGB32); // as decoded
    const QImage& level = picture.GetLevel(1);
    ASSERT_EQ(level.format(), QImage::Format_ARGB32_Premultiplied);
    // Premultiplied, (128 + 128 + 0 + 0) / 4 for red and alpha alike.
    EXPECT_EQ(level.pixel(0, 0), 0x40400000u);
}

TEST(PictureLevelsTest, ChoosesTheSmallestLevelThatIsStillAtLeastAsLargeAsDrawn)
{
    const CPicture picture(Grain(400, 300)); // levels of 400, 200, 100, 50, ... 1 (9 of them)
    ASSERT_EQ(picture.GetLevelCount(), 10);
    // Level n is 1/2^n of the full size, and the last one not smaller than the scale is wanted:
    // 0.126 still needs level 2 at 0.25, while 0.125 is met exactly by level 3. Scales too small
    // for any level, zero and negative ones end at the last level, 9.
    const struct {
        double scale;
        int level;
    } cases[] = {{4.0, 0},  {1.0, 0},   {0.99, 0},  {0.5, 1},  {0.49, 1}, {0.25, 2},
                 {0.24, 2}, {0.126, 2}, {0.125, 3}, {1e-9, 9}, {0.0, 9},  {-1.0, 9}};
    for (const auto& c : cases)
        EXPECT_EQ(picture.ChooseLevel(c.scale), c.level) << c.scale;
    // Scales that are not finite fall back to the full picture.
    EXPECT_EQ(picture.ChooseLevel(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(picture.ChooseLevel(std::numeric_limits<double>::infinity()), 0);
}

// Drawn at a quarter of its size, a grainy picture comes out close to the
// average of the pixels each target pixel covers; bilinear filtering of the
// full picture, as drawing did before levels, picks a few of them only.
TEST(PictureLevelsTest, DrawnSmallItIsAtLeastAsSmoothAsBeforeAndCloseToTheAverage)
{
    EnsureGuiApplication();
    const QImage source = Grain(480, 360);
    const CPicture picture(source);
    CSurface surface;
    ASSERT_TRUE(surface.Create(120, 90));
    {
        CGraphics graphics(surface);
        graphics.Clear(0xFFFFFFFF);
        graphics.DrawImage(picture, RectF{0.0f, 0.0f, 120.0f, 90.0f});
    }
    QImage before(120, 90, QImage::Format_ARGB32);
    before.fill(0xFFFFFFFF);
    {
        // The scope ends the painter before the image is read below.
        QPainter painter(&before);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(0, 0, 120, 90), source, QRectF(0, 0, 480, 360));
    }
    // The reference: each target pixel stands for a block of 4 x 4 source pixels, which smooth
    // scaling averages.
    const QImage average = source.scaled(120, 90, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const double now = MeanDifference(surface.Image(), average);
    const double then = MeanDifference(before, average);
    // The first bound is relative to plain bilinear drawing, the second absolute, in steps of 255,
    // so a poor result cannot pass merely because the other is worse.
    EXPECT_LT(now, then / 2.0) << now << " " << then;
    EXPECT_LT(now, 3.0);
}

TEST(PictureTest, EveryPictureHasASerialOfItsOwn)
{
    const QImage image = Grain(4, 4);
    std::set<uint64_t> serials;
    for (int i = 0; i < 50; ++i) {
        // Each picture is destroyed before the next is made, so a serial taken from the object's
        // address could repeat and shrink the set.
        auto picture = std::make_unique<CPicture>(image);
        serials.insert(picture->GetSerial());
    }
    EXPECT_EQ(serials.size(), 50u);
}
