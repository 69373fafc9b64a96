#pragma once

#include "base/String.h"

#include <vector>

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
// "Default.damaged.clq" beside the Default layout, numbered from the second
// on (see NumberedPath): where Default layouts that could not be read are
// kept, so that no later save can destroy them.
CString GetDamagedLayoutPath();
// The path for the numbers from 2 on with "-2", "-3", ... before its
// extension ("Default.damaged-2.clq"); the path itself for 1.
CString NumberedPath(const CString& path, int number);
// Where a run saves its layout when a damaged Default layout must stay
// where it is: "Default.recovered.clq" beside it, then in the data folder
// and in the settings folder (created when missing), best first.
std::vector<CString> GetRecoveredLayoutPaths();
// "CalqueMaker.lock" beside the Default layout: held by the running copy
// of the program that uses these settings.
CString GetInstanceLockPath();
// "pictures", the folder of picture data that came without a file (pasted
// or dropped from a web browser): beside the executable or in
// $XDG_DATA_HOME/CalqueMaker/ (default ~/.local/share/CalqueMaker/). Only
// the folders above it are created here.
CString GetPicturesFolder();
