// A FIFO in place of a file the program reads at start (or on the pages it
// builds right after) would stop it for good: the window comes up all the same,
// and what was left out is said.

#include "TestMain.h"
#include "app/MySettings.h"
#include "app/mainwindow/MainUI.h"
#include "app/mainwindow/Ui_UI.h"
#include "dyno/Settings.h"
#include "lib/MessageCapture.h"

#include "TestUtil.h"

#include <QDir>
#include <QFileInfo>
#include <QtTest>

class TstMainWindowFifos : public QObject
{
    Q_OBJECT

private slots:
    void windowComesUp_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("said"); // a message names the file
        for (const char* name : {"appName.txt", "style.css", "icon.png", "settings.ini", "runVariables.xml",
                                 "analyzeVariables.xml", "about.txt"})
            QTest::newRow(name) << QString::fromLatin1(name) << true;
        // Their readers fall back to the built-in tables; passwords are read when
        // asked for, the function table at its first use (its commands are looked at now).
        for (const char* name :
             {"projectsCustomization.xml", "runsCustomization.xml", "passwords.dat", "functions.xml"})
            QTest::newRow(name) << QString::fromLatin1(name) << false;
    }

    void windowComesUp()
    {
        QFETCH(QString, name);
        QFETCH(bool, said);
        TestUtil::TemporaryHome home;
        const QDir data(home.path() + QStringLiteral("/.varnix"));
        QVERIFY(QDir().mkpath(data.path()));
        TestUtil::FifoGuard guard;
        const QString path = data.filePath(name);
        QVERIFY(guard.make(path));
        MessageCapture capture;
        {
            MySettings::instance();
            MainUI window;
            window.resize(400, 300);
            window.show();
            QTRY_VERIFY_WITH_TIMEOUT(window.isDelayedStageDone(), 5000);
            QVERIFY(window.form()->settings->hasLaterPages());
            QVERIFY(!guard.released());
            if (said) {
                const bool named = std::any_of(capture.messages().begin(), capture.messages().end(),
                                               [&](const auto& m) { return m.text.contains(path); });
                QVERIFY2(named, qPrintable(capture.lastText()));
            }
        }
        MySettings::destroyInstance();
        QVERIFY(!guard.released());
        // The customisation tables are saved in its place (a FIFO holds nothing to keep).
        if (name.endsWith(QLatin1String("Customization.xml")))
            return;
        // Nothing was written over it; the settings file's place is taken by a new one.
        QString kept = path;
        if (name == QLatin1String("settings.ini")) {
            const QStringList aside = data.entryList({QStringLiteral("settings_*_set-aside.ini")}, QDir::System);
            QCOMPARE(aside.size(), 1);
            kept = data.filePath(aside.first());
        }
        QVERIFY(QFileInfo::exists(kept));
        QVERIFY(!QFileInfo(kept).isFile());
    }
};

VARNIX_TEST_MAIN(TstMainWindowFifos)
#include "tst_mainwindow_fifos.moc"
