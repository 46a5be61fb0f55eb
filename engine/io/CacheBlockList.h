// A volume's cache, oldest block at the head. Owning: a block that leaves the
// list is destroyed (its memory is freed separately, by the device).
#pragma once

#include "CacheBlock.h"
#include "NodeList.h"

class CCacheBlockList : public CNodeList {
public:
    CCacheBlockList() { m_ownsElements = true; }
    ~CCacheBlockList() override { RemoveAll(); }
    void DeleteElement(void* element) override {
        if (m_ownsElements && element) delete static_cast<CCacheBlock*>(element);
    }
};
