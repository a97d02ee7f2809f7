#pragma once

#include "adb/AdbDevice.h"
#include "adb/PhoneInspection.h"
#include "adb/UsbBus.h"
#include "core/AssistantTypes.h"

#include <QList>
#include <QString>

#include <optional>

namespace hezhang {

// What runs while the controller is busy. A background pass is the controller's own look at
// the phones; everything else was started by the user (or by start-up).
enum class Operation { none, startup, detection, backgroundDetection, selection, repair, revoke };

QString operationName(Operation operation); // "none", "backgroundDetection", ...

// The two ways of pairing over Wi-Fi: the phone scans the computer's QR code, or the user types
// the address and six-digit code the phone shows.
enum class WirelessMode { qr, code };

// Where an open wireless session stands.
enum class WirelessStatus {
    checking,          // asking adb whether discovery works
    waitingForScan,    // QR code: discovery polls for the phone that scanned it
    qrUnavailable,     // QR code: this adb discovers nothing, the code way remains
    waitingForCode,    // the code way: waiting for the address and the code
    pairing,           // adb pair runs
    connecting,        // paired: waiting for the phone, then adb connect
    waitingForAddress, // paired, but the phone's connect address is not known: ask for it
};

QString wirelessModeName(WirelessMode mode);       // "qr", "code"
QString wirelessStatusName(WirelessStatus status); // "waitingForScan", ...

// The wireless sheet while it is open. It closes by itself once the phone is connected.
struct WirelessSession {
    WirelessMode mode = WirelessMode::qr;
    WirelessStatus status = WirelessStatus::checking;
    // What the QR code shows (its password included); empty in the code way. New for every
    // opening and after a failed pairing. Only the sheet and the console's `wirelessQr` show it.
    QString qrPayload;
    // Whether adb discovers phones (`mdns check`); none until it answered.
    std::optional<bool> discoveryWorks;
    // The live status line, or what went wrong, and what to do next (may be empty).
    QString message;
    QString nextStep;
    // The message says that something failed.
    bool failed = false;

    friend bool operator==(const WirelessSession&, const WirelessSession&) = default;
};

// Everything the controller shows, as one value: the screen and the console driver read this
// and nothing else, so they cannot disagree.
struct AssistantState {
    AssistantStage stage = AssistantStage::initializing;
    // An operation runs; `operation` says which. A background pass leaves the screen's
    // controls enabled: what they start waits for it.
    bool busy = false;
    Operation operation = Operation::none;
    QList<AdbDevice> devices;
    // The phone chosen for the check and the repair, as adb listed it; kept while it is the
    // phone being worked on.
    std::optional<AdbDevice> phone;
    std::optional<PhoneInspection> inspection;
    // The phone worked on was unplugged (or disconnected) and nothing has taken its place.
    bool disconnected = false;
    std::optional<AssistantFailure> failure;
    std::optional<AssistantStage> interruptedStage;
    // One line for the panel shown now; it goes with the stage it was set for.
    std::optional<QString> notice;
    // What the USB bus showed at the last empty listing; none while adb lists phones.
    std::optional<ConnectionHint> connectionHint;
    // Under the re-check button: a re-check the user started that ended where it started,
    // with the time it ended.
    std::optional<QString> recheckCaption;
    // How many log lines were ever appended: a reader picks up only the new ones.
    qint64 logRevision = 0;
    // The bundled adb can pair over Wi-Fi (30 or later); known once start-up prepared it.
    bool wirelessAvailable = false;
    std::optional<WirelessSession> wireless;

    // A background pass does not count as busy for the screen's controls.
    bool busyForUser() const { return busy && operation != Operation::backgroundDetection; }

    friend bool operator==(const AssistantState&, const AssistantState&) = default;
};

} // namespace hezhang
