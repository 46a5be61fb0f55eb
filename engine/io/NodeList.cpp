/*
 * Implements the cursor list: each element gets its own node, passing through DuplicateElement on
 * entry and through DeleteElement when removed. Most operations leave the cursor on the node they
 * touched, with its index, so that NodeAt can walk from there. Removals put the cursor on the node
 * first and then call UnlinkCursor, which moves the cursor to a neighbour and moves registered
 * iterators with it; RemoveAll and the destructor instead clear the iterators' nodes.
 */
#include "NodeList.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "NodeListIterator.h"

// The iterators bound to one list: a slot for the first and a list of the
// others, made when needed and freed as soon as it is empty again.
struct IteratorRegistry {
    CNodeListIterator* first = nullptr;
    std::vector<CNodeListIterator*>* further = nullptr;
};

CNodeList::CNodeList() = default;

CNodeList::CNodeList(const CNodeList& other) : CCollection() {
    // In a constructor the base DuplicateElement runs and m_ownsElements is false, so the copy
    // stores the same pointers and never deletes them; the cursor ends on the tail.
    for (ListNode* n = other.m_head; n; n = n->next) AddTail(n->element);
}

CNodeList::~CNodeList() {
    // A subclass that owns its elements has emptied the list in its own
    // destructor; DeleteElement can no longer be called from here, so whatever
    // is left only loses its nodes.
    ListNode* n = m_head;
    m_head = m_tail = m_cursor = nullptr;
    m_count = 0;
    while (n) {
        ListNode* next = n->next;
        delete n;
        n = next;
    }
    if (m_iterators) {
        // Iterators still bound are cut loose, with both their list and their node cleared, so
        // none points into the freed list.
        if (m_iterators->first) m_iterators->first->m_list = nullptr, m_iterators->first->m_node = nullptr;
        if (m_iterators->further)
            for (CNodeListIterator* it : *m_iterators->further) it->m_list = nullptr, it->m_node = nullptr;
        delete m_iterators->further;
        delete m_iterators;
        m_iterators = nullptr;
    }
}

// Never negative, so with this default InsertSorted always inserts at the head and IndexOf finds
// only the same pointer.
int32_t CNodeList::Compare(void* a, void* b) { return a == b ? 0 : 1; }

CNodeList& CNodeList::Assign(const CNodeList& other) {
    if (&other == this) return *this;
    // The old elements go to DeleteElement before the new ones are added through DuplicateElement;
    // an empty source leaves the cursor cleared.
    RemoveAll();
    if (other.Count() == 0) return *this;
    for (ListNode* n = other.m_head; n; n = n->next) AddTail(n->element);
    SetCursor(m_head, 0);
    return *this;
}

ListNode* CNodeList::NewNode(void* element) {
    ListNode* node = new ListNode;
    node->element = DuplicateElement(element);
    node->prev = node->next = nullptr;
    return node;
}

void CNodeList::SetCursor(ListNode* node, int32_t index) {
    m_cursor = node;
    // A null node always gets index -1, so the index is -1 exactly when there is no cursor.
    m_cursorIndex = node ? index : -1;
}

void CNodeList::DeleteNode(ListNode* node) {
    DeleteElement(node->element);
    delete node;
}

uint32_t CNodeList::AddHead(void* element) {
    ListNode* node = NewNode(element);
    node->next = m_head;
    if (m_head) m_head->prev = node;
    else m_tail = node;
    m_head = node;
    ++m_count;
    SetCursor(node, 0);
    return m_count;
}

uint32_t CNodeList::AddTail(void* element) {
    ListNode* node = NewNode(element);
    node->prev = m_tail;
    if (m_tail) m_tail->next = node;
    else m_head = node;
    m_tail = node;
    // The index is the count before the increment: in a list of 3 the new tail is index 3.
    SetCursor(node, static_cast<int32_t>(m_count));
    ++m_count;
    return m_count;
}

bool CNodeList::InsertAt(int32_t index, void* element) {
    if (index < 0) return false;
    if (index == 0) {
        AddHead(element);
        return true;
    }
    // Index == count is handled by AddTail because NodeAt returns null there; larger indexes fail.
    if (static_cast<uint32_t>(index) == m_count) {
        AddTail(element);
        return true;
    }
    ListNode* at = NodeAt(index);
    if (!at) return false;
    ListNode* node = NewNode(element);
    node->prev = at->prev;
    node->next = at;
    at->prev->next = node;  // index > 0, so `at` is not the head
    at->prev = node;
    ++m_count;
    SetCursor(node, index);
    return true;
}

bool CNodeList::InsertSorted(void* element) {
    int32_t index = 0;
    // Stops at the first element not less than the new one, so the new element goes before its
    // equals: inserting 3 into 1,3,5 gives index 1.
    for (ListNode* n = m_head; n && Compare(n->element, element) < 0; n = n->next) ++index;
    return InsertAt(index, element);
}

bool CNodeList::SetAt(int32_t index, void* element) {
    ListNode* node = NodeAt(index);
    if (!node) return false;
    // The same pointer is kept as it is; otherwise an owning list would delete the element it is
    // about to store.
    if (node->element != element) {
        DeleteElement(node->element);
        node->element = DuplicateElement(element);
    }
    return true;
}

void* CNodeList::First() {
    if (!m_head) return nullptr;
    SetCursor(m_head, 0);
    return m_head->element;
}

void* CNodeList::Last() {
    if (!m_tail) return nullptr;
    SetCursor(m_tail, static_cast<int32_t>(m_count) - 1);
    return m_tail->element;
}

void* CNodeList::Next() {
    if (!m_cursor) return nullptr;
    // Passing the tail clears the cursor, so a further Next returns null until First or Last sets
    // it again.
    if (!m_cursor->next) {
        SetCursor(nullptr, -1);
        return nullptr;
    }
    SetCursor(m_cursor->next, m_cursorIndex + 1);
    return m_cursor->element;
}

void* CNodeList::Prev() {
    if (!m_cursor) return nullptr;
    if (!m_cursor->prev) {
        SetCursor(nullptr, -1);
        return nullptr;
    }
    SetCursor(m_cursor->prev, m_cursorIndex - 1);
    return m_cursor->element;
}

ListNode* CNodeList::NodeAt(int32_t index) {
    if (index == m_cursorIndex) return m_cursor;
    // This runs before the range check, so even a failed lookup leaves the cursor on the head when
    // there was none.
    if (!m_cursor && m_head) SetCursor(m_head, 0);
    if (index < 0 || static_cast<uint32_t>(index) >= m_count) return nullptr;
    const int64_t i = index, count = m_count, at = m_cursorIndex;
    const int64_t d = i > at ? i - at : at - i;
    ListNode* n;
    // The shortest of three walks is taken: from the cursor, the head or the tail. Count 10,
    // cursor at 7, index 5: d = 2 beats both 5 and 5, so the walk is two steps back from the
    // cursor.
    if (d < i && d < count - i) {
        n = m_cursor;
        for (int64_t k = 0; k < d; ++k) n = i > at ? n->next : n->prev;
    } else if (i < count - i) {
        n = m_head;
        for (int64_t k = 0; k < i; ++k) n = n->next;
    } else {
        n = m_tail;
        for (int64_t k = 0; k < count - i - 1; ++k) n = n->prev;
    }
    SetCursor(n, index);
    return n;
}

int32_t CNodeList::IndexOf(void* element, bool fromHead) {
    // Searching on from the cursor includes the cursor's own node; with no cursor nothing is
    // searched. A miss clears the cursor.
    ListNode* n = fromHead ? m_head : m_cursor;
    int32_t index = fromHead ? 0 : m_cursorIndex;
    for (; n; n = n->next, ++index) {
        if (Compare(n->element, element) == 0) {
            SetCursor(n, index);
            return index;
        }
    }
    SetCursor(nullptr, -1);
    return -1;
}

int32_t CNodeList::IndexOfSame(void* element, bool fromHead) {
    ListNode* n = fromHead ? m_head : m_cursor;
    int32_t index = fromHead ? 0 : m_cursorIndex;
    for (; n; n = n->next, ++index) {
        if (n->element == element) {
            SetCursor(n, index);
            return index;
        }
    }
    SetCursor(nullptr, -1);
    return -1;
}

int32_t CNodeList::CountOf(void* element) {
    int32_t count = 0;
    for (ListNode* n = m_head; n; n = n->next)
        if (Compare(n->element, element) == 0) ++count;
    return count;
}

int32_t CNodeList::CountOfSame(void* element) {
    int32_t count = 0;
    for (ListNode* n = m_head; n; n = n->next)
        if (n->element == element) ++count;
    return count;
}

bool CNodeList::Equals(CNodeList& other) {
    if (Count() != other.Count()) return false;
    for (ListNode *a = m_head, *b = other.m_head; a && b; a = a->next, b = b->next)
        if (Compare(a->element, b->element) != 0) return false;
    return true;
}

bool CNodeList::Remove(void* element) {
    // A null element skips the search, so the node at the cursor, if there is one, is removed.
    if (element && IndexOf(element, true) < 0) return false;
    ListNode* node = UnlinkCursor();
    if (!node) return false;
    DeleteNode(node);
    return true;
}

bool CNodeList::RemoveSame(void* element) {
    if (element && IndexOfSame(element, true) < 0) return false;
    ListNode* node = UnlinkCursor();
    if (!node) return false;
    DeleteNode(node);
    return true;
}

bool CNodeList::RemoveAt(int32_t index) {
    if (!NodeAt(index)) return false;
    DeleteNode(UnlinkCursor());
    return true;
}

bool CNodeList::RemoveNode(ListNode* node) {
    if (!node) return false;
    // The node's index is unknown here, so UnlinkCursor works from a stale index; putting the
    // cursor back on the head afterwards brings node and index into step again. The node must
    // belong to this list.
    m_cursor = node;
    DeleteNode(UnlinkCursor());
    SetCursor(m_head, 0);
    return true;
}

ListNode* CNodeList::RemoveNodeNext(ListNode* node) {
    // The successor is read first because RemoveNode frees the node.
    ListNode* next = node ? node->next : nullptr;
    RemoveNode(node);
    return next;
}

void* CNodeList::DetachNode(ListNode* node) {
    if (!node) return nullptr;
    m_cursor = node;
    ListNode* unlinked = UnlinkCursor();
    // The element is handed back without DeleteElement; the caller takes it over.
    void* element = unlinked->element;
    delete unlinked;
    SetCursor(m_head, 0);
    return element;
}

void* CNodeList::DetachCursor() {
    ListNode* node = UnlinkCursor();
    if (!node) return nullptr;
    void* element = node->element;
    delete node;
    return element;
}

void* CNodeList::DetachAt(int32_t index) {
    if (!NodeAt(index)) return nullptr;
    return DetachCursor();
}

void* CNodeList::DetachHead() {
    if (!m_head) return nullptr;
    First();
    return DetachCursor();
}

void* CNodeList::DetachTail() {
    if (!m_tail) return nullptr;
    Last();
    return DetachCursor();
}

void CNodeList::MoveToHead(ListNode* node) {
    if (!node || node == m_head) return;
    m_cursor = node;
    // UnlinkCursor lowers the count and moves iterators on this node to its neighbour; the node is
    // relinked at the head rather than freed, so the count goes back up.
    UnlinkCursor();
    node->prev = nullptr;
    node->next = m_head;
    if (m_head) m_head->prev = node;
    else m_tail = node;
    m_head = node;
    ++m_count;
    SetCursor(node, 0);
}

ListNode* CNodeList::UnlinkCursor() {
    ListNode* n = m_cursor;
    if (!n) return nullptr;
    if (n == m_head) {
        m_head = n->next;
        if (m_head) m_head->prev = nullptr;
        else m_tail = nullptr;
    } else if (n == m_tail) {
        m_tail = n->prev;
        m_tail->next = nullptr;
    } else {
        n->prev->next = n->next;
        n->next->prev = n->prev;
    }
    // Removing B from A,B,C leaves C at index 1; removing the tail C instead leaves B at index 1.
    if (n->next) SetCursor(n->next, m_cursorIndex);  // the next node takes n's position
    else SetCursor(n->prev, m_cursorIndex - 1);
    RetargetIterators(n, m_cursor);
    --m_count;
    // The links are cleared but the node is not freed: the caller deletes it or relinks it.
    n->prev = n->next = nullptr;
    return n;
}

void CNodeList::RemoveAll() {
    ListNode* n = m_head;
    // The list is emptied and the iterators cleared before any DeleteElement call, so those calls
    // see an empty list.
    m_head = m_tail = nullptr;
    SetCursor(nullptr, -1);
    m_count = 0;
    ClearIteratorNodes();
    while (n) {
        ListNode* next = n->next;
        DeleteNode(n);
        n = next;
    }
}

void CNodeList::Sort() {
    const uint32_t count = Count();
    if (count < 2) return;
    // A 1-based min-heap of the element pointers; the nodes keep their places.
    std::vector<void*> heap(count + 1);
    uint32_t size = 0;
    // Each element sifts up as it is inserted; then the smallest is taken out into each node from
    // the head in turn. Equal elements may change order, and iterators keep their nodes but see
    // new elements in them.
    for (ListNode* n = m_head; n; n = n->next) {
        uint32_t p = ++size;
        heap[p] = n->element;
        while (p > 1 && Compare(heap[p], heap[p / 2]) < 0) {
            std::swap(heap[p], heap[p / 2]);
            p /= 2;
        }
    }
    ListNode* out = m_head;
    for (uint32_t m = count; m >= 1; --m, out = out->next) {
        out->element = heap[1];
        if (m == 1) break;
        // The root is the smallest of the m entries left; the last of them takes its place and
        // sinks through heap[1..m-1].
        heap[1] = heap[m];
        const uint32_t last = m - 1;
        uint32_t p = 1;
        for (;;) {
            const uint32_t left = 2 * p, right = left + 1;
            if (left > last) break;
            uint32_t child = left;
            if (right <= last && Compare(heap[right], heap[left]) < 0) child = right;
            if (Compare(heap[p], heap[child]) <= 0) break;
            std::swap(heap[p], heap[child]);
            p = child;
        }
    }
}

void CNodeList::RetargetIterators(ListNode* from, ListNode* to) {
    if (!m_iterators) return;
    if (m_iterators->first && m_iterators->first->m_node == from) m_iterators->first->m_node = to;
    if (m_iterators->further)
        for (CNodeListIterator* it : *m_iterators->further)
            if (it->m_node == from) it->m_node = to;
}

void CNodeList::ClearIteratorNodes() {
    if (!m_iterators) return;
    if (m_iterators->first) m_iterators->first->m_node = nullptr;
    if (m_iterators->further)
        for (CNodeListIterator* it : *m_iterators->further) it->m_node = nullptr;
}

void CNodeList::Register(CNodeListIterator* iterator) {
    if (!m_iterators) m_iterators = new IteratorRegistry;
    if (!m_iterators->first) {
        m_iterators->first = iterator;
        return;
    }
    if (!m_iterators->further) m_iterators->further = new std::vector<CNodeListIterator*>;
    m_iterators->further->push_back(iterator);
}

void CNodeList::Unregister(CNodeListIterator* iterator) {
    if (!m_iterators) return;
    // Clearing the slot promotes no iterator from the vector; the next Register fills the slot
    // again.
    if (m_iterators->first == iterator) {
        m_iterators->first = nullptr;
        return;
    }
    std::vector<CNodeListIterator*>* further = m_iterators->further;
    if (!further) return;
    further->erase(std::remove(further->begin(), further->end(), iterator), further->end());
    // The vector is freed once it is empty; the registry itself stays.
    if (further->empty()) {
        delete further;
        m_iterators->further = nullptr;
    }
}
