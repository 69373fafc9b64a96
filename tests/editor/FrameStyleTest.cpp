// The rectangles that the sheet's state redraws for a picture, its frame
// and its lock mark cover every pixel their drawing touches, for random
// frames: a handle, stem or line drawn larger than the frame style says
// fails here with the name of what no longer covers it.
#include "document/EditGeometry.h"
#include "document/ImageObject.h"
#include "editor/LayoutRenderer.h"
#include "editor/SheetState.h"
#include "platform/Graphics.h"
#include "platform/Matrix.h"
#include "platform/Picture.h"
#include "platform/Surface.h"
#include "support/GuiApplication.h"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Draws random pictures on a small sheet, with and without a selection frame or lock mark, and
// compares the sheets before and after pixel by pixel. RandomFrames gives the cases, PictureOf and
// ViewOf turn each into an object and a view, Drawn makes the sheets, and ExpectCovered looks for
// changes outside the rectangles. The sheet holding the picture alone is the "before" for frames
// and lock marks, so just the decoration's pixels count there. The opaque interior is tested the
// other way round: it may not reach beyond what the picture fully hides.
constexpr int kWidth = 320;
constexpr int kHeight = 240;
// The special cases below come every third, fourth and fifth frame, so 60 frames hold each
// combination of them.
constexpr int kFrames = 60;

struct CFrameCase {
    PointF center;
    SizeF size;
    float angle;
    bool flipH;
    bool flipV;
    float zoom;
    float scale;

    // The cases have no names, so a failure message carries all the values needed to rebuild the
    // frame.
    std::string Describe() const
    {
        std::ostringstream text;
        text << "centre " << center.X << "," << center.Y << " size " << size.Width << "x" << size.Height << " angle "
             << angle << (flipH ? " flipped across" : "") << (flipV ? " flipped down" : "") << " zoom " << zoom
             << " decoration scale " << scale;
        return text.str();
    }
};

// Random frames, some at right angles and whole scales, where rounding
// lands on pixel edges.
std::vector<CFrameCase> RandomFrames()
{
    // The fixed seed repeats the same cases on each run with the same standard library. The values
    // are drawn in sequence, so adding or moving a draw changes the frames after it.
    std::mt19937 random(20270104);
    auto uniform = [&](float from, float to) { return std::uniform_real_distribution<float>(from, to)(random); };
    auto chance = [&] { return std::bernoulli_distribution(0.5)(random); };
    std::vector<CFrameCase> cases;
    for (int i = 0; i < kFrames; ++i) {
        CFrameCase c;
        c.center = {uniform(-60.0f, 60.0f), uniform(-50.0f, 50.0f)};
        // With a zoom near 2.5 a width near 180 takes about 450 pixels, more than the sheet's 320,
        // so frames may also run off its edges.
        c.size = {uniform(4.0f, 180.0f), uniform(4.0f, 140.0f)};
        // Frames 0, 4 and 8 get 0, 90 and 180 degrees.
        c.angle = i % 4 == 0 ? 90.0f * static_cast<float>(i % 3) : uniform(-180.0f, 180.0f);
        c.flipH = chance();
        c.flipV = chance();
        c.zoom = i % 5 == 0 ? 1.0f : uniform(0.4f, 2.5f);
        // Frames 0, 3, 6 and 9 get the scales 1, 2, 3 and 1.
        c.scale = i % 3 == 0 ? static_cast<float>(1 + (i / 3) % 3) : uniform(1.0f, 3.0f);
        cases.push_back(c);
    }
    return cases;
}

std::unique_ptr<CImageObject> PictureOf(const CFrameCase& c)
{
    auto object = std::make_unique<CImageObject>();
    object->m_ptCenter = c.center;
    object->m_size = c.size;
    object->m_fAngle = c.angle;
    object->m_aids.bFlipH = c.flipH;
    object->m_aids.bFlipV = c.flipV;
    QImage image(16, 12, QImage::Format_ARGB32);
    // Red reaches 15 * 16 = 240 and blue 11 * 20 = 220, so neither spills into another channel.
    // Alpha is full, as the check of the opaque interior needs, and green stays 0, so no pixel of
    // the image is white like the sheet.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, 0xFF000000u | static_cast<uint32_t>(x * 16) << 16 | static_cast<uint32_t>(y * 20));
    object->m_pImage = std::make_unique<CPicture>(image);
    return object;
}

// Only the zoom goes into the view; the decoration scale is handed to the frame and lock mark
// calls.
CMatrix ViewOf(const CFrameCase& c)
{
    CMatrix view;
    view.Translate(kWidth / 2.0f, kHeight / 2.0f);
    view.Scale(c.zoom, c.zoom);
    return view;
}

// A sheet of one colour with whatever draw adds, as the renderer draws.
CSurface Drawn(uint32_t background, const std::function<void(CGraphics&)>& draw)
{
    CSurface surface;
    // An ASSERT would not compile here, as it returns without a value.
    EXPECT_TRUE(surface.Create(kWidth, kHeight));
    CGraphics graphics(surface);
    // Smoothed edges tint the pixels they partly cover, and those count as touched too.
    graphics.SetSmoothingMode(SmoothingMode::AntiAlias);
    graphics.Clear(background);
    draw(graphics);
    return surface;
}

bool Inside(const Rect& r, int x, int y)
{
    // Right and bottom are exclusive, so a rectangle from 10 to 12 holds pixels 10 and 11.
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// Fails, naming what, for the first pixel that differs between before and
// after outside the rectangles; returns how many pixels differ.
int ExpectCovered(const CSurface& before, const CSurface& after, const std::vector<Rect>& rects, const char* what,
                  const CFrameCase& c)
{
    int changed = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            if (before.GetPixel(x, y) == after.GetPixel(x, y))
                continue;
            ++changed;
            // One rectangle holding the pixel is enough; with an empty list any change fails.
            if (std::none_of(rects.begin(), rects.end(), [&](const Rect& r) { return Inside(r, x, y); })) {
                ADD_FAILURE() << what << " do not cover pixel " << x << "," << y << " of the frame with "
                              << c.Describe();
                // Stops after one message per call; the count then reaches only as far as this
                // pixel.
                return changed;
            }
        }
    }
    return changed;
}

class FrameStyleTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureGuiApplication(); }
};

TEST_F(FrameStyleTest, BoundsCoverEveryPixelOfPicturesFramesAndLockMarks)
{
    int framePixels = 0;
    for (const CFrameCase& c : RandomFrames()) {
        const auto object = PictureOf(c);
        const CMatrix view = ViewOf(c);
        const auto picture = [&](CGraphics& graphics) { object->Draw(graphics, view); };
        const CSurface white = Drawn(0xFFFFFFFF, [](CGraphics&) {});
        const CSurface onWhite = Drawn(0xFFFFFFFF, picture);
        ExpectCovered(white, onWhite, {GetPictureBounds(*object, view, kWidth, kHeight)}, "picture bounds", c);

        // Nothing of the sheet below shows through the opaque interior.
        const CSurface onBlack = Drawn(0xFF000000, picture);
        // A pixel that lets the sheet through, even partly, comes out different on white and on
        // black. An empty interior passes.
        const Rect interior = GetOpaqueInterior(*object, view, kWidth, kHeight);
        for (int y = interior.top; y < interior.bottom; ++y)
            for (int x = interior.left; x < interior.right; ++x)
                if (onWhite.GetPixel(x, y) != onBlack.GetPixel(x, y)) {
                    ADD_FAILURE() << "the opaque interior exceeds the picture at " << x << "," << y
                                  << " of the frame with " << c.Describe();
                    // break leaves only the inner loop; this ends the outer one, so a frame
                    // reports once.
                    y = interior.bottom;
                    break;
                }

        for (bool single : {true, false}) {
            const CSurface framed = Drawn(0xFFFFFFFF, [&](CGraphics& graphics) {
                picture(graphics);
                DrawSelectionFrame(graphics, *object, view, single, c.scale);
            });
            // Only this call adds to the total, so the bounds check below does not count the same
            // pixels twice.
            framePixels +=
                ExpectCovered(onWhite, framed, GetFrameParts(*object, view, kWidth, kHeight, single, c.scale),
                              single ? "frame parts" : "frame parts of a frame among several", c);
            // The bounds are not told whether the frame is single, so one rectangle has to cover
            // both kinds.
            ExpectCovered(onWhite, framed, {GetFrameBounds(*object, view, kWidth, kHeight, c.scale)}, "frame bounds",
                          c);
        }

        PointF p[kHandleCount];
        object->GetHandlePoints(view, p);
        const std::array<PointF, 4> corners{p[kHandleTopLeft], p[kHandleTopRight], p[kHandleBottomRight],
                                            p[kHandleBottomLeft]};
        // The picture is drawn again under the mark so that the comparison with onWhite leaves
        // only the mark.
        const CSurface locked = Drawn(0xFFFFFFFF, [&](CGraphics& graphics) {
            picture(graphics);
            DrawLockMark(graphics, corners, c.scale);
        });
        ExpectCovered(onWhite, locked, {GetLockMarkRect(corners, c.scale)}, "lock mark bounds", c);
    }
    // The frames were drawn on the sheet, not off it.
    EXPECT_GT(framePixels, kFrames * 100);
}

} // namespace
