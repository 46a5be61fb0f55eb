// An outside cursor over a CNodeList that survives removals: when the node it
// stands on is unlinked, it moves to the node that takes the list's cursor.
#pragma once

#include <cstdint>

class CNodeList;
struct ListNode;

class CNodeListIterator {
public:
    explicit CNodeListIterator(CNodeList* list);
    CNodeListIterator(const CNodeListIterator& other);
    CNodeListIterator& operator=(const CNodeListIterator& other);
    ~CNodeListIterator();

    void* First();
    void* Last();
    // The current element, then one step on.
    void* GetNext();
    // One step on, then the element there.
    void* Next();
    void* Prev();
    void* Skip(uint32_t n);
    void* SkipBack(uint32_t n);

    CNodeList* List() const { return m_list; }
    ListNode* Node() const { return m_node; }

private:
    friend class CNodeList;

    void Bind(CNodeList* list, ListNode* node);
    void Unbind();

    CNodeList* m_list = nullptr;
    ListNode* m_node = nullptr;
};
