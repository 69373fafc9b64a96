/*
 * Implements the parts of a UTF-16 string class that need Qt or argument checks: conversion to and
 * from UTF-8, substrings, a backward search and printf-like formatting. Arguments out of range and
 * formats that do not fit their arguments raise CInvalidArgException.
 */
#include "platform/String.h"

#include "platform/Exceptions.h"

#include <QString>

#include <cstdio>

CString CString::FromUtf8(std::string_view utf8)
{
    // Qt puts the replacement character U+FFFD where the bytes are not valid UTF-8, so such input
    // does not survive a round trip.
    return CString(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())).toStdU16String());
}

std::string CString::ToUtf8() const
{
    return QString::fromStdU16String(m_str).toStdString();
}

char16_t CString::GetAt(int index) const
{
    if (index < 0 || index >= GetLength())
        throw CInvalidArgException();
    return m_str[static_cast<size_t>(index)];
}

CString CString::Mid(int first, int count) const
{
    // A start equal to the length is allowed and gives an empty string. A count past the end is
    // cut: Mid(3, 10) of "abcde" is "de".
    if (first < 0 || count < 0 || first > GetLength())
        throw CInvalidArgException();
    return CString(m_str.substr(static_cast<size_t>(first), static_cast<size_t>(count)));
}

CString CString::Right(int count) const
{
    if (count < 0)
        throw CInvalidArgException();
    // Asking for more than there is returns the whole string: Right(5) of "abc" is "abc".
    const int n = count < GetLength() ? count : GetLength();
    return CString(m_str.substr(m_str.size() - static_cast<size_t>(n)));
}

int CString::ReverseFindOneOf(std::u16string_view chars) const
{
    const size_t pos = m_str.find_last_of(chars);
    return pos == std::u16string::npos ? -1 : static_cast<int>(pos);
}

namespace {

std::u16string Ascii(const char* text)
{
    // Going through unsigned char keeps a byte above 127 from turning into a large sign-extended
    // value.
    std::u16string out;
    for (; *text; ++text)
        out += static_cast<char16_t>(static_cast<unsigned char>(*text));
    return out;
}

} // namespace

CString CString::FormatList(std::u16string_view format, std::initializer_list<FormatArg> args)
{
    std::u16string out;
    auto next = args.begin();
    // Hands out the arguments in order and throws when the format asks for more than were given;
    // surplus ones are ignored.
    auto take = [&]() -> const FormatArg& {
        if (next == args.end())
            throw CInvalidArgException();
        return *next++;
    };
    for (size_t i = 0; i < format.size(); ++i) {
        const char16_t c = format[i];
        if (c != u'%') {
            out += c;
            continue;
        }
        // Collect the flags, width, precision and length of one conversion.
        std::string spec = "%";
        size_t j = i + 1;
        while (j < format.size() &&
               std::u16string_view(u"0123456789.-+ #l").find(format[j]) != std::u16string_view::npos)
            spec += static_cast<char>(format[j++]);
        if (j >= format.size())
            throw CInvalidArgException();
        const char16_t conv = format[j];
        // The loop's own increment then continues just behind the conversion letter.
        i = j;
        if (conv == u'%') {
            out += u'%';
            continue;
        }
        const FormatArg& arg = take();
        char buffer[128];
        switch (conv) {
        case u's':
            if (!std::holds_alternative<CString>(arg))
                throw CInvalidArgException();
            out += std::get<CString>(arg).Str();
            // Goes on with the outer loop, past the append at its end, because buffer was not
            // filled.
            continue;
        case u'd':
        case u'u':
        case u'x':
        case u'X': {
            if (!std::holds_alternative<long long>(arg))
                throw CInvalidArgException();
            std::string s = spec;
            // Integers are held as long long, so the caller's length is replaced: "%5ld" becomes
            // "%5lld".
            while (!s.empty() && s.back() == 'l')
                s.pop_back();
            s += "ll";
            s += static_cast<char>(conv);
            std::snprintf(buffer, sizeof buffer, s.c_str(), std::get<long long>(arg));
            break;
        }
        case u'g':
        case u'f':
        case u'e': {
            // Nothing is converted between kinds: an integer given for %f throws.
            if (!std::holds_alternative<double>(arg))
                throw CInvalidArgException();
            std::string s = spec + static_cast<char>(conv);
            std::snprintf(buffer, sizeof buffer, s.c_str(), std::get<double>(arg));
            break;
        }
        default: throw CInvalidArgException();
        }
        out += Ascii(buffer);
    }
    return CString(std::move(out));
}
