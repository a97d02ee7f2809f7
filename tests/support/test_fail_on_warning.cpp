// Every suite fails on an unexpected Qt warning, in every test function, and only then.
#include <QProcess>
#include <QTest>

class TestFailOnWarning : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs the probe as its own process, since its failures are wanted here and must not count as
    // failures of this suite.
    void probeFailsExactlyOnUnexpectedWarnings() {
        QProcess probe;
        probe.start(QStringLiteral(WARNING_PROBE), {});
        QVERIFY(probe.waitForFinished(60000));
        const QString out = QString::fromUtf8(probe.readAllStandardOutput());
        // unexpectedWarning and secondFunctionToo fail and the other three pass, which gives 2; a
        // check that worked in the first function alone would give 1.
        QCOMPARE(probe.exitCode(), 2); // the number of failed test functions
        const QStringList expected{
            QStringLiteral("FAIL!  : WarningProbe::unexpectedWarning()"),
            QStringLiteral("FAIL!  : WarningProbe::secondFunctionToo()"),
            QStringLiteral("PASS   : WarningProbe::announcedWarning()"),
            QStringLiteral("PASS   : WarningProbe::offscreenPlatformMessage()"),
            QStringLiteral("PASS   : WarningProbe::debugMessage()"),
        };
        for (const QString& line : expected) {
            QVERIFY2(out.contains(line), qPrintable(out));
        }
        // The warning's own text has to reach the output, or a failure would not say what caused
        // it.
        QVERIFY2(out.contains(QStringLiteral("layout went wrong")), qPrintable(out));
    }
};

QTEST_GUILESS_MAIN(TestFailOnWarning)
#include "test_fail_on_warning.moc"
