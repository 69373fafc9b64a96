// calquemaker-clq: inspect and rewrite layout files from the command line.
#include "DumpLayout.h"
#include "PackLayout.h"
#include "RenderPng.h"

#include "app/CommandLine.h"

#include "base/KeptCopies.h"
#include "base/UserInterface.h"
#include "desktop/Translators.h"
#include "document/Project.h"
#include "layoutfile/ChunkFile.h"
#include "platform/PictureFormats.h"
#include "settings/SettingsPaths.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

namespace {

// Messages that the program would show in a box go to standard error.
class CStderrUserInterface : public IUserInterface {
public:
    int MessageBox(const CString& text, const CString&, unsigned) override
    {
        std::fprintf(stderr, "%s\n", text.ToUtf8().c_str());
        failed = true;
        return IDOK;
    }
    std::optional<CString> FileDialog(const CFileDialogRequest&) override { return std::nullopt; }
    std::vector<CString> FileDialogMultiple(const CFileDialogRequest&) override { return {}; }
    bool failed = false;
};

const char* const kUsage =
    "usage: calquemaker-clq dump FILE | resave IN OUT | render FILE OUT.png --size WxH [--trace]\n"
    "       | pack IN OUT | unpack IN FOLDER OUT\n";

// The usage, and the picture files that layouts may show.
void PrintUsage(std::FILE* out)
{
    std::fputs(kUsage, out);
    std::fprintf(out, "pictures read: %s\n", PicturePatterns().ToUtf8().c_str());
}

int Usage()
{
    PrintUsage(stderr);
    return 2;
}

struct RenderOptions {
    int width = 0;
    int height = 0;
    bool trace = false;
};

// A side of 1 to 32767 pixels, in decimal digits only.
std::optional<int> ParseSide(const std::string& text)
{
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const int value = std::stoi(text);
    if (value < 1 || value > 32767)
        return std::nullopt;
    return value;
}

// The options after "render FILE OUT.png", in any order; --size is required.
std::optional<RenderOptions> ParseRenderOptions(int argc, char** argv)
{
    RenderOptions options;
    bool sized = false;
    for (int i = 4; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--trace" && !options.trace) {
            options.trace = true;
        } else if (arg == "--size" && !sized && i + 1 < argc) {
            const std::string size = argv[++i];
            const size_t x = size.find('x');
            if (x == std::string::npos)
                return std::nullopt;
            const std::optional<int> width = ParseSide(size.substr(0, x));
            const std::optional<int> height = ParseSide(size.substr(x + 1));
            if (!width || !height)
                return std::nullopt;
            options.width = *width;
            options.height = *height;
            sized = true;
        } else {
            return std::nullopt;
        }
    }
    if (!sized)
        return std::nullopt;
    return options;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage();
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        PrintUsage(stdout);
        return 0;
    }
    if (argc == 2 && (std::strcmp(argv[1], "--version") == 0 || std::strcmp(argv[1], "-v") == 0)) {
        std::fputs(VersionText(QStringLiteral("calquemaker-clq")).toLocal8Bit().constData(), stdout);
        return 0;
    }
    const bool dump = std::strcmp(argv[1], "dump") == 0 && argc == 3;
    const bool resave = std::strcmp(argv[1], "resave") == 0 && argc == 4;
    const bool render = std::strcmp(argv[1], "render") == 0 && argc >= 4;
    const bool pack = std::strcmp(argv[1], "pack") == 0 && argc == 4;
    const bool unpack = std::strcmp(argv[1], "unpack") == 0 && argc == 5;
    std::optional<RenderOptions> renderOptions;
    if (render)
        renderOptions = ParseRenderOptions(argc, argv);
    if (!dump && !resave && !renderOptions && !pack && !unpack)
        return Usage();

    const std::string file = argv[2];
    // Where the layout is written: unpack names its folder first.
    const std::string out = unpack ? argv[4] : argc > 3 ? argv[3] : "";

    // The program's messages, in the desktop's language.
    std::optional<QCoreApplication> core(std::in_place, argc, argv);
    std::optional<CTranslators> translators(std::in_place);
    CStderrUserInterface ui;
    SetUserInterface(&ui);
    // A file written over in place keeps its old bytes where the program
    // looks for them.
    if (resave || pack || unpack)
        SetKeptCopyFolder(std::filesystem::path(GetDefaultLayoutPath().ToUtf8()).parent_path());
    CProject project;
    bool ok = CChunkFile::Load(project, CString::FromUtf8(file));
    if (ok && dump)
        std::printf("%s\n", DumpLayoutJson(project).c_str());
    if (ok && pack)
        ok = PackLayout(project);
    if (ok && unpack)
        ok = UnpackLayout(project, argv[3]);
    if (ok && (resave || pack || unpack))
        ok = CChunkFile::Save(project, CString::FromUtf8(out));
    // Drawing text needs a GUI application; without a display it draws
    // offscreen. It is made only now, so that a layout that fails to load
    // reports exactly what dump reports.
    std::optional<QGuiApplication> gui;
    if (ok && renderOptions) {
        // One application object at a time.
        translators.reset();
        core.reset();
        if (std::getenv("QT_QPA_PLATFORM") == nullptr)
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
        gui.emplace(argc, argv);
        ok = RenderPng(project, renderOptions->width, renderOptions->height, renderOptions->trace, out);
    }
    SetUserInterface(nullptr);
    return ok && !ui.failed ? 0 : 1;
}
