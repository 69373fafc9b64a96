/*
 * Keeps large images in mappings of their own and trims the allocator's free memory on request.
 * The image is given UnmapPixels as its cleanup, which finds the length to unmap at the start of
 * the mapping.
 */
#include "platform/FreedMemory.h"

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// Smaller images come from the allocator as usual.
constexpr size_t kOwnPagesBytes = size_t(1) << 20;
// The mapping's length is kept before the pixels, which stay aligned.
constexpr size_t kHeaderBytes = 64;

void UnmapPixels(void* mapping)
{
    // The length is read before the call, which removes the page holding it.
    munmap(mapping, *static_cast<size_t*>(mapping));
}

} // namespace

void ReturnFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

QImage NewImageInOwnPages(int width, int height, QImage::Format format)
{
    if (width <= 0 || height <= 0)
        return QImage(width, height, format);
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    // Rows are padded to whole 32-bit words, as QImage pads them: 5 pixels of 24 bits are 120
    // bits, so 4 words or 16 bytes.
    const size_t stride = ((static_cast<size_t>(width) * static_cast<size_t>(depth) + 31) / 32) * 4;
    const size_t bytes = stride * static_cast<size_t>(height);
    if (bytes < kOwnPagesBytes || stride > static_cast<size_t>(INT32_MAX))
        return QImage(width, height, format);
    const size_t length = bytes + kHeaderBytes;
    void* mapping = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED)
        return QImage();
    *static_cast<size_t*>(mapping) = length;
    return QImage(static_cast<uchar*>(mapping) + kHeaderBytes, width, height, static_cast<qsizetype>(stride), format,
                  UnmapPixels, mapping);
}
