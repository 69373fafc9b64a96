#include "platform/Picture.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QImageWriter>

#include <sys/stat.h>

TEST(PictureTest, DecodesTheThreeFormats)
{
    TempDir dir;
    for (const char* name : {"a.png", "a.bmp", "a.jpg", "UPPER.JPG"}) {
        WritePicture(dir / name, 64, 48);
        auto picture = CPicture::FromFile(PathString(dir / name));
        ASSERT_NE(picture, nullptr) << name;
        EXPECT_EQ(picture->GetWidth(), 64u);
        EXPECT_EQ(picture->GetHeight(), 48u);
    }
}

TEST(PictureTest, RefusesWhatIsNoPicture)
{
    TempDir dir;
    WriteBytes(dir / "text.png", Bytes{'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'});
    WriteBytes(dir / "empty.jpg", Bytes{});
    EXPECT_EQ(CPicture::FromFile(PathString(dir / "text.png")), nullptr);
    EXPECT_EQ(CPicture::FromFile(PathString(dir / "empty.jpg")), nullptr);
    EXPECT_EQ(CPicture::FromFile(PathString(dir / "missing.png")), nullptr);
    EXPECT_EQ(CPicture::FromFile(PathString(dir.path())), nullptr);
    EXPECT_EQ(CPicture::FromFile(CString()), nullptr);
    // A pipe would block a reader forever; it is refused without reading.
    ASSERT_EQ(mkfifo((dir / "pipe.png").c_str(), 0600), 0);
    EXPECT_EQ(CPicture::FromFile(PathString(dir / "pipe.png")), nullptr);
}

TEST(PictureTest, LoadsAScanLargerThanQtsDefaultLimit)
{
    // 12000 x 9000 decodes to about 430 MB, over Qt's default of 128 MB.
    TempDir dir;
    {
        QImage image(12000, 9000, QImage::Format_Grayscale8);
        image.fill(200);
        QImageWriter writer(QString::fromStdString((dir / "scan.png").string()));
        writer.setCompression(9);
        ASSERT_TRUE(writer.write(image));
    }
    auto picture = CPicture::FromFile(PathString(dir / "scan.png"));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetWidth(), 12000u);
    EXPECT_EQ(picture->GetHeight(), 9000u);
}
