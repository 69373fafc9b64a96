/*
 * Streams a generated PNG to disk through libpng while holding only one row of pixels in memory.
 * WriteLargePng owns the file, the libpng structures and the row buffer; WriteRows does the
 * encoding and asks LargePngPixel for the colours. Cleanup happens in WriteLargePng on success and
 * on failure alike.
 */
#include "support/LargePng.h"

#include <csetjmp>
#include <cstdio>
#include <png.h>
#include <vector>

// Pixel 300, 0 lies in column 1, row 0: red 37, green 0, and blue 0x20 as the sum is odd, so
// 0xFF250020.
uint32_t LargePngPixel(int x, int y)
{
    const uint32_t column = static_cast<uint32_t>(x / kLargePngSquare);
    const uint32_t row = static_cast<uint32_t>(y / kLargePngSquare);
    const uint32_t red = (column * 37u) & 0xFFu;
    const uint32_t green = (row * 53u) & 0xFFu;
    const uint32_t blue = (column + row) % 2 == 0 ? 0xE0u : 0x20u;
    return 0xFF000000u | (red << 16) | (green << 8) | blue;
}

namespace {

// Plain, as libpng leaves by a long jump on errors.
bool WriteRows(png_structp png, png_infop info, std::FILE* file, int width, int height, png_bytep row)
{
    // A failing libpng call below comes back here with a non-zero value, so this must stand before
    // them.
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Rows repeat within a square: filtered against the one above they are
    // zeros, which compress fast and small.
    png_set_filter(png, 0, PNG_FILTER_UP);
    png_set_compression_level(png, 1);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        // Refilled only where a new row of squares starts; rows 1 to 255 reuse what row 0 left.
        if (y % kLargePngSquare == 0) {
            for (int x = 0; x < width; ++x) {
                const uint32_t pixel = LargePngPixel(x, y);
                row[3 * x] = static_cast<png_byte>(pixel >> 16);
                row[3 * x + 1] = static_cast<png_byte>(pixel >> 8);
                row[3 * x + 2] = static_cast<png_byte>(pixel);
            }
        }
        png_write_row(png, row);
    }
    png_write_end(png, nullptr);
    return true;
}

} // namespace

bool WriteLargePng(const std::filesystem::path& path, int width, int height)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::vector<png_byte> row(static_cast<size_t>(width) * 3);
    const bool written = info && WriteRows(png, info, file, width, height, row.data());
    png_destroy_write_struct(&png, &info);
    // Closed first, so that a failed WriteRows still closes the file and a failing last flush
    // counts as not written.
    return std::fclose(file) == 0 && written;
}
