#include "LayoutWindowFixture.h"

#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>

namespace {

void Send(QWidget& widget, QEvent::Type type, int x, int y, Qt::MouseButton button, Qt::MouseButtons buttons,
          Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    const QPointF local(x, y);
    QMouseEvent event(type, local, widget.mapToGlobal(local), button, buttons, modifiers);
    QApplication::sendEvent(&widget, &event);
}

} // namespace

class MouseTest : public LayoutWindowTest {
protected:
    void Press(int x, int y, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        Send(*layout, QEvent::MouseButtonPress, x, y, Qt::LeftButton, Qt::LeftButton, m);
    }
    void Move(int x, int y, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        Send(*layout, QEvent::MouseMove, x, y, Qt::NoButton, Qt::LeftButton, m);
    }
    void Release(int x, int y) { Send(*layout, QEvent::MouseButtonRelease, x, y, Qt::LeftButton, Qt::NoButton); }
    void Click(int x, int y, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        Press(x, y, m);
        Release(x, y);
    }
    void Drag(int x0, int y0, int x1, int y1, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        Press(x0, y0, m);
        Move((x0 + x1) / 2, (y0 + y1) / 2, m);
        Move(x1, y1, m);
        Release(x1, y1);
    }
};

TEST_F(MouseTest, SelectionRules)
{
    AddPicture(-200, 0, 100, 100); // window 350..450 x 350..450 shifted left: 150..250
    AddPicture(200, 0, 100, 100);  // 550..650

    Click(200, 400);
    EXPECT_EQ(Selection(), (std::vector<int>{0}));
    Click(600, 400, Qt::ShiftModifier);
    EXPECT_EQ(Selection(), (std::vector<int>{0, 1}));
    Click(200, 400, Qt::ControlModifier); // toggles off
    EXPECT_EQ(Selection(), (std::vector<int>{1}));
    Click(200, 400, Qt::ShiftModifier);
    EXPECT_EQ(Selection(), (std::vector<int>{1, 0}));
    Click(50, 50); // empty space clears and selects nothing
    EXPECT_EQ(Selection(), std::vector<int>{});
    EXPECT_EQ(UndoDepth(), 0); // neither the plain click nor toggling is a change

    // Shift-click on a handle removes the handle's object.
    Click(600, 400);
    Click(550, 350, Qt::ShiftModifier);
    EXPECT_EQ(Selection(), std::vector<int>{});
}

TEST_F(MouseTest, EveryDragKindEndsInOneUndoStep)
{
    CImageObject& o = AddPicture(0, 0, 100, 100); // window 350..450

    Drag(400, 400, 430, 380); // body: move
    EXPECT_EQ(UndoDepth(), 1);
    EXPECT_EQ(o.m_ptCenter.X, 30.0f);
    EXPECT_EQ(o.m_ptCenter.Y, -20.0f);

    Drag(480, 430, 500, 450); // bottom-right corner: resize keeping the aspect
    EXPECT_EQ(UndoDepth(), 2);
    EXPECT_EQ(o.m_size.Width, 120.0f);
    EXPECT_EQ(o.m_size.Height, 120.0f);

    // Rotate handle: 24 px above the middle of the top edge.
    // The object is now 120 x 120 about (440, 390): the handle is at (440, 306).
    Drag(440, 306, 240, 390);
    EXPECT_EQ(UndoDepth(), 3);
    EXPECT_NEAR(o.m_fAngle, 90.0f, 0.5f);

    layout->UndoCommand();
    EXPECT_EQ(o.m_fAngle, 0.0f);
    layout->UndoCommand();
    EXPECT_EQ(o.m_size.Width, 100.0f);
    layout->UndoCommand();
    EXPECT_EQ(o.m_ptCenter.X, 0.0f);

    Click(400, 400); // a press without moving changes nothing
    EXPECT_EQ(UndoDepth(), 0);
}

// A press and release that changes nothing is no command: no undo step, and
// the change counter stays where it was (here 1, as for a restored layout).
// A turn or a resize that comes back to where it was pressed changes
// nothing either, also when the handle was grabbed off its centre; one that
// ends elsewhere is one step.
TEST_F(MouseTest, ADragThatChangesNothingIsNoStep)
{
    CImageObject& o = AddPicture(0, 0, 100, 100); // window 350..450
    layout->History().IncrementModifyCount();
    Click(400, 400);
    EXPECT_EQ(Selection(), std::vector<int>{0});
    struct Case {
        const char* what;
        int x, y;   // pressed
        int mx, my; // moved through
    };
    const Case cases[] = {
        {"body", 400, 400, 460, 420},
        {"rotate handle, off its centre", 402, 327, 480, 400},
        {"corner handle, off its centre", 452, 452, 500, 520},
        {"edge handle", 450, 400, 380, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Press(c.x, c.y);
        Move(c.mx, c.my);
        EXPECT_FALSE(o.m_ptCenter == PointF{} && o.m_size == (SizeF{100, 100}) && o.m_fAngle == 0.0f);
        Move(c.x, c.y);
        Release(c.x, c.y);
        EXPECT_EQ(o.m_ptCenter, PointF{});
        EXPECT_EQ(o.m_size, (SizeF{100, 100}));
        EXPECT_EQ(o.m_fAngle, 0.0f);
        EXPECT_EQ(UndoDepth(), 0);
        EXPECT_EQ(layout->History().m_nModifyCount, 1);
    }
    Drag(452, 452, 500, 520);
    EXPECT_EQ(UndoDepth(), 1);
    EXPECT_EQ(layout->History().m_nModifyCount, 2);
}

TEST_F(MouseTest, ShiftIsReadAtEveryStep)
{
    CImageObject& o = AddPicture(0, 0, 100, 100);
    Click(400, 400); // handles belong to selected objects only
    Press(400, 326); // rotate handle
    Move(420, 326, Qt::ShiftModifier);
    EXPECT_EQ(o.m_fAngle, 360.0f); // -15 snapped
    Move(460, 330);
    EXPECT_LT(o.m_fAngle, -10.0f);
    Release(460, 330);
}

TEST_F(MouseTest, RubberBandSelectsWhatLiesWhollyInside)
{
    AddPicture(-200, 0, 100, 100);
    AddPicture(0, 0, 100, 100, 45.0f); // turned corners reach 400 +- 71
    AddPicture(200, 0, 100, 100);
    Drag(100, 300, 465, 500); // covers the first, and the second only unturned
    EXPECT_EQ(Selection(), (std::vector<int>{0}));
    Drag(700, 280, 100, 520); // from the other corner: all three, ascending
    EXPECT_EQ(Selection(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(UndoDepth(), 0);
    Click(50, 50); // no area: nothing
    EXPECT_EQ(Selection(), std::vector<int>{});
}

TEST_F(MouseTest, ADragWhoseReleaseIsLostIsStillRecorded)
{
    CImageObject& o = AddPicture(0, 0, 100, 100);
    Press(400, 400);
    Move(450, 400);
    // Another window took the button's release; the next move comes without it.
    Send(*layout, QEvent::MouseMove, 460, 400, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(o.m_ptCenter.X, 50.0f);
    EXPECT_EQ(UndoDepth(), 1);
    EXPECT_TRUE(layout->History().IsModified());

    Press(400 + 50, 400);
    Move(400 + 60, 400);
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(layout.get(), &deactivate);
    EXPECT_EQ(UndoDepth(), 2);
    layout->UndoCommand();
    EXPECT_EQ(o.m_ptCenter.X, 50.0f);
}

TEST_F(MouseTest, ContextMenuTextsAndGreying)
{
    AddPicture(-200, 0, 100, 100);
    AddPicture(200, 0, 100, 100);
    struct Case {
        int x, y;
        bool remove, front, back;
        std::vector<int> selection;
    };
    const Case cases[] = {
        {50, 50, false, false, false, {}},  // empty space
        {600, 400, true, false, true, {1}}, // the topmost object
        {200, 400, true, true, false, {0}}, // the object at index 0
    };
    for (const Case& c : cases) {
        QStringList texts;
        std::vector<bool> enabled;
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            for (QAction* a : menu->actions()) {
                texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
                enabled.push_back(a->isEnabled());
            }
            menu->close();
        });
        Send(*layout, QEvent::MouseButtonPress, c.x, c.y, Qt::RightButton, Qt::RightButton);
        // The pictures' size items, then the tracing aids, each after a separator.
        EXPECT_EQ(
            texts.mid(0, 9),
            (QStringList{QString::fromUtf16(u"削除(&D)\tDelete"), "-", QString::fromUtf16(u"すべて選択(&A)\tCtrl+A"),
                         "-", QString::fromUtf16(u"最前面へ移動(&F)"), QString::fromUtf16(u"最背面へ移動(&B)"), "-",
                         QString::fromUtf16(u"画面に合わせる"), QString::fromUtf16(u"元のサイズに戻す")}));
        ASSERT_GE(enabled.size(), 9u);
        EXPECT_EQ(enabled[7], c.remove); // the pictures' size needs a selection, as delete does
        EXPECT_EQ(enabled[8], c.remove);
        EXPECT_EQ(enabled[0], c.remove);
        EXPECT_TRUE(enabled[2]);
        EXPECT_EQ(enabled[4], c.front);
        EXPECT_EQ(enabled[5], c.back);
        EXPECT_EQ(Selection(), c.selection);
    }
    // Two selected: both moves greyed; choosing an item runs it.
    layout->OnSelectAll();
    QTimer::singleShot(0, [] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        EXPECT_FALSE(menu->actions()[4]->isEnabled());
        EXPECT_FALSE(menu->actions()[5]->isEnabled());
        QTest::keyClick(menu, Qt::Key_D); // the mnemonic of delete
    });
    Send(*layout, QEvent::MouseButtonPress, 600, 400, Qt::RightButton, Qt::RightButton);
    EXPECT_EQ(Project().m_objects.GetSize(), 0);
}

TEST_F(MouseTest, RightPressDuringALeftDragDoesNothing)
{
    CImageObject& o = AddPicture(0, 0, 100, 100);
    Press(400, 400);
    Send(*layout, QEvent::MouseButtonPress, 600, 600, Qt::RightButton, Qt::LeftButton | Qt::RightButton);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    Move(410, 400);
    Release(410, 400);
    EXPECT_EQ(o.m_ptCenter.X, 10.0f);
}
