/*
 * Looks for a picture by file name alone in a given folder, for layouts whose stored paths no
 * longer lead anywhere; failures come back as an empty string through error codes.
 */
#include "document/MovedPicture.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

CString FindPictureInFolder(const CString& storedPath, const CString& folder)
{
    const std::u16string& stored = storedPath.Str();
    const size_t separator = stored.find_last_of(u"/\\");
    const std::u16string name = separator == std::u16string::npos ? stored : stored.substr(separator + 1);
    // A path ending in a separator leaves no name, and the dot names would mean a folder.
    if (name.empty() || name == u"." || name == u"..")
        return {};
    std::error_code error;
    const fs::path candidate = fs::absolute(fs::path(folder.ToUtf8()), error) / CString(name).ToUtf8();
    if (error || !fs::is_regular_file(candidate, error))
        return {};
    return CString::FromUtf8(candidate.lexically_normal().string());
}

CString FindMovedPicture(const CString& storedPath, const CString& layoutPath)
{
    if (storedPath.IsEmpty() || layoutPath.IsEmpty())
        return {};
    std::error_code error;
    if (fs::exists(fs::path(storedPath.ToUtf8()), error))
        return {};
    // Made absolute first, because a bare layout file name has an empty parent path.
    const fs::path layout = fs::absolute(fs::path(layoutPath.ToUtf8()), error);
    if (error)
        return {};
    return FindPictureInFolder(storedPath, CString::FromUtf8(layout.parent_path().string()));
}
