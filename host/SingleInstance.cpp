#include "SingleInstance.h"

#include "HostTrace.h"

#include <utility>

namespace hezhang::host {

namespace {

// In the session's own namespace: the copies of one desktop session share it.
constexpr wchar_t kMutexName[] = L"Local\\Corvanta.HezhangAutoAssistant.SingleInstance";
// How long a later copy waits for the running copy's window. That window exists (hidden) as
// soon as the running copy has checked its files, well before its first frame.
constexpr DWORD kWaitForWindowMs = 10000;
constexpr DWORD kPollMs = 50;

// Any top-level window with exactly our title: restored when minimised, then brought forward.
bool activateWindowTitled(const wchar_t* title) {
    HWND existing = FindWindowW(nullptr, title);
    if (existing == nullptr) {
        return false;
    }
    if (IsIconic(existing)) {
        ShowWindow(existing, SW_RESTORE);
    }
    SetForegroundWindow(existing);
    return true;
}

// Taken now, or left by a copy that ended without letting go (abandoned): ours either way.
bool taken(DWORD waitResult) {
    return waitResult == WAIT_OBJECT_0 || waitResult == WAIT_ABANDONED;
}

} // namespace

SingleInstance::~SingleInstance() {
    release();
}

bool SingleInstance::claim(const wchar_t* title) {
    // Without the mutex (a name this user may not open) the title search alone decides.
    m_mutex = CreateMutexW(nullptr, FALSE, kMutexName);
    if (m_mutex != nullptr && !taken(WaitForSingleObject(m_mutex, 0)) &&
        !waitForRunningCopy(title)) {
        CloseHandle(std::exchange(m_mutex, nullptr));
        return false;
    }
    m_owned = m_mutex != nullptr;
    if (activateWindowTitled(title)) {
        release();
        return false;
    }
    return true;
}

bool SingleInstance::waitForRunningCopy(const wchar_t* title) {
    hostTrace("single-instance waiting");
    const DWORD start = GetTickCount();
    while (!activateWindowTitled(title)) {
        if (taken(WaitForSingleObject(m_mutex, kPollMs))) {
            return true;
        }
        if (GetTickCount() - start >= kWaitForWindowMs) {
            hostTrace("single-instance no window");
            return false; // still starting, or stalled: it stays the one copy
        }
    }
    return false;
}

void SingleInstance::release() {
    if (m_mutex == nullptr) {
        return;
    }
    if (m_owned) {
        ReleaseMutex(m_mutex);
        m_owned = false;
    }
    CloseHandle(std::exchange(m_mutex, nullptr));
}

} // namespace hezhang::host
