// "Export to CSV" of one loaded run: the options, the target, then the run's
// own export, which reports its own failures.
#include "analysis/LoadedRunListModel.h"

#include "app/paths/PathSaver.h"
#include "runs/RunData.h"
#include "tables/CsvExportDialog.h"
#include "tables/CsvExportWidget.h"

#include <QDebug>
#include <QFileInfo>
#include <QTableView>

void LoadedRunListModel::exportRunToCsv(int row)
{
    RunData* run = runAt(row);
    if (!run) {
        qCritical() << "void LoadedRunListModel::exportRunToCsv(int)"
                    << "Invalid run data";
        return;
    }
    // The dialog runs its modal loop while it is built.
    CsvExportDialog dialog(tableView);
    if (dialog.result() != QDialog::Accepted)
        return;
    const QString defaultName = QFileInfo(run->getFileName()).completeBaseName() + QStringLiteral(".csv");
    const QString path = pathSaver.getSaveFileName(PathSaver::SaveCsv, tr("Export run to CSV"), defaultName);
    if (path.isEmpty())
        return;
    const CsvExportWidget* options = dialog.csvExportWidget;
    run->exportCsv(path, options->samplingPeriod(), options->sampleSelection(), options->visibleChannelsOnly(),
                   options->addInfoHeader(), options->preset(), options->removeIntermediateChannels(),
                   options->numberPrecision());
}
