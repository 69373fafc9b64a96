#pragma once

// Whether the program's window that held the keyboard has just been hidden
// and the desktop's word that the keyboard has left the program is still on
// its way. When that word comes, Qt closes every open menu, so a menu is
// best opened after it.
bool KeyboardLeavePending();
