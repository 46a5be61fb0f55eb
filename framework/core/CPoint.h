/*
 * A POINT with constructors, including one that reads a packed message coordinate, and equality.
 */
#pragma once

#include <windows.h>

// A POINT with constructors.
class CPoint : public POINT {
public:
    CPoint() { x = 0; y = 0; }
    CPoint(int initX, int initY) { x = initX; y = initY; }
    CPoint(POINT pt) { x = pt.x; y = pt.y; }
    // The halves are read as signed 16-bit values, so a low word of 0xFFFF, left of the window,
    // gives x = -1 rather than 65535.
    explicit CPoint(LPARAM lParam) { x = (short)LOWORD(lParam); y = (short)HIWORD(lParam); }
    bool operator==(POINT pt) const { return x == pt.x && y == pt.y; }
};
