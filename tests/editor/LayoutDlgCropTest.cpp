#include "LayoutWindowFixture.h"

#include "document/CropGeometry.h"
#include "document/EditGeometry.h"
#include "platform/Matrix.h"

#include <cmath>

namespace {

const QString kCrop = QString::fromUtf16(u"トリミング");
const QString kUncrop = QString::fromUtf16(u"トリミング解除");

Point Rounded(PointF p)
{
    return {static_cast<int32_t>(std::lround(p.X)), static_cast<int32_t>(std::lround(p.Y))};
}

// The point a share of the way from one point to another.
Point Between(PointF from, PointF to, float share)
{
    return Rounded({from.X + (to.X - from.X) * share, from.Y + (to.Y - from.Y) * share});
}

} // namespace

class LayoutCropTest : public LayoutWindowTest {
protected:
    CMatrix View()
    {
        CMatrix view;
        layout->ApplyViewTransform(view);
        return view;
    }
    // The crop's handle points in the window while crop mode runs.
    std::array<PointF, 8> CropHandles()
    {
        std::array<PointF, 8> points{};
        const CCropMode& mode = *layout->CropMode();
        GetCropHandlePoints(*Project().m_objects[mode.index], View(), mode.crop, points.data());
        return points;
    }
    void Drag(Point from, Point to)
    {
        SendMouse(QEvent::MouseButtonPress, from.X, from.Y, Qt::LeftButton, Qt::LeftButton);
        SendMouse(QEvent::MouseMove, (from.X + to.X) / 2, (from.Y + to.Y) / 2, Qt::NoButton, Qt::LeftButton);
        SendMouse(QEvent::MouseMove, to.X, to.Y, Qt::NoButton, Qt::LeftButton);
        SendMouse(QEvent::MouseButtonRelease, to.X, to.Y, Qt::LeftButton, Qt::NoButton);
    }
    // Crop mode on the picture at the window point, from its context menu.
    void BeginCropAt(int x, int y)
    {
        const std::vector<QString> texts = ContextMenu(x, y, kCrop);
        ASSERT_NE(std::find(texts.begin(), texts.end(), kCrop), texts.end());
        ASSERT_TRUE(layout->CropMode().has_value());
    }
    // Its right edge in by a fifth, its top edge down by a sixth of the
    // crop, as the picture's own axes have them.
    void DragRightAndTopEdges()
    {
        std::array<PointF, 8> h = CropHandles();
        Drag(Rounded(h[kHandleRight]), Between(h[kHandleRight], h[kHandleLeft], 0.2f));
        h = CropHandles();
        Drag(Rounded(h[kHandleTop]), Between(h[kHandleTop], h[kHandleBottom], 1.0f / 6.0f));
    }
};

// On a turned and mirrored picture the drags move the edges that show on
// the screen's side of it, in its own axes; nothing is recorded until Enter
// applies the crop as one step, with the part shown where crop mode showed
// it; undo and redo take it back and forth.
TEST_F(LayoutCropTest, DragsOnATurnedMirroredPictureApplyAsOneStep)
{
    CImageObject& picture = AddPicture(0, 0, 100, 60, 90.0f);
    picture.m_aids.bFlipH = true;
    const PointF centre = picture.m_ptCenter;
    BeginCropAt(400, 400);
    EXPECT_EQ(layout->CropMode()->crop, (CPictureCrop{0, 0, 100, 60}));

    DragRightAndTopEdges();
    // Mirrored across: the right edge on the screen is the picture's left.
    EXPECT_EQ(layout->CropMode()->crop, (CPictureCrop{20, 10, 80, 50}));
    EXPECT_EQ(UndoDepth(), 0);
    EXPECT_FALSE(picture.m_crop.IsSet());
    const std::array<PointF, 8> shown = CropHandles();

    QTest::keyClick(layout.get(), Qt::Key_Return);
    EXPECT_FALSE(layout->CropMode().has_value());
    EXPECT_EQ(picture.m_crop, (CPictureCrop{20, 10, 80, 50}));
    EXPECT_EQ(UndoDepth(), 1);
    EXPECT_TRUE(layout->History().IsModified());
    PointF handles[kHandleCount];
    picture.GetHandlePoints(View(), handles);
    for (int k = kHandleTopLeft; k <= kHandleLeft; ++k) {
        EXPECT_NEAR(handles[k].X, shown[static_cast<size_t>(k)].X, 0.01) << k;
        EXPECT_NEAR(handles[k].Y, shown[static_cast<size_t>(k)].Y, 0.01) << k;
    }

    layout->UndoCommand();
    EXPECT_FALSE(picture.m_crop.IsSet());
    EXPECT_EQ(picture.m_ptCenter, centre);
    EXPECT_EQ(picture.m_size.Width, 100.0f);
    layout->RedoCommand();
    EXPECT_EQ(picture.m_crop, (CPictureCrop{20, 10, 80, 50}));
}

// Escape leaves crop mode with nothing changed; a click off the crop
// applies it and does nothing else; undo in crop mode ends it first.
TEST_F(LayoutCropTest, EscapeCancelsAndAClickOutsideApplies)
{
    CImageObject& picture = AddPicture(0, 0, 100, 60);
    BeginCropAt(400, 400);
    DragRightAndTopEdges();
    QTest::keyClick(layout.get(), Qt::Key_Escape);
    EXPECT_FALSE(layout->CropMode().has_value());
    EXPECT_FALSE(picture.m_crop.IsSet());
    EXPECT_EQ(UndoDepth(), 0);

    BeginCropAt(400, 400);
    DragRightAndTopEdges();
    // A press off the crop, inside the picture's part cropped away.
    SendMouse(QEvent::MouseButtonPress, 445, 400, Qt::LeftButton, Qt::LeftButton);
    SendMouse(QEvent::MouseButtonRelease, 445, 400, Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(layout->CropMode().has_value());
    EXPECT_EQ(picture.m_crop, (CPictureCrop{0, 10, 80, 50}));
    EXPECT_EQ(UndoDepth(), 1);
    EXPECT_EQ(Selection(), (std::vector<int>{0}));

    BeginCropAt(390, 405);
    layout->UndoCommand();
    EXPECT_FALSE(layout->CropMode().has_value());
    EXPECT_FALSE(picture.m_crop.IsSet());
}

// "トリミング解除" shows the whole picture again around the part, as a step
// of its own; the crop items need one selected picture with its pixels.
TEST_F(LayoutCropTest, UncropIsAStepAndTheItemsNeedOnePicture)
{
    CImageObject& picture = AddPicture(0, 0, 100, 60, 30.0f);
    ASSERT_TRUE(SetCropInPlace(picture, {10, 10, 50, 30}));
    const PointF croppedCentre = picture.m_ptCenter;
    ContextMenu(static_cast<int>(400 + croppedCentre.X), static_cast<int>(400 + croppedCentre.Y), kUncrop);
    EXPECT_FALSE(picture.m_crop.IsSet());
    EXPECT_NEAR(picture.m_ptCenter.X, 0.0f, 1e-3);
    EXPECT_NEAR(picture.m_ptCenter.Y, 0.0f, 1e-3);
    EXPECT_EQ(UndoDepth(), 1);
    layout->UndoCommand();
    EXPECT_EQ(picture.m_crop, (CPictureCrop{10, 10, 50, 30}));
    EXPECT_EQ(picture.m_ptCenter, croppedCentre);

    // Two selected, or a missing picture: no crop mode.
    AddPicture(200, 0, 20, 20);
    Project().m_pSelection->RemoveAll();
    Project().m_pSelection->Add(0);
    Project().m_pSelection->Add(1);
    layout->BeginCrop();
    EXPECT_FALSE(layout->CropMode().has_value());
    picture.m_pImage.reset();
    Project().m_pSelection->RemoveAt(1);
    layout->BeginCrop();
    EXPECT_FALSE(layout->CropMode().has_value());
    layout->UncropSelected();
    EXPECT_EQ(picture.m_crop, (CPictureCrop{10, 10, 50, 30}));
}
