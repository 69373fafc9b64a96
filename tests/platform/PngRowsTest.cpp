#include "platform/PngRows.h"
#include "platform/Picture.h"
#include "platform/PictureFile.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <QColorSpace>
#include <QFile>
#include <QImage>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>

namespace {

// Pictures of odd sizes, so that every halving meets an odd edge, with
// colours and alpha varying from pixel to pixel.
QImage Pattern(int width, int height, QImage::Format format)
{
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int alpha = format == QImage::Format_ARGB32 ? (x * 37 + y * 11) % 256 : 255;
            image.setPixel(x, y, qRgba((x * 53 + y * 7) % 256, (x * 5 + y * 61) % 256, (x * y * 3) % 256, alpha));
        }
    }
    if (format == QImage::Format_Indexed8) {
        QImage indexed(width, height, QImage::Format_Indexed8);
        QList<QRgb> table;
        for (int i = 0; i < 16; ++i)
            table << qRgba(i * 16, 255 - i * 16, i * 7, i * 17);
        indexed.setColorTable(table);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                indexed.setPixel(x, y, static_cast<uint>((x + 3 * y) % 16));
        return indexed;
    }
    return image.convertToFormat(format);
}

QImage LevelOfWhole(const std::filesystem::path& path, int level)
{
    CPictureFile file(PathString(path));
    const CPicture picture(file.Read(0));
    return picture.GetLevel(level);
}

QImage RowByRow(const std::filesystem::path& path, int level, const QRect& part = {})
{
    QFile file(QString::fromStdString(path.string()));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return ReadPngLevel(file, level, part);
}

} // namespace

// A PNG read row by row into a level holds exactly the pixels of that level
// made from the whole decoded picture: the same conversion into sRGB and
// into the level format, the same halving, also for a part of the level.
TEST(PngRowsTest, ALevelReadRowByRowEqualsTheLevelOfTheWholePicture)
{
    struct Case {
        const char* name;
        QImage::Format format;
        bool wideGamut;
    };
    const Case cases[] = {
        {"alpha", QImage::Format_ARGB32, false},    {"opaque", QImage::Format_RGB32, false},
        {"grey", QImage::Format_Grayscale8, false}, {"palette", QImage::Format_Indexed8, false},
        {"display-p3", QImage::Format_RGB32, true},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage image = Pattern(37, 29, c.format);
        if (c.wideGamut)
            image.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
        const std::filesystem::path path = dir / (std::string(c.name) + ".png");
        ASSERT_TRUE(image.save(QString::fromStdString(path.string()), "PNG"));
        // The profile is there to be converted from.
        if (c.wideGamut) {
            EXPECT_NE(LevelOfWhole(path, 1), CPicture(Pattern(37, 29, c.format)).GetLevel(1));
        }
        for (int level = 1; level <= 5; ++level) {
            SCOPED_TRACE(level);
            const QImage whole = LevelOfWhole(path, level);
            const QImage rows = RowByRow(path, level);
            ASSERT_FALSE(rows.isNull());
            EXPECT_EQ(rows.format(), whole.format());
            EXPECT_EQ(rows, whole);
            const QRect part = QRect(1, 1, 3, 2) & whole.rect();
            EXPECT_EQ(RowByRow(path, level, part), whole.copy(part));
        }
    }
}

// A broken PNG is refused. An interlaced one, which gives its rows only
// over the whole picture, is summed into the level: the same pixels but for
// the rounding of averaging a block at once instead of halving by halving.
TEST(PngRowsTest, AnInterlacedPngIsSummedIntoTheLevelAndABrokenOneRefused)
{
    TempDir dir;
    WriteBytes(dir / "broken.png", Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0});
    EXPECT_TRUE(RowByRow(dir / "broken.png", 1).isNull());
    const std::filesystem::path interlaced = std::filesystem::path(PICTURE_FIXTURES) / "interlaced.png";
    for (int level = 1; level <= 4; ++level) {
        SCOPED_TRACE(level);
        const QImage whole = LevelOfWhole(interlaced, level);
        const QImage rows = RowByRow(interlaced, level);
        ASSERT_EQ(rows.size(), whole.size());
        ASSERT_EQ(rows.format(), whole.format());
        int most = 0;
        for (int y = 0; y < rows.height(); ++y) {
            for (int x = 0; x < rows.width(); ++x) {
                const QRgb a = rows.pixel(x, y);
                const QRgb b = whole.pixel(x, y);
                most = std::max({most, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                 std::abs(qBlue(a) - qBlue(b))});
            }
        }
        // Sides of powers of two: each halving rounds once more.
        EXPECT_LE(most, 2);
        const QRect part(1, 0, 1, 1);
        EXPECT_EQ(RowByRow(interlaced, level, part), rows.copy(part));
    }
}
