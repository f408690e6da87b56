/*
 * Lets the user pick criteria for deleting run files. slot_scan() asks the global run model for
 * the matches of each criterion and stores them in the options. slot_updateFinalFileList() merges
 * the lists of the checked options, shows the sizes and enables "Clean" only for a non-empty
 * union; it also runs after each change in an option. slot_clean() closes the open runs and hands
 * the union to the run model. A scan has to come first, since the options start without files.
 */
#include "projects/DiskCleanupTool.h"

#include "app/MySettings.h"
#include "projects/AnalyzeRunsHook.h"
#include "projects/DiskCleanupOption.h"
#include "projects/RunListModel.h"
#include "runs/OpenedRunsManager.h"
#include "runs/RunData.h"
#include "widgets/numbers/SpinBoxWithUnit.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>
#include <cmath>
#include <limits>

namespace {

// The editor is made without a parent; the option it is passed to adopts it. Its range runs from 0
// without an upper limit, and the initial value is given in SI units whatever unit is displayed.
SpinBoxWithUnit* cleanupThresholdEditor(Quantity quantity, double initialSI)
{
    auto* editor = new SpinBoxWithUnit(nullptr, quantity);
    editor->setDecimals(0);
    editor->setRangeSI(0, std::numeric_limits<double>::infinity());
    editor->slot_setValueSI(initialSI);
    return editor;
}

} // namespace

// With runModally set, exec() is called inside the constructor, so merely declaring the object
// shows the dialog and returns once it is closed. Any set-up has to stand before that call.
DiskCleanupTool::DiskCleanupTool(QWidget* parent, bool runModally)
    : QDialog(parent)
{
    setWindowTitle(tr("Disk Cleanup Tool"));
    auto* box = new QVBoxLayout(this);

    minLengthOption = new DiskCleanupOption(this, tr("Min length"), tr("Runs shorter than"),
                                            cleanupThresholdEditor(QuantityTime, 3));
    maxLengthOption = new DiskCleanupOption(this, tr("Max length"), tr("Runs longer than"),
                                            cleanupThresholdEditor(QuantityTime, 300));
    // The thresholds are SI values: 10 / 3.6 is about 2.78 m/s, that is 10 km/h, and 50 * pi rad/s
    // below is 25 turns a second, that is 1500 rpm.
    minRoadSpeedOption = new DiskCleanupOption(this, tr("Min road speed"), tr("Runs with top road speed lower than"),
                                               cleanupThresholdEditor(QuantitySpeed, 10 / 3.6));
    minEngineSpeedOption
        = new DiskCleanupOption(this, tr("Min engine speed"), tr("Runs with top engine speed lower than"),
                                cleanupThresholdEditor(QuantityRotationalSpeed, 50 * M_PI));
    neverAnalyzedOption
        = new DiskCleanupOption(this, tr("Never analyzed"), tr("Runs never loaded to ANALYZE"), nullptr);
    notInDatabaseOption = new DiskCleanupOption(this, tr("Not in database"),
                                                tr("Orphaned run files not referenced in database"), nullptr);

    auto* scanButton = new QPushButton(tr("Scan"), this);
    connect(scanButton, &QPushButton::clicked, this, &DiskCleanupTool::slot_scan);
    box->addWidget(scanButton);
    for (DiskCleanupOption* option : options())
        box->addWidget(option);
    summaryLabel = new QLabel(this);
    box->addWidget(summaryLabel);
    cleanButton = new QPushButton(tr("Clean"), this);
    cleanButton->setEnabled(false);
    connect(cleanButton, &QPushButton::clicked, this, &DiskCleanupTool::slot_clean);
    box->addWidget(cleanButton);

    // Connected only now that the summary label and the "Clean" button exist, because the slot
    // writes to both.
    for (DiskCleanupOption* option : options())
        connect(option, &DiskCleanupOption::signal_setupChanged, this, &DiskCleanupTool::slot_updateFinalFileList);
    setMinimumWidth(600);
    if (runModally)
        exec();
}

QList<DiskCleanupOption*> DiskCleanupTool::options() const
{
    return {minLengthOption,      maxLengthOption,     minRoadSpeedOption,
            minEngineSpeedOption, neverAnalyzedOption, notInDatabaseOption};
}

void DiskCleanupTool::slot_scan()
{
    if (!runListModel)
        return;
    // Unchecked criteria are scanned too, so their counts are shown before the user decides.
    // setFiles() emits nothing, hence the single rebuild at the end.
    minLengthOption->setFiles(runListModel->runsShorterThan(minLengthOption->thresholdSI()));
    maxLengthOption->setFiles(runListModel->runsLongerThan(maxLengthOption->thresholdSI()));
    minRoadSpeedOption->setFiles(runListModel->runsWithPeakRoadSpeedBelow(minRoadSpeedOption->thresholdSI()));
    minEngineSpeedOption->setFiles(runListModel->runsWithPeakEngineSpeedBelow(minEngineSpeedOption->thresholdSI()));
    neverAnalyzedOption->setFiles(runListModel->runsNeverAnalyzed());
    notInDatabaseOption->setFiles(runListModel->filesWithoutEntries());
    slot_updateFinalFileList();
}

void DiskCleanupTool::slot_updateFinalFileList()
{
    if (!summaryLabel || !cleanButton)
        return; // options announce themselves while the dialog is being built
    MySettings& settings = MySettings::instance();
    const QStringList runFiles
        = settings.runsDir.entryList({QStringLiteral("*.h5")}, QDir::Files | QDir::NoDotAndDotDot);
    const qint64 runFilesBytes = DiskCleanupOption::runFilesSize(runFiles);

    // A file found by several checked criteria is listed and measured once: lists a, b and b, c
    // give a, b, c. The list keeps the order of first appearance and the set only makes the lookup
    // fast.
    finalFileList.clear();
    QSet<QString> seen;
    for (DiskCleanupOption* option : options())
        for (const QString& name : option->checkedFiles())
            if (!seen.contains(name)) {
                seen.insert(name);
                finalFileList.append(name);
            }
    const qint64 finalBytes = DiskCleanupOption::runFilesSize(finalFileList);

    // Refreshed at each rebuild, since QStorageInfo otherwise goes on reporting the values it
    // cached earlier.
    settings.runsStorage.refresh();
    const qint64 freeBytes = settings.runsStorage.bytesAvailable();
    summaryLabel->setText(tr("Free disk space: ") + QString::number(DiskCleanupOption::megabytes(freeBytes))
                          + QStringLiteral(" MB\n") + tr("Run file count: ") + QString::number(runFiles.size())
                          + QStringLiteral(" ( ") + QString::number(DiskCleanupOption::megabytes(runFilesBytes))
                          + QStringLiteral(" MB )\n") + tr("Files to remove: ") + QString::number(finalFileList.size())
                          + QStringLiteral(" ( ") + QString::number(DiskCleanupOption::megabytes(finalBytes))
                          + QStringLiteral(" MB )"));
    cleanButton->setEnabled(!finalFileList.isEmpty());
}

void DiskCleanupTool::slot_clean()
{
    // No run file may stay open while it is deleted: ANALYZE first, then the registry.
    for (RunData* run : openedRunsManager.getRuns())
        if (run && AnalyzeRunsHook::isRunLoaded(run->getFileName()))
            AnalyzeRunsHook::closeRun(run->getFileName());
    openedRunsManager.closeAllRuns();
    // A true answer leaves the scan results as they are. Otherwise every option drops its files,
    // which empties the union through signal_setupChanged and disables "Clean" until the next
    // scan.
    if (!runListModel || runListModel->deleteRunFiles(finalFileList))
        return;
    for (DiskCleanupOption* option : options())
        option->slot_conditionChanged();
}
