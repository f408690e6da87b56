// The peak texts of the loaded-runs table for a run whose engine speed is
// unknown: what follows from the road speed is shown, the rest is "?".
#include "../projects/ProjectDatabaseFixture.h"
#include "ExampleRunWriter.h"
#include "TestMain.h"
#include "TestUtil.h"

#include "analysis/LoadedRunListController.h"
#include "analysis/LoadedRunListModel.h"
#include "app/MySettings.h"
#include "channels/Channels.h"
#include "channels/DeviceProfile.h"
#include "lib/Units.h"
#include "lib/ui/AppColors.h"
#include "lib/ui/AppIcons.h"
#include "runs/OpenedRunsManager.h"

#include <QHeaderView>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

class TestLoadedRunPeaks : public QObject
{
    Q_OBJECT

    // The run table's field texts, as the program shows them.
    std::unique_ptr<ProjectDatabaseFixture> database;
    QTemporaryDir runDir;
    std::unique_ptr<RecalcTestSchema> schema;
    std::unique_ptr<QWidget> parent;
    LoadedRunListModel* model = nullptr;
    QTableView* view = nullptr;

    // The first example pull; without its engine speed input when `engineSpeed` is false.
    QString writeExample(const QString& name, bool engineSpeed)
    {
        RecalcRunSpec_t spec = ExampleRunWriter::spec(ExampleRunWriter::defaultRuns().first(), 1700000000000LL);
        if (!engineSpeed)
            spec.settings.append({"freqInput_2_enabled", 0});
        const QString path = runDir.filePath(name);
        return RecalcRunWriter::write(path, spec) ? path : QString();
    }

    QString cell(int row, int column) const { return view->model()->index(row, column).data().toString(); }

private slots:
    void initTestCase()
    {
        database = std::make_unique<ProjectDatabaseFixture>();
        database->buildModels();
        QVERIFY(runDir.isValid());
        deviceProfile.setDeviceCode(1);
        channels.initChannels();
        schema = std::make_unique<RecalcTestSchema>();
        AppColors::init(false);
        AppIcons::load();
        MySettings::instance().setValue(QStringLiteral("UserSetting/checkBox_calculateLossModelOnRunLoad"), 0);

        parent = std::make_unique<QWidget>();
        model = new LoadedRunListModel(parent.get());
        view = new QTableView(parent.get());
        view->setModel(model);
        (new LoadedRunListController(model, parent.get(), parent.get()))->setView(view);
        const QString with = writeExample(QStringLiteral("with_engine_speed.h5"), true);
        const QString without = writeExample(QStringLiteral("without_engine_speed.h5"), false);
        QVERIFY(!with.isEmpty() && !without.isEmpty());
        QVERIFY(model->loadRun(with, true));
        QVERIFY(model->loadRun(without, true));
        parent->resize(1400, 200);
        view->resize(1400, 200);
        view->resizeColumnsToContents();
        parent->show();
        VARNIX_VERIFY_SCREENSHOT(QStringLiteral("loaded_runs_without_engine_speed"), parent.get());
    }

    void cleanupTestCase()
    {
        parent.reset();
        openedRunsManager.closeAllRuns();
        database.reset();
    }

    // Row 0 has an engine speed, row 1 none. `value`: the pattern of the figure
    // before "@" in row 1; `sameAsWithSpeed`: it does not depend on the engine speed.
    void peaksWithoutEngineSpeed_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("sameAsWithSpeed");
        const QString number = QStringLiteral("^[1-9][0-9]*(\\.[0-9]+)?[^0-9?]*$");
        const QString unknown = QStringLiteral("^\\?[^0-9]*$");
        // Loss and engine power follow from the road speed (no engine inertia).
        QTest::newRow("loss power") << 8 << number << true;
        QTest::newRow("wheel power") << 9 << number << true;
        QTest::newRow("engine power") << 10 << number << true;
        // Torque is power over engine speed.
        QTest::newRow("engine torque") << 11 << unknown << false;
    }

    void peaksWithoutEngineSpeed()
    {
        QFETCH(int, column);
        QFETCH(QString, value);
        QFETCH(bool, sameAsWithSpeed);
        const QStringList with = cell(0, column).split(QLatin1Char('@'));
        const QStringList without = cell(1, column).split(QLatin1Char('@'));
        QCOMPARE(with.size(), 2);
        QCOMPARE(without.size(), 2);
        QVERIFY2(QRegularExpression(value).match(without.at(0)).hasMatch(), qPrintable(cell(1, column)));
        // Where the peak is, nothing tells the engine speed.
        QVERIFY2(QRegularExpression(QStringLiteral("^\\?[^0-9]*$")).match(without.at(1)).hasMatch(),
                 qPrintable(cell(1, column)));
        QVERIFY2(QRegularExpression(QStringLiteral("^[1-9][0-9]*[^0-9?]*$")).match(with.at(1)).hasMatch(),
                 qPrintable(cell(0, column)));
        if (sameAsWithSpeed)
            QCOMPARE(without.at(0), with.at(0));
    }

    void peakEngineSpeedIsUnknown()
    {
        QVERIFY2(cell(1, 22).startsWith(QLatin1Char('?')), qPrintable(cell(1, 22)));
        QVERIFY2(!cell(0, 22).startsWith(QLatin1Char('?')) && !cell(0, 22).startsWith(QLatin1Char('0')),
                 qPrintable(cell(0, 22)));
        // The road speed is known in both.
        QCOMPARE(cell(1, 21), cell(0, 21));
    }
};

VARNIX_TEST_MAIN(TestLoadedRunPeaks)
#include "tst_loadedrunpeaks.moc"
