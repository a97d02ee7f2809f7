#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

class QObject;
class QProcess;
class QTimer;

namespace hezhang {

class AdbToolchain;

// Splits what `adb track-devices` prints into frames: four hex digits giving the length, then
// that many bytes of device list. Bytes may arrive in any pieces. A length that is not four
// hex digits cannot be resynchronised: what is buffered is dropped, and the damage still
// counts as an event (the list may have changed).
class TrackerFrames {
public:
    // The number of events in what has arrived so far: complete frames and damaged ones.
    int feed(const QByteArray& bytes);
    qsizetype buffered() const { return m_buffer.size(); }

private:
    QByteArray m_buffer;
};

// adb's own device events: one long-lived `adb track-devices -l` child for as long as this
// object runs. Every frame calls `onChange` at once; further frames within `coalesce` make one
// more call at the window's end; when `onChange` answers false (the caller is busy) it is
// asked again every 20 ms until it takes the change. When the stream ends
// (the server was killed or restarted) the child is started again after a pause that grows up
// to `maxBackoff`, reset by the next frame. The child is tracked like every adb child and
// ends with stop(), with the toolchain's children and at exit.
class DeviceTracker {
public:
    struct Callbacks {
        std::function<bool()> onChange;
        // Whether the stream runs now; false also when it could not start.
        std::function<void(bool running)> onRunningChanged;
    };
    struct Timing {
        std::chrono::milliseconds coalesce{100};
        std::chrono::milliseconds firstBackoff{500};
        std::chrono::milliseconds maxBackoff{10000};
    };

    DeviceTracker(AdbToolchain& toolchain, Callbacks callbacks, Timing timing);
    DeviceTracker(AdbToolchain& toolchain, Callbacks callbacks)
        : DeviceTracker(toolchain, std::move(callbacks), Timing()) {}
    ~DeviceTracker();
    DeviceTracker(const DeviceTracker&) = delete;
    DeviceTracker& operator=(const DeviceTracker&) = delete;

    void start();
    void stop();
    bool running() const;
    // The pause before the next restart.
    std::chrono::milliseconds backoff() const { return m_backoff; }
    // The latest stream gave at least one list before it ended (or while it runs): it worked,
    // so its end means the server went, not that the stream cannot run at all. False from each
    // start, also one that failed.
    bool streamDelivered() const { return m_delivered; }

private:
    void launch();
    void onOutput();
    void onEnded();
    void offerChange();
    void setRunning(bool running);

    AdbToolchain& m_toolchain;
    Callbacks m_callbacks;
    Timing m_timing;
    QProcess* m_process = nullptr;
    std::unique_ptr<QObject> m_context; // holds our connections to the current child
    std::unique_ptr<QTimer> m_coalesce;
    std::unique_ptr<QTimer> m_restart;
    TrackerFrames m_frames;
    bool m_delivered = false;
    std::chrono::milliseconds m_backoff;
    bool m_started = false;
    bool m_running = false;
    bool m_pending = false; // an event within the coalescing window, not yet offered
};

} // namespace hezhang
