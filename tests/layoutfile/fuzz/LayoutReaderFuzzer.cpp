// Feeds arbitrary bytes to the layout reader. A file that loads must also
// write out and read back to the same bytes.
#include "document/Project.h"
#include "layoutfile/ChunkFile.h"
#include "platform/MemFile.h"
#include "platform/UserInterface.h"

#include <cstdlib>

namespace {

class SilentUserInterface : public IUserInterface {
public:
    int MessageBox(const CString&, const CString&, unsigned) override { return IDOK; }
    std::optional<CString> FileDialog(const CFileDialogRequest&) override { return std::nullopt; }
};

std::vector<unsigned char> Written(CProject& project)
{
    CMemFile file;
    CChunkFile chunks(&file);
    chunks.WriteFile(project);
    return file.Data();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static SilentUserInterface ui;
    SetUserInterface(&ui);
    CMemFile file(std::vector<unsigned char>(data, data + size));
    file.SetFilePath(u"fuzz.clq");
    CProject project;
    if (!CChunkFile::Load(project, file))
        return 0;
    const std::vector<unsigned char> first = Written(project);
    CMemFile again(first);
    CProject reread;
    if (!CChunkFile::Load(reread, again) || Written(reread) != first)
        std::abort();
    return 0;
}
