#include "settings/IniFile.h"

#include "platform/File.h"
#include "platform/UserInterface.h"
#include "settings/IniText.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <random>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const QString kSection = QStringLiteral("General");

enum class ReadResult { read, missing, failed };

ReadResult ReadWholeFile(const CString& path, QByteArray& bytes)
{
    CFile file;
    CFileException error;
    if (!file.Open(path, CFile::modeRead, &error))
        return error.m_cause == CFileException::fileNotFound ? ReadResult::missing : ReadResult::failed;
    try {
        bytes.resize(static_cast<qsizetype>(file.GetLength()));
        bytes.resize(file.Read(bytes.data(), static_cast<unsigned>(bytes.size())));
        return ReadResult::read;
    } catch (const CException&) {
        return ReadResult::failed;
    }
}

// Where the bytes really go: a link is followed so that it keeps pointing at
// the settings after the file behind it has been replaced.
fs::path ResolveTarget(const fs::path& path)
{
    std::error_code error;
    if (fs::is_symlink(path, error)) {
        const fs::path resolved = fs::weakly_canonical(path, error);
        if (!error)
            return resolved;
    }
    return path;
}

// A new, empty file beside the target, named so that nothing else uses it.
bool CreateSibling(const fs::path& target, CFile& file, fs::path& created)
{
    std::random_device seed;
    std::mt19937 random(seed());
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    for (int attempt = 0; attempt < 16; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, ".%08x.tmp", static_cast<unsigned>(random()));
        const fs::path candidate = folder / ("." + target.filename().string() + suffix);
        if (file.Open(CString::FromUtf8(candidate.string()), CFile::modeWrite | CFile::modeCreateNew)) {
            created = candidate;
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

// Writes the bytes into a sibling, flushed to the disk, and renames it over
// the target, so that the target is either the old file or the new one.
bool ReplaceFile(const fs::path& target, const QByteArray& bytes)
{
    CFile file;
    fs::path temporary;
    if (!CreateSibling(target, file, temporary))
        return false;
    std::error_code error;
    const fs::file_status old = fs::status(target, error);
    bool written = false;
    try {
        file.Write(bytes.constData(), static_cast<unsigned>(bytes.size()));
        file.Flush();
        file.Close();
        written = true;
    } catch (const CException&) {
    }
    if (written && fs::exists(old))
        fs::permissions(temporary, old.permissions(), error);
    if (!written || std::rename(temporary.c_str(), target.c_str()) != 0) {
        fs::remove(temporary, error);
        return false;
    }
    return true;
}

} // namespace

CIniFile::CIniFile(const CString& strIniPath, bool bCreateUnicode)
    : m_strIniPath(strIniPath)
    , m_bCreateUnicode(bCreateUnicode)
{
    if (!m_bCreateUnicode || ::access(m_strIniPath.ToUtf8().c_str(), F_OK) == 0)
        return;
    CFile file;
    if (!file.Open(m_strIniPath, CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive))
        return;
    try {
        static const unsigned char kByteOrderMark[] = {0xFF, 0xFE};
        file.Write(kByteOrderMark, sizeof kByteOrderMark);
        file.Close();
    } catch (const CFileException& error) {
        error.ReportError(MB_OK);
    }
}

CIniFile::~CIniFile() = default;

bool CIniFile::WriteInt(const CString& strKey, long nValue)
{
    const fs::path target = ResolveTarget(fs::path(m_strIniPath.ToUtf8()));
    QByteArray bytes;
    if (ReadWholeFile(CString::FromUtf8(target.string()), bytes) == ReadResult::failed)
        return false;
    CIniText text = CIniText::FromBytes(bytes);
    text.SetValue(kSection, QString::fromStdU16String(strKey.Str()),
                  QString::fromStdU16String(CString::Format(u"%ld", nValue).Str()));
    return ReplaceFile(target, text.ToBytes());
}

unsigned CIniFile::GetInt(const CString& strKey, int nDefault) const
{
    const unsigned fallback = static_cast<unsigned>(nDefault);
    QByteArray bytes;
    if (ReadWholeFile(m_strIniPath, bytes) != ReadResult::read)
        return fallback;
    const std::optional<QString> value = CIniText::FromBytes(bytes).GetValue(kSection, QString::fromStdU16String(strKey.Str()));
    if (!value || value->isEmpty())
        return fallback;

    qsizetype i = 0;
    while (i < value->size() && (value->at(i) == u' ' || value->at(i) == u'\t'))
        ++i;
    if (i == value->size())
        return 0;
    const bool negative = value->at(i) == u'-';
    if (negative || value->at(i) == u'+')
        ++i;
    unsigned result = 0;
    for (; i < value->size() && value->at(i) >= u'0' && value->at(i) <= u'9'; ++i)
        result = result * 10u + static_cast<unsigned>(value->at(i).unicode() - u'0');
    return negative ? 0u - result : result;
}
