/*
 * Checks the session's runtime folder, then makes the program's subfolder inside it.
 */
#include "base/RuntimeFolder.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

std::filesystem::path GetRuntimeFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat info {};
    // Mode 0700 passes; 0750 leaves 050 under the 077 mask and gives an empty path.
    if (!runtime || !std::filesystem::path(runtime).is_absolute() || ::stat(runtime, &info) != 0 ||
        !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() || (info.st_mode & 077) != 0)
        return {};
    const std::filesystem::path folder = std::filesystem::path(runtime) / "CalqueMaker";
    ::mkdir(folder.c_str(), 0700);
    return folder;
}
