// hezhang_cli: the assistant's controller without a screen, for support staff, scripts and
// end-to-end tests. Change notifications go to standard output as JSON lines; commands
// (initialize, detect, select N, repair, revoke, wirelessQr, wirelessPair ADDRESS CODE,
// wirelessConnect ADDRESS, wirelessClose, quit) come from standard input.
#include "cli/CliDriver.h"
#include "QuitSignals.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    hezhang::CliDriver driver(hezhang::AssistantController::create());

    // Blocking reads stay off the event loop; each line is handed over as a queued call.
    std::thread reader([&driver] {
        std::string line;
        while (std::getline(std::cin, line)) {
            const QString text = QString::fromUtf8(line.data(), qsizetype(line.size()));
            QMetaObject::invokeMethod(
                &driver, [&driver, text] { driver.enqueue(text); }, Qt::QueuedConnection);
        }
        QMetaObject::invokeMethod(
            &driver, [&driver] { driver.endOfInput(); }, Qt::QueuedConnection);
    });
    reader.detach(); // still blocked in a read when "quit" ends the program

    // Asked to end from outside: as a typed quit, so the adb server this run started goes too.
    hezhang::host::quitOnSignals([&driver](int signal) { driver.quitNow(128 + signal); });
    driver.start();
    const int code = app.exec();
    // The reader may still be blocked in a read that refers to the driver: leave without
    // running destructors under its feet. Only the output streams are flushed: flushing
    // standard input would wait for the lock the blocked reader holds.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(code);
}
