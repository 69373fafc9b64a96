/*
 * Draws lines, shapes, text and pictures onto a QImage, through a QPainter opened at first need or
 * by writing the pixels directly where the conditions for that hold. Transform, opacity, smoothing
 * and clip are kept in CState, which both ways read. A picture goes through SourcePart and the
 * choice of a level, then from a finer detail or a stored level to DrawLevelPart, which tries the
 * sampler before the painter.
 */
#include "platform/Graphics.h"

#include "platform/Hairline.h"
#include "platform/Picture.h"
#include "platform/PictureSampling.h"
#include "platform/PixelBlending.h"
#include "platform/QtBridge.h"
#include "platform/Surface.h"

#include <QBrush>
#include <QFont>
#include <QFontDatabase>
#include <QPainter>
#include <QPen>
#include <QRegion>
#include <QTextOption>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

namespace {

// Puts whole coordinates on pixel centres: a line of width 1 at y 3 then covers 3.0 to 4.0, one
// row, instead of half of two rows from 2.5 to 3.5.
const QTransform kHalfPixel = QTransform::fromTranslate(0.5, 0.5);

QRectF ToQt(float x, float y, float width, float height)
{
    return QRectF(x, y, width, height);
}

// The dash of CPen: three widths drawn, one left out, from the start.
bool Dashed(const QPen& pen)
{
    return pen.style() == Qt::CustomDashLine && pen.dashPattern() == QList<qreal>{3.0, 1.0} && pen.dashOffset() == 0.0;
}

} // namespace

// The settings live beside the painter, so that they can be changed and read before there is one
// and the direct drawing paths can use them without it.
struct CGraphics::CState {
    explicit CState(QImage& image) : target(image) {}

    // Only referred to: the image must outlive the graphics object.
    QImage& target;
    std::optional<QPainter> painter;
    bool antialias = false;
    qreal opacity = 1.0;
    // Not handed to the painter when it changes; each drawing that follows it sets it anew.
    QTransform world;
    // No value means unclipped, whereas an empty region lets nothing be drawn.
    std::optional<QRegion> clip;
    // False while a new clip waits for Painter() to set it. It starts true because there is no
    // clip yet, and Painter() would otherwise read an empty optional.
    bool clipApplied = true;
};

CPen::CPen(uint32_t argb, float width)
    : m_pen(std::make_unique<QPen>(QBrush(QColor::fromRgba(argb)), width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin))
{
    // The width is in world units, so a pen of width 2 draws 4 pixels wide when the world is
    // doubled.
    m_pen->setCosmetic(false);
    m_pen->setMiterLimit(10.0);
}

CPen::~CPen() = default;

void CPen::SetDashStyle(DashStyle style)
{
    // Setting a pattern also switches the pen's style to CustomDashLine, which Dashed tests for.
    if (style == DashStyle::Dash)
        m_pen->setDashPattern({3.0, 1.0});
    else
        m_pen->setStyle(Qt::SolidLine);
}

CSolidBrush::CSolidBrush(uint32_t argb) : m_brush(std::make_unique<QBrush>(QColor::fromRgba(argb))) {}

CSolidBrush::~CSolidBrush() = default;

CFont::CFont(const CString& family, float emSize)
{
    auto font = std::make_shared<QFont>();
    const QString name = ToQString(family);
    if (QFontDatabase::hasFamily(name)) {
        font->setFamily(name);
    } else {
        font->setFamily(QStringLiteral("sans-serif"));
        font->setStyleHint(QFont::SansSerif);
    }
    // Qt takes whole pixel sizes above zero only: 12.6 becomes 13, and 0.3 would round to 0 and is
    // raised to 1.
    font->setPixelSize(qMax(1, qRound(emSize)));
    font->setWeight(QFont::Normal);
    font->setStyle(QFont::StyleNormal);
    m_font = std::move(font);
}

const QFont& CFont::Font() const
{
    return *m_font;
}

CGraphics::CGraphics(CSurface& surface) : CGraphics(surface.Image()) {}

CGraphics::CGraphics(QImage& target) : m_s(std::make_unique<CState>(target)) {}

CGraphics::~CGraphics() = default;

// Opens the painter on the first call with the settings gathered so far, then sets a clip that is
// still waiting. Setting the clip resets the transform, so callers set theirs after this call.
QPainter& CGraphics::Painter()
{
    if (!m_s->painter) {
        m_s->painter.emplace(&m_s->target);
        m_s->painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
        m_s->painter->setRenderHint(QPainter::TextAntialiasing, true);
        m_s->painter->setRenderHint(QPainter::Antialiasing, m_s->antialias);
        m_s->painter->setOpacity(m_s->opacity);
    }
    if (!m_s->clipApplied) {
        // A clip is given in the painter's coordinates at the time it is
        // set.
        m_s->painter->resetTransform();
        m_s->painter->setClipRegion(*m_s->clip);
        m_s->clipApplied = true;
    }
    return *m_s->painter;
}

void CGraphics::SetSmoothingMode(SmoothingMode mode)
{
    m_s->antialias = mode == SmoothingMode::AntiAlias;
    if (m_s->painter)
        m_s->painter->setRenderHint(QPainter::Antialiasing, m_s->antialias);
}

void CGraphics::SetOpacity(float opacity)
{
    m_s->opacity = std::clamp(static_cast<qreal>(opacity), 0.0, 1.0);
    if (m_s->painter)
        m_s->painter->setOpacity(m_s->opacity);
}

void CGraphics::SetClip(const Rect& rect)
{
    SetClip(QRegion(rect.left, rect.top, rect.Width(), rect.Height()));
}

// Replaces the former clip instead of narrowing it. The region is in pixels of the target,
// whatever the world transform, and reaches the painter at the next Painter() call.
void CGraphics::SetClip(const QRegion& region)
{
    m_s->clip = region;
    m_s->clipApplied = false;
}

void CGraphics::Clear(uint32_t argb)
{
    // The colour replaces what was there, alpha included; it is not blended, and opacity has no
    // say.
    if (!m_s->clip) {
        m_s->target.fill(argb);
        return;
    }
    // A colour of four equal bytes (white, transparent black) is set as
    // bytes, the fastest way the library has.
    const bool bytes = argb == (argb & 0xFFu) * 0x01010101u;
    uchar* const bits = m_s->target.bits();
    const qsizetype stride = m_s->target.bytesPerLine();
    // The clip is cut to the image first, since the rows below are written without further checks.
    // Addressing them as uint32_t needs a target of four bytes a pixel.
    for (const QRect& rect : (*m_s->clip & QRect(0, 0, m_s->target.width(), m_s->target.height()))) {
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            auto* row = reinterpret_cast<uint32_t*>(bits + y * stride) + rect.left();
            // White, 0xFFFFFFFF, equals 0xFF * 0x01010101 and is set as bytes; opaque black,
            // 0xFF000000, has a low byte of 0, does not match and is filled pixel by pixel.
            if (bytes)
                std::memset(row, static_cast<int>(argb & 0xFFu), static_cast<size_t>(rect.width()) * sizeof(uint32_t));
            else
                std::fill(row, row + rect.width(), argb);
        }
    }
}

void CGraphics::SetWorldTransform(const CMatrix& matrix)
{
    const float* m = matrix.Elements();
    // The six elements are the two rows of the matrix, then the shift.
    m_s->world = QTransform(m[0], m[1], m[2], m[3], m[4], m[5]);
}

void CGraphics::ResetWorldTransform()
{
    m_s->world.reset();
}

CMatrix CGraphics::GetWorldTransform() const
{
    return CMatrix(static_cast<float>(m_s->world.m11()), static_cast<float>(m_s->world.m12()),
                   static_cast<float>(m_s->world.m21()), static_cast<float>(m_s->world.m22()),
                   static_cast<float>(m_s->world.dx()), static_cast<float>(m_s->world.dy()));
}

void CGraphics::UseCentredPixels()
{
    // Qt applies the left factor first, so the shift is half a target pixel at any scale: x 3 in a
    // doubled world lands at 6.5, not at 7.
    Painter().setTransform(m_s->world * kHalfPixel);
}

void CGraphics::UseStroke(const CPen& pen)
{
    Painter().setPen(pen.Pen());
    // The painter keeps its brush between calls; left in place, the last fill would also fill this
    // outline.
    Painter().setBrush(Qt::NoBrush);
}

void CGraphics::UseFill(const CSolidBrush& brush)
{
    Painter().setPen(Qt::NoPen);
    Painter().setBrush(brush.Brush());
}

bool CGraphics::DrawsHairline(const CPen& pen) const
{
    // Every condition must hold for DrawHairline to be tried: it is given only end points, colour
    // and dash, so a pen of another width, a world transform or an opacity below 1 could not reach
    // it.
    const QPen& qpen = pen.Pen();
    return m_s->antialias && (qpen.style() == Qt::SolidLine || Dashed(qpen)) && qpen.widthF() == 1.0 &&
           qpen.brush().style() == Qt::SolidPattern && qpen.color().alpha() == 255 && m_s->world.isIdentity() &&
           m_s->opacity == 1.0 && m_s->target.devicePixelRatio() == 1.0 &&
           (m_s->target.format() == QImage::Format_ARGB32 ||
            m_s->target.format() == QImage::Format_ARGB32_Premultiplied);
}

void CGraphics::DrawLine(const CPen& pen, float x1, float y1, float x2, float y2)
{
    const bool finite = std::isfinite(x1) && std::isfinite(y1) && std::isfinite(x2) && std::isfinite(y2);
    // A line of no length, or one with an infinite or NaN coordinate, is left to the painter.
    if (finite && !(x1 == x2 && y1 == y2) && DrawsHairline(pen)) {
        const QRegion clip = m_s->clip ? *m_s->clip & m_s->target.rect() : QRegion(m_s->target.rect());
        // No painter transform is at work here, so the half pixel of UseCentredPixels is added by
        // hand. When the call answers false, the painter draws the line below.
        if (DrawHairline(m_s->target, clip, pen.Pen().color().rgba(), x1 + 0.5, y1 + 0.5, x2 + 0.5, y2 + 0.5,
                         Dashed(pen.Pen())))
            return;
    }
    // Qt clips every span of the line against the whole clip: a clip of
    // many rectangles is cut down to the line's, set as clips are.
    const bool cut = finite && m_s->clip && m_s->clip->rectCount() > 1;
    if (cut) {
        const QRectF line = QRectF(QPointF(x1, y1), QPointF(x2, y2)).normalized();
        const QRect around = m_s->world.mapRect(line).toAlignedRect().adjusted(-2, -2, 3, 3);
        // This Painter() call also sets a clip still waiting, so that it cannot later replace the
        // smaller one set next.
        Painter().resetTransform();
        Painter().setClipRegion(*m_s->clip & around);
    }
    UseCentredPixels();
    UseStroke(pen);
    Painter().drawLine(QPointF(x1, y1), QPointF(x2, y2));
    // Marks the full clip as waiting again, so that the next Painter() call puts it back in place
    // of the cut one.
    if (cut)
        SetClip(*m_s->clip);
}

void CGraphics::DrawLine(const CPen& pen, int x1, int y1, int x2, int y2)
{
    DrawLine(pen, static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2), static_cast<float>(y2));
}

void CGraphics::DrawRectangle(const CPen& pen, float x, float y, float width, float height)
{
    // With a pen of width 1 and no world transform, a width of 10 at x 0 marks columns 0 and 10,
    // so the outline spans 11 columns.
    UseCentredPixels();
    UseStroke(pen);
    Painter().drawRect(ToQt(x, y, width, height));
}

void CGraphics::FillRectangle(const CSolidBrush& brush, float x, float y, float width, float height)
{
    // Without the half pixel, so that the edges fall between pixels: a width of 10 at x 0 fills
    // columns 0 to 9.
    Painter().setTransform(m_s->world);
    UseFill(brush);
    Painter().drawRect(ToQt(x, y, width, height));
}

void CGraphics::DrawEllipse(const CPen& pen, float x, float y, float width, float height)
{
    UseCentredPixels();
    UseStroke(pen);
    Painter().drawEllipse(ToQt(x, y, width, height));
}

void CGraphics::FillEllipse(const CSolidBrush& brush, float x, float y, float width, float height)
{
    // Shifted like the outline, so that DrawEllipse with the same numbers has the same centre.
    UseCentredPixels();
    UseFill(brush);
    Painter().drawEllipse(ToQt(x, y, width, height));
}

namespace {

// Surface pixels per picture pixel along the more stretched axis of the
// picture.
double DrawScale(unsigned width, unsigned height, const QTransform& world, const RectF& destination)
{
    // The length of each matrix row is the stretch along that axis, even when the world is
    // rotated. A picture of 200 by 100 drawn 100 by 100 in an unscaled world gives 0.5 across and
    // 1 down, so the answer is 1.
    const double across = std::hypot(world.m11(), world.m12()) * std::abs(destination.Width) / width;
    const double down = std::hypot(world.m21(), world.m22()) * std::abs(destination.Height) / height;
    return std::max(across, down);
}

QTransform ToQTransform(const CMatrix& matrix)
{
    const float* m = matrix.Elements();
    return QTransform(m[0], m[1], m[2], m[3], m[4], m[5]);
}

// The computed view level nearest to the one wanted, or else the level
// itself; level becomes the one taken.
const QImage& ViewLevelOrStandIn(const CPictureLevels& levels, PictureView view, int& level)
{
    if (view == PictureView::Normal)
        return levels.GetLevel(level);
    const CPictureViewLevels& views = *levels.GetViewLevels();
    // Looks outwards from the level wanted, the lower number first: for level 2 the order is 2, 1,
    // 3, 0, 4. The distance runs to the full span of levels, so a start at either end still
    // reaches the other.
    for (int distance = 0; distance <= levels.GetLastLevel() - levels.GetFirstLevel(); ++distance) {
        for (int candidate : {level - distance, level + distance}) {
            if (const QImage* image = views.Find(view, candidate)) {
                level = candidate;
                return *image;
            }
        }
    }
    return levels.GetLevel(level);
}

} // namespace

// The part of a picture that a drawing takes, clipped to the picture, and
// where it lands; the destination the whole picture would fill chooses the
// level, so that a part is as sharp as the whole drawn alike.
struct CSourcePart {
    RectF source;
    RectF destination;
    RectF wholeDestination;

    // The part in the pixels of a level whose whole picture covers extent;
    // the picture's own edges exactly at the extent's.
    QRectF InLevel(const CPicture& picture, const QSizeF& extent) const
    {
        // Positions scale by extent over picture size: 100 in a picture of 200 with an extent of
        // 50 gives 25. At the far edge the extent is returned as it is, so that rounding cannot
        // push the part past it or leave a sliver out.
        const double width = picture.GetWidth(), height = picture.GetHeight();
        auto along = [](double at, double whole, double levelWhole) {
            return at >= whole ? levelWhole : at * levelWhole / whole;
        };
        const double left = along(source.X, width, extent.width());
        const double top = along(source.Y, height, extent.height());
        return QRectF(QPointF(left, top),
                      QPointF(along(static_cast<double>(source.X) + source.Width, width, extent.width()),
                              along(static_cast<double>(source.Y) + source.Height, height, extent.height())));
    }
};

static std::optional<CSourcePart> SourcePart(const CPicture& picture, const RectF& destination, const RectF& source)
{
    const double width = picture.GetWidth(), height = picture.GetHeight();
    const double left = std::max(0.0, static_cast<double>(source.X));
    const double top = std::max(0.0, static_cast<double>(source.Y));
    const double right = std::min(width, static_cast<double>(source.X) + source.Width);
    const double bottom = std::min(height, static_cast<double>(source.Y) + source.Height);
    // Written as negated comparisons so that a NaN width or height is refused too. Past this point
    // the divisions by the source's size cannot be by zero.
    if (!(right > left && bottom > top) || !(source.Width > 0.0f && source.Height > 0.0f))
        return std::nullopt;
    const double kx = destination.Width / static_cast<double>(source.Width);
    const double ky = destination.Height / static_cast<double>(source.Height);
    auto rect = [](double x, double y, double w, double h) {
        return RectF{static_cast<float>(x), static_cast<float>(y), static_cast<float>(w), static_cast<float>(h)};
    };
    // A picture drawn whole keeps the destination exactly as given, without the rounding of a
    // division and a multiplication.
    const bool whole =
        left == 0.0 && top == 0.0 && right == width && bottom == height && source.X == 0.0f && source.Y == 0.0f;
    CSourcePart part;
    part.source = rect(left, top, right - left, bottom - top);
    // What the picture's edge cuts off the source is cut off the destination at the same scale: a
    // source from -50, 100 wide, drawn to 0 at width 100 lands at 50, 50 wide.
    part.destination = whole ? destination
                             : rect(destination.X + (left - source.X) * kx, destination.Y + (top - source.Y) * ky,
                                    (right - left) * kx, (bottom - top) * ky);
    part.wholeDestination =
        whole ? destination
              : rect(destination.X - source.X * kx, destination.Y - source.Y * ky, width * kx, height * ky);
    return part;
}

namespace {

// The rectangle both rectangles cover; empty where they do not meet.
RectF Meet(const RectF& a, const RectF& b)
{
    const float left = std::max(a.X, b.X), top = std::max(a.Y, b.Y);
    const float right = std::min(a.X + a.Width, b.X + b.Width), bottom = std::min(a.Y + a.Height, b.Y + b.Height);
    // Rectangles that only touch along an edge count as not meeting.
    if (!(right > left && bottom > top))
        return {};
    return {left, top, right - left, bottom - top};
}

// The level's pixels from origin up to the far corner (rounded outwards), as
// an image that shares them; null where the level's pixels are not of four
// bytes.
QImage LevelView(const QImage& level, QPoint origin, QPointF far)
{
    const int right = std::min(level.width(), static_cast<int>(std::ceil(far.x())));
    const int bottom = std::min(level.height(), static_cast<int>(std::ceil(far.y())));
    if (level.depth() != 32 || origin.x() < 0 || origin.y() < 0 || right <= origin.x() || bottom <= origin.y())
        return {};
    // The pixels are borrowed, so the view must not outlive the level. It keeps the level's bytes
    // per line, which lead from one row to the next past the columns left out.
    return QImage(level.constScanLine(origin.y()) + static_cast<qsizetype>(origin.x()) * 4, right - origin.x(),
                  bottom - origin.y(), level.bytesPerLine(), level.format());
}

} // namespace

int CGraphics::ChooseDrawLevel(unsigned width, unsigned height, const CMatrix& world, const RectF& destination)
{
    // Works from its arguments alone, so that a caller can learn the level without drawing.
    return CPicture::ChooseLevel(DrawScale(width, height, ToQTransform(world), destination), width, height);
}

void CGraphics::DrawImage(const CPicture& picture, const RectF& destination)
{
    DrawImage(picture, destination, PictureView::Normal, 1.0f);
}

RectF CGraphics::ShownPart(unsigned width, unsigned height, const CMatrix& world, const RectF& destination,
                           int targetWidth, int targetHeight)
{
    const RectF all{0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)};
    // Where no part can be worked out, here or for a transform without an inverse, the whole
    // picture is the answer: too much rather than too little.
    if (width == 0 || height == 0)
        return all;
    // Picture pixels go to the destination first, then through the world. The inverse takes the
    // target back: a picture of 100 by 100 drawn 200 by 200 at the origin of a target of 50 by 50
    // shows 25 by 25 of its pixels.
    const QTransform toTarget =
        QTransform(destination.Width / width, 0.0, 0.0, destination.Height / height, destination.X, destination.Y) *
        ToQTransform(world);
    bool invertible = false;
    const QTransform toPicture = toTarget.inverted(&invertible);
    if (!invertible)
        return all;
    // In a rotated world this is the box around the part seen, so it may hold more than is
    // visible.
    const QRectF part =
        toPicture.mapRect(QRectF(0.0, 0.0, targetWidth, targetHeight)) & QRectF(0.0, 0.0, width, height);
    if (part.isEmpty())
        return {};
    return {static_cast<float>(part.x()), static_cast<float>(part.y()), static_cast<float>(part.width()),
            static_cast<float>(part.height())};
}

void CGraphics::DrawImage(const CPicture& picture, const RectF& destination, PictureView view, float opacity)
{
    const RectF whole{0.0f, 0.0f, static_cast<float>(picture.GetWidth()), static_cast<float>(picture.GetHeight())};
    DrawImage(picture, destination, view, opacity, whole);
}

void CGraphics::DrawImage(const CPicture& picture, const RectF& destination, PictureView view, float opacity,
                          const RectF& source)
{
    // Held while drawing: the picture may get finer levels meanwhile.
    const std::shared_ptr<const CPictureLevels> levels = picture.GetLevels();
    if (levels->GetLevel(levels->GetFirstLevel()).isNull() || !(opacity > 0.0f))
        return;
    const std::optional<CSourcePart> part = SourcePart(picture, destination, source);
    if (!part)
        return;
    const RectF& whole = part->wholeDestination;
    const int wanted = picture.ChooseLevel(DrawScale(picture.GetWidth(), picture.GetHeight(), m_s->world, whole));
    // The level wanted is not yet clamped: one below the first level held can only come from the
    // picture's detail. When that does not serve, the nearest level held is drawn instead.
    if (wanted < levels->GetFirstLevel() && DrawDetail(picture, *part, view, wanted, opacity))
        return;
    int level = std::clamp(wanted, levels->GetFirstLevel(), levels->GetLastLevel());
    // The stand-in may be of another level: its extent is taken after.
    const QImage& pixels = ViewLevelOrStandIn(*levels, view, level);
    DrawLevelPart(pixels, part->InLevel(picture, levels->GetExtent(level)), part->destination, opacity);
}

bool CGraphics::DrawDetail(const CPicture& picture, const CSourcePart& part, PictureView view, int level, float opacity)
{
    // False leaves the drawing to the caller, who takes a stored level. The pointer is held while
    // drawing, as the levels are.
    const std::shared_ptr<const CPictureDetail> detail = picture.GetDetail();
    if (!detail)
        return false;
    const RectF& whole = part.wholeDestination;
    // The detail needs to cover only what is both asked for and on the target, not the whole part.
    const RectF shown = Meet(ShownPart(picture.GetWidth(), picture.GetHeight(), GetWorldTransform(), whole,
                                       m_s->target.width(), m_s->target.height()),
                             part.source);
    // Views other than the normal one must be there for this very level; no neighbouring level
    // stands in.
    const QImage* pixels =
        view == PictureView::Normal ? &detail->GetPixels() : detail->GetViewLevels()->Find(view, level);
    if (!pixels || !detail->Covers(level, LevelPartOf(level, shown, picture.GetWidth(), picture.GetHeight())))
        return false;
    // The detail's pixels stand where its part lies in the level; of them,
    // the part of the picture drawn.
    const QSizeF extent = picture.GetLevels()->GetExtent(level);
    const Rect& held = detail->GetRect();
    // The held rectangle counts whole pixels while the extent may end within one, so its far edges
    // are cut to the extent.
    const QRectF inLevel =
        part.InLevel(picture, extent) &
        QRectF(QPointF(held.left, held.top),
               QPointF(std::min<double>(held.right, extent.width()), std::min<double>(held.bottom, extent.height())));
    // Covers has already agreed, so an empty part means there is nothing to show, and the caller
    // must not draw a coarser level instead.
    if (inLevel.isEmpty())
        return true;
    // Places the held piece by the scale of the whole picture, so that it lands where it would lie
    // in a full drawing of this level.
    const double across = whole.Width / extent.width(), down = whole.Height / extent.height();
    const RectF to{static_cast<float>(whole.X + inLevel.left() * across),
                   static_cast<float>(whole.Y + inLevel.top() * down), static_cast<float>(inLevel.width() * across),
                   static_cast<float>(inLevel.height() * down)};
    // The detail's image starts at its own pixel 0, so the position in the level is moved back by
    // the held corner.
    DrawLevelPart(*pixels, inLevel.translated(-held.left, -held.top), to, opacity);
    return true;
}

void CGraphics::DrawLevelPart(const QImage& pixels, const QRectF& inPixels, const RectF& to, float opacity)
{
    if (m_s->target.devicePixelRatio() == 1.0 && m_s->antialias) {
        // The sampler draws a part from the level's origin: a part further in
        // is a view of the level's pixels from its whole pixel nearest the
        // part's corner, so that the pixels cropped away are never sampled.
        const QPoint origin(static_cast<int>(std::lround(inPixels.left())),
                            static_cast<int>(std::lround(inPixels.top())));
        // Without an offset the level is used as it is, which also serves formats that LevelView
        // refuses.
        const QImage from = origin.isNull() ? pixels : LevelView(pixels, origin, inPixels.bottomRight());
        // Measured from the rounded origin, so that the far edge still lands on the destination's:
        // a part from 10.25 to 50.25 starts at pixel 10 with an extent of 40.25.
        const QSizeF extent(inPixels.right() - origin.x(), inPixels.bottom() - origin.y());
        const QTransform toDestination(to.Width / extent.width(), 0.0, 0.0, to.Height / extent.height(), to.X, to.Y);
        if (!from.isNull() && DrawSampledPicture(m_s->target, m_s->clip ? *m_s->clip : QRegion(m_s->target.rect()),
                                                 from, extent, toDestination * m_s->world, m_s->opacity * opacity))
            return;
    }
    QPainter& painter = Painter();
    painter.setTransform(m_s->world);
    const bool translucent = opacity < 1.0f;
    // The picture's opacity multiplies that of the graphics object: 0.5 and 0.5 draw at 0.25. It
    // is put back afterwards, because Painter() sets the opacity only when it opens the painter.
    if (translucent)
        painter.setOpacity(m_s->opacity * opacity);
    painter.drawImage(ToQt(to.X, to.Y, to.Width, to.Height), pixels, inPixels);
    if (translucent)
        painter.setOpacity(m_s->opacity);
}

void CGraphics::CopyPixels(const QImage& image)
{
    CopyPixels(image, QPoint());
}

void CGraphics::CopyPixels(const QImage& image, const QPoint& at)
{
    QPainter& painter = Painter();
    painter.resetTransform();
    // Source mode replaces the target's pixels, alpha included, where the usual mode would let
    // them show through. It must be switched back, since the other drawings count on blending. The
    // clip still applies.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(at, image);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void CGraphics::BlendPixels(const QImage& image)
{
    BlendPixels(image, QPoint());
}

void CGraphics::BlendPixels(const QImage& image, const QPoint& at)
{
    if (image.format() != QImage::Format_ARGB32 || m_s->target.format() != QImage::Format_ARGB32) {
        Painter().resetTransform();
        Painter().drawImage(at, image);
        return;
    }
    // Qt blends straight pixels over straight ones through 16 bits a
    // channel, many times slower than this; the result is the same but for
    // rounding.
    const QRect bounds = QRect(0, 0, m_s->target.width(), m_s->target.height()) & image.rect().translated(at);
    // The area lies inside both images, so rows and columns need no check: an image 4 wide at x 10
    // is read from 0 to 3 while 10 to 13 are written.
    const QRegion area = m_s->clip ? *m_s->clip & bounds : QRegion(bounds);
    for (const QRect& rect : area) {
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            const auto* from = reinterpret_cast<const uint32_t*>(image.constScanLine(y - at.y()));
            auto* to = reinterpret_cast<uint32_t*>(m_s->target.scanLine(y));
            for (int x = rect.left(); x <= rect.right(); ++x)
                to[x] = BlendStraight(from[x - at.x()], to[x]);
        }
    }
}

void CGraphics::DrawString(const CString& text, const CFont& font, const RectF& layout, const CSolidBrush& brush)
{
    const QRectF rect = ToQt(layout.X, layout.Y, layout.Width, layout.Height);
    QTextOption option(Qt::AlignLeft | Qt::AlignTop);
    // Lines break between words, and within a word only when it is too wide for the layout.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    QPainter& painter = Painter();
    // Painter() came before the save, so a waiting clip is set outside it. Set inside, the restore
    // would drop that clip while clipApplied still said it was in place.
    painter.save();
    painter.setTransform(m_s->world);
    // Set after the transform, so the layout is in world coordinates. It narrows the clip in
    // force, and text that runs past the layout is cut off.
    painter.setClipRect(rect, Qt::IntersectClip);
    painter.setFont(font.Font());
    // Qt draws text with the pen, so the brush is passed through one.
    painter.setPen(QPen(brush.Brush(), 1.0));
    painter.drawText(rect, ToQString(text), option);
    painter.restore();
}
