#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <vector>

typedef struct _XCBKeySymbols xcb_key_symbols_t;

// The end-to-end benchmark's hands and eyes on the X display: input through
// the XTest extension and the screen read back through the shared-memory
// extension, one rectangle of the root window at a time.
class CXScreen {
public:
    CXScreen();
    ~CXScreen();
    CXScreen(const CXScreen&) = delete;
    CXScreen& operator=(const CXScreen&) = delete;

    int Width() const { return m_width; }
    int Height() const { return m_height; }

    // The root window's pixels (0x00RRGGBB) in the rectangle, row after row
    // of width pixels; valid until the next call.
    const uint32_t* Grab(int x, int y, int width, int height);
    std::vector<uint32_t> GrabAll();

    void Move(int x, int y);
    void Button(int button, bool down);
    void Key(uint32_t keysym, bool down);
    // Sends what was asked so far.
    void Flush();

private:
    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = 0;
    int m_width = 0;
    int m_height = 0;
    uint32_t m_segment = 0;
    int m_shmId = -1;
    uint32_t* m_pixels = nullptr;
    xcb_key_symbols_t* m_symbols = nullptr;
};
