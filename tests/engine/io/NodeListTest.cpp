// The list container's cursor, removal, iterator and ownership rules.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

#include "NodeList.h"
#include "NodeListIterator.h"

namespace {

// Elements are integers carried as pointer values and never dereferenced. E(0) is the null
// pointer, which the tables below use to mean no element.
void* E(intptr_t v) { return reinterpret_cast<void*>(v); }
intptr_t V(void* e) { return reinterpret_cast<intptr_t>(e); }

// Elements are small integers stored as pointers; an owning list records what it
// was asked to delete.
class IntList : public CNodeList {
public:
    // Ownership is set on the base after the base is built. deleted may be null; while the list
    // owns, it collects what DeleteElement is handed.
    explicit IntList(bool owns = false, std::vector<intptr_t>* deleted = nullptr) : m_deleted(deleted) {
        m_ownsElements = owns;
    }
    IntList(const IntList& other) : CNodeList(other), m_deleted(other.m_deleted) {}
    // RemoveAll runs here, while DeleteElement still dispatches to this override. During the base
    // destructor, a virtual call would reach CNodeList's own version instead.
    ~IntList() override { RemoveAll(); }
    void DeleteElement(void* element) override {
        if (m_ownsElements && m_deleted) m_deleted->push_back(V(element));
    }
    std::vector<intptr_t> Values() const {
        std::vector<intptr_t> out;
        for (ListNode* n = HeadNode(); n; n = n->next) out.push_back(V(n->element));
        return out;
    }

private:
    std::vector<intptr_t>* m_deleted;
};

// A list ordering its integers.
class OrderedList : public IntList {
public:
    int32_t Compare(void* a, void* b) override { return V(a) < V(b) ? -1 : V(a) > V(b) ? 1 : 0; }
};

// Holds 1 to n in order, so index i holds i + 1.
IntList Filled(int n) {
    IntList list;
    for (int i = 1; i <= n; ++i) list.AddTail(E(i));
    return list;
}

TEST(NodeList, WalkingPastTheEndsClearsTheCursor) {
    IntList empty;
    empty.AddTail(E(7));
    empty.Next();  // cursor null
    IntList list;
    EXPECT_EQ(list.First(), nullptr);
    EXPECT_EQ(list.CursorIndex(), -1);

    IntList three = Filled(3);
    EXPECT_EQ(V(three.First()), 1);
    EXPECT_EQ(V(three.Next()), 2);
    EXPECT_EQ(V(three.Next()), 3);
    EXPECT_EQ(three.Next(), nullptr);
    EXPECT_EQ(three.CursorNode(), nullptr);
    EXPECT_EQ(three.CursorIndex(), -1);
    // Once the cursor is cleared, Next does not restart at the head; it keeps giving null.
    EXPECT_EQ(three.Next(), nullptr);
    EXPECT_EQ(V(three.Last()), 3);
    EXPECT_EQ(three.CursorIndex(), 2);
    EXPECT_EQ(V(three.Prev()), 2);
    EXPECT_EQ(V(three.Prev()), 1);
    EXPECT_EQ(three.Prev(), nullptr);
    EXPECT_EQ(three.CursorIndex(), -1);
}

// Valid indexes run from 0 to Count, and Count appends. Indexes 5 and -1 are refused and leave the
// list as it was. The inserted node becomes the cursor, here 10 at index 2.
TEST(NodeList, InsertAtAppendsAtCountAndRefusesBeyond) {
    IntList list = Filled(3);
    EXPECT_TRUE(list.InsertAt(3, E(4)));
    EXPECT_EQ(list.Values(), (std::vector<intptr_t>{1, 2, 3, 4}));
    EXPECT_FALSE(list.InsertAt(5, E(9)));
    EXPECT_FALSE(list.InsertAt(-1, E(9)));
    EXPECT_EQ(list.Count(), 4u);
    EXPECT_TRUE(list.InsertAt(2, E(10)));
    EXPECT_EQ(list.Values(), (std::vector<intptr_t>{1, 2, 10, 3, 4}));
    EXPECT_EQ(list.CursorIndex(), 2);
    EXPECT_EQ(V(list.CursorNode()->element), 10);
    EXPECT_TRUE(list.InsertAt(0, E(0)));
    EXPECT_EQ(list.Values(), (std::vector<intptr_t>{0, 1, 2, 10, 3, 4}));
}

// Only the node found and the cursor can be seen, so each case checks that the cursor ends on the
// found node, index i holding i + 1. An index out of range gives null and keeps the cursor. With
// no cursor, the cursor lands on the head instead.
TEST(NodeList, NodeAtWalksFromTheNearestPlaceAndKeepsTheCursorRight) {
    struct Case {
        int cursor;     // index to place the cursor first (-1: cursor null)
        int index;
        intptr_t expected;  // 0: no node
        int cursorAfter;
    };
    const Case cases[] = {
        {-1, 10, 0, 0},   // cursor null, index past the end: cursor lands on the head
        {-1, 9, 10, 9},   // from the tail
        {-1, 0, 1, 0},
        {4, 5, 6, 5},     // one step from the cursor
        {4, 3, 4, 3},
        {8, 2, 3, 2},     // from the head: nearer than the cursor
        {1, 8, 9, 8},     // from the tail
        {5, 5, 6, 5},     // the cursor itself
        {3, -2, 0, 3},
        {2, 10, 0, 2},
    };
    for (const Case& c : cases) {
        IntList list = Filled(10);
        if (c.cursor < 0) {
            list.Last();
            list.Next();
        } else {
            list.NodeAt(c.cursor);
        }
        ListNode* node = list.NodeAt(c.index);
        if (c.expected == 0) {
            EXPECT_EQ(node, nullptr) << "index " << c.index;
        } else {
            ASSERT_NE(node, nullptr) << "index " << c.index;
            EXPECT_EQ(V(node->element), c.expected);
        }
        EXPECT_EQ(list.CursorIndex(), c.cursorAfter) << "cursor " << c.cursor << " index " << c.index;
        if (list.CursorNode()) {
            EXPECT_EQ(V(list.CursorNode()->element), c.cursorAfter + 1);
        }
    }
}

// On an owning list, only the removed element (index + 1) is handed to DeleteElement. The cursor
// takes the next node at the same index. After a tail removal it takes the new tail, one index
// lower, and it is cleared when the list empties.
TEST(NodeList, RemovalMovesTheCursorToTheNextOrPreviousNode) {
    struct Case {
        int count;
        int removeAt;
        std::vector<intptr_t> left;
        intptr_t cursorElement;  // 0: none
        int cursorIndex;
    };
    const Case cases[] = {
        {3, 1, {1, 3}, 3, 1},  // middle: the next node takes its place
        {3, 2, {1, 2}, 2, 1},  // tail: the new tail, index - 1
        {3, 0, {2, 3}, 2, 0},  // head
        {1, 0, {}, 0, -1},     // only node
    };
    for (const Case& c : cases) {
        std::vector<intptr_t> deleted;
        IntList list(true, &deleted);
        for (int i = 1; i <= c.count; ++i) list.AddTail(E(i));
        ASSERT_TRUE(list.RemoveAt(c.removeAt));
        EXPECT_EQ(list.Values(), c.left);
        EXPECT_EQ(deleted, std::vector<intptr_t>{c.removeAt + 1});
        EXPECT_EQ(list.CursorIndex(), c.cursorIndex);
        EXPECT_EQ(list.CursorNode() ? V(list.CursorNode()->element) : 0, c.cursorElement);
        EXPECT_EQ(list.Count(), c.left.size());
        if (!c.left.empty()) {
            EXPECT_EQ(list.HeadNode()->prev, nullptr);
            EXPECT_EQ(list.TailNode()->next, nullptr);
            EXPECT_EQ(V(list.TailNode()->element), c.left.back());
        } else {
            EXPECT_EQ(list.HeadNode(), nullptr);
            EXPECT_EQ(list.TailNode(), nullptr);
        }
    }
}

// Remove(nullptr) removes the cursor's element and fails when there is no cursor. A failed search
// for 42 leaves no cursor, while 3 is still found by value.
TEST(NodeList, RemoveNullTakesTheCursorElement) {
    IntList list = Filled(3);
    list.Last();
    list.Next();  // no cursor
    EXPECT_FALSE(list.Remove(nullptr));
    EXPECT_EQ(list.Count(), 3u);
    list.NodeAt(1);
    EXPECT_TRUE(list.Remove(nullptr));
    EXPECT_EQ(list.Values(), (std::vector<intptr_t>{1, 3}));
    EXPECT_FALSE(list.Remove(E(42)));
    EXPECT_EQ(list.CursorIndex(), -1);
    EXPECT_TRUE(list.Remove(E(3)));
    EXPECT_EQ(list.Values(), std::vector<intptr_t>{1});
}

// true searches from the head, false from the cursor on. Searching for 6 from the cursor finds
// nothing, as it lies behind, and leaves no cursor. Equals compares in order, so the same values
// in another order differ.
TEST(NodeList, SearchesFromTheHeadOrFromTheCursor) {
    IntList list;
    for (intptr_t v : {5, 6, 5, 7}) list.AddTail(E(v));
    EXPECT_EQ(list.IndexOf(E(5), true), 0);
    list.Next();
    EXPECT_EQ(list.IndexOf(E(5), false), 2);
    EXPECT_EQ(list.IndexOf(E(6), false), -1);  // behind the cursor
    EXPECT_EQ(list.CursorNode(), nullptr);
    EXPECT_EQ(list.IndexOfSame(E(7), true), 3);
    EXPECT_EQ(list.CountOf(E(5)), 2);
    EXPECT_EQ(list.CountOfSame(E(8)), 0);
    IntList same(list), other;
    EXPECT_TRUE(list.Equals(same));
    for (intptr_t v : {5, 6, 7, 5}) other.AddTail(E(v));
    EXPECT_FALSE(list.Equals(other));
}

// Detaching returns the element without calling DeleteElement, even on an owning list. After 1 and
// 4 go, index 1 of 2, 3 gives 3, and index 5 gives null. SetAt does delete the element it
// replaces, 2.
TEST(NodeList, DetachingHandsTheElementBackWithoutDeletingIt) {
    std::vector<intptr_t> deleted;
    IntList list(true, &deleted);
    for (int i = 1; i <= 4; ++i) list.AddTail(E(i));
    EXPECT_EQ(V(list.DetachHead()), 1);
    EXPECT_EQ(V(list.DetachTail()), 4);
    EXPECT_EQ(V(list.DetachAt(1)), 3);
    EXPECT_EQ(list.DetachAt(5), nullptr);
    EXPECT_TRUE(deleted.empty());
    EXPECT_EQ(list.Values(), std::vector<intptr_t>{2});
    EXPECT_TRUE(list.SetAt(0, E(9)));
    EXPECT_EQ(deleted, std::vector<intptr_t>{2});
    EXPECT_FALSE(list.SetAt(1, E(9)));
}

// Unlike RemoveAt, RemoveNodeNext returns the node after the removed one and moves the cursor to
// the head. MoveToHead relinks the tail as the head, so 2 becomes the tail and the count stays 3.
TEST(NodeList, RemoveNodeResetsTheCursorToTheHeadAndMoveToHeadRelinks) {
    IntList list = Filled(4);
    ListNode* third = list.NodeAt(2);
    ListNode* next = list.RemoveNodeNext(third);
    EXPECT_EQ(V(next->element), 4);
    EXPECT_EQ(list.CursorIndex(), 0);
    EXPECT_EQ(list.CursorNode(), list.HeadNode());
    list.MoveToHead(list.TailNode());
    EXPECT_EQ(list.Values(), (std::vector<intptr_t>{4, 1, 2}));
    EXPECT_EQ(V(list.TailNode()->element), 2);
    EXPECT_EQ(list.CursorIndex(), 0);
    EXPECT_EQ(list.Count(), 3u);
}

TEST(NodeList, IteratorsFollowRemovalsAndOutliveTheirList) {
    auto list = new IntList;
    for (int i = 1; i <= 3; ++i) list->AddTail(E(i));
    CNodeListIterator a(list);
    EXPECT_EQ(V(a.Next()), 2);  // a stands on 2
    CNodeListIterator b(a), c(list);
    c.Last();  // c stands on 3
    // Removing 2 moves every iterator standing on it to the next node, 3, as the cursor would
    // move.
    ASSERT_TRUE(list->RemoveAt(1));
    EXPECT_EQ(V(a.Node()->element), 3);
    EXPECT_EQ(V(b.Node()->element), 3);
    ASSERT_TRUE(list->RemoveAt(1));  // 3 goes: the cursor falls back to 1
    EXPECT_EQ(V(a.Node()->element), 1);
    EXPECT_EQ(V(c.Node()->element), 1);
    // GetNext gives the current element and then steps, here past the tail to null.
    EXPECT_EQ(V(c.GetNext()), 1);
    EXPECT_EQ(c.Node(), nullptr);
    list->RemoveAll();
    EXPECT_EQ(a.Node(), nullptr);
    EXPECT_EQ(a.List(), list);
    list->AddTail(E(8));
    EXPECT_EQ(V(a.First()), 8);
    {
        CNodeListIterator d(list);
        b = d;
    }
    // Deleting the list while iterators live makes their List and First give null.
    delete list;
    EXPECT_EQ(a.List(), nullptr);
    EXPECT_EQ(a.First(), nullptr);
    EXPECT_EQ(b.First(), nullptr);
}

// From the head, Skip(3) reaches 4 and SkipBack(2) returns to 2. Skipping past the end gives null,
// Next then gives null too, and Last still works.
TEST(NodeList, IteratorSkipsStopAtTheEnds) {
    IntList list = Filled(5);
    CNodeListIterator it(&list);
    EXPECT_EQ(V(it.Skip(3)), 4);
    EXPECT_EQ(V(it.SkipBack(2)), 2);
    EXPECT_EQ(it.Skip(10), nullptr);
    EXPECT_EQ(it.Next(), nullptr);
    EXPECT_EQ(V(it.Last()), 5);
    EXPECT_EQ(V(it.Prev()), 4);
}

// A copy of an owning list does not own, so destroying it deletes nothing. Assigning a list to
// itself changes nothing. Assigning an empty list deletes 1, 2 and 3, and the owner keeps owning.
TEST(NodeList, CopiesNeverOwnAndAssignKeepsItself) {
    std::vector<intptr_t> deleted;
    {
        IntList owner(true, &deleted);
        for (int i = 1; i <= 3; ++i) owner.AddTail(E(i));
        {
            IntList copy(owner);
            EXPECT_FALSE(copy.OwnsElements());
            EXPECT_EQ(copy.Values(), owner.Values());
        }
        EXPECT_TRUE(deleted.empty());
        owner.Assign(owner);
        EXPECT_EQ(owner.Count(), 3u);
        EXPECT_TRUE(deleted.empty());
        IntList empty;
        owner.Assign(empty);
        EXPECT_EQ(owner.Count(), 0u);
        EXPECT_EQ(owner.CursorNode(), nullptr);
        EXPECT_EQ(deleted, (std::vector<intptr_t>{1, 2, 3}));
        owner.AddTail(E(4));
    }
    EXPECT_EQ(deleted, (std::vector<intptr_t>{1, 2, 3, 4}));  // the owner's destructor empties it
}

TEST(NodeList, SortOrdersEveryElementOnceAndKeepsTheNodes) {
    const std::vector<std::vector<intptr_t>> inputs = {
        {5, 3, 9, 1, 7, 2, 8, 6, 4}, {2, 1}, {1, 1, 1}, {9, 8, 7, 6, 5, 4, 3, 2, 1, 0}, {4, 4, 2, 9, 2, 1}};
    for (const auto& input : inputs) {
        OrderedList list;
        for (intptr_t v : input) list.AddTail(E(v));
        // The head node is taken before sorting and must still be the head afterwards, now holding
        // 1 in the first input. So the sort moves elements between nodes rather than relinking
        // them, and the cursor keeps index 1.
        ListNode* head = list.HeadNode();
        list.NodeAt(1);
        list.Sort();
        std::vector<intptr_t> expected(input);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(list.Values(), expected);
        EXPECT_EQ(list.HeadNode(), head);
        EXPECT_EQ(list.CursorIndex(), 1);
    }
    OrderedList sorted;
    for (intptr_t v : {4, 1, 3}) sorted.InsertSorted(E(v));
    EXPECT_EQ(sorted.Values(), (std::vector<intptr_t>{1, 3, 4}));
}

}  // namespace
