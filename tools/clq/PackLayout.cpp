#include "PackLayout.h"

#include "document/EmbeddedPicture.h"
#include "document/Project.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Longest file name kept, in bytes: within every common file system's.
constexpr size_t kMaxNameBytes = 200;

// The last part of a stored path (after a slash or backslash, so that paths
// written on Windows count too) with nothing in it that could lead outside
// the folder: no separators, no control characters, not "." or "..".
std::string SafeName(const CString& storedPath)
{
    const std::u16string& stored = storedPath.Str();
    const size_t separator = stored.find_last_of(u"/\\");
    std::u16string name = separator == std::u16string::npos ? stored : stored.substr(separator + 1);
    std::erase_if(name, [](char16_t c) { return c < 0x20 || c == 0x7F || c == u':'; });
    while (!name.empty() && name.front() == u'.')
        name.erase(0, 1);
    std::string utf8 = CString(name).ToUtf8();
    if (utf8.empty() || utf8.size() > kMaxNameBytes)
        return "picture";
    return utf8;
}

// A name for the file in the folder that neither an earlier picture of this
// run took nor an existing file has: the safe name, else with " (2)" and on
// before its extension.
fs::path UniquePath(const fs::path& folder, const std::string& name, std::set<std::string>& taken)
{
    const fs::path plain(name);
    const std::string stem = plain.stem().string();
    const std::string ext = plain.extension().string();
    std::string candidate = name;
    std::error_code error;
    for (int n = 2; taken.count(candidate) != 0 ||
                    fs::symlink_status(folder / candidate, error).type() != fs::file_type::not_found;
         ++n)
        candidate = stem + " (" + std::to_string(n) + ")" + ext;
    taken.insert(candidate);
    return folder / candidate;
}

bool WriteBytes(const fs::path& path, const std::vector<unsigned char>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return static_cast<bool>(out);
}

} // namespace

bool PackLayout(CProject& project)
{
    std::vector<EmbeddedBytes> kept;
    std::vector<CString> tooLarge;
    std::vector<CString> unreadable;
    for (CImageObject* object : project.m_objects) {
        const CString& path = object->m_strFoundPath.IsEmpty() ? object->m_strPath : object->m_strFoundPath;
        CEmbeddingRead read = ReadPictureToEmbed(path);
        if (!read.bytes && object->m_pEmbedded && !read.tooLarge)
            read.bytes = object->m_pEmbedded;
        if (!read.bytes)
            (read.tooLarge ? tooLarge : unreadable).push_back(path);
        kept.push_back(std::move(read.bytes));
    }
    if (!tooLarge.empty() || !unreadable.empty()) {
        ReportNotEmbedded(tooLarge, unreadable);
        return false;
    }
    size_t i = 0;
    for (CImageObject* object : project.m_objects)
        object->m_pEmbedded = std::move(kept[i++]);
    return true;
}

bool UnpackLayout(CProject& project, const std::string& folderName)
{
    std::error_code error;
    fs::create_directories(fs::path(folderName), error);
    const fs::path folder = fs::absolute(fs::path(folderName), error).lexically_normal();
    if (error || !fs::is_directory(folder, error)) {
        std::fprintf(stderr, "cannot make the folder %s\n", folderName.c_str());
        return false;
    }
    std::set<std::string> taken;
    for (CImageObject* object : project.m_objects) {
        if (!object->m_pEmbedded)
            continue;
        const fs::path path = UniquePath(folder, SafeName(object->m_strPath), taken);
        if (!WriteBytes(path, *object->m_pEmbedded)) {
            std::fprintf(stderr, "cannot write %s\n", path.string().c_str());
            return false;
        }
        object->m_strPath = CString::FromUtf8(path.string());
        object->m_strFoundPath = CString();
        object->m_pEmbedded.reset();
    }
    return true;
}
