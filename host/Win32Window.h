#pragma once

#include "WindowMetrics.h"

#include <windows.h>

#include <string>

namespace hezhang::host {

// A top-level window of the host's one window class. It owns its handle and the content child
// that fills the client area; subclasses react to messages and to opening and closing.
class Win32Window {
public:
    Win32Window();
    virtual ~Win32Window();
    Win32Window(const Win32Window&) = delete;
    Win32Window& operator=(const Win32Window&) = delete;

    // Creates the window, hidden, with a client area of `size` logical pixels at `origin`
    // (both scaled to the DPI of the monitor nearest to the origin). False when the window
    // cannot be created or onOpened refuses.
    bool open(const std::wstring& title, Point origin, Size size);
    // Runs onClosing, destroys the window, and lets the window class go with the last object.
    void close();

    HWND handle() const { return m_window; }
    HWND content() const { return m_content; }
    // Embeds `content` as the child that fills the client area and has the keyboard focus.
    void setContent(HWND content);
    // Destroying the window then ends the message loop.
    void setQuitOnClose(bool quitOnClose) { m_quitOnClose = quitOnClose; }

protected:
    virtual LRESULT handleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    virtual bool onOpened();
    virtual void onClosing();

    RECT clientRect() const;

private:
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

    HWND m_window = nullptr;
    HWND m_content = nullptr;
    bool m_quitOnClose = false;
};

// The frame that AdjustWindowRectExForDpi (or, where it is missing, AdjustWindowRectEx) adds to
// a client rectangle for this style at this DPI.
FrameInsets frameInsetsFor(DWORD style, DWORD exStyle, unsigned int dpi);

// The window's DPI: GetDpiForWindow where user32 has it (looked up by name, so the program also
// starts where it is missing), else the DPI of the window's monitor.
unsigned int windowDpi(HWND window);

} // namespace hezhang::host
