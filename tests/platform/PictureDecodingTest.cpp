#include "platform/PictureDecoding.h"
#include "platform/Picture.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <QImage>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

class PictureDecodingTest : public ::testing::Test {
protected:
    PictureDecodingTest()
    {
        WriteBytes(dir / "broken.png", Bytes{'n', 'o', 'p', 'e'});
        std::filesystem::create_directory(dir / "folder.png");
    }

    CString Picture(const std::string& name, int width, int height)
    {
        WritePicture(dir / name, width, height);
        return PathString(dir / name);
    }

    TempDir dir;
};

} // namespace

// Every place gets the picture of its own file, or null where there is none
// to be had, whatever it held before; one place and none at all too.
TEST_F(PictureDecodingTest, EachPlaceGetsThePictureOfItsFileOrNull)
{
    const CString noPicture[] = {PathString(dir / "missing.jpg"), PathString(dir / "broken.png"),
                                 PathString(dir / "folder.png"), CString()};
    std::vector<CString> paths;
    for (int i = 0; i < 16; ++i)
        paths.push_back(i % 4 == 3 ? noPicture[i / 4]
                                   : Picture(std::to_string(i) + (i % 2 ? ".jpg" : ".png"), 10 + i, 8));
    for (size_t count : {0u, 1u, 4u, 16u}) {
        SCOPED_TRACE(count);
        std::vector<std::shared_ptr<const CPicture>> results(count);
        std::vector<CPictureToDecode> requests;
        for (size_t i = 0; i < count; ++i) {
            // What a place held before never survives.
            results[i] = std::make_unique<CPicture>(QImage(1, 1, QImage::Format_RGB32));
            requests.push_back({&paths[i], &results[i], {}});
        }
        DecodePictures(requests);
        for (size_t i = 0; i < count; ++i) {
            if (i % 4 == 3) {
                EXPECT_EQ(results[i], nullptr) << i;
            } else {
                ASSERT_NE(results[i], nullptr) << i;
                EXPECT_EQ(results[i]->GetWidth(), 10u + i);
            }
        }
    }
}

// A JPEG shown small is decoded small by the decoder itself, to at most an
// eighth, with the picture's own size known; other formats come whole. Its
// full resolution, once asked for, is the plain decoding's, pixel for pixel.
TEST_F(PictureDecodingTest, AJpegShownSmallIsDecodedSmallUntilItsFullResolutionIsAskedFor)
{
    struct Case {
        const char* name;
        int width, height, shown, first, pixelsWide, pixelsHigh;
    };
    const Case cases[] = {
        {"a.jpg", 640, 480, 0, 0, 640, 480}, {"b.jpg", 640, 480, 1, 1, 320, 240},   {"c.jpg", 640, 480, 2, 2, 160, 120},
        {"d.jpg", 640, 480, 5, 3, 80, 60},   {"odd.jpg", 641, 479, 2, 2, 160, 119}, {"e.png", 640, 480, 3, 0, 640, 480},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WritePhoto(dir / c.name, c.width, c.height, 1);
        std::filesystem::copy_file(dir / c.name, dir / (std::string("plain-") + c.name));
        const CString path = PathString(dir / c.name);
        std::shared_ptr<const CPicture> picture;
        unsigned askedWidth = 0;
        const std::vector<CString> refused = DecodePictures({{&path, &picture, [&](unsigned width, unsigned) {
                                                                  askedWidth = width;
                                                                  return c.shown;
                                                              }}});
        EXPECT_TRUE(refused.empty());
        ASSERT_NE(picture, nullptr);
        // Only a decoder that can scale needs to know.
        const bool jpeg = std::string(c.name).ends_with(".jpg");
        EXPECT_EQ(askedWidth, jpeg ? static_cast<unsigned>(c.width) : 0u);
        EXPECT_EQ(picture->GetWidth(), static_cast<unsigned>(c.width));
        EXPECT_EQ(picture->GetHeight(), static_cast<unsigned>(c.height));
        EXPECT_EQ(picture->GetLevels()->GetFirstLevel(), c.first);
        EXPECT_EQ(picture->Image().size(), QSize(c.pixelsWide, c.pixelsHigh));
        EXPECT_EQ(picture->HasLevel(0), c.first == 0);
        EXPECT_TRUE(picture->HasLevel(c.first));
        EXPECT_EQ(picture->ClaimFullResolution(), c.first > 0);
        EXPECT_FALSE(picture->ClaimFullResolution());

        const uint64_t before = picture->GetSerial();
        picture->ComputeFullResolution();
        EXPECT_TRUE(picture->HasLevel(0));
        EXPECT_EQ(picture->GetSerial() != before, c.first > 0);
        const std::shared_ptr<const CPicture> plain = DecodePicture(PathString(dir / (std::string("plain-") + c.name)));
        ASSERT_NE(plain, nullptr);
        ASSERT_EQ(picture->GetLevelCount(), plain->GetLevelCount());
        for (int level = 0; level < plain->GetLevelCount(); ++level)
            EXPECT_EQ(picture->GetLevel(level), plain->GetLevel(level)) << level;
    }
}

// A file changed after its picture was decoded small keeps the picture as
// it is: its full resolution is never taken from another version.
TEST_F(PictureDecodingTest, TheFullResolutionComesFromTheVersionDecodedOnly)
{
    WritePhoto(dir / "photo.jpg", 640, 480, 1);
    const CString path = PathString(dir / "photo.jpg");
    std::shared_ptr<const CPicture> picture;
    DecodePictures({{&path, &picture, [](unsigned, unsigned) { return 2; }}});
    ASSERT_NE(picture, nullptr);
    const QImage small = picture->Image();
    WritePhoto(dir / "photo.jpg", 640, 480, 2);
    std::filesystem::last_write_time(dir / "photo.jpg",
                                     std::filesystem::last_write_time(dir / "photo.jpg") + std::chrono::seconds(3));
    picture->ComputeFullResolution();
    EXPECT_TRUE(picture->HasLevel(0));
    EXPECT_EQ(picture->Image(), small);
    EXPECT_EQ(picture->GetLevels()->GetFirstLevel(), 2);
}

// A picture decoded small that got its full resolution for a closer view
// lets it go again for a view that draws it small, keeping the same pixels
// of the levels it still draws (never finer than it was decoded at); a
// closer view decodes it again. Pictures that came whole keep everything.
TEST_F(PictureDecodingTest, TheFullResolutionGoesWhenNoViewDrawsItAndComesBack)
{
    WritePhoto(dir / "photo.jpg", 640, 480, 1);
    const CString path = PathString(dir / "photo.jpg");
    std::shared_ptr<const CPicture> picture;
    DecodePictures({{&path, &picture, [](unsigned, unsigned) { return 2; }}});
    ASSERT_NE(picture, nullptr);
    EXPECT_FALSE(picture->LetGoFinerLevels(3)); // nothing finer held yet
    picture->ComputeFullResolution();
    const std::shared_ptr<const CPictureLevels> full = picture->GetLevels();
    ASSERT_EQ(full->GetFirstLevel(), 0);

    EXPECT_TRUE(picture->LetGoFinerLevels(4)); // down to level 2 only
    const std::shared_ptr<const CPictureLevels> kept = picture->GetLevels();
    EXPECT_EQ(kept->GetFirstLevel(), 2);
    EXPECT_EQ(kept->GetLastLevel(), full->GetLastLevel());
    EXPECT_EQ(kept->GetSerial(), full->GetSerial());
    for (int level = 2; level <= full->GetLastLevel(); ++level) {
        EXPECT_EQ(kept->GetLevel(level).constBits(), full->GetLevel(level).constBits()) << level;
        EXPECT_EQ(kept->GetExtent(level), full->GetExtent(level)) << level;
    }
    EXPECT_FALSE(picture->HasLevel(1));
    EXPECT_FALSE(picture->LetGoFinerLevels(4));

    EXPECT_TRUE(picture->ClaimFullResolution());
    picture->ComputeFullResolution();
    EXPECT_TRUE(picture->HasLevel(0));
    EXPECT_EQ(picture->GetLevels()->GetFirstLevel(), 0);
    EXPECT_EQ(picture->GetLevel(0), full->GetLevel(0));
    EXPECT_TRUE(picture->LetGoFinerLevels(1)); // a view drawing level 1 keeps it
    EXPECT_EQ(picture->GetLevels()->GetFirstLevel(), 1);

    const CPicture whole(full->GetLevel(0));
    EXPECT_FALSE(whole.LetGoFinerLevels(3));
    EXPECT_EQ(whole.GetLevels()->GetFirstLevel(), 0);
}

// Watched, the same pictures arrive; the progress is told at once and once
// more when all files are done, of the files (a path named twice is one).
TEST_F(PictureDecodingTest, AWatchedDecodingTellsItsProgressFromTheStartToTheEnd)
{
    std::vector<CString> paths;
    for (int i = 0; i < 24; ++i)
        paths.push_back(i % 5 == 4 ? PathString(dir / "broken.png") : Picture(std::to_string(i) + ".png", 30 + i, 20));
    paths.push_back(paths[0]);
    std::vector<std::shared_ptr<const CPicture>> results(paths.size());
    std::vector<CPictureToDecode> requests;
    for (size_t i = 0; i < paths.size(); ++i)
        requests.push_back({&paths[i], &results[i], {}});
    std::vector<std::pair<size_t, size_t>> told;
    const std::optional<std::vector<CString>> refused = DecodePicturesWatched(requests, [&](size_t done, size_t total) {
        told.emplace_back(done, total);
        return true;
    });
    ASSERT_TRUE(refused.has_value());
    EXPECT_TRUE(refused->empty());
    // 20 pictures and the broken file, named 4 times.
    const size_t files = 21;
    ASSERT_GE(told.size(), 2u);
    EXPECT_EQ(told.back(), std::make_pair(files, files));
    for (size_t k = 0; k < told.size(); ++k) {
        EXPECT_EQ(told[k].second, files);
        if (k > 0) {
            EXPECT_GE(told[k].first, told[k - 1].first);
        }
    }
    for (size_t i = 0; i + 1 < paths.size(); ++i) {
        if (i % 5 == 4) {
            EXPECT_EQ(results[i], nullptr) << i;
        } else {
            ASSERT_NE(results[i], nullptr) << i;
            EXPECT_EQ(results[i]->GetWidth(), 30u + i);
        }
    }
    EXPECT_EQ(results.back(), results[0]);
}

// Stopped at once: nothing is returned and every place holds what it held.
TEST_F(PictureDecodingTest, AWatchedDecodingThatIsStoppedLeavesEveryPlaceAsItWas)
{
    std::vector<CString> paths;
    for (int i = 0; i < 40; ++i)
        paths.push_back(Picture("s" + std::to_string(i) + ".png", 40 + i, 30));
    std::vector<std::shared_ptr<const CPicture>> results(paths.size());
    std::vector<CPictureToDecode> requests;
    const auto before = std::make_shared<const CPicture>(QImage(1, 1, QImage::Format_RGB32));
    for (size_t i = 0; i < paths.size(); ++i) {
        results[i] = before;
        requests.push_back({&paths[i], &results[i], {}});
    }
    int calls = 0;
    EXPECT_FALSE(DecodePicturesWatched(requests, [&](size_t, size_t) {
        ++calls;
        return false;
    }));
    EXPECT_EQ(calls, 1);
    for (size_t i = 0; i < paths.size(); ++i)
        EXPECT_EQ(results[i], before) << i;
}
