/*
 * Drives the layout window's editing commands and checks what they leave behind. A test places
 * pictures through the fixture, then calls a command on the layout or sends it a Qt key event. It
 * reads the result from the project's objects, the selection and the undo depth, and the side
 * effects from the recording user interface and the controller's refresh counters. Dialog answers
 * are taken from a queue in order, so a test fills it before the command that opens the dialog.
 */
#include "LayoutWindowFixture.h"

#include "commands/CommandAddImage.h"
#include "platform/PictureFormats.h"
#include "platform/VirtualKeys.h"
#include "support/FakeHotKeyService.h"

#include <QKeyEvent>

namespace {

constexpr unsigned kAlt = MOD_ALT, kCtrl = MOD_CONTROL, kShift = MOD_SHIFT;

} // namespace

using EditTest = LayoutWindowTest;

TEST_F(EditTest, ShortcutTableMatchesModifiersExactly)
{
    // AddPicture records no undo step and selects nothing, which is why Delete below finds nothing
    // to do and the undo depth is still 0.
    AddPicture(0, 0, 50, 50);
    AddPicture(10, 10, 50, 50);
    struct Case {
        // The return value says whether the key was taken, not whether anything changed.
        unsigned key, modifiers;
        bool consumed;
    };
    // Mostly near misses of real shortcuts, with one modifier too many or too few: Ctrl+Y is
    // taken, Ctrl+Shift+Y is not.
    const Case passOn[] = {
        {'Y', kCtrl | kShift, false}, {0x2E, kShift, false},
        {'Z', kCtrl | kAlt, false},   {'A', 0, false},
        {'V', kCtrl | kShift, false}, {'Z', kCtrl | kShift | kAlt, false},
        {'A', kCtrl | kShift, false}, {'S', kCtrl | kAlt, false},
        {'T', kShift, false},         {'Q', kCtrl, false},
    };
    for (const Case& c : passOn)
        EXPECT_EQ(layout->ProcessShortcutKey(c.key, c.modifiers), c.consumed) << c.key << " " << c.modifiers;
    EXPECT_EQ(Project().m_objects.GetSize(), 2);

    // Consumed even when nothing happens.
    EXPECT_TRUE(layout->ProcessShortcutKey('Z', kCtrl));
    EXPECT_TRUE(layout->ProcessShortcutKey('Y', kCtrl));
    EXPECT_TRUE(layout->ProcessShortcutKey(0x2E, 0));
    EXPECT_EQ(UndoDepth(), 0);
    EXPECT_EQ(controller->controls, 0); // no refresh without a change

    EXPECT_TRUE(layout->ProcessShortcutKey('A', kCtrl));
    EXPECT_EQ(Selection(), (std::vector<int>{0, 1}));
    // Deleting both pictures is one undo step: the single Ctrl+Z below takes the count from 0 back
    // to 2.
    EXPECT_TRUE(layout->ProcessShortcutKey(0x2E, 0));
    EXPECT_EQ(Project().m_objects.GetSize(), 0);
    EXPECT_TRUE(layout->ProcessShortcutKey('Z', kCtrl));
    EXPECT_EQ(Project().m_objects.GetSize(), 2);
    EXPECT_TRUE(layout->ProcessShortcutKey('Y', kCtrl));
    EXPECT_EQ(Project().m_objects.GetSize(), 0);
    // Ctrl+Shift+Z is the desktop's second Redo.
    EXPECT_TRUE(layout->ProcessShortcutKey('Z', kCtrl));
    // The undo just before left 2 pictures and one step to redo, so a count of 0 proves that this
    // combination redid the delete.
    EXPECT_TRUE(layout->ProcessShortcutKey('Z', kCtrl | kShift));
    EXPECT_EQ(Project().m_objects.GetSize(), 0);
    EXPECT_TRUE(layout->ProcessShortcutKey('Z', kCtrl | kShift)); // nothing to redo: still consumed
    EXPECT_TRUE(ui.messages.empty());
}

// With no pictures the key only brings up a message: tracing does not start and the layout window
// stays on screen.
TEST_F(EditTest, TraceKeyOnAnEmptyLayoutAsksForPictures)
{
    EXPECT_TRUE(layout->ProcessShortcutKey('T', 0));
    EXPECT_EQ(ui.Texts(), (std::vector<std::string>{"画像を追加し、レイアウトしてください。"}));
    EXPECT_FALSE(layout->IsTracing());
    EXPECT_TRUE(layout->isVisible());
}

TEST_F(EditTest, TitleRefreshesOnlyWhenTheModifiedStateFlips)
{
    AddPicture(0, 0, 50, 50);
    AddPicture(5, 5, 50, 50);
    layout->OnSendToBack(); // nothing selected: declines, nothing refreshed
    EXPECT_EQ(controller->controls, 0);
    layout->OnSelectAll();
    layout->OnDeleteObjects(); // the first change shows the "*"
    EXPECT_EQ(controller->titles, 1);
    EXPECT_TRUE(controller->modifiedAtTitle);
    layout->UndoCommand(); // back to zero: the "*" goes
    EXPECT_EQ(controller->titles, 2);
    EXPECT_FALSE(controller->modifiedAtTitle);
    layout->RedoCommand();
    EXPECT_EQ(controller->titles, 3);
    // The redo emptied the layout again, so there must be a new picture to select and bring to
    // front.
    AddPicture(0, 0, 50, 50);
    layout->OnSelectAll();
    layout->OnBringToFront(); // a second change: no new title
    EXPECT_EQ(controller->titles, 3);
    // One refresh each for delete, undo, redo and bring to front; the declined command and the
    // selecting add none.
    EXPECT_EQ(controller->controls, 4);
}

TEST_F(EditTest, AddImageUsesTheImageFilterAndDisablesTheToolbarMeanwhile)
{
    WritePicture(dir / "photo.jpg", 64, 48);
    // Starts as true, so the check for false also fails if the callback never runs.
    bool enabledDuring = true;
    // Looks at the toolbar at the moment the dialog would be open, then lets the base class record
    // the request and answer it. Constructing the recorder is enough for the layout's commands to
    // use it.
    struct Watching : CRecordingUserInterface {
        std::function<void()> during;
        std::optional<CString> FileDialog(const CFileDialogRequest& r) override
        {
            during();
            return CRecordingUserInterface::FileDialog(r);
        }
    } watching;
    // Has to be set before the first AddImage, as calling an empty std::function throws.
    watching.during = [&] { enabledDuring = controller->window.isEnabled(); };
    watching.fileAnswers = {PathString(dir / "photo.jpg"), std::nullopt, PathString(dir / "missing.png")};

    layout->AddImage();
    ASSERT_EQ(watching.fileDialogs.size(), 1u);
    // Later dialogs are appended to the same list, which may invalidate this reference, so it is
    // read only before the next AddImage.
    const CFileDialogRequest& r = watching.fileDialogs[0];
    EXPECT_TRUE(r.bOpen);
    EXPECT_TRUE(r.defaultExt.IsEmpty());
    EXPECT_EQ(r.flags, 6u | OFN_ALLOWMULTISELECT);
    // The usual entries first, then every format the decoders read.
    EXPECT_EQ(r.filter, CString(u"画像ファイル|*.bmp;*.jpg;*.jpeg;*.jpe;*.jfif;*.png|すべてのファイル(*.*)|*.*|"
                                u"対応するすべての画像ファイル|") +
                            PicturePatterns() + CString(u"||"));
    EXPECT_FALSE(enabledDuring);
    EXPECT_TRUE(controller->window.isEnabled());
    ASSERT_EQ(Project().m_objects.GetSize(), 1);
    EXPECT_EQ(Project().m_objects[0]->m_size.Width, 64.0f);
    // A picture just added becomes the selection.
    EXPECT_EQ(Selection(), (std::vector<int>{0}));

    layout->AddImage(); // cancelled
    layout->AddImage(); // unreadable
    EXPECT_EQ(Project().m_objects.GetSize(), 1);
    // Only the successful add left a step; neither the cancelled dialog nor the unreadable file
    // did.
    EXPECT_EQ(UndoDepth(), 1);
    EXPECT_EQ(watching.Texts(),
              (std::vector<std::string>{"ファイルの読み込みに失敗しました。\n\n" + (dir / "missing.png").string()}));
    EXPECT_TRUE(controller->window.isEnabled());
}

// A phone photo stored turned arrives upright, at its upright size, which
// "元のサイズに戻す" gives back; a TIFF is added like any picture.
TEST_F(EditTest, ATurnedPhotoArrivesUprightAndATiffLikeAnyPicture)
{
    WritePicture(dir / "turned.jpg", 64, 40);
    // Orientation 6 means a quarter turn for display, so the stored 64 x 40 becomes 40 x 64.
    WriteBytes(dir / "turned.jpg", WithExifOrientation(ReadBytes(dir / "turned.jpg"), 6));
    WritePicture(dir / "scan.tif", 30, 20);
    // Hides the fixture's member of the same name; its two answers serve the two AddImage calls.
    CRecordingUserInterface ui;
    ui.fileAnswers = {PathString(dir / "turned.jpg"), PathString(dir / "scan.tif")};
    layout->AddImage();
    ASSERT_EQ(Project().m_objects.GetSize(), 1);
    CImageObject& photo = *Project().m_objects[0];
    EXPECT_EQ(photo.m_size.Width, 40.0f);
    EXPECT_EQ(photo.m_size.Height, 64.0f);
    // Size and angle are both spoiled, so the reset has to restore each of them. No select call is
    // needed, since AddImage left the photo selected.
    photo.m_size = {10.0f, 10.0f};
    photo.m_fAngle = 30.0f;
    layout->OnResetSize();
    EXPECT_EQ(photo.m_size.Width, 40.0f);
    EXPECT_EQ(photo.m_size.Height, 64.0f);
    EXPECT_EQ(photo.m_fAngle, 0.0f);
    layout->AddImage();
    ASSERT_EQ(Project().m_objects.GetSize(), 2);
    ASSERT_NE(Project().m_objects[1]->m_pImage, nullptr);
    EXPECT_EQ(Project().m_objects[1]->m_size.Width, 30.0f);
    EXPECT_EQ(Project().m_objects[1]->m_size.Height, 20.0f);
}

// The add dialog starts in the home folder while the user has no pictures
// folder, in the pictures folder of the XDG user folders once there is
// one, and in the folder of the files chosen last once some were.
TEST_F(EditTest, TheAddDialogStartsInThePicturesFolderThenWhereFilesWereChosenLast)
{
    // HOME and XDG_CONFIG_HOME must both be set: std::getenv returns null otherwise, and a path
    // cannot be built from that.
    const std::filesystem::path home = std::getenv("HOME");
    const std::filesystem::path pictures = home / "Bilder";
    // A folder left by an earlier run would make the first dialog start there instead of in the
    // home folder.
    std::filesystem::remove_all(pictures);
    // The folder name is not the usual English one, so it can only come from this entry, with
    // $HOME expanded.
    const std::string userDirs = "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
    WriteBytes(std::filesystem::path(std::getenv("XDG_CONFIG_HOME")) / "user-dirs.dirs",
               Bytes(userDirs.begin(), userDirs.end()));
    std::filesystem::create_directories(dir / "trip");
    WritePicture(dir / "trip" / "a.png", 8, 8);
    ui.fileAnswers = {std::nullopt, std::nullopt, PathString(dir / "trip" / "a.png"), std::nullopt};

    layout->AddImage();
    // The entry was already there for the first dialog; only now does its folder exist, and that
    // alone moves the second dialog's start.
    std::filesystem::create_directories(pictures);
    layout->AddImage();
    layout->AddImage();
    layout->AddImage();
    ASSERT_EQ(ui.fileDialogs.size(), 4u);
    EXPECT_EQ(ui.fileDialogs[0].folder, PathString(home));
    EXPECT_EQ(ui.fileDialogs[1].folder, PathString(pictures));
    // The third dialog is asked for before its answer is known, so the chosen file's folder first
    // shows in the fourth.
    EXPECT_EQ(ui.fileDialogs[2].folder, PathString(pictures));
    EXPECT_EQ(ui.fileDialogs[3].folder, PathString(dir / "trip"));
    for (const CFileDialogRequest& request : ui.fileDialogs)
        EXPECT_TRUE(request.fileName.IsEmpty());
    EXPECT_EQ(Project().m_objects.GetSize(), 1);
}

TEST_F(EditTest, KeysReachTheShortcutsFromTheLayoutWindowAndTheToolbarOnly)
{
    AddPicture(0, 0, 50, 50);
    AddPicture(10, 10, 50, 50);
    QWidget stranger;
    // sendEvent delivers the event before it returns, so results can be checked at once and the
    // event may live on the stack.
    const auto press = [](QWidget& target, int key, Qt::KeyboardModifiers modifiers) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(&target, &event);
    };
    press(stranger, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(Selection(), std::vector<int>{});
    press(*layout, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(Selection(), (std::vector<int>{0, 1}));
    // Both pictures are still selected, so a Shift+Delete taken for Delete would empty the layout.
    press(controller->window, Qt::Key_Delete, Qt::ShiftModifier); // passes on
    EXPECT_EQ(Project().m_objects.GetSize(), 2);
    press(controller->window, Qt::Key_Delete, Qt::NoModifier);
    EXPECT_EQ(Project().m_objects.GetSize(), 0);
    // The delete is the newest step and leaves nothing to redo, so the count stays 0 and the
    // Ctrl+Z below can still undo it.
    press(*layout, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); // passes on
    EXPECT_EQ(Project().m_objects.GetSize(), 0);
    press(controller->window, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Project().m_objects.GetSize(), 2);
}

TEST_F(EditTest, ApplySettingsRegistersTheMenuHotKeyAgain)
{
    CFakeHotKeyService hotkeys;
    layout->ApplySettings();
    // The test has set no hot key yet, so this is the combination the layout starts with,
    // registered under id 1.
    EXPECT_EQ(hotkeys.registered,
              (std::map<int, CFakeHotKeyService::Combination>{{1, {MOD_CONTROL | MOD_SHIFT, 'T'}}}));
    layout->SetMenuHotKey(0);
    layout->ApplySettings(); // a word of 0 leaves none
    EXPECT_TRUE(hotkeys.registered.empty());
    hotkeys.taken.insert({MOD_ALT, 0x70});
    // The word holds the key in its high byte and the modifiers in the low one: 0x70 and MOD_ALT
    // (1) give 0x7001.
    layout->SetMenuHotKey((0x70 << 8) | MOD_ALT); // Alt+F1, held by another program
    layout->ApplySettings();
    EXPECT_TRUE(hotkeys.registered.empty());
    // A refused registration is passed over without a message.
    EXPECT_TRUE(ui.messages.empty());
}
