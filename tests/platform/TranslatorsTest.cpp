/*
 * Checks how the language of the user interface is chosen, in two steps: UserLanguages turns the
 * locale variables into an ordered list, and ChooseUiLanguage picks a language from such a list
 * and the translations at hand. The first test feeds the second step lists written by hand; the
 * other runs both steps in a row. Japanese can be chosen although it is never among the
 * translations, because the texts are written in it.
 */
#include "desktop/Translators.h"

#include <gtest/gtest.h>

TEST(ChooseUiLanguageTest, FirstJapaneseOrTranslatedLanguageElseEnglish)
{
    const QList<QLocale::Language> translated = {QLocale::English};
    const struct {
        QStringList uiLanguages;
        QLocale::Language expected;
    } cases[] = {
        {{"en-US", "en-Latn-US", "en"}, QLocale::English},
        {{"en-GB", "en-Latn-GB"}, QLocale::English},
        {{"de", "de-DE", "en", "en-US"}, QLocale::English}, // no German: the next choice
        {{"ja-JP", "ja-Jpan-JP", "ja"}, QLocale::Japanese},
        {{"ja", "en"}, QLocale::Japanese}, // the texts' own language first
        {{"C"}, QLocale::Japanese},
        {{"C", "en"}, QLocale::Japanese},
        {{"de-DE", "de"}, QLocale::English}, // nothing translated: readable
        {{"fr", "ja", "en"}, QLocale::Japanese},
        {{"zh_CN"}, QLocale::English},
        {{}, QLocale::Japanese},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.uiLanguages.join(',').toStdString());
        // The list is taken in order: "fr", "ja", "en" skips French, which has no translation, and
        // stops at Japanese before English is reached. A list with no usable language, such as
        // "zh_CN" alone, falls back to English.
        EXPECT_EQ(ChooseUiLanguage(c.uiLanguages, translated), c.expected);
    }
    // Without the English translation the texts stay as written.
    EXPECT_EQ(ChooseUiLanguage({"en-US"}, {}), QLocale::Japanese);
    // German would fall back to English, but with no translations that fallback is gone too.
    EXPECT_EQ(ChooseUiLanguage({"de-DE"}, {}), QLocale::Japanese);
}

// The desktop's locale variables as gettext reads them, and the language
// they give with the program's translations.
TEST(ChooseUiLanguageTest, TheDesktopsLocaleVariables)
{
    const QList<QLocale::Language> translated = {QLocale::English};
    const struct {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        const char* language;
        // Locale names keep their encoding and modifier, as in "de_DE.UTF-8@euro", while "C.UTF-8"
        // and "POSIX" are both reduced to "C".
        QStringList expectedList;
        QLocale::Language expected;
    } cases[] = {
        {"", "", "ja_JP.UTF-8", "", {"ja_JP.UTF-8"}, QLocale::Japanese},
        {"", "", "C", "", {"C"}, QLocale::Japanese},
        {"", "", "C.UTF-8", "", {"C"}, QLocale::Japanese},
        {"", "", "POSIX", "", {"C"}, QLocale::Japanese},
        {"", "", "", "", {"C"}, QLocale::Japanese}, // nothing set is the C locale
        {"", "", "en_US.UTF-8", "", {"en_US.UTF-8"}, QLocale::English},
        {"", "", "de_DE.UTF-8", "", {"de_DE.UTF-8"}, QLocale::English},
        {"", "", "fr_FR.UTF-8", "", {"fr_FR.UTF-8"}, QLocale::English},
        {"", "", "es_ES.UTF-8", "", {"es_ES.UTF-8"}, QLocale::English},
        {"", "", "zh_CN.UTF-8", "", {"zh_CN.UTF-8"}, QLocale::English},
        {"", "", "de_DE.UTF-8@euro", "", {"de_DE.UTF-8@euro"}, QLocale::English},
        {"", "", "de_DE.UTF-8", "de:en", {"de", "en", "de_DE.UTF-8"}, QLocale::English},
        {"", "", "de_DE.UTF-8", "ja:en", {"ja", "en", "de_DE.UTF-8"}, QLocale::Japanese},
        {"", "", "ja_JP.UTF-8", "en", {"en", "ja_JP.UTF-8"}, QLocale::English},
        {"", "", "de_DE.UTF-8", "fr::ja", {"fr", "ja", "de_DE.UTF-8"}, QLocale::Japanese},
        // A C locale ignores the list, as gettext does.
        {"", "", "C.UTF-8", "en", {"C"}, QLocale::Japanese},
        // LC_ALL over LC_MESSAGES over LANG.
        {"ja_JP.UTF-8", "en_US.UTF-8", "de_DE.UTF-8", "", {"ja_JP.UTF-8"}, QLocale::Japanese},
        {"", "en_US.UTF-8", "ja_JP.UTF-8", "", {"en_US.UTF-8"}, QLocale::English},
        {"C", "", "ja_JP.UTF-8", "ja", {"C"}, QLocale::Japanese},
    };
    for (const auto& c : cases) {
        // Starting from a std::string makes each + join text; two plain literals could not be
        // added.
        SCOPED_TRACE(std::string("LC_ALL=") + c.lcAll + " LC_MESSAGES=" + c.lcMessages + " LANG=" + c.lang +
                     " LANGUAGE=" + c.language);
        // With LANG=de_DE.UTF-8 and LANGUAGE=fr::ja the empty entry is dropped and the locale goes
        // last: "fr", "ja", "de_DE.UTF-8".
        const QStringList list = UserLanguages(QString::fromLatin1(c.lcAll), QString::fromLatin1(c.lcMessages),
                                               QString::fromLatin1(c.lang), QString::fromLatin1(c.language));
        // The list is checked apart from the choice, since different lists lead to the same
        // language: German and French locales both end in English.
        EXPECT_EQ(list, c.expectedList);
        EXPECT_EQ(ChooseUiLanguage(list, translated), c.expected);
    }
}
