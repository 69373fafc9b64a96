#include "base/File.h"
#include "document/Project.h"
#include "layoutfile/ChunkFile.h"
#include "layoutfile/ReportFileError.h"
#include "platform/Picture.h"
#include "platform/PictureDecoding.h"
#include "support/RecordingUserInterface.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <QImage>

#include <functional>
#include <string>
#include <vector>

namespace {

// Pictures of distinct sizes and colours, a missing file and a file that is
// no picture.
class ParallelLoadTest
    : public ::testing::TestWithParam<std::pair<const char*, std::function<LayoutBytes(const TempDir&)>>> {
protected:
    ParallelLoadTest()
    {
        for (int i = 0; i < 8; ++i) {
            std::string name = "p";
            name += std::to_string(i);
            name += i % 2 ? ".jpg" : ".png";
            WritePicture(dir / name, 20 + i, 10 + i, 0xFF000000u | static_cast<uint32_t>(i * 0x1F2F3F));
        }
        WriteBytes(dir / "broken.png", Bytes{'n', 'o', 'p', 'e'});
    }

    // The layout read without the load's decoding, then each picture it
    // holds decoded one after another on this thread; failures reported as
    // the load reports them.
    void ReadOneByOne(CProject& project, const std::filesystem::path& path)
    {
        try {
            CFile file;
            ASSERT_TRUE(file.Open(PathString(path), CFile::modeRead));
            CChunkFile chunks(&file);
            if (!chunks.ReadFile(project))
                ReportFileError(u"ファイルの種類が異なります。", {});
        } catch (const CException& e) {
            e.ReportError(MB_OK);
        }
        for (CImageObject* object : project.m_objects)
            object->m_pImage = DecodePicture(object->m_strPath);
    }

    TempDir dir;
};

std::u16string In(const TempDir& dir, const std::string& name)
{
    return (dir / name).u16string();
}

LayoutBytes Pictures(const TempDir& dir, int count)
{
    LayoutBytes run;
    const char* const names[] = {"p0.png", "p1.jpg", "missing.png", "p2.png", "broken.png",
                                 "p3.jpg", "p4.png", "p5.jpg",      "p6.png", "p7.jpg"};
    for (int i = 0; i < count; ++i)
        run.Chunk(100, LayoutBytes::Picture(static_cast<float>(i), -static_cast<float>(i), 30.0f + i, 20.0f, i * 7.0f,
                                            In(dir, names[i % 10])));
    return run;
}

} // namespace

// Decoding on worker threads gives the same layout (objects, order,
// geometry, pictures, missing ones) and the same messages as decoding one
// picture after another at full resolution, also when the file breaks off
// in the middle.
TEST_P(ParallelLoadTest, GivesWhatReadingOneByOneGives)
{
    const auto path = dir / "layout.clq";
    WriteBytes(path, GetParam().second(dir).bytes());

    CProject sequential;
    std::vector<std::string> sequentialTexts;
    {
        CRecordingUserInterface ui;
        ReadOneByOne(sequential, path);
        sequentialTexts = ui.Texts();
    }
    // Their pixels alone, so that the load decodes anew instead of sharing
    // the pictures still shown.
    std::vector<QImage> sequentialPixels;
    for (CImageObject* object : sequential.m_objects) {
        sequentialPixels.push_back(object->m_pImage ? object->m_pImage->Image() : QImage());
        object->m_pImage.reset();
    }
    CProject parallel;
    CRecordingUserInterface ui;
    CChunkFile::Load(parallel, PathString(path));
    EXPECT_EQ(ui.Texts(), sequentialTexts);

    ASSERT_EQ(parallel.m_objects.GetSize(), sequential.m_objects.GetSize());
    int pictures = 0;
    for (int i = 0; i < parallel.m_objects.GetSize(); ++i) {
        const CImageObject& a = *parallel.m_objects[i];
        const CImageObject& b = *sequential.m_objects[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(a.m_strPath, b.m_strPath);
        EXPECT_EQ(a.m_ptCenter.X, b.m_ptCenter.X);
        EXPECT_EQ(a.m_size.Width, b.m_size.Width);
        EXPECT_EQ(a.m_fAngle, b.m_fAngle);
        const QImage& pixels = sequentialPixels[static_cast<size_t>(i)];
        ASSERT_EQ(a.m_pImage == nullptr, pixels.isNull());
        if (a.m_pImage) {
            // A picture shown small comes decoded small; at full resolution it
            // has the very pixels of a plain decoding.
            a.m_pImage->ComputeFullResolution();
            EXPECT_EQ(a.m_pImage->Image(), pixels);
            ++pictures;
        }
    }
    EXPECT_EQ(parallel.m_nZoom, sequential.m_nZoom);
    if (parallel.m_objects.GetSize() >= 4) {
        EXPECT_GT(pictures, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, ParallelLoadTest,
    ::testing::Values(
        std::make_pair("many_pictures_with_missing_and_broken_ones",
                       [](const TempDir& d) {
                           return LayoutBytes().Tag().IntChunk(101, 80).Chunk(102, Pictures(d, 24));
                       }),
        std::make_pair("a_path_read_twice_keeps_the_second",
                       [](const TempDir& d) {
                           return LayoutBytes().Tag().Chunk(
                               102, LayoutBytes().Chunk(100, LayoutBytes()
                                                                 .StringChunk(103, In(d, "p0.png"))
                                                                 .PointChunk(101, 5, 5)
                                                                 .StringChunk(103, In(d, "p1.jpg"))));
                       }),
        std::make_pair("broken_off_after_a_path_inside_a_picture",
                       [](const TempDir& d) {
                           // The last picture's run claims more than the file
                           // holds: that object is dropped after its path
                           // was read, the ones before stay.
                           LayoutBytes run = Pictures(d, 6);
                           run.Chunk(100, LayoutBytes().StringChunk(103, In(d, "p2.png")).PointChunk(100, 1, 1), 400);
                           return LayoutBytes().Tag().Chunk(102, run);
                       }),
        std::make_pair("broken_off_between_pictures",
                       [](const TempDir& d) {
                           LayoutBytes run = Pictures(d, 5);
                           return LayoutBytes().Tag().Chunk(102, run, static_cast<int64_t>(run.size()) + 50);
                       }),
        std::make_pair("wrong_tag",
                       [](const TempDir& d) {
                           return LayoutBytes().Tag(u"CalqueMaker999").Chunk(102, Pictures(d, 3));
                       })),
    [](const auto& info) { return std::string(info.param.first); });

namespace {

// Notes, for each message, which objects of the project have their picture
// at the moment it is shown.
class PictureWatchingUserInterface : public CRecordingUserInterface {
public:
    explicit PictureWatchingUserInterface(const CProject& project) : m_project(project) {}

    int MessageBox(const CString& text, const CString& caption, unsigned type) override
    {
        std::vector<bool> present;
        for (const CImageObject* object : m_project.m_objects)
            present.push_back(object->m_pImage != nullptr);
        picturesWhenShown.push_back(present);
        return CRecordingUserInterface::MessageBox(text, caption, type);
    }

    std::vector<std::vector<bool>> picturesWhenShown;

private:
    const CProject& m_project;
};

} // namespace

// A message box runs while the layout may be drawn: the pictures read
// before the failure are there when it shows.
TEST(LoadDecodingTest, PicturesReadBeforeAFailureAreInPlaceWhenItIsReported)
{
    TempDir dir;
    WritePicture(dir / "a.png", 12, 9);
    WritePicture(dir / "b.jpg", 14, 9);
    LayoutBytes run;
    run.Chunk(100, LayoutBytes::Picture(0, 0, 12, 9, 0, In(dir, "a.png")));
    run.Chunk(100, LayoutBytes::Picture(0, 0, 14, 9, 0, In(dir, "b.jpg")));
    WriteBytes(dir / "cut.clq", LayoutBytes().Tag().Chunk(102, run, static_cast<int64_t>(run.size()) + 40).bytes());
    CProject project;
    PictureWatchingUserInterface ui(project);
    EXPECT_FALSE(CChunkFile::Load(project, PathString(dir / "cut.clq")));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.picturesWhenShown, (std::vector<std::vector<bool>>{{true, true}}));
}

// Reading appends to the project: what it held before is never decoded again,
// whether it has its picture or its file has turned up only since.
TEST(LoadDecodingTest, PicturesAlreadyInTheProjectStayAsTheyWere)
{
    TempDir dir;
    WritePicture(dir / "new.png", 10, 10);
    WriteBytes(dir / "a.clq", LayoutBytes::Layout({LayoutBytes::Picture(0, 0, 10, 10, 0, In(dir, "new.png"))}).bytes());
    CProject project;
    auto* shown = new CImageObject;
    shown->m_strPath = PathString(dir / "new.png");
    shown->m_pImage = std::make_unique<CPicture>(QImage(3, 3, QImage::Format_RGB32));
    const CPicture* before = shown->m_pImage.get();
    project.m_objects.Add(shown);
    auto* missing = new CImageObject;
    missing->m_strPath = PathString(dir / "new.png");
    project.m_objects.Add(missing);
    CRecordingUserInterface ui;
    ASSERT_TRUE(CChunkFile::Load(project, PathString(dir / "a.clq")));
    ASSERT_EQ(project.m_objects.GetSize(), 3);
    EXPECT_EQ(project.m_objects[0]->m_pImage.get(), before);
    EXPECT_EQ(project.m_objects[1]->m_pImage, nullptr);
    ASSERT_NE(project.m_objects[2]->m_pImage, nullptr);
    EXPECT_EQ(project.m_objects[2]->m_pImage->GetWidth(), 10u);
}
