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
    EXPECT_EQ(CString::Format(u"%s%04x%04x%s", CString(u"\\StringFileInfo\\"), 0x411, 0x3a4, CString(u"\\FileVersion")),
              CString(u"\\StringFileInfo\\041103a4\\FileVersion"));
    EXPECT_EQ(CString::Format(u"%s への変更内容を保存しますか？", CString(u"plan.clq")),
              CString(u"plan.clq への変更内容を保存しますか？"));
    EXPECT_EQ(CString::Format(u"[%d]", 255), CString(u"[255]"));
    EXPECT_EQ(CString::Format(u"%.9g", 0.1f), CString(u"0.100000001"));
}

TEST(StringTest, BadFormatsAndIndicesRaiseInvalidArgument)
{
    EXPECT_THROW(CString::Format(u"%d"), CInvalidArgException);
    EXPECT_THROW(CString::Format(u"%d", CString(u"x")), CInvalidArgException);
    EXPECT_THROW(CString::Format(u"%q", 1), CInvalidArgException);
    EXPECT_THROW(CString(u"ab").GetAt(2), CInvalidArgException);
    EXPECT_THROW(CString(u"ab").GetAt(-1), CInvalidArgException);
    EXPECT_EQ(CString(u"ab").GetAt(1), u'b');
}
