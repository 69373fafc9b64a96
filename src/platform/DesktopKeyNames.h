#pragma once

#include <QString>

// A hotkey (MOD_ flags and a virtual key) as each desktop's shortcut
// settings write it. Empty (0 for KDE) when the key has no name there.

// The desktop portal's trigger: "CTRL+SHIFT+t".
QString PortalTrigger(unsigned modifiers, unsigned vk);
// A sway (i3) bindsym combination: "Ctrl+Shift+t", Alt as "Mod1".
QString SwayKeys(unsigned modifiers, unsigned vk);
// A GTK accelerator as GNOME's keybinding settings keep it: "<Control><Shift>t".
QString GnomeAccelerator(unsigned modifiers, unsigned vk);
// KDE's global shortcut key: a Qt key combined with its modifiers.
int KGlobalAccelKey(unsigned modifiers, unsigned vk);
