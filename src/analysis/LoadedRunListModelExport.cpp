// "Export to CSV" of one loaded run: the options, the target, then the run's
// own export, which reports its own failures.
#include "analysis/LoadedRunListModel.h"

#include "app/paths/PathSaver.h"
#include "runs/RunData.h"
#include "tables/CsvExportDialog.h"

#include <QDebug>
#include <QFileInfo>

void LoadedRunListModel::exportRunToCsv(int row)
{
    RunData* run = runAt(row);
    if (!run) {
        qCritical() << "void LoadedRunListModel::exportRunToCsv(int)"
                    << "Invalid run data";
        return;
    }
    CsvExportDialog dialog(tableView);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString defaultName = QFileInfo(run->getFileName()).completeBaseName() + QStringLiteral(".csv");
    const QString path = pathSaver.getSaveFileName(PathSaver::SaveCsv, tr("Export run to CSV"), defaultName);
    if (path.isEmpty())
        return;
    const QString selection = dialog.sampleSelection();
    const int sampleSelection = selection == QLatin1String("selection") ? 1
        : selection == QLatin1String("markers")                         ? 2
                                                                        : 0;
    const int preset = dialog.preset() == QLatin1String("rarov") ? 1 : 0;
    run->exportCsv(path, dialog.samplingPeriod(), sampleSelection, dialog.visibleChannelsOnly(), dialog.addInfoHeader(),
                   preset, dialog.removeIntermediateChannels(), dialog.numberPrecision());
}
