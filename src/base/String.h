#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

// UTF-16 text, the program's one string type. Conversions to UTF-8 exist for
// the file system, Qt and the terminal.
class CString {
public:
    CString() = default;
    CString(const char16_t* text) : m_str(text ? text : u"") {}
    CString(std::u16string text) : m_str(std::move(text)) {}
    CString(std::u16string_view text) : m_str(text) {}

    static CString FromUtf8(std::string_view utf8);
    std::string ToUtf8() const;

    int GetLength() const { return static_cast<int>(m_str.size()); }
    bool IsEmpty() const { return m_str.empty(); }
    void Empty() { m_str.clear(); }
    const std::u16string& Str() const { return m_str; }
    // Raises CInvalidArgException for an index outside the text.
    char16_t GetAt(int index) const;

    CString Mid(int first, int count) const;
    CString Right(int count) const;
    // Position of the last occurrence of one of the characters, or -1.
    int ReverseFindOneOf(std::u16string_view chars) const;

    CString& operator+=(const CString& other)
    {
        m_str += other.m_str;
        return *this;
    }
    CString& operator+=(char16_t c)
    {
        m_str += c;
        return *this;
    }
    friend CString operator+(CString a, const CString& b)
    {
        a += b;
        return a;
    }
    friend bool operator==(const CString& a, const CString& b) = default;

    // printf-style formatting with the conversions the program uses:
    // %s (CString), %d %ld %u (integers), %x %04x (hex), %.9g (floats), %%.
    using FormatArg = std::variant<long long, double, CString>;
    static CString FormatList(std::u16string_view format, std::initializer_list<FormatArg> args);
    template <class... A>
    static CString Format(std::u16string_view format, const A&... args)
    {
        return FormatList(format, {ToArg(args)...});
    }

private:
    template <class T>
    static FormatArg ToArg(const T& value)
    {
        if constexpr (std::is_integral_v<T> || std::is_enum_v<T>)
            return static_cast<long long>(value);
        else if constexpr (std::is_floating_point_v<T>)
            return static_cast<double>(value);
        else
            return CString(value);
    }

    std::u16string m_str;
};
