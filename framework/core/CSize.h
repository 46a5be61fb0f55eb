/*
 * A SIZE with zeroing and two-value constructors and equality.
 */
#pragma once

#include <windows.h>

// A SIZE with constructors.
class CSize : public SIZE {
public:
    CSize() { cx = 0; cy = 0; }
    CSize(int initCX, int initCY) { cx = initCX; cy = initCY; }
    bool operator==(SIZE s) const { return cx == s.cx && cy == s.cy; }
};
