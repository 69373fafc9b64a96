/*
 * Holds an INI file as a list of lines, so that one value can change while the rest keeps its
 * text. FromBytes() picks the encoding, notes the first line break and splits the text; ToBytes()
 * joins the lines again with both. Lookups parse the lines anew each time, first for the section's
 * range and then for the key inside it. Indexes from these lookups hold only until a line is
 * inserted.
 */
#include "settings/IniText.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace {

// "[name]" gives the trimmed name; any other line nothing.
std::optional<QStringView> SectionName(QStringView line)
{
    const QStringView text = line.trimmed();
    if (!text.startsWith(u'['))
        return std::nullopt;
    const qsizetype close = text.indexOf(u']');
    if (close < 0)
        return std::nullopt;
    // Text after the bracket is ignored: "[ General ] x" gives "General". The result is a view
    // into the line and must not outlive it.
    return text.mid(1, close - 1).trimmed();
}

// The trimmed name before the first '=' of a key line.
std::optional<QStringView> KeyName(QStringView line)
{
    const qsizetype equals = line.indexOf(u'=');
    if (equals < 0)
        return std::nullopt;
    return line.left(equals).trimmed();
}

bool SameName(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString DecodeUtf16(const QByteArray& bytes, QStringConverter::Encoding encoding)
{
    // The caller has checked the two-byte mark, which is cut off here. ConvertInitialBom keeps a
    // second mark, should one follow, as an ordinary character instead of dropping it.
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    return decoder(bytes.sliced(2));
}

} // namespace

CIniText CIniText::FromBytes(const QByteArray& bytes)
{
    CIniText ini;
    QString text;
    if (bytes.startsWith("\xFF\xFE")) {
        ini.m_encoding = Encoding::utf16;
        text = DecodeUtf16(bytes, QStringConverter::Utf16LE);
    } else if (bytes.startsWith("\xFE\xFF")) {
        ini.m_encoding = Encoding::utf16;
        text = DecodeUtf16(bytes, QStringConverter::Utf16BE);
    } else {
        const QByteArray body = bytes.startsWith("\xEF\xBB\xBF") ? bytes.sliced(3) : bytes;
        QStringDecoder decoder(QStringConverter::Utf8,
                               QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
        text = decoder(body);
        // Latin-1 maps each byte to the character of the same number, so byte 0xE9 becomes U+00E9
        // and toLatin1() gives 0xE9 back.
        if (decoder.hasError()) {
            ini.m_encoding = Encoding::bytes;
            text = QString::fromLatin1(body);
        }
    }

    qsizetype start = 0;
    bool newlineSeen = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        // "\r\n" is one break, a lone "\r" or "\n" is one too. In "a\r\nb" the break at index 1
        // has length 2, so the next line starts at 3.
        const qsizetype breakLength = (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ? 2 : 1;
        // Only the first break is remembered; a file with mixed breaks is written with that one
        // throughout.
        if (!newlineSeen) {
            ini.m_newline = text.mid(i, breakLength);
            newlineSeen = true;
        }
        ini.m_lines.append(text.mid(start, i - start));
        i += breakLength - 1;
        start = i + 1;
    }
    // Text after the last break is a line of its own. A file that ends with a break gets no extra
    // empty line.
    if (start < text.size())
        ini.m_lines.append(text.mid(start));
    return ini;
}

QByteArray CIniText::ToBytes() const
{
    QString text;
    // The last line gets a break even if it had none: "a\nb" is written as "a\nb\n".
    for (const QString& line : m_lines)
        text += line + m_newline;
    switch (m_encoding) {
    case Encoding::utf16: {
        // Big-endian input also leaves as little-endian; the mark written in front tells readers
        // which it is.
        QStringEncoder encoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
        return encoder(text);
    }
    case Encoding::bytes: return text.toLatin1();
    case Encoding::utf8: break;
    }
    return text.toUtf8();
}

// The first section of that name wins, and it reaches to the next header or the end of the file.
// For the lines "[General]", "A=1", "" and "[Other]" the result is {0, 3}.
CIniText::Section CIniText::FindSection(QStringView section) const
{
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const std::optional<QStringView> name = SectionName(m_lines[i]);
        if (!name || !SameName(*name, section))
            continue;
        qsizetype end = i + 1;
        while (end < m_lines.size() && !SectionName(m_lines[end]))
            ++end;
        return {i, end};
    }
    return {-1, m_lines.size()};
}

qsizetype CIniText::FindKey(const Section& section, QStringView key) const
{
    if (section.header < 0)
        return -1;
    for (qsizetype i = section.header + 1; i < section.end; ++i) {
        const std::optional<QStringView> name = KeyName(m_lines[i]);
        if (name && SameName(*name, key))
            return i;
    }
    return -1;
}

std::optional<QString> CIniText::GetValue(QStringView section, QStringView key) const
{
    const qsizetype line = FindKey(FindSection(section), key);
    if (line < 0)
        return std::nullopt;
    const QStringView text = m_lines[line];
    // Only the first "=" separates, so "Key=a=b" has the value "a=b".
    QStringView value = text.mid(text.indexOf(u'=') + 1).trimmed();
    // Removes one matching pair of quotes. The size check leaves a value that is a single quote
    // character alone.
    if (value.size() >= 2 && value.front() == value.back() && (value.front() == u'"' || value.front() == u'\''))
        value = value.mid(1, value.size() - 2);
    return value.toString();
}

// The value is stored as given, without quoting, so it must not contain a line break.
void CIniText::SetValue(QStringView section, QStringView key, const QString& value)
{
    const Section found = FindSection(section);
    const QString newLine = key.toString() + u'=' + value;
    if (found.header < 0) {
        // Sets the new section off with a blank line, unless the file is empty or already ends
        // with one.
        if (!m_lines.isEmpty() && !m_lines.last().trimmed().isEmpty())
            m_lines.append(QString());
        m_lines.append(u'[' + section.toString() + u']');
        m_lines.append(newLine);
        return;
    }
    const qsizetype line = FindKey(found, key);
    if (line >= 0) {
        // Keep the line's own spelling and spacing up to where the value starts.
        const QString& old = m_lines[line];
        // "editTrans = 80" keeps its first 12 characters and becomes "editTrans = 60". Everything
        // from the value on is replaced, including old quotes or text after it.
        qsizetype valueStart = old.indexOf(u'=') + 1;
        while (valueStart < old.size() && (old[valueStart] == u' ' || old[valueStart] == u'\t'))
            ++valueStart;
        m_lines[line] = old.left(valueStart) + value;
        return;
    }
    // After the section's last line with content, so blank lines before the
    // next section stay where they are.
    qsizetype insertAt = found.end;
    // With "[General]", "A=1", "" and "[Other]", the position moves from 3 back to 2, right after
    // "A=1". The bound keeps it below the header when the section holds only blank lines.
    while (insertAt > found.header + 1 && m_lines[insertAt - 1].trimmed().isEmpty())
        --insertAt;
    m_lines.insert(insertAt, newLine);
}
