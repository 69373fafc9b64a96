#pragma once

#include "desktop/ScreenCapture.h"

#include <QColor>
#include <QTimer>

#include <functional>
#include <vector>

// Test double of the screen capture: a still picture of a known pattern,
// given from the event loop as the desktop gives it. Installs itself for
// its lifetime.
class CFakeScreenCapture : public IScreenCapture {
public:
    CFakeScreenCapture() : m_previous(SetScreenCapture(this)) {}
    ~CFakeScreenCapture() override { SetScreenCapture(m_previous); }
    CFakeScreenCapture(const CFakeScreenCapture&) = delete;
    CFakeScreenCapture& operator=(const CFakeScreenCapture&) = delete;

    // The pattern's pixel at the screen point: no two of a 256 x 256 square
    // alike.
    static QRgb PatternAt(int x, int y) { return qRgb(x & 0xFF, y & 0xFF, ((x >> 8) * 16 + (y >> 8)) & 0xFF); }

    void Capture(const Rect& area, Done done) override
    {
        areas.push_back(area);
        if (onCapture)
            onCapture();
        QImage still;
        if (!fails) {
            still = QImage(area.Width(), area.Height(), QImage::Format_RGB32);
            for (int y = 0; y < still.height(); ++y)
                for (int x = 0; x < still.width(); ++x)
                    still.setPixel(x, y, PatternAt(area.left + x, area.top + y));
        }
        QTimer::singleShot(0, [done = std::move(done), still] { done(still); });
    }

    std::vector<Rect> areas;         // asked for, in order
    std::function<void()> onCapture; // sees the program as it is when asked
    bool fails = false;              // gives no picture

private:
    IScreenCapture* m_previous;
};
