#pragma once

#include <chrono>

// Ends the process with the status once the time is up, unless it has ended
// by itself before. For the end of a run whose layout and settings are
// written: what is left to tear down (threads still busy with work nobody
// waits for any more, the connections to the display and the bus) may not
// hold up the process.
void EndWithin(std::chrono::milliseconds bound, int status);
