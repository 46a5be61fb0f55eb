// The buffers viewing one cache block. Never owning: the buffers belong to
// whoever made them.
#pragma once

#include "ByteBuffer.h"
#include "NodeList.h"

class CBufferRefList : public CNodeList {
public:
    ~CBufferRefList() override { RemoveAll(); }
    void DeleteElement(void* element) override {
        if (m_ownsElements && element) delete static_cast<CByteBuffer*>(element);
    }
};
