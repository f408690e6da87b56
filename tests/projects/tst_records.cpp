#include "TestMain.h"
#include "TestUtil.h"

#include "LogCapture.h"
#include "ProjectDatabaseFixture.h"

#include "app/MySettings.h"
#include "app/paths/PathSaver.h"
#include "dyno/DynoProjectHook.h"
#include "lib/MessageCapture.h"
#include "lib/Tools.h"
#include "lib/ui/AppColors.h"
#include "projects/AnalyzeRunsHook.h"
#include "projects/ProjectListModel.h"
#include "projects/RunListModel.h"
#include "runs/OpenedRunsManager.h"
#include "runs/RunData.h"
#include "widgets/dialogs/ProjectDeleteDialog.h"
#include "widgets/dialogs/RunDeleteDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <optional>

namespace {

// Runs `answer` on the next modal widget (or popup menu) that appears.
void answerNext(std::function<void(QWidget*)> answer, bool popup = false)
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    auto* tries = new int(0);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, answer, popup] {
        QWidget* w = popup ? QApplication::activePopupWidget() : QApplication::activeModalWidget();
        if (!w && ++*tries < 500)
            return;
        timer->stop();
        timer->deleteLater();
        delete tries;
        if (w)
            answer(w);
    });
    timer->start();
}

void clickButton(QWidget* dialog, QDialogButtonBox::StandardButton which)
{
    if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
        box->button(QMessageBox::StandardButton(which))->click();
        return;
    }
    dialog->findChild<QDialogButtonBox*>()->button(which)->click();
}

// Adds a project with a vehicle id and a creation time; returns its row.
int addProject(const QString& vehicleId, qint64 created = 0)
{
    const int row = projectListModel->newProject();
    projectListModel->setDataRawByRowAndId(row, ProjectField_vehicleId, vehicleId);
    if (created)
        projectListModel->setDataRawByRowAndId(row, ProjectField_creationTimestamp, created);
    return row;
}

int projectId(int row)
{
    return projectListModel->dataRawByRowAndId(row, ProjectField_id).toInt();
}

QString scalar(const QString& statement)
{
    QSqlQuery q(QSqlDatabase::database(ProjectDatabaseFixture::connectionName(), false));
    if (!q.exec(statement) || !q.next())
        return QStringLiteral("<none>");
    return q.value(0).toString();
}

} // namespace

class TstRecords : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { AppColors::init(false); }

    void activeProject()
    {
        ProjectDatabaseFixture db;
        db.buildModels();
        const int row = addProject(QStringLiteral("A"));
        QSignalSpy changed(projectListModel, &ProjectListModel::signal_activeProjectChanged);
        projectListModel->slot_setCurrentProjectById(projectId(row));
        QCOMPARE(projectListModel->getActiveProjectRow(), row);
        QCOMPARE(projectListModel->getActiveProjectData(ProjectField_vehicleId).toString(), QStringLiteral("A"));
        QCOMPARE(DynoProjectHook::activeProjectData(ProjectField_vehicleId).value_or(QVariant()).toString(),
                 QStringLiteral("A"));
        projectListModel->slot_setCurrentProjectById(12345);
        QCOMPARE(projectListModel->getActiveProjectId(), -1);
        QCOMPARE(projectListModel->getActiveProjectRow(), -1);
        QCOMPARE(changed.size(), 2);
        QVERIFY(!projectListModel->getActiveProjectData(ProjectField_vehicleId).isValid());
        QVERIFY(!DynoProjectHook::activeProjectData(ProjectField_vehicleId).has_value());
        QVERIFY(!projectListModel->setActiveProjectData(ProjectField_mass, 1.0));
        projectListModel->slot_setActiveProjectByRow(row);
        QCOMPARE(projectListModel->getActiveProjectId(), projectId(row));
        QVERIFY(projectListModel->data(projectListModel->index(row, ProjectField_brand), Qt::FontRole)
                    .value<QFont>()
                    .bold());
        QVERIFY(!projectListModel->data(projectListModel->index(row, ProjectField_brand), Qt::BackgroundRole).isNull());
    }

    void activeFieldWritesAnnounceAChange_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("announced");
        QTest::newRow("vehicleId") << int(ProjectField_vehicleId) << QVariant(QStringLiteral("NEW")) << true;
        QTest::newRow("projectName") << int(ProjectField_projectName) << QVariant(QStringLiteral("p")) << true;
        QTest::newRow("mass") << int(ProjectField_mass) << QVariant(900.0) << true;
        QTest::newRow("displacement") << int(ProjectField_displacement) << QVariant(0.002) << true;
        QTest::newRow("cylinderCount") << int(ProjectField_cylinderCount) << QVariant(4) << true;
        QTest::newRow("engineInertia") << int(ProjectField_engineInertia) << QVariant(0.1) << true;
        QTest::newRow("drivetrainInertia") << int(ProjectField_drivetrainInertia) << QVariant(0.2) << true;
        QTest::newRow("lossFromLoadFactor") << int(ProjectField_lossFromLoadFactor) << QVariant(0.05) << true;
        QTest::newRow("customerName") << int(ProjectField_customerName) << QVariant(QStringLiteral("c")) << false;
    }

    void activeFieldWritesAnnounceAChange()
    {
        QFETCH(int, field);
        QFETCH(QVariant, value);
        QFETCH(bool, announced);
        ProjectDatabaseFixture db;
        db.buildModels();
        const int row = addProject(QStringLiteral("A"));
        projectListModel->slot_setActiveProjectByRow(row);
        QSignalSpy changed(projectListModel, &ProjectListModel::signal_activeProjectChanged);
        QSignalSpy data(projectListModel, &ProjectListModel::signal_projectDataChanged);
        QVERIFY(projectListModel->setActiveProjectData(ProjectListFieldId(field), value));
        QCOMPARE(changed.size(), announced ? 1 : 0);
        QCOMPARE(data.size(), 1);
        QCOMPARE(data.at(0).at(0).toInt(), projectId(row));
    }

    void newProjectTakesDefaults()
    {
        ProjectDatabaseFixture db;
        db.buildModels();
        QSignalSpy created(projectListModel, &ProjectListModel::signal_newProjectCreated);
        QSignalSpy ready(projectListModel, &ProjectListModel::signal_newProjectRowReady);
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        const int row = projectListModel->newProject();
        QCOMPARE(row, 0);
        QCOMPARE(created.size(), 1);
        QCOMPARE(ready.size(), 1);
        QCOMPARE(projectListModel->dataRawByRowAndId(row, ProjectField_wheelDiameter).toDouble(), 0.6);
        QCOMPARE(projectListModel->dataRawByRowAndId(row, ProjectField_gearboxType).toInt(), 4);
        // Milliseconds, like the run files.
        QVERIFY(projectListModel->dataRawByRowAndId(row, ProjectField_creationTimestamp).toLongLong() >= before);
        QVERIFY(!projectListModel->dataRawByRowAndId(row, ProjectField_runCount).isValid());
    }

    void failedInsertReportsNoRow()
    {
        ProjectDatabaseFixture db;
        db.buildModels();
        addProject(QStringLiteral("KEEP"));
        // A trigger stands for any insert failure.
        QVERIFY(db.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON projects2 BEGIN "
                                       "SELECT RAISE(ABORT, 'refused'); END")));
        LogCapture log;
        QCOMPARE(projectListModel->newProject(), -1);
        QVERIFY(log.contains({"insert query failed", "refused"}));
        QCOMPARE(projectListModel->duplicateProject({0}), -1);
        QCOMPARE(projectListModel->dataRawByRowAndId(0, ProjectField_vehicleId).toString(), QStringLiteral("KEEP"));
        QCOMPARE(projectListModel->rowCount(), 1);
    }

    void deleteQuestionLists_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("21 listed") << 21;
        QTest::newRow("22 cut") << 22;
    }

    void deleteQuestionLists()
    {
        QFETCH(int, count);
        ProjectDatabaseFixture db;
        db.buildModels();
        QList<int> rows;
        for (int i = 0; i < count; ++i)
            rows << addProject(QStringLiteral("V%1").arg(i), 1700000000000LL + i * 1000);
        const QStringList lines = projectListModel->deleteQuestion(rows).split('\n');
        QCOMPARE(lines.first(), QStringLiteral("Are you sure you want to delete projects:"));
        QCOMPARE(lines.at(1), timestampToString(1700000000000LL) + QStringLiteral(" \"V0\""));
        QCOMPARE(lines.at(21), timestampToString(1700000020000LL) + QStringLiteral(" \"V20\""));
        if (count == 21) {
            QCOMPARE(lines.size(), 22);
        } else {
            QCOMPARE(lines.size(), 23);
            QCOMPARE(lines.last(), QStringLiteral(" and more... Total: 22"));
        }
    }

    void deleteProjects_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::addColumn<bool>("deleteFiles");
        QTest::newRow("cancelled") << false << true;
        QTest::newRow("rows only") << true << false;
        QTest::newRow("with files") << true << true;
    }

    void deleteProjects()
    {
        QFETCH(bool, accept);
        QFETCH(bool, deleteFiles);
        ProjectDatabaseFixture db;
        db.buildModels();
        const int keep = addProject(QStringLiteral("KEEP"));
        const int gone = addProject(QStringLiteral("GONE"));
        const int goneId = projectId(gone);
        runListModel->showProjectRuns(goneId);
        const QString inside = db.makeRun(QStringLiteral("inside.h5"));
        QVERIFY(runListModel->addRunFile(inside) >= 0);
        // A stored path that is a link must never be followed.
        QTemporaryDir elsewhere;
        const QString target = db.makeRun(elsewhere.filePath(QStringLiteral("target.h5")));
        const QString link = db.runsFolder() + QStringLiteral("/link.h5");
        QVERIFY(QFile::link(target, link));
        QSqlQuery add(db.database());
        add.prepare(QStringLiteral("insert into runs2 (projectId, filename) values (?, ?)"));
        add.addBindValue(goneId);
        add.addBindValue(link);
        QVERIFY(add.exec());
        projectListModel->slot_setActiveProjectByRow(gone);
        QStringList closed;
        AnalyzeRunsHook::hooks().isRunLoaded.set([](const QString&) { return true; });
        AnalyzeRunsHook::hooks().closeRun.set([&closed](const QString& f) { closed << f; });

        MessageCapture messages;
        QString question;
        answerNext([&](QWidget* w) {
            auto* dialog = qobject_cast<ProjectDeleteDialog*>(w);
            QVERIFY(dialog);
            question = dialog->message();
            dialog->deleteFilesCheckBox->setChecked(deleteFiles);
            clickButton(dialog, accept ? QDialogButtonBox::Yes : QDialogButtonBox::No);
        });
        const bool cancelled = projectListModel->deleteProjects({gone});
        AnalyzeRunsHook::hooks().isRunLoaded.reset();
        AnalyzeRunsHook::hooks().closeRun.reset();
        QVERIFY(question.contains(QStringLiteral("\"GONE\"")));
        QCOMPARE(cancelled, !accept);
        if (!accept) {
            QCOMPARE(projectListModel->rowCount(), 2);
            QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM runs2")), QStringLiteral("2"));
            QCOMPARE(projectListModel->getActiveProjectRow(), gone);
            QVERIFY(closed.isEmpty());
            QVERIFY(QFileInfo::exists(inside));
            return;
        }
        QCOMPARE(projectListModel->rowCount(), 1);
        QCOMPARE(projectListModel->dataRawByRowAndId(keep, ProjectField_vehicleId).toString(), QStringLiteral("KEEP"));
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM runs2")), QStringLiteral("0"));
        QCOMPARE(projectListModel->getActiveProjectId(), -1);
        QCOMPARE(closed, QStringList({inside, link}));
        QCOMPARE(QFileInfo::exists(inside), !deleteFiles);
        // The link and what it points to stay; the refusal is reported at once.
        QVERIFY(QFileInfo(link).isSymLink());
        QVERIFY(QFileInfo::exists(target));
        QCOMPARE(messages.errorCount(), deleteFiles ? 1 : 0);
        if (deleteFiles)
            QVERIFY(messages.lastText().contains(link));
    }

    void duplicateCopiesTheProjectButNotItsRuns()
    {
        ProjectDatabaseFixture db;
        db.buildModels();
        const int source = addProject(QStringLiteral("SRC"), 1600000000000LL);
        ProjectListModel* m = projectListModel;
        m->setDataRawByRowAndId(source, ProjectField_brand, QStringLiteral("Acme"));
        m->setDataRawByRowAndId(source, ProjectField_mass, 1500.0);
        m->setDataRawByRowAndId(source, ProjectField_runCount, 7);
        m->setDataRawByRowAndId(source, ProjectField_lastRunTimestamp, 1650000000000LL);
        m->setDataRawByRowAndId(source, ProjectField_measuredWheelPower, 90000.0);
        m->setDataRawByRowAndId(source, ProjectField_runDistance, 400.0);
        m->setDataRawByRowAndId(source, ProjectField_obdPidGroups, QStringLiteral("1,2"));
        const int copy = m->duplicateProject({source});
        QCOMPARE(copy, 1);
        QVERIFY(projectId(copy) != projectId(source));
        QVERIFY(m->dataRawByRowAndId(copy, ProjectField_creationTimestamp).toLongLong() > 1600000000000LL);
        for (int id = 0; id < ProjectField_COUNT; ++id) {
            const bool fresh = id == ProjectField_id || id == ProjectField_creationTimestamp
                || id == ProjectField_lastAccessTimestamp || id == ProjectField_lastRunTimestamp
                || id == ProjectField_runCount || id == ProjectField_runDistance
                || (id >= ProjectField_measuredEnginePower && id <= ProjectField_peakEngineSpeed);
            if (fresh && id != ProjectField_id && id != ProjectField_creationTimestamp
                && id != ProjectField_lastAccessTimestamp)
                QVERIFY2(!m->dataRawByRowAndId(copy, id).isValid(), qPrintable(m->getFieldKey(id)));
            else if (!fresh)
                QVERIFY2(m->dataRawByRowAndId(copy, id) == m->dataRawByRowAndId(source, id),
                         qPrintable(m->getFieldKey(id)));
        }
    }

    void statisticsAreCoalesced()
    {
        ProjectDatabaseFixture db;
        db.buildModels();
        const int row = addProject(QStringLiteral("S"));
        const int id = projectId(row);
        const int empty = projectId(addProject(QStringLiteral("E")));
        QSqlQuery add(db.database());
        add.prepare(QStringLiteral("insert into runs2 (projectId, filename, creationTimestamp, measuredEnginePower, "
                                   "measuredEnginePowerRPM, measuredWheelPower, measuredWheelPowerRPM, peakRoadSpeed, "
                                   "distance) values (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        const QList<QVariantList> runs = {
            {id, "a", 1000LL, 50000.0, 500.0, 40000.0, 400.0, 30.0, 100.0},
            // A tie keeps the earlier run's engine speed; NaN never wins.
            {id, "b", 3000LL, 50000.0, 900.0, qQNaN(), 999.0, 20.0, 50.0},
            {id, "c", 2000LL, 10000.0, 100.0, 45000.0, 450.0, qQNaN(), qQNaN()},
        };
        for (const QVariantList& r : runs) {
            for (const QVariant& v : r)
                add.addBindValue(v);
            QVERIFY(add.exec());
        }
        QTimer* timer = projectListModel->getStatsTimer();
        const int delay = ProjectListModel::StatsDelayMs;
        // No update before the second request, however long the machine stalls.
        std::optional<QSignalBlocker> held(std::in_place, timer);
        projectListModel->requestProjectStatsUpdate(id);
        projectListModel->requestProjectStatsUpdate(empty);
        QVERIFY(timer->isActive());
        // Part of the delay passes first.
        QTRY_VERIFY(!timer->isActive() || timer->remainingTime() < delay / 2);
        QElapsedTimer sinceSecond;
        sinceSecond.start();
        projectListModel->requestProjectStatsUpdate(id);
        const int remaining = timer->remainingTime();
        // The second request starts the whole delay again (a coarse timer may be 5 % off).
        QVERIFY2(remaining >= delay * 9 / 10 - sinceSecond.elapsed(), qPrintable(QString::number(remaining)));
        held.reset();
        QCOMPARE(projectListModel->getPendingStatsProjectIds(), QList<int>({id, empty}));
        QVERIFY(!projectListModel->dataRawByRowAndId(row, ProjectField_runCount).isValid());
        QTRY_COMPARE_WITH_TIMEOUT(projectListModel->dataRawByRowAndId(row, ProjectField_runCount).toInt(), 3,
                                  TestUtil::hangBoundMs(20 * 2 * delay));
        // Not before the delay counted from the second request.
        QVERIFY2(sinceSecond.elapsed() >= delay * 9 / 10, qPrintable(QString::number(sinceSecond.elapsed())));
        ProjectListModel* m = projectListModel;
        QCOMPARE(m->dataRawByRowAndId(row, ProjectField_lastRunTimestamp).toLongLong(), 3000LL);
        QCOMPARE(m->dataRawByRowAndId(row, ProjectField_measuredEnginePower).toDouble(), 50000.0);
        QCOMPARE(m->dataRawByRowAndId(row, ProjectField_measuredEnginePowerRPM).toDouble(), 500.0);
        QCOMPARE(m->dataRawByRowAndId(row, ProjectField_measuredWheelPower).toDouble(), 45000.0);
        QCOMPARE(m->dataRawByRowAndId(row, ProjectField_measuredWheelPowerRPM).toDouble(), 450.0);
        QCOMPARE(m->dataRawByRowAndId(row, ProjectField_peakRoadSpeed).toDouble(), 30.0);
        QCOMPARE(m->dataRawByRowAndId(row, ProjectField_runDistance).toDouble(), 150.0);
        const int emptyRow = m->getRowByProjectId(empty);
        QCOMPARE(m->dataRawByRowAndId(emptyRow, ProjectField_runCount).toInt(), 0);
        QCOMPARE(m->data(m->index(emptyRow, ProjectField_lastRunTimestamp)).toString(), QStringLiteral("0"));
        QVERIFY(m->getPendingStatsProjectIds().isEmpty());
    }

    void essentialFields_data()
    {
        QTest::addColumn<int>("dynoType");
        QTest::addColumn<bool>("slip");
        QTest::addColumn<double>("coefficient");
        QTest::addColumn<int>("fuel");
        QTest::addColumn<QList<int>>("fields");
        const QList<int> roller{ProjectField_engineInertia, ProjectField_drivetrainInertia,
                                ProjectField_lossFromLoadFactor, ProjectField_displacement, ProjectField_cylinderCount};
        QTest::newRow("engine dyno") << 0 << true << 1.0 << 0 << QList<int>();
        QTest::newRow("roller") << 1 << false << 1.0 << 0 << roller;
        QTest::newRow("roller, slip, coefficient 0") << 1 << true << 0.0 << 0 << roller;
        QTest::newRow("roller, slip") << 1 << true << 0.5 << 0 << (QList<int>(roller) << ProjectField_mass);
        QTest::newRow("roller, electric")
            << 1 << false << 0.0 << 7
            << QList<int>{ProjectField_engineInertia, ProjectField_drivetrainInertia, ProjectField_lossFromLoadFactor};
        QTest::newRow("hub") << 2 << true << 0.5 << 2
                             << QList<int>{ProjectField_engineInertia, ProjectField_lossFromLoadFactor,
                                           ProjectField_displacement, ProjectField_cylinderCount};
        QTest::newRow("hub, electric") << 2 << false << 0.0 << 7
                                       << QList<int>{ProjectField_engineInertia, ProjectField_lossFromLoadFactor};
    }

    void essentialFields()
    {
        QFETCH(int, dynoType);
        QFETCH(bool, slip);
        QFETCH(double, coefficient);
        QFETCH(int, fuel);
        QFETCH(QList<int>, fields);
        QList<int> ids;
        for (ProjectListFieldId id : ProjectListModel::essentialFieldsFor(dynoType, slip, coefficient, fuel))
            ids << int(id);
        QCOMPARE(ids, fields);
    }

    void keys()
    {
        ProjectDatabaseFixture db;
        db.buildModels();
        ProjectListModel* m = projectListModel;
        m->slot_keyEvent({}, Qt::Key_N);
        QCOMPARE(m->rowCount(), 1);
        m->slot_keyEvent({0}, Qt::Key_Enter);
        QCOMPARE(m->getActiveProjectRow(), -1);
        m->slot_keyEvent({0}, Qt::Key_Return);
        QCOMPARE(m->getActiveProjectRow(), 0);
        answerNext([](QWidget* w) { clickButton(w, QDialogButtonBox::Yes); });
        m->slot_keyEvent({0}, Qt::Key_Delete);
        QCOMPARE(m->rowCount(), 0);
    }

    void contextMenu()
    {
        ProjectDatabaseFixture db;
        db.buildModels();
        ProjectListModel* m = projectListModel;
        addProject(QStringLiteral("A"));
        m->descriptor(ProjectField_brand)->hiddenInTable = true;
        QStringList texts;
        QStringList restore;
        answerNext(
            [&](QWidget* w) {
                auto* menu = qobject_cast<QMenu*>(w);
                for (QAction* a : menu->actions()) {
                    texts << a->text();
                    if (a->menu())
                        for (QAction* r : a->menu()->actions())
                            restore << r->text();
                }
                menu->close();
            },
            true);
        m->slot_contextMenuEvent({0}, ProjectField_mass, QPoint(10, 10));
        QCOMPARE(texts,
                 QStringList({"New project    -  N", "Delete project -  DEL", "Duplicate project",
                              "Create projects from run files", QString(), "Hide column", "Restore column"}));
        QCOMPARE(restore, QStringList({"Brand"}));

        // The chosen entry acts: hiding a column asks for the configuration to be saved.
        QSignalSpy save(m, &CustomSqlTableModel::signal_requestModelConfigurationSave);
        answerNext(
            [](QWidget* w) {
                auto* menu = qobject_cast<QMenu*>(w);
                for (QAction* a : menu->actions())
                    if (a->text() == QStringLiteral("Hide column"))
                        menu->setActiveAction(a);
                QTest::keyClick(menu, Qt::Key_Return);
            },
            true);
        m->slot_contextMenuEvent({}, ProjectField_mass, QPoint(10, 10));
        QVERIFY(m->descriptor(ProjectField_mass)->hiddenInTable);
        QCOMPARE(save.size(), 1);
    }

    // The column entries both list models put into their menus: the entry
    // chosen acts on its own column, and an entry of the caller's is left alone.
    void columnEntriesActOnTheirColumn()
    {
        ProjectDatabaseFixture db;
        db.buildModels();
        RunListModel* m = runListModel;
        m->descriptor(RunField_comment)->hiddenInTable = true;
        m->descriptor(RunField_ambientTemperature)->hiddenInTable = true;
        QMenu menu;
        QAction* own = menu.addAction(QStringLiteral("own"));
        const CustomSqlTableModel::ColumnActions_t actions = m->addColumnActions(&menu, RunField_peakEngineSpeed);
        QVERIFY(actions.hide);
        QAction* restoreComment = actions.restore.key(RunField_comment);
        QVERIFY(restoreComment);
        QCOMPARE(restoreComment->text(), m->headerData(RunField_comment, Qt::Horizontal).toString());

        QSignalSpy changed(m, &CustomSqlTableModel::signal_descriptorChanged);
        QSignalSpy save(m, &CustomSqlTableModel::signal_requestModelConfigurationSave);
        QVERIFY(!m->applyColumnAction(actions, own));
        QVERIFY(!m->applyColumnAction(actions, nullptr));
        QCOMPARE(save.size(), 0);

        QVERIFY(m->applyColumnAction(actions, restoreComment));
        QVERIFY(!m->descriptor(RunField_comment)->hiddenInTable);
        QVERIFY(m->descriptor(RunField_ambientTemperature)->hiddenInTable);
        QVERIFY(m->applyColumnAction(actions, actions.hide));
        QVERIFY(m->descriptor(RunField_peakEngineSpeed)->hiddenInTable);
        QCOMPARE(changed.size(), 2);
        QCOMPARE(changed.at(0).at(0).toInt(), int(RunField_comment));
        QCOMPARE(changed.at(1).at(0).toInt(), int(RunField_peakEngineSpeed));
        QCOMPARE(save.size(), 2);
    }

    void descriptionShowsItsFirstLine()
    {
        ProjectDatabaseFixture db;
        db.buildModels();
        ProjectListModel* m = projectListModel;
        const int multi = addProject(QStringLiteral("M"));
        const int single = addProject(QStringLiteral("S"));
        m->setDataRawByRowAndId(multi, ProjectField_description, QStringLiteral("first\nsecond"));
        m->setDataRawByRowAndId(single, ProjectField_description, QStringLiteral("only"));
        QCOMPARE(m->data(m->index(multi, ProjectField_description)).toString(), QStringLiteral("first [...]"));
        QCOMPARE(m->data(m->index(multi, ProjectField_description), Qt::ToolTipRole).toString(),
                 QStringLiteral("first\nsecond"));
        QCOMPARE(m->data(m->index(single, ProjectField_description)).toString(), QStringLiteral("only"));
        QVERIFY(!m->data(m->index(single, ProjectField_description), Qt::ToolTipRole).isValid());
        QCOMPARE(m->data(m->index(single, ProjectField_description), Qt::TextAlignmentRole).toInt(),
                 int(Qt::AlignLeft | Qt::AlignVCenter));
    }

    // ---- run records --------------------------------------------------------------

    void addRunFileWritesItsRecord()
    {
        ProjectDatabaseFixture db;
        db.buildModels();
        const int project = addProject(QStringLiteral("CAR-1"));
        const int id = projectId(project);
        runListModel->showProjectRuns(id);
        const QString path = db.makeRun(QStringLiteral("one.h5"), "first run");
        const int row = runListModel->addRunFile(path);
        QCOMPARE(row, 0);
        RunListModel* m = runListModel;
        QCOMPARE(m->dataRawByRowAndId(row, RunField_filename).toString(), path);
        QCOMPARE(m->dataRawByRowAndId(row, RunField_projectId).toInt(), id);
        QCOMPARE(m->dataRawByRowAndId(row, RunField_comment).toString(), QStringLiteral("first run"));
        QCOMPARE(m->dataRawByRowAndId(row, RunField_creationTimestamp).toLongLong(), 1700000000000LL);
        const int runId = m->dataRawByRowAndId(row, RunField_id).toInt();
        QVERIFY(runId > 0);
        QVERIFY(projectListModel->getPendingStatsProjectIds().contains(id));

        RunData* run = openedRunsManager.openRun(path);
        QCOMPARE(run->getRunInfo(RunField_id).toInt(), runId);
        QCOMPARE(run->getProjectInfo(ProjectField_vehicleId).toString(), QStringLiteral("CAR-1"));

        bool h5py = false;
        const QString storedId = ProjectDatabaseFixture::readWithH5py(path, QStringLiteral("/runInfo/id"), &h5py);
        if (h5py) {
            openedRunsManager.closeAllRuns();
            QCOMPARE(ProjectDatabaseFixture::readWithH5py(path, QStringLiteral("/runInfo/id"), &h5py).toInt(), runId);
            QCOMPARE(ProjectDatabaseFixture::readWithH5py(path, QStringLiteral("/runInfo/projectId"), &h5py).toInt(),
                     id);
            QCOMPARE(ProjectDatabaseFixture::readWithH5py(path, QStringLiteral("/runInfo/filename"), &h5py), path);
            QCOMPARE(ProjectDatabaseFixture::readWithH5py(path, QStringLiteral("/projectInfo/vehicleId"), &h5py),
                     QStringLiteral("CAR-1"));
        }
        Q_UNUSED(storedId)

        // The same path again: refused, the file untouched.
        const QDateTime modified = QFileInfo(path).lastModified();
        MessageCapture messages;
        QCOMPARE(runListModel->addRunFile(path), -1);
        QCOMPARE(messages.lastText(),
                 QStringLiteral("File already added exist in project database\n%1\n%2").arg(path).arg(id));
        QCOMPARE(QFileInfo(path).lastModified(), modified);
        QCOMPARE(runListModel->rowCount(), 1);
    }

    // ---- run files that cannot be added ------------------------------------------------

    void refusedRunFileChangesNothing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("cause");
        const QString unreadable = QStringLiteral("Error reading run info from file");
        const QString unwritable = QStringLiteral("Run file cannot be written");
        QTest::newRow("missing") << "missing" << unreadable << "the file does not exist";
        QTest::newRow("text named .h5") << "text" << unreadable << "Not an HDF5 file";
        QTest::newRow("truncated") << "truncated" << unreadable << "File has been truncated";
        QTest::newRow("HDF5 but no run") << "foreign" << unreadable << "not a run file";
        // The mode bits mark it read-only, also for root, whom the system lets write.
        QTest::newRow("mode 0444") << "readonly" << unwritable << "the file is read-only";
        // Open for writing fails whoever runs the test: another reader holds it.
        QTest::newRow("held by a reader") << "held" << unwritable << "cannot be opened for writing";
    }

    void refusedRunFileChangesNothing()
    {
        QFETCH(QString, kind);
        QFETCH(QString, heading);
        QFETCH(QString, cause);
        ProjectDatabaseFixture db;
        db.buildModels();
        runListModel->showProjectRuns(projectId(addProject(QStringLiteral("CAR-1"))));
        const QString path = db.runsFolder() + QStringLiteral("/refused.h5");
        if (kind == "text") {
            QFile text(path);
            QVERIFY(text.open(QIODevice::WriteOnly));
            text.write("not a run\n");
        } else if (kind == "truncated") {
            db.makeRun(path);
            QFile run(path);
            QVERIFY(run.resize(run.size() / 2));
        } else if (kind == "foreign") {
            RunFileFixture other(path);
            other.writeText("/", "something", "else");
        } else if (kind != "missing") {
            db.makeRun(path);
            if (kind == "readonly")
                QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        }
        const hid_t holder = kind == "held" ? H5Fopen(path.toUtf8().constData(), H5F_ACC_RDONLY, H5P_DEFAULT) : -1;
        QFile original(path);
        const QByteArray before = original.open(QIODevice::ReadOnly) ? original.readAll() : QByteArray();
        original.close();
        const int projects = projectListModel->rowCount();

        MessageCapture messages;
        QCOMPARE(runListModel->addRunFile(path), -1);
        QCOMPARE(messages.errorCount(), 1);
        const QString text = messages.lastText();
        QVERIFY2(text.startsWith(QStringLiteral("%1\n%2\n").arg(heading, path)), qPrintable(text));
        QVERIFY2(text.contains(cause), qPrintable(text));
        QCOMPARE(runListModel->rowCount(), 0);

        // "Create projects from run files" makes no project of it, and one of a good file beside it.
        if (kind != "missing") {
            const QString good = db.makeRun(QStringLiteral("good.h5"));
            QStringList picked = {QFileInfo(path).fileName()};
            const PathSaver::FileDialogRunner previous
                = PathSaver::setFileDialogRunner([&db, &picked](QFileDialog& dialog) {
                      dialog.setDirectory(db.runsFolder());
                      QStringList quoted;
                      for (const QString& name : std::as_const(picked))
                          quoted << QLatin1Char('"') + name + QLatin1Char('"');
                      dialog.selectFile(quoted.join(QLatin1Char(' ')));
                      return int(QDialog::Accepted);
                  });
            projectListModel->createProjectsFromRunFiles();
            QCOMPARE(messages.errorCount(), 2);
            QVERIFY2(messages.lastText().contains(cause), qPrintable(messages.lastText()));
            QCOMPARE(projectListModel->rowCount(), projects);

            picked << QFileInfo(good).fileName();
            projectListModel->createProjectsFromRunFiles();
            PathSaver::setFileDialogRunner(previous);
            QCOMPARE(messages.errorCount(), 3);
            QCOMPARE(projectListModel->rowCount(), projects + 1);
            QCOMPARE(db.sqlite3(QStringLiteral("SELECT filename FROM runs2")).trimmed(), good);
        }
        if (holder >= 0)
            H5Fclose(holder);
        openedRunsManager.closeAllRuns();
        QFile after(path);
        QCOMPARE(after.open(QIODevice::ReadOnly) ? after.readAll() : QByteArray(), before);
    }

    void newProjectOnAFullDatabaseIsShown()
    {
        ProjectDatabaseFixture db;
        db.buildModels();
        addProject(QStringLiteral("FIRST"));
        // The database file cannot grow any more, as on a full disk.
        QVERIFY(ProjectDatabaseFixture::exec(QStringLiteral("PRAGMA max_page_count = 1")));
        MessageCapture messages;
        int added = 0;
        while (added < 200 && projectListModel->newProject() >= 0)
            ++added;
        QVERIFY(added < 200);
        QCOMPARE(messages.errorCount(), 1);
        QVERIFY2(messages.lastText().contains(db.databasePath()), qPrintable(messages.lastText()));
        QVERIFY2(messages.lastText().contains(QStringLiteral("full")), qPrintable(messages.lastText()));
        QCOMPARE(projectListModel->rowCount(), 1 + added);
        QVERIFY(ProjectDatabaseFixture::exec(QStringLiteral("PRAGMA max_page_count = 1073741823")));
    }

    void addRunFileWithoutProjectKeepsItsProjectInfo()
    {
        ProjectDatabaseFixture db;
        db.buildModels();
        addProject(QStringLiteral("OTHER"));
        const QString path = db.makeRun(QStringLiteral("loose.h5"));
        const int row = runListModel->addRunFile(path);
        QVERIFY(row >= 0);
        QCOMPARE(runListModel->dataRawByRowAndId(row, RunField_projectId).toInt(), RunListModel::NoProjectShown);
        QCOMPARE(openedRunsManager.openRun(path)->getProjectInfo(ProjectField_vehicleId).toString(),
                 QStringLiteral("FROM-FILE"));
    }

    void removeQuestionLists_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("21 listed") << 21;
        QTest::newRow("25 cut") << 25;
    }

    void removeQuestionLists()
    {
        QFETCH(int, count);
        ProjectDatabaseFixture db;
        db.buildModels();
        for (int i = 0; i < count; ++i)
            QVERIFY(db.exec(QStringLiteral("insert into runs2 (projectId, filename, creationTimestamp, comment) "
                                           "values (1, 'f%1', %2, 'c%1')")
                                .arg(i)
                                .arg(1700000000000LL + i * 1000)));
        runListModel->showProjectRuns(1);
        QList<int> rows;
        for (int i = 0; i < count; ++i)
            rows << i;
        const QStringList lines = runListModel->removeQuestion(rows).split('\n');
        QCOMPARE(lines.first(), QStringLiteral("Are you sure you want to remove from database runs:"));
        QCOMPARE(lines.at(21), timestampToString(1700000020000LL) + QStringLiteral(" \"c20\""));
        QCOMPARE(lines.size(), count == 21 ? 22 : 23);
        if (count == 25)
            QCOMPARE(lines.last(), QStringLiteral(" and more... Total: 25"));
    }

    void removeRuns()
    {
        ProjectDatabaseFixture db;
        db.buildModels();
        const int id = projectId(addProject(QStringLiteral("R")));
        runListModel->showProjectRuns(id);
        const QString a = db.makeRun(QStringLiteral("a.h5"));
        const QString b = db.makeRun(QStringLiteral("b.h5"));
        QVERIFY(runListModel->addRunFile(a) >= 0);
        QVERIFY(runListModel->addRunFile(b) >= 0);
        answerNext([](QWidget* w) {
            auto* dialog = qobject_cast<RunDeleteDialog*>(w);
            dialog->deleteFilesCheckBox->setChecked(true);
            clickButton(dialog, QDialogButtonBox::Yes);
        });
        QVERIFY(!runListModel->removeRuns({0}));
        QCOMPARE(runListModel->rowCount(), 1);
        QCOMPARE(runListModel->dataRawByRowAndId(0, RunField_filename).toString(), b);
        QVERIFY(!QFileInfo::exists(a));
        QVERIFY(QFileInfo::exists(b));
        QVERIFY(projectListModel->getPendingStatsProjectIds().contains(id));
    }

    void deleteRunFiles()
    {
        ProjectDatabaseFixture db;
        db.buildModels();
        const QString path = db.makeRun(QStringLiteral("old.h5"));
        QSqlQuery add(db.database());
        add.prepare(QStringLiteral("insert into runs2 (projectId, filename) values (1, ?)"));
        add.addBindValue(QDir::homePath() + QStringLiteral("/.varnix/runs/old.h5"));
        QVERIFY(add.exec());

        QCOMPARE(RunListModel::deleteFilesQuestion({QStringLiteral("old.h5")}),
                 QStringLiteral("Do you want to delete following files?\n\nold.h5"));
        // Names only: anything reaching out of the runs folder is refused unasked.
        LogCapture log;
        QVERIFY(runListModel->deleteRunFiles({QStringLiteral("../settings.ini"), QStringLiteral("/etc/hostname")}));
        QVERIFY(log.contains({"refused"}));

        QString asked;
        answerNext([&asked](QWidget* w) {
            asked = qobject_cast<QMessageBox*>(w)->text();
            clickButton(w, QDialogButtonBox::Yes);
        });
        QVERIFY(!runListModel->deleteRunFiles({QStringLiteral("old.h5")}));
        QCOMPARE(asked, QStringLiteral("Do you want to delete following files?\n\nold.h5"));
        QVERIFY(!QFileInfo::exists(path));
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM runs2")), QStringLiteral("0"));
    }

    void runChangesReachTheirRow()
    {
        ProjectDatabaseFixture db;
        db.buildModels();
        const int id = projectId(addProject(QStringLiteral("P")));
        runListModel->showProjectRuns(id);
        const QString path = db.makeRun(QStringLiteral("live.h5"));
        const int row = runListModel->addRunFile(path);
        // The project statistics the add asked for have been made.
        QTRY_VERIFY_WITH_TIMEOUT(projectListModel->getPendingStatsProjectIds().isEmpty(), 20000);
        RunData* run = openedRunsManager.openRun(path);

        QVERIFY(run->setRunInfo(RunField_comment, QStringLiteral("changed in run")) == 0);
        QCOMPARE(scalar(QStringLiteral("SELECT comment FROM runs2")), QStringLiteral("changed in run"));
        QCOMPARE(runListModel->data(runListModel->index(row, RunField_comment)).toString(),
                 QStringLiteral("changed in run"));

        // The value the row already holds: no statement.
        const qint64 before = ProjectDatabaseFixture::totalChanges();
        runListModel->slot_runInfoChanged(path, RunField_comment, QStringLiteral("changed in run"));
        QCOMPARE(ProjectDatabaseFixture::totalChanges(), before);

        QVERIFY(projectListModel->getPendingStatsProjectIds().isEmpty());
        run->setRunInfo(RunField_measuredWheelPower, 12345.0);
        QCOMPARE(projectListModel->getPendingStatsProjectIds(), QList<int>({id}));
    }

    void tableEditsReachTheRunFile()
    {
        ProjectDatabaseFixture db;
        db.buildModels();
        const int project = addProject(QStringLiteral("BEFORE"));
        const int id = projectId(project);
        runListModel->showProjectRuns(id);
        const QString path = db.makeRun(QStringLiteral("edit.h5"));
        const int row = runListModel->addRunFile(path);
        QVERIFY(runListModel->setDataRawByRowAndId(row, RunField_comment, QStringLiteral("from table")));
        QVERIFY(projectListModel->setDataRawByRowAndId(project, ProjectField_vehicleId, QStringLiteral("AFTER")));
        RunData* run = openedRunsManager.openRun(path);
        QCOMPARE(run->getRunInfo(RunField_comment).toString(), QStringLiteral("from table"));
        QCOMPARE(run->getProjectInfo(ProjectField_vehicleId).toString(), QStringLiteral("AFTER"));
        QCOMPARE(scalar(QStringLiteral("SELECT comment FROM runs2")), QStringLiteral("from table"));

        bool h5py = false;
        ProjectDatabaseFixture::readWithH5py(path, QStringLiteral("/runInfo/comment"), &h5py);
        if (!h5py)
            VARNIX_MISSING_TOOL("python3-h5py is missing");
        openedRunsManager.closeAllRuns();
        QCOMPARE(ProjectDatabaseFixture::readWithH5py(path, QStringLiteral("/runInfo/comment"), &h5py),
                 QStringLiteral("from table"));
        QCOMPARE(ProjectDatabaseFixture::readWithH5py(path, QStringLiteral("/projectInfo/vehicleId"), &h5py),
                 QStringLiteral("AFTER"));
    }

    void refusedRunFileWriteKeepsTheCell()
    {
        ProjectDatabaseFixture db;
        db.buildModels();
        const QString path = db.makeRun(QStringLiteral("locked.h5"), "kept");
        QSqlQuery add(db.database());
        add.prepare(QStringLiteral("insert into runs2 (projectId, filename, comment) values (1, ?, 'kept')"));
        add.addBindValue(path);
        QVERIFY(add.exec());
        runListModel->showProjectRuns(1);

        // Root ignores file modes; a reader in another process holds HDF5's file lock instead.
        const QString python = QStringLiteral("/usr/bin/python3");
        QProcess holder;
        holder.start(python,
                     {QStringLiteral("-c"),
                      QStringLiteral("import sys, h5py, time\nf = h5py.File(sys.argv[1], 'r')\n"
                                     "print('ready', flush=True)\ntime.sleep(30)\n"),
                      path});
        if (!holder.waitForReadyRead(10000) || !holder.readAll().contains("ready")) {
            holder.kill();
            holder.waitForFinished();
            VARNIX_MISSING_TOOL("no h5py reader to hold the file");
        }
        MessageCapture messages;
        const bool written = runListModel->setDataRawByRowAndId(0, RunField_comment, QStringLiteral("lost"));
        holder.kill();
        holder.waitForFinished();
        QVERIFY(!written);
        QCOMPARE(runListModel->dataRawByRowAndId(0, RunField_comment).toString(), QStringLiteral("kept"));
        QCOMPARE(scalar(QStringLiteral("SELECT comment FROM runs2")), QStringLiteral("kept"));

        // A run file that is gone: nothing changes either.
        QVERIFY(db.exec(QStringLiteral("insert into runs2 (projectId, filename) values (1, '/nowhere/x.h5')")));
        runListModel->select();
        LogCapture log;
        QVERIFY(!runListModel->setDataRawByRowAndId(1, RunField_comment, QStringLiteral("x")));
        QVERIFY(log.contains({"Save run info in file: Run file not available /nowhere/x.h5"}));
    }
};

VARNIX_TEST_MAIN(TstRecords)
#include "tst_records.moc"
