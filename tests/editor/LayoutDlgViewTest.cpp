#include "LayoutWindowFixture.h"

#include "desktop/VirtualKeys.h"

#include <QClipboard>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>

namespace fs = std::filesystem;

// The offscreen window is 800 x 800: pictures larger than 720 on the screen
// arrive fitted into 720 x 720.
class ViewTest : public LayoutWindowTest {
protected:
    void Drag(Qt::MouseButton button, int x0, int y0, int x1, int y1)
    {
        SendMouse(QEvent::MouseButtonPress, x0, y0, button, button);
        SendMouse(QEvent::MouseMove, (x0 + x1) / 2, (y0 + y1) / 2, Qt::NoButton, button);
        SendMouse(QEvent::MouseMove, x1, y1, Qt::NoButton, button);
        SendMouse(QEvent::MouseButtonRelease, x1, y1, button, Qt::NoButton);
    }
    void Key(QEvent::Type type, Qt::Key key)
    {
        QKeyEvent event(type, key, Qt::NoModifier);
        QApplication::sendEvent(layout.get(), &event);
    }
    void Wheel(QPoint angle, Qt::KeyboardModifiers modifiers, QPoint pixels = {})
    {
        QWheelEvent event(QPointF(300, 300), layout->mapToGlobal(QPointF(300, 300)), pixels, angle, Qt::NoButton,
                          modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(layout.get(), &event);
    }
    void Drop(const std::vector<fs::path>& pictures, int x, int y)
    {
        QMimeData data;
        QList<QUrl> urls;
        for (const fs::path& picture : pictures)
            urls.push_back(QUrl::fromLocalFile(QString::fromStdString(picture.string())));
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(x, y), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(layout.get(), &enter);
        QDropEvent drop(QPointF(x, y), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(layout.get(), &drop);
        QCoreApplication::processEvents();
    }
    // The view changed and nothing else: no step, no modified mark.
    void ExpectNoChangeOfTheLayout()
    {
        EXPECT_EQ(UndoDepth(), 0);
        EXPECT_FALSE(layout->History().IsModified());
        EXPECT_EQ(controller->titles, 0);
    }
    fs::path Picture(const std::string& name, int w, int h)
    {
        WritePicture(dir / name, w, h);
        return dir / name;
    }
};

TEST_F(ViewTest, LargePicturesArriveFittedAndInsideFromEveryPathSmallOnesAsBefore)
{
    // Dropped near the bottom-right corner: 2000 x 1500 becomes 720 x 540
    // and moves in until its corner meets the window's.
    Drop({Picture("photo.png", 2000, 1500)}, 790, 795);
    ASSERT_EQ(Project().m_objects.GetSize(), 1);
    EXPECT_EQ(Project().m_objects[0]->m_size, (SizeF{720, 540}));
    EXPECT_EQ(Project().m_objects[0]->m_ptCenter, (PointF{40, 130}));

    // The add dialog puts it at the middle; at 200 % it is fitted all the
    // same, and a small one keeps its pixel size at the layout origin.
    Project().m_nZoom = 200;
    ui.fileAnswers = {PathString(dir / "photo.png")};
    layout->AddImage();
    ASSERT_EQ(Project().m_objects.GetSize(), 2);
    EXPECT_EQ(Project().m_objects[1]->m_size, (SizeF{360, 270}));
    EXPECT_EQ(Project().m_objects[1]->m_ptCenter, (PointF{0, 0}));
    Project().m_nZoom = 100;
    ui.fileAnswers = {PathString(Picture("small.png", 720, 100))};
    layout->AddImage();
    EXPECT_EQ(Project().m_objects[2]->m_size, (SizeF{720, 100}));
    EXPECT_EQ(Project().m_objects[2]->m_ptCenter, (PointF{0, 0}));

    // A cascade: each picture by the same rule; near the right edge both
    // are pushed in, one below the other.
    Drop({dir / "photo.png", dir / "small.png"}, 780, 300);
    ASSERT_EQ(Project().m_objects.GetSize(), 5);
    EXPECT_EQ(Project().m_objects[3]->m_ptCenter, (PointF{800 - 360 - 400, -100}));
    EXPECT_EQ(Project().m_objects[4]->m_ptCenter, (PointF{800 - 360 - 400, -76}));
    EXPECT_EQ(Project().m_objects[4]->m_size, (SizeF{720, 100}));
    ui.multiFileAnswers = {{PathString(dir / "photo.png"), PathString(dir / "photo.png")}};
    Project().m_ptOffset = {-300, 0}; // the window's middle is the layout point (300, 0)
    layout->AddImage();
    ASSERT_EQ(Project().m_objects.GetSize(), 7);
    EXPECT_EQ(Project().m_objects[5]->m_ptCenter, (PointF{300, 0}));
    EXPECT_EQ(Project().m_objects[6]->m_ptCenter, (PointF{324, 24}));
    EXPECT_EQ(Project().m_objects[6]->m_size, (SizeF{720, 540}));

    // Back to its natural size on demand; undo takes the adds back whole.
    layout->OnResetSize();
    EXPECT_EQ(Project().m_objects[6]->m_size, (SizeF{2000, 1500}));
    while (layout->History().CanUndo())
        layout->UndoCommand();
    EXPECT_EQ(Project().m_objects.GetSize(), 0);
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(ViewTest, MiddleDragAndSpaceDragMoveTheViewNotThePictures)
{
    CImageObject& picture = AddPicture(0, 0, 200, 200);
    Drag(Qt::MiddleButton, 400, 400, 450, 370);
    EXPECT_EQ(Project().m_ptOffset, (PointF{50, -30}));
    EXPECT_EQ(picture.m_ptCenter, (PointF{0, 0}));
    EXPECT_TRUE(Selection().empty());

    Key(QEvent::KeyPress, Qt::Key_Space);
    Drag(Qt::LeftButton, 450, 370, 350, 380);
    EXPECT_EQ(Project().m_ptOffset, (PointF{-50, -20}));
    EXPECT_EQ(picture.m_ptCenter, (PointF{0, 0}));
    ExpectNoChangeOfTheLayout();

    // Without Space the left button moves the picture again.
    Key(QEvent::KeyRelease, Qt::Key_Space);
    Drag(Qt::LeftButton, 350, 380, 360, 390);
    EXPECT_EQ(picture.m_ptCenter, (PointF{10, 10}));
    EXPECT_EQ(Project().m_ptOffset, (PointF{-50, -20}));
    EXPECT_EQ(UndoDepth(), 1);
}

TEST_F(ViewTest, TheWheelPansUpAndDownWithShiftSidewaysWithCtrlItZooms)
{
    struct Case {
        QPoint angle;
        Qt::KeyboardModifiers modifiers;
        QPoint pixels;
        PointF offset;
    };
    // A notch moves 60 pixels; a touchpad's pixels count as they are.
    const Case cases[] = {
        {{0, 120}, Qt::NoModifier, {}, {0, 60}},
        {{0, -240}, Qt::NoModifier, {}, {0, -120}},
        {{0, 120}, Qt::ShiftModifier, {}, {60, 0}},
        {{0, -60}, Qt::ShiftModifier, {}, {-30, 0}},
        {{120, 0}, Qt::NoModifier, {}, {60, 0}},
        {{120, 0}, Qt::ShiftModifier, {}, {60, 0}},
        {{0, 120}, Qt::NoModifier, {7, -13}, {7, -13}},
        {{0, 120}, Qt::AltModifier, {}, {0, 0}},
        {{0, 120}, Qt::ControlModifier | Qt::ShiftModifier, {}, {0, 0}},
    };
    for (const Case& c : cases) {
        Project().m_ptOffset = {0, 0};
        Wheel(c.angle, c.modifiers, c.pixels);
        EXPECT_EQ(Project().m_ptOffset, c.offset) << c.angle.x() << "," << c.angle.y() << " " << c.modifiers;
        EXPECT_EQ(Project().m_nZoom, 100);
    }
    EXPECT_EQ(controller->controls, 0);

    // Ctrl zooms, from 10 % to 800 %, the toolbar told every time.
    Wheel({0, 120}, Qt::ControlModifier);
    EXPECT_EQ(Project().m_nZoom, 120);
    Wheel({0, -120 * 40}, Qt::ControlModifier);
    EXPECT_EQ(Project().m_nZoom, 10);
    Wheel({0, 120 * 40}, Qt::ControlModifier);
    EXPECT_EQ(Project().m_nZoom, 800);
    EXPECT_EQ(controller->controls, 3);
    ExpectNoChangeOfTheLayout();
}

TEST_F(ViewTest, HomeAndTheMenusResetPutZoom100AndTheViewBack)
{
    AddPicture(0, 0, 100, 100);
    const auto reset = [&](const std::function<void()>& how) {
        Project().m_nZoom = 25;
        Project().m_ptOffset = {120, -80};
        const int controls = controller->controls;
        how();
        EXPECT_EQ(Project().m_nZoom, 100);
        EXPECT_EQ(Project().m_ptOffset, (PointF{0, 0}));
        EXPECT_EQ(controller->controls, controls + 1);
    };
    reset([&] { EXPECT_TRUE(layout->ProcessShortcutKey(VK_HOME, 0)); });
    reset([&] {
        QTimer::singleShot(0, [] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            // It follows the other added items, after their separator.
            const QList<QAction*> actions = menu->actions();
            ASSERT_GE(actions.size(), 10);
            EXPECT_TRUE(actions[6]->isSeparator());
            QAction* item = actions[9];
            EXPECT_EQ(item->text(), QString::fromUtf16(u"表示をリセット"));
            EXPECT_TRUE(item->isEnabled());
            menu->setActiveAction(item);
            QTest::keyClick(menu, Qt::Key_Return);
        });
        SendMouse(QEvent::MouseButtonPress, 700, 700, Qt::RightButton, Qt::RightButton);
    });
    // Home with a modifier is no shortcut.
    EXPECT_FALSE(layout->ProcessShortcutKey(VK_HOME, MOD_SHIFT));
    ExpectNoChangeOfTheLayout();
}
