// The run table at 100 000 runs over 1 000 projects, shown in an offscreen
// table view: a column filter up to the end of the repaint, switching the shown
// project up to the repaint, and the query plans of the run list and of the
// lookup by file name (both must use an index). Target: 50 ms.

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
#include <cstdio>

namespace {

constexpr int RunCount = 100000;
constexpr int ProjectCount = 1000;
constexpr double TargetMs = 50.0;

void report(const char* what, double ms)
{
    std::printf("%-40s %9.1f ms  (%.2f x target)\n", what, ms, ms / TargetMs);
}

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

        // What the filter row does once the typing delay is over.
        MultipleSortFilterProxyModel* proxy = view.proxy();
        timer.restart();
        applyFilter(proxy, RunField_comment, QStringLiteral("77"));
        view.tableView->viewport()->repaint();
        report("comment filter -> repaint (100 000 rows)", timer.nsecsElapsed() / 1e6);
        std::printf("    %d rows pass\n", proxy->rowCount());
        timer.restart();
        applyFilter(proxy, RunField_comment, QString());
        view.tableView->viewport()->repaint();
        report("filter cleared -> repaint", timer.nsecsElapsed() / 1e6);

        timer.restart();
        runListModel->showProjectRuns(517);
        const double selected = timer.nsecsElapsed() / 1e6;
        view.tableView->viewport()->repaint();
        report("showProjectRuns -> repaint", timer.nsecsElapsed() / 1e6);
        std::printf("    %d rows shown, %.1f ms of it in the model\n", runListModel->rowCount(), selected);

        timer.restart();
        applyFilter(proxy, RunField_comment, QStringLiteral("day"));
        view.tableView->viewport()->repaint();
        report("comment filter -> repaint (one project)", timer.nsecsElapsed() / 1e6);

        printPlan(db, QStringLiteral("SELECT * FROM runs2 WHERE projectId=517"));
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
