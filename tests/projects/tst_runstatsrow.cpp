/*
 * Follows one generated run from a file on disk through the project and run models, the
 * recalculation and the database, comparing the same figures at each stop. The order matters:
 * device code, channels and resampling setting come before the models are built, the project
 * exists before the run is added to it, and the run is opened and loaded before it is
 * recalculated.
 */
#include "TestMain.h"
#include "ProjectDatabaseFixture.h"
#include "RecalcRunWriter.h"
#include "app/MySettings.h"
#include "channels/ChannelId.h"
#include "channels/Channels.h"
#include "channels/DeviceProfile.h"
#include "lib/MessageCapture.h"
#include "lib/ui/AppColors.h"
#include "projects/ProjectListModel.h"
#include "projects/RunListModel.h"
#include "runs/OpenedRunsManager.h"
#include "runs/RunData.h"
#include "runs/VectorChannel.h"

#include <QSqlQuery>
#include <QtTest>

#include <cmath>

// A real run added to a project and recalculated: its peak figures reach the
// runs table and its database row, its preview the run file.
class TstRunStatsRow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { AppColors::init(false); }

    void recalculatedRunFillsItsRow()
    {
        ProjectDatabaseFixture db;
        RecalcTestSchema schema;
        deviceProfile.setDeviceCode(1);
        channels.initChannels();
        MySettings::instance().setValue(QStringLiteral("UserSetting/spinBox_settings_resampleFrequency"), 200);
        db.buildModels();
        const int projectRow = projectListModel->newProject();
        projectListModel->setDataRawByRowAndId(projectRow, ProjectField_vehicleId, QStringLiteral("PULL-1"));
        const int projectId = projectListModel->dataRawByRowAndId(projectRow, ProjectField_id).toInt();
        runListModel->showProjectRuns(projectId);

        const QString path = db.runsFolder() + QStringLiteral("/pull.h5");
        QVERIFY(RecalcRunWriter::write(path, RecalcRunWriter::rollerPull()));
        const int row = runListModel->addRunFile(path);
        QVERIFY(row >= 0);
        RunData* run = openedRunsManager.openRun(path);
        QVERIFY(run);
        // loadAllRunData() returns true on failure, and it is called only when the data is not
        // loaded yet.
        QVERIFY(run->isAllDataLoaded() || !run->loadAllRunData());
        run->setSelection({0.0, 20.0});
        // Created just before the recalculation, so a message box raised by it would be counted
        // even when the return value is 0.
        MessageCapture boxes;
        QCOMPARE(run->recalculate(false), 0);
        QCOMPARE(boxes.count(), 0);

        const double peak = run->getRunInfo(RunField_measuredEnginePower).toDouble();
        const double wheel = run->getRunInfo(RunField_measuredWheelPower).toDouble();
        QVERIFY(std::abs(wheel - 150e3) < 3e3);
        QVERIFY(peak > 100e3);
        const QList<double> power = run->getVectorChannel(ChannelId::engineCorrectedPower, 0)->getFilteredValues();
        // The stored peak must be the filtered curve's value at the peak index, not a separately
        // computed figure.
        QCOMPARE(peak, power.at(run->getPeakPowerIndex()));

        // Reads the table by plain SQL, so a value held only in the model would not pass.
        QSqlQuery query(db.database());
        QVERIFY(query.exec(QStringLiteral("SELECT measuredEnginePower, measuredWheelPower, distance FROM runs2")));
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toDouble(), peak);
        QCOMPARE(query.value(1).toDouble(), wheel);
        QCOMPARE(query.value(2).toDouble(), run->getRunInfo(RunField_distance).toDouble());
        QCOMPARE(runListModel->dataRawByRowAndId(row, RunField_measuredEnginePower).toDouble(), peak);
        QVERIFY(!runListModel->data(runListModel->index(row, RunField_measuredEnginePower)).toString().isEmpty());

        // The runs table's pop-up reads the preview from the file.
        const QList<double> preview = run->getPreviewPower();
        // The preview was copied out above, so the comparison below no longer needs run.
        openedRunsManager.closeAllRuns();
        RunData reopened(path);
        QVERIFY(!reopened.openFile());
        reopened.loadPreviewData();
        QCOMPARE(reopened.getPreviewPower().size(), 100);
        // Zero tolerance: the preview must survive the trip through the file unchanged.
        VARNIX_FUZZY_COMPARE(reopened.getPreviewPower(), preview, 0.0);
        QVERIFY(std::isfinite(reopened.getPreviewPower().at(99)));
    }
};

VARNIX_TEST_MAIN(TstRunStatsRow)
#include "tst_runstatsrow.moc"
