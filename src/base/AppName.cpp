/*
 * Finds the executable through the /proc/self/exe link; the application name is computed once and
 * kept.
 */
#include "base/AppName.h"

#include <filesystem>
#include <system_error>

CString GetModuleFilePath()
{
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    // A failed read gives an empty path.
    return error ? CString() : CString::FromUtf8(exe.string());
}

const CString& AfxGetAppName()
{
    static const CString name = CString::FromUtf8(std::filesystem::path(GetModuleFilePath().ToUtf8()).stem().string());
    return name;
}
