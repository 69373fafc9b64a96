/*
 * Checks where the settings file, the default layout and the pictures are kept. Without an INI
 * file beside the executable the paths come from the XDG variables, or from folders under HOME
 * when a variable is unusable; with one, everything lies beside the executable. The path functions
 * are called again after each change of the environment and have to follow it, and the folders
 * they need exist once they return.
 */
#include "base/AppName.h"
#include "settings/SettingsPaths.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace fs = std::filesystem;

namespace {

// No value removes the variable, which is a different case from setting it to an empty string.
void SetVariable(const char* name, const std::optional<std::string>& value)
{
    if (value)
        setenv(name, value->c_str(), 1);
    else
        unsetenv(name);
}

fs::path AsPath(const CString& path)
{
    return fs::path(path.ToUtf8());
}

} // namespace

// One test, so that no other test of this executable runs while the portable
// file lies beside it (the executable has a folder of its own).
TEST(SettingsPathsTest, PortableBesideTheExecutableElseXdgFolders)
{
    const fs::path exeFolder = AsPath(GetModuleFilePath()).parent_path();
    const fs::path portableIni = exeFolder / "CalqueMaker.ini";
    // One left by an earlier run would switch every case below to the portable paths.
    fs::remove(portableIni);
    TempDir dir;
    const fs::path home = dir / "home";
    setenv("HOME", home.c_str(), 1);

    // Unset, empty and relative values all lead to the folders under HOME; only the absolute paths
    // are used. The "deep" case has a parent that does not exist yet, so the whole chain must be
    // created.
    const struct {
        std::string name;
        std::optional<std::string> config, state, data;
        fs::path iniFolder, layoutFolder, dataFolder;
    } cases[] = {
        {"XDG variables", (dir / "cfg").string(), (dir / "st" / "deep").string(), (dir / "dt").string(),
         dir / "cfg" / "CalqueMaker", dir / "st" / "deep" / "CalqueMaker", dir / "dt" / "CalqueMaker"},
        {"unset", std::nullopt, std::nullopt, std::nullopt, home / ".config" / "CalqueMaker",
         home / ".local" / "state" / "CalqueMaker", home / ".local" / "share" / "CalqueMaker"},
        {"empty", "", "", "", home / ".config" / "CalqueMaker", home / ".local" / "state" / "CalqueMaker",
         home / ".local" / "share" / "CalqueMaker"},
        {"relative", "cfg", "st", "dt", home / ".config" / "CalqueMaker", home / ".local" / "state" / "CalqueMaker",
         home / ".local" / "share" / "CalqueMaker"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the folders of the case before, so that the checks below see newly created ones.
        fs::remove_all(home);
        SetVariable("XDG_CONFIG_HOME", c.config);
        SetVariable("XDG_STATE_HOME", c.state);
        SetVariable("XDG_DATA_HOME", c.data);
        EXPECT_EQ(AsPath(GetIniFilePath()), c.iniFolder / "CalqueMaker.ini");
        EXPECT_EQ(AsPath(GetDefaultLayoutPath()), c.layoutFolder / "Default.clq");
        EXPECT_TRUE(fs::is_directory(c.iniFolder));
        // Owner access only, 0700: masking with all drops the set-id and sticky bits from the
        // comparison.
        EXPECT_EQ(fs::status(c.iniFolder).permissions() & fs::perms::all, fs::perms::owner_all);
        EXPECT_TRUE(fs::is_directory(c.layoutFolder));
        EXPECT_EQ(AsPath(GetPicturesFolder()), c.dataFolder / "pictures");
        EXPECT_EQ(fs::status(c.dataFolder).permissions() & fs::perms::all, fs::perms::owner_all);
    }

    // An empty file is enough: its presence decides, not its content.
    WriteBytes(portableIni, {});
    const CString iniPath = GetIniFilePath();
    const CString layoutPath = GetDefaultLayoutPath();
    const CString picturesPath = GetPicturesFolder();
    // All three paths are fetched while the file exists; it is removed before the checks so that
    // it does not outlast them.
    fs::remove(portableIni);
    EXPECT_EQ(AsPath(picturesPath), exeFolder / "pictures");
    EXPECT_EQ(AsPath(iniPath), portableIni);
    EXPECT_EQ(AsPath(layoutPath), exeFolder / "Default.clq");
}
