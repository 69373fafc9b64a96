// Feeds arbitrary bytes to the layout reader. A file that loads must also
// write out and read back to the same bytes. The seeds named picture-*.clq
// name real and broken pictures that the fuzzer puts in a fixed folder
// first, so that decoding and its worker threads run as well.
#include "base/MemFile.h"
#include "base/UserInterface.h"
#include "document/Project.h"
#include "layoutfile/ChunkFile.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Answers at once, since a real dialog would stop the run. File dialogs come back without a
// choice.
class SilentUserInterface : public IUserInterface {
public:
    int MessageBox(const CString&, const CString&, unsigned) override { return IDOK; }
    std::optional<CString> FileDialog(const CFileDialogRequest&) override { return std::nullopt; }
    std::vector<CString> FileDialogMultiple(const CFileDialogRequest&) override { return {}; }
};

// Writes to memory through WriteFile rather than Save, so no file on disk is involved.
std::vector<unsigned char> Written(CProject& project)
{
    CMemFile file;
    CChunkFile chunks(&file);
    chunks.WriteFile(project);
    return file.Data();
}

void WriteFile(const std::filesystem::path& path, const QByteArray& bytes)
{
    std::ofstream(path, std::ios::binary).write(bytes.constData(), bytes.size());
}

QByteArray Encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

uint32_t Crc32(const QByteArray& bytes)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (char c : bytes) {
        // Without the cast a byte such as 0x89 could be sign-extended and flip the upper 24 bits
        // as well.
        crc ^= static_cast<unsigned char>(c);
        // The subtraction makes a mask from the low bit: 1 gives 0xFFFFFFFF and applies the
        // polynomial, 0 gives 0 and leaves only the shift.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// PNG stores numbers with the highest byte first: 100000 is 0x000186A0 and becomes 00 01 86 A0.
QByteArray BigEndian(uint32_t value)
{
    const char bytes[] = {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
                          static_cast<char>(value)};
    return QByteArray(bytes, 4);
}

// A PNG header that promises 100000 x 100000 pixels and nothing after it.
QByteArray HugeHeaderPng()
{
    // Four type bytes and 13 data bytes. The length field counts only the 13, while the checksum
    // covers all 17, so a decoder gets past the checksum to the size, about 40 GB at four bytes a
    // pixel. The explicit 5 keeps the zero bytes of the literal.
    const QByteArray header =
        QByteArray("IHDR") + BigEndian(100000) + BigEndian(100000) + QByteArray("\x08\x06\x00\x00\x00", 5);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + BigEndian(13) + header + BigEndian(Crc32(header));
}

void WritePictures()
{
    const std::filesystem::path folder = "/tmp/calque-fuzz-pictures";
    std::filesystem::create_directories(folder);
    QImage image(24, 16, QImage::Format_ARGB32);
    image.fill(0xFF3366CCu);
    const QByteArray png = Encoded(image, "PNG");
    const QByteArray jpg = Encoded(image, "JPG");
    WriteFile(folder / "good.png", png);
    WriteFile(folder / "good.bmp", Encoded(image, "BMP"));
    WriteFile(folder / "good.jpg", jpg);
    // Half a file keeps a valid start, so decoding begins and then runs out of data.
    WriteFile(folder / "cut.png", png.left(png.size() / 2));
    WriteFile(folder / "cut.jpg", jpg.left(jpg.size() / 2));
    WriteFile(folder / "text.png", "not a picture");
    WriteFile(folder / "empty.png", {});
    WriteFile(folder / "huge-header.png", HugeHeaderPng());
}

} // namespace

// libFuzzer calls this once, before the first input.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    WritePictures();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Static because SetUserInterface gets its address and it has to outlive each single input.
    static SilentUserInterface ui;
    SetUserInterface(&ui);
    CMemFile file(std::vector<unsigned char>(data, data + size));
    file.SetFilePath(u"fuzz.clq");
    CProject project;
    if (!CChunkFile::Load(project, file))
        return 0;
    // The comparison is between two written results, not with the input, which may hold unknown
    // chunks or surplus bytes that loading drops.
    const std::vector<unsigned char> first = Written(project);
    CMemFile again(first);
    CProject reread;
    if (!CChunkFile::Load(reread, again) || Written(reread) != first)
        std::abort();
    return 0;
}
