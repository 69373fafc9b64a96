/*
 * Checks the overlay that RenderTraceImage draws, mostly by reading it back pixel by pixel: an
 * empty background, colours premultiplied by truncation, and pictures in the places where the
 * editor's own drawing puts them. Tests on the fixture fill its project through Add and draw into
 * its surface through Trace, and the view is worked out from the project's state at that moment.
 * The tests that reuse the editor's sheet first render it through a CLayoutRenderCache and then
 * hand the sheet and the cache's Shown result to RenderTraceImage. Their reference is an overlay
 * drawn without a sheet.
 */
#include "trace/TraceRenderer.h"

#include "document/EditGeometry.h"
#include "document/Project.h"
#include "editor/LayoutRenderCache.h"
#include "editor/LayoutRenderer.h"
#include "editor/SheetComparison.h"
#include "platform/Graphics.h"
#include "platform/Matrix.h"
#include "platform/Picture.h"
#include "platform/PictureDecoding.h"
#include "platform/Surface.h"
#include "support/GuiApplication.h"
#include "support/TestFiles.h"
#include "trace/GrainPicture.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cstdlib>
#include <memory>

namespace {

class TraceRendererTest : public ::testing::Test {
protected:
    // Runs once before the first test of this fixture; the PremultiplySurface tests don't use the
    // fixture and so do without it.
    static void SetUpTestSuite() { EnsureGuiApplication(); }

    // Objects are numbered in the order they are added, which is how tests address them in the
    // selection and in m_objects. A null picture makes an object without an image. The returned
    // reference lets a test set further fields, such as the lock.
    CImageObject& Add(float cx, float cy, float w, float h, float angle, std::shared_ptr<const CPicture> picture)
    {
        auto* object = new CImageObject;
        object->m_ptCenter = {cx, cy};
        object->m_size = {w, h};
        object->m_fAngle = angle;
        object->m_strPath = u"/missing/写真.png";
        object->m_pImage = std::move(picture);
        project.m_objects.Add(object);
        return *object;
    }
    // The fill value is stored as it stands, with straight alpha. Since all pixels are equal,
    // stretching the 8 by 6 image to any object size leaves the colour inside unchanged.
    static std::unique_ptr<CPicture> Solid(uint32_t argb)
    {
        QImage image(8, 6, QImage::Format_ARGB32);
        image.fill(argb);
        return std::make_unique<CPicture>(image);
    }
    // Worked out anew on each call, so a change of zoom or offset counts from the next call on.
    CMatrix View(int width, int height) const
    {
        CMatrix view;
        ApplyLayoutView(view, project, width, height);
        return view;
    }
    // A failed ASSERT leaves only this helper, not the test that called it.
    void Trace(int width, int height)
    {
        ASSERT_TRUE(surface.Create(width, height));
        RenderTraceImage(surface, project, View(width, height));
    }

    CProject project;
    CSurface surface;
};

} // namespace

TEST_F(TraceRendererTest, NothingButThePicturesIsDrawnAndTheRestIsFullyTransparent)
{
    Trace(120, 80);
    for (int y = 0; y < 80; ++y) {
        for (int x = 0; x < 120; ++x)
            ASSERT_EQ(surface.GetPixel(x, y), 0u) << x << "," << y;
    }
    // A selected picture: no cross through the origin, no frame or handles.
    Add(20, 0, 20, 20, 0, Solid(0xFF3366CC));
    // Selected by index: 0 is the picture just added.
    project.m_pSelection->Add(0);
    Trace(120, 80);
    // The origin lies at (60, 40), so the picture covers 70 to 89 across and 30 to 49 down. The
    // first three points lie on the axes and the origin, where a cross would show; (80, 29) is
    // just above the top edge, where a frame would.
    EXPECT_EQ(surface.GetPixel(60, 10), 0u);
    EXPECT_EQ(surface.GetPixel(10, 40), 0u);
    EXPECT_EQ(surface.GetPixel(60, 40), 0u);
    EXPECT_EQ(surface.GetPixel(80, 29), 0u);
    EXPECT_EQ(surface.GetPixel(80, 40), 0xFF3366CCu);
}

TEST_F(TraceRendererTest, HalfTransparentPixelsOfAPngArePremultipliedWithTruncation)
{
    // The picture goes through a real file because PNG stores straight alpha, so the colours reach
    // the renderer not yet multiplied.
    TempDir dir;
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(qRgba(200, 101, 33, 128));
    ASSERT_TRUE(image.save(QString::fromStdString((dir / "half.png").string())));
    std::shared_ptr<const CPicture> picture = DecodePicture(PathString(dir / "half.png"));
    ASSERT_NE(picture, nullptr);
    Add(0, 0, 4, 4, 0, std::move(picture));
    Trace(20, 20);
    // 200 * 128 / 255 = 100.4, 101 * 128 / 255 = 50.7, 33 * 128 / 255 = 16.6.
    EXPECT_EQ(surface.GetPixel(8, 8), 0x80643210u);
    EXPECT_EQ(surface.GetPixel(11, 11), 0x80643210u);
    EXPECT_EQ(surface.GetPixel(7, 8), 0u);
    EXPECT_EQ(surface.GetPixel(12, 11), 0u);
}

TEST(PremultiplySurfaceTest, ScalesEachColourChannelByAlphaTruncating)
{
    // Rounding would fail some of these: 1 * 254 / 255 is 0.996 and must give 0, and 128 * 127 /
    // 255 is 63.7 and must give 63, which is 0x3F.
    const struct {
        uint32_t straight;
        uint32_t premultiplied;
    } cases[] = {
        {0xFF3366CC, 0xFF3366CC}, {0x00FFFFFF, 0x00000000}, {0x80C86521, 0x80643210},
        {0x01FFFFFF, 0x01010101}, {0xFE010101, 0xFE000000}, {0x7F808080, 0x7F3F3F3F},
    };
    CSurface surface;
    ASSERT_TRUE(surface.Create(6, 2));
    for (int i = 0; i < 6; ++i) {
        surface.GetRow(0)[i] = cases[i].straight;
        // The second row holds the cases in reverse, so each is also tried at another column.
        surface.GetRow(1)[5 - i] = cases[i].straight;
    }
    PremultiplySurface(surface);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(surface.GetPixel(i, 0), cases[i].premultiplied) << i;
        EXPECT_EQ(surface.GetPixel(5 - i, 1), cases[i].premultiplied) << i;
    }
}

// Every channel value at every alpha, the channels of one pixel apart.
TEST(PremultiplySurfaceTest, TruncatesEveryChannelAtEveryAlpha)
{
    CSurface surface;
    ASSERT_TRUE(surface.Create(256, 256));
    for (uint32_t alpha = 0; alpha < 256; ++alpha) {
        // The row is the alpha, the column the value. Red rises, green falls and blue steps by 7
        // modulo 256, which still meets each value once per row because 7 is odd. Channels mixed
        // up with each other would therefore show.
        for (uint32_t value = 0; value < 256; ++value)
            surface.GetRow(static_cast<int>(alpha))[value] =
                alpha << 24 | value << 16 | (255 - value) << 8 | (value * 7 & 0xFF);
    }
    PremultiplySurface(surface);
    for (uint32_t alpha = 0; alpha < 256; ++alpha) {
        for (uint32_t value = 0; value < 256; ++value) {
            // Integer division truncates. For value 100 at alpha 128 the channels 100, 155 and 188
            // become 50, 77 and 94.
            const uint32_t expected = alpha << 24 | (value * alpha / 255) << 16 | ((255 - value) * alpha / 255) << 8 |
                                      ((value * 7 & 0xFF) * alpha / 255);
            ASSERT_EQ(surface.GetPixel(static_cast<int>(value), static_cast<int>(alpha)), expected)
                << alpha << " " << value;
        }
    }
}

TEST_F(TraceRendererTest, PicturesLandWhereTheEditorDrawsThem)
{
    project.m_ptOffset = {-17, 9};
    project.m_nZoom = 50;
    Add(-60, 30, 120, 90, 30, Solid(0xFF3366CC));
    Add(40, -20, 100, 60, -70, nullptr);
    Add(80, 40, 50, 50, 200, Solid(0xFFCC6633));
    const int width = 240;
    const int height = 160;
    CSurface editor;
    ASSERT_TRUE(editor.Create(width, height));
    RenderLayout(editor, project, View(width, height));
    Trace(width, height);
    // Counted so that the test can't pass on an overlay that is nearly empty.
    int opaque = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint32_t traced = surface.GetPixel(x, y);
            const uint32_t edited = editor.GetPixel(x, y);
            // Pixels with partial alpha, as on anti-aliased edges, are skipped: the editor has
            // blended them with its white sheet, so the two values can't be equal.
            if (traced >> 24 == 0xFF) {
                ++opaque;
                ASSERT_EQ(traced, edited) << x << "," << y;
            } else if (traced == 0) {
                // Background, or the cross that only the editor draws.
                ASSERT_TRUE(edited == 0xFFFFFFFF || (edited & 0xFFFF0000) == 0xFFFF0000) << x << "," << y;
            }
        }
    }
    // At half size the two solid pictures cover at most 60 * 45 + 25 * 25 = 3325 pixels, so the
    // object without an image has to contribute opaque pixels too.
    EXPECT_GT(opaque, 4000);
}

// Drawn in bands at the same time, the overlay looks like drawing it in one
// piece and premultiplying, as the overlay is meant to be: where a band cuts
// an anti-aliased edge its coverage may round differently.
TEST_F(TraceRendererTest, LooksLikeDrawingInOnePieceThenPremultiplying)
{
    const int width = 640;
    const int height = 480;
    project.m_nZoom = 90;
    const QImage::Format formats[] = {QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_Grayscale8};
    // The RGB32 pictures are the upright ones, since both follow from i % 3 == 0; the other two
    // formats are drawn turned. Objects 4 and 9 have no image.
    for (int i = 0; i < 12; ++i) {
        const float angle = i % 3 == 0 ? 0.0f : 17.0f * i;
        if (i % 5 == 4)
            Add(-260.0f + 50 * i, -200.0f + 35 * i, 180, 120, angle, nullptr);
        else
            Add(-260.0f + 50 * i, -200.0f + 35 * i, 170 + 5 * i, 130, angle, Grain(150, 110, formats[i % 3], i));
    }
    Trace(width, height);

    CSurface plain;
    ASSERT_TRUE(plain.Create(width, height));
    {
        // The block ends the drawing before PremultiplySurface changes the pixels in place.
        CGraphics graphics(plain);
        graphics.SetSmoothingMode(SmoothingMode::AntiAlias);
        // Transparent white, which premultiplying turns into 0, the overlay's background.
        graphics.Clear(0x00FFFFFF);
        for (const CImageObject* object : project.m_objects)
            object->Draw(graphics, View(width, height));
    }
    PremultiplySurface(plain);
    int differing = 0;
    int transparent = 0;
    int opaque = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint32_t is = surface.GetPixel(x, y);
            const uint32_t should = plain.GetPixel(x, y);
            for (int shift = 0; shift < 32; shift += 8)
                ASSERT_LE(std::abs(static_cast<int>((is >> shift) & 0xFF) - static_cast<int>((should >> shift) & 0xFF)),
                          3)
                    << x << "," << y << std::hex << " " << is << " " << should;
            // Counts pixels that differ at all, even within the 3 steps per channel allowed above;
            // at most 3071 of the 307200 may.
            differing += is != should;
            transparent += should == 0;
            opaque += should >> 24 == 0xFF;
        }
    }
    EXPECT_LT(differing, width * height / 100);
    EXPECT_GT(transparent, 1000);
    EXPECT_GT(opaque, 50000);
}

// Entering trace mode takes what the editor's sheet shows where it shows
// the same: the overlay looks as if drawn anew, with frames and a rubber
// band on the sheet, and also when the sheet no longer shows the layout.
TEST_F(TraceRendererTest, TakingTheEditorsSheetLooksLikeDrawingAnew)
{
    const int width = 640;
    const int height = 480;
    const QImage::Format formats[] = {QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_Grayscale8};
    for (int i = 0; i < 12; ++i) {
        const float angle = i % 3 == 0 ? 0.0f : 17.0f * i;
        if (i % 5 == 4)
            Add(-260.0f + 50 * i, -200.0f + 35 * i, 180, 120, angle, nullptr);
        else
            Add(-260.0f + 50 * i, -200.0f + 35 * i, 170 + 5 * i, 130, angle, Grain(150, 110, formats[i % 3], i));
    }
    // Selected pictures put frames on the sheet, which the overlay must not take over.
    for (int i : {3, 0, 7})
        project.m_pSelection->Add(i);
    CSurface sheet;
    ASSERT_TRUE(sheet.Create(width, height));
    CLayoutRenderCache cache;
    cache.Render(sheet, project, View(width, height), CRubberBand{{100, 80}, {420, 300}});
    // Without a state to pass on, the first check would not try taking pixels from the sheet.
    ASSERT_NE(cache.Shown(sheet), nullptr);

    // Shown is asked again on each call, so every check passes what the cache knows of the sheet
    // at that time.
    auto check = [&](const char* what) {
        SCOPED_TRACE(what);
        CSurface reused;
        ASSERT_TRUE(reused.Create(width, height));
        RenderTraceImage(reused, project, View(width, height), sheet, cache.Shown(sheet));
        CSurface plain;
        ASSERT_TRUE(plain.Create(width, height));
        RenderTraceImage(plain, project, View(width, height));
        const CDeviation deviation = Compare(reused, plain);
        EXPECT_TRUE(Acceptable(deviation))
            << deviation.misfits << " pixels misfit, " << deviation.beyondTolerance << " beyond the tolerance";
    };
    check("the sheet shows the layout");
    // The sheet is not rendered again, so it still has picture 6 in its old place while the
    // project has it 40 further right.
    project.m_objects[6]->m_ptCenter.X += 40.0f;
    check("a picture moved since");
    // Brings the sheet up to date first, so that the green column written next is the only thing
    // wrong with it. Any sheet pixels taken there would show up as green in the overlay.
    cache.Render(sheet, project, View(width, height));
    for (int y = 0; y < height; ++y)
        sheet.GetRow(y)[300] = 0xFF00FF00u;
    EXPECT_EQ(cache.Shown(sheet), nullptr);
    check("the sheet written since");
}

// The editor's lock mark lies over an opaque picture whose pixels the
// overlay takes from the editor's sheet: the overlay never shows it.
TEST_F(TraceRendererTest, TheEditorsLockMarkNeverReachesTheOverlay)
{
    const int width = 320;
    const int height = 240;
    Add(0, 0, 200, 150, 0, Solid(0xFF2080C0)).m_aids.bLocked = true;
    CSurface sheet;
    ASSERT_TRUE(sheet.Create(width, height));
    CLayoutRenderCache cache;
    cache.Render(sheet, project, View(width, height), std::nullopt, 1.0f, 0);
    const CSheetState* shown = cache.Shown(sheet);
    ASSERT_NE(shown, nullptr);
    const Rect mark = shown->LockMarkPart();
    // An empty mark would leave nothing to hide, and the pixel checks below would prove nothing.
    ASSERT_GT(mark.Width(), 0);
    // The padlock's body, black on the sheet.
    EXPECT_EQ(sheet.GetPixel(mark.left + 8, mark.top + 12), 0xFF000000u);

    CSurface reused;
    ASSERT_TRUE(reused.Create(width, height));
    RenderTraceImage(reused, project, View(width, height), sheet, shown);
    Trace(width, height);
    // Exact equality, without the tolerance used for the mixed layout: a single upright picture of
    // one colour leaves no room for differences.
    EXPECT_TRUE(reused.Image() == surface.Image());
    // The same pixel that is black on the sheet has to show the picture's own colour here.
    EXPECT_EQ(reused.GetPixel(mark.left + 8, mark.top + 12), 0xFF2080C0u);
}
