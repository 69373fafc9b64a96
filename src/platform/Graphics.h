#pragma once

#include "base/PointsAndRects.h"
#include "base/String.h"
#include "platform/Matrix.h"
#include "platform/PictureView.h"

#include <cstdint>
#include <memory>

class CPicture;
// The part of a picture that one drawing takes (Graphics.cpp).
struct CSourcePart;
class CSurface;
// Qt draws behind these classes; the drawing code of the layout window
// hands its own images and regions in, the core never does.
class QBrush;
class QFont;
class QImage;
class QRectF;
class QSizeF;
class QPainter;
class QPen;
class QPoint;
class QRegion;

enum class SmoothingMode { None, AntiAlias };
enum class DashStyle { Solid, Dash };

// A pen of one ARGB colour, its width in world units, flat caps, mitred
// joins. The dash is three widths drawn, one left out.
class CPen {
public:
    explicit CPen(uint32_t argb, float width = 1.0f);
    CPen(const CPen&) = delete;
    CPen& operator=(const CPen&) = delete;
    ~CPen();
    void SetDashStyle(DashStyle style);
    const QPen& Pen() const { return *m_pen; }

private:
    std::unique_ptr<QPen> m_pen;
};

class CSolidBrush {
public:
    explicit CSolidBrush(uint32_t argb);
    CSolidBrush(const CSolidBrush&) = delete;
    CSolidBrush& operator=(const CSolidBrush&) = delete;
    ~CSolidBrush();
    const QBrush& Brush() const { return *m_brush; }

private:
    std::unique_ptr<QBrush> m_brush;
};

// A regular font by family name and em size in world units; the generic
// sans-serif family stands in when the family is not installed.
class CFont {
public:
    CFont(const CString& family, float emSize);
    const QFont& Font() const;

private:
    // Made once, shared by copies.
    std::shared_ptr<const QFont> m_font;
};

// Draws onto a surface through a world transform. Pixel (i, j) is the square
// from (i, j) to (i + 1, j + 1). Filled rectangles and images cover exactly
// the pixels inside their rectangle, so pictures keep sharp edges. Lines,
// outlines and ellipses put pixel centres at integer coordinates, as GDI+
// does: a one-pixel line along an integer coordinate covers exactly that
// column or row, and a circle's fill and outline stay concentric.
class CGraphics {
public:
    explicit CGraphics(CSurface& surface);
    // Draws onto any 32-bit image, for instance a view of a surface's
    // pixels in another format. Several threads may each draw through their
    // own graphics and image onto parts of the same pixels.
    explicit CGraphics(QImage& target);
    CGraphics(const CGraphics&) = delete;
    CGraphics& operator=(const CGraphics&) = delete;
    ~CGraphics();

    void SetSmoothingMode(SmoothingMode mode);
    // Multiplies the alpha of all later drawing, from 0 to 1.
    void SetOpacity(float opacity);
    // Limits all later drawing, Clear included, to the pixels of the
    // rectangle or region. Inside it drawing is the same as without it but
    // for rounding (spans start elsewhere), so a surface can be drawn in
    // parts.
    void SetClip(const Rect& rect);
    void SetClip(const QRegion& region);
    // Replaces every pixel (of the clip, when one is set) by the value,
    // whatever the transform.
    void Clear(uint32_t argb);

    void SetWorldTransform(const CMatrix& matrix);
    void ResetWorldTransform();
    CMatrix GetWorldTransform() const;

    void DrawLine(const CPen& pen, float x1, float y1, float x2, float y2);
    void DrawLine(const CPen& pen, int x1, int y1, int x2, int y2);
    void DrawRectangle(const CPen& pen, float x, float y, float width, float height);
    void FillRectangle(const CSolidBrush& brush, float x, float y, float width, float height);
    void DrawEllipse(const CPen& pen, float x, float y, float width, float height);
    void FillEllipse(const CSolidBrush& brush, float x, float y, float width, float height);
    // Stretches the whole picture into the rectangle, filtered smoothly:
    // bilinear from the smallest of its levels that is at least as large as
    // the rectangle on the surface. A level finer than the picture holds yet
    // is stood in for by its finest one.
    void DrawImage(const CPicture& picture, const RectF& destination);
    // The same in a view of the picture (see CPictureLevels::GetViewLevels) and
    // at an opacity from 0 to 1. A view level not computed yet is stood in
    // for by the nearest one that is, or else by the picture itself.
    void DrawImage(const CPicture& picture, const RectF& destination, PictureView view, float opacity);
    // The same for the part source of the picture (in its pixels, clipped
    // to it) stretched into the rectangle: pixels outside the part are not
    // drawn and do not bleed into its edges.
    void DrawImage(const CPicture& picture, const RectF& destination, PictureView view, float opacity,
                   const RectF& source);
    // The level DrawImage asks for (see CPicture::HasLevel) for a picture of
    // width x height pixels in the rectangle through the world transform,
    // also before the picture is decoded.
    static int ChooseDrawLevel(unsigned width, unsigned height, const CMatrix& world, const RectF& destination);
    // The part of such a picture (in its pixels) that a target of
    // targetWidth x targetHeight shows; all of it when the transform
    // cannot be inverted. DrawImage draws from the picture's detail (see
    // CPictureDetail) where that holds the level it asks for under all of
    // this part.
    static RectF ShownPart(unsigned width, unsigned height, const CMatrix& world, const RectF& destination,
                           int targetWidth, int targetHeight);
    // Puts the pixels of an image onto the target one to one with its
    // top-left corner at the point, whatever the transform: replacing what
    // is there, or over it by the image's alpha.
    void CopyPixels(const QImage& image);
    void CopyPixels(const QImage& image, const QPoint& at);
    void BlendPixels(const QImage& image);
    void BlendPixels(const QImage& image, const QPoint& at);
    // Lays the text out from the rectangle's top-left corner, wrapping at
    // word boundaries (inside a word when it does not fit a line) and cut
    // off at the rectangle's edges.
    void DrawString(const CString& text, const CFont& font, const RectF& layout, const CSolidBrush& brush);

private:
    // Draws the part from the picture's detail where that holds all of it
    // that shows at the level; false where it does not.
    bool DrawDetail(const CPicture& picture, const CSourcePart& part, PictureView view, int level, float opacity);
    // Stretches the part of the pixels (of a level, or of its detail) into
    // the rectangle.
    void DrawLevelPart(const QImage& pixels, const QRectF& inPixels, const RectF& to, float opacity);
    // Whether a line with the pen is drawn by DrawHairline rather than by
    // Qt, which blends its pixels one by one.
    bool DrawsHairline(const CPen& pen) const;
    // Pixel centres at integer coordinates (Qt puts them at +0.5).
    void UseCentredPixels();
    void UseStroke(const CPen& pen);
    void UseFill(const CSolidBrush& brush);

    // The painter for what Qt draws, begun when first needed and clipped
    // to the clip set last: pictures and hairlines are drawn without it,
    // and setting a clip of many rectangles on it costs.
    QPainter& Painter();

    // What Qt draws with, in the source file.
    struct CState;
    std::unique_ptr<CState> m_s;
};
