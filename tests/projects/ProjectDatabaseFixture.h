#pragma once
// Header only: the test program links the runs fixtures, a support library would not.
// A project database in a temporary home: the settings store, units and
// enumeration texts, the "projects2.db" connection, the two table models as
// the main window builds them, and run files written with RunFileFixture.

#include "TestUtil.h"
#include "RunFileFixture.h"
#include "app/MySettings.h"
#include "lib/Units.h"
#include "projects/ProjectListModel.h"
#include "projects/ProjectsModule.h"
#include "projects/RunListModel.h"
#include "runs/OpenedRunsManager.h"
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <memory>

class ProjectDatabaseFixture
{
public:
    ProjectDatabaseFixture();
    ~ProjectDatabaseFixture();

    static QString connectionName() { return QStringLiteral("projects2.db"); }
    QSqlDatabase database() const;
    QString databasePath() const;
    QString runsFolder() const;

    // Builds ProjectListModel, then RunListModel, and installs the module hooks.
    void buildModels();
    void destroyModels();

    // Runs a statement, failing the test on error.
    static bool exec(const QString& statement);
    // Total rows changed on the connection so far.
    static qint64 totalChanges();
    // Output of the sqlite3 command-line tool on the database file.
    QString sqlite3(const QString& statement) const;

    // A minimal run file in the runs folder (or at an absolute path) with a comment.
    QString makeRun(const QString& name, const QByteArray& comment = "stored");

    // Reads a dataset of a run file with h5py; empty with `available` false when
    // python3-h5py is missing.
    static QString readWithH5py(const QString& file, const QString& dataset, bool* available);

private:
    std::unique_ptr<TestUtil::TemporaryHome> home;
};

inline ProjectDatabaseFixture::ProjectDatabaseFixture()
    : home(std::make_unique<TestUtil::TemporaryHome>())
{
    if (!Units::isInitialized())
        Units::init();
    MySettings& settings = MySettings::instance();
    settings.initEnumTexts();
    QDir().mkpath(settings.runsDir.absolutePath());
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName());
    db.setDatabaseName(databasePath());
    if (!db.open())
        qWarning() << "cannot open" << databasePath() << db.lastError().text();
}

inline ProjectDatabaseFixture::~ProjectDatabaseFixture()
{
    destroyModels();
    openedRunsManager.closeAllRuns();
    {
        QSqlDatabase db = QSqlDatabase::database(connectionName(), false);
        if (db.isValid())
            db.close();
    }
    QSqlDatabase::removeDatabase(connectionName());
    MySettings::destroyInstance();
}

inline QSqlDatabase ProjectDatabaseFixture::database() const
{
    return QSqlDatabase::database(connectionName(), false);
}

inline QString ProjectDatabaseFixture::databasePath() const
{
    return MySettings::instance().settingsDir.filePath(QStringLiteral("projects2.db"));
}

inline QString ProjectDatabaseFixture::runsFolder() const
{
    return MySettings::instance().runsDir.absolutePath();
}

inline void ProjectDatabaseFixture::buildModels()
{
    destroyModels();
    projectListModel = new ProjectListModel(nullptr, database());
    runListModel = new RunListModel(nullptr, database());
    ProjectsModule::install();
}

inline void ProjectDatabaseFixture::destroyModels()
{
    delete runListModel;
    delete projectListModel;
    runListModel = nullptr;
    projectListModel = nullptr;
}

inline bool ProjectDatabaseFixture::exec(const QString& statement)
{
    QSqlQuery query(QSqlDatabase::database(connectionName(), false));
    if (!query.exec(statement)) {
        qWarning() << statement << query.lastError().text();
        return false;
    }
    return true;
}

inline qint64 ProjectDatabaseFixture::totalChanges()
{
    QSqlQuery query(QSqlDatabase::database(connectionName(), false));
    if (!query.exec(QStringLiteral("SELECT total_changes()")) || !query.next())
        return -1;
    return query.value(0).toLongLong();
}

inline QString ProjectDatabaseFixture::sqlite3(const QString& statement) const
{
    QProcess process;
    process.start(QStringLiteral("sqlite3"), {databasePath(), statement});
    if (!process.waitForFinished(10000))
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

inline QString ProjectDatabaseFixture::makeRun(const QString& name, const QByteArray& comment)
{
    const QString path = QDir::isAbsolutePath(name) ? name : MySettings::instance().runsDir.absoluteFilePath(name);
    RunFileFixture f(path);
    f.writeMinimalRun();
    f.writeText("/runInfo", "comment", comment);
    f.writeDouble("/runInfo", "measuredEnginePower", 50000.0);
    f.writeText("/projectInfo", "vehicleId", "FROM-FILE");
    f.close();
    return path;
}

inline QString ProjectDatabaseFixture::readWithH5py(const QString& file, const QString& dataset, bool* available)
{
    const QString script
        = qEnvironmentVariable("VARNIX_SOURCE_DIR") + QStringLiteral("/tests/projects/read_h5_dataset.py");
    // The system interpreter carries the distribution's h5py.
    const QString python = QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                             : QStringLiteral("python3");
    QProcess process;
    process.start(python, {script, file, dataset});
    const bool finished = process.waitForFinished(20000);
    *available = finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() != 3;
    if (!finished || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}
