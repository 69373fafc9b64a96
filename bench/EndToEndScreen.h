#pragma once

#include "XScreen.h"

#include <chrono>
#include <cstdint>
#include <vector>

// Seeing a change reach the screen: a target is a set of sample pixels,
// one in every small tile where two settled screens differ, with the
// colours of the second; it is shown when every sample has its colour.
using Clock = std::chrono::steady_clock;
using Screen = std::vector<uint32_t>;

struct CSample {
    int x;
    int y;
    uint32_t rgb;
};

struct CTarget {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    std::vector<CSample> samples;
};

// The samples where to differs from from.
CTarget Changes(const Screen& from, const Screen& to, int width, int height);

// Reads the screen until it holds still (three readings 100 ms apart the
// same), for at most 15 s, and returns it.
Screen Settle(CXScreen& x);

// Waits until the target is shown (99 % of its samples), reading the rectangle that holds its
// samples and then leaving the server alone as long as the reading took;
// returns the seconds from start to the sending of the reading that saw it,
// or a negative number after timeout seconds.
double WaitFor(CXScreen& x, const CTarget& target, Clock::time_point start, double timeout = 5.0);

// Waits, for at most timeout seconds, until the screen differs from from
// anywhere on a grid of every eighth pixel.
bool WaitChange(CXScreen& x, const Screen& from, double timeout = 5.0);

// Waits for a change from from (for at most timeout seconds), then settles.
Screen SettleAfterChange(CXScreen& x, const Screen& from, double timeout = 5.0);
