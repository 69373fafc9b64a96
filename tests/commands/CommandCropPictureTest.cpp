#include "commands/CommandCropPicture.h"
#include "commands/CommandManager.h"
#include "document/Project.h"
#include "platform/Picture.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

struct Shape {
    CPictureCrop crop;
    PointF center;
    SizeF size;
    bool operator==(const Shape&) const = default;
};

Shape ShapeOf(const CImageObject& object)
{
    return {object.m_crop, object.m_ptCenter, object.m_size};
}

// Two pictures of 100 x 80 pixels, the second turned and shown at half its
// size; the second is selected.
struct Layout {
    Layout()
    {
        QImage pixels(100, 80, QImage::Format_RGB32);
        pixels.fill(0xFF112233u);
        const auto picture = std::make_shared<CPicture>(pixels);
        for (int i = 0; i < 2; ++i) {
            auto* object = new CImageObject;
            object->m_pImage = picture;
            object->m_size = {100.0f / static_cast<float>(i + 1), 80.0f / static_cast<float>(i + 1)};
            object->m_ptCenter = {10.0f * static_cast<float>(i), 5.0f};
            object->m_fAngle = 30.0f * static_cast<float>(i);
            project.m_objects.Add(object);
        }
        project.m_pSelection->Add(1);
    }
    CImageObject& Second() { return *project.m_objects[1]; }
    CProject project;
};

} // namespace

// Cropping is one step that changes the crop, size and centre together;
// undo and redo give each back exactly, and select the picture.
TEST(CommandCropPictureTest, CropIsOneUndoableStep)
{
    Layout layout;
    const Shape whole = ShapeOf(layout.Second());
    CCommandManager history;
    ASSERT_TRUE(history.Execute(new CCommandCropPicture(&layout.project, 1, {10, 20, 40, 30})));
    const Shape cropped = ShapeOf(layout.Second());
    EXPECT_EQ(cropped.crop, (CPictureCrop{10, 20, 40, 30}));
    EXPECT_FLOAT_EQ(cropped.size.Width, 20.0f);
    EXPECT_FLOAT_EQ(cropped.size.Height, 15.0f);
    EXPECT_EQ(history.m_nModifyCount, 1);

    layout.project.m_pSelection->RemoveAll();
    ASSERT_TRUE(history.Undo());
    EXPECT_EQ(ShapeOf(layout.Second()), whole);
    EXPECT_EQ(layout.project.m_pSelection->GetSize(), 1);
    EXPECT_EQ((*layout.project.m_pSelection)[0], 1);
    ASSERT_TRUE(history.Redo());
    EXPECT_EQ(ShapeOf(layout.Second()), cropped);
}

// Removing the crop brings the whole picture back around the part where it
// lay, as one step of its own whose undo crops again.
TEST(CommandCropPictureTest, RemovingTheCropIsUndoable)
{
    Layout layout;
    const Shape whole = ShapeOf(layout.Second());
    CCommandManager history;
    ASSERT_TRUE(history.Execute(new CCommandCropPicture(&layout.project, 1, {10, 20, 40, 30})));
    const Shape cropped = ShapeOf(layout.Second());
    ASSERT_TRUE(history.Execute(new CCommandCropPicture(&layout.project, 1, {})));
    const Shape back = ShapeOf(layout.Second());
    EXPECT_FALSE(back.crop.IsSet());
    EXPECT_NEAR(back.size.Width, whole.size.Width, 1e-4);
    EXPECT_NEAR(back.size.Height, whole.size.Height, 1e-4);
    EXPECT_NEAR(back.center.X, whole.center.X, 1e-4);
    EXPECT_NEAR(back.center.Y, whole.center.Y, 1e-4);
    ASSERT_TRUE(history.Undo());
    EXPECT_EQ(ShapeOf(layout.Second()), cropped);
    ASSERT_TRUE(history.Undo());
    EXPECT_EQ(ShapeOf(layout.Second()), whole);
}

// A crop that shows what is shown already, the whole picture as a crop, and
// a missing picture record nothing and change nothing.
TEST(CommandCropPictureTest, DeclinesWhenNothingChanges)
{
    Layout layout;
    const Shape whole = ShapeOf(layout.Second());
    CCommandManager history;
    EXPECT_FALSE(history.Execute(new CCommandCropPicture(&layout.project, 1, {})));
    EXPECT_FALSE(history.Execute(new CCommandCropPicture(&layout.project, 1, {0, 0, 100, 80})));
    EXPECT_EQ(ShapeOf(layout.Second()), whole);
    ASSERT_TRUE(history.Execute(new CCommandCropPicture(&layout.project, 1, {1, 2, 3, 4})));
    const Shape cropped = ShapeOf(layout.Second());
    EXPECT_FALSE(history.Execute(new CCommandCropPicture(&layout.project, 1, {1, 2, 3, 4})));
    EXPECT_EQ(ShapeOf(layout.Second()), cropped);
    layout.Second().m_pImage.reset();
    EXPECT_FALSE(history.Execute(new CCommandCropPicture(&layout.project, 1, {})));
    EXPECT_EQ(history.m_listUndo.GetCount(), 1);
}
