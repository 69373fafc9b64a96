/*
 * Tries the stored file name in the layout's own folder, giving up with an empty string at the
 * first step that rules this out.
 */
#include "document/MovedPicture.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

CString FindMovedPicture(const CString& storedPath, const CString& layoutPath)
{
    if (storedPath.IsEmpty() || layoutPath.IsEmpty())
        return {};
    std::error_code error;
    if (fs::exists(fs::path(storedPath.ToUtf8()), error))
        return {};
    const std::u16string& stored = storedPath.Str();
    // Without a separator the whole string is the name; a path ending in one leaves an empty name,
    // refused below.
    const size_t separator = stored.find_last_of(u"/\\");
    const std::u16string name = separator == std::u16string::npos ? stored : stored.substr(separator + 1);
    if (name.empty() || name == u"." || name == u"..")
        return {};
    const fs::path candidate =
        fs::absolute(fs::path(layoutPath.ToUtf8()), error).parent_path() / CString(name).ToUtf8();
    if (error || !fs::is_regular_file(candidate, error))
        return {};
    return CString::FromUtf8(candidate.lexically_normal().string());
}
