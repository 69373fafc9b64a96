/*
 * Converts text between UTF-8 and the UTF-16 units CString stores, cuts and searches it, and
 * formats it printf-style. FromUtf8 decodes one code point at a time with DecodeOne and splits
 * those past U+FFFF into surrogate pairs; ToUtf8 joins the pairs again and encodes through
 * AppendUtf8. Malformed text becomes U+FFFD in both directions, while bad indexes, negative counts
 * and unusable format strings raise CInvalidArgException. Lengths and positions count UTF-16
 * units, so a character past U+FFFF counts as two.
 */
#include "base/String.h"

#include "base/Exceptions.h"

#include <cstdio>

namespace {

constexpr char16_t kReplacement = u'\uFFFD';

// The code point of the well-formed sequence at utf8[i], advancing i past
// it; for an ill-formed one, U+FFFD, with i past its longest valid start
// (at least one byte), as the Unicode standard recommends.
char32_t DecodeOne(std::string_view utf8, size_t& i)
{
    // Plain char may be signed; without the cast, bytes from 0x80 up could compare as negative.
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(utf8[k]); };
    const unsigned char lead = byte(i++);
    if (lead < 0x80)
        return lead;
    int length = 0;
    char32_t code = 0;
    // Bounds for the next continuation byte. Some leads narrow them for the second byte only, so
    // the loop widens them again after each byte.
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 1;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 2;
        code = lead & 0x0F;
        low = lead == 0xE0 ? 0xA0 : 0x80;  // no overlong forms
        high = lead == 0xED ? 0x9F : 0xBF; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 3;
        code = lead & 0x07;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF; // nothing past U+10FFFF
    } else {
        // Stray continuation bytes, C0 and C1 (overlong forms only) and leads above F4 end here,
        // one byte consumed.
        return kReplacement;
    }
    for (int k = 0; k < length; ++k) {
        // The byte that does not fit is left unread and starts the next call: E3 81 41 gives
        // U+FFFD, then 'A'.
        if (i >= utf8.size() || byte(i) < low || byte(i) > high)
            return kReplacement;
        // Each byte adds six bits: E3 81 82 goes 0x3, 0xC1, 0x3042.
        code = (code << 6) | (byte(i++) & 0x3F);
        low = 0x80;
        high = 0xBF;
    }
    return code;
}

// Expects a code point up to U+10FFFF that is no surrogate; ToUtf8 replaces lone surrogates before
// calling.
void AppendUtf8(std::string& out, char32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

bool IsHighSurrogate(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(char16_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

} // namespace

CString CString::FromUtf8(std::string_view utf8)
{
    std::u16string out;
    // Enough for the whole result, as no sequence yields more units than it has bytes (four bytes
    // give two).
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        const char32_t code = DecodeOne(utf8, i);
        if (code < 0x10000) {
            out += static_cast<char16_t>(code);
        } else {
            // U+1F600 leaves 0xF600 after the subtraction: the upper ten bits 0x3D give D83D, the
            // lower ten 0x200 give DE00.
            out += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
        }
    }
    return CString(std::move(out));
}

std::string CString::ToUtf8() const
{
    std::string out;
    out.reserve(m_str.size());
    for (size_t i = 0; i < m_str.size(); ++i) {
        const char16_t c = m_str[i];
        if (IsHighSurrogate(c) && i + 1 < m_str.size() && IsLowSurrogate(m_str[i + 1])) {
            // The reverse of the split in FromUtf8: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
            // U+1F600. The extra step of i skips the low half.
            AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (m_str[i + 1] - 0xDC00));
            ++i;
        } else {
            // An unpaired surrogate stands for no character.
            AppendUtf8(out, IsHighSurrogate(c) || IsLowSurrogate(c) ? kReplacement : c);
        }
    }
    return out;
}

char16_t CString::GetAt(int index) const
{
    if (index < 0 || index >= GetLength())
        throw CInvalidArgException();
    return m_str[static_cast<size_t>(index)];
}

CString CString::Mid(int first, int count) const
{
    // A start equal to the length is allowed and gives an empty text; substr cuts a count that
    // runs past the end.
    if (first < 0 || count < 0 || first > GetLength())
        throw CInvalidArgException();
    return CString(m_str.substr(static_cast<size_t>(first), static_cast<size_t>(count)));
}

CString CString::Right(int count) const
{
    if (count < 0)
        throw CInvalidArgException();
    // A count beyond the length gives the whole text, and the subtraction below cannot wrap.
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
    std::u16string out;
    for (; *text; ++text)
        out += static_cast<char16_t>(static_cast<unsigned char>(*text));
    return out;
}

} // namespace

// Arguments are taken strictly left to right, one per conversion except %%. Too few raise an
// exception; surplus ones are ignored.
CString CString::FormatList(std::u16string_view format, std::initializer_list<FormatArg> args)
{
    std::u16string out;
    auto next = args.begin();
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
        // Leaves i on the conversion character, so the loop's own increment moves past it.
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
            // Copied whole as UTF-16, without snprintf: a width or precision in the spec has no
            // effect on %s.
            out += std::get<CString>(arg).Str();
            continue;
        case u'd':
        case u'u':
        case u'x':
        case u'X': {
            if (!std::holds_alternative<long long>(arg))
                throw CInvalidArgException();
            std::string s = spec;
            // Integers arrive as long long whatever their original type, so the length given is
            // replaced by ll: %04x becomes %04llx, and 255 prints as 00ff.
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
            // The type check keeps snprintf from reading an integer or a text as a double.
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
