/*
 * Turns gestures into X input and times how long the screen takes to show the result. Gestures end
 * in Send, whose moment, taken after the flush, starts a measurement. Toggle first learns both
 * states of the screen, then alternates between them, waiting each time for what differs.
 */
#include "EndToEndInput.h"

#include <thread>

Clock::time_point Send(CXScreen& x)
{
    x.Flush();
    return Clock::now();
}

Clock::time_point Tap(CXScreen& x, uint32_t keysym, std::initializer_list<uint32_t> modifiers)
{
    for (uint32_t modifier : modifiers)
        x.Key(modifier, true);
    x.Key(keysym, true);
    x.Key(keysym, false);
    for (uint32_t modifier : modifiers)
        x.Key(modifier, false);
    return Send(x);
}

void Click(CXScreen& x, CPoint at, bool control)
{
    if (control)
        x.Key(kControl, true);
    x.Move(at.x, at.y);
    x.Button(1, true);
    x.Button(1, false);
    if (control)
        x.Key(kControl, false);
    Send(x);
}

Clock::time_point ControlWheel(CXScreen& x, bool up)
{
    x.Key(kControl, true);
    // X reports the wheel as buttons: 4 is a notch up, 5 a notch down.
    x.Button(up ? 4 : 5, true);
    x.Button(up ? 4 : 5, false);
    x.Key(kControl, false);
    return Send(x);
}

void Pause(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

std::vector<double> Toggle(CXScreen& x, int steps, const Act& act, bool both, int gap, int& misses,
                           std::vector<double>* back)
{
    // Known after a second round, as the steps find them: the first change
    // may leave the screen otherwise than the ones after.
    Screen states[2];
    states[0] = Settle(x);
    for (int round = 0; round < 2; ++round) {
        act(1);
        states[1] = SettleAfterChange(x, states[0]);
        act(0);
        states[0] = SettleAfterChange(x, states[1]);
    }
    // Indexed by the state arrived in: targets[1] is what changes on leaving state 0.
    const CTarget targets[2] = {Changes(states[1], states[0], x.Width(), x.Height()),
                                Changes(states[0], states[1], x.Width(), x.Height())};
    std::vector<double> seconds;
    misses = 0;
    // The screen rests in state 0, so odd k goes to 1 and even k back. Misses in either direction
    // count, and as many as steps end the loop, so a program that stops reacting cannot keep it
    // running.
    for (int k = 1; static_cast<int>(seconds.size()) < steps && misses < steps; ++k) {
        const int state = k % 2;
        const Clock::time_point start = act(state);
        const double shown = WaitFor(x, targets[state], start);
        if (shown < 0.0) {
            ++misses;
            Settle(x);
        } else if (state == 1 || both) {
            seconds.push_back(shown);
        } else if (back) {
            back->push_back(shown);
        }
        Pause(gap);
    }
    return seconds;
}
