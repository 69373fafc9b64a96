/*
 * Renders a text once into a transparent picture that can then be drawn repeatedly. The text is
 * measured first, so that only the covered part of the box gets pixels, then drawn at a resolution
 * limited by the picture's longer side. The result pairs the picture with the size it covers in
 * box units, and is empty when there is nothing to draw.
 */
#include "platform/TextPicture.h"

#include "platform/Graphics.h"
#include "platform/Picture.h"
#include "platform/QtBridge.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace {

// A picture this wide or high at most; larger boxes get fewer pixels per unit.
constexpr double kMostPixels = 4096.0;

} // namespace

CTextPicture DrawTextPicture(const CString& text, const CFont& font, SizeF box, float scale, uint32_t color)
{
    // Written as !(x > 0) so that NaN is turned away along with zero and negative sizes.
    if (text.IsEmpty() || !(box.Width > 0.0f) || !(box.Height > 0.0f) || !(scale > 0.0f) || !std::isfinite(box.Width) ||
        !std::isfinite(box.Height) || !std::isfinite(scale))
        return {};
    const QString string = ToQString(text);
    const QRectF layout(0.0, 0.0, box.Width, box.Height);
    QTextOption option(Qt::AlignLeft | Qt::AlignTop);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // Only the part of the box the text covers needs pixels; a line more
    // than measured, since the measure wraps a little differently.
    const QFontMetricsF metrics(font.Font());
    const QRectF used = metrics.boundingRect(layout, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, string);
    // A character of slack on the right, but never beyond the box: text ending at 81.3 with a
    // widest character of 20 gives 102, or 90 in a box 90 wide.
    const double width = std::min<double>(std::ceil(used.right() + metrics.maxWidth()), box.Width);
    const double height = std::min<double>(std::ceil(used.bottom() + metrics.height()), box.Height);
    if (width < 1.0 || height < 1.0)
        return {};
    // For 1000 by 300 units, a scale of 2 stays as it is, while 8 drops to 4096 / 1000 = 4.096 and
    // gives about 4096 by 1229 pixels.
    const double pixels = std::min<double>(scale, kMostPixels / std::max(width, height));
    QImage image(std::max(1, static_cast<int>(std::ceil(width * pixels))),
                 std::max(1, static_cast<int>(std::ceil(height * pixels))), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    // A new QImage holds undefined pixels until it is filled.
    image.fill(Qt::transparent);
    {
        // The painter must be finished before the image is moved into the picture, hence the inner
        // block.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::TextAntialiasing, true);
        // Taken from the rounded pixel size instead of the scale, so the extent fills the picture
        // exactly: 1229 / 300, not 4.096.
        painter.scale(image.width() / width, image.height() / height);
        painter.setClipRect(layout);
        painter.setFont(font.Font());
        painter.setPen(QPen(QColor::fromRgba(color), 1.0));
        painter.drawText(layout, string, option);
    }
    return {std::make_unique<CPicture>(std::move(image)), SizeF{static_cast<float>(width), static_cast<float>(height)}};
}
