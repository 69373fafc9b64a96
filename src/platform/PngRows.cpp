#include "platform/PngRows.h"

#include "platform/PictureHalving.h"

#include <QColorSpace>
#include <QColorTransform>
#include <QIODevice>

#include <algorithm>
#include <bit>
#include <csetjmp>
#include <memory>
#include <png.h>
#include <vector>

namespace {

// What libpng works with; plain, since an error leaves its functions by a
// long jump that runs no destructors.
struct CPngState {
    png_structp png = nullptr;
    png_infop info = nullptr;
    QIODevice* device = nullptr;
};

void ReadFromDevice(png_structp png, png_bytep data, size_t length)
{
    auto* device = static_cast<QIODevice*>(png_get_io_ptr(png));
    if (device->read(reinterpret_cast<char*>(data), static_cast<qint64>(length)) != static_cast<qint64>(length))
        png_error(png, "truncated");
}

// Errors go back through the jump; warnings are dropped, as Qt drops them.
void IgnoreWarning(png_structp, png_const_charp) {}

struct CPngCloser {
    void operator()(CPngState* state) const
    {
        png_destroy_read_struct(&state->png, &state->info, nullptr);
        delete state;
    }
};
using CPngHandle = std::unique_ptr<CPngState, CPngCloser>;

struct CHeader {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    bool grey = false;
    bool alpha = false;
    bool interlaced = false;
    std::vector<uchar> profile;
};

// Reads the header and sets the rows up as 8-bit grey or as 32-bit pixels
// in the memory order of Qt's ARGB32; false on a broken file.
bool ReadHeader(CPngState& state, CHeader& header)
{
    if (setjmp(png_jmpbuf(state.png)))
        return false;
    png_set_read_fn(state.png, state.device, ReadFromDevice);
    png_read_info(state.png, state.info);
    int depth = 0;
    int colour = 0;
    int interlace = 0;
    png_get_IHDR(state.png, state.info, &header.width, &header.height, &depth, &colour, &interlace, nullptr, nullptr);
    header.interlaced = interlace != PNG_INTERLACE_NONE;
    const bool transparency = png_get_valid(state.png, state.info, PNG_INFO_tRNS) != 0;
    header.alpha = (colour & PNG_COLOR_MASK_ALPHA) != 0 || transparency;
    header.grey = (colour == PNG_COLOR_TYPE_GRAY) && !transparency;
    png_charp name = nullptr;
    png_bytep profile = nullptr;
    png_uint_32 length = 0;
    int compression = 0;
    if (png_get_iCCP(state.png, state.info, &name, &compression, &profile, &length) != 0 && profile)
        header.profile.assign(profile, profile + length);
    png_set_strip_16(state.png);
    png_set_packing(state.png);
    png_set_palette_to_rgb(state.png);
    png_set_expand_gray_1_2_4_to_8(state.png);
    if (transparency)
        png_set_tRNS_to_alpha(state.png);
    if (!header.grey) {
        png_set_gray_to_rgb(state.png);
        static_assert(std::endian::native == std::endian::little, "rows are laid out for little-endian pixels");
        png_set_bgr(state.png);
        if (!header.alpha)
            png_set_filler(state.png, 0xFF, PNG_FILLER_AFTER);
    }
    png_read_update_info(state.png, state.info);
    return true;
}

// The next row of the picture into row; false on a broken file.
bool ReadRow(CPngState& state, png_bytep row)
{
    if (setjmp(png_jmpbuf(state.png)))
        return false;
    png_read_row(state.png, row, nullptr);
    return true;
}

QImage::Format FormatOf(const CHeader& header)
{
    if (header.grey)
        return QImage::Format_Grayscale8;
    return header.alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
}

// Brings a decoded row into sRGB and into the level format, as the whole
// picture is brought once decoded: the same conversions on one row.
class CRowConverter {
public:
    explicit CRowConverter(const CHeader& header) : m_bAlpha(header.alpha)
    {
        if (header.grey || header.profile.empty())
            return;
        const QColorSpace space = QColorSpace::fromIccProfile(QByteArray(
            reinterpret_cast<const char*>(header.profile.data()), static_cast<qsizetype>(header.profile.size())));
        if (space.isValid() && space != QColorSpace(QColorSpace::SRgb)) {
            m_transform = space.transformationToColorSpace(QColorSpace::SRgb);
            m_bConvert = true;
        }
    }

    // Converts the row in place.
    void Convert(uchar* row, int width) const
    {
        if (!m_bConvert && !m_bAlpha)
            return;
        QImage image(row, width, 1, m_bAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        if (m_bConvert)
            image.applyColorTransform(m_transform);
        if (m_bAlpha)
            image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (image.constBits() != row)
            std::copy_n(image.constBits(), static_cast<size_t>(width) * 4, row);
    }

private:
    bool m_bAlpha;
    bool m_bConvert = false;
    QColorTransform m_transform;
};

// An interlaced PNG gives its pixels in seven passes over the whole
// picture: each pixel is added into the sums of the level's pixel it falls
// in, and each level pixel becomes the rounded average of its block (which
// may round otherwise than halving by halving). Fills out, the wanted part.
bool ReadInterlaced(CPngState& state, const CHeader& header, const CRowConverter& converter, int level,
                    const QRect& wanted, QImage& out)
{
    const int channels = header.grey ? 1 : 4;
    std::vector<uint32_t> sums(static_cast<size_t>(wanted.width()) * static_cast<size_t>(wanted.height()) *
                               static_cast<size_t>(channels));
    std::vector<uchar> row(static_cast<size_t>(header.width) * static_cast<size_t>(channels));
    for (int pass = 0; pass < PNG_INTERLACE_ADAM7_PASSES; ++pass) {
        const png_uint_32 columns = PNG_PASS_COLS(header.width, pass);
        if (columns == 0)
            continue;
        for (png_uint_32 r = 0; r < PNG_PASS_ROWS(header.height, pass); ++r) {
            if (!ReadRow(state, row.data()))
                return false;
            const int y = (static_cast<int>(PNG_ROW_FROM_PASS_ROW(r, pass)) >> level) - wanted.top();
            if (y < 0 || y >= wanted.height())
                continue;
            converter.Convert(row.data(), static_cast<int>(columns));
            for (png_uint_32 c = 0; c < columns; ++c) {
                const int x = (static_cast<int>(PNG_COL_FROM_PASS_COL(c, pass)) >> level) - wanted.left();
                if (x < 0 || x >= wanted.width())
                    continue;
                uint32_t* sum =
                    &sums[(static_cast<size_t>(y) * static_cast<size_t>(wanted.width()) + static_cast<size_t>(x)) *
                          static_cast<size_t>(channels)];
                for (int k = 0; k < channels; ++k)
                    sum[k] += row[c * static_cast<png_uint_32>(channels) + static_cast<png_uint_32>(k)];
            }
        }
    }
    const int block = 1 << level;
    for (int y = 0; y < wanted.height(); ++y) {
        const int top = (wanted.top() + y) * block;
        const int rows = std::min(block, static_cast<int>(header.height) - top);
        uchar* line = out.scanLine(y);
        for (int x = 0; x < wanted.width(); ++x) {
            const int left = (wanted.left() + x) * block;
            const auto count = static_cast<uint32_t>(rows * std::min(block, static_cast<int>(header.width) - left));
            const uint32_t* sum =
                &sums[(static_cast<size_t>(y) * static_cast<size_t>(wanted.width()) + static_cast<size_t>(x)) *
                      static_cast<size_t>(channels)];
            for (int k = 0; k < channels; ++k)
                line[x * channels + k] = static_cast<uchar>((sum[k] + count / 2) / count);
        }
    }
    return true;
}

} // namespace

bool IsInterlacedPng(QIODevice& device)
{
    // The interlace method is the last byte of the header chunk, which
    // comes first after the signature.
    constexpr int kInterlaceByte = 28;
    const QByteArray start = device.peek(kInterlaceByte + 1);
    return start.size() > kInterlaceByte && start[kInterlaceByte] != 0;
}

QImage ReadPngLevel(QIODevice& device, int level, const QRect& part)
{
    CPngHandle state(new CPngState);
    state->device = &device;
    state->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, IgnoreWarning);
    if (state->png)
        state->info = png_create_info_struct(state->png);
    if (!state->png || !state->info)
        return {};
    // As large as Qt's own decoder takes.
    png_set_user_limits(state->png, 0x7FFFFFFF, 0x7FFFFFFF);
    CHeader header;
    if (!ReadHeader(*state, header) || header.width == 0 || header.height == 0)
        return {};
    const QImage::Format format = FormatOf(header);
    const int width = static_cast<int>(header.width);
    const int height = static_cast<int>(header.height);
    QImage out;
    QRect wanted;
    CRowHalving halving(width, height, format, level, [&](int y, const uchar* row) {
        if (y < wanted.top())
            return true;
        const int bytes = format == QImage::Format_Grayscale8 ? 1 : 4;
        std::copy_n(row + wanted.left() * bytes, wanted.width() * bytes, out.scanLine(y - wanted.top()));
        return y < wanted.bottom();
    });
    wanted = QRect(0, 0, halving.GetWidth(), halving.GetHeight());
    if (!part.isEmpty())
        wanted &= part;
    if (wanted.isEmpty())
        return {};
    out = QImage(wanted.size(), format);
    std::vector<uchar> row(png_get_rowbytes(state->png, state->info));
    if (out.isNull() || row.size() < static_cast<size_t>(width) * (header.grey ? 1 : 4))
        return {};
    const CRowConverter converter(header);
    if (header.interlaced)
        return ReadInterlaced(*state, header, converter, level, wanted, out) ? out : QImage();
    for (int y = 0; y < height; ++y) {
        if (!ReadRow(*state, row.data()))
            return {};
        converter.Convert(row.data(), width);
        if (!halving.Push(row.data()))
            break;
    }
    return out;
}
