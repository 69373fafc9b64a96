/*
 * Checks CSelection, an ordered list of object indices, together with CObjectPositions, the
 * snapshot of centre, size and angle that it fills and writes back. The fixture derives the
 * geometry of six objects from their indices, so a value tells which object it came from.
 */
#include "document/ObjectPositions.h"
#include "document/Project.h"

#include <gtest/gtest.h>

#include <bit>

namespace {

class SelectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (int i = 0; i < 6; ++i) {
            auto* o = new CImageObject;
            o->m_ptCenter = {static_cast<float>(i), static_cast<float>(-i)};
            o->m_size = {10.0f + static_cast<float>(i), 20.0f};
            o->m_fAngle = 0.1f * static_cast<float>(i);
            project.m_objects.Add(o);
        }
    }
    CProject project;
    // Must be declared after project, because members are initialised in order of declaration and
    // this one binds to the selection inside it.
    CSelection& selection = *project.m_pSelection;
};

} // namespace

TEST_F(SelectionTest, FindSearchesFromTheFront)
{
    EXPECT_EQ(selection.Find(0), -1);
    selection.Add(4);
    selection.Add(1);
    // The result is the position within the selection, not the object index: 4 was added first and
    // sits at 0, 1 sits at 1. An unselected object gives -1.
    EXPECT_EQ(selection.Find(1), 1);
    EXPECT_EQ(selection.Find(4), 0);
    EXPECT_EQ(selection.Find(2), -1);
}

TEST_F(SelectionTest, SnapshotFollowsSelectionOrderAndRestoresBitForBit)
{
    selection.Add(5);
    selection.Add(2);
    CObjectPositions snapshot;
    selection.GetPositions(snapshot);
    ASSERT_EQ(snapshot.m_arrPositions.GetSize(), 2);
    EXPECT_EQ(snapshot.m_arrPositions[0]->m_ptCenter.X, 5.0f);
    EXPECT_EQ(snapshot.m_arrPositions[1]->m_ptCenter.X, 2.0f);

    const float angle5 = project.m_objects[5]->m_fAngle;
    for (int i : {5, 2}) {
        project.m_objects[i]->m_ptCenter = {1e9f, -3.3f};
        project.m_objects[i]->m_size = {1, 1};
        project.m_objects[i]->m_fAngle = 77.7f;
    }
    selection.SetPositions(snapshot);
    // Comparing bits demands exactly the saved angle; a restore that undid the change by
    // arithmetic could be off in the last digit.
    EXPECT_EQ(std::bit_cast<uint32_t>(project.m_objects[5]->m_fAngle), std::bit_cast<uint32_t>(angle5));
    EXPECT_EQ(project.m_objects[5]->m_size.Width, 15.0f);
    EXPECT_EQ(project.m_objects[2]->m_ptCenter.Y, -2.0f);
    EXPECT_EQ(project.m_objects[3]->m_ptCenter.X, 3.0f); // unselected objects untouched
}

TEST_F(SelectionTest, EmptySnapshotChangesNothing)
{
    CObjectPositions snapshot;
    selection.GetPositions(snapshot);
    EXPECT_EQ(snapshot.m_arrPositions.GetSize(), 0);
    selection.SetPositions(snapshot);
    EXPECT_EQ(project.m_objects[0]->m_size.Width, 10.0f);
}

TEST_F(SelectionTest, CopiesOfSnapshotsAreIndependent)
{
    selection.Add(1);
    CObjectPositions source;
    selection.GetPositions(source);
    CObjectPositions copy(source);
    CObjectPositions assigned;
    assigned.Copy(source);
    // Emptying the source shows that both copies own their entries.
    source.RemoveAll();
    ASSERT_EQ(copy.m_arrPositions.GetSize(), 1);
    ASSERT_EQ(assigned.m_arrPositions.GetSize(), 1);
    EXPECT_EQ(copy.m_arrPositions[0]->m_size.Width, 11.0f);
    // Copying onto itself must not clear the entries before they are read.
    assigned.Copy(assigned);
    EXPECT_EQ(assigned.m_arrPositions.GetSize(), 1);
}

TEST_F(SelectionTest, CollectionReordersByRemoveAndInsert)
{
    CImageObject* bottom = project.m_objects[0];
    // RemoveAt must only take the pointer out and leave the object alive, since it goes back in.
    // The size is then 5, so inserting at that index appends.
    project.m_objects.RemoveAt(0);
    project.m_objects.InsertAt(project.m_objects.GetSize(), bottom);
    EXPECT_EQ(project.m_objects[5], bottom);
    EXPECT_EQ(project.m_objects[0]->m_ptCenter.X, 1.0f);
    // Six objects remain, so index 6 is just past the end and must throw.
    EXPECT_THROW(project.m_objects[6], CInvalidArgException);
}
