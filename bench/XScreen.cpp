/*
 * Sends fake input to the X display and reads its pixels back, all over one connection. The
 * constructor attaches a shared memory segment as large as the screen; the server writes each grab
 * into it and the caller reads it there. Input calls merely queue requests, which go out at Flush
 * at the latest, or earlier when a grab waits for its reply.
 */
#include "XScreen.h"

#include <xcb/shm.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdlib>
#include <stdexcept>

CXScreen::CXScreen()
{
    m_connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(m_connection))
        throw std::runtime_error("no X display");
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
    m_root = screen->root;
    m_width = screen->width_in_pixels;
    m_height = screen->height_in_pixels;
    // Four bytes a pixel for the whole screen, so a rectangle within it fits: 1920 x 1080 takes
    // 8294400 bytes.
    const size_t bytes = static_cast<size_t>(m_width) * static_cast<size_t>(m_height) * 4;
    m_shmId = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (m_shmId < 0)
        throw std::runtime_error("no shared memory");
    m_pixels = static_cast<uint32_t*>(shmat(m_shmId, nullptr, 0));
    m_segment = xcb_generate_id(m_connection);
    xcb_shm_attach(m_connection, m_segment, static_cast<uint32_t>(m_shmId), 0);
    // Once the server holds it, it may go: it lives until both sides let go.
    free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    shmctl(m_shmId, IPC_RMID, nullptr);
    m_symbols = xcb_key_symbols_alloc(m_connection);
}

CXScreen::~CXScreen()
{
    xcb_key_symbols_free(m_symbols);
    xcb_shm_detach(m_connection, m_segment);
    xcb_disconnect(m_connection);
    shmdt(m_pixels);
}

const uint32_t* CXScreen::Grab(int x, int y, int width, int height)
{
    // Waiting for the reply is what makes the pixels ready. Each grab starts at offset 0 of the
    // segment and so overwrites the one before.
    auto* reply = xcb_shm_get_image_reply(m_connection,
                                          xcb_shm_get_image(m_connection, m_root, static_cast<int16_t>(x),
                                                            static_cast<int16_t>(y), static_cast<uint16_t>(width),
                                                            static_cast<uint16_t>(height), ~0u,
                                                            XCB_IMAGE_FORMAT_Z_PIXMAP, m_segment, 0),
                                          nullptr);
    if (!reply)
        throw std::runtime_error("the screen cannot be read");
    free(reply);
    return m_pixels;
}

std::vector<uint32_t> CXScreen::GrabAll()
{
    const uint32_t* pixels = Grab(0, 0, m_width, m_height);
    std::vector<uint32_t> copy(pixels, pixels + static_cast<size_t>(m_width) * static_cast<size_t>(m_height));
    // Clears the top byte, which carries no colour: 0xFF336699 becomes 0x00336699.
    for (uint32_t& pixel : copy)
        pixel &= 0xFFFFFFu;
    return copy;
}

void CXScreen::Move(int x, int y)
{
    // Detail 0 makes the motion absolute, in root window coordinates.
    xcb_test_fake_input(m_connection, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, m_root, static_cast<int16_t>(x),
                        static_cast<int16_t>(y), 0);
}

void CXScreen::Button(int button, bool down)
{
    xcb_test_fake_input(m_connection, down ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, static_cast<uint8_t>(button),
                        XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
}

void CXScreen::Key(uint32_t keysym, bool down)
{
    // The list ends with a zero keycode, so a zero in front means no key. The first match is
    // pressed without modifiers.
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(m_symbols, keysym);
    if (!codes || !codes[0])
        throw std::runtime_error("a key the keyboard lacks");
    xcb_test_fake_input(m_connection, down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, codes[0], XCB_CURRENT_TIME, XCB_NONE, 0,
                        0, 0);
    free(codes);
}

void CXScreen::Flush()
{
    xcb_flush(m_connection);
}
