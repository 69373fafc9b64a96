/*
 * Runs the command-line tool's pack and unpack on layouts built in a temporary folder and compares
 * the files it leaves with bytes the tests assemble themselves. Expected layouts are nested chunk
 * runs, so a packed result is checked as a whole file, not through the tool's own reader. A small
 * independent parser, PlainReader, covers the other side: it walks the same bytes knowing only a
 * few chunk ids, and shows that packing leaves what it reads unchanged. The source files must
 * exist while pack runs and may be deleted afterwards.
 */
#include "RunTool.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>

namespace fs = std::filesystem;

namespace {

// A picture run with the file's bytes, unaltered, in chunk 108 after the usual chunks. The
// position matters, because the round-trip test compares whole packed files.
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
    // Directory iteration has no specified order, so sorting is what lets callers compare with a
    // literal list. The order is by character code: "p (2).png" comes before "p.png" because a
    // space sorts below a dot.
    std::sort(files.begin(), files.end());
    return files;
}

// What a reader that knows only the original chunks of the format takes
// from a layout: each picture's centre, size, angle and path, walking the
// chunk runs by their size fields and skipping every id it does not know.
struct PlainPicture {
    float values[5] = {};
    std::u16string path;
    bool operator==(const PlainPicture& other) const
    {
        // Compares the floats bit for bit, with no tolerance: the values must have been carried
        // over, not recomputed.
        return std::memcmp(values, other.values, sizeof values) == 0 && path == other.path;
    }
};

// Keeps a reference to the bytes, so they must outlive the reader. Pictures() appends to
// m_pictures without clearing it, so use a new reader for each parse.
class PlainReader {
public:
    explicit PlainReader(const Bytes& bytes) : m_bytes(bytes) {}

    std::optional<std::vector<PlainPicture>> Pictures()
    {
        constexpr size_t kTagBytes = 28;
        // The size test comes first so that the walk never starts past the end. Exactly 28 bytes
        // is a valid layout and gives an empty list, while nullopt means the chunk structure is
        // broken.
        if (m_bytes.size() < kTagBytes || !Run(kTagBytes, m_bytes.size(), 0))
            return std::nullopt;
        return m_pictures;
    }

private:
    uint32_t U32(size_t at) const
    {
        // Little-endian, lowest byte first. There is no bounds check here: callers make sure that
        // four bytes are available.
        return uint32_t(m_bytes[at]) | uint32_t(m_bytes[at + 1]) << 8 | uint32_t(m_bytes[at + 2]) << 16 |
               uint32_t(m_bytes[at + 3]) << 24;
    }
    float F32(size_t at) const
    {
        const uint32_t raw = U32(at);
        float value;
        std::memcpy(&value, &raw, sizeof value);
        return value;
    }

    // level 0: project, 1: collection, 2: picture.
    bool Run(size_t at, size_t end, int level)
    {
        // A chunk is a 2-byte id, a 4-byte payload size, then the payload, hence the 6 bytes
        // needed for a header. A size of 10 at offset 28 puts the payload at 34 and the next chunk
        // at 44.
        while (at + 6 <= end) {
            const uint16_t id = uint16_t(m_bytes[at] | m_bytes[at + 1] << 8);
            const size_t size = U32(at + 2), payload = at + 6;
            if (payload + size > end)
                return false;
            if (!Take(level, id, payload, size))
                return false;
            at = payload + size;
        }
        // One to five bytes left over cannot form a header, so the run counts as malformed.
        return at == end;
    }

    bool Take(int level, uint16_t id, size_t payload, size_t size)
    {
        if (level == 0 && id == 102)
            return Run(payload, payload + size, 1);
        if (level == 1 && id == 100) {
            // Added before descending, because the level 2 chunks write into the last picture.
            m_pictures.emplace_back();
            return Run(payload, payload + size, 2);
        }
        // Unknown ids at the outer levels are skipped successfully, as Run steps over them by
        // size.
        if (level != 2)
            return true;
        PlainPicture& picture = m_pictures.back();
        if (id >= 100 && id <= 101 && size >= 8) {
            // Id 100 fills values 0 and 1, id 101 fills 2 and 3; id 102 below takes the last slot.
            picture.values[2 * (id - 100)] = F32(payload);
            picture.values[2 * (id - 100) + 1] = F32(payload + 4);
        } else if (id == 102 && size >= 4) {
            picture.values[4] = F32(payload);
        } else if (id == 103) {
            // Two bytes per UTF-16 unit, low byte first. An odd last byte is ignored and an empty
            // payload leaves the path empty.
            for (size_t i = 0; i + 1 < size; i += 2)
                picture.path.push_back(char16_t(m_bytes[payload + i] | m_bytes[payload + i + 1] << 8));
        }
        return true;
    }

    const Bytes& m_bytes;
    std::vector<PlainPicture> m_pictures;
};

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
    // Same file name as the first picture but other content, which forces unpack to resolve a name
    // clash.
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
    // With the sources gone, the dump can find the images only inside the packed layout.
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
    // The output folder sits two levels down so that "../../evil.png", if followed, would land in
    // "deep" and show up in the listing below.
    fs::create_directories(dir / "deep" / "er");
    const ToolResult r = RunTool(
        {"unpack", (dir / "in.clq").string(), (dir / "deep" / "er" / "out").string(), (dir / "out.clq").string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Directories, leading dots, the control character and the colon are dropped. ".." and the
    // empty path leave no name, so they become "picture" and "picture (2)".
    EXPECT_EQ(FilesUnder(dir / "deep"),
              (std::vector<std::string>{"er/out/ab.png", "er/out/evil.png", "er/out/hidden", "er/out/passwd",
                                        "er/out/picture", "er/out/picture (2)", "er/out/win.png"}));
    // Seven unpacked files plus in.clq and out.clq; a tenth would be a stray write elsewhere in
    // the temporary folder.
    EXPECT_EQ(FilesUnder(dir.path()).size(), 9u);
}

// Someone without the program's newer chunks still sees the packed layout's
// pictures where they were, with their stored paths.
TEST_F(ClqPackTest, APlainReaderSeesThePackedLayoutAsTheOriginal)
{
    WritePicture(dir / "a.png", 6, 4, 0xFF112233);
    WritePicture(dir / "b.bmp", 3, 5);
    LayoutBytes collection;
    collection.Chunk(100, LayoutBytes::Picture(10.5f, -2, 60, 40, 30, PathString(dir / "a.png").Str()));
    collection.Chunk(100, LayoutBytes::Picture(-7, 8.25f, 3, 5, -90, PathString(dir / "b.bmp").Str()));
    const Bytes original = LayoutOf(collection);
    WriteBytes(dir / "in.clq", original);
    const ToolResult packed = RunTool({"pack", (dir / "in.clq").string(), (dir / "packed.clq").string()});
    ASSERT_EQ(packed.exitCode, 0) << packed.err;
    const Bytes packedBytes = ReadBytes(dir / "packed.clq");
    // Proves that pack added something, so the equality below is not just a comparison of
    // identical files.
    ASSERT_GT(packedBytes.size(), original.size());

    const auto before = PlainReader(original).Pictures();
    const auto after = PlainReader(packedBytes).Pictures();
    // Both must have parsed before they are dereferenced; two failed parses would otherwise
    // compare nothing.
    ASSERT_TRUE(before && after);
    ASSERT_EQ(before->size(), 2u);
    EXPECT_EQ(*after, *before);
    EXPECT_EQ((*before)[1].path, PathString(dir / "b.bmp").Str());
}
