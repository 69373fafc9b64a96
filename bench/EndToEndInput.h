#pragma once

#include "EndToEndScreen.h"

#include <functional>
#include <initializer_list>
#include <vector>

// The gestures of the end-to-end benchmark and the measuring of steps that
// go back and forth between two states of the screen.
struct CPoint {
    int x;
    int y;
};

// Sends what was asked and returns the moment it went.
Clock::time_point Send(CXScreen& x);
// A key with modifiers held (keysyms), sent.
Clock::time_point Tap(CXScreen& x, uint32_t keysym, std::initializer_list<uint32_t> modifiers = {});
// A click of the left button, Control held when asked, sent.
void Click(CXScreen& x, CPoint at, bool control = false);
// One notch of the wheel with Control held, up or down, sent.
Clock::time_point ControlWheel(CXScreen& x, bool up);
void Pause(int milliseconds);

// An action that takes the screen to state 0 or 1 and returns the moment its
// last input went.
using Act = std::function<Clock::time_point(int state)>;

// From state 0: settles the screen in both states to know them, then does
// steps timed steps: to state 1 and back, both timed when both is set,
// waiting gap milliseconds after each. A step whose screen does not come
// within 5 s is a miss (counted in misses, the screen settled again).
// Without both, the steps back are timed into back when given.
std::vector<double> Toggle(CXScreen& x, int steps, const Act& act, bool both, int gap, int& misses,
                           std::vector<double>* back = nullptr);

constexpr uint32_t kControl = 0xFFE3;
constexpr uint32_t kShift = 0xFFE1;
