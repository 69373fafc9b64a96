/*
 * Fills a CVersion from a table that pairs each string member with a compiled-in value.
 * LoadVersionInfo decides once whether the path means the running executable, then writes every
 * member. The getters return what the last load stored, so a load has to come first.
 */
#include "app/Version.h"

#include "VersionData.h"
#include "base/AppName.h"

#include <filesystem>

namespace {

const CString kNotProvided = u"-";

// Compares the files themselves, not the spelling of the paths, so a symbolic link to the
// executable matches; a path that cannot be examined does not.
bool IsRunningExecutable(const CString& path)
{
    std::error_code error;
    return std::filesystem::equivalent(path.ToUtf8(), GetModuleFilePath().ToUtf8(), error) && !error;
}

} // namespace

CVersion::~CVersion() = default;

void CVersion::LoadVersionInfo(const CString& strPath)
{
    // Comments, LegalTrademarks, PrivateBuild and SpecialBuild are left out.
    const struct {
        CString CVersion::*member;
        const char16_t* value;
    } fields[] = {
        {&CVersion::m_strCompanyName, kCompanyName},
        {&CVersion::m_strFileDescription, kFileDescription},
        {&CVersion::m_strFileVersion, kFileVersion},
        {&CVersion::m_strInternalName, kInternalName},
        {&CVersion::m_strLegalCopyright, kLegalCopyright},
        {&CVersion::m_strOriginalFileName, kOriginalFileName},
        {&CVersion::m_strProductName, kProductName},
        {&CVersion::m_strProductVersion, kProductVersion},
        {&CVersion::m_strComments, nullptr},
        {&CVersion::m_strLegalTrademarks, nullptr},
        {&CVersion::m_strPrivateBuild, nullptr},
        {&CVersion::m_strSpecialBuild, nullptr},
    };
    const bool own = strPath.IsEmpty() || IsRunningExecutable(strPath);
    // A null value reads "-" even for the running executable.
    for (const auto& field : fields)
        this->*field.member = own && field.value ? CString(field.value) : kNotProvided;
}

CString CVersion::GetFileVersion() const
{
    return m_strFileVersion;
}

CString CVersion::GetLegalCopyright() const
{
    return m_strLegalCopyright;
}
