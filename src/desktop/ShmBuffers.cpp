/*
 * Manages two equal pixel buffers in shared memory that take turns on a Wayland surface. A drawing
 * calls Make, asks Free for an index, paints into Pixels and hands the buffer over with Attach,
 * which marks it busy until OnRelease clears the mark. When Free finds none, it notes a drawing as
 * owed, and the next release calls the redraw callback.
 */
#include "desktop/ShmBuffers.h"

#include <wayland-client.h>

#include <sys/mman.h>
#include <unistd.h>

namespace {

constexpr const char* kPoolName = "calquemaker";

} // namespace

void CShmBuffers::OnRelease(void* data, wl_buffer*)
{
    Buffer* released = static_cast<Buffer*>(data);
    released->busy = false;
    CShmBuffers* owner = released->owner;
    if (owner->m_bRedrawOwed && owner->m_redraw) {
        // Cleared before the call, since the redraw may ask Free again and come to owe another
        // drawing.
        owner->m_bRedrawOwed = false;
        owner->m_redraw();
    }
}

bool CShmBuffers::Make(wl_shm* shm, int width, int height)
{
    if (m_memory && width == m_nWidth && height == m_nHeight)
        return true;
    // The old buffers go first, so a failure further down leaves none made.
    Destroy();
    const int stride = width * 4;
    const size_t frame = static_cast<size_t>(stride) * static_cast<size_t>(height);
    // Both pictures lie one after the other: 100 x 50 pixels give a stride of 400, a frame of
    // 20000 and a pool of 40000 bytes, with the second buffer at offset 20000.
    const size_t size = 2 * frame;
    if (size == 0)
        return false;
    const int fd = memfd_create(kPoolName, MFD_CLOEXEC);
    if (fd < 0)
        return false;
    void* memory = MAP_FAILED;
    if (ftruncate(fd, static_cast<off_t>(size)) == 0)
        memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory == MAP_FAILED) {
        close(fd);
        return false;
    }
    static const wl_buffer_listener listener = {&CShmBuffers::OnRelease};
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<int32_t>(size));
    for (int i = 0; i < 2; ++i) {
        Buffer& kept = m_buffers[i];
        kept.buffer = wl_shm_pool_create_buffer(pool, static_cast<int32_t>(i * frame), width, height, stride,
                                                WL_SHM_FORMAT_ARGB8888);
        kept.owner = this;
        kept.pixels = static_cast<uchar*>(memory) + i * frame;
        kept.busy = false;
        // The listener keeps the address of the array element, so the elements must not move while
        // their buffers exist.
        wl_buffer_add_listener(kept.buffer, &listener, &kept);
    }
    // The buffers keep the pool's memory alive, and the mapping outlasts the descriptor, so
    // neither is needed any longer.
    wl_shm_pool_destroy(pool);
    close(fd);
    m_memory = memory;
    m_nMemorySize = size;
    m_nWidth = width;
    m_nHeight = height;
    return true;
}

void CShmBuffers::Destroy()
{
    for (Buffer& kept : m_buffers) {
        if (kept.buffer)
            wl_buffer_destroy(kept.buffer);
        kept = Buffer{};
    }
    if (m_memory)
        munmap(m_memory, m_nMemorySize);
    m_memory = nullptr;
    m_nMemorySize = 0;
    m_nWidth = m_nHeight = 0;
    m_bRedrawOwed = false;
}

int CShmBuffers::Free(wl_display* display)
{
    constexpr int kRoundTrips = 2;
    // The buffers are looked at up to three times, with a round trip between the looks in which
    // releases are dispatched.
    for (int tries = 0; m_memory; ++tries) {
        for (int i = 0; i < 2; ++i)
            if (!m_buffers[i].busy)
                return i;
        // Both held: the compositor releases one once it has the other's
        // pixels.
        if (tries == kRoundTrips || wl_display_roundtrip(display) < 0)
            break;
    }
    // A compositor that draws with the GPU (KWin) may hold both a while
    // longer: the last picture asked for must not be lost.
    m_bRedrawOwed = m_memory != nullptr;
    return -1;
}

QImage CShmBuffers::Pixels(int index)
{
    // ARGB8888 of wl_shm is premultiplied, in the byte order of Qt's.
    return QImage(m_buffers[index].pixels, m_nWidth, m_nHeight, m_nWidth * 4, QImage::Format_ARGB32_Premultiplied);
}

void CShmBuffers::Attach(wl_surface* surface, int index, const QRect& damage)
{
    wl_surface_attach(surface, m_buffers[index].buffer, 0, 0);
    wl_surface_damage(surface, damage.x(), damage.y(), damage.width(), damage.height());
    m_buffers[index].busy = true;
}
