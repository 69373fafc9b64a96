/*
 * Checks the state of a new CProject and the title it derives from its path name.
 */
#include "document/Project.h"

#include <gtest/gtest.h>

TEST(ProjectTest, NewProjectHasTheDefaults)
{
    CProject p;
    EXPECT_EQ(p.m_nZoom, 100);
    EXPECT_EQ(p.m_ptOffset.X, 0.0f);
    EXPECT_EQ(p.m_ptOffset.Y, 0.0f);
    EXPECT_EQ(p.m_objects.GetSize(), 0);
    ASSERT_NE(p.m_pSelection, nullptr);
    EXPECT_EQ(p.m_pSelection->GetSize(), 0);
    EXPECT_EQ(p.m_pSelection->m_pProject, &p);
    EXPECT_TRUE(p.GetPathName().IsEmpty());
    EXPECT_EQ(p.GetTitle(), CString(u"無題"));
    EXPECT_EQ(p.GetTypeTag(), CString(u"CalqueMaker000"));
}

TEST(ProjectTest, TitleIsTheLastPathComponent)
{
    // Slash, backslash and the drive colon each end the folder part. A separator at the very end
    // does not count as one, so "/home/user/dir/" gives "dir/" and "/" stays as it is.
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"C:\\layouts\\plan.clq", u"plan.clq"},
        {u"/home/user/レイアウト/plan.clq", u"plan.clq"},
        {u"plan.clq", u"plan.clq"},
        {u"C:plan.clq", u"plan.clq"},
        {u"/home/user/dir/", u"dir/"},
        {u"/", u"/"},
    };
    for (const auto& [path, title] : cases) {
        CProject p;
        p.SetPathName(path);
        EXPECT_EQ(p.GetTitle(), CString(title)) << CString(path).ToUtf8();
    }
}
