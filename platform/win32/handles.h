#pragma once

#include <memory>
#include <type_traits>

#include <windows.h>

namespace win32 {

// Owners of the window system's handles: each releases its handle with the
// call that matches how it was made.
struct WindowDestroyer {
    void operator()(HWND window) const noexcept { DestroyWindow(window); }
};
struct GdiObjectDeleter {
    void operator()(HGDIOBJ object) const noexcept { DeleteObject(object); }
};
struct IconDestroyer {
    void operator()(HICON icon) const noexcept { DestroyIcon(icon); }
};
struct HookRemover {
    void operator()(HHOOK hook) const noexcept { UnhookWindowsHookEx(hook); }
};

using UniqueWindow = std::unique_ptr<std::remove_pointer_t<HWND>, WindowDestroyer>;
using UniqueFont = std::unique_ptr<std::remove_pointer_t<HFONT>, GdiObjectDeleter>;
using UniqueBitmap = std::unique_ptr<std::remove_pointer_t<HBITMAP>, GdiObjectDeleter>;
using UniqueIcon = std::unique_ptr<std::remove_pointer_t<HICON>, IconDestroyer>;
using UniqueHook = std::unique_ptr<std::remove_pointer_t<HHOOK>, HookRemover>;

// The screen's device context, for what it says about the display.
class ScreenDc {
public:
    ScreenDc() noexcept
        : m_dc(GetDC(nullptr))
    {
    }
    ~ScreenDc() { ReleaseDC(nullptr, m_dc); }
    ScreenDc(const ScreenDc&) = delete;
    ScreenDc& operator=(const ScreenDc&) = delete;

    HDC get() const noexcept { return m_dc; }

private:
    HDC m_dc;
};

// A memory device context like the screen's, for measuring text: the screen's
// own would cost the window system a visible region each time.
class MemoryDc {
public:
    MemoryDc() noexcept
        : m_dc(CreateCompatibleDC(nullptr))
    {
    }
    ~MemoryDc() { DeleteDC(m_dc); }
    MemoryDc(const MemoryDc&) = delete;
    MemoryDc& operator=(const MemoryDc&) = delete;

    HDC get() const noexcept { return m_dc; }

private:
    HDC m_dc;
};

// A repaint between BeginPaint and EndPaint.
class PaintDc {
public:
    explicit PaintDc(HWND window) noexcept
        : m_window(window)
        , m_dc(BeginPaint(window, &m_paint))
    {
    }
    ~PaintDc() { EndPaint(m_window, &m_paint); }
    PaintDc(const PaintDc&) = delete;
    PaintDc& operator=(const PaintDc&) = delete;

    HDC get() const noexcept { return m_dc; }

private:
    HWND m_window;
    PAINTSTRUCT m_paint {};
    HDC m_dc;
};

}
