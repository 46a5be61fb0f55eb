/*
 * Walks a CNodeList's nodes in either direction and returns their elements as untyped pointers.
 * Every iterator bound to a list registers with that list and unregisters when it is reassigned or
 * destroyed, so the list can find it and move it.
 */
#include "NodeListIterator.h"

#include "NodeList.h"

CNodeListIterator::CNodeListIterator(CNodeList* list) { Bind(list, list ? list->HeadNode() : nullptr); }

CNodeListIterator::CNodeListIterator(const CNodeListIterator& other) { Bind(other.m_list, other.m_node); }

CNodeListIterator& CNodeListIterator::operator=(const CNodeListIterator& other) {
    // Without this check, Unbind would clear m_list and m_node first, and the copy would then bind
    // to nothing.
    if (&other == this) return *this;
    Unbind();
    Bind(other.m_list, other.m_node);
    return *this;
}

CNodeListIterator::~CNodeListIterator() { Unbind(); }

void CNodeListIterator::Bind(CNodeList* list, ListNode* node) {
    m_list = list;
    m_node = node;
    if (m_list) m_list->Register(this);
}

void CNodeListIterator::Unbind() {
    if (m_list) m_list->Unregister(this);
    m_list = nullptr;
    m_node = nullptr;
}

void* CNodeListIterator::First() {
    if (!m_list) return nullptr;
    m_node = m_list->HeadNode();
    return m_node ? m_node->element : nullptr;
}

void* CNodeListIterator::Last() {
    if (!m_list) return nullptr;
    m_node = m_list->TailNode();
    return m_node ? m_node->element : nullptr;
}

void* CNodeListIterator::GetNext() {
    // Once a walk has run off either end, m_node stays null and every step returns null until
    // First or Last is called.
    if (!m_node) return nullptr;
    void* element = m_node->element;
    m_node = m_node->next;
    return element;
}

void* CNodeListIterator::Next() {
    if (!m_node) return nullptr;
    m_node = m_node->next;
    return m_node ? m_node->element : nullptr;
}

void* CNodeListIterator::Prev() {
    if (!m_node) return nullptr;
    m_node = m_node->prev;
    return m_node ? m_node->element : nullptr;
}

void* CNodeListIterator::Skip(uint32_t n) {
    // The loop stops early at the end. Skipping 5 from the second of three nodes leaves m_node
    // null and returns null.
    for (uint32_t i = 0; i < n && m_node; ++i) m_node = m_node->next;
    return m_node ? m_node->element : nullptr;
}

void* CNodeListIterator::SkipBack(uint32_t n) {
    for (uint32_t i = 0; i < n && m_node; ++i) m_node = m_node->prev;
    return m_node ? m_node->element : nullptr;
}
