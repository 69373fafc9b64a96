// Test entry point: points HOME and the XDG folders at a fresh temporary
// folder before anything reads them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

// Read by LeakSanitizer when the tests run under it: the font libraries and
// Qt's text engine keep caches for the life of the process, and per thread
// for threads that draw text.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig\nleak:libfreetype\nleak:libharfbuzz\nleak:libQt6Gui\n";
}

int main(int argc, char** argv)
{
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "calque-test-XXXXXX").string();
    const char* home = mkdtemp(pattern.data());
    if (home) {
        setenv("HOME", home, 1);
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
            const fs::path dir = fs::path(home) / name;
            fs::create_directories(dir);
            setenv(name, dir.c_str(), 1);
        }
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // One locale for every test and the programs it starts, whatever the
    // desktop's: C.UTF-8, or the one a test is registered with...
    const char* lang = std::getenv("CALQUE_TEST_LANG");
    setenv("LANG", lang && *lang ? lang : "C.UTF-8", 1);
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"})
        unsetenv(name);
    // ... and the language list of a test registered with one.
    if (const char* language = std::getenv("CALQUE_TEST_LANGUAGE"); language && *language)
        setenv("LANGUAGE", language, 1);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    if (home) {
        std::error_code error;
        fs::remove_all(home, error);
    }
    return result;
}
