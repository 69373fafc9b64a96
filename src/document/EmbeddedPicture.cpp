/*
 * Reads picture files whole into shared, unchanging byte buffers, compares a file with such a
 * buffer, and decodes a buffer back into a picture. Reading and comparing both check the file's
 * type and size first, then load it through one helper that accepts only the exact size measured.
 * Failures come back as null bytes or false; messages are shown only by the separate reporting
 * step.
 */
#include "document/EmbeddedPicture.h"

#include "base/Translation.h"
#include "layoutfile/ReportFileError.h"
#include "platform/PictureBudget.h"
#include "platform/PictureDecoding.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace {

CString Lines(const std::vector<CString>& paths)
{
    CString lines;
    // The newline goes in only once there is text before it, so a and b give "a\nb" and a single
    // path stays bare.
    for (const CString& path : paths)
        lines = lines.IsEmpty() ? path : lines + u"\n" + path;
    return lines;
}

// The file's bytes when it is regular and at most limit bytes long.
EmbeddedBytes ReadRegularFile(const fs::path& path, uintmax_t size)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    auto bytes = std::make_shared<std::vector<unsigned char>>(static_cast<size_t>(size));
    // The size was measured before opening: a file that shrank since then fails the read, one that
    // grew fails the end check. An empty file passes and gives a non-null, empty buffer.
    if (!in.read(reinterpret_cast<char*>(bytes->data()), static_cast<std::streamsize>(size)) ||
        in.peek() != std::ifstream::traits_type::eof())
        return {};
    return bytes;
}

} // namespace

CEmbeddingRead ReadPictureToEmbed(const CString& path)
{
    const fs::path file(path.ToUtf8());
    std::error_code error;
    if (path.IsEmpty() || !fs::is_regular_file(file, error))
        return {};
    const uintmax_t size = fs::file_size(file, error);
    if (error)
        return {};
    // A chunk holds at most 32 bits of bytes.
    if (size > CPictureBudget::GetLimit() || size > UINT32_MAX - 6)
        return {nullptr, true};
    return {ReadRegularFile(file, size)};
}

bool FileHoldsBytes(const CString& path, const std::vector<unsigned char>& bytes)
{
    const fs::path file(path.ToUtf8());
    std::error_code error;
    // Differing sizes settle the answer without loading the file.
    if (path.IsEmpty() || !fs::is_regular_file(file, error) || fs::file_size(file, error) != bytes.size() || error)
        return false;
    const EmbeddedBytes held = ReadRegularFile(file, bytes.size());
    return held && *held == bytes;
}

void ReportNotEmbedded(const std::vector<CString>& tooLarge, const std::vector<CString>& unreadable)
{
    if (!tooLarge.empty())
        ReportFileError(TrText("CImageObject", "レイアウトに埋め込むには大きすぎる画像です。"), Lines(tooLarge));
    if (!unreadable.empty())
        ReportFileError(TrText("CImageObject", "ファイルの読み込みに失敗しました。"), Lines(unreadable));
}

std::shared_ptr<const CPicture> DecodeEmbeddedPicture(const std::vector<unsigned char>& bytes)
{
    return DecodePictureBytes(bytes.data(), bytes.size());
}
