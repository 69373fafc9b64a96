/*
 * Checks the incremental drawing of the layout sheet against a plain full redraw. A scene holds a
 * project, a surface kept from step to step and the state of a drag; a step changes the scene,
 * then the cache renders onto that surface and the result is compared with the same scene drawn
 * afresh on another one. After a press the cache has to hear BeginDrag before the next Render, and
 * its drag layers stay until EndDrag or until a change makes them useless. The last tests cover
 * picture levels that become ready between two renders, and photos decoded at reduced size.
 */
#include "editor/LayoutRenderCache.h"

#include "SheetComparison.h"
#include "document/EditGeometry.h"
#include "document/ObjectPositions.h"
#include "document/Project.h"
#include "document/ViewLevels.h"
#include "editor/LayoutRenderer.h"
#include "layoutfile/ChunkFile.h"
#include "platform/Graphics.h"
#include "platform/Matrix.h"
#include "platform/Picture.h"
#include "platform/Surface.h"
#include "support/GuiApplication.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Large enough for the sheet to be drawn in several bands at once.
constexpr int kWidth = 640;
// With no offset the layout origin lies at the sheet's middle, so at zoom 100 the sheet spans -320
// to 320 by -240 to 240 in layout units. The positions in the tables below are chosen against
// these bounds.
constexpr int kHeight = 480;

// The kinds differ in what the renderer receives: opaque colour, an alpha ramp, an 8-bit grey
// image, or no image at all. A kMissing object has its path and geometry but a null m_pImage.
enum Content { kGrain, kTranslucent, kGrey, kMissing };

// Pictures with detail at every scale, so that a wrong level or a wrong
// position shows.
std::unique_ptr<CPicture> MakePicture(Content content, uint32_t seed)
{
    const int width = 160;
    const int height = 120;
    // The generator below turns a state of zero into zero for good; the + 7 keeps seed 0 away from
    // it. The same seed gives the same pixels, so a failing step can be repeated.
    uint32_t noise = seed * 2654435761u + 7u;
    // An xorshift step: the state is changed in place and returned, so the grain depends on the
    // order in which the pixels are filled.
    auto next = [&] {
        noise ^= noise << 13;
        noise ^= noise >> 17;
        noise ^= noise << 5;
        return noise;
    };
    if (content == kGrey) {
        QImage image(width, height, QImage::Format_Grayscale8);
        for (int y = 0; y < height; ++y) {
            // The sum reaches 318 + 119 + 63 = 500 and is wrapped to eight bits, which adds hard
            // edges where the ramp passes 255.
            for (int x = 0; x < width; ++x)
                image.scanLine(y)[x] = static_cast<uchar>((x * 2 + y + (next() & 0x3F)) & 0xFF);
        }
        return std::make_unique<CPicture>(image);
    }
    QImage image(width, height, content == kTranslucent ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        // Both 32-bit formats store a pixel as one native integer 0xAARRGGBB, so the shifts below
        // hold on any byte order.
        auto* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const uint32_t grain = next() & 0x3F;
            // The ramp runs from 0 at the left edge through 127 at x = 80 to 253 at x = 159, so
            // blending is tested at nearly all strengths. Format_RGB32 expects 0xFF in its top
            // byte.
            const uint32_t alpha = content == kTranslucent ? (x * 255 / width) : 0xFF;
            // Red follows x, green follows y, and the seed shifts red and blue, so a swapped
            // picture shows as well as a misplaced one. The colours are not multiplied by alpha,
            // as Format_ARGB32 wants them.
            row[x] = (alpha << 24) | (((x + seed * 40 + grain) & 0xFF) << 16) | (((y * 2 + grain) & 0xFF) << 8) |
                     ((seed * 70 + x + y) & 0xFF);
        }
    }
    return std::make_unique<CPicture>(image);
}

// The centre and size are in layout units, the angle in degrees. The position in the list becomes
// the index in m_objects and with it the stacking order, the last one on top.
struct CPlaced {
    float cx, cy, w, h, angle;
    Content content;
};

// The editor's side of it all: the layout, what the window knows of a drag,
// the cache and its surface.
class CScene {
public:
    // The seeds start at 1, so the picture at index i is made with seed i + 1. Steps that add
    // pictures later pass seeds such as 40 to get other pixels.
    explicit CScene(const std::vector<CPlaced>& placed)
    {
        uint32_t seed = 1;
        for (const CPlaced& p : placed)
            Add(p, seed++);
        surface.Create(kWidth, kHeight);
    }

    // The new object goes on top, at the end of the collection. The selection is left as it was,
    // since the existing indices do not shift.
    void Add(const CPlaced& p, uint32_t seed)
    {
        auto* object = new CImageObject;
        object->m_ptCenter = {p.cx, p.cy};
        object->m_size = {p.w, p.h};
        object->m_fAngle = p.angle;
        // The letter repeats after 26 seeds: seed 1 gives b, seed 40 gives o. No file is read from
        // this path here; the pixels come from MakePicture.
        object->m_strPath =
            u"/写真/picture" + CString(std::u16string(1, static_cast<char16_t>(u'a' + seed % 26))) + u".png";
        if (p.content != kMissing)
            object->m_pImage = MakePicture(p.content, seed);
        project.m_objects.Add(object);
    }
    // Worked out anew at each call from the project's zoom and offset and the surface's present
    // size, so a step that changes one of them needs to do nothing more.
    CMatrix View() const
    {
        CMatrix view;
        ApplyLayoutView(view, project, surface.GetWidth(), surface.GetHeight());
        return view;
    }
    // The fractions are cut off towards zero, as a mouse position has whole pixels. The body is
    // grabbed at the picture's centre, which is not among the handle points and is therefore
    // mapped by itself.
    Point WindowPoint(int object, int handle) const
    {
        const CImageObject& o = *project.m_objects[object];
        PointF p;
        if (handle == kHandleBody) {
            p = View().Map(o.m_ptCenter);
        } else {
            PointF handles[kHandleCount];
            o.GetHandlePoints(View(), handles);
            p = handles[handle];
        }
        return {static_cast<int32_t>(p.X), static_cast<int32_t>(p.Y)};
    }
    // The order of the indices is kept as the order of selection. They refer to the collection as
    // it is now, so a step that removes or reorders objects has to select again.
    void Select(const std::vector<int>& indices)
    {
        project.m_pSelection->RemoveAll();
        for (int i : indices)
            project.m_pSelection->Add(i);
    }
    // A press on a picture's handle (or body) of the selection.
    void BeginDrag(int object, int handle)
    {
        // Select has to come first: the positions stored here are those of the present selection,
        // and both DragTo and UndoDrag put them back. The flag is taken by the test's next render,
        // which then calls the cache's BeginDrag.
        pressed = true;
        project.m_pSelection->GetPositions(start);
        grabbed = object;
        grabbedHandle = handle;
        grab = WindowPoint(object, handle);
    }
    // The distance counts from the grab point, not from the last step. The start geometry is
    // restored first, so DragTo(30, 0) followed by DragTo(60, 0) moves by 60 and not 90, and
    // rounding does not add up over a drag.
    void DragTo(int dx, int dy)
    {
        const Point to{grab.X + dx, grab.Y + dy};
        project.m_pSelection->SetPositions(start);
        if (grabbedHandle == kHandleBody)
            TrackMove(project, View(), grab, to);
        else if (grabbedHandle == kHandleRotate)
            TrackRotate(project, View(), grabbed, grab, to, false);
        else
            TrackResize(project, View(), grabbed, grabbedHandle, to, false);
    }
    // Undo of the drag: the geometry at its start comes back.
    void UndoDrag() { project.m_pSelection->SetPositions(start); }

    // As the editor draws it over a locked picture under the pointer; the
    // plain redraw lays it over the sheet.
    void DrawLockMarkOver(CSurface& sheet) const
    {
        // Without a mark the sheet stays untouched, so the test can call this after each plain
        // redraw.
        if (!lockMark)
            return;
        PointF p[kHandleCount];
        project.m_objects[*lockMark]->GetHandlePoints(View(), p, decorationScale);
        CGraphics graphics(sheet);
        graphics.SetSmoothingMode(SmoothingMode::AntiAlias);
        // The corners go round the picture in order; taken in another order, the outline of a
        // turned picture would cross itself.
        DrawLockMark(graphics, {p[kHandleTopLeft], p[kHandleTopRight], p[kHandleBottomRight], p[kHandleBottomLeft]},
                     decorationScale);
    }

    CProject project;
    // Kept between steps, since the cache repairs what is already on it. Its size also decides
    // where View puts the layout origin.
    CSurface surface;
    std::optional<CRubberBand> band;
    // An index into m_objects, to be kept valid by the steps; empty when no mark shows.
    std::optional<int> lockMark;
    // Of the cross and the selection decoration, as on a scaled screen.
    float decorationScale = 1.0f;
    // The selection's geometry at the last BeginDrag. It fits only the selection it was taken
    // from.
    CObjectPositions start;
    int grabbed = -1;
    int grabbedHandle = kHandleBody;
    Point grab;
    // A drag began since the cache last heard of the scene.
    bool pressed = false;
};

// A step changes the scene and draws nothing itself; the test renders and compares after it. The
// text names the step in a failure message.
struct CStep {
    const char* what;
    std::function<void(CScene&)> apply;
    // The drag layers are in use after this step.
    bool layered = false;
};

// The name becomes part of the test's name, so it has to be unique and made of letters, digits and
// underscores.
struct CCase {
    const char* name;
    std::vector<CPlaced> layout;
    std::vector<CStep> steps;
};

// Nine overlapping pictures: grainy, translucent, grey and missing ones,
// some turned, one reaching off the sheet.
const std::vector<CPlaced> kGrid = {
    {-200, -130, 220, 170, 0, kGrain},   {-10, -140, 230, 160, 20, kGrain}, {190, -120, 210, 180, 0, kTranslucent},
    {-190, 20, 200, 150, -35, kMissing}, {0, 10, 240, 170, 0, kGrain},      {200, 30, 230, 160, 20, kGrey},
    {-210, 160, 210, 170, 0, kGrain},    {20, 170, 220, 150, 90, kGrain},   {300, 200, 260, 190, 5, kGrain},
};

// Five pictures stacked over the centre at different angles.
const std::vector<CPlaced> kStack = {
    {0, 0, 300, 220, 0, kGrain},       {20, 10, 260, 200, 15, kTranslucent}, {-15, 5, 240, 180, -30, kGrain},
    {10, -20, 220, 160, 45, kMissing}, {-5, 15, 200, 150, 200, kGrey},
};

// Small pictures scattered over the sheet, every third of them selected:
// what a step redraws is made of many small pieces.
std::vector<CPlaced> Scattered()
{
    // The 96 pictures stand 50 units apart and measure 9 x 7, so none touches another. Their
    // centres run from -275 to 275 and from -175 to 175, all on the sheet.
    std::vector<CPlaced> placed;
    for (int row = 0; row < 8; ++row) {
        for (int column = 0; column < 12; ++column)
            placed.push_back({-275.0f + column * 50.0f, -175.0f + row * 50.0f, 9, 7, 0, kGrain});
    }
    return placed;
}

// It starts at 1, so the bottom picture stays unselected. For 96 pictures it yields 1, 4, 7 up to
// 94, which is 32 of them, including the picture 4 that the drag grabs.
std::vector<int> EveryThird(int count)
{
    std::vector<int> selected;
    for (int i = 1; i < count; i += 3)
        selected.push_back(i);
    return selected;
}

// Builds select, press, the moves, a release and an undo. The lambdas copy their values, because
// they run long after this function has returned.
std::vector<CStep> DragSteps(int object, int handle, std::vector<int> selection, int steps, int reach)
{
    std::vector<CStep> result;
    result.push_back({"select", [=](CScene& s) { s.Select(selection); }});
    result.push_back({"press", [=](CScene& s) { s.BeginDrag(object, handle); }});
    for (int i = 1; i <= steps; ++i) {
        const int dx = reach * i / steps;
        // The vertical way swings to alternate sides and grows, so a move uncovers ground above
        // and below. With reach 90 and 6 steps the first moves are (15, -7) and (30, 15), the last
        // is (90, 45).
        const int dy = (i % 2 == 0 ? 1 : -1) * reach * i / (2 * steps);
        // The press before this expects no layers, as nothing has moved yet; from the first move
        // on they are expected.
        result.push_back({"move", [=](CScene& s) { s.DragTo(dx, dy); }, true});
    }
    // A render with nothing to change must keep the layers and leave a right sheet. EndDrag is not
    // called in these sequences, so the undo below is still drawn from layers.
    result.push_back({"release (nothing changes)", [](CScene&) {}, true});
    result.push_back({"undo", [](CScene& s) { s.UndoDrag(); }, true});
    return result;
}

std::vector<CStep> Join(std::initializer_list<std::vector<CStep>> parts)
{
    std::vector<CStep> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The cases copy kGrid and kStack while the program starts. Objects of one file are initialised in
// the order they are defined, so both tables have to stay above this one.
const CCase kCases[] = {
    {"move_middle_picture",
     kGrid,
     Join({DragSteps(4, kHandleBody, {4}, 6, 90),
           {{"one above moves by a command", [](CScene& s) {
    // Picture 7 is not part of the drag, so the layers made for it no longer hold its right
    // pixels. The step expects them gone, and the drag that follows has to build new ones.
    s.project.m_objects[7]->m_ptCenter.X += 30; }}},
           DragSteps(4, kHandleBody, {4}, 3, 50),
           {{"one below turns by a command", [](CScene& s) {
    s.project.m_objects[1]->m_fAngle += 5; }}}})},
    {"move_bottom_picture", kGrid, DragSteps(0, kHandleBody, {0}, 5, 160)},
    {"move_top_picture_off_the_sheet", kGrid, DragSteps(8, kHandleBody, {8}, 5, 200)},
    {"move_missing_turned_picture", kGrid, DragSteps(3, kHandleBody, {3}, 5, 120)},
    {"resize_turned_picture_by_corner", kGrid, DragSteps(1, kHandleBottomRight, {1}, 5, 80)},
    {"resize_by_edge_below_the_minimum", kStack, DragSteps(2, kHandleLeft, {2}, 6, 400)},
    {"rotate_translucent_picture", kStack, DragSteps(1, kHandleRotate, {1}, 6, 150)},
    {"move_several_apart_in_the_stack", kGrid, DragSteps(5, kHandleBody, {1, 7, 5}, 5, 70)},
    {"rotate_several", kStack, DragSteps(0, kHandleRotate, {4, 0}, 5, 100)},
    {"move_everything_selected", kGrid, DragSteps(4, kHandleBody, {0, 1, 2, 3, 4, 5, 6, 7, 8}, 5, 90)},
    // The rotate handle of the picture on top starts beyond what the
    // frames' layer holds, and comes onto the sheet while the picture
    // itself is still held.
    {"move_everything_selected_down_from_above_the_sheet",
     kGrid,
     Join({{{"one above the sheet", [](CScene& s) {
    // This picture gets index 9 and spans -350 to -250, just above the sheet's top at -240. Moved
    // down by 60 it reaches -190 and enters the sheet; at 180 its top is at -170 and wholly
    // visible.
    s.Add({0, -300, 200, 100, 0, kGrain}, 41); }},
            {"select all", [](CScene& s) {
    s.Select({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}); }},
            {"press", [](CScene& s) {
    s.BeginDrag(9, kHandleBody); }}},
           {{"down", [](CScene& s) {
    s.DragTo(0, 60); }, true},
            {"further", [](CScene& s) {
    s.DragTo(0, 120); }, true},
            {"its handle on the sheet", [](CScene& s) {
    s.DragTo(0, 180); }, true},
            {"and lower", [](CScene& s) {
    s.DragTo(0, 240); }, true},
            {"undo", [](CScene& s) {
    s.UndoDrag(); }, true}}})},
    // Many pieces to redraw in a band are redrawn as their bounds: the
    // layers must be ready there too.
    {"move_many_small_pictures_apart_in_the_stack", Scattered(), DragSteps(4, kHandleBody, EveryThird(96), 4, 12)},
    // A drag of everything takes a small picture and its frame off the
    // sheet and back: the frames' layer has its pixels next to the sheet's
    // edge drawn meanwhile, the frame and all.
    {"move_everything_with_a_frame_off_the_sheet_and_back",
     {{-300, 0, 12, 10, 0, kGrain}, {0, 0, 500, 380, 0, kGrain}, {100, -150, 60, 40, 0, kGrain},
      {-100, 150, 60, 40, 0, kGrain}},
     {{"select all", [](CScene& s) { s.Select({0, 1, 2, 3}); }},
      {"press", [](CScene& s) { s.BeginDrag(1, kHandleBody); }},
      {"the small one far off", [](CScene& s) { s.DragTo(-50, 0); }, true},
      {"its frame just off the sheet", [](CScene& s) { s.DragTo(-40, 0); }, true},
      {"back on", [](CScene& s) { s.DragTo(-10, 0); }, true},
      {"undo", [](CScene& s) { s.UndoDrag(); }, true}}},
    {"move_neighbours_in_the_stack_off_the_sheet", kGrid, DragSteps(6, kHandleBody, {6, 7, 8}, 5, 230)},
    {"move_everything_at_a_zoom_that_shifts_by_fractions",
     kStack,
     Join({{{"zoom 75", [](CScene& s) {
    // At 75 % a centre at layout x 10 lies 7.5 pixels from the sheet's middle, so the pictures
    // start between pixels while the mouse moves by whole ones.
    s.project.m_nZoom = 75; }}},
           DragSteps(2, kHandleBody, {0, 1, 2, 3, 4}, 5, 77)})},
    {"rotate_everything_selected", kStack, DragSteps(3, kHandleRotate, {3, 0, 1, 2, 4}, 4, 120)},
    {"move_several_with_frames_at_twice_the_scale_off_the_sheet",
     kGrid,
     Join({{{"scale 2", [](CScene& s) {
    s.decorationScale = 2.0f; }}},
           DragSteps(1, kHandleBody, {0, 1, 2, 3}, 5, 140)})},
    {"selection_changes",
     kGrid,
     {{"one", [](CScene& s) {
    s.Select({2}); }},
      {"another", [](CScene& s) {
    s.Select({6}); }},
      {"two", [](CScene& s) {
    s.Select({6, 3}); }},
      {"order", [](CScene& s) {
    // The same two pictures in the other order: the cache may not take this for an unchanged
    // selection if the order shows in the drawing.
    s.Select({3, 6}); }},
      {"one more beside the frames that stay", [](CScene& s) {
    s.Select({3, 6, 1}); }},
      {"all", [](CScene& s) {
    s.Select({0, 1, 2, 3, 4, 5, 6, 7, 8}); }},
      {"none", [](CScene& s) {
    s.Select({}); }}}},
    {"zoom_and_offset",
     kGrid,
     Join({{{"select", [](CScene& s) {
    s.Select({4}); }},
            {"zoom 50", [](CScene& s) {
    s.project.m_nZoom = 50; }},
            {"zoom 300", [](CScene& s) {
    s.project.m_nZoom = 300; }},
            {"offset", [](CScene& s) {
    // Half and quarter pixels, so edges fall between pixels. The offset stays for the rest of the
    // case, and the drag at zoom 100 runs with it.
    s.project.m_ptOffset = {-37.5f, 22.25f}; }},
            {"zoom 100", [](CScene& s) {
    s.project.m_nZoom = 100; }}},
           DragSteps(4, kHandleBody, {4}, 3, 60),
           {{"zoom during layers", [](CScene& s) {
    // A new zoom moves and scales the whole sheet, so layers drawn at the old one are of no use
    // and are expected to be gone.
    s.project.m_nZoom = 75; }}}})},
    {"rubber_band",
     kGrid,
     {{"start", [](CScene& s) {
    s.band = CRubberBand{{500, 400}, {500, 400}}; }},
      {"grow", [](CScene& s) {
    s.band->ptCurrent = {300, 250}; }},
      {"grow past the start", [](CScene& s) {
    // The band now lies on the other side of its start, so its left and top come from the start
    // point instead of the current one.
    s.band->ptCurrent = {620, 470}; }},
      {"shrink", [](CScene& s) {
    s.band->ptCurrent = {100, 60}; }},
      {"far outside", [](CScene& s) {
    // From 500 to -2147483647 is a width of 2147484147, more than an int32_t holds. The drawing
    // and the area to repaint must come out right for it all the same.
    s.band->ptCurrent = {-2147483647, 2147483647}; }},
      {"release selects", [](CScene& s) {
    // The band goes and two frames come in one step, so the repainted area has to take in both.
    s.band.reset();
    s.Select({6, 7});
       }}}},
    {"changes_of_the_collection",
     kGrid,
     Join({DragSteps(4, kHandleBody, {4}, 3, 50),
           {{"delete one under the dragged",
             [](CScene& s) {
    // RemoveAt takes out the pointer without deleting the object, so the delete is needed here.
    // The later pictures move down by one, and the selected index 4 would now mean another
    // picture; hence the empty selection.
    delete s.project.m_objects[1];
    s.project.m_objects.RemoveAt(1);
    s.Select({});
             }},
            {"bring to front",
             [](CScene& s) {
    // The same object at a new index: its address and geometry are unchanged, so the cache has to
    // notice the order itself.
    CImageObject* object = s.project.m_objects[0];
    s.project.m_objects.RemoveAt(0);
    s.project.m_objects.Add(object);
             }},
            {"add one", [](CScene& s) {
    s.Add({60, -60, 150, 100, 10, kGrain}, 40); }},
            {"new pixels in the same place",
             [](CScene& s) {
    // The object and its geometry stay and its image alone is replaced. After the steps above,
    // index 2 holds what was picture 4 at the start.
    s.project.m_objects[2]->m_pImage = MakePicture(kGrain, 77); }},
            {"picture goes missing", [](CScene& s) {
    s.project.m_objects[3]->m_pImage.reset(); }},
            {"empty", [](CScene& s) {
    s.project.m_objects.RemoveAll(); }}}})},
    {"tracing_aids",
     kGrid,
     Join({{{"flip one", [](CScene& s) {
    s.project.m_objects[4]->m_aids.bFlipH = true; }},
            {"flip a missing one", [](CScene& s) {
    s.project.m_objects[3]->m_aids.bFlipV = true; }},
            {"half opacity", [](CScene& s) {
    s.project.m_objects[1]->m_aids.nOpacity = 50; }},
            // The window computes the levels, then redraws.
            {"grey view",
             [](CScene& s) {
    s.project.m_objects[2]->m_aids.view = PictureView::Grey;
    PrepareViewLevels(s.project, s.View());
             }},
            {"lines and a grid",
             [](CScene& s) {
    s.project.m_objects[7]->m_aids.view = PictureView::Lines;
    s.project.m_objects[7]->m_aids.nGrid = 4;
    PrepareViewLevels(s.project, s.View());
             }},
            {"lock the top one", [](CScene& s) {
    s.project.m_objects[8]->m_aids.bLocked = true; }}},
           DragSteps(4, kHandleBody, {4}, 4, 60),
           {{"opacity during layers", [](CScene& s) {
    s.project.m_objects[7]->m_aids.nOpacity = 30; }},
            {"zoom 50, other levels",
             [](CScene& s) {
    // The grey and the line view may need levels of another size at the new zoom, so they are
    // prepared again before drawing.
    s.project.m_nZoom = 50;
    PrepareViewLevels(s.project, s.View());
             }}}})},
    // The mark comes, goes and moves with its picture; during drags it
    // keeps the frames out of their layer.
    {"lock_mark",
     kGrid,
     Join({{{"lock two",
             [](CScene& s) {
                 s.project.m_objects[4]->m_aids.bLocked = true;
                 s.project.m_objects[1]->m_aids.bLocked = true;
             }},
            {"mark on one", [](CScene& s) { s.lockMark = 4; }},
            {"on a turned one", [](CScene& s) { s.lockMark = 1; }},
            {"its picture turns by a command", [](CScene& s) { s.project.m_objects[1]->m_fAngle += 10; }}},
           DragSteps(0, kHandleBody, {0, 2, 5, 6}, 4, 80),
           {{"select four", [](CScene& s) { s.Select({0, 2, 5, 6}); }, true},
            {"none", [](CScene& s) { s.lockMark.reset(); }, true},
            {"press", [](CScene& s) { s.BeginDrag(2, kHandleBody); }, true},
            {"move", [](CScene& s) { s.DragTo(40, 10); }, true},
            {"the mark comes during the drag", [](CScene& s) { s.lockMark = 4; }, true},
            {"move on", [](CScene& s) { s.DragTo(90, 30); }, true},
            {"the mark goes", [](CScene& s) { s.lockMark.reset(); }, true},
            {"and on", [](CScene& s) { s.DragTo(120, 60); }, true},
            {"undo", [](CScene& s) { s.UndoDrag(); }, true},
            {"twice the scale, on the one reaching off the sheet", [](CScene& s) {
                 // Picture 8 is centred at x 300 and 260 wide, so its right part lies beyond the
                 // sheet's edge at 320 and the mark is cut off there.
                 s.decorationScale = 2.0f;
                 s.lockMark = 8;
             }}}})},
    {"surface_written_or_replaced",
     kStack,
     Join({DragSteps(2, kHandleBody, {2}, 3, 40),
           {{"pixels written by someone else",
             [](CScene& s) {
    // Nothing in the project changes, yet the green column must be gone after the render, and the
    // layers are expected to survive it.
    for (int y = 100; y < 300; ++y)
        s.surface.GetRow(y)[320] = 0xFF00FF00u;
             },
             true},
            {"surface made anew, larger", [](CScene& s) {
    // The view depends on the surface's size: at 704 x 512 the layout origin moves from (320, 240)
    // to (352, 256), so nothing drawn before stays in place.
    s.surface.Create(kWidth + 64, kHeight + 32); }},
            {"and smaller", [](CScene& s) {
    s.surface.Create(kWidth - 100, kHeight - 60); }}}})},
};

bool Inside(const Rect& r, int x, int y)
{
    // The right and bottom edges do not belong to the rectangle, so an empty one contains no
    // pixel.
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

class LayoutRenderCacheTest : public ::testing::TestWithParam<CCase> {
protected:
    static void SetUpTestSuite() { EnsureGuiApplication(); }
};

// After every step the cached sheet looks like a plain full redraw, and
// every pixel it changed lies in the rectangle it reports (which the window
// repaints): pixels outside it are left exactly as they were. The same
// comparison would have caught the sheet of the step before.
TEST_P(LayoutRenderCacheTest, EveryStepLooksLikeAPlainFullRedraw)
{
    const CCase& c = GetParam();
    CScene scene(c.layout);
    CLayoutRenderCache cache;
    CSurface plain;
    CSurface stale;
    int step = 0;
    auto check = [&](const char* what, bool layered) {
        SCOPED_TRACE(std::to_string(step++) + ": " + what);
        // A deep copy, because the cache draws into the surface in place. It is taken after the
        // step, so pixels the step wrote itself count as there before the render.
        const QImage before = scene.surface.Image().copy();
        // As the window tells it at a press.
        if (std::exchange(scene.pressed, false))
            cache.BeginDrag();
        const Rect changed =
            cache.Render(scene.surface, scene.project, scene.View(), scene.band, scene.decorationScale, scene.lockMark);
        // Made anew at each step, since a step may have changed the size of the scene's surface.
        ASSERT_TRUE(plain.Create(scene.surface.GetWidth(), scene.surface.GetHeight()));
        RenderLayout(plain, scene.project, scene.View(), scene.band, scene.decorationScale);
        // RenderLayout is not given the mark, while the cache draws it itself, so it is laid over
        // the plain sheet before the two are compared.
        scene.DrawLockMarkOver(plain);

        const CDeviation deviation = Compare(scene.surface, plain);
        EXPECT_TRUE(Acceptable(deviation))
            << deviation.misfits << " pixels misfit, " << deviation.beyondTolerance << " beyond the tolerance";
        if (before.size() == scene.surface.Image().size()) {
            int outside = 0;
            for (int y = 0; y < plain.GetHeight(); ++y) {
                for (int x = 0; x < plain.GetWidth(); ++x)
                    outside += !Inside(changed, x, y) && scene.surface.GetPixel(x, y) != before.pixel(x, y);
            }
            EXPECT_EQ(outside, 0) << "pixels changed outside the reported rectangle";
            // A stale sheet fails whenever the step changed the picture.
            if (!stale.IsNull() && stale.Image().size() == plain.Image().size() && stale.Image() != plain.Image()) {
                // This checks the comparison itself: where a step changed the plain sheet at all,
                // the sheet before it must be refused. Otherwise a cache that redrew nothing could
                // pass.
                EXPECT_FALSE(Acceptable(Compare(stale, plain)));
            }
        }
        EXPECT_EQ(cache.HoldsDragLayers(), layered);
        // Kept as the previous sheet for the next step; on the first step it is still null and
        // that check is skipped.
        stale.Image() = plain.Image().copy();
    };
    check("first", false);
    for (const CStep& s : c.steps) {
        s.apply(scene);
        check(s.what, s.layered);
    }
}

// The end of a drag lets its layers go; what follows is drawn as before.
TEST(LayoutRenderCacheEndTest, EndingADragLetsTheLayersGo)
{
    EnsureGuiApplication();
    CScene scene(kGrid);
    CLayoutRenderCache cache;
    // Passes on a press once, as the window does: the exchange clears the flag, so later moves do
    // not begin the drag again.
    auto render = [&] {
        if (std::exchange(scene.pressed, false))
            cache.BeginDrag();
        cache.Render(scene.surface, scene.project, scene.View(), scene.band);
    };
    render();
    scene.Select({2, 3, 4});
    scene.BeginDrag(4, kHandleBody);
    for (int i = 1; i <= 3; ++i) {
        scene.DragTo(12 * i, 5 * i);
        render();
    }
    ASSERT_TRUE(cache.HoldsDragLayers());
    cache.EndDrag();
    EXPECT_FALSE(cache.HoldsDragLayers());
    // Both steps follow EndDrag with no new press, so the layers must stay away while the sheet is
    // still repaired correctly. The lambdas are wrapped because a list needs elements of one type.
    for (const auto& step :
         {std::function<void()>([&] { scene.UndoDrag(); }), std::function<void()>([&] { scene.Select({}); })}) {
        step();
        render();
        EXPECT_FALSE(cache.HoldsDragLayers());
        CSurface plain;
        ASSERT_TRUE(plain.Create(kWidth, kHeight));
        RenderLayout(plain, scene.project, scene.View(), scene.band);
        EXPECT_TRUE(Acceptable(Compare(scene.surface, plain)));
    }
}

// Hundreds of selected pictures: selecting them all and dragging them all
// looks like the plain redraw.
TEST(LayoutRenderCacheManyTest, EverythingSelectedAndDraggedAmongHundreds)
{
    EnsureGuiApplication();
    std::vector<CPlaced> many;
    const Content contents[] = {kGrain, kGrain, kTranslucent, kGrey, kGrain, kMissing};
    // Twenty columns 31 apart and ten rows 46 apart, with pictures of 52 x 60, so neighbours
    // overlap. The turned ones, where i % 3 is 2, are just the translucent and the missing ones,
    // as i % 6 is then 2 or 5.
    for (int i = 0; i < 200; ++i)
        many.push_back({-300.0f + (i % 20) * 31.0f, -220.0f + (i / 20) * 46.0f, 52, 60, i % 3 == 2 ? 20.0f : 0.0f,
                        contents[i % 6]});
    CScene scene(many);
    CLayoutRenderCache cache;
    std::vector<int> all(200);
    for (int i = 0; i < 200; ++i)
        all[static_cast<size_t>(i)] = i;
    // The empty first step draws the scene as it was built, so that the later ones have a sheet to
    // repair.
    std::vector<std::function<void()>> steps = {[] {}, [&] { scene.Select(all); },
                                                [&] { scene.BeginDrag(70, kHandleBody); }};
    // The index is captured by value, since the loop variable is gone when the step runs.
    for (int i = 1; i <= 3; ++i)
        steps.push_back([&, i] { scene.DragTo(9 * i, -4 * i); });
    // The selection shrinks from 200 to one without EndDrag, so 199 frames have to vanish while
    // the pictures stay where they were dragged.
    steps.push_back([&] { scene.Select({70}); });
    int step = 0;
    for (const auto& apply : steps) {
        SCOPED_TRACE(step++);
        apply();
        if (std::exchange(scene.pressed, false))
            cache.BeginDrag();
        cache.Render(scene.surface, scene.project, scene.View(), scene.band);
        CSurface plain;
        ASSERT_TRUE(plain.Create(kWidth, kHeight));
        RenderLayout(plain, scene.project, scene.View(), scene.band);
        const CDeviation deviation = Compare(scene.surface, plain);
        EXPECT_TRUE(Acceptable(deviation))
            << deviation.misfits << " pixels misfit, " << deviation.beyondTolerance << " beyond the tolerance";
    }
}

INSTANTIATE_TEST_SUITE_P(Sequences, LayoutRenderCacheTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A line view shows a stand-in until its level is computed; the next
// render finds the level there and redraws the picture.
TEST(LayoutRenderCacheViewLevelTest, RedrawsAPictureOnceItsLineLevelIsThere)
{
    EnsureGuiApplication();
    CScene scene(kStack);
    CLayoutRenderCache cache;
    cache.Render(scene.surface, scene.project, scene.View());
    scene.project.m_objects[2]->m_aids.view = PictureView::Lines;
    EXPECT_FALSE(scene.project.m_objects[2]->IsViewLevelReady(scene.View()));
    cache.Render(scene.surface, scene.project, scene.View());
    const QImage standIn = scene.surface.Image().copy();

    PrepareViewLevels(scene.project, scene.View());
    EXPECT_TRUE(scene.project.m_objects[2]->IsViewLevelReady(scene.View()));
    const Rect changed = cache.Render(scene.surface, scene.project, scene.View());
    EXPECT_GT(changed.Width(), 0);
    EXPECT_NE(scene.surface.Image(), standIn);
    CSurface plain;
    ASSERT_TRUE(plain.Create(kWidth, kHeight));
    RenderLayout(plain, scene.project, scene.View());
    EXPECT_TRUE(Acceptable(Compare(scene.surface, plain)));
}

} // namespace

namespace {

// A layout at a quarter of the photos' size, with a turned, a mirrored and
// a line view of them; the same file twice.
LayoutBytes PhotoLayout(const TempDir& dir, const std::string& prefix, int32_t zoom)
{
    // The prefix picks one of two sets of files with the same photos, so that two layouts can be
    // loaded with no path in common.
    const auto in = [&](const char* name) { return (dir / (prefix + name)).u16string(); };
    LayoutBytes run;
    // The first two pictures name the same file, which the test expects to be loaded once and
    // shared. The third measures 641 x 479, so halving it leaves a remainder in both directions.
    run.Chunk(100, LayoutBytes::Picture(-300, -200, 640, 480, 0, in("a.jpg")));
    run.Chunk(100, LayoutBytes::Picture(350, -150, 640, 480, 20, in("a.jpg")).IntChunk(106, 2));
    run.Chunk(100, LayoutBytes::Picture(0, 250, 641, 479, -10, in("odd.jpg")).IntChunk(104, 1));
    return LayoutBytes().Tag().IntChunk(101, zoom).Chunk(102, run);
}

} // namespace

// Photos shown small are decoded small: the sheet is drawn from that alone.
// Zoomed in, they show it as a stand-in until their full resolution is
// there; from then on they are drawn exactly as photos decoded whole.
TEST(LayoutRenderCacheScaledDecodeTest, PhotosDecodedSmallDrawAsWholeOnesOnceTheirFullResolutionIsThere)
{
    EnsureGuiApplication();
    TempDir dir;
    // Both sets are written with the same sizes and seeds, so the pictures of the two layouts can
    // be compared pixel by pixel.
    for (const char* prefix : {"", "whole-"}) {
        WritePhoto(dir / (std::string(prefix) + "a.jpg"), 640, 480, 1);
        WritePhoto(dir / (std::string(prefix) + "odd.jpg"), 641, 479, 2);
    }
    WriteBytes(dir / "small.clq", PhotoLayout(dir, "", 25).bytes());
    WriteBytes(dir / "whole.clq", PhotoLayout(dir, "whole-", 100).bytes());
    CScene scene({});
    ASSERT_TRUE(CChunkFile::Load(scene.project, PathString(dir / "small.clq")));
    CProject whole;
    ASSERT_TRUE(CChunkFile::Load(whole, PathString(dir / "whole.clq")));
    const CImageObjects& objects = scene.project.m_objects;
    ASSERT_EQ(objects.GetSize(), 3);
    EXPECT_EQ(objects[0]->m_pImage, objects[1]->m_pImage);
    for (const CImageObject* object : objects) {
        ASSERT_NE(object->m_pImage, nullptr);
        EXPECT_GE(object->m_pImage->GetLevels()->GetFirstLevel(), 1);
        EXPECT_EQ(whole.m_objects[0]->m_pImage->GetLevels()->GetFirstLevel(), 0);
    }

    CLayoutRenderCache cache;
    CSurface plain;
    ASSERT_TRUE(plain.Create(kWidth, kHeight));
    PrepareViewLevels(scene.project, scene.View());
    for (const CImageObject* object : objects) {
        EXPECT_TRUE(object->IsViewLevelReady(scene.View()));
        // Preparing at zoom 25 must be content with the small decode; a first level of 0 here
        // would mean that the full resolution was fetched without need.
        EXPECT_GE(object->m_pImage->GetLevels()->GetFirstLevel(), 1);
    }
    cache.Render(scene.surface, scene.project, scene.View());
    RenderLayout(plain, scene.project, scene.View());
    EXPECT_TRUE(Acceptable(Compare(scene.surface, plain)));

    scene.project.m_nZoom = 100;
    // The zoom alone makes the levels at hand too coarse; nothing is decoded until
    // PrepareViewLevels is called below.
    for (const CImageObject* object : objects)
        EXPECT_FALSE(object->IsViewLevelReady(scene.View()));
    cache.Render(scene.surface, scene.project, scene.View());
    // A deep copy of the coarse sheet, to show further down that the finer levels really changed
    // it.
    const QImage standIn = scene.surface.Image().copy();
    PrepareViewLevels(scene.project, scene.View());
    for (const CImageObject* object : objects) {
        EXPECT_TRUE(object->IsViewLevelReady(scene.View()));
        EXPECT_EQ(object->m_pImage->GetLevels()->GetFirstLevel(), 0);
    }
    EXPECT_GT(cache.Render(scene.surface, scene.project, scene.View()).Width(), 0);
    EXPECT_NE(scene.surface.Image(), standIn);
    RenderLayout(plain, scene.project, scene.View());
    EXPECT_TRUE(Acceptable(Compare(scene.surface, plain)));
    CSurface drawnWhole;
    ASSERT_TRUE(drawnWhole.Create(kWidth, kHeight));
    CMatrix view;
    ApplyLayoutView(view, whole, kWidth, kHeight);
    RenderLayout(drawnWhole, whole, view);
    // Exact equality, without the tolerance used elsewhere: both sheets are plain redraws at zoom
    // 100 and the same size, so a photo decoded in two stages must leave no trace of it.
    EXPECT_TRUE(plain.Image() == drawnWhole.Image());
}
