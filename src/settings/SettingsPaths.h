#pragma once

#include "platform/String.h"

// Where the settings and the Default layout live. When a "CalqueMaker.ini"
// lies beside the executable, the program is used portably and both files
// are there; otherwise they follow the XDG base directories, so that an
// installed program never writes into its own folder. The folders are
// created when missing.

// "CalqueMaker.ini", beside the executable or in
// $XDG_CONFIG_HOME/CalqueMaker/ (default ~/.config/CalqueMaker/).
CString GetIniFilePath();
// "Default.clq", beside the executable or in $XDG_STATE_HOME/CalqueMaker/
// (default ~/.local/state/CalqueMaker/).
CString GetDefaultLayoutPath();
// "Default.damaged.clq" beside the Default layout: where a Default layout
// that could not be read is kept, so that the next save cannot destroy it.
CString GetDamagedLayoutPath();
// "CalqueMaker.lock" beside the Default layout: held by the running copy
// of the program that uses these settings.
CString GetInstanceLockPath();
// "pictures", the folder of picture data that came without a file (pasted
// or dropped from a web browser): beside the executable or in
// $XDG_DATA_HOME/CalqueMaker/ (default ~/.local/share/CalqueMaker/). Only
// the folders above it are created here.
CString GetPicturesFolder();
