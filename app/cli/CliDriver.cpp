/*
 * Turns queued text lines into controller calls and prints the controller's state as JSON lines.
 * enqueue() normally just stores a line and fires a wake-up; run() takes the lines in order, waits
 * until the controller is idle and hands them to execute(). The controller's notifications return
 * through the observer, which prints snapshot() and wakes waitUntilIdle(). Errors and the QR
 * answer skip the snapshot and go straight to emitLine(). Queue and flags are shared between these
 * coroutines without a lock, so calls belong on the driver's own thread; main() posts its input
 * there as queued calls.
 */
#include "cli/CliDriver.h"

#include "adb/AsyncDelay.h"
#include "adb/ParsingText.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>

#include <optional>
#include <utility>

namespace hezhang {

namespace {

// An unknown line is echoed back only this far; a script may send anything.
constexpr qsizetype kMaxEchoedLength = 200;

// The answer of both wirelessQr and wirelessPair when the state says wireless is not available.
const QString kWirelessUnavailable =
    QStringLiteral("wireless debugging needs adb 30 or later; the bundled adb is older");

QString echoed(const QString& line) {
    if (line.size() <= kMaxEchoedLength) {
        return line;
    }
    // Never between the two halves of a surrogate pair.
    qsizetype cut = kMaxEchoedLength;
    // The length check above guarantees that index 200 exists. If unit 199 is a high surrogate and
    // unit 200 its low half, the cut moves to 199 and the whole character is dropped.
    if (line.at(cut - 1).isHighSurrogate() && line.at(cut).isLowSurrogate()) {
        --cut;
    }
    return line.left(cut) + QStringLiteral("…");
}

// Strict JSON readers refuse an unpaired surrogate; whatever reached a text, none leaves here.
QString pairedOnly(const QString& text) {
    QString clean = text; // copied only when a character changes
    for (qsizetype i = 0; i < clean.size(); ++i) {
        if (clean.at(i).isHighSurrogate() && i + 1 < clean.size() &&
            clean.at(i + 1).isLowSurrogate()) {
            // Steps over the low half too; otherwise the next pass would take it for an unpaired
            // one and replace it.
            ++i;
        } else if (clean.at(i).isSurrogate()) {
            // One unit replaces one unit, so the length and the loop index stay valid. For high,
            // high, low, the first unit is replaced and the pair after it is kept.
            clean[i] = QChar(QChar::ReplacementCharacter);
        }
    }
    return clean;
}

// Declared ahead because the object and value overloads call each other for nested data.
QJsonValue pairedOnly(const QJsonValue& value);

QJsonObject pairedOnly(const QJsonObject& object) {
    QJsonObject clean;
    for (auto it = object.begin(); it != object.end(); ++it) {
        // Keys are cleaned as well as values. Should two keys become equal that way, insert()
        // keeps the later one.
        clean.insert(pairedOnly(it.key()), pairedOnly(it.value()));
    }
    return clean;
}

QJsonValue pairedOnly(const QJsonValue& value) {
    if (value.isString()) {
        return pairedOnly(value.toString());
    }
    if (value.isObject()) {
        return pairedOnly(value.toObject());
    }
    if (value.isArray()) {
        QJsonArray clean;
        for (const QJsonValue& item : value.toArray()) {
            clean.append(pairedOnly(item));
        }
        return clean;
    }
    // Numbers, booleans and null hold no text and pass through unchanged.
    return value;
}

// A device number: plain decimal digits only, at most six of them.
std::optional<qint64> deviceNumber(const QString& word) {
    // The length is tested before parsing, so a long run of digits is rejected without being
    // converted: "1234567" gives nullopt, which `select` reports as an error.
    return word.size() <= 6 ? parsing::decimal(word) : std::nullopt;
}

// Keeps absent and empty apart: no value becomes JSON null, an empty string stays "".
QJsonValue orNull(const std::optional<QString>& text) {
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

QJsonObject deviceJson(const AdbDevice& d) {
    QJsonObject o{{QStringLiteral("serial"), maskedSerial(d.serial)},
                  {QStringLiteral("state"), stateName(d.state)},
                  {QStringLiteral("displayName"), d.displayName()},
                  {QStringLiteral("marketName"), d.marketName.isEmpty()
                                                     ? QJsonValue(QJsonValue::Null)
                                                     : QJsonValue(d.marketName)},
                  {QStringLiteral("manufacturer"), d.manufacturer},
                  {QStringLiteral("model"), d.model},
                  {QStringLiteral("androidVersion"), d.androidVersion}};
    if (d.rom) {
        o.insert(QStringLiteral("rom"),
                 QJsonObject{{QStringLiteral("name"), d.rom->name},
                             {QStringLiteral("majorVersion"),
                              d.rom->majorVersion ? QJsonValue(qint64(*d.rom->majorVersion))
                                                  : QJsonValue(QJsonValue::Null)}});
    } else {
        // The key is written even without a ROM, so readers find null rather than a missing field.
        o.insert(QStringLiteral("rom"), QJsonValue::Null);
    }
    return o;
}

QJsonValue inspectionJson(const std::optional<PhoneInspection>& i) {
    if (!i) {
        // Null means there is no inspection at all; inside an existing one, null marks a single
        // value that is not known.
        return QJsonValue::Null;
    }
    return QJsonObject{
        {QStringLiteral("device"), deviceJson(i->device)},
        {QStringLiteral("userId"), i->userId},
        {QStringLiteral("installed"), i->installed},
        {QStringLiteral("declaresPermission"), i->declaresPermission},
        {QStringLiteral("permission"), statusName(i->permission)},
        {QStringLiteral("versionName"), orNull(i->versionName)},
        {QStringLiteral("versionCode"),
         i->versionCode ? QJsonValue(qint64(*i->versionCode)) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("installedForOwner"),
         i->installedForOwner ? QJsonValue(*i->installedForOwner) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("adbSecuritySwitch"), i->adbSecuritySwitch == SecuritySwitch::unknown
                                                  ? QJsonValue(QJsonValue::Null)
                                                  : QJsonValue(switchName(i->adbSecuritySwitch))}};
}

QJsonValue connectionHintJson(const std::optional<ConnectionHint>& h) {
    if (!h) {
        return QJsonValue::Null;
    }
    return QJsonObject{{QStringLiteral("kind"), hintKindName(h->kind)},
                       {QStringLiteral("brand"), h->brand ? QJsonValue(phoneBrandName(*h->brand))
                                                          : QJsonValue(QJsonValue::Null)}};
}

QJsonValue failureJson(const std::optional<AssistantFailure>& f) {
    if (!f) {
        return QJsonValue::Null;
    }
    // Null when no holder was recorded with the failure; otherwise an object with the process id
    // and program.
    const QJsonValue holder =
        f->holder ? QJsonValue(QJsonObject{{QStringLiteral("pid"), f->holder->pid},
                                           {QStringLiteral("program"), f->holder->program}})
                  : QJsonValue(QJsonValue::Null);
    // A failure with steps of its own lists them; null: the usual steps of its code.
    const QJsonValue checklist = f->checklist.isEmpty()
                                     ? QJsonValue(QJsonValue::Null)
                                     : QJsonValue(QJsonArray::fromStringList(f->checklist));
    return QJsonObject{{QStringLiteral("code"), errorCodeName(f->code)},
                       {QStringLiteral("title"), f->title},
                       {QStringLiteral("message"), f->message},
                       {QStringLiteral("holder"), holder},
                       {QStringLiteral("checklist"), checklist}};
}

QJsonValue wirelessJson(const std::optional<WirelessSession>& w) {
    if (!w) {
        return QJsonValue::Null;
    }
    // The QR code's payload holds its password: only the answer to `wirelessQr` shows it.
    return QJsonObject{
        {QStringLiteral("mode"), wirelessModeName(w->mode)},
        {QStringLiteral("status"), wirelessStatusName(w->status)},
        {QStringLiteral("discoveryWorks"),
         w->discoveryWorks ? QJsonValue(*w->discoveryWorks) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("message"), w->message},
        {QStringLiteral("nextStep"),
         w->nextStep.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(w->nextStep)},
        {QStringLiteral("failed"), w->failed}};
}

} // namespace

CliDriver::CliDriver(std::shared_ptr<AssistantController> controller, std::FILE* out)
    : m_controller(std::move(controller)), m_out(out), m_inputArrived(std::make_unique<Wakeup>()),
      m_idle(std::make_unique<Wakeup>()) {
    // Registered last, once both wake-ups exist, because the callback uses them. The line is
    // printed before m_idle fires, so the idle state is on the output before that wake-up is
    // given.
    m_observer = m_controller->addObserver([this] {
        emitLine(snapshot());
        if (!m_controller->busy()) {
            m_idle->fire();
        }
    });
}

CliDriver::~CliDriver() {
    // The callback captures `this`, and the shared controller can outlive the driver while an
    // operation still holds a reference to it. Without this call it would then notify a destroyed
    // object.
    m_controller->removeObserver(m_observer);
}

QJsonObject CliDriver::snapshot() {
    const AssistantController& c = *m_controller;
    const AssistantState& state = c.state();
    QJsonArray devices;
    // A device's position in this array is the number `select` takes, counted from 0. Serials are
    // masked here, so a script has to choose by position.
    for (const AdbDevice& d : state.devices) {
        devices.append(QJsonObject{{QStringLiteral("serial"), maskedSerial(d.serial)},
                                   {QStringLiteral("state"), stateName(d.state)},
                                   {QStringLiteral("adbState"), d.stateWord},
                                   {QStringLiteral("emulator"), d.isEmulator()},
                                   {QStringLiteral("displayName"), d.displayName()},
                                   {QStringLiteral("marketName"), d.marketName.isEmpty()
                                                                      ? QJsonValue(QJsonValue::Null)
                                                                      : QJsonValue(d.marketName)},
                                   {QStringLiteral("model"), d.model}});
    }
    // Only the lines added since the previous object (the log itself keeps the last 80).
    const qint64 fresh = std::min<qint64>(state.logRevision - m_logSeen, c.logLines().size());
    // Makes snapshot() consume the log: a second call with nothing appended in between returns an
    // empty `log`, so an extra call takes lines away from the next printed object.
    m_logSeen = state.logRevision;
    QJsonArray log;
    for (qsizetype i = c.logLines().size() - fresh; i < c.logLines().size(); ++i) {
        log.append(c.logLines().at(i));
    }
    QJsonObject header;
    for (const DiagnosticField& field : c.diagnosticHeader()) {
        header.insert(field.key, field.value);
    }
    return QJsonObject{
        {QStringLiteral("stage"), stageName(state.stage)},
        {QStringLiteral("busy"), state.busy},
        {QStringLiteral("operation"), operationName(state.operation)},
        {QStringLiteral("devices"), devices},
        {QStringLiteral("inspection"), inspectionJson(state.inspection)},
        {QStringLiteral("disconnected"), state.disconnected},
        {QStringLiteral("failure"), failureJson(state.failure)},
        {QStringLiteral("notice"), orNull(state.notice)},
        {QStringLiteral("recheckCaption"), orNull(state.recheckCaption)},
        {QStringLiteral("connectionHint"), connectionHintJson(state.connectionHint)},
        {QStringLiteral("interruptedStage"), state.interruptedStage
                                                 ? QJsonValue(stageName(*state.interruptedStage))
                                                 : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("diagnosticHeader"), header},
        {QStringLiteral("wirelessAvailable"), state.wirelessAvailable},
        {QStringLiteral("wireless"), wirelessJson(state.wireless)},
        {QStringLiteral("log"), log},
    };
}

void CliDriver::emitLine(const QJsonObject& object) {
    // Compact output has no line breaks of its own, and a newline inside a string is escaped, so
    // the '\n' added here is the only one and ends the object.
    const QByteArray line = QJsonDocument(pairedOnly(object)).toJson(QJsonDocument::Compact) + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), m_out);
    // Output to a pipe or file is usually buffered in blocks; without the flush a script waiting
    // for this line could wait indefinitely.
    std::fflush(m_out);
}

void CliDriver::start() {
    // The task is not awaited: a QCoro task starts at once, runs to its first suspension and is
    // then resumed by the event loop, so start() returns while run() is still going.
    run();
}

void CliDriver::enqueue(const QString& line) {
    // "quit" on its own while a step runs ends that step at once, as closing the window
    // would; in a script it waits its turn like every other line.
    if (line.trimmed() == QLatin1String("quit") && m_pending.isEmpty() &&
        (m_controller->busy() || m_executing)) {
        quitNow();
        return;
    }
    m_pending.append(line);
    m_inputArrived->fire();
}

void CliDriver::endOfInput() {
    // Sets only a flag: run() looks at it when the queue is empty, so lines received before the
    // end of input are still executed.
    m_inputEnded = true;
    m_inputArrived->fire();
}

void CliDriver::quitNow(int exitCode) {
    // The first call wins: later ones neither dispose again nor replace the exit code. The flag is
    // set before disposal, so a coroutine that resumes afterwards sees it.
    if (std::exchange(m_quitting, true)) {
        return;
    }
    // Ends the running adb child with everything else the controller owns.
    m_controller->dispose();
    QCoreApplication::exit(exitCode);
}

QCoro::Task<> CliDriver::waitUntilIdle() {
    // Tested again after each wake-up, since another operation may have begun between the signal
    // and the resumption. Quitting ends the wait even if busy() still reads true, because a
    // disposed controller no longer clears it.
    while (m_controller->busy() && !m_quitting) {
        co_await m_idle->wait();
    }
}

QCoro::Task<> CliDriver::run() {
    co_await m_controller->initialize();
    for (;;) {
        if (m_quitting) {
            co_return;
        }
        // Both conditions are read afresh on each pass, so one wake-up is enough for several
        // lines, and a line queued before the wait began is found without one.
        if (m_pending.isEmpty() && !m_inputEnded) {
            // Lines queue up however fast they come; the wake-up only says "look again".
            co_await m_inputArrived->wait();
            continue;
        }
        if (m_pending.isEmpty()) {
            break; // end of input
        }
        // Taken off the queue before it runs. While the last command executes the queue is
        // therefore empty, which is what lets enqueue() act on "quit" at once.
        const QString line = m_pending.takeFirst().trimmed();
        if (line.isEmpty()) {
            continue;
        }
        if (line == QLatin1String("quit")) {
            quitNow();
            co_return;
        }
        // The controller runs one operation at a time and may refuse another, so a command sent
        // while it is busy could be lost.
        co_await waitUntilIdle();
        m_executing = true;
        co_await execute(line);
        m_executing = false;
    }
    // The last command has returned, but an operation such as a background detection may still be
    // running; it is allowed to finish before the exit.
    co_await waitUntilIdle();
    quitNow();
}

QCoro::Task<> CliDriver::wirelessQr() {
    if (!m_controller->state().wirelessAvailable) {
        emitLine({{QStringLiteral("error"), kWirelessUnavailable}});
        co_return;
    }
    co_await m_controller->openWireless(WirelessMode::qr);
    // Fetched after the await, because opening the session changes this state. Nothing suspends
    // between here and the use of the reference.
    const std::optional<WirelessSession>& session = m_controller->state().wireless;
    // What the screen shows: the code only while the phone can be found by it.
    const bool shown = session && session->status == WirelessStatus::waitingForScan;
    emitLine({{QStringLiteral("answer"), QStringLiteral("wirelessQr")},
              {QStringLiteral("payload"),
               shown ? QJsonValue(session->qrPayload) : QJsonValue(QJsonValue::Null)}});
}

QCoro::Task<> CliDriver::execute(const QString& line) {
    // Repeated spaces produce no empty words, so "select  1" still has two. run() passes only
    // trimmed, non-empty lines, which is why first() is valid below.
    const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString& command = words.first();
    if (command == QLatin1String("initialize") && words.size() == 1) {
        co_await m_controller->initialize();
    } else if (command == QLatin1String("detect") && words.size() == 1) {
        co_await m_controller->detect(true);
    } else if (command == QLatin1String("repair") && words.size() == 1) {
        co_await m_controller->startRepair();
    } else if (command == QLatin1String("revoke") && words.size() == 1) {
        co_await m_controller->revoke();
    } else if (command == QLatin1String("select") && words.size() == 2) {
        const std::optional<qint64> index = deviceNumber(words.at(1));
        // devices() returns a copy, so the range check and the choice use the same list even if
        // the controller's own changes.
        const QList<AdbDevice> devices = m_controller->devices();
        // With two devices, 0 and 1 are accepted and "select 2" is refused.
        if (!index || *index >= devices.size()) {
            emitLine(
                {{QStringLiteral("error"), QStringLiteral("no device number %1; the list has %2")
                                               .arg(echoed(words.at(1)))
                                               .arg(devices.size())}});
            co_return;
        }
        co_await m_controller->selectDevice(devices.at(*index));
    } else if (command == QLatin1String("wirelessQr") && words.size() == 1) {
        co_await wirelessQr();
    } else if (command == QLatin1String("wirelessPair")) {
        // The line holds a pairing code: it is never echoed, not even when malformed.
        if (words.size() != 3) {
            emitLine({{QStringLiteral("error"),
                       QStringLiteral("wirelessPair takes an address and a code")}});
            co_return;
        }
        if (!m_controller->state().wirelessAvailable) {
            emitLine({{QStringLiteral("error"), kWirelessUnavailable}});
            co_return;
        }
        co_await m_controller->pairWireless(words.at(1), words.at(2));
    } else if (command == QLatin1String("wirelessConnect") && words.size() == 2) {
        // Connecting needs a session that is already open, whereas pairing opens one itself when
        // there is none.
        if (!m_controller->state().wireless) {
            emitLine({{QStringLiteral("error"), QStringLiteral("no wireless session is open")}});
            co_return;
        }
        co_await m_controller->connectWireless(words.at(1));
    } else if (command == QLatin1String("wirelessClose") && words.size() == 1) {
        m_controller->closeWireless();
    } else {
        // Also reached by a known command with the wrong number of words, such as "detect now".
        emitLine({{QStringLiteral("error"), QStringLiteral("unknown command: ") + echoed(line)}});
    }
}

} // namespace hezhang
