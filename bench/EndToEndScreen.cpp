/*
 * Times how long a change takes to reach the screen by comparing grabbed pixels. A caller settles
 * the screen before and after a change, and Changes turns the two grabs into a target of sample
 * pixels. WaitFor then polls the screen until that target appears when the change is made again.
 * Screens are row-major and indexed by the screen's width, so grabs that are compared must have
 * the same size.
 */
#include "EndToEndScreen.h"

#include <algorithm>
#include <cstdlib>
#include <thread>

namespace {

constexpr int kTile = 16;
// A change is a channel apart by more than this; a sample is shown within
// the tolerance (the compositor's blend may round differently).
constexpr int kChange = 24;
// Must stay below kChange: a sample's old colour is more than 24 away from its new one, so the old
// screen can never pass as the target.
constexpr int kTolerance = 8;
// Shown when nearly all samples are: a stray tile drawn otherwise (a
// title's modified mark) does not hold up the step.
constexpr double kShownShare = 0.99;

int Distance(uint32_t a, uint32_t b)
{
    int most = 0;
    // Compares the three low bytes only; the top byte is ignored.
    for (int shift = 0; shift <= 16; shift += 8)
        most = std::max(most, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
    return most;
}

double Seconds(Clock::duration duration)
{
    return std::chrono::duration<double>(duration).count();
}

// The first pixel of the tile that changed, if any.
bool ChangeInTile(const Screen& from, const Screen& to, int width, int height, int tx, int ty, CSample& sample)
{
    // The bounds clip tiles at the edges: at height 1080 the last row of tiles starts at 1072 and
    // is 8 pixels high.
    for (int y = ty; y < std::min(ty + kTile, height); ++y) {
        for (int x = tx; x < std::min(tx + kTile, width); ++x) {
            const size_t i = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
            if (Distance(from[i], to[i]) > kChange) {
                sample = {x, y, to[i]};
                return true;
            }
        }
    }
    return false;
}

bool Shown(CXScreen& x, const CTarget& target)
{
    const int width = target.right - target.left;
    const uint32_t* pixels = x.Grab(target.left, target.top, width, target.bottom - target.top);
    const auto matching = std::count_if(target.samples.begin(), target.samples.end(), [&](const CSample& s) {
        // The grab starts at the target's corner, so the samples' screen coordinates are shifted
        // to it.
        const size_t i =
            static_cast<size_t>(s.y - target.top) * static_cast<size_t>(width) + static_cast<size_t>(s.x - target.left);
        return Distance(pixels[i], s.rgb) <= kTolerance;
    });
    // With fewer than 100 samples a single miss already fails; with 200, two may miss.
    return static_cast<double>(matching) >= kShownShare * static_cast<double>(target.samples.size());
}

} // namespace

CTarget Changes(const Screen& from, const Screen& to, int width, int height)
{
    // The rectangle starts inside out so that the first sample sets all four sides; without
    // samples it stays so.
    CTarget target{width, height, 0, 0, {}};
    for (int ty = 0; ty < height; ty += kTile) {
        for (int tx = 0; tx < width; tx += kTile) {
            CSample sample{};
            if (!ChangeInTile(from, to, width, height, tx, ty, sample))
                continue;
            target.samples.push_back(sample);
            target.left = std::min(target.left, sample.x);
            target.top = std::min(target.top, sample.y);
            target.right = std::max(target.right, sample.x + 1);
            target.bottom = std::max(target.bottom, sample.y + 1);
        }
    }
    return target;
}

Screen Settle(CXScreen& x)
{
    const auto end = Clock::now() + std::chrono::seconds(15);
    Screen last = x.GrabAll();
    int same = 0;
    while (same < 3 && Clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        Screen now = x.GrabAll();
        // Counts equal comparisons in a row, so stillness takes four identical grabs; at the
        // deadline the last grab is returned even if the screen still moves.
        same = now == last ? same + 1 : 0;
        last = std::move(now);
    }
    return last;
}

double WaitFor(CXScreen& x, const CTarget& target, Clock::time_point start, double timeout)
{
    // Without samples the share test would pass at once, on an inside-out rectangle.
    if (target.samples.empty())
        return -1.0;
    while (Seconds(Clock::now() - start) < timeout) {
        // Taken before the grab, so the reading's own duration is not counted.
        const auto sent = Clock::now();
        if (Shown(x, target))
            return Seconds(sent - start);
        std::this_thread::sleep_for(Clock::now() - sent);
    }
    return -1.0;
}

bool WaitChange(CXScreen& x, const Screen& from, double timeout)
{
    const auto start = Clock::now();
    const int width = x.Width();
    while (Seconds(Clock::now() - start) < timeout) {
        const uint32_t* pixels = x.Grab(0, 0, width, x.Height());
        for (int y = 0; y < x.Height(); y += 8) {
            for (int px = 0; px < width; px += 8) {
                const size_t i = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(px);
                if (Distance(pixels[i], from[i]) > kChange)
                    return true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

Screen SettleAfterChange(CXScreen& x, const Screen& from, double timeout)
{
    // The result is ignored: after a timeout the screen is settled and returned all the same,
    // perhaps unchanged.
    WaitChange(x, from, timeout);
    return Settle(x);
}
