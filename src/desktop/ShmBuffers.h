#pragma once

#include <QImage>

#include <cstddef>
#include <functional>

struct wl_buffer;
struct wl_display;
struct wl_shm;
struct wl_surface;

// Two buffers of one size in one shared memory pool, for a surface of the
// program's own Wayland connection: one is drawn while the compositor holds
// the other. Kept until destroyed, so a surface shown again costs no new
// memory.
class CShmBuffers {
public:
    CShmBuffers() = default;
    ~CShmBuffers() { Destroy(); }
    CShmBuffers(const CShmBuffers&) = delete;
    CShmBuffers& operator=(const CShmBuffers&) = delete;

    // Makes them of the size (premultiplied ARGB), unless they are of it
    // already.
    bool Make(wl_shm* shm, int width, int height);
    void Destroy();
    bool IsMade() const { return m_memory != nullptr; }

    // The index of a buffer the compositor does not hold; with both held it
    // waits for the compositor to release one. -1 when none comes in time:
    // the drawing is then called for again when one comes.
    int Free(wl_display* display);
    void SetRedraw(std::function<void()> redraw) { m_redraw = std::move(redraw); }
    // The buffer's pixels, which stay until the next Make or Destroy.
    QImage Pixels(int index);
    // Attaches the buffer to the surface, with the damage; the caller
    // commits. The compositor holds it until it releases it.
    void Attach(wl_surface* surface, int index, const QRect& damage);

private:
    struct Buffer {
        CShmBuffers* owner = nullptr;
        wl_buffer* buffer = nullptr;
        uchar* pixels = nullptr;
        // The compositor holds it (attached and not yet released).
        bool busy = false;
    };
    static void OnRelease(void* data, wl_buffer* buffer);

    Buffer m_buffers[2];
    void* m_memory = nullptr;
    size_t m_nMemorySize = 0;
    int m_nWidth = 0;
    int m_nHeight = 0;
    // Free found both held; the next release calls for the drawing.
    bool m_bRedrawOwed = false;
    std::function<void()> m_redraw;
};
