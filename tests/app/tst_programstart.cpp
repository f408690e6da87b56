// The program itself, started on a home that holds one crafted file: it says
// the file is refused and stays responsive, so that a SIGTERM ends it.

#include "TestMain.h"
#include "TestUtil.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QtTest>

#include <csignal>

namespace {

// All the day logs of a home (a start around midnight writes two).
QString logOf(const QString& home)
{
    QString text;
    const QDir folder(home + QStringLiteral("/.varnix/log"));
    for (const QString& name : folder.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name)) {
        QFile file(folder.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            text += QString::fromUtf8(file.readAll());
    }
    return text;
}

// Whether a box of the log (shown or, offscreen, only logged) tells that the
// file at `path` was refused for its internal subset.
bool toldRefused(const QString& log, const QString& path)
{
    for (const QString& line : log.split(QLatin1Char('\n'))) {
        if (line.contains(QStringLiteral("showError:")) && line.contains(QDir::toNativeSeparators(path))
            && line.contains(QStringLiteral("has a document type declaration with an internal subset")))
            return true;
    }
    return false;
}

// Whether the process has a handler of its own for SIGTERM, as the main
// window's signal watcher installs one just before the event loop runs.
bool catchesSigterm(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGTERM - 1)) & 1;
    }
    return false;
}

} // namespace

class TstProgramStart : public QObject
{
    Q_OBJECT

private slots:
    // An internal subset of 100000 attribute defaults before a valid file: the
    // reader took minutes over them, in the event loop too, where SIGTERM could
    // not end the program.
    void internalSubsetIsRefused_data()
    {
        QTest::addColumn<QString>("file"); // in the data folder
        QTest::addColumn<QByteArray>("root");
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("analysis desktop")
            << "desktops_analyze/desktop.xml" << QByteArray("widgets") << QByteArray("<widgets/>");
        QTest::newRow("analysis channel setups")
            << "analyzeVariables.xml" << QByteArray("variables") << QByteArray("<variables key=\"analyze\"/>");
        QTest::newRow("projects customization")
            << "projectsCustomization.xml" << QByteArray("fields") << QByteArray("<fields/>");
    }
    void internalSubsetIsRefused()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, root);
        QFETCH(QByteArray, content);
        const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/varnix");
        QVERIFY2(QFileInfo(program).isExecutable(), qPrintable(program + " is missing: build varnix"));
        TestUtil::TemporaryHome home;
        const QString path = home.path() + QStringLiteral("/.varnix/") + file;
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        {
            QByteArray text = "<?xml version=\"1.0\"?>\n<!DOCTYPE " + root + " [<!ATTLIST " + root;
            for (int i = 0; i < 100000; ++i)
                text += " d" + QByteArray::number(i) + " CDATA \"0\"";
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly));
            QVERIFY(out.write(text + ">]>\n" + content + "\n") > 0);
        }
        // A temporary folder of its own: the single-instance guard of another
        // start on this machine is not seen.
        const QString temporary = home.path() + QStringLiteral("/tmp");
        QVERIFY(QDir().mkpath(temporary));
        QProcess varnix;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("TMPDIR"), temporary);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        varnix.setProcessEnvironment(environment);
        varnix.setStandardOutputFile(QProcess::nullDevice());
        varnix.setStandardErrorFile(QProcess::nullDevice());
        const auto stop = qScopeGuard([&varnix] {
            if (varnix.state() != QProcess::NotRunning) {
                varnix.kill();
                varnix.waitForFinished();
            }
        });
        varnix.start(program, QStringList());
        QVERIFY(varnix.waitForStarted());

        // Told, naming the file, while the start goes on (a start takes a second or two).
        QTRY_VERIFY2_WITH_TIMEOUT(toldRefused(logOf(home.path()), path) && catchesSigterm(varnix.processId()),
                                  qPrintable(logOf(home.path()).right(2000)), TestUtil::hangBoundMs(20 * 1200));

        QElapsedTimer clock;
        clock.start();
        varnix.terminate();
        QVERIFY2(varnix.waitForFinished(int(TestUtil::hangBoundMs(20 * 500))),
                 qPrintable(logOf(home.path()).right(2000)));
        QVERIFY2(clock.elapsed() < TestUtil::hangBoundMs(20 * 500), qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(varnix.exitStatus(), QProcess::NormalExit);
        QVERIFY(logOf(home.path()).contains(QStringLiteral("Unix signal %1 received").arg(SIGTERM)));
    }
};

VARNIX_TEST_MAIN(TstProgramStart)
#include "tst_programstart.moc"
