// A suite that provokes warnings on purpose, run by test_fail_on_warning as a child process.
#include <QTest>

class WarningProbe : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void unexpectedWarning() { qWarning("layout went wrong"); }
    void secondFunctionToo() { qWarning("QProcess: Destroyed while process is still running."); }
    void announcedWarning() {
        QTest::ignoreMessage(QtWarningMsg, "announced");
        qWarning("announced");
    }
    void offscreenPlatformMessage() {
        qWarning("This plugin does not support propagateSizeHints()");
    }
    void debugMessage() { qDebug("only a debug line"); }
};

QTEST_GUILESS_MAIN(WarningProbe)
#include "warning_probe.moc"
