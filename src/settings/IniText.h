#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// The lines of an INI file, read and changed the way Windows' profile
// functions do it. Everything not touched is written back unchanged, in the
// file's own encoding and line breaks.
class CIniText {
public:
    // Decodes a file: a byte-order mark selects UTF-8, UTF-16LE or UTF-16BE;
    // without one the bytes are UTF-8, or, when they are not valid UTF-8,
    // taken one by one so that they are written back exactly.
    static CIniText FromBytes(const QByteArray& bytes);
    // UTF-16 text goes back as UTF-16LE with its byte-order mark, everything
    // else without a mark. Every line ends with the file's first line break
    // ("\n" in a file that has none).
    QByteArray ToBytes() const;

    // The value of the key in the first section of that name, trimmed and
    // without enclosing quotes; nothing when there is no such key.
    std::optional<QString> GetValue(QStringView section, QStringView key) const;
    // Replaces the key's value, or adds the key at the end of the section, or
    // adds the section at the end of the file.
    void SetValue(QStringView section, QStringView key, const QString& value);

private:
    enum class Encoding { utf8, utf16, bytes };
    struct Section {
        qsizetype header; // line index of "[name]", -1 when absent
        qsizetype end;    // index of the line after its last one
    };

    Section FindSection(QStringView section) const;
    // Index of the key's line within the section, or -1.
    qsizetype FindKey(const Section& section, QStringView key) const;

    QStringList m_lines;
    QString m_newline = QStringLiteral("\n");
    Encoding m_encoding = Encoding::utf8;
};
