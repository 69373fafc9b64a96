#include "platform/Picture.h"
#include "platform/PictureBudget.h"
#include "platform/PictureDecoding.h"
#include "platform/PictureFormats.h"
#include "platform/QtBridge.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QColorSpace>
#include <QColorTransform>
#include <QImage>
#include <QImageReader>
#include <QTransform>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A picture in blocks of plain colour, 16 pixels a side so that a JPEG
// keeps each block's middle true, none alike under a turn or a flip.
constexpr int kBlock = 16;
const QRgb kBlocks[2][3] = {{0xFFE02020, 0xFF20C020, 0xFF2040E0}, {0xFFE0E020, 0xFF20E0E0, 0xFFE020E0}};

QImage Blocks()
{
    QImage image(3 * kBlock, 2 * kBlock, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, kBlocks[y / kBlock][x / kBlock]);
    }
    return image;
}

QByteArray Encode(const QImage& image, const char* format, int quality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format, quality)) << format;
    return bytes;
}

void WriteFile(const fs::path& path, const QByteArray& bytes)
{
    WriteBytes(path, Bytes(bytes.begin(), bytes.end()));
}

// How far two colours are apart, in the channel furthest apart.
int Distance(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

// The largest distance between the middles of the blocks of two pictures of
// the same block layout, scaled alike.
int BlockDistance(const QImage& picture, const QImage& reference)
{
    int worst = 0;
    const int block = kBlock * picture.width() / Blocks().width();
    for (int y = block / 2; y < picture.height(); y += block) {
        for (int x = block / 2; x < picture.width(); x += block) {
            const int rx = x * reference.width() / picture.width();
            const int ry = y * reference.height() / picture.height();
            worst = std::max(worst, Distance(picture.pixel(x, y), reference.pixel(rx, ry)));
        }
    }
    return worst;
}

// What EXIF orientation o asks to be done to the stored picture to turn it
// upright: 2 to 4 flips, 5 and 7 transposes, 6 and 8 quarter turns.
QImage Orient(const QImage& image, int o)
{
    const QImage quarter = image.transformed(QTransform().rotate(90));
    switch (o) {
    case 2: return image.mirrored(true, false);
    case 3: return image.mirrored(true, true);
    case 4: return image.mirrored(false, true);
    case 5: return quarter.mirrored(true, false);
    case 6: return quarter;
    case 7: return quarter.mirrored(false, true);
    case 8: return image.transformed(QTransform().rotate(270));
    default: return image;
    }
}

QByteArray WithOrientation(const QByteArray& jpeg, int o)
{
    const Bytes turned = WithExifOrientation(Bytes(jpeg.begin(), jpeg.end()), o);
    return QByteArray(reinterpret_cast<const char*>(turned.data()), static_cast<qsizetype>(turned.size()));
}

uint32_t Crc32(const QByteArray& bytes)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        crc ^= static_cast<uchar>(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray BigEndian32(uint32_t value)
{
    const char bytes[] = {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
                          static_cast<char>(value)};
    return QByteArray(bytes, 4);
}

// A PNG with a chunk added right after its header chunk.
QByteArray WithChunk(QByteArray png, const char* type, const QByteArray& data)
{
    const QByteArray typed = QByteArray(type, 4) + data;
    constexpr int kAfterHeader = 8 + 12 + 13;
    return png.insert(kAfterHeader,
                      BigEndian32(static_cast<uint32_t>(data.size())) + typed + BigEndian32(Crc32(typed)));
}

class PictureReadingTest : public ::testing::Test {
protected:
    std::shared_ptr<const CPicture> Decode(const std::string& name, const QByteArray& bytes, int shownLevel = 0)
    {
        WriteFile(dir / name, bytes);
        const CString path = PathString(dir / name);
        std::shared_ptr<const CPicture> picture;
        DecodePictures({{&path, &picture, [shownLevel](unsigned, unsigned) { return shownLevel; }}});
        return picture;
    }

    TempDir dir;
};

} // namespace

// Every format the plugins bring is offered, BMP, JPEG and PNG among them.
TEST_F(PictureReadingTest, ThePatternsNameEveryFormatRead)
{
    const QString patterns = ToQString(PicturePatterns());
    for (const char* pattern : {"*.bmp", "*.jpg", "*.jpeg", "*.jpe", "*.jfif", "*.png", "*.webp", "*.tif", "*.tiff",
                                "*.gif", "*.tga", "*.ico", "*.mng"})
        EXPECT_TRUE(patterns.split(QLatin1Char(';')).contains(QLatin1String(pattern))) << pattern;
}

// A small file of each format decodes to its picture; lossless ones pixel
// for pixel. GIF gives its first frame; the formats that Qt cannot write
// come from small files of their own.
TEST_F(PictureReadingTest, EachFormatDecodesToItsPicture)
{
    struct Case {
        const char* name;
        const char* format;
        int tolerance;
    };
    const Case written[] = {{"a.bmp", "BMP", 0},   {"a.png", "PNG", 0},  {"a.jpg", "JPEG", 8},
                            {"a.webp", "WEBP", 8}, {"a.tif", "TIFF", 0}, {"a.tiff", "TIFF", 0},
                            {"a.ico", "ICO", 0},   {"a.ppm", "PPM", 0},  {"a.xpm", "XPM", 0}};
    const QImage reference = Blocks();
    for (const Case& c : written) {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<const CPicture> picture = Decode(c.name, Encode(reference, c.format, 95));
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->GetWidth(), 48u);
        EXPECT_EQ(picture->GetHeight(), 32u);
        EXPECT_LE(BlockDistance(picture->Image(), reference), c.tolerance);
        if (c.tolerance == 0) {
            EXPECT_EQ(picture->Image().convertToFormat(QImage::Format_RGB32), reference);
        }
    }
    const struct {
        const char* name;
        QRgb colour;
    } fixtures[] = {{"first-frame.gif", 0xFFFF0000}, {"tiny.tga", 0xFF00FF00}, {"tiny.mng", 0xFFFFFF00}};
    for (const auto& fixture : fixtures) {
        SCOPED_TRACE(fixture.name);
        const std::shared_ptr<const CPicture> picture =
            DecodePicture(PathString(fs::path(PICTURE_FIXTURES) / fixture.name));
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->GetWidth(), 6u);
        EXPECT_EQ(picture->GetHeight(), 4u);
        EXPECT_EQ(picture->Image().pixel(3, 2), fixture.colour);
    }
}

// BMP, JPEG and PNG files without an orientation or a profile decode
// exactly as the plain decoder gives them.
TEST_F(PictureReadingTest, PlainPicturesDecodeAsTheDecoderGivesThem)
{
    for (const char* format : {"BMP", "JPEG", "PNG"}) {
        SCOPED_TRACE(format);
        const QByteArray bytes = Encode(Blocks(), format, 80);
        QBuffer buffer;
        buffer.setData(bytes);
        const QImage plain = QImageReader(&buffer, format).read();
        const std::shared_ptr<const CPicture> picture = Decode(std::string("plain.") + format, bytes);
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->Image(), plain.convertToFormat(picture->Image().format()));
        EXPECT_EQ(DecodePictureData(bytes), plain);
    }
}

// A photo stored turned or flipped, with its EXIF orientation saying so,
// comes upright in all eight cases: its size is the upright one, also where
// the decoder scales it down, and pasted data comes upright too.
TEST_F(PictureReadingTest, EveryOrientationComesUpright)
{
    const QImage upright = Blocks();
    for (int o = 1; o <= 8; ++o) {
        SCOPED_TRACE(o);
        // Stored as the turn that orientation o undoes.
        const QImage stored = Orient(upright, o == 6 ? 8 : o == 8 ? 6 : o);
        const QByteArray jpeg = WithOrientation(Encode(stored, "JPEG", 100), o);
        for (const int level : {0, 1}) {
            SCOPED_TRACE(level);
            const std::shared_ptr<const CPicture> picture =
                Decode("photo" + std::to_string(o) + "-" + std::to_string(level) + ".jpg", jpeg, level);
            ASSERT_NE(picture, nullptr);
            EXPECT_EQ(picture->GetWidth(), 48u);
            EXPECT_EQ(picture->GetHeight(), 32u);
            EXPECT_EQ(picture->Image().size(), QSize(48 >> level, 32 >> level));
            EXPECT_LE(BlockDistance(picture->Image(), upright), 8);
            // Its full resolution comes upright as well.
            picture->ComputeFullResolution();
            EXPECT_EQ(picture->Image().size(), QSize(48, 32));
            EXPECT_LE(BlockDistance(picture->Image(), upright), 8);
        }
        const QImage pasted = DecodePictureData(jpeg);
        ASSERT_EQ(pasted.size(), QSize(48, 32));
        EXPECT_LE(BlockDistance(pasted, upright), 8);
    }
}

// A picture that embeds a profile other than sRGB shows its colours as they
// are meant, converted to sRGB; one embedding sRGB, or only the gamma and
// chromaticities that many writers add to plain pictures, stays as it is.
TEST_F(PictureReadingTest, AnEmbeddedProfileIsConvertedToSrgb)
{
    constexpr QRgb kColour = 0xFF30A050;
    QImage plain(8, 8, QImage::Format_RGB32);
    plain.fill(kColour);
    for (const QColorSpace::NamedColorSpace space : {QColorSpace::DisplayP3, QColorSpace::AdobeRgb}) {
        const QRgb expected = QColorSpace(space).transformationToColorSpace(QColorSpace::SRgb).map(kColour);
        // Far enough from the stored colour that a missed conversion shows.
        ASSERT_GT(Distance(expected, kColour), 10);
        QImage profiled = plain;
        profiled.setColorSpace(space);
        for (const char* format : {"PNG", "JPEG", "TIFF", "WEBP"}) {
            SCOPED_TRACE(std::string(format) + " " + std::to_string(space));
            const QByteArray bytes = Encode(profiled, format, 100);
            const std::shared_ptr<const CPicture> picture =
                Decode("wide" + std::to_string(space) + "." + format, bytes);
            ASSERT_NE(picture, nullptr);
            EXPECT_LE(Distance(picture->Image().pixel(4, 4), expected), 2);
            EXPECT_LE(Distance(DecodePictureData(bytes).pixel(4, 4), expected), 2);
        }
    }
    QImage srgb = plain;
    srgb.setColorSpace(QColorSpace::SRgb);
    const QByteArray png = Encode(plain, "PNG");
    // gAMA 1/2.2 and the cHRM of sRGB, as ImageMagick writes them.
    const QByteArray chromaticities = BigEndian32(31270) + BigEndian32(32900) + BigEndian32(64000) +
                                      BigEndian32(33000) + BigEndian32(30000) + BigEndian32(60000) +
                                      BigEndian32(15000) + BigEndian32(6000);
    const QByteArray untouched[] = {Encode(srgb, "PNG"), Encode(srgb, "JPEG", 100),
                                    WithChunk(WithChunk(png, "cHRM", chromaticities), "gAMA", BigEndian32(45455))};
    for (size_t i = 0; i < std::size(untouched); ++i) {
        SCOPED_TRACE(i);
        const QByteArray& bytes = untouched[i];
        const std::shared_ptr<const CPicture> picture = Decode("srgb" + std::to_string(i), bytes);
        ASSERT_NE(picture, nullptr);
        QBuffer buffer;
        buffer.setData(bytes);
        EXPECT_EQ(picture->Image(), QImageReader(&buffer).read().convertToFormat(picture->Image().format()));
        EXPECT_LE(Distance(picture->Image().pixel(4, 4), kColour), 1);
    }
}

// A JPEG is decoded small under every name cameras and browsers give it, and
// under a name of another format (which its decoder refuses) all the same.
TEST_F(PictureReadingTest, AJpegUnderAnyOfItsNamesIsDecodedSmall)
{
    const QByteArray jpeg = Encode(Blocks(), "JPEG", 100);
    for (const char* name : {"a.jpg", "a.JPG", "a.jpe", "a.jfif", "a.png", "a.tga", "a"}) {
        SCOPED_TRACE(name);
        const std::shared_ptr<const CPicture> picture = Decode(name, jpeg, 1);
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->GetWidth(), 48u);
        EXPECT_EQ(picture->Image().size(), QSize(24, 16));
    }
}

// Turning a photo upright holds a second copy of its pixels for a moment:
// the budget counts it, and gives it back once the picture is made.
TEST_F(PictureReadingTest, TurningUprightIsCountedAgainstTheBudget)
{
    QImage stored(400, 300, QImage::Format_RGB32);
    stored.fill(0xFF808080);
    const QByteArray plain = Encode(stored, "JPEG", 90);
    const QByteArray turned = WithOrientation(plain, 6);
    const size_t limit = CPictureBudget::GetLimit();
    // Room for the pixels, their levels and the file, not for a second copy.
    CPictureBudget::SetLimit(CPictureBudget::GetUsed() + 400 * 300 * 6 + static_cast<size_t>(turned.size()));
    const std::shared_ptr<const CPicture> upright = Decode("plain.jpg", plain);
    bool outOfMemory = false;
    WriteFile(dir / "turned.jpg", turned);
    EXPECT_EQ(DecodePicture(PathString(dir / "turned.jpg"), &outOfMemory), nullptr);
    EXPECT_TRUE(outOfMemory);
    EXPECT_TRUE(DecodePictureData(turned).isNull());
    CPictureBudget::SetLimit(limit);
    ASSERT_NE(upright, nullptr);
    const size_t before = CPictureBudget::GetUsed();
    const std::shared_ptr<const CPicture> picture = DecodePicture(PathString(dir / "turned.jpg"));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(CPictureBudget::GetUsed() - before, upright->GetLevelBytes() + 400 * 300 * 4);
}
