/*
 * Checks when CPictureBatch::Decode, a static call that finds the open batch by itself, fills the
 * slot it is given. Without a batch the slot is filled before the call returns; inside one it is
 * emptied and filled when the batch finishes, by Finish or at the end of its scope. A slot is
 * written after the call that named it, so it must outlive the batch or be withdrawn with Forget.
 */
#include "platform/PictureBatch.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

class PictureBatchTest : public ::testing::Test {
protected:
    CString Picture(const std::string& name, int width, int height)
    {
        WritePicture(dir / name, width, height);
        return PathString(dir / name);
    }
    TempDir dir;
};

} // namespace

TEST_F(PictureBatchTest, WithoutABatchADecodingHappensAtOnce)
{
    std::unique_ptr<CPicture> slot;
    CPictureBatch::Decode(Picture("a.png", 30, 20), slot);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->GetWidth(), 30u);
    CPictureBatch::Decode(PathString(dir / "missing.png"), slot);
    EXPECT_EQ(slot, nullptr);
}

TEST_F(PictureBatchTest, InABatchEachSlotIsFilledWhenItFinishes)
{
    std::vector<CString> paths;
    // Every fourth path names a missing file, so failures lie between successes, and the width 10
    // + i shows which picture reached which slot.
    for (int i = 0; i < 12; ++i)
        paths.push_back(i % 4 == 3 ? PathString(dir / "none.jpg") : Picture(std::to_string(i) + ".jpg", 10 + i, 8));
    std::vector<std::unique_ptr<CPicture>> results(paths.size());
    // One slot starts filled, so the check for null below also proves that Decode clears it.
    results[0] = std::make_unique<CPicture>(QImage(1, 1, QImage::Format_RGB32));
    {
        CPictureBatch batch;
        for (size_t i = 0; i < paths.size(); ++i)
            CPictureBatch::Decode(paths[i], results[i]);
        // Empty until the batch is finished, what was there before too.
        for (const auto& slot : results)
            EXPECT_EQ(slot, nullptr);
        batch.Finish();
        for (size_t i = 0; i < results.size(); ++i) {
            if (i % 4 == 3) {
                EXPECT_EQ(results[i], nullptr) << i;
            } else {
                ASSERT_NE(results[i], nullptr) << i;
                EXPECT_EQ(results[i]->GetWidth(), 10u + i);
            }
        }
        // Finished, the batch decodes nothing more later.
        std::unique_ptr<CPicture> after;
        CPictureBatch::Decode(paths[0], after);
        EXPECT_NE(after, nullptr);
    }
}

TEST_F(PictureBatchTest, ALaterDecodingReplacesAnEarlierOneAndAForgottenSlotStaysUntouched)
{
    const CString small = Picture("small.png", 5, 5);
    const CString large = Picture("large.png", 50, 40);
    std::unique_ptr<CPicture> twice;
    std::unique_ptr<CPicture> kept;
    // The slot itself is on the heap so that it can be destroyed while the batch is still open.
    auto gone = std::make_unique<std::unique_ptr<CPicture>>();
    {
        CPictureBatch batch;
        CPictureBatch::Decode(small, twice);
        CPictureBatch::Decode(large, twice);
        CPictureBatch::Decode(small, kept);
        CPictureBatch::Decode(large, *gone);
        // Must come before the reset: the batch would otherwise write to a slot that no longer
        // exists.
        CPictureBatch::Forget(*gone);
        gone.reset();
    }
    ASSERT_NE(twice, nullptr);
    EXPECT_EQ(twice->GetWidth(), 50u);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->GetWidth(), 5u);
}
