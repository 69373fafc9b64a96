/*
 * Reads and writes integers in one section of an INI file, going to the disk on each call, so no
 * value is cached in the object. A write loads the whole file, changes the keys in the parsed text
 * and hands the result to a replacing file; a read parses the same way and converts the text
 * found. Read errors are turned into results rather than exceptions, and the two directions treat
 * them differently: a write stops on them, a read falls back to its default.
 */
#include "settings/IniFile.h"

#include "base/File.h"
#include "base/ReplacingFile.h"
#include "base/UserInterface.h"
#include "platform/QtBridge.h"
#include "settings/IniText.h"

#include <unistd.h>

namespace {

const QString kSection = QStringLiteral("General");

// A write may start from empty text when the file is missing, but must stop on failed: otherwise a
// file that exists but cannot be read would be replaced by one holding just the new keys.
enum class ReadResult { read, missing, failed };

// Far beyond any settings file; a larger one is not read into memory (its
// values are then the defaults, and it is not written over).
constexpr uint64_t kMaxFileBytes = 1 << 20;

ReadResult ReadWholeFile(const CString& path, QByteArray& bytes)
{
    CFile file;
    CFileException error;
    if (!file.Open(path, CFile::modeRead, &error))
        return error.m_cause == CFileException::fileNotFound ? ReadResult::missing : ReadResult::failed;
    try {
        const uint64_t length = file.GetLength();
        if (length > kMaxFileBytes)
            return ReadResult::failed;
        bytes.resize(static_cast<qsizetype>(length));
        // Cuts the buffer to the bytes really read, in case the file became shorter after its
        // length was taken.
        bytes.resize(file.Read(bytes.data(), static_cast<unsigned>(bytes.size())));
        return ReadResult::read;
    } catch (const CException&) {
        return ReadResult::failed;
    }
}

// Writes the bytes so that the file is either the old one or the new one.
bool ReplaceFile(CReplacingFile& file, const QByteArray& bytes)
{
    if (!file.Open())
        return false;
    try {
        file.File().Write(bytes.constData(), static_cast<unsigned>(bytes.size()));
        file.Commit();
        return true;
    } catch (const CException&) {
        return false;
    }
}

} // namespace

CIniFile::CIniFile(const CString& strIniPath, bool bCreateUnicode)
    : m_strIniPath(strIniPath), m_bCreateUnicode(bCreateUnicode)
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
    return WriteInts({{strKey, nValue}});
}

bool CIniFile::WriteInts(const std::vector<std::pair<CString, long>>& values)
{
    CReplacingFile file(m_strIniPath);
    QByteArray bytes;
    // Reads the path the replacement names as its target, so the text changed is that of the file
    // being replaced. When it is missing, bytes stays empty and the section is built from nothing.
    if (ReadWholeFile(CString::FromUtf8(file.Target().string()), bytes) == ReadResult::failed)
        return false;
    CIniText text = CIniText::FromBytes(bytes);
    for (const auto& [key, value] : values)
        text.SetValue(kSection, ToQString(key), ToQString(CString::Format(u"%ld", value)));
    return ReplaceFile(file, text.ToBytes());
}

unsigned CIniFile::GetInt(const CString& strKey, int nDefault) const
{
    // A negative default comes back as its unsigned equivalent: -1 gives 4294967295, which a
    // caller gets back by converting to int.
    const unsigned fallback = static_cast<unsigned>(nDefault);
    QByteArray bytes;
    if (ReadWholeFile(m_strIniPath, bytes) != ReadResult::read)
        return fallback;
    const std::optional<QString> value = CIniText::FromBytes(bytes).GetValue(kSection, ToQString(strKey));
    if (!value || value->isEmpty())
        return fallback;

    qsizetype i = 0;
    while (i < value->size() && (value->at(i) == u' ' || value->at(i) == u'\t'))
        ++i;
    // Blanks can be left when they stood inside quotes; such a value counts as present, so it
    // gives 0 and not the default.
    if (i == value->size())
        return 0;
    const bool negative = value->at(i) == u'-';
    if (negative || value->at(i) == u'+')
        ++i;
    // Unsigned arithmetic makes the wrapping well defined: "4294967297" gives 1, and "-12abc"
    // stops at the "a" and gives 0 - 12 = 4294967284, which is -12 as a 32-bit int.
    unsigned result = 0;
    for (; i < value->size() && value->at(i) >= u'0' && value->at(i) <= u'9'; ++i)
        result = result * 10u + static_cast<unsigned>(value->at(i).unicode() - u'0');
    return negative ? 0u - result : result;
}
