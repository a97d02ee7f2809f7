#pragma once

#include <fontconfig/fontconfig.h>

#include <system_error>
#include <thread>

// Reads the font configuration (dozens of XML files and the font caches) on a thread of its own,
// from construction until wait(). Started before the toolkit, it takes that reading off the path
// to the first frame: the first text measured would otherwise wait for it, and Qt later finds the
// configuration loaded.
class FontConfigWarmUp {
public:
    FontConfigWarmUp() {
        try {
            m_thread = std::thread([] { FcInit(); });
        } catch (const std::system_error&) {
            // No thread to spare: Qt reads the configuration itself when it needs it.
        }
    }
    ~FontConfigWarmUp() { wait(); }
    FontConfigWarmUp(const FontConfigWarmUp&) = delete;
    FontConfigWarmUp& operator=(const FontConfigWarmUp&) = delete;

    void wait() {
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }

private:
    std::thread m_thread;
};
