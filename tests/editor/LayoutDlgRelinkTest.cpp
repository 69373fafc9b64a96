#include "LayoutWindowFixture.h"

#include "platform/Picture.h"

namespace {

const QString kLocate = QString::fromUtf16(u"画像の場所を指定...");

} // namespace

class LayoutRelinkTest : public LayoutWindowTest {
protected:
    // A picture placed from a file that is gone: drawn as a grey box.
    CImageObject& AddMissing(float cx, float cy, const std::filesystem::path& path)
    {
        auto* object = new CImageObject;
        object->m_strPath = PathString(path);
        object->m_ptCenter = {cx, cy};
        object->m_size = {100.0f, 100.0f};
        Project().m_objects.Add(object);
        return *object;
    }
    // The picture's path and whether it has pixels, for comparing states.
    std::vector<std::pair<std::string, bool>> Links()
    {
        std::vector<std::pair<std::string, bool>> links;
        for (int i = 0; i < Project().m_objects.GetSize(); ++i)
            links.push_back({Project().m_objects[i]->m_strPath.ToUtf8(), Project().m_objects[i]->m_pImage != nullptr});
        return links;
    }
};

// The item comes only over a missing picture, last, after the separator
// that opens the added items.
TEST_F(LayoutRelinkTest, ItemOnlyOverAMissingPicture)
{
    AddPicture(-200, 0, 100, 100);              // window 150..250
    AddMissing(200, 0, dir / "gone" / "a.png"); // window 550..650
    for (const auto& [x, y] : {std::pair{200, 400}, std::pair{400, 100}}) {
        const std::vector<QString> shown = ContextMenu(x, y);
        EXPECT_FALSE(shown.empty());
        EXPECT_EQ(std::count(shown.begin(), shown.end(), kLocate), 0) << x << "," << y;
    }
    const std::vector<QString> missing = ContextMenu(600, 400);
    ASSERT_FALSE(missing.empty());
    EXPECT_EQ(missing.back(), kLocate);
    EXPECT_TRUE(std::find(missing.begin(), missing.end(), QString()) < missing.end() - 1);
    EXPECT_TRUE(ui.fileDialogs.empty());
}

// Choosing the file shows the picture from there, at the size it was
// placed at, as one undo step; the dialog offers the picture formats.
TEST_F(LayoutRelinkTest, RelinksOnePicture)
{
    CImageObject& missing = AddMissing(0, 0, dir / "gone" / "a.png");
    std::filesystem::create_directory(dir / "found");
    WritePicture(dir / "found" / "b.png", 30, 20);
    ui.fileAnswers.push_back(PathString(dir / "found" / "b.png"));

    ContextMenu(400, 400, kLocate);

    ASSERT_EQ(ui.fileDialogs.size(), 1u);
    EXPECT_TRUE(ui.fileDialogs[0].bOpen);
    EXPECT_EQ(ui.fileDialogs[0].flags & OFN_ALLOWMULTISELECT, 0u);
    EXPECT_NE(ui.fileDialogs[0].filter.Str().find(u"対応するすべての画像ファイル"), std::u16string::npos);
    EXPECT_EQ(missing.m_strPath, PathString(dir / "found" / "b.png"));
    ASSERT_NE(missing.m_pImage, nullptr);
    EXPECT_EQ(missing.m_pImage->GetWidth(), 30u);
    EXPECT_EQ(missing.m_size.Width, 100.0f);
    EXPECT_EQ(UndoDepth(), 1);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_TRUE(layout->History().IsModified());
}

// The other missing pictures whose names lie in the chosen folder come back
// with it, in the same step; one there that does not decode, one of
// another name and one that was never missing stay as they are.
TEST_F(LayoutRelinkTest, RelinksEveryPictureFoundInTheFolderAsOneStep)
{
    const auto found = dir / "found";
    std::filesystem::create_directory(found);
    AddMissing(0, 0, dir / "gone" / "a.png");
    AddMissing(300, 0, dir / "elsewhere" / "b.png");
    AddMissing(-300, 0, u"C:\\Users\\me\\c.png");
    AddMissing(0, 300, dir / "gone" / "broken.png");
    AddMissing(0, -300, dir / "gone" / "other.png");
    AddPicture(300, 300, 10, 10);
    for (const char* name : {"a.png", "b.png", "c.png"})
        WritePicture(found / name, 12, 12);
    WriteBytes(found / "broken.png", {'n', 'o', 't'});
    ui.fileAnswers.push_back(PathString(found / "a.png"));
    const auto before = Links();

    ContextMenu(400, 400, kLocate);

    auto expected = before;
    expected[0] = {(found / "a.png").string(), true};
    expected[1] = {(found / "b.png").string(), true};
    expected[2] = {(found / "c.png").string(), true};
    const auto after = Links();
    EXPECT_EQ(after, expected);
    EXPECT_EQ(UndoDepth(), 1);
    EXPECT_TRUE(ui.messages.empty());

    layout->UndoCommand();
    EXPECT_EQ(Links(), before);
    layout->RedoCommand();
    EXPECT_EQ(Links(), after);
    layout->UndoCommand();
    EXPECT_EQ(Links(), before);
}

// A chosen file that does not decode is told with the load message, and
// nothing changes; nor does a cancelled dialog change anything.
TEST_F(LayoutRelinkTest, UnreadableChoiceChangesNothing)
{
    CImageObject& missing = AddMissing(0, 0, dir / "gone" / "a.png");
    WriteBytes(dir / "a.png", {'n', 'o', 't'});
    ui.fileAnswers.push_back(PathString(dir / "a.png"));
    ContextMenu(400, 400, kLocate);
    EXPECT_EQ(ui.Texts(),
              (std::vector<std::string>{"ファイルの読み込みに失敗しました。\n\n" + (dir / "a.png").string()}));
    EXPECT_EQ(missing.m_strPath, PathString(dir / "gone" / "a.png"));
    EXPECT_EQ(missing.m_pImage, nullptr);
    EXPECT_EQ(UndoDepth(), 0);

    ContextMenu(400, 400, kLocate); // cancelled
    EXPECT_EQ(ui.fileDialogs.size(), 2u);
    EXPECT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(UndoDepth(), 0);
    EXPECT_FALSE(layout->History().IsModified());
}
