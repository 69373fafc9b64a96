#pragma once

#include <QIcon>

// Icon resources of the program.
enum : int {
    IDR_MAINFRAME = 128, // the application, also in the notification area
    IDI_REDO = 132,
    IDI_UNDO = 133,
    IDI_LOAD = 134,
    IDI_SAVE = 135,
    IDI_SAVE_AS = 136,
    IDI_NEW = 137,
    IDI_PREFERENCES = 139,
    IDI_TRACE_HIDDEN = 142, // the notification area while the overlay is hidden
};

// The icon with all the sizes the resources hold; a null icon for an
// unknown identifier.
QIcon LoadIconResource(int id);
