#include "RunTool.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace fs = std::filesystem;

namespace {

LayoutBytes KeptPicture(const std::u16string& path, const Bytes& bytes)
{
    LayoutBytes payload;
    for (unsigned char byte : bytes)
        payload.Raw({byte});
    LayoutBytes picture = LayoutBytes::Picture(1, 2, 3, 4, 0, path);
    picture.Chunk(108, payload);
    return picture;
}

// An untitled layout at zoom 100 of the collection run.
Bytes LayoutOf(const LayoutBytes& collection)
{
    return LayoutBytes()
        .Tag()
        .PointChunk(100, 0, 0)
        .IntChunk(101, 100)
        .Chunk(102, collection)
        .StringChunk(103, u"")
        .bytes();
}

// Every file under the folder, relative to it.
std::vector<std::string> FilesUnder(const fs::path& folder)
{
    std::vector<std::string> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_directory())
            files.push_back(fs::relative(entry.path(), folder).string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

class ClqPackTest : public ::testing::Test {
protected:
    TempDir dir;
};

// pack keeps every file's bytes; with the files deleted the packed layout
// still shows every picture, and unpack gives back the same bytes as files
// named after the pictures, in a layout that names them.
TEST_F(ClqPackTest, PackAndUnpackRoundTripByteForByte)
{
    fs::create_directories(dir / "one");
    fs::create_directories(dir / "two");
    WritePicture(dir / "one" / "p.png", 6, 4, 0xFF112233);
    WritePicture(dir / "two" / "p.png", 3, 5, 0xFF445566);
    WritePicture(dir / "two" / "q.bmp", 2, 2);
    const std::vector<fs::path> sources = {dir / "one" / "p.png", dir / "two" / "p.png", dir / "two" / "q.bmp"};
    std::vector<Bytes> originals;
    LayoutBytes collection;
    for (const fs::path& source : sources) {
        originals.push_back(ReadBytes(source));
        collection.Chunk(100, LayoutBytes::Picture(1, 2, 3, 4, 0, PathString(source).Str()));
    }
    WriteBytes(dir / "in.clq", LayoutOf(collection));
    const ToolResult packed = RunTool({"pack", (dir / "in.clq").string(), (dir / "packed.clq").string()});
    ASSERT_EQ(packed.exitCode, 0) << packed.err;
    LayoutBytes keptCollection;
    for (size_t i = 0; i < sources.size(); ++i)
        keptCollection.Chunk(100, KeptPicture(PathString(sources[i]).Str(), originals[i]));
    EXPECT_EQ(ReadBytes(dir / "packed.clq"), LayoutOf(keptCollection));
    fs::remove_all(dir / "one");
    fs::remove_all(dir / "two");
    const ToolResult dump = RunTool({"dump", (dir / "packed.clq").string()});
    EXPECT_EQ(dump.exitCode, 0);
    EXPECT_EQ(dump.out.find("\"image\":false"), std::string::npos) << dump.out;

    const ToolResult unpacked =
        RunTool({"unpack", (dir / "packed.clq").string(), (dir / "out").string(), (dir / "out.clq").string()});
    ASSERT_EQ(unpacked.exitCode, 0) << unpacked.err;
    EXPECT_EQ(FilesUnder(dir / "out"), (std::vector<std::string>{"p (2).png", "p.png", "q.bmp"}));
    EXPECT_EQ(ReadBytes(dir / "out" / "p.png"), originals[0]);
    EXPECT_EQ(ReadBytes(dir / "out" / "p (2).png"), originals[1]);
    EXPECT_EQ(ReadBytes(dir / "out" / "q.bmp"), originals[2]);
    // The unpacked layout names the files and keeps nothing inside itself.
    LayoutBytes plainCollection;
    for (const char* name : {"p.png", "p (2).png", "q.bmp"})
        plainCollection.Chunk(100, LayoutBytes::Picture(1, 2, 3, 4, 0, PathString(dir / "out" / name).Str()));
    EXPECT_EQ(ReadBytes(dir / "out.clq"), LayoutOf(plainCollection));
}

// Stored paths come from whoever wrote the file: unpack takes only a safe
// file name from each and never writes outside the folder.
TEST_F(ClqPackTest, UnpackWritesInsideTheFolderOnly)
{
    const std::vector<std::u16string> crafted = {
        u"../../evil.png", u"..\\..\\win.png", u"/etc/passwd", u"..", u".hidden", u"", u"a\x01:b.png"};
    LayoutBytes collection;
    for (const std::u16string& path : crafted)
        collection.Chunk(100, KeptPicture(path, {1, 2, 3}));
    WriteBytes(dir / "in.clq", LayoutOf(collection));
    fs::create_directories(dir / "deep" / "er");
    const ToolResult r = RunTool(
        {"unpack", (dir / "in.clq").string(), (dir / "deep" / "er" / "out").string(), (dir / "out.clq").string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(FilesUnder(dir / "deep"),
              (std::vector<std::string>{"er/out/ab.png", "er/out/evil.png", "er/out/hidden", "er/out/passwd",
                                        "er/out/picture", "er/out/picture (2)", "er/out/win.png"}));
    EXPECT_EQ(FilesUnder(dir.path()).size(), 9u);
}
