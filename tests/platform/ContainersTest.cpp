/*
 * Checks the bounds and ownership rules of the array and list containers. The plain ones must
 * throw CInvalidArgException for a bad index or an empty list. The auto-deleting ones delete what
 * they still hold when destroyed, while an element taken out belongs to the caller; instance
 * counts and a log of destructor calls show which happened.
 */
#include "base/Array.h"
#include "base/List.h"

#include <gtest/gtest.h>

namespace {

// Counts live instances so that ownership mistakes show.
struct Tracked {
    static inline int alive = 0;
    int value;
    explicit Tracked(int v) : value(v) { ++alive; }
    ~Tracked() { --alive; }
};

} // namespace

TEST(ArrayTest, InsertRemoveAndBoundsChecks)
{
    CArray<int> a;
    a.Add(1);
    a.Add(3);
    a.InsertAt(1, 2);
    a.InsertAt(3, 4); // at the end is allowed
    EXPECT_EQ((std::vector<int>(a.begin(), a.end())), (std::vector<int>{1, 2, 3, 4}));
    a.RemoveAt(0);
    EXPECT_EQ(a[0], 2);
    EXPECT_THROW(a[3], CInvalidArgException);
    EXPECT_THROW(a[-1], CInvalidArgException);
    EXPECT_THROW(a.InsertAt(5, 0), CInvalidArgException);
    // Index 2 is valid in an array of 3, but two elements from there would pass the end.
    EXPECT_THROW(a.RemoveAt(2, 2), CInvalidArgException);
    CArray<int> b;
    b.Copy(a);
    a.RemoveAll();
    EXPECT_EQ(b.GetSize(), 3);
}

TEST(AutoDeletePtrArrayTest, OwnsElementsButHandsOverRemovedOnes)
{
    Tracked* kept = nullptr;
    {
        CAutoDeletePtrArray<Tracked*> a;
        a.Add(new Tracked(1));
        a.Add(new Tracked(2));
        a.Add(new Tracked(3));
        kept = a.RemoveLast();
        EXPECT_EQ(kept->value, 3);
        // Fetched first, because RemoveAt drops the pointer without deleting the object.
        Tracked* second = a[1];
        a.RemoveAt(1);
        delete second;
        EXPECT_EQ(Tracked::alive, 2);
    }
    // The array deleted element 1 on leaving the scope; only the one in kept is left.
    EXPECT_EQ(Tracked::alive, 1);
    delete kept;

    CAutoDeletePtrArray<Tracked*> b;
    b.Add(new Tracked(1));
    b.RemoveAll(true);
    EXPECT_EQ(Tracked::alive, 0);
}

TEST(AutoDeletePtrListTest, DeletesHeadToTailAndHandsOverRemovedEnds)
{
    std::vector<int> order;
    struct Noting {
        std::vector<int>* order;
        int value;
        ~Noting() { order->push_back(value); }
    };
    {
        CAutoDeletePtrList<Noting*> list;
        for (int i = 1; i <= 4; ++i)
            list.AddTail(new Noting{&order, i});
        Noting* tail = list.RemoveTail();
        Noting* head = list.RemoveHead();
        EXPECT_EQ(order.size(), 0u);
        delete tail;
        delete head;
        // Forgets 4 and 1, deleted by hand above, so that only the list's own deletions are
        // compared.
        order.clear();
    }
    EXPECT_EQ(order, (std::vector<int>{2, 3}));
    CList<int> empty;
    EXPECT_THROW(empty.RemoveHead(), CInvalidArgException);
    EXPECT_THROW(empty.RemoveTail(), CInvalidArgException);
}
