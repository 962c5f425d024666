/*
 * A circular doubly linked list around a sentinel, where a linked node holds one reference to its
 * payload and names its list in m_owner. Push and Pop both work at the head, so the newest node
 * leaves first. Links, owner and count change together under m_section.
 */
#include "common/locked_list.h"

namespace zorvik {

CLockedList::CLockedList() noexcept {
    // The empty list is the sentinel linked to itself, which spares linking and unlinking any null
    // checks.
    m_head.m_next = &m_head;
    m_head.m_previous = &m_head;
}

CLockedList::~CLockedList() {
    while (CLockedListNode* node = Pop()) {
        node->Payload()->Release();
    }
}

// The caller holds m_section and has made sure that the node is in this list.
void CLockedList::UnlinkLocked(CLockedListNode* node) {
    node->m_previous->m_next = node->m_next;
    node->m_next->m_previous = node->m_previous;
    node->m_next = nullptr;
    node->m_previous = nullptr;
    node->m_owner.store(nullptr, std::memory_order_release);
    --m_count;
}

void CLockedList::Push(CLockedListNode* node) {
    // Taken before the node is linked, because from then on another thread may pop it and release
    // the payload.
    node->Payload()->AddRef();
    CLock lock(m_section);
    node->m_next = m_head.m_next;
    node->m_previous = &m_head;
    m_head.m_next->m_previous = node;
    m_head.m_next = node;
    node->m_owner.store(this, std::memory_order_release);
    ++m_count;
}

// The reference taken by Push passes to the caller, who has to release it as the destructor does.
CLockedListNode* CLockedList::Pop() {
    CLock lock(m_section);
    if (m_count == 0) {
        return nullptr;
    }
    CLockedListNode* node = m_head.m_next;
    UnlinkLocked(node);
    return node;
}

int32_t CLockedList::UnlinkIfOwned(CLockedListNode* node) {
    int32_t countBefore;
    {
        CLock lock(m_section);
        if (node->m_owner.load(std::memory_order_relaxed) != this) {
            return -1;
        }
        countBefore = static_cast<int32_t>(m_count);
        UnlinkLocked(node);
    }
    node->Payload()->Release();
    return countBefore;
}

void CLockedList::Remove(CLockedListNode* node) {
    UnlinkIfOwned(node);
}

uint32_t CLockedList::Count() {
    CLock lock(m_section);
    return m_count;
}

int32_t CLockedListNode::Detach() {
    CLockedList* owner = m_owner.load(std::memory_order_acquire);
    if (!owner) {
        return -1;
    }
    // Popped by another thread meanwhile: the owner check under the list's lock says so.
    int32_t countBefore = owner->UnlinkIfOwned(this);
    // Turns the count before removal into the number left: 3 becomes 2, and the last node gives 0,
    // distinct from -1 for a node that was not linked.
    return countBefore < 0 ? -1 : countBefore - 1;
}

}  // namespace zorvik
