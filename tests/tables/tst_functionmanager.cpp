/*
 * Checks the function manager window against a file of two functions: that setup builds its table
 * and timers, that a double click opens an editor only on a row, and that the header layout
 * outlives the settings object. The editor factory is replaced by a counter, so no test enters a
 * modal loop. The global functions list is shared and loaded once, so the test that expects it
 * empty has to run first.
 */
#include "TestMain.h"
#include "TestUtil.h"

#include "app/MySettings.h"
#include "functions/Function.h"
#include "functions/FunctionsModule.h"
#include "lib/Units.h"
#include "lib/ui/AppFonts.h"
#include "tables/FunctionManager.h"
#include "tables/FunctionsModel.h"
#include "tables/TablesModule.h"

#include <QFile>
#include <QFontDatabase>
#include <QHeaderView>
#include <QTableView>
#include <QTimer>
#include <QtTest>
#include <memory>

class TestFunctionManager : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestUtil::TemporaryHome> home;
    // Counted by the replacement factory and reset by the test that reads it.
    int editorsOpened = 0;

private slots:
    void initTestCase()
    {
        home = std::make_unique<TestUtil::TemporaryHome>();
        MySettings::destroyInstance();
        Units::init();
        AppFonts::init(); // as the application does at start
        FunctionsModule::install();
        TablesModule::install();
        // Count the editors instead of running them modally.
        Function::editorDialogFactory().set([this](Function*) -> QDialog* {
            ++editorsOpened;
            return nullptr;
        });
        QFile file(MySettings::instance().settingsDir.filePath("functions.xml"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<functions><function name=\"one\" operator=\"+\"/><function name=\"two\" operator=\"-\"/>"
                   "</functions>");
    }

    void setupBuildsTheTableAndStartsTheLiveWork()
    {
        FunctionManager manager;
        // A constructed manager is inert: it has no table, no timers and no loaded functions until
        // setup is called.
        QVERIFY(!manager.tableView);
        QVERIFY(manager.findChildren<QTimer*>().isEmpty());
        QCOMPARE(FunctionsModel::global().rowCount(), 0); // not loaded before setup

        manager.setup();
        QCOMPARE(FunctionsModel::global().rowCount(), 2);
        QCOMPARE(manager.tableView->model(), &FunctionsModel::global());
        QCOMPARE(manager.tableView->selectionBehavior(), QAbstractItemView::SelectRows);
        QHeaderView* header = manager.tableView->horizontalHeader();
        QCOMPARE(header->objectName(), QStringLiteral("functionManager_header"));
        QVERIFY(header->stretchLastSection());
        QCOMPARE(manager.tableView->font().family(), QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
        QList<int> intervals;
        // The search is limited to direct children because the table and its header may own timers
        // of their own. Sorting the intervals keeps the check independent of the order in which
        // the two timers were created.
        for (QTimer* timer : manager.findChildren<QTimer*>(Qt::FindDirectChildrenOnly)) {
            QVERIFY(timer->isActive());
            intervals << timer->interval();
        }
        std::sort(intervals.begin(), intervals.end());
        QCOMPARE(intervals, (QList<int>{10, 500}));
    }

    void doubleClickOpensTheRowsEditorOnly()
    {
        FunctionManager manager;
        manager.setup();
        manager.resize(600, 400);
        manager.show();
        QVERIFY(QTest::qWaitForWindowExposed(&manager));
        QTableView* view = manager.tableView;
        editorsOpened = 0;
        const QRect row0 = view->visualRect(view->model()->index(0, 0));
        QCOMPARE(view->model()->rowCount(), 2); // a second manager does not load the list again
        // Item views take a double-click after the press that starts it.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, row0.center());
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, row0.center());
        QCOMPARE(editorsOpened, 1);
        // Two rows do not fill a window 400 pixels high, so a point 5 pixels above the bottom of
        // the viewport lies below them. The indexAt check confirms this before the clicks.
        const QPoint empty(10, view->viewport()->height() - 5);
        QVERIFY(!view->indexAt(empty).isValid());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, empty);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, empty);
        QCOMPARE(editorsOpened, 1);
    }

    void headerLayoutSurvivesARestart()
    {
        {
            FunctionManager manager;
            manager.setup();
            QHeaderView* header = manager.tableView->horizontalHeader();
            const QString key = QStringLiteral("UserSetting/functionManager_header");
            // The stored state is compared with its earlier value and not with an empty one,
            // because setting up the header may already have stored something under this key.
            const QVariant before = MySettings::instance().value(key);
            header->resizeSection(0, 177);
            // The store is deferred: wait until the new state is in it.
            QTRY_VERIFY_WITH_TIMEOUT(MySettings::instance().value(key) != before, 10000);
        }
        // The first manager is gone and the settings object is dropped, so the width of 177 can
        // reach the second manager only through the saved settings.
        MySettings::destroyInstance();
        FunctionManager manager;
        manager.setup();
        QCOMPARE(manager.tableView->horizontalHeader()->sectionSize(0), 177);
    }
};

VARNIX_TEST_MAIN(TestFunctionManager)
#include "tst_functionmanager.moc"
