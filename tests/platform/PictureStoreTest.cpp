/*
 * Checks how a picture gets its file name and how it is written as a PNG. PictureBaseName derives
 * a name from the source or, failing that, from a given time; WritePictureFile makes the folder,
 * picks a free name and returns the path, or nothing on failure. Files are written to temporary
 * folders, and one is decoded again to compare its pixels.
 */
#include "platform/PictureStore.h"
#include "platform/Picture.h"
#include "platform/PictureDecoding.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QImage>

namespace fs = std::filesystem;

TEST(PictureStoreTest, BaseNameIsTheSourceStemOrTheMoment)
{
    // A fixed moment makes the fallback name predictable, with single digits padded: 9:05:07
    // becomes 090507.
    const QDateTime when(QDate(2026, 12, 18), QTime(9, 5, 7));
    const struct {
        const char16_t* source;
        const char* expected;
    } cases[] = {
        {u"", "picture-20261218-090507"},        {u"cat.jpg", "cat"},
        {u"photo.large.webp", "photo.large"},    {u"noextension", "noextension"},
        {u".hidden", "picture-20261218-090507"}, {u"a\\b.png", "a_b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PictureBaseName(c.source, when).ToUtf8(), c.expected) << CString(c.source).ToUtf8();
}

TEST(PictureStoreTest, WritesAPngUnderTheFirstFreeNameAndNeverReplacesAFile)
{
    TempDir dir;
    const fs::path folder = dir / "new" / "pictures";
    QImage image(7, 5, QImage::Format_ARGB32);
    image.fill(qRgba(10, 200, 30, 255));
    const CString folderPath = PathString(folder);

    const std::optional<CString> first = WritePictureFile(image, folderPath, u"shot");
    ASSERT_TRUE(first);
    EXPECT_EQ(fs::path(first->ToUtf8()), folder / "shot.png");
    // Occupies the second name, so the next write must go on to shot-3. Its size of one byte later
    // shows that it was not overwritten.
    WriteBytes(folder / "shot-2.png", {'x'});
    const std::optional<CString> third = WritePictureFile(image, folderPath, u"shot");
    ASSERT_TRUE(third);
    EXPECT_EQ(fs::path(third->ToUtf8()), folder / "shot-3.png");
    EXPECT_EQ(fs::file_size(folder / "shot-2.png"), 1u);

    const std::shared_ptr<const CPicture> read = DecodePicture(*third);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->GetWidth(), 7u);
    EXPECT_EQ(read->Image().pixel(3, 2), qRgba(10, 200, 30, 255));
}

TEST(PictureStoreTest, NothingWhenTheFolderCannotBeMade)
{
    TempDir dir;
    // A plain file stands where a parent folder is needed, so no folder can be made below it.
    WriteBytes(dir / "file", {'x'});
    QImage image(2, 2, QImage::Format_ARGB32);
    image.fill(Qt::red);
    EXPECT_FALSE(WritePictureFile(image, PathString(dir / "file" / "sub"), u"a"));
    // The folder exists here, so it is the null image that makes the write fail.
    EXPECT_FALSE(WritePictureFile(QImage(), PathString(dir.path()), u"a"));
}
