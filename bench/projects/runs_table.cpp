// The run table at 100 000 runs over 1 000 projects, shown in an offscreen
// table view: a column filter up to the end of the repaint, switching the shown
// project up to the repaint, and the query plans of the run list and of the
// lookup by file name (both must use an index). Target: 50 ms; the filter on all
// runs 30 ms (median), the first read of a column after a select 100 ms.
// Repeated steps print the median, best and worst of N passes (first argument,
// default 9); the first read of a column after a select is printed on its own.
//
//   bench_projects_runs_table [N]

#include "app/MySettings.h"
#include "lib/Units.h"
#include "lib/proxy/MultipleSortFilterProxyModel.h"
#include "lib/ui/AppColors.h"
#include "projects/ProjectListModel.h"
#include "projects/AnalyzeRunsHook.h"
#include "projects/ProjectsModule.h"
#include "projects/RunListModel.h"
#include "widgets/sqlview/MySQLTableView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int RunCount = 100000;
constexpr int ProjectCount = 1000;
constexpr double TargetMs = 50.0;

void report(const char* what, double ms)
{
    std::printf("%-40s %9.1f ms  (%.2f x target)\n", what, ms, ms / TargetMs);
}

struct Samples
{
    QList<double> ms;
    void add(double value) { ms.append(value); }
    void report(const char* what)
    {
        std::sort(ms.begin(), ms.end());
        const double median = ms.at(ms.size() / 2);
        std::printf("%-40s %9.1f ms  (%.2f x target), best %.1f, worst %.1f of %d\n", what, median, median / TargetMs,
                    ms.front(), ms.back(), int(ms.size()));
    }
};

// The proxy applies a new column filter on a 1 ms timer; run that step at once
// so the figure is the filtering itself.
void applyFilter(MultipleSortFilterProxyModel* proxy, int column, const QString& text)
{
    proxy->setColumnFilter(column, text);
    QMetaObject::invokeMethod(proxy, "slot_invalidateFilterUpdateAllFiltersEmptyFlag", Qt::DirectConnection);
}

void printPlan(const QSqlDatabase& db, const QString& statement, const QVariant& bound = QVariant())
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("EXPLAIN QUERY PLAN ") + statement);
    if (bound.isValid())
        query.addBindValue(bound);
    if (!query.exec()) {
        std::printf("plan of %s failed: %s\n", qPrintable(statement), qPrintable(query.lastError().text()));
        return;
    }
    std::printf("plan of %s:\n", qPrintable(statement));
    while (query.next())
        std::printf("    %s\n", qPrintable(query.value(3).toString()));
}

bool fillRuns(const QSqlDatabase& db)
{
    QSqlDatabase connection = db;
    connection.transaction();
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral("insert into runs2 (projectId, filename, favourite, creationTimestamp, runLength, "
                                  "measuredEnginePower, measuredWheelPower, peakRoadSpeed, comment, name, type) "
                                  "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    for (int i = 0; i < RunCount; ++i) {
        insert.addBindValue(1 + i % ProjectCount);
        insert.addBindValue(QStringLiteral("/data/runs/run_%1.h5").arg(i));
        insert.addBindValue(i % 7 == 0 ? 1 : 0);
        insert.addBindValue(1700000000000LL + qint64(i) * 60000);
        insert.addBindValue(10.0 + i % 50);
        insert.addBindValue(50000.0 + i % 997);
        insert.addBindValue(40000.0 + i % 991);
        insert.addBindValue(30.0 + i % 13);
        insert.addBindValue(QStringLiteral("run %1 of the day").arg(i));
        insert.addBindValue(QStringLiteral("pull %1").arg(i % 100));
        insert.addBindValue(i % 15);
        if (!insert.exec()) {
            std::printf("insert failed: %s\n", qPrintable(insert.lastError().text()));
            return false;
        }
    }
    return connection.commit();
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    QApplication app(argc, argv);
    // Passes of each repeated step; the first argument sets it.
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    AppColors::init(false);
    Units::init();
    MySettings& settings = MySettings::instance();
    settings.initEnumTexts();

    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("projects2.db"));
        db.setDatabaseName(settings.settingsDir.filePath(QStringLiteral("projects2.db")));
        if (!db.open()) {
            std::printf("cannot open the database\n");
            return 1;
        }
        projectListModel = new ProjectListModel(nullptr, db);
        runListModel = new RunListModel(nullptr, db);
        ProjectsModule::install();

        QElapsedTimer timer;
        timer.start();
        if (!fillRuns(db))
            return 1;
        std::printf("%d runs over %d projects written in %.1f s\n", RunCount, ProjectCount, timer.elapsed() / 1000.0);

        timer.restart();
        runListModel->select();
        // A select reads the first rows only; the figures below are for all of them.
        runListModel->fetchAllRows();
        report("select of every run", timer.nsecsElapsed() / 1e6);

        {
            QElapsedTimer t;
            t.start();
            qsizetype total = 0;
            for (int r = 0; r < runListModel->rowCount(); ++r)
                total += runListModel->data(runListModel->index(r, RunField_comment)).toString().size();
            report("display text of one column, all rows", t.nsecsElapsed() / 1e6);
            t.restart();
            for (int r = 0; r < runListModel->rowCount(); ++r)
                total += runListModel->QSqlTableModel::data(runListModel->index(r, RunField_comment)).toString().size();
            report("base model text of one column", t.nsecsElapsed() / 1e6);
            t.restart();
            for (int r = 0; r < runListModel->rowCount(); ++r)
                total += runListModel->index(r, RunField_comment).row();
            report("index only", t.nsecsElapsed() / 1e6);
            t.restart();
            for (int r = 0; r < runListModel->rowCount(); ++r)
                total += runListModel->data(runListModel->index(r, RunField_comment)).toString().size();
            report("display text of one column, again", t.nsecsElapsed() / 1e6);
            if (total == 42)
                std::printf(" ");
        }
        // A few runs loaded in ANALYZE: the rows are coloured from the refreshed set.
        {
            QSet<QString> loaded;
            for (int r = 0; r < 5; ++r)
                loaded.insert(runListModel->dataRawByRowAndId(r * 7, RunField_filename).toString());
            AnalyzeRunsHook::hooks().isRunLoaded.set([loaded](const QString& f) { return loaded.contains(f); });
            QElapsedTimer t;
            t.start();
            runListModel->refreshBackground();
            report("refreshBackground (5 loaded)", t.nsecsElapsed() / 1e6);
        }
        MySQLTableView view;
        view.setSqlModel(runListModel);
        view.resize(1600, 900);
        view.show();
        app.processEvents();
        view.tableView->viewport()->repaint();
        MultipleSortFilterProxyModel* proxy = view.proxy();

        // What the filter row does once the typing delay is over, on and off,
        // repeated: the machine is shared, so the median and the best pass count.
        Samples filtered;
        Samples cleared;
        int passed = 0;
        for (int pass = 0; pass < repeats; ++pass) {
            timer.restart();
            applyFilter(proxy, RunField_comment, pass % 2 ? QStringLiteral("77") : QStringLiteral("day 77"));
            view.tableView->viewport()->repaint();
            filtered.add(timer.nsecsElapsed() / 1e6);
            passed = proxy->rowCount();
            timer.restart();
            applyFilter(proxy, RunField_comment, QString());
            view.tableView->viewport()->repaint();
            cleared.add(timer.nsecsElapsed() / 1e6);
        }
        filtered.report("comment filter -> repaint (100 000 rows)");
        std::printf("    %d rows pass\n", passed);
        cleared.report("filter cleared -> repaint");

        // The same filter on a proxy without a view: the filtering alone.
        {
            MultipleSortFilterProxyModel bare;
            bare.setSourceModel(runListModel);
            bare.rowCount();
            Samples alone;
            for (int pass = 0; pass < repeats; ++pass) {
                timer.restart();
                applyFilter(&bare, RunField_comment, pass % 2 ? QStringLiteral("77") : QStringLiteral("day 77"));
                bare.rowCount();
                alone.add(timer.nsecsElapsed() / 1e6);
                applyFilter(&bare, RunField_comment, QString());
            }
            alone.report("comment filter, proxy alone");
            Samples number;
            for (int pass = 0; pass < repeats; ++pass) {
                timer.restart();
                applyFilter(&bare, RunField_measuredEnginePower,
                            pass % 2 ? QStringLiteral(">50") : QStringLiteral("<51"));
                bare.rowCount();
                number.add(timer.nsecsElapsed() / 1e6);
                applyFilter(&bare, RunField_measuredEnginePower, QString());
            }
            number.report("power comparison, proxy alone");
        }

        timer.restart();
        runListModel->showProjectRuns(517);
        const double selected = timer.nsecsElapsed() / 1e6;
        view.tableView->viewport()->repaint();
        report("showProjectRuns -> repaint (from all)", timer.nsecsElapsed() / 1e6);
        std::printf("    %d rows shown, %.1f ms of it in the model\n", runListModel->rowCount(), selected);
        Samples switched;
        for (int pass = 0; pass < repeats; ++pass) {
            timer.restart();
            runListModel->showProjectRuns(pass % 2 ? 517 : 518);
            view.tableView->viewport()->repaint();
            switched.add(timer.nsecsElapsed() / 1e6);
        }
        switched.report("showProjectRuns -> repaint (project)");

        Samples oneProject;
        for (int pass = 0; pass < repeats; ++pass) {
            timer.restart();
            applyFilter(proxy, RunField_comment, pass % 2 ? QStringLiteral("day") : QStringLiteral("run"));
            view.tableView->viewport()->repaint();
            oneProject.add(timer.nsecsElapsed() / 1e6);
        }
        oneProject.report("comment filter -> repaint (one project)");

        printPlan(db, QStringLiteral("SELECT * FROM runs2 WHERE projectId=517"));
        // The model's own statement and the one-column read of a pass over a column.
        printPlan(db, QStringLiteral("SELECT * FROM runs2 WHERE (projectId=517) ORDER BY \"id\""));
        printPlan(db, QStringLiteral("SELECT \"id\", \"comment\" FROM \"runs2\" ORDER BY \"id\""));
        printPlan(db, QStringLiteral("SELECT projectId FROM runs2 WHERE filename=?"),
                  QStringLiteral("/data/runs/run_5.h5"));

        view.hide();
        delete runListModel;
        delete projectListModel;
    }
    QSqlDatabase::removeDatabase(QStringLiteral("projects2.db"));
    MySettings::destroyInstance();
    return 0;
}
