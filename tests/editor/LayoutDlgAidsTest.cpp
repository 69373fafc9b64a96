#include "LayoutWindowFixture.h"

#include "desktop/VirtualKeys.h"

#include <QActionGroup>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>

#include <chrono>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

void Send(QWidget& widget, QEvent::Type type, int x, int y, Qt::MouseButton button, Qt::MouseButtons buttons,
          Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    const QPointF local(x, y);
    QMouseEvent event(type, local, widget.mapToGlobal(local), button, buttons, modifiers);
    QApplication::sendEvent(&widget, &event);
}

struct MenuItem {
    QString text;
    bool enabled;
    bool checked;
    // One of a group of which at most one is checked, marked as a radio
    // choice.
    bool exclusive;
};

} // namespace

class LayoutAidsTest : public LayoutWindowTest {
protected:
    void Click(int x, int y, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        Send(*layout, QEvent::MouseButtonPress, x, y, Qt::LeftButton, Qt::LeftButton, m);
        Send(*layout, QEvent::MouseButtonRelease, x, y, Qt::LeftButton, Qt::NoButton, m);
    }
    void Band(int x0, int y0, int x1, int y1)
    {
        Send(*layout, QEvent::MouseButtonPress, x0, y0, Qt::LeftButton, Qt::LeftButton);
        Send(*layout, QEvent::MouseMove, x1, y1, Qt::NoButton, Qt::LeftButton);
        Send(*layout, QEvent::MouseButtonRelease, x1, y1, Qt::LeftButton, Qt::NoButton);
    }
    // Opens the context menu at the point and reads the items below the
    // separator that ends the editing items; choose, when given, is
    // triggered.
    std::vector<MenuItem> ContextMenu(int x, int y, const QString& choose = {}, const QString& submenu = {})
    {
        std::vector<MenuItem> items;
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            const QList<QAction*> actions = menu->actions();
            QAction* chosen = nullptr;
            for (qsizetype i = 7; i < actions.size(); ++i) {
                QAction* a = actions[i];
                items.push_back(
                    {a->text(), a->isEnabled(), a->isChecked(), a->actionGroup() && a->actionGroup()->isExclusive()});
                if (submenu.isEmpty() && a->text() == choose)
                    chosen = a;
                if (!submenu.isEmpty() && a->text() == submenu && a->menu()) {
                    for (QAction* inner : a->menu()->actions()) {
                        if (inner->text() == choose)
                            chosen = inner;
                    }
                }
            }
            menu->close();
            if (chosen)
                chosen->trigger();
        });
        Send(*layout, QEvent::MouseButtonPress, x, y, Qt::RightButton, Qt::RightButton);
        return items;
    }
    static const MenuItem* Find(const std::vector<MenuItem>& items, const char16_t* text)
    {
        for (const MenuItem& item : items) {
            if (item.text == QString::fromUtf16(text))
                return &item;
        }
        return nullptr;
    }
};

// Locked pictures are passed over by clicks, the rubber band and Ctrl+A;
// the context menu over one offers to unlock it.
TEST_F(LayoutAidsTest, LockedPicturesCannotBeSelectedOnTheSheet)
{
    AddPicture(0, 0, 200, 200);                         // window 300..500
    AddPicture(0, 0, 100, 100).m_aids.bLocked = true;   // 350..450, on top
    AddPicture(250, 0, 100, 100).m_aids.bLocked = true; // 600..700

    Click(400, 400);
    EXPECT_EQ(Selection(), (std::vector<int>{0})); // through the locked one
    Click(650, 400);
    EXPECT_EQ(Selection(), std::vector<int>{}); // through to empty space
    Band(250, 250, 750, 550);                   // around all three
    EXPECT_EQ(Selection(), (std::vector<int>{0}));
    EXPECT_TRUE(layout->ProcessShortcutKey('A', MOD_CONTROL));
    EXPECT_EQ(Selection(), (std::vector<int>{0}));

    const std::vector<MenuItem> menu = ContextMenu(650, 400, QString::fromUtf16(u"ロック解除"));
    ASSERT_NE(Find(menu, u"ロック解除"), nullptr);
    EXPECT_TRUE(Find(menu, u"ロック解除")->enabled);
    EXPECT_FALSE(Project().m_objects[2]->m_aids.bLocked);
    EXPECT_TRUE(Project().m_objects[1]->m_aids.bLocked);
    EXPECT_EQ(Selection(), (std::vector<int>{2}));
    EXPECT_EQ(UndoDepth(), 1); // the unlock; the click on picture 0 changed nothing

    // Over no locked picture the item is greyed.
    EXPECT_FALSE(Find(ContextMenu(650, 400), u"ロック解除")->enabled);
}

// A locked picture shows its lock mark while the pointer is where a press
// passes through it: not under a picture above that takes the press, not
// during a drag, not once the pointer has left.
TEST_F(LayoutAidsTest, TheLockMarkShowsWhereAPressPassesThroughALockedPicture)
{
    AddPicture(0, 0, 200, 200);                         // window 300..500
    AddPicture(0, 0, 100, 100).m_aids.bLocked = true;   // 350..450, on top
    AddPicture(250, 0, 100, 100).m_aids.bLocked = true; // 600..700
    AddPicture(250, 0, 40, 40);                         // 630..670, over it
    layout->RenderLayout();
    const auto mark = [&] {
        const CSheetState* shown = layout->ShownSheet();
        EXPECT_NE(shown, nullptr);
        return shown && shown->lockMark ? *shown->lockMark : -1;
    };
    const auto move = [&](int x, int y, Qt::MouseButtons buttons = Qt::NoButton) {
        Send(*layout, QEvent::MouseMove, x, y, Qt::NoButton, buttons);
        DrawQueued();
        return mark();
    };
    EXPECT_EQ(mark(), -1);
    EXPECT_EQ(move(400, 400), 1);
    // The padlock's body just inside the top-left corner, black.
    EXPECT_EQ(layout->Surface().GetPixel(350 + 6, 350 + 10), 0xFF000000u);
    EXPECT_EQ(move(610, 400), 2);
    EXPECT_EQ(move(650, 400), -1);
    EXPECT_EQ(move(50, 50), -1);
    EXPECT_NE(layout->Surface().GetPixel(350 + 6, 350 + 10), 0xFF000000u);

    EXPECT_EQ(move(400, 400), 1);
    Send(*layout, QEvent::MouseButtonPress, 400, 400, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(move(420, 400, Qt::LeftButton), -1);
    Send(*layout, QEvent::MouseButtonRelease, 420, 400, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(move(400, 400), 1);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(layout.get(), &leave);
    EXPECT_EQ(mark(), -1);
}

// A mixed selection shows a mark only where every selected picture has the
// aid; choosing the item sets it on all, as one undoable step.
TEST_F(LayoutAidsTest, MenuMarksAndSetsTheAidOfTheWholeSelection)
{
    AddPicture(-200, 0, 100, 100).m_aids.bFlipH = true; // 150..250
    AddPicture(200, 0, 100, 100);                       // 550..650
    layout->OnSelectAll();

    std::vector<MenuItem> menu = ContextMenu(600, 400, QString::fromUtf16(u"左右反転"));
    ASSERT_NE(Find(menu, u"左右反転"), nullptr);
    EXPECT_FALSE(Find(menu, u"左右反転")->checked);
    EXPECT_TRUE(Project().m_objects[0]->m_aids.bFlipH);
    EXPECT_TRUE(Project().m_objects[1]->m_aids.bFlipH);
    EXPECT_EQ(UndoDepth(), 1);
    menu = ContextMenu(600, 400);
    EXPECT_TRUE(Find(menu, u"左右反転")->checked);
    EXPECT_FALSE(Find(menu, u"上下反転")->checked);

    ContextMenu(600, 400, QStringLiteral("50%"), QString::fromUtf16(u"画像の不透明度"));
    EXPECT_EQ(Project().m_objects[0]->m_aids.nOpacity, 50);
    EXPECT_EQ(Project().m_objects[1]->m_aids.nOpacity, 50);
    ContextMenu(600, 400, QString::fromUtf16(u"4×4"), QString::fromUtf16(u"グリッド"));
    EXPECT_EQ(Project().m_objects[1]->m_aids.nGrid, 4u);
    EXPECT_EQ(UndoDepth(), 3);

    layout->UndoCommand();
    layout->UndoCommand();
    layout->UndoCommand();
    EXPECT_TRUE(Project().m_objects[0]->m_aids.bFlipH);
    EXPECT_EQ(Project().m_objects[1]->m_aids, CPictureAids{});
    layout->RedoCommand();
    EXPECT_TRUE(Project().m_objects[1]->m_aids.bFlipH);
    EXPECT_EQ(Selection(), (std::vector<int>{0, 1}));

    // With nothing selected the aids are greyed, the unlock item, the
    // view's reset, the embedding of all pictures and the capture aside.
    menu = ContextMenu(50, 50);
    for (const MenuItem& item : menu) {
        if (!item.text.isEmpty() && item.text != QString::fromUtf16(u"ロック解除") &&
            item.text != QString::fromUtf16(u"表示をリセット") &&
            item.text != QString::fromUtf16(u"すべての画像をレイアウトに埋め込む") &&
            item.text != QString::fromUtf16(u"画面から取り込む")) {
            EXPECT_FALSE(item.enabled) << item.text.toStdString();
        }
    }
}

// Grey and line view are one choice, marked as such; choosing either sets
// it for the selection, choosing the checked one takes it back.
TEST_F(LayoutAidsTest, GreyAndLineViewAreOneExclusiveChoice)
{
    AddPicture(0, 0, 100, 100);
    layout->OnSelectAll();
    const auto marks = [&] {
        const std::vector<MenuItem> menu = ContextMenu(400, 400);
        std::vector<std::pair<bool, bool>> out; // checked, exclusive
        for (const char16_t* text : {u"グレー表示", u"線画表示", u"左右反転", u"ロック"}) {
            const MenuItem* item = Find(menu, text);
            EXPECT_NE(item, nullptr);
            out.emplace_back(item && item->checked, item && item->exclusive);
        }
        return out;
    };
    using Marks = std::vector<std::pair<bool, bool>>;
    EXPECT_EQ(marks(), (Marks{{false, true}, {false, true}, {false, false}, {false, false}}));
    ContextMenu(400, 400, QString::fromUtf16(u"グレー表示"));
    EXPECT_EQ(Project().m_objects[0]->m_aids.view, PictureView::Grey);
    EXPECT_EQ(marks(), (Marks{{true, true}, {false, true}, {false, false}, {false, false}}));
    ContextMenu(400, 400, QString::fromUtf16(u"線画表示"));
    EXPECT_EQ(Project().m_objects[0]->m_aids.view, PictureView::Lines);
    EXPECT_EQ(marks(), (Marks{{false, true}, {true, true}, {false, false}, {false, false}}));
    ContextMenu(400, 400, QString::fromUtf16(u"線画表示"));
    EXPECT_EQ(Project().m_objects[0]->m_aids.view, PictureView::Normal);
    EXPECT_EQ(marks(), (Marks{{false, true}, {false, true}, {false, false}, {false, false}}));
    EXPECT_EQ(UndoDepth(), 3);
}

struct AidKeyCase {
    unsigned key;
    PictureAid aid;
    int32_t value;
};

class AidKeyTest : public LayoutAidsTest, public testing::WithParamInterface<AidKeyCase> {};

// Each key turns its aid on for the whole selection, then off again; with
// a modifier it is no shortcut.
TEST_P(AidKeyTest, TogglesTheAidOfTheSelection)
{
    const AidKeyCase& c = GetParam();
    AddPicture(0, 0, 50, 50);
    AddPicture(100, 0, 50, 50);
    layout->OnSelectAll();
    EXPECT_FALSE(layout->ProcessShortcutKey(c.key, MOD_CONTROL | MOD_ALT));
    EXPECT_TRUE(layout->ProcessShortcutKey(c.key, 0));
    for (const CImageObject* object : Project().m_objects)
        EXPECT_EQ(CCommandObjectAids::GetAid(object->m_aids, c.aid), c.value);
    EXPECT_TRUE(layout->ProcessShortcutKey(c.key, 0));
    for (const CImageObject* object : Project().m_objects)
        EXPECT_EQ(object->m_aids, CPictureAids{});
    EXPECT_EQ(UndoDepth(), 2);
}

INSTANTIATE_TEST_SUITE_P(Table, AidKeyTest,
                         testing::Values(AidKeyCase{'H', PictureAid::FlipH, 1}, AidKeyCase{'V', PictureAid::FlipV, 1},
                                         AidKeyCase{'G', PictureAid::View, 1}, AidKeyCase{'L', PictureAid::View, 2}));

// Presses less than a second apart on the same selection are one undo
// step; a longer pause, another selection or a save starts a new one.
TEST_F(LayoutAidsTest, NudgesCloseTogetherAreOneUndoStep)
{
    CImageObject& a = AddPicture(0, 0, 50, 50);
    CImageObject& b = AddPicture(100, 0, 50, 50);
    layout->OnSelectAll();
    const Clock::time_point t = Clock::now();
    layout->NudgeSelection(1, 0, t);
    layout->NudgeSelection(1, 0, t + 900ms);
    layout->NudgeSelection(0, 10, t + 1800ms);
    EXPECT_EQ(UndoDepth(), 1);
    EXPECT_EQ(a.m_ptCenter.X, 2.0f);
    EXPECT_EQ(b.m_ptCenter.Y, 10.0f);
    layout->NudgeSelection(0, -1, t + 2900ms); // 1.1 s after the last
    EXPECT_EQ(UndoDepth(), 2);
    layout->UndoCommand();
    EXPECT_EQ(a.m_ptCenter.Y, 10.0f);
    layout->UndoCommand();
    EXPECT_EQ(a.m_ptCenter.X, 0.0f);
    EXPECT_EQ(a.m_ptCenter.Y, 0.0f);
    EXPECT_EQ(b.m_ptCenter.X, 100.0f);
    EXPECT_FALSE(layout->History().IsModified());
    layout->RedoCommand();
    EXPECT_EQ(a.m_ptCenter.X, 2.0f);
    EXPECT_EQ(a.m_ptCenter.Y, 10.0f);

    // After a redo the step is closed: the next press is a new one.
    layout->NudgeSelection(1, 0, t + 3000ms);
    EXPECT_EQ(UndoDepth(), 2);
    Project().m_pSelection->RemoveAll();
    Project().m_pSelection->Add(0);
    layout->NudgeSelection(1, 0, t + 3100ms);
    EXPECT_EQ(UndoDepth(), 3);
    layout->History().ResetModifyCount(); // saved
    layout->NudgeSelection(1, 0, t + 3200ms);
    EXPECT_EQ(UndoDepth(), 4);
    EXPECT_TRUE(layout->History().IsModified());
}

TEST_F(LayoutAidsTest, ArrowKeysNudgeByOneOrTenWithShift)
{
    CImageObject& a = AddPicture(0, 0, 50, 50);
    EXPECT_FALSE(layout->ProcessShortcutKey(VK_LEFT, 0)); // nothing selected: left to the window
    layout->OnSelectAll();
    const struct {
        unsigned key;
        unsigned modifiers;
        PointF center;
    } presses[] = {
        {VK_RIGHT, 0, {1, 0}}, {VK_DOWN, MOD_SHIFT, {1, 10}}, {VK_LEFT, MOD_SHIFT, {-9, 10}}, {VK_UP, 0, {-9, 9}}};
    for (const auto& press : presses) {
        EXPECT_TRUE(layout->ProcessShortcutKey(press.key, press.modifiers));
        EXPECT_EQ(a.m_ptCenter.X, press.center.X);
        EXPECT_EQ(a.m_ptCenter.Y, press.center.Y);
    }
    EXPECT_FALSE(layout->ProcessShortcutKey(VK_UP, MOD_CONTROL));
    EXPECT_EQ(UndoDepth(), 1);
}

// The embedding items follow the aids: keeping the selected picture's bytes
// and dropping them are undoable steps, and keeping all needs no selection.
TEST_F(LayoutAidsTest, EmbeddingItemsKeepAndDropThePicturesBytes)
{
    CImageObject& first = AddPicture(0, 0, 200, 200); // window 300..500
    CImageObject& second = AddPicture(250, 0, 100, 100);
    const Bytes bytes = ReadBytes(std::filesystem::path(first.m_strPath.ToUtf8()));
    Click(400, 400);
    std::vector<MenuItem> menu = ContextMenu(400, 400, QString::fromUtf16(u"レイアウトに埋め込む"));
    ASSERT_NE(Find(menu, u"埋め込みを解除"), nullptr);
    EXPECT_FALSE(Find(menu, u"埋め込みを解除")->enabled);
    ASSERT_TRUE(first.m_pEmbedded);
    EXPECT_EQ(*first.m_pEmbedded, bytes);
    EXPECT_FALSE(second.m_pEmbedded);

    menu = ContextMenu(400, 400, QString::fromUtf16(u"埋め込みを解除"));
    EXPECT_FALSE(Find(menu, u"レイアウトに埋め込む")->enabled);
    EXPECT_FALSE(first.m_pEmbedded);
    layout->UndoCommand();
    EXPECT_TRUE(first.m_pEmbedded);
    layout->UndoCommand();
    EXPECT_FALSE(first.m_pEmbedded);

    Click(50, 50);
    menu = ContextMenu(50, 50, QString::fromUtf16(u"すべての画像をレイアウトに埋め込む"));
    EXPECT_TRUE(first.m_pEmbedded && second.m_pEmbedded);
    EXPECT_EQ(UndoDepth(), 1);
}
