/*
 * Checks CString's conversions between UTF-8 and UTF-16, its printf-like Format and its indexed
 * access. Each test builds its strings on the spot and shares no state with the others, so they
 * can run in any order. Malformed text is expected to come back with replacement characters, while
 * a bad format or index is expected to throw.
 */
#include "base/Exceptions.h"
#include "base/String.h"

#include <gtest/gtest.h>

TEST(StringTest, Utf8RoundTripKeepsJapaneseAndAstralText)
{
    const std::string text = "無題 plan.clq \xF0\x9F\x98\x80";
    const CString s = CString::FromUtf8(text);
    EXPECT_EQ(s.ToUtf8(), text);
    EXPECT_EQ(s.GetLength(), 14); // the emoji takes two UTF-16 code units
}

// Each ill-formed part of the text becomes one U+FFFD (the longest start of
// a sequence that could still have been valid counts as one part), so a
// damaged file name still shows its readable parts.
struct Utf8Case {
    const char* name;
    std::string utf8;
    std::u16string utf16;
};

TEST(StringTest, FromUtf8ReplacesEachIllFormedPartWithOneReplacementCharacter)
{
    // E0 must be followed by A0 to BF, so in E0 80 AF no two bytes start a valid sequence and
    // three marks result. E3 81 could still have become a character, so the cut pair gives only
    // one.
    const Utf8Case cases[] = {
        {"ascii", "abc", u"abc"},
        {"two, three and four bytes", "\xC3\xA9\xE3\x81\x82\xF0\x9F\x98\x80", u"\u00E9\u3042\U0001F600"},
        {"highest code point", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
        {"lone continuation byte", "a\x80z", u"a\uFFFDz"},
        {"invalid lead bytes", "\xC0\xC1\xF5\xFF", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"overlong form", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
        {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"cut sequence mid-text", "\xE3\x81x", u"\uFFFDx"},
        {"cut sequence at the end", "x\xF0\x9F\x98", u"x\uFFFD"},
    };
    for (const Utf8Case& c : cases)
        EXPECT_EQ(CString::FromUtf8(c.utf8).Str(), c.utf16) << c.name;
}

TEST(StringTest, ToUtf8ReplacesUnpairedSurrogates)
{
    // The z also ends the hex escape; a letter from a to f there would be read as part of it.
    EXPECT_EQ(CString(u"a\xD800z").ToUtf8(), "a\xEF\xBF\xBDz");
    EXPECT_EQ(CString(u"\xDC00").ToUtf8(), "\xEF\xBF\xBD");
    // A high surrogate as the last unit has no successor to pair with.
    EXPECT_EQ(CString(std::u16string{u'x', char16_t(0xD83D)}).ToUtf8(), "x\xEF\xBF\xBD");
}

struct FormatCase {
    std::u16string format;
    CString expected;
};

TEST(StringTest, FormatsTheConversionsTheProgramUses)
{
    EXPECT_EQ(CString::Format(u"%d %%", 80), CString(u"80 %"));
    EXPECT_EQ(CString::Format(u"%d: %d x %d", 1, 1920, 1080), CString(u"1: 1920 x 1080"));
    EXPECT_EQ(CString::Format(u"%ld", 21510L), CString(u"21510"));
    EXPECT_EQ(CString::Format(u"%ld", -7L), CString(u"-7"));
    // Width 4 pads with zeros and the digits stay lower case: 0x3a4 gives 03a4.
    EXPECT_EQ(CString::Format(u"%s%04x%04x%s", CString(u"\\StringFileInfo\\"), 0x411, 0x3a4, CString(u"\\FileVersion")),
              CString(u"\\StringFileInfo\\041103a4\\FileVersion"));
    EXPECT_EQ(CString::Format(u"%s への変更内容を保存しますか？", CString(u"plan.clq")),
              CString(u"plan.clq への変更内容を保存しますか？"));
    EXPECT_EQ(CString::Format(u"[%d]", 255), CString(u"[255]"));
    // Nine significant digits tell any two floats apart, so the float nearest 0.1 shows its error.
    EXPECT_EQ(CString::Format(u"%.9g", 0.1f), CString(u"0.100000001"));
}

TEST(StringTest, BadFormatsAndIndicesRaiseInvalidArgument)
{
    EXPECT_THROW(CString::Format(u"%d"), CInvalidArgException);
    EXPECT_THROW(CString::Format(u"%d", CString(u"x")), CInvalidArgException);
    EXPECT_THROW(CString::Format(u"%q", 1), CInvalidArgException);
    // The length itself is already out of range; for two characters the last valid index is 1.
    EXPECT_THROW(CString(u"ab").GetAt(2), CInvalidArgException);
    EXPECT_THROW(CString(u"ab").GetAt(-1), CInvalidArgException);
    EXPECT_EQ(CString(u"ab").GetAt(1), u'b');
}
