// A 32-bit top-down DIB selected into a memory context, for drawing tests.
#pragma once

#include <windows.h>

#include "CDC.h"

class DibCanvas {
public:
    // The whole bitmap is painted with fill, so Count can find the pixels that a drawing left
    // untouched.
    DibCanvas(int width, int height, COLORREF fill = RGB(1, 2, 3)) : m_width(width), m_height(height)
    {
        HDC hScreen = ::GetDC(nullptr);
        m_hDC = ::CreateCompatibleDC(hScreen);
        ::ReleaseDC(nullptr, hScreen);
        BITMAPINFO bi = {};
        bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
        bi.bmiHeader.biWidth = width;
        // A negative height makes the rows run top-down, so row y starts at y * width in m_bits,
        // which At relies on.
        bi.bmiHeader.biHeight = -height;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        m_hBitmap = ::CreateDIBSection(m_hDC, &bi, DIB_RGB_COLORS, &m_bits, nullptr, 0);
        m_hOld = ::SelectObject(m_hDC, m_hBitmap);
        // dc wraps the same handle; the destructor detaches it first, so that only DeleteDC
        // releases the DC.
        dc.Attach(m_hDC);
        RECT r = {0, 0, width, height};
        dc.FillSolidRect(&r, fill);
    }
    ~DibCanvas()
    {
        dc.Detach();
        ::SelectObject(m_hDC, m_hOld);
        ::DeleteObject(m_hBitmap);
        ::DeleteDC(m_hDC);
    }
    // GdiFlush makes queued drawing reach the bits. Each pixel is stored as 0x00RRGGBB, so red is
    // taken from bits 16 to 23. x and y are not checked and must lie inside the canvas.
    COLORREF At(int x, int y)
    {
        ::GdiFlush();
        DWORD v = static_cast<DWORD*>(m_bits)[y * m_width + x];
        return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
    }
    // How many pixels of the rectangle have that colour.
    int Count(const RECT& r, COLORREF cr)
    {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) n += At(x, y) == cr;
        return n;
    }
    // Compares over this canvas's size only, so other must be at least as large.
    bool SameAs(DibCanvas& other)
    {
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x)
                if (At(x, y) != other.At(x, y)) return false;
        return true;
    }
    CDC dc;

private:
    int m_width, m_height;
    HDC m_hDC;
    HBITMAP m_hBitmap;
    HGDIOBJ m_hOld;
    void* m_bits = nullptr;
};
