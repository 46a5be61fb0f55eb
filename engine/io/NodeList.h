// A doubly linked list of element pointers with a cursor (a current node and its
// index), so that walking with First/Next or reaching a neighbour of the last
// position costs one step. Ownership is the subclass's business: every element
// that leaves the list goes to DeleteElement, and an owning subclass's destructor
// must call RemoveAll itself while its DeleteElement is still in force.
#pragma once

#include <cstdint>

#include "Collection.h"

class CNodeListIterator;
struct IteratorRegistry;

struct ListNode {
    void* element;
    ListNode* prev;
    ListNode* next;
};

class CNodeList : public CCollection {
public:
    CNodeList();
    // A copy holds the same elements and never owns them.
    CNodeList(const CNodeList& other);
    CNodeList& operator=(const CNodeList& other) { return Assign(other); }
    ~CNodeList() override;

    uint32_t Count() const override { return m_count; }
    void RemoveAll() override;
    // 0 when a and b are the same pointer, 1 otherwise; subclasses may order.
    virtual int32_t Compare(void* a, void* b);

    CNodeList& Assign(const CNodeList& other);

    uint32_t AddHead(void* element);
    uint32_t AddTail(void* element);
    bool InsertAt(int32_t index, void* element);
    bool InsertSorted(void* element);
    bool SetAt(int32_t index, void* element);

    void* First();
    void* Last();
    void* Next();
    void* Prev();
    ListNode* NodeAt(int32_t index);

    int32_t IndexOf(void* element, bool fromHead);
    int32_t IndexOfSame(void* element, bool fromHead);
    int32_t CountOf(void* element);
    int32_t CountOfSame(void* element);
    bool Equals(CNodeList& other);

    bool Remove(void* element);
    bool RemoveSame(void* element);
    bool RemoveAt(int32_t index);
    bool RemoveNode(ListNode* node);
    ListNode* RemoveNodeNext(ListNode* node);
    void* DetachNode(ListNode* node);
    void* DetachCursor();
    void* DetachAt(int32_t index);
    void* DetachHead();
    void* DetachTail();
    void MoveToHead(ListNode* node);
    ListNode* UnlinkCursor();

    void Sort();

    ListNode* HeadNode() const { return m_head; }
    ListNode* TailNode() const { return m_tail; }
    ListNode* CursorNode() const { return m_cursor; }
    int32_t CursorIndex() const { return m_cursorIndex; }
    bool OwnsElements() const { return m_ownsElements; }
    void SetOwnsElements(bool owns) { m_ownsElements = owns; }

protected:
    bool m_ownsElements = false;

private:
    friend class CNodeListIterator;

    ListNode* NewNode(void* element);
    void SetCursor(ListNode* node, int32_t index);
    void DeleteNode(ListNode* node);
    void RetargetIterators(ListNode* from, ListNode* to);
    void ClearIteratorNodes();
    void Register(CNodeListIterator* iterator);
    void Unregister(CNodeListIterator* iterator);

    ListNode* m_head = nullptr;
    ListNode* m_tail = nullptr;
    ListNode* m_cursor = nullptr;
    int32_t m_cursorIndex = -1;
    uint32_t m_count = 0;
    IteratorRegistry* m_iterators = nullptr;
};
