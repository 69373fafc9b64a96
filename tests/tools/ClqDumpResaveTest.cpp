/*
 * Runs the calquemaker-clq tool as a user would and checks its exit code, standard output and
 * error text. Each test that needs input crafts it with LayoutBytes in a fresh folder, so broken
 * files are as easy to make as good ones. The exit codes form a contract: 0 for success, 1 for a
 * file that could not be processed, 2 for wrong usage. Outputs are mostly compared whole, so a
 * change in field order, number format or wording shows up here.
 */
#include "RunTool.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// What dump shows of a picture without tracing aids.
const std::string kPlainAids = "\"flip\":[false,false],\"locked\":false,\"opacity\":100,\"view\":\"normal\",\"grid\":0";

} // namespace

// The fixture is made anew for every test, so file names such as a.clq can be reused without
// clashing.
class ClqToolTest : public ::testing::Test {
protected:
    TempDir dir;
};

// The values are picked for their printing: 0.1f and 1e-8f show nine significant digits, enough to
// tell any two floats apart, and the angle -400 must come out without being brought into one turn.
TEST_F(ClqToolTest, DumpPrintsTheLayoutAsJson)
{
    // Only the first picture exists on disk, so the dump gives its pixels; the second has none and
    // must show image false and pixels null.
    WritePicture(dir / "p.png", 40, 30);
    const std::u16string picture = PathString(dir / "p.png").Str();
    WriteBytes(dir / "a.clq",
               LayoutBytes()
                   .Tag()
                   .PointChunk(100, -3.5f, 2.0f)
                   .IntChunk(101, 50)
                   .Chunk(102, LayoutBytes()
                                   .Chunk(100, LayoutBytes::Picture(0.1f, 1e-8f, 40, 30, -400, picture))
                                   .Chunk(100, LayoutBytes::Picture(1, 2, 3, 4, 5, u"写真 \"q\"\\\n.jpg")))
                   .StringChunk(103, u"/x/レイアウト.clq")
                   .bytes());
    const ToolResult r = RunTool({"dump", (dir / "a.clq").string()});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    const std::string p = (dir / "p.png").string();
    // The quote, backslash and line break in the second path must come out as JSON escapes, while
    // the Japanese characters stay plain UTF-8.
    EXPECT_EQ(r.out, "{\"offset\":[-3.5,2],\"zoom\":50,\"path\":\"/x/レイアウト.clq\",\"objects\":["
                     "{\"center\":[0.100000001,9.99999994e-09],\"size\":[40,30],\"angle\":-400,\"path\":\"" +
                         p + "\",\"image\":true,\"pixels\":[40,30]," + kPlainAids +
                         "},"
                         "{\"center\":[1,2],\"size\":[3,4],\"angle\":5,\"path\":\"写真 "
                         "\\\"q\\\"\\\\\\n.jpg\",\"image\":false,\"pixels\":null," +
                         kPlainAids + "}]}\n");
}

// A cropped picture's dump names its crop; others show no crop at all.
TEST_F(ClqToolTest, DumpShowsACropWhereSet)
{
    LayoutBytes cropped = LayoutBytes::Picture(1, 2, 3, 4, 5, u"a.png");
    // The dump shows only the first four numbers, 7, 8, 30 and 20; the two integers and four
    // floats after them must be accepted without appearing.
    cropped.Chunk(109, LayoutBytes().U32(7).U32(8).U32(30).U32(20).U32(40).U32(30).F32(1).F32(2).F32(3).F32(4));
    WriteBytes(dir / "a.clq", LayoutBytes::Layout({cropped, LayoutBytes::Picture(1, 2, 3, 4, 5, u"b.png")}).bytes());
    const ToolResult r = RunTool({"dump", (dir / "a.clq").string()});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "{\"offset\":[0,0],\"zoom\":100,\"path\":\"\",\"objects\":["
                     "{\"center\":[1,2],\"size\":[3,4],\"angle\":5,\"path\":\"a.png\",\"image\":false,"
                     "\"pixels\":null," +
                         kPlainAids +
                         ",\"crop\":[7,8,30,20]},"
                         "{\"center\":[1,2],\"size\":[3,4],\"angle\":5,\"path\":\"b.png\",\"image\":false,"
                         "\"pixels\":null," +
                         kPlainAids + "}]}\n");
}

TEST_F(ClqToolTest, FailuresPrintTheProgramsMessageAndExitOne)
{
    // Right in length and form, wrong only in the last three digits of the tag.
    WriteBytes(dir / "wrong.clq", LayoutBytes().Tag(u"CalqueMaker999").bytes());
    // The bytes 65 00 are the id 101 with no size field behind them, so reading the chunk's header
    // runs into the end of the file.
    WriteBytes(dir / "cut.clq", LayoutBytes().Tag().Raw({0x65, 0}).bytes());
    const std::string missing = (dir / "missing.clq").string();
    const std::string cut = (dir / "cut.clq").string();
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"dump", (dir / "wrong.clq").string()}, "ファイルの種類が異なります。\n"},
        {{"dump", missing}, "ファイルのオープンに失敗しました。\n\n" + missing + "\n"},
        {{"dump", cut}, "An attempt was made to access " + cut + " past its end.\n"},
        {{"resave", cut, (dir / "out.clq").string()}, "An attempt was made to access " + cut + " past its end.\n"},
    };
    for (const auto& [args, message] : cases) {
        const ToolResult r = RunTool(args);
        EXPECT_EQ(r.exitCode, 1) << args[1];
        EXPECT_EQ(r.err, message);
        EXPECT_EQ(r.out, "");
    }
    // The resave of the cut file must fail before it creates its output, so no empty or partial
    // layout is left behind.
    EXPECT_FALSE(fs::exists(dir / "out.clq"));
}

// One bad file is reported under several locales. Japanese is expected for ja_JP and also for
// C.UTF-8, which names no language; English and the languages listed without a text of their own
// get the English message.
TEST_F(ClqToolTest, MessagesInTheDesktopsLanguage)
{
    WriteBytes(dir / "wrong.clq", LayoutBytes().Tag(u"CalqueMaker999").bytes());
    const std::string wrong = (dir / "wrong.clq").string();
    const std::string out = (dir / "out.png").string();
    const struct {
        const char* lang;
        std::string message;
    } cases[] = {
        {"en_US.UTF-8", "The file is not a CalqueMaker layout.\n"},
        {"ja_JP.UTF-8", "ファイルの種類が異なります。\n"},
        {"C.UTF-8", "ファイルの種類が異なります。\n"},
        {"de_DE.UTF-8", "The file is not a CalqueMaker layout.\n"},
        {"zh_CN.UTF-8", "The file is not a CalqueMaker layout.\n"},
    };
    // The language is passed to each run, so the cases don't depend on one another.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lang);
        // Loading for a render happens before its drawing set-up too.
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"dump", wrong}, {"render", wrong, out, "--size", "10x10"}}) {
            const ToolResult r = RunTool(args, c.lang);
            EXPECT_EQ(r.exitCode, 1) << args[0];
            EXPECT_EQ(r.err, c.message) << args[0];
        }
    }
}

// The input has no offset chunk, yet the output is expected to hold one with 0, 0: the writer puts
// out the default. Chunk 999 disappears, and of the seven bytes in chunk 103 the three whole
// UTF-16 units stay while the lone last byte goes.
TEST_F(ClqToolTest, ResaveWritesWithTheProgramsWriter)
{
    // Unknown chunks and an odd string are dropped; the rest is kept exactly.
    WriteBytes(dir / "in.clq", LayoutBytes()
                                   .Tag()
                                   .IntChunk(999, 1)
                                   .IntChunk(101, 70)
                                   .Chunk(102, LayoutBytes().Chunk(100, LayoutBytes::Picture(1, 2, 3, 4, 5, u"a.png")))
                                   .Chunk(103, LayoutBytes().Utf16(u"abc").Raw({1}))
                                   .bytes());
    const ToolResult r = RunTool({"resave", (dir / "in.clq").string(), (dir / "out.clq").string()});
    EXPECT_EQ(r.exitCode, 0);
    const Bytes expected = LayoutBytes()
                               .Tag()
                               .PointChunk(100, 0, 0)
                               .IntChunk(101, 70)
                               .Chunk(102, LayoutBytes().Chunk(100, LayoutBytes::Picture(1, 2, 3, 4, 5, u"a.png")))
                               .StringChunk(103, u"abc")
                               .bytes();
    // Compared byte for byte, so the order of the chunks and their sizes count as well as their
    // values.
    EXPECT_EQ(ReadBytes(dir / "out.clq"), expected);

    // The folder "no" was never made, so the input loads but the output cannot be opened; the
    // message must name the output path, not the input.
    const ToolResult bad = RunTool({"resave", (dir / "in.clq").string(), (dir / "no" / "out.clq").string()});
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_EQ(bad.err, "ファイルのオープンに失敗しました。\n\n" + (dir / "no" / "out.clq").string() + "\n");
}

TEST_F(ClqToolTest, WrongUsageExitsTwo)
{
    // No command at all, too few arguments, too many, and an unknown command. None of the files
    // named exist, yet the code must be 2 and not 1: usage is judged before any file is opened.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, {"dump"}, {"dump", "a", "b"}, {"resave", "a"}, {"explode", "a"}}) {
        const ToolResult r = RunTool(args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_NE(r.err.find("usage: calquemaker-clq"), std::string::npos);
    }
}

// The help names the picture files that layouts may show, the formats of
// the image plugins among them.
TEST_F(ClqToolTest, HelpListsThePictureFilesRead)
{
    const ToolResult r = RunTool({"--help"});
    EXPECT_EQ(r.exitCode, 0);
    // Searching backwards from position 0 can match only at the very start, so this tests that the
    // help begins with the usage line. Help that was asked for goes to standard output, unlike the
    // usage text after a mistake.
    EXPECT_EQ(r.out.rfind("usage: calquemaker-clq", 0), 0u) << r.out;
    for (const char* pattern : {"*.bmp", "*.jpg", "*.png", "*.webp", "*.tiff", "*.gif"})
        EXPECT_NE(r.out.find(pattern), std::string::npos) << pattern;
}
