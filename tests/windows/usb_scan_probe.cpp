// Runs the phone link's USB bus scan once, as the assistant does after an empty listing (on a
// thread of its own, resumed on the event loop), and prints what it found:
//   usb nodes N devices M hint KIND|none
// Under Wine there is no USB bus: the scan must come back empty and the program exit 0.
#include "adb/UsbBus.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

namespace {

QCoro::Task<> probe(int& exitCode) {
    const qsizetype nodes = hezhang::enumerateWindowsUsbNodes().size();
    const QList<hezhang::UsbBusDevice> devices =
        co_await hezhang::scanOffThread(hezhang::scanSystemUsbBus, std::chrono::seconds(30));
    const std::optional<hezhang::ConnectionHint> hint =
        hezhang::connectionHintFor(devices, hezhang::kSystemHasWindowsRungs);
    std::printf("usb nodes %lld devices %lld hint %s\n", static_cast<long long>(nodes),
                static_cast<long long>(devices.size()),
                hint ? qPrintable(hezhang::hintKindName(hint->kind)) : "none");
    std::fflush(stdout);
    exitCode = 0;
    QCoreApplication::quit();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int exitCode = 1;
    QTimer::singleShot(0, &app, [&exitCode] { probe(exitCode); });
    // A scan that never resumes fails the check instead of hanging it.
    QTimer::singleShot(60000, &app, [] { QCoreApplication::exit(2); });
    const int loop = app.exec();
    return loop != 0 ? loop : exitCode;
}
