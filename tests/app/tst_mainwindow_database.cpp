// A project database that cannot be opened is told to the user with the driver's
// reason, and start-up goes on.

#include "TestMain.h"
#include "app/MySettings.h"
#include "app/mainwindow/MainUI.h"
#include "app/mainwindow/Ui_UI.h"
#include "channels/ChannelSetupTables.h"
#include "lib/MessageCapture.h"

#include "TestUtil.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

class TstMainWindowDatabase : public QObject
{
    Q_OBJECT

private slots:
    void unopenableDatabaseIsShown()
    {
        TestUtil::TemporaryHome home;
        MySettings& settings = MySettings::instance();
        // A folder where the database file should be cannot be opened as one.
        QVERIFY(QDir(settings.settingsDir).mkpath("projects2.db/blocked"));
        MessageCapture capture;
        {
            MainUI window;
            QVERIFY(!QSqlDatabase::database(MainUI::databaseConnectionName(), false).isOpen());
            const auto shown = std::find_if(capture.messages().begin(), capture.messages().end(), [](const auto& m) {
                return m.text.startsWith("Cannot open the project database");
            });
            QVERIFY(shown != capture.messages().end());
            // The driver's reason follows the file name.
            QVERIFY(shown->text.section('\n', 1).trimmed().size() > 0);
            QVERIFY(window.form()->tabWidget_main);
        }
        MySettings::destroyInstance();
    }

    // A file that is no database: one message, the file kept, the tables on a new database.
    void damagedDatabaseIsReplaced()
    {
        TestUtil::TemporaryHome home;
        MySettings& settings = MySettings::instance();
        const QString path = settings.settingsDir.filePath("projects2.db");
        const QByteArray garbage = QByteArray("no database here ").repeated(400);
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(garbage);
        }
        MessageCapture capture;
        {
            MainUI window;
            const auto isDatabaseMessage = [](const auto& m) { return m.text.startsWith("The project database"); };
            QCOMPARE(std::count_if(capture.messages().begin(), capture.messages().end(), isDatabaseMessage), 1);
            const QStringList backups = QDir(settings.settingsDir).entryList({"projects2_*_backup.db"});
            QCOMPARE(backups.size(), 1);
            QFile kept(settings.settingsDir.filePath(backups.first()));
            QVERIFY(kept.open(QIODevice::ReadOnly));
            QCOMPARE(kept.readAll(), garbage);
            QSqlQuery query(QSqlDatabase::database(MainUI::databaseConnectionName(), false));
            QVERIFY(query.exec("SELECT count(*) FROM projects2"));
        }
        MySettings::destroyInstance();
    }
};

VARNIX_TEST_MAIN(TstMainWindowDatabase)
#include "tst_mainwindow_database.moc"
