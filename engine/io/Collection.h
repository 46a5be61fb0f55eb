// The abstract interface of the engine's collections.
#pragma once

#include <cstdint>

class CCollection {
public:
    virtual uint32_t Count() const = 0;
    virtual void RemoveAll() = 0;
    virtual ~CCollection() = default;
    // What is stored when an element is added; the element itself by default.
    virtual void* DuplicateElement(void* element) { return element; }
    // Called for every element that leaves the collection by a removal; an owning
    // collection destroys it here.
    virtual void DeleteElement(void* element) = 0;
};
