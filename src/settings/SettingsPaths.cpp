/*
 * Works out the paths of the program's own files. Most go through Folder, which chooses between
 * the executable's folder and an XDG base folder and creates the latter on the way, so asking for
 * a path can change the disk. The choice and the environment are looked at anew on each call, and
 * nothing is remembered between calls.
 */
#include "settings/SettingsPaths.h"

#include "base/AppName.h"
#include "layoutfile/LayoutFileExt.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const char* const kIniFileName = "CalqueMaker.ini";
const char* const kFolderName = "CalqueMaker";

fs::path ExecutableFolder()
{
    return fs::path(GetModuleFilePath().ToUtf8()).parent_path();
}

bool IsPortable()
{
    const fs::path folder = ExecutableFolder();
    std::error_code error;
    // An empty folder would turn the test into one for a file in the current directory, hence the
    // first check. The error_code form makes a folder that cannot be examined count as not
    // portable instead of throwing.
    return !folder.empty() && fs::exists(folder / kIniFileName, error);
}

fs::path HomeFolder()
{
    const char* home = std::getenv("HOME");
    // An empty HOME counts as unset. The user database comes next and "/" last, so that the
    // default base folders do not become relative to the current directory.
    if (home && *home)
        return home;
    const passwd* user = ::getpwuid(::getuid());
    return user && user->pw_dir ? fs::path(user->pw_dir) : fs::path("/");
}

// An XDG base folder: the variable when it holds an absolute path (an empty
// or relative value counts as unset), else its default below the home folder.
fs::path BaseFolder(const char* variable, const char* defaultBelowHome)
{
    const char* value = std::getenv(variable);
    if (value && fs::path(value).is_absolute())
        return value;
    return HomeFolder() / defaultBelowHome;
}

// Creates the missing folders of the path, private to the user as the XDG
// base directories ask; failures surface when the file is written.
fs::path CreatedFolder(const fs::path& folder)
{
    // Goes down from the root: "/home/u/.config" is tried as "/", "/home", "/home/u" and then in
    // full, because mkdir makes one level at a time. For a folder that exists the call fails and
    // leaves its permissions alone.
    fs::path partial;
    for (const fs::path& part : folder) {
        partial /= part;
        ::mkdir(partial.c_str(), 0700);
    }
    return folder;
}

fs::path Folder(const char* baseVariable, const char* defaultBelowHome)
{
    return IsPortable() ? ExecutableFolder() : CreatedFolder(BaseFolder(baseVariable, defaultBelowHome) / kFolderName);
}

CString FilePath(const char* baseVariable, const char* defaultBelowHome, const std::string& fileName)
{
    return CString::FromUtf8((Folder(baseVariable, defaultBelowHome) / fileName).string());
}

} // namespace

CString GetIniFilePath()
{
    return FilePath("XDG_CONFIG_HOME", ".config", kIniFileName);
}

CString GetDefaultLayoutPath()
{
    return FilePath("XDG_STATE_HOME", ".local/state", (CString(u"Default") + GetLayoutFileExt()).ToUtf8());
}

CString GetDamagedLayoutPath()
{
    return FilePath("XDG_STATE_HOME", ".local/state", "Default.damaged" + GetLayoutFileExt().ToUtf8());
}

CString NumberedPath(const CString& path, int number)
{
    if (number < 2)
        return path;
    const fs::path first(path.ToUtf8());
    // stem() takes off the last extension only, so "Default.damaged.clq" splits into
    // "Default.damaged" and ".clq" and the number lands between them.
    const fs::path name = first.stem().string() + "-" + std::to_string(number) + first.extension().string();
    return CString::FromUtf8((first.parent_path() / name).string());
}

std::vector<CString> GetRecoveredLayoutPaths()
{
    const std::string name = "Default.recovered" + GetLayoutFileExt().ToUtf8();
    std::vector<CString> paths{FilePath("XDG_STATE_HOME", ".local/state", name)};
    // Elsewhere than the state folder, also for a portable program.
    for (const auto& [variable, belowHome] :
         {std::pair{"XDG_DATA_HOME", ".local/share"}, {"XDG_CONFIG_HOME", ".config"}}) {
        const CString path =
            CString::FromUtf8((CreatedFolder(BaseFolder(variable, belowHome) / kFolderName) / name).string());
        // Two variables can name the same base folder, which would list one path twice. The
        // earlier place is kept, so the order of preference holds.
        if (std::find(paths.begin(), paths.end(), path) == paths.end())
            paths.push_back(path);
    }
    return paths;
}

CString GetInstanceLockPath()
{
    return FilePath("XDG_STATE_HOME", ".local/state", "CalqueMaker.lock");
}

CString GetPicturesFolder()
{
    return FilePath("XDG_DATA_HOME", ".local/share", "pictures");
}
