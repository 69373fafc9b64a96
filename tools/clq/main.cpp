// calquemaker-clq: inspect and rewrite layout files from the command line.
#include "DumpLayout.h"

#include "document/Project.h"
#include "layoutfile/ChunkFile.h"
#include "platform/UserInterface.h"

#include <cstdio>
#include <cstring>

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
    bool failed = false;
};

int Usage()
{
    std::fprintf(stderr, "usage: calquemaker-clq dump FILE | resave IN OUT\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage();
    const bool dump = std::strcmp(argv[1], "dump") == 0 && argc == 3;
    const bool resave = std::strcmp(argv[1], "resave") == 0 && argc == 4;
    if (!dump && !resave)
        return Usage();

    CStderrUserInterface ui;
    SetUserInterface(&ui);
    CProject project;
    bool ok = CChunkFile::Load(project, CString::FromUtf8(argv[2]));
    if (ok && dump)
        std::printf("%s\n", DumpLayoutJson(project).c_str());
    if (ok && resave)
        ok = CChunkFile::Save(project, CString::FromUtf8(argv[3]));
    SetUserInterface(nullptr);
    return ok && !ui.failed ? 0 : 1;
}
