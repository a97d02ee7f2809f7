#pragma once

#include <windows.h>

namespace hezhang::host {

// One assistant per session. A named mutex in the user's session decides which copy goes on,
// so two quick starts never both do: the later one waits a moment for the running copy's
// window, brings it back, and leaves. The search by the window's exact title stays as well: it
// finds a copy that takes no mutex (an older version), and the window is what comes to the front.
class SingleInstance {
public:
    SingleInstance() = default;
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True when this copy goes on; false when another copy runs (its window has been restored
    // and brought to the front, or it has not shown one in time).
    bool claim(const wchar_t* title);
    // Stops being the copy that goes on (before a start-failure box, so that a start meanwhile
    // fails for itself instead of waiting for a window that never comes).
    void release();

private:
    // Waits for the copy that holds the mutex to show its window, and brings that forward. True
    // when that copy ended meanwhile and the mutex is this one's now.
    bool waitForRunningCopy(const wchar_t* title);

    HANDLE m_mutex = nullptr;
    bool m_owned = false;
};

} // namespace hezhang::host
