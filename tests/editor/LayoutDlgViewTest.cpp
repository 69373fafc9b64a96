#include "LayoutWindowFixture.h"

#include "platform/VirtualKeys.h"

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
    void Mouse(QEvent::Type type, int x, int y, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        const QPointF local(x, y);
        QMouseEvent event(type, local, layout->mapToGlobal(local), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(layout.get(), &event);
    }
    void Drag(Qt::MouseButton button, int x0, int y0, int x1, int y1)
    {
        Mouse(QEvent::MouseButtonPress, x0, y0, button, button);
        Mouse(QEvent::MouseMove, (x0 + x1) / 2, (y0 + y1) / 2, Qt::NoButton, button);
        Mouse(QEvent::MouseMove, x1, y1, Qt::NoButton, button);
        Mouse(QEvent::MouseButtonRelease, x1, y1, button, Qt::NoButton);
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
