#include "trace/TraceImageCache.h"

#include "document/EditGeometry.h"
#include "document/Project.h"
#include "document/ViewLevels.h"
#include "editor/LayoutRenderCache.h"
#include "editor/LayoutRenderer.h"
#include "editor/SheetComparison.h"
#include "platform/Matrix.h"
#include "platform/Surface.h"
#include "support/GuiApplication.h"
#include "trace/GrainPicture.h"
#include "trace/TraceRenderer.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

class TraceImageCacheTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureGuiApplication(); }

    void SetUp() override
    {
        const QImage::Format formats[] = {QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_Grayscale8};
        for (int i = 0; i < 12; ++i) {
            auto* object = new CImageObject;
            object->m_ptCenter = {-260.0f + 50 * i, -200.0f + 35 * i};
            object->m_size = {170.0f + 5 * i, 130.0f};
            object->m_fAngle = i % 3 == 0 ? 0.0f : 17.0f * i;
            object->m_strPath = u"/missing/写真.png";
            if (i % 5 != 4)
                object->m_pImage = Grain(150, 110, formats[i % 3], i);
            if (i % 4 == 1)
                object->m_aids.nOpacity = 50;
            project.m_objects.Add(object);
        }
        ASSERT_TRUE(sheet.Create(kWidth, kHeight));
    }
    CMatrix View() const
    {
        CMatrix view;
        ApplyLayoutView(view, project, kWidth, kHeight);
        return view;
    }
    // The editor draws its sheet, gets the levels its pictures want, draws
    // them and rests.
    void DrawAndRest()
    {
        sheetCache.Render(sheet, project, View());
        PrepareViewLevels(project, View());
        sheetCache.Render(sheet, project, View());
        images.Update(project, View(), kWidth, kHeight, sheet, sheetCache.Shown(sheet));
    }
    void ExpectLikeDrawnAnew()
    {
        CSurface plain;
        ASSERT_TRUE(plain.Create(kWidth, kHeight));
        RenderTraceImage(plain, project, View());
        CSurface copied;
        ASSERT_TRUE(copied.Create(kWidth, kHeight));
        images.CopyTo(copied);
        const CDeviation deviation = Compare(copied, plain);
        EXPECT_TRUE(Acceptable(deviation))
            << deviation.misfits << " pixels misfit, " << deviation.beyondTolerance << " beyond the tolerance";
    }

    CProject project;
    CSurface sheet;
    CLayoutRenderCache sheetCache;
    CTraceImageCache images;
};

} // namespace

// Each edit is followed by a rest; the image then looks as if drawn anew,
// whatever changed and however little of it was drawn again.
TEST_F(TraceImageCacheTest, AfterEveryEditTheImageLooksDrawnAnew)
{
    const std::vector<std::pair<const char*, std::function<void()>>> edits = {
        {"nothing yet", [] {}},
        {"a picture moved", [&] { project.m_objects[6]->m_ptCenter.X += 37.5f; }},
        {"a translucent one turned", [&] { project.m_objects[5]->m_fAngle += 11.0f; }},
        {"an opacity changed", [&] { project.m_objects[2]->m_aids.nOpacity = 30; }},
        {"a picture shown in lines", [&] { project.m_objects[8]->m_aids.view = PictureView::Lines; }},
        {"a picture brought to the front",
         [&] {
             CImageObject* object = project.m_objects[3];
             project.m_objects.RemoveAt(3);
             project.m_objects.Add(object);
         }},
        {"a picture deleted",
         [&] {
             delete project.m_objects[7];
             project.m_objects.RemoveAt(7);
         }},
        {"the zoom changed", [&] { project.m_nZoom = 80; }},
        {"a selection and nothing else",
         [&] {
             project.m_pSelection->Add(1);
             project.m_pSelection->Add(9);
         }},
    };
    for (const auto& [what, edit] : edits) {
        SCOPED_TRACE(what);
        edit();
        DrawAndRest();
        ExpectLikeDrawnAnew();
    }
}

// Entering trace mode without a rest since the last edit, or with a sheet
// that no longer shows the layout, still shows the layout as it is.
TEST_F(TraceImageCacheTest, AnUpdateWithoutARestOrWithAStrangeSheetLooksDrawnAnew)
{
    DrawAndRest();
    project.m_objects[4]->m_ptCenter.Y -= 60.0f;
    project.m_objects[10]->m_size.Width *= 1.5f;
    images.Update(project, View(), kWidth, kHeight, sheet, nullptr);
    ExpectLikeDrawnAnew();
    for (int y = 0; y < kHeight; ++y)
        sheet.GetRow(y)[300] = 0xFF00FF00u;
    project.m_nZoom = 120;
    images.Update(project, View(), kWidth, kHeight, sheet, sheetCache.Shown(sheet));
    ExpectLikeDrawnAnew();
}

// A rest draws a part at a time; edits between the parts, and the sheet
// showing other pictures meanwhile, still end in the layout as it is.
TEST_F(TraceImageCacheTest, UpdatesInPartsWithEditsBetweenEndLikeDrawnAnew)
{
    const int64_t part = kWidth * kHeight / 7;
    sheetCache.Render(sheet, project, View());
    EXPECT_FALSE(images.Update(project, View(), kWidth, kHeight, sheet, sheetCache.Shown(sheet), part));
    EXPECT_FALSE(images.Update(project, View(), kWidth, kHeight, sheet, sheetCache.Shown(sheet), part));
    project.m_objects[3]->m_ptCenter.Y += 150.0f;
    project.m_objects[9]->m_aids.nOpacity = 40;
    int parts = 0;
    while (!images.Update(project, View(), kWidth, kHeight, sheet, sheetCache.Shown(sheet), part)) {
        ASSERT_LT(++parts, 20);
        if (parts == 2)
            sheetCache.Render(sheet, project, View());
    }
    ExpectLikeDrawnAnew();
    EXPECT_TRUE(images.Update(project, View(), kWidth, kHeight, sheet, sheetCache.Shown(sheet), part));
}

// The rest never waits for a picture's grey or line level: it draws what
// the editor shows meanwhile, and the picture again once the level is there.
TEST_F(TraceImageCacheTest, AnUpdateTakesTheLevelsThereAndDrawsAgainOnceOthersCome)
{
    CImageObject& lines = *project.m_objects[8];
    lines.m_aids.view = PictureView::Lines;
    sheetCache.Render(sheet, project, View());
    images.Update(project, View(), kWidth, kHeight, sheet, sheetCache.Shown(sheet));
    EXPECT_FALSE(lines.IsViewLevelReady(View()));
    PrepareViewLevels(project, View());
    ASSERT_TRUE(lines.IsViewLevelReady(View()));
    images.Update(project, View(), kWidth, kHeight, sheet, sheetCache.Shown(sheet));
    ExpectLikeDrawnAnew();
}

TEST_F(TraceImageCacheTest, ATargetOfAnotherSizeIsCleared)
{
    DrawAndRest();
    CSurface other;
    ASSERT_TRUE(other.Create(20, 10));
    other.Image().fill(0xFF123456u);
    images.CopyTo(other);
    EXPECT_EQ(other.GetPixel(0, 0), 0u);
    EXPECT_EQ(other.GetPixel(19, 9), 0u);
}
