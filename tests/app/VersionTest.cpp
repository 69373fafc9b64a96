/*
 * Checks which version strings CVersion reports for the running executable and for other files.
 * Values flattens the strings of one object into an array, so a single comparison covers them all,
 * and a table of paths goes through LoadVersionInfo to be compared with either the build's own
 * values or a dash in every place.
 */
#include "app/Version.h"
#include "base/AppName.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <array>

namespace {

std::array<std::u16string, 12> Values(const CVersion& v)
{
    return {v.m_strCompanyName.Str(),     v.m_strFileDescription.Str(), v.m_strFileVersion.Str(),
            v.m_strInternalName.Str(),    v.m_strLegalCopyright.Str(),  v.m_strOriginalFileName.Str(),
            v.m_strProductName.Str(),     v.m_strProductVersion.Str(),  v.m_strComments.Str(),
            v.m_strLegalTrademarks.Str(), v.m_strPrivateBuild.Str(),    v.m_strSpecialBuild.Str()};
}

} // namespace

TEST(VersionTest, OwnExecutableHasTheBuildValuesOtherFilesNone)
{
    // Before a load every string is empty, which is distinct from the dash of a file without
    // values.
    EXPECT_EQ(Values(CVersion()), (std::array<std::u16string, 12>{}));

    const std::u16string version = CString::FromUtf8(CALQUE_PROJECT_VERSION).Str();
    const std::array<std::u16string, 12> own = {u"CalqueMaker developers",
                                                u"CalqueMaker: trace over pictures on screen",
                                                version,
                                                u"calquemaker",
                                                u"Copyright (C) 2026 CalqueMaker developers",
                                                u"calquemaker",
                                                u"CalqueMaker",
                                                version,
                                                u"-",
                                                u"-",
                                                u"-",
                                                u"-"};
    std::array<std::u16string, 12> none;
    none.fill(u"-");

    TempDir dir;
    WriteBytes(dir / "other", {'M', 'Z'});
    // The link's path differs from the executable's, so comparing the path texts alone would not
    // yield the own values.
    std::filesystem::create_symlink(GetModuleFilePath().ToUtf8(), dir / "link");
    const struct {
        std::string name;
        CString path;
        std::array<std::u16string, 12> expected;
    } cases[] = {
        {"empty path", CString(), own},
        {"own path", GetModuleFilePath(), own},
        {"link to own executable", PathString(dir / "link"), own},
        {"other file", PathString(dir / "other"), none},
        {"missing file", PathString(dir / "missing"), none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CVersion v;
        v.LoadVersionInfo(c.path);
        EXPECT_EQ(Values(v), c.expected);
        EXPECT_EQ(v.GetFileVersion().Str(), c.expected[2]);
        EXPECT_EQ(v.GetLegalCopyright().Str(), c.expected[4]);
    }

    // The first load fills in the own values, so a string that the second load left untouched
    // would differ from the dash.
    CVersion reused;
    reused.LoadVersionInfo(CString());
    reused.LoadVersionInfo(PathString(dir / "other"));
    EXPECT_EQ(Values(reused), none);
}
