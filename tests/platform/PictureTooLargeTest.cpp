#include "platform/Picture.h"
#include "platform/PictureBudget.h"
#include "platform/PictureDecoding.h"
#include "platform/PictureFile.h"
#include "platform/PictureHalving.h"
#include "support/ScopedBudget.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <QImage>

#include <memory>
#include <string>
#include <vector>

namespace {

// A PNG whose pixels all differ, so that any pixel out of place shows.
void WritePatternPng(const std::filesystem::path& path, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb((x * 7) % 256, (y * 5) % 256, (x + y) % 256));
    ASSERT_TRUE(image.save(QString::fromStdString(path.string()), "PNG"));
}

std::shared_ptr<const CPicture> DecodeShownAt(const CString& path, int shown, std::vector<CString>* refused = nullptr)
{
    std::shared_ptr<const CPicture> picture;
    const std::vector<CString> out = DecodePictures({{&path, &picture, [=](unsigned, unsigned) { return shown; }}});
    if (refused)
        *refused = out;
    return picture;
}

RectF Part(float x, float y, float width, float height)
{
    return RectF{x, y, width, height};
}

} // namespace

// Beyond the budget, a PNG shown at a quarter is decoded as that level only,
// the levels of the whole picture's pixel for pixel; the part shown comes
// finer when asked for, once however often it is claimed, as the whole
// picture's pixels there, and of parts claimed one after another the last;
// a part that does not fit is tried once and then shown from what there is.
TEST(PictureTooLargeTest, APngBeyondTheBudgetIsDecodedAtItsShownLevelAndItsShownPartFiner)
{
    TempDir dir;
    WritePatternPng(dir / "big.png", 600, 400);
    const CString path = PathString(dir / "big.png");
    const CPicture whole(CPictureFile(path).Read(0));
    // Room for the quarter and a part of the full size, not for the whole.
    const ScopedBudget budget(CPictureBudget::GetUsed() + 400000);

    const std::shared_ptr<const CPicture> picture = DecodeShownAt(path, 2);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetWidth(), 600u);
    EXPECT_EQ(picture->GetHeight(), 400u);
    EXPECT_EQ(picture->GetLevels()->GetFirstLevel(), 2);
    for (int level = 2; level < whole.GetLevelCount(); ++level)
        EXPECT_EQ(picture->GetLevel(level), whole.GetLevel(level)) << level;

    const RectF shown = Part(100, 50, 120, 90);
    EXPECT_TRUE(picture->HasLevel(2, shown));
    EXPECT_FALSE(picture->HasLevel(0, shown));
    EXPECT_FALSE(picture->ClaimFullResolution());
    EXPECT_TRUE(picture->ClaimFiner(0, shown));
    EXPECT_FALSE(picture->ClaimFiner(0, Part(102, 52, 100, 80)));
    const uint64_t serial = picture->GetSerial();
    picture->ComputeFiner(0, shown);
    EXPECT_TRUE(picture->HasLevel(0, shown));
    EXPECT_NE(picture->GetSerial(), serial);
    const std::shared_ptr<const CPictureDetail> detail = picture->GetDetail();
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->GetLevel(), 0);
    EXPECT_TRUE(detail->Covers(0, LevelPartOf(0, shown, 600, 400)));
    const Rect& r = detail->GetRect();
    EXPECT_EQ(detail->GetPixels(), whole.GetLevel(0).copy(r.left, r.top, r.Width(), r.Height()));
    // Elsewhere the detail does not hold it; the level between comes too.
    EXPECT_FALSE(picture->HasLevel(0, Part(450, 300, 100, 80)));
    picture->ComputeFiner(1, Part(450, 300, 100, 80));
    ASSERT_NE(picture->GetDetail(), nullptr);
    const Rect& r1 = picture->GetDetail()->GetRect();
    EXPECT_EQ(picture->GetDetail()->GetPixels(), whole.GetLevel(1).copy(r1.left, r1.top, r1.Width(), r1.Height()));

    // Claimed twice while the view moves, the part claimed last is decoded.
    const RectF first = Part(0, 0, 60, 40);
    const RectF last = Part(500, 330, 60, 40);
    EXPECT_TRUE(picture->ClaimFiner(0, first));
    EXPECT_TRUE(picture->ClaimFiner(0, last));
    picture->ComputeClaimed();
    EXPECT_TRUE(picture->HasLevel(0, last));
    EXPECT_FALSE(picture->HasLevel(0, first));
    picture->ComputeClaimed();
    EXPECT_FALSE(picture->HasLevel(0, first));

    // All of it at the full size does not fit: tried once, then as it is.
    const RectF all = Part(0, 0, 600, 400);
    EXPECT_FALSE(picture->HasLevel(0, all));
    picture->ComputeFiner(0, all);
    EXPECT_TRUE(picture->HasLevel(0, all));
    EXPECT_FALSE(picture->ClaimFiner(0, all));
    EXPECT_EQ(picture->GetLevels()->GetFirstLevel(), 2);
}

// Only a picture whose shown level itself does not fit is refused; one
// within the budget is decoded whole as before, whatever it is shown at.
TEST(PictureTooLargeTest, APictureIsRefusedOnlyWhereItsShownLevelDoesNotFit)
{
    TempDir dir;
    WritePatternPng(dir / "big.png", 600, 400);
    const CString path = PathString(dir / "big.png");
    {
        const ScopedBudget budget(CPictureBudget::GetUsed() + 8000);
        std::vector<CString> refused;
        EXPECT_EQ(DecodeShownAt(path, 1, &refused), nullptr);
        EXPECT_EQ(refused, std::vector<CString>{path});
        EXPECT_NE(DecodeShownAt(path, 4, &refused), nullptr);
        EXPECT_TRUE(refused.empty());
    }
    const std::shared_ptr<const CPicture> within = DecodeShownAt(path, 4);
    ASSERT_NE(within, nullptr);
    EXPECT_EQ(within->GetLevels()->GetFirstLevel(), 0);
}

// A JPEG beyond the budget is scaled by its decoder to an eighth and halved
// from there to the level it is shown at; the budget holds that level's
// bytes only.
TEST(PictureTooLargeTest, AJpegBeyondTheBudgetIsScaledByItsDecoder)
{
    TempDir dir;
    WritePhoto(dir / "big.jpg", 1600, 1200, 3);
    const CString path = PathString(dir / "big.jpg");
    QImage eighth = CPictureFile(path).Read(3);
    ASSERT_EQ(eighth.size(), QSize(200, 150));
    const size_t before = CPictureBudget::GetUsed();
    const ScopedBudget budget(before + 600000);
    for (int shown : {3, 5}) {
        SCOPED_TRACE(shown);
        const std::shared_ptr<const CPicture> picture = DecodeShownAt(path, shown);
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->GetWidth(), 1600u);
        EXPECT_EQ(picture->GetLevels()->GetFirstLevel(), shown);
        QImage expected = ToLevelFormat(eighth);
        for (int level = 3; level < shown; ++level)
            expected = HalveImage(expected);
        EXPECT_EQ(picture->Image(), expected);
        EXPECT_LE(CPictureBudget::GetUsed() - before, static_cast<size_t>(expected.sizeInBytes()) * 3 / 2);
        // Finer, a part comes through the decoder's scaling and clipping.
        const RectF shownPart = Part(800, 600, 300, 200);
        picture->ComputeFiner(shown - 2, shownPart);
        ASSERT_NE(picture->GetDetail(), nullptr);
        EXPECT_TRUE(picture->HasLevel(shown - 2, shownPart));
    }
}

// A phone photo turned by its orientation tag is decoded at a level in its
// stored orientation and then turned: the pixels the decoder gives turned
// upright, for all eight orientations, and a part of them where the part
// asked for lies.
TEST(PictureTooLargeTest, ALevelOfATurnedPhotoIsTurnedUpright)
{
    TempDir dir;
    WritePhoto(dir / "plain.jpg", 320, 200, 5);
    const Bytes plain = ReadBytes(dir / "plain.jpg");
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        const std::filesystem::path path = dir / ("turned-" + std::to_string(orientation) + ".jpg");
        WriteBytes(path, WithExifOrientation(plain, orientation));
        const QImage upright = ToLevelFormat(CPictureFile(PathString(path)).Read(2));
        const bool across = orientation >= 5;
        EXPECT_EQ(upright.size(), across ? QSize(50, 80) : QSize(80, 50));
        CPictureFile file(PathString(path));
        ASSERT_TRUE(file.CanReadLevels());
        EXPECT_EQ(file.GetLevelExtent(2), QSizeF(upright.size()));
        const CPictureFile::CLevelPart whole = file.ReadLevel(2, QRect());
        EXPECT_EQ(whole.rect, upright.rect());
        EXPECT_EQ(whole.pixels, upright);
        const QRect asked(8, 16, 24, 20);
        const CPictureFile::CLevelPart part = CPictureFile(PathString(path)).ReadLevel(2, asked);
        EXPECT_TRUE(part.rect.contains(asked));
        EXPECT_EQ(part.pixels, upright.copy(part.rect));
    }
}
