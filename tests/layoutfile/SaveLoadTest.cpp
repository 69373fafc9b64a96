/*
 * Checks loading and saving of layout files through CChunkFile, both the resulting data and the
 * messages shown to the user. The load tests put hand-made bytes from LayoutBytes into a temporary
 * folder, load them into a new CProject and compare its fields. The save tests go the other way
 * and look at the bytes, permissions and folder entries left behind. FailingRoot takes the
 * project's place where an exception has to be thrown part-way. Load and Save are not handed the
 * CRecordingUserInterface, so a test must have one alive before the call whose messages it
 * compares.
 */
#include "document/Project.h"
#include "layoutfile/ChunkFile.h"
#include "support/RecordingUserInterface.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <bit>
#include <fstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const std::string kOpenFailed = "ファイルのオープンに失敗しました。";
const std::string kWrongType = "ファイルの種類が異なります。";

// What one loaded picture must hold. The floats are compared exactly, which works because the file
// stores them as floats and not as rounded text.
struct ObjectExpectation {
    float cx, cy, w, h, angle;
    std::u16string path;
};

// One crafted file and the whole state expected after loading it. The project fields count for
// failing files too: whatever was read before the failure stays in the project, so a broken file
// can still expect a changed zoom or some pictures.
struct ReadCase {
    std::string name;
    LayoutBytes file;
    // True expects no message at all, false expects exactly one.
    bool ok;
    bool endOfFile; // the one message is the end-of-file text with the path
    int32_t zoom;
    PointF offset;
    std::vector<ObjectExpectation> objects;
    std::u16string pathName;
};

// Start of a file that passes the tag check. Cases that want the check to fail begin with a bare
// LayoutBytes() or give Tag() another text.
LayoutBytes Header()
{
    return LayoutBytes().Tag();
}

// Wraps each picture in a chunk of id 100 and returns only that run, without a header of its own;
// the caller puts it inside a chunk 102. Ids are read per level: 100 is the offset at the top, a
// picture inside a collection and the centre inside a picture.
LayoutBytes Collection(std::initializer_list<LayoutBytes> pictures)
{
    LayoutBytes run;
    for (const LayoutBytes& p : pictures)
        run.Chunk(100, p);
    return run;
}

// The kPic bytes and kObj expectations describe the same two pictures and must be changed
// together.
const LayoutBytes kPic1 = LayoutBytes::Picture(1, 2, 30, 40, 5, u"one.png");
const LayoutBytes kPic2 = LayoutBytes::Picture(-1, -2, 10, 20, -5, u"two.png");
const ObjectExpectation kObj1{1, 2, 30, 40, 5, u"one.png"};
const ObjectExpectation kObj2{-1, -2, 10, 20, -5, u"two.png"};

std::vector<ReadCase> ReadCases()
{
    std::vector<ReadCase> cases;
    cases.push_back({"complete",
                     Header()
                         .PointChunk(100, 3, 4)
                         .IntChunk(101, 150)
                         .Chunk(102, Collection({kPic1, kPic2}))
                         .StringChunk(103, u"/x/p.clq"),
                     true,
                     false,
                     150,
                     {3, 4},
                     {kObj1, kObj2},
                     u"/x/p.clq"});
    // Ids 999, 7, 55 and 104 are unknown where they stand and must be skipped by their declared
    // size. Chunk 7 even holds a complete picture, which must not turn into an object, so only
    // one.png is expected.
    cases.push_back({"unknown ids at every level",
                     Header()
                         .IntChunk(999, 1)
                         .IntChunk(101, 70)
                         .Chunk(102, LayoutBytes().Chunk(7, kPic2).Chunk(100, LayoutBytes()
                                                                                  .PointChunk(100, 1, 2)
                                                                                  .IntChunk(55, 0)
                                                                                  .PointChunk(101, 30, 40)
                                                                                  .FloatChunk(102, 5)
                                                                                  .StringChunk(104, u"zz")
                                                                                  .StringChunk(103, u"one.png")))
                         .StringChunk(103, u"p"),
                     true,
                     false,
                     70,
                     {0, 0},
                     {kObj1},
                     u"p"});
    // The offset chunk behind it shows that the reader moves on by the declared 8 bytes and not by
    // the 4 it used; otherwise it would take 0xFFFFFFFF for the start of the next chunk.
    cases.push_back({"zoom chunk of size 8 uses its first 4 bytes",
                     Header().Chunk(101, LayoutBytes().U32(250).U32(0xFFFFFFFF)).PointChunk(100, 9, 8),
                     true,
                     false,
                     250,
                     {9, 8},
                     {},
                     u""});
    // Five UTF-16 units take 10 bytes and one stray byte makes the declared 11, so 11 / 2 gives 5
    // characters. The stray byte must still be stepped over, or the zoom chunk behind it would be
    // read one byte off and 60 would not arrive.
    cases.push_back({"odd-size string drops its last byte",
                     Header().Chunk(103, LayoutBytes().Utf16(u"abcde").Raw({0x41}), 11).IntChunk(101, 60),
                     true,
                     false,
                     60,
                     {0, 0},
                     {},
                     u"abcde"});
    // A second collection adds to the first instead of replacing it. There is no zoom chunk, so
    // the zoom stays at a new project's 100.
    cases.push_back({"two collections append in order",
                     Header().Chunk(102, Collection({kPic1})).Chunk(102, Collection({kPic2})),
                     true,
                     false,
                     100,
                     {0, 0},
                     {kObj1, kObj2},
                     u""});
    // No chunk is required: the load succeeds and leaves a new project's defaults in place.
    cases.push_back({"tag only", Header(), true, false, 100, {0, 0}, {}, u""});
    // The tag is checked before any chunk is applied, so the zoom of 50 in this file must not
    // reach the project.
    cases.push_back(
        {"wrong tag", LayoutBytes().Tag(u"CalqueMaker001").IntChunk(101, 50), false, false, 100, {0, 0}, {}, u""});
    // Too few bytes for a tag is reported as end of file, not as a wrong type. The next case does
    // the same with 6 of the tag's 14 characters.
    cases.push_back({"empty file", LayoutBytes(), false, true, 100, {0, 0}, {}, u""});
    cases.push_back({"shorter than the tag", LayoutBytes().Utf16(u"Calque"), false, true, 100, {0, 0}, {}, u""});
    {
        // Cut in the middle of the second picture: the first stays.
        LayoutBytes whole = Header().IntChunk(101, 80).Chunk(102, Collection({kPic1, kPic2}));
        // Twenty bytes are fewer than the second picture takes, so the first stays whole while the
        // sizes declared for the second picture and for the collection now reach past the end. A
        // picture joins the project only once it has been read completely, hence kObj1 alone.
        Bytes cut(whole.bytes().begin(), whole.bytes().end() - 20);
        LayoutBytes file;
        for (unsigned char b : cut)
            file.Raw({b});
        cases.push_back({"cut inside the collection", file, false, true, 80, {0, 0}, {kObj1}, u""});
    }
    // The bytes 0x66 0x00 are id 102 in little-endian order, followed by one of the four size
    // bytes. The zoom chunk before it was complete, so 90 stays.
    cases.push_back({"cut inside a chunk header",
                     Header().IntChunk(101, 90).Raw({0x66, 0x00, 0x10}),
                     false,
                     true,
                     90,
                     {0, 0},
                     {},
                     u""});
    // Unknown chunk 55 claims 1000 bytes but its parent holds only 3 more. Skipping stops at the
    // parent's end, so this is no error and the zoom chunk after the collection is still found.
    cases.push_back(
        {"child running past its parent's end",
         Header().Chunk(102, LayoutBytes().Chunk(100, kPic1).Raw({55, 0}).U32(1000).Raw({1, 2, 3})).IntChunk(101, 200),
         true,
         false,
         200,
         {0, 0},
         {kObj1},
         u""});
    // Four bytes are there and 0x7FFFFFF0 are declared. The expected text is the end-of-file one,
    // so the size must not end in an out-of-memory message, and the two characters present are not
    // kept as a path.
    cases.push_back({"string chunk declaring more bytes than the file holds",
                     Header().IntChunk(101, 120).Chunk(103, LayoutBytes().Utf16(u"ab"), 0x7FFFFFF0),
                     false,
                     true,
                     120,
                     {0, 0},
                     {},
                     u""});
    // The largest size 32 bits can hold, so adding it to a position in 32 bits would wrap round.
    // Unlike the unknown child above, this string has to be read, so running past the parent is an
    // error here and the picture is not added.
    cases.push_back({"picture path declaring 4 GiB",
                     Header().Chunk(102, LayoutBytes().Chunk(100, LayoutBytes().Chunk(103, LayoutBytes(), 0xFFFFFFFF))),
                     false,
                     true,
                     100,
                     {0, 0},
                     {},
                     u""});
    // A fixed-size value never takes the next chunk's bytes (the offset's Y
    // came from the zoom chunk's header, a zoom of size 0 read the next
    // chunk's id): a chunk too small for its value is a broken file.
    cases.push_back({"offset chunk shorter than its value",
                     Header().Chunk(100, LayoutBytes().F32(7), 4).IntChunk(101, 130),
                     false,
                     true,
                     100,
                     {0, 0},
                     {},
                     u""});
    // Loading stops at the broken chunk, so the valid offset chunk behind it is not applied and
    // the offset stays {0, 0}.
    cases.push_back({"zoom chunk of size 0",
                     Header().Chunk(101, LayoutBytes(), 0).PointChunk(100, 3, 4),
                     false,
                     true,
                     100,
                     {0, 0},
                     {},
                     u""});
    // Three bytes cannot fill the 4-byte angle. The second picture's centre had been read by then,
    // yet the picture is dropped as a whole, while kPic1 before it stays.
    cases.push_back({"picture angle chunk of size 3, the pictures before it kept",
                     Header().Chunk(102, Collection({kPic1, LayoutBytes()
                                                                .PointChunk(100, 9, 9)
                                                                .Chunk(102, LayoutBytes().Raw({0, 0, 0}))
                                                                .StringChunk(103, u"x.png")})),
                     false,
                     true,
                     100,
                     {0, 0},
                     {kObj1},
                     u""});
    // Larger than the value: its first bytes, the rest skipped.
    cases.push_back({"zoom chunk of size 8",
                     Header().Chunk(101, LayoutBytes().U32(125).U32(77)).PointChunk(100, 3, 4),
                     true,
                     false,
                     125,
                     {3, 4},
                     {},
                     u""});
    return cases;
}

} // namespace

TEST(LoadTest, ReadingRulesHoldForCraftedFiles)
{
    for (const ReadCase& c : ReadCases()) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path path = dir / "crafted.clq";
        WriteBytes(path, c.file.bytes());
        // Declared before Load, and anew for each case, so that its texts come from this file
        // alone.
        CRecordingUserInterface ui;
        CProject project;
        EXPECT_EQ(CChunkFile::Load(project, PathString(path)), c.ok);
        // Stays empty for a file that loads, which makes the comparison below also check that
        // success is silent.
        std::vector<std::string> expectedTexts;
        if (!c.ok)
            expectedTexts.push_back(c.endOfFile ? "An attempt was made to access " + path.string() + " past its end."
                                                : kWrongType);
        EXPECT_EQ(ui.Texts(), expectedTexts);
        EXPECT_EQ(project.m_nZoom, c.zoom);
        EXPECT_EQ(project.m_ptOffset.X, c.offset.X);
        EXPECT_EQ(project.m_ptOffset.Y, c.offset.Y);
        EXPECT_EQ(project.m_strPathName, CString(c.pathName));
        // An assertion that ends the test, because the loop below would index past the end if the
        // count were wrong.
        ASSERT_EQ(project.m_objects.GetSize(), static_cast<int>(c.objects.size()));
        for (size_t i = 0; i < c.objects.size(); ++i) {
            const CImageObject& o = *project.m_objects[static_cast<int>(i)];
            const ObjectExpectation& e = c.objects[i];
            EXPECT_EQ(o.m_ptCenter.X, e.cx);
            EXPECT_EQ(o.m_ptCenter.Y, e.cy);
            EXPECT_EQ(o.m_size.Width, e.w);
            EXPECT_EQ(o.m_size.Height, e.h);
            EXPECT_EQ(o.m_fAngle, e.angle);
            EXPECT_EQ(o.m_strPath, CString(e.path));
            // The crafted paths name pictures that the test never creates. They must load without
            // an image and, as the texts above show, without a message.
            EXPECT_EQ(o.m_pImage, nullptr);
        }
    }
}

TEST(LoadTest, AppendsToAProjectThatHoldsPicturesAndKeepsTheStoredPath)
{
    TempDir dir;
    // The path stored in the file differs from where the file lies, so the last check can tell
    // that the stored one wins.
    WriteBytes(dir / "a.clq", Header().Chunk(102, Collection({kPic2})).StringChunk(103, u"/elsewhere/a.clq").bytes());
    CRecordingUserInterface ui;
    CProject project;
    // The loaded picture must come after this one, at index 1.
    project.m_objects.Add(new CImageObject);
    ASSERT_TRUE(CChunkFile::Load(project, PathString(dir / "a.clq")));
    ASSERT_EQ(project.m_objects.GetSize(), 2);
    EXPECT_EQ(project.m_objects[1]->m_strPath, CString(u"two.png"));
    EXPECT_EQ(project.m_strPathName, CString(u"/elsewhere/a.clq"));
}

TEST(LoadTest, MissingFileOrFolderReportsOpenFailureWithThePath)
{
    TempDir dir;
    // A folder is a case of its own: Linux lets it be opened for reading and refuses only the read
    // itself, yet the user must get the same message as for a missing file.
    for (const fs::path& path : {dir / "missing.clq", dir.path()}) {
        CRecordingUserInterface ui;
        CProject project;
        EXPECT_FALSE(CChunkFile::Load(project, PathString(path)));
        EXPECT_EQ(ui.Texts(), (std::vector<std::string>{kOpenFailed + "\n\n" + path.string()}));
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].type, MB_OK | MB_ICONEXCLAMATION);
    }
}

namespace {

// A root whose writing or reading fails part-way, to see what is reported
// and what is left behind.
class FailingRoot : public CChunkSerializer {
public:
    enum Failure { none, fileError, otherError, memory };
    explicit FailingRoot(Failure failure) : m_failure(failure) {}
    // The same tag that Header() writes, so that Load gets past the tag check and calls ReadChunk.
    CString GetTypeTag() const override { return u"CalqueMaker000"; }
    // One chunk goes out before the failure, so that Save already has part of a file when the
    // exception reaches it.
    void Write(CChunkFile& file) override
    {
        file.WriteChunk(101, int32_t{1});
        Fail(file);
    }
    void ReadChunk(CChunkFile& file, uint16_t, uint32_t) override { Fail(file); }

private:
    // The file error takes its path from the file being worked on. The save test expects the
    // target's path in the message, so the file handed to Write must carry that name and not one
    // of a temporary.
    void Fail(CChunkFile& file)
    {
        switch (m_failure) {
        case fileError: throw CFileException(CFileException::diskFull, file.m_pFile->GetFilePath());
        case otherError: throw std::runtime_error("boom");
        case memory: throw std::bad_alloc();
        case none: break;
        }
    }
    Failure m_failure;
};

// Names only, in whatever order the folder gives them; the callers expect a single entry, so they
// need no sorting.
std::vector<fs::path> Entries(const fs::path& dir)
{
    std::vector<fs::path> out;
    for (const auto& entry : fs::directory_iterator(dir))
        out.push_back(entry.path().filename());
    return out;
}

// The write calls this process has made so far.
uint64_t WriteCalls()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    uint64_t value = 0;
    // Reads pairs such as "syscw: 123"; the key keeps its colon, which is why the comparison has
    // one too.
    while (io >> key >> value) {
        if (key == "syscw:")
            return value;
    }
    return 0;
}

} // namespace

// A layout of 2000 pictures is written in a few large calls (it took about
// two a picture, one before and one after each patched chunk size), with
// the bytes the chunk writer gives straight onto a file.
TEST(SaveTest, ALayoutIsWrittenInAFewCallsWithTheSameBytes)
{
    TempDir dir;
    CProject project;
    // The path is part of the layout. Both files below are written from this one project, so they
    // hold the same stored path although their names differ.
    project.m_strPathName = PathString(dir / "many.clq");
    for (int i = 0; i < 2000; ++i) {
        auto* o = new CImageObject;
        o->m_ptCenter = {static_cast<float>(i), 2.0f};
        o->m_size = {30.0f, 40.0f};
        o->m_strPath = CString::FromUtf8("/pictures/" + std::to_string(i) + ".jpg");
        // Pictures 0, 7, 14 and so on up to 1995 get it, 286 in all, so that the compared layout
        // holds pictures with differing aids.
        if (i % 7 == 0)
            o->m_aids.nOpacity = 50;
        project.m_objects.Add(o);
    }
    CRecordingUserInterface ui;
    // Taken after the project is built, so that only the save lies between the two readings.
    const uint64_t before = WriteCalls();
    ASSERT_TRUE(CChunkFile::Save(project, project.m_strPathName));
    // The count is the whole process's: threads of Qt and of the sanitizers
    // write too (wake-ups, logs), a few calls but never one a picture.
    EXPECT_LE(WriteCalls() - before, 40u);
    EXPECT_TRUE(ui.messages.empty());

    // The reference: the same project written by WriteFile straight onto a file, without going
    // through Save.
    CFile direct;
    ASSERT_TRUE(direct.Open(PathString(dir / "direct.clq"), CFile::modeCreate | CFile::modeWrite));
    CChunkFile(&direct).WriteFile(project);
    // Closed before the comparison so that the file is complete when it is read.
    direct.Close();
    EXPECT_EQ(ReadBytes(dir / "many.clq"), ReadBytes(dir / "direct.clq"));
    // More than 160000 bytes, so that two equal but nearly empty files cannot pass.
    EXPECT_GT(ReadBytes(dir / "many.clq").size(), size_t{2000} * 80);
}

TEST(SaveTest, RoundTripGivesTheSameLayout)
{
    TempDir dir;
    CProject project;
    project.m_ptOffset = {-12.25f, 7.0f};
    project.m_nZoom = 300;
    project.m_strPathName = PathString(dir / "plan.clq");
    for (int i = 0; i < 3; ++i) {
        auto* o = new CImageObject;
        // Values such as 0.1f and -1e-7f have no exact short decimal form. They must come back bit
        // for bit, so the checks below use plain equality and no tolerance.
        o->m_ptCenter = {0.1f * static_cast<float>(i), -1e-7f};
        o->m_size = {1e30f, 3.0f};
        // Gives -400.5, -399.5 and -398.5, beyond a full turn, and they must come back unwrapped.
        o->m_fAngle = -400.5f + static_cast<float>(i);
        o->m_strPath = CString::FromUtf8("/写真/" + std::to_string(i) + ".jpg");
        project.m_objects.Add(o);
    }
    CRecordingUserInterface ui;
    ASSERT_TRUE(CChunkFile::Save(project, project.m_strPathName));
    CProject read;
    ASSERT_TRUE(CChunkFile::Load(read, project.m_strPathName));
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(read.m_ptOffset.X, project.m_ptOffset.X);
    EXPECT_EQ(read.m_ptOffset.Y, project.m_ptOffset.Y);
    EXPECT_EQ(read.m_nZoom, 300);
    EXPECT_EQ(read.m_strPathName, project.m_strPathName);
    ASSERT_EQ(read.m_objects.GetSize(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(read.m_objects[i]->m_ptCenter.X, project.m_objects[i]->m_ptCenter.X);
        EXPECT_EQ(read.m_objects[i]->m_ptCenter.Y, project.m_objects[i]->m_ptCenter.Y);
        EXPECT_EQ(read.m_objects[i]->m_size.Width, project.m_objects[i]->m_size.Width);
        EXPECT_EQ(read.m_objects[i]->m_fAngle, project.m_objects[i]->m_fAngle);
        EXPECT_EQ(read.m_objects[i]->m_strPath, project.m_objects[i]->m_strPath);
    }
    EXPECT_EQ(Entries(dir.path()), (std::vector<fs::path>{"plan.clq"})); // no temporary left over
}

TEST(SaveTest, TargetThatCannotBeCreatedReportsOpenFailure)
{
    TempDir dir;
    WriteBytes(dir / "readonly.clq", Bytes{1, 2, 3});
    // Replacing a file by renaming another over it needs write permission on the folder only, so a
    // save done that way could succeed here. Save must refuse the read-only file all the same.
    fs::permissions(dir / "readonly.clq", fs::perms::owner_read);
    fs::create_directory(dir / "locked");
    // The execute bit stays so that names inside can still be looked up; only creating a file
    // there is refused.
    fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    const bool root = geteuid() == 0; // root writes wherever it likes
    std::vector<fs::path> refused = {dir / "no" / "such" / "a.clq", dir.path()};
    if (!root) {
        refused.push_back(dir / "readonly.clq");
        refused.push_back(dir / "locked" / "a.clq");
    }
    for (const fs::path& path : refused) {
        SCOPED_TRACE(path.string());
        CRecordingUserInterface ui;
        CProject project;
        EXPECT_FALSE(CChunkFile::Save(project, PathString(path)));
        EXPECT_EQ(ui.Texts(), (std::vector<std::string>{kOpenFailed + "\n\n" + path.string()}));
    }
    EXPECT_EQ(ReadBytes(dir / "readonly.clq"), (Bytes{1, 2, 3}));
}

TEST(SaveTest, FailureWhileWritingKeepsThePreviousFile)
{
    struct Case {
        FailingRoot::Failure failure;
        std::string text; // %s stands for the path
    };
    const Case cases[] = {
        {FailingRoot::fileError, "Disk full while accessing %s."},
        {FailingRoot::otherError, "データ保存中にエラーが発生しました。\n保存を中止します。"},
        {FailingRoot::memory, "Out of memory."},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const fs::path path = dir / "keep.clq";
        WriteBytes(path, Bytes{9, 9, 9});
        CRecordingUserInterface ui;
        FailingRoot root(c.failure);
        EXPECT_FALSE(CChunkFile::Save(root, PathString(path)));
        std::string expected = c.text;
        // Only the disk-full text has the placeholder; the other two are compared as they stand.
        if (const size_t at = expected.find("%s"); at != std::string::npos)
            expected.replace(at, 2, path.string());
        EXPECT_EQ(ui.Texts(), (std::vector<std::string>{expected}));
        EXPECT_EQ(ReadBytes(path), (Bytes{9, 9, 9}));
        // Neither the half-written data nor a temporary may stay beside the old file.
        EXPECT_EQ(Entries(dir.path()), (std::vector<fs::path>{"keep.clq"}));
    }
}

TEST(SaveTest, SavingThroughALinkReplacesTheFileBehindIt)
{
    TempDir dir;
    fs::create_directory(dir / "real");
    WriteBytes(dir / "real" / "a.clq", Bytes{1});
    // Owner read and write plus group read, unlike the single byte's default mode, so that a
    // replacement with fresh permissions shows.
    fs::permissions(dir / "real" / "a.clq", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink(dir / "real" / "a.clq", dir / "link.clq");
    CRecordingUserInterface ui;
    CProject project;
    ASSERT_TRUE(CChunkFile::Save(project, PathString(dir / "link.clq")));
    // Renaming a new file onto the link's own path would turn the link into a regular file and
    // leave the real one as it was.
    EXPECT_TRUE(fs::is_symlink(dir / "link.clq"));
    // An empty layout: 28 bytes of tag, then 6-byte chunk headers with 8 bytes of offset, 4 of
    // zoom, no pictures and an empty path: 28 + 14 + 10 + 6 + 6 = 64.
    EXPECT_EQ(ReadBytes(dir / "real" / "a.clq").size(), 64u);
    EXPECT_EQ(fs::status(dir / "real" / "a.clq").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST(LoadTest, ErrorsOutsideThePlatformLayerAreReportedAsReadErrors)
{
    TempDir dir;
    // One chunk is needed, since FailingRoot throws only when ReadChunk is called.
    WriteBytes(dir / "a.clq", Header().IntChunk(101, 1).bytes());
    const std::pair<FailingRoot::Failure, std::string> cases[] = {
        {FailingRoot::otherError, "データ読み込み中にエラーが発生しました。\n保存を中止します。"},
        {FailingRoot::memory, "Out of memory."},
        {FailingRoot::fileError, "Disk full while accessing " + (dir / "a.clq").string() + "."},
    };
    for (const auto& [failure, text] : cases) {
        CRecordingUserInterface ui;
        FailingRoot root(failure);
        EXPECT_FALSE(CChunkFile::Load(root, PathString(dir / "a.clq")));
        EXPECT_EQ(ui.Texts(), (std::vector<std::string>{text}));
    }
}
