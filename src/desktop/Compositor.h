#pragma once

// Whether the desktop can show a window see-through: without that, window
// opacity is ignored and transparent pixels show black.
bool HasCompositingManager();
