/*
 * Runs the tool that writes the example run files, adds those files to a new project, recalculates
 * each run and then reads the project block back from a CSV export of each one. The expected
 * figures are worked out from the runs themselves: peaks come from the best run, the distance is a
 * sum over the runs. The order matters: the expected values are read after the recalculation, and
 * the exports are made after that, so both sides describe the same analysed state.
 */
#include "TestMain.h"
#include "ExampleRunWriter.h"
#include "ProjectDatabaseFixture.h"
#include "RecalcRunWriter.h"
#include "channels/Channels.h"
#include "channels/DeviceProfile.h"
#include "lib/MessageCapture.h"
#include "lib/ui/AppColors.h"
#include "projects/ProjectListModel.h"
#include "projects/RunListModel.h"
#include "runs/OpenedRunsManager.h"
#include "runs/RunData.h"
#include "runs/RunFieldTexts.h"

#include <QFile>
#include <QHash>
#include <QtTest>

// The runs varnix-example-run writes, added to a project and opened for
// analysis: a run's CSV export, made right after, shows in its project block
// the project's figures of the analysed runs.
class TstExampleRunProject : public QObject
{
    Q_OBJECT

    // Title and text of each line of the export's project block.
    static QHash<QString, QString> projectBlock(const QString& path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        // The export ends its lines with CR LF. Splitting at both characters leaves no CR behind,
        // which would otherwise hide the closing quote from the test below.
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"));
        QHash<QString, QString> block;
        const qsizetype start = lines.indexOf(QStringLiteral("Project information"));
        // Without the heading, start is -1 and the condition keeps the loop from running, so the
        // block stays empty. Otherwise the block ends at the first line that is not quoted at both
        // ends, such as an empty one.
        for (qsizetype i = start + 1; start >= 0 && i < lines.size(); ++i) {
            const QString& line = lines.at(i);
            if (!line.startsWith(QLatin1Char('"')) || !line.endsWith(QLatin1Char('"')))
                break;
            // The outer quotes go first, then the split at the three characters between two
            // fields, so a comma inside a text does no harm: "Distance","1,5" gives Distance and
            // 1,5. Lines with more or fewer than two fields are passed over.
            const QStringList parts = line.mid(1, line.size() - 2).split(QStringLiteral("\",\""));
            if (parts.size() == 2)
                block.insert(parts.at(0), parts.at(1));
        }
        return block;
    }

private slots:
    void initTestCase() { AppColors::init(false); }

    void projectBlockShowsTheAnalysedRuns()
    {
        ProjectDatabaseFixture db;
        RecalcTestSchema schema;
        deviceProfile.setDeviceCode(1);
        channels.initChannels();
        db.buildModels();
        const int projectRow = projectListModel->newProject();
        const int projectId = projectListModel->dataRawByRowAndId(projectRow, ProjectField_id).toInt();
        // The new project is on show before the first run file is added.
        runListModel->showProjectRuns(projectId);

        QStringList paths;
        for (const ExampleRunWriter::ExampleRun_t& example : ExampleRunWriter::defaultRuns())
            paths.append(db.runsFolder() + QLatin1Char('/') + QString::fromLatin1(example.fileName));
        const QString error = ExampleRunWriter::runProgram(paths);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QList<RunData*> runs;
        for (const QString& path : std::as_const(paths)) {
            QVERIFY(runListModel->addRunFile(path) >= 0);
            RunData* run = openedRunsManager.openRun(path);
            QVERIFY(run);
            runs.append(run);
        }
        // The project's figures from the runs just added reach every run.
        for (RunData* run : std::as_const(runs))
            QTRY_COMPARE(run->getProjectInfo(ProjectField_runCount).toInt(), int(runs.size()));

        for (RunData* run : std::as_const(runs)) {
            // Data already loaded is not read again; otherwise loadAllRunData has to return zero.
            QVERIFY(run->isAllDataLoaded() || !run->loadAllRunData());
            MessageCapture boxes;
            QCOMPARE(run->recalculate(false), 0);
            QCOMPARE(boxes.count(), 0);
        }

        // Each peak of the project is the best analysed run's, with its engine speed.
        struct Peak_t
        {
            // The run field holds the value expected in the project, the best field decides which
            // run it is taken from. They differ for the engine speeds: the expected speed is that
            // of the run with the most power or torque, not the highest such speed.
            ProjectListFieldId project;
            RunListFieldId run;
            RunListFieldId best;
        };
        const QList<Peak_t> peaks = {
            {ProjectField_measuredEnginePower, RunField_measuredEnginePower, RunField_measuredEnginePower},
            {ProjectField_measuredEnginePowerRPM, RunField_measuredEnginePowerRPM, RunField_measuredEnginePower},
            {ProjectField_measuredEngineTorque, RunField_measuredEngineTorque, RunField_measuredEngineTorque},
            {ProjectField_measuredEngineTorqueRPM, RunField_measuredEngineTorqueRPM, RunField_measuredEngineTorque},
            {ProjectField_measuredWheelPower, RunField_measuredWheelPower, RunField_measuredWheelPower},
            {ProjectField_measuredWheelPowerRPM, RunField_measuredWheelPowerRPM, RunField_measuredWheelPower},
            {ProjectField_peakRoadSpeed, RunField_peakRoadSpeed, RunField_peakRoadSpeed},
            {ProjectField_peakEngineSpeed, RunField_peakEngineSpeed, RunField_peakEngineSpeed},
        };
        QHash<QString, QString> expected;
        for (const Peak_t& peak : peaks) {
            // Only a strictly greater value replaces the best so far, so the earlier run wins a
            // tie: with 80, 95 and 95 the second run is taken.
            const RunData* best = runs.first();
            for (const RunData* run : std::as_const(runs))
                if (run->getRunInfo(peak.best).toDouble() > best->getRunInfo(peak.best).toDouble())
                    best = run;
            expected.insert(
                RunFieldTexts::title(RunFieldTexts::ProjectTable, peak.project),
                RunFieldTexts::valueText(RunFieldTexts::ProjectTable, peak.project, best->getRunInfo(peak.run)));
        }
        // The distance adds up over the runs, unlike the peaks, and is turned into text once,
        // after the sum.
        double distance = 0.0;
        for (const RunData* run : std::as_const(runs))
            distance += run->getRunInfo(RunField_distance).toDouble();
        expected.insert(RunFieldTexts::title(RunFieldTexts::ProjectTable, ProjectField_runDistance),
                        RunFieldTexts::valueText(RunFieldTexts::ProjectTable, ProjectField_runDistance, distance));

        for (RunData* run : std::as_const(runs)) {
            const QString csv = run->getFileName() + QStringLiteral(".csv");
            QCOMPARE(run->exportCsv(csv, 0.5, 0, false, true, 0, false, 5), 0);
            const QHash<QString, QString> block = projectBlock(csv);
            // Only the expected titles are looked up, so further lines in the block are ignored. A
            // title that is absent reads as an empty text and appears as such in the failure
            // message.
            for (auto it = expected.cbegin(); it != expected.cend(); ++it)
                QVERIFY2(block.value(it.key()) == it.value(),
                         qPrintable(QStringLiteral("%1: \"%2\" in the export of %3, the analysed runs give \"%4\"")
                                        .arg(it.key(), block.value(it.key()), run->getFileName(), it.value())));
        }
    }
};

VARNIX_TEST_MAIN(TstExampleRunProject)
#include "tst_examplerunproject.moc"
