/*
 * Checks how the interface language follows from the user's ordered preferences and the available
 * translations. The first entry that is Japanese, C or a translated language decides, and C counts
 * as Japanese.
 */
#include "platform/Translators.h"

#include <gtest/gtest.h>

TEST(ChooseUiLanguageTest, FirstTranslatedLanguageUnlessJapaneseOrCComesFirst)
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
        {{"de-DE", "de"}, QLocale::Japanese}, // nothing translated
        {{"fr", "ja", "en"}, QLocale::Japanese},
        {{}, QLocale::Japanese},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.uiLanguages.join(',').toStdString());
        EXPECT_EQ(ChooseUiLanguage(c.uiLanguages, translated), c.expected);
    }
    // With an empty list of translations even an English user gets Japanese, the same fallback as
    // for an empty list of preferences.
    EXPECT_EQ(ChooseUiLanguage({"en-US"}, {}), QLocale::Japanese);
}
