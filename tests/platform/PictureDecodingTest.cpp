#include "platform/PictureDecoding.h"
#include "platform/Picture.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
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
        std::vector<std::unique_ptr<CPicture>> results(count);
        std::vector<CPictureToDecode> requests;
        for (size_t i = 0; i < count; ++i) {
            // What a place held before never survives.
            results[i] = std::make_unique<CPicture>(QImage(1, 1, QImage::Format_RGB32));
            requests.push_back({&paths[i], &results[i]});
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
