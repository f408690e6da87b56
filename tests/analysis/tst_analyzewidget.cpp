/*
 * Builds the analysis tab with its master-channel selector and checks its channel setups, layout,
 * run table, cell painting and the hooks the module installs. A test gets a fresh tab from makeTab
 * and, where it needs runs, loads files that makeRun writes into a temporary directory. Settings,
 * opened runs, hooks and the desktop factory are shared by the whole process, so tests that change
 * them put them back before they end. initTestCase has to come first, because it sets up the
 * channel registry, fonts and icons before a tab is built.
 */
#include "AnalysisSuiteSetup.h"
#include "RecalcRunWriter.h"
#include "TestMain.h"
#include "TestUtil.h"

#include "analysis/AbstractAMdiWidget.h"
#include "analysis/AnalysisModule.h"
#include "runs/RunData.h"
#include "analysis/AnalyzeWidget.h"
#include "analysis/LoadedRunListModel.h"
#include "analysis/LoadedRunsViewDelegate.h"
#include "app/MySettings.h"
#include "channels/ChannelSetup.h"
#include "channels/ChannelSetupModel.h"
#include "channels/ChannelSetupTables.h"
#include "dyno/SettingsHooks.h"
#include "projects/AnalyzeRunsHook.h"
#include "runs/OpenedRunsManager.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// An analysis widget that shows fixed channel keys.
class KeysWidget : public AbstractAMdiWidget
{
public:
    // Created without a parent; the test places it under the tab afterwards.
    explicit KeysWidget(const QStringList& keys)
        : AbstractAMdiWidget(nullptr)
        , keys(keys)
    { }
    void updateContent() override { }
    QStringList displayedChannelKeys() override { return keys; }
    void loadWidgetSetup(const QDomElement&) override { }
    void saveWidgetSetup(QDomElement&) override { }

private:
    QStringList keys;
};

} // namespace

class TestAnalyzeWidget : public QObject
{
    Q_OBJECT

private:
    // Members are destroyed in reverse order, so the temporary home outlives the run directory and
    // the schema.
    std::unique_ptr<TestUtil::TemporaryHome> home;
    QTemporaryDir runDir;
    std::unique_ptr<RecalcTestSchema> schema;
    // Numbers the run files, so that two runs loaded into one table have different paths: tab1.h5,
    // tab2.h5 and so on.
    int runCounter = 0;

    // Writes a short run and returns its path. A failed write gives a warning and still returns
    // the path, so the failure shows up where the caller verifies loadRun.
    QString makeRun(const QByteArray& comment = QByteArray())
    {
        const QString path = runDir.filePath(QStringLiteral("tab%1.h5").arg(++runCounter));
        RecalcRunSpec_t spec;
        spec.runLength = 0.5;
        // The text goes in through the writer's extra step, and the lambda keeps its own copy of
        // it. Without a comment the step stays unset.
        if (!comment.isEmpty())
            spec.extra = [comment](RunFileFixture& f) { f.writeText("/runInfo", "comment", comment); };
        if (!RecalcRunWriter::write(path, spec))
            qWarning() << "cannot write" << path;
        return path;
    }

    // A tab as the main window builds it, with its master-channel selector.
    struct Tab_t
    {
        // Declared before the tab and therefore destroyed after it, because the tab is given a
        // plain pointer to this box.
        std::unique_ptr<QComboBox> master = std::make_unique<QComboBox>();
        std::unique_ptr<AnalyzeWidget> tab = std::make_unique<AnalyzeWidget>();
    };
    std::unique_ptr<Tab_t> makeTab()
    {
        auto t = std::make_unique<Tab_t>();
        // The object name is also the settings key of the selection, as
        // masterChangeTouchesPeakColumns reads it back. The order of the items gives the kinds
        // used by the lookups: 0 engine speed, 1 road speed, 2 time. The selector is handed over
        // before init().
        t->master->setObjectName(QStringLiteral("comboBox_analyze_masterChannel"));
        t->master->addItems({"Engine speed", "Road speed", "Time"});
        t->tab->setMasterChannelSelector(t->master.get());
        t->tab->init();
        return t;
    }

private slots:
    void initTestCase()
    {
        home = std::make_unique<TestUtil::TemporaryHome>();
        QVERIFY(runDir.isValid());
        setUpAnalysisSuite();
        // Kept as a member so that it lasts for all tests that write runs.
        schema = std::make_unique<RecalcTestSchema>();
    }

    // Runs left in the shared manager are closed while the run directory and the schema still
    // exist.
    void cleanupTestCase() { openedRunsManager.closeAllRuns(); }

    void compareGraphSetups_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("displayName");
        QTest::addColumn<int>("quantity");
        QTest::addColumn<int>("group");
        QTest::addColumn<QString>("groupMember");
        // A row names a compare-graph setup, its quantity and group number, and one ordinary
        // channel that has to share the group with it.
        QTest::newRow("power") << "mainCompareGraph_power"
                               << "Engine Power" << 3 << 1 << "dyno_lossPower_P";
        QTest::newRow("torque") << "mainCompareGraph_torque"
                                << "Engine Torque" << 4 << 2 << QString::fromUtf8("engine_correctedTorque_τ");
        QTest::newRow("engine speed") << "mainCompareGraph_engineSpeed"
                                      << "Engine Speed" << 11 << 3 << QString::fromUtf8("engine_speed_ω");
        QTest::newRow("road speed") << "mainCompareGraph_dynoSpeed"
                                    << "Road Speed" << 2 << 4 << "dyno_speed_v";
        QTest::newRow("time") << "mainCompareGraph_time"
                              << "Selected Time" << 1 << 5 << "selectedTime_t";
    }

    void compareGraphSetups()
    {
        QFETCH(QString, key);
        QFETCH(QString, displayName);
        QFETCH(int, quantity);
        QFETCH(int, group);
        QFETCH(QString, groupMember);
        auto t = makeTab();
        ChannelSetup* setup = analyzeSetupModel->getSetup(key);
        QVERIFY(setup);
        QVERIFY(setup->hide);
        QCOMPARE(setup->groupId, group);
        QCOMPARE(int(setup->unitType), quantity);
        QVERIFY(!setup->displayName.isEmpty());
        Q_UNUSED(displayName);
        QStringList members;
        // Collected as text so that a failure prints the whole group instead of a bare false.
        for (const ChannelSetup* member : analyzeSetupModel->groupMembers(group))
            members << member->key;
        QVERIFY2(members.contains(key), qPrintable(members.join(',')));
        QVERIFY2(members.contains(groupMember), qPrintable(members.join(',')));
    }

    void masterChannelLookups_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("channelId");
        QTest::addColumn<QString>("setupKey");
        QTest::addColumn<QString>("vectorKey");
        // Kinds 5 and 7 lie outside the selector's three entries. They show that the fallbacks
        // differ: the channel id falls back to 45, the one of engine speed, while both setup
        // lookups fall back to time.
        QTest::newRow("engine speed") << 0 << 45 << "mainCompareGraph_engineSpeed"
                                      << QString::fromUtf8("engine_speed_ω");
        QTest::newRow("road speed") << 1 << 25 << "mainCompareGraph_dynoSpeed"
                                    << "dyno_speed_v";
        QTest::newRow("time") << 2 << 1 << "mainCompareGraph_time"
                              << "selectedTime_t";
        QTest::newRow("5") << 5 << 45 << "mainCompareGraph_time"
                           << "selectedTime_t";
        QTest::newRow("7") << 7 << 45 << "mainCompareGraph_time"
                           << "selectedTime_t";
    }

    void masterChannelLookups()
    {
        QFETCH(int, kind);
        QFETCH(int, channelId);
        QFETCH(QString, setupKey);
        QFETCH(QString, vectorKey);
        auto t = makeTab();
        QCOMPARE(AnalyzeWidget::masterChannelId(kind), channelId);
        QVERIFY(t->tab->masterChannelSetup(kind));
        QCOMPARE(t->tab->masterChannelSetup(kind)->key, setupKey);
        QVERIFY(AnalyzeWidget::masterVectorSetup(kind));
        QCOMPARE(AnalyzeWidget::masterVectorSetup(kind)->key, vectorKey);
        // The direct mapping from setup key to vector key has to agree with the two lookups by
        // kind above.
        QCOMPARE(AnalyzeWidget::compareGraphVectorKey(setupKey), vectorKey);
    }

    void compareGraphVectorKeyIsExact()
    {
        // The capital D keeps this key from matching the road speed setup, so the result is the
        // engine speed vector, the answer for a key that is not recognised.
        QCOMPARE(AnalyzeWidget::compareGraphVectorKey("mainCompareGraph_DynoSpeed"),
                 QString::fromUtf8("engine_speed_ω"));
        QCOMPARE(AnalyzeWidget::compareGraphVectorKey("mainCompareGraph_time"), QString("selectedTime_t"));
    }

    void layoutOfTheTab()
    {
        auto t = makeTab();
        AnalyzeWidget& tab = *t->tab;
        QCOMPARE(tab.objectName(), QString("splitter_analyze"));
        QCOMPARE(tab.orientation(), Qt::Vertical);
        QVERIFY(!tab.childrenCollapsible());
        QVERIFY(!tab.opaqueResize());
        QVERIFY(tab.styleSheet().contains("#cccccc"));
        QCOMPARE(tab.count(), 2);
        QCOMPARE(tab.widget(0), static_cast<QWidget*>(tab.runTable()));
        // Without a registered desktop manager an empty placeholder stands below.
        QCOMPARE(tab.widget(1), tab.desktops());
        QCOMPARE(tab.desktops()->objectName(), QString("analyzeDesktopsPlaceholder"));
        tab.raiseDetachedDesktops(); // nothing to raise, nothing breaks

        QTableView* view = tab.runTable();
        QCOMPARE(view->model(), static_cast<QAbstractItemModel*>(tab.loadedRuns()));
        QVERIFY(qobject_cast<LoadedRunsViewDelegate*>(view->itemDelegate()));
        QCOMPARE(view->horizontalHeader()->objectName(), QString("widget_analyze_loadedRunsTable/header"));
        QVERIFY(view->horizontalHeader()->sectionsMovable());
        // The tab is not shown in this test, so isVisible() would be false in any case;
        // isVisibleTo tells whether the header itself was hidden.
        QVERIFY(!view->verticalHeader()->isVisibleTo(view));
        QVERIFY(view->isSortingEnabled());
        // Sorting is enabled, yet a new table must not be sorted by a column. Either no indicator
        // is shown or it points outside the existing columns.
        QVERIFY(!view->horizontalHeader()->isSortIndicatorShown()
                || view->horizontalHeader()->sortIndicatorSection() < 0
                || view->horizontalHeader()->sortIndicatorSection() >= LoadedRunListFieldCount);
        QCOMPARE(view->dragDropMode(), QAbstractItemView::DragDrop);
        QCOMPARE(view->defaultDropAction(), Qt::MoveAction);
        QVERIFY(view->isColumnHidden(27));
    }

    void desktopManagerFactory()
    {
        AnalyzeWidget* seen = nullptr;
        // The factory belongs to the class and not to one tab, so the earlier one is kept and set
        // again below. The lambda writes to a local variable and must not stay registered after
        // this test.
        auto previous = AnalyzeWidget::desktopManagerFactory().set([&seen](AnalyzeWidget* tab) -> QWidget* {
            seen = tab;
            auto* manager = new QWidget(tab);
            manager->setObjectName("manager");
            return manager;
        });
        auto t = makeTab();
        // Built on first use, in the placeholder's place.
        QVERIFY(!seen);
        QCOMPARE(t->tab->widget(1)->objectName(), QString("analyzeDesktopsPlaceholder"));
        // This call builds the manager, which takes the placeholder's index in the splitter, so
        // the count stays 2. The second call below returns the same widget instead of building
        // another.
        QWidget* manager = t->tab->desktops();
        AnalyzeWidget::desktopManagerFactory().set(previous);
        QCOMPARE(seen, t->tab.get());
        QCOMPARE(manager->objectName(), QString("manager"));
        QCOMPARE(t->tab->widget(1), manager);
        QCOMPARE(t->tab->count(), 2);
        QCOMPARE(t->tab->desktops(), manager);
    }

    void masterChangeTouchesPeakColumns()
    {
        auto t = makeTab();
        LoadedRunListModel* model = t->tab->loadedRuns();
        // Checks the model's own consistency whenever it signals a change, and reports violations
        // as failures of this test.
        QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QVERIFY(model->loadRun(makeRun(), true));
        QVERIFY(model->loadRun(makeRun(), true));
        // Created after the runs are loaded, so the signals of loading are not counted.
        QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
        QVERIFY(model->data(model->index(0, 10)).toString().contains(QLatin1Char('@')));
        // Selects time. The change has to arrive as one signal that covers columns 8 to 11 of both
        // rows, not as one signal per cell or row.
        t->master->setCurrentIndex(2);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.at(0).at(0).toModelIndex(), model->index(0, 8));
        QCOMPARE(changed.at(0).at(1).toModelIndex(), model->index(1, 11));
        // What the announced cells say now: the peak alone, without its engine speed.
        QVERIFY(!model->data(model->index(0, 10)).toString().contains(QLatin1Char('@')));
        // The selector is bound to the settings store.
        QCOMPARE(MySettings::instance().value("UserSetting/comboBox_analyze_masterChannel").toInt(), 2);
        // The selection is stored in the settings, so leaving it at 2 would start the tabs of
        // later tests with time as the master channel.
        t->master->setCurrentIndex(0);
    }

    void scrollToBottomSelectsLastRow()
    {
        auto t = makeTab();
        LoadedRunListModel* model = t->tab->loadedRuns();
        QVERIFY(model->loadRun(makeRun(), true));
        QVERIFY(model->loadRun(makeRun(), true));
        // Starts on the first row, so the check below also shows that the old selection is
        // replaced and not extended. With false the call clears the selection.
        t->tab->runTable()->selectRow(0);
        t->tab->scrollLoadedRunsToBottom(true);
        const QModelIndexList rows = t->tab->runTable()->selectionModel()->selectedRows();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().row(), 1);
        t->tab->scrollLoadedRunsToBottom(false);
        QVERIFY(t->tab->runTable()->selectionModel()->selectedRows().isEmpty());
    }

    void fontSizeDrivesIconsAndPadding()
    {
        // The size has to be in the settings before the tab is built, since the tab takes it from
        // there. It is removed right after, so later tabs get the default again.
        MySettings::instance().setValue("UserSetting/spinBox_analyzeRunTableContentFontSize", 20);
        auto t = makeTab();
        MySettings::instance().remove("UserSetting/spinBox_analyzeRunTableContentFontSize");
        QTableView* view = t->tab->runTable();
        QCOMPARE(view->font().pointSize(), 20);
        LoadedRunListModel* model = t->tab->loadedRuns();
        QVERIFY(model->loadRun(makeRun(), true));

        // The eye cell: the icon 20 px high, nothing else.
        QStyleOptionViewItem option;
        option.initFrom(view);
        option.font = view->font();
        option.rect = QRect(0, 0, 80, 40);
        option.widget = view;
        // Rows of the painted eye icon, 0 when nothing is painted.
        const auto iconHeight = [&] {
            QImage image(80, 40, QImage::Format_ARGB32);
            image.fill(Qt::transparent);
            {
                // The inner block ends the painter before the image is read.
                QPainter painter(&image);
                view->itemDelegate()->paint(&painter, option, model->index(0, 0));
            }
            // A row counts as soon as one of its pixels differs from the base colour. This works
            // because the delegate fills the cell with that colour; the transparent start would
            // count otherwise. An icon from row 11 to row 28 gives 28 - 11 + 1 = 18.
            const QRgb base = option.palette.color(QPalette::Base).rgba();
            int top = -1;
            int bottom = -1;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (image.pixel(x, y) != base) {
                        if (top < 0)
                            top = y;
                        bottom = y;
                    }
            return top < 0 ? 0 : bottom - top + 1;
        };
        const int high = iconHeight();
        // The font size is the upper limit. The lower one allows for empty edges in the icon's
        // picture.
        QVERIFY2(high <= 20 && high >= 14, qPrintable(QString::number(high)));
        QCOMPARE(iconHeight(), high); // painted again, the same

        // The view's viewport is the parent, but the pointer owns the editor. It is declared after
        // the tab, so it is deleted first and the parent does not delete it again.
        std::unique_ptr<QWidget> editor(
            view->itemDelegate()->createEditor(view->viewport(), option, model->index(0, 25)));
        QVERIFY(editor);
        QCOMPARE(editor->styleSheet(), QString("padding-left: 10px; padding-right: 10px;"));
        QCOMPARE(editor->font().pointSize(), 20);

        // The standard delegate gives the size without padding. Ours adds 20 px of width, the 10
        // px on either side in the style sheet above, and 4 px of height.
        const QSize plain = QStyledItemDelegate().sizeHint(option, model->index(0, 25));
        const QSize ours = view->itemDelegate()->sizeHint(option, model->index(0, 25));
        QCOMPARE(ours, plain + QSize(20, 4));

        t->tab->slot_updateTableValueFontSize(9);
        QCOMPARE(view->font().pointSize(), 9);
        // The icon follows the new size.
        option.font = view->font();
        // The lambda refers to option and does not copy it, so this call paints with the new font.
        const int low = iconHeight();
        QVERIFY2(low <= 9 && low >= 6, qPrintable(QString::number(low)));
    }

    void selectedCellFramedNotFilled()
    {
        auto t = makeTab();
        QTableView* view = t->tab->runTable();
        LoadedRunListModel* model = t->tab->loadedRuns();
        QVERIFY(model->loadRun(makeRun(), true));
        t->tab->resize(900, 300);
        t->tab->show();
        view->selectRow(0);
        // visualRect is in viewport coordinates, and the grab below is of the viewport, so cell
        // positions serve directly as pixel positions as long as one logical pixel is one image
        // pixel.
        const QRect cell = view->visualRect(model->index(0, 12));
        // Makes sure that the points read 3 px from the left edge lie inside the cell.
        QVERIFY(cell.width() > 10);
        const QImage image = view->viewport()->grab().toImage();
        const QColor base = view->palette().color(QPalette::Active, QPalette::Base);
        const QColor text = view->palette().color(QPalette::Active, QPalette::Text);
        // The frame lies 1 px inside the cell in the text colour; no selection fill inside.
        QCOMPARE(QColor(image.pixel(cell.left() + 3, cell.top() + 1)).rgb(), text.rgb());
        // Halfway down the cell, the same distance from the left edge has to show the plain
        // background, which a filled selection would cover.
        QCOMPARE(QColor(image.pixel(cell.left() + 3, cell.center().y())).rgb(), base.rgb());
        // A curve cell keeps its own colour under the frame.
        const QRect curve = view->visualRect(model->index(0, 4));
        QCOMPARE(QColor(image.pixel(curve.center().x(), curve.bottom() - 4)).rgb(), QColor("#000078").rgb());
    }
    // A long comment in the squeezed last column keeps its row one line high.
    void longCommentKeepsRowsOneLine()
    {
        auto t = makeTab();
        QTableView* view = t->tab->runTable();
        LoadedRunListModel* model = t->tab->loadedRuns();
        QVERIFY(model->loadRun(makeRun("Full-load pull with coast-down and a rather long comment after it"), true));
        t->tab->resize(700, 300);
        t->tab->show();
        // Row heights are read after the window is exposed, when the table has been laid out at
        // its narrow width.
        QVERIFY(QTest::qWaitForWindowExposed(t->tab.get()));
        QVERIFY(view->rowHeight(0) < 2 * view->fontMetrics().height() + 8);
    }

    void moduleInstallsHooks()
    {
        auto t = makeTab();
        LoadedRunListModel* model = t->tab->loadedRuns();
        const QString path = makeRun();
        QVERIFY(model->loadRun(path, true));
        // From here on the hooks reach this tab, as the check with the loaded path shows.
        AnalysisModule::install(t->tab.get());
        QVERIFY(AnalyzeRunsHook::isRunLoaded(path));
        // "Export only visible channels" joins the keys of every analysis widget below the tab.
        auto* first = new KeysWidget({"engine_speed_ω", "dyno_speed_v"});
        auto* second = new KeysWidget({"engine_power_P"});
        // The two widgets sit at different depths, one directly in the tab and one inside the run
        // table, so the key lists below prove that the search goes down through nested children.
        // The tab owns both through their parents.
        first->setParent(t->tab.get(), Qt::Widget);
        second->setParent(t->tab->runTable(), Qt::Widget);
        QCOMPARE(RunData::shownChannelKeysHook()(), (QStringList{"engine_speed_ω", "dyno_speed_v", "engine_power_P"}));
        // What a pass keeps: the same keys.
        QCOMPARE(RunData::displayedChannelKeysHook()(),
                 (QStringList{"engine_speed_ω", "dyno_speed_v", "engine_power_P"}));
        // Sets markers that differ from the standard ones, so that the header text read after the
        // hook proves the reset.
        model->setAxisMarkers({"a", "b", "c", "d"});
        SettingsHooks::hooks().resetAxisMarkers();
        QCOMPARE(model->headerData(4, Qt::Horizontal).toString(), QString::fromUtf8(" ← "));
        SettingsHooks::hooks().fixColorContrast();
        // The hook has no return value, so its effect is read from the colours it stores.
        QVERIFY(MySettings::instance().contains("AnalyzeColorSetup/row0"));
        AnalyzeRunsHook::closeRun(path);
        QCOMPARE(model->rowCount(), 0);
        // Destroys the tab while the hooks are still installed. The calls after it must cope
        // without a tab: the run counts as not loaded, and the contrast hook just has to return.
        t.reset();
        // The hooks outlive the tab harmlessly.
        QVERIFY(!AnalyzeRunsHook::isRunLoaded(path));
        SettingsHooks::hooks().fixColorContrast();
        // The hooks are shared by the process, so they are cleared here. The two key hooks are
        // first called once more and have to give empty lists now that the tab and its widgets are
        // gone.
        AnalyzeRunsHook::hooks().isRunLoaded.reset();
        AnalyzeRunsHook::hooks().closeRun.reset();
        SettingsHooks::hooks().resetAxisMarkers.reset();
        SettingsHooks::hooks().fixColorContrast.reset();
        QVERIFY(RunData::shownChannelKeysHook()().isEmpty());
        QVERIFY(RunData::displayedChannelKeysHook()().isEmpty());
        RunData::shownChannelKeysHook().reset();
        RunData::displayedChannelKeysHook().reset();
    }
};

VARNIX_TEST_MAIN(TestAnalyzeWidget)
#include "tst_analyzewidget.moc"
