/*
 * Turns input on the table of loaded runs into actions. An event filter on the view given to
 * setView catches the Delete key and context-menu requests; contextMenuAt then finds the clicked
 * cell and the selection and builds a header or a cell menu. The menu entries hold row and column
 * numbers, not runs, so a command on a run looks it up through runAt and gives up on null. Changes
 * to the list, colours and line styles go through the model, and tools from other libraries are
 * reached through AnalysisToolHooks.
 */
#include "analysis/LoadedRunListController.h"

#include "analysis/AMdiMainGraph.h"
#include "analysis/AMdiUserGraph.h"
#include "analysis/AnalysisToolHooks.h"
#include "analysis/AnalyzeWidget.h"
#include "analysis/ComparePlot.h"
#include "analysis/ComparePlotAxis.h"
#include "analysis/LoadedRunListModel.h"
#include "app/DynoApplication.h"
#include "app/MySettings.h"
#include "app/paths/PathSaver.h"
#include "channels/ChannelSetup.h"
#include "dyno/DynoSettings.h"
#include "runs/RunData.h"
#include "runs/VectorChannel.h"
#include "tables/CsvExportDialog.h"
#include "tables/CsvExportWidget.h"
#include "tables/RunRangeDialog.h"
#include "widgets/menu/ColumnMenuEntries.h"
#include "widgets/menu/MyMenu.h"

#include <QColorDialog>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDebug>
#include <QDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QScrollArea>
#include <QStandardPaths>
#include <QTableView>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace loadedRunsMenu {

const QString resampleFrequencyKey = QStringLiteral("UserSetting/spinBox_settings_resampleFrequency");

bool isCurveCell(int column)
{
    // Relies on the enum order: the columns from LeftInnerAxis to EngineTorque, both included,
    // must stay contiguous.
    return column >= int(LoadedRunListField::LeftInnerAxis) && column <= int(LoadedRunListField::EngineTorque);
}

// Loaded-runs axis column -> PlotAxis index; -1 for other columns.
int graphAxisOfColumn(int column)
{
    switch (LoadedRunListField(column)) {
    case LoadedRunListField::LeftInnerAxis:
        return int(PlotAxis::LeftInner);
    case LoadedRunListField::LeftOuterAxis:
        return int(PlotAxis::LeftOuter);
    case LoadedRunListField::RightInnerAxis:
        return int(PlotAxis::RightInner);
    case LoadedRunListField::RightOuterAxis:
        return int(PlotAxis::RightOuter);
    default:
        return -1;
    }
}

template<typename Graph> void appendAxisKeys(QWidget* root, int axis, QStringList& keys)
{
    // The search goes through the whole widget tree below root. A graph with no setup on the axis
    // adds nothing, and the same key may be added more than once, so the caller removes
    // duplicates.
    for (Graph* graph : root->findChildren<Graph*>()) {
        if (ChannelSetup* setup = graph->axisChannelSetup(axis))
            keys << setup->key;
    }
}

// A colour from the dialog, or nothing when it was cancelled.
bool pickColor(const QColor& initial, QColor* chosen)
{
    const QColor color = QColorDialog::getColor(initial, nullptr);
    // A cancelled dialog returns an invalid colour; chosen then keeps its old value.
    if (!color.isValid())
        return false;
    *chosen = color;
    return true;
}

bool confirm(const QString& text)
{
    // Any answer other than Yes counts as a refusal.
    return QMessageBox::question(nullptr, QStringLiteral("Confirm"), text, QMessageBox::Yes | QMessageBox::No)
        == QMessageBox::Yes;
}

} // namespace loadedRunsMenu

LoadedRunListController::LoadedRunListController(LoadedRunListModel* model, QWidget* tab, QObject* parent)
    : QObject(parent)
    , model(model)
    , tab(tab)
{
    // Without a model nothing is connected, and setView later installs no event filter either.
    if (!model)
        return;
    connect(model, &LoadedRunListModel::signal_columnVisibilityChanged, this,
            &LoadedRunListController::slot_columnVisibilityChanged);
    connect(model, &LoadedRunListModel::signal_videoRequested, this, &LoadedRunListController::slot_playVideo);
}

void LoadedRunListController::setView(QTableView* view)
{
    // The former view is released first; otherwise its keys, menus and double clicks would still
    // be handled here.
    if (tableView) {
        tableView->removeEventFilter(this);
        disconnect(tableView, &QTableView::doubleClicked, model, &LoadedRunListModel::slot_indexDoubleClicked);
    }
    tableView = view;
    if (!view || !model)
        return;
    // The column holding the run object stays hidden whatever the model says about it;
    // slot_columnVisibilityChanged keeps the same rule for later changes.
    for (int column = 0; column < LoadedRunListFieldCount; ++column)
        view->setColumnHidden(column, column == int(LoadedRunListField::RunObject) || !model->isColumnVisible(column));
    view->installEventFilter(this);
    connect(view, &QTableView::doubleClicked, model, &LoadedRunListModel::slot_indexDoubleClicked);
}

void LoadedRunListController::slot_columnVisibilityChanged(int column, bool visible)
{
    if (tableView)
        tableView->setColumnHidden(column, !visible || column == int(LoadedRunListField::RunObject));
}

void LoadedRunListController::slot_playVideo(RunData* run)
{
    if (!run)
        return;
    // The result is empty when the player is not on the search path, and then no start is
    // attempted. A detached process keeps running after this program ends.
    const QString player = QStandardPaths::findExecutable(QStringLiteral("vlc"));
    // Separate arguments, and an absolute path that no option parser takes for an option: no shell ever
    // sees it.
    if (player.isEmpty()
        || !QProcess::startDetached(
            player,
            {QStringLiteral("--verbose"), QStringLiteral("0"), QFileInfo(run->getVideoFilePath()).absoluteFilePath()}))
        qDebug() << Q_FUNC_INFO << "Cannot start the video player";
}

RunData* LoadedRunListController::runAt(int row) const
{
    // A missing model gives null like a missing run, so callers need one check.
    return model ? model->runAt(row) : nullptr;
}

// The result is empty for a column that is not one of the four axes, or when the tab is no
// analysis widget; buildCellMenu then leaves out the spectrum submenu.
QStringList LoadedRunListController::fftChannelKeys(int column) const
{
    QStringList keys;
    const int axis = loadedRunsMenu::graphAxisOfColumn(column);
    auto* analyzeTab = qobject_cast<AnalyzeWidget*>(tab.data());
    QWidget* desktops = analyzeTab ? analyzeTab->desktops() : nullptr;
    if (axis < 0 || !desktops)
        return keys;
    // Only the main graph's outer axes carry a free channel.
    if (axis == int(PlotAxis::LeftOuter) || axis == int(PlotAxis::RightOuter))
        loadedRunsMenu::appendAxisKeys<AMdiMainGraph>(desktops, axis, keys);
    // User graphs are asked for inner and outer axes alike.
    loadedRunsMenu::appendAxisKeys<AMdiUserGraph>(desktops, axis, keys);
    // Several windows may show the same channel, which should give one menu entry.
    keys.removeDuplicates();
    return keys;
}

bool LoadedRunListController::eventFilter(QObject* watched, QEvent* event)
{
    // The type first: the view sends events while it is being destroyed, when it is
    // no table view any more and must not be looked at as one.
    if ((event->type() != QEvent::ContextMenu && event->type() != QEvent::KeyPress) || !view())
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        // False passes other keys on to the view, so moving and selecting by keyboard keep
        // working.
        if (static_cast<QKeyEvent*>(event)->key() != Qt::Key_Delete)
            return false;
        // The rows come from the selection at the moment of the key press, not from the cell under
        // the mouse.
        model->closeRows(LoadedRunListModel::selectedRunRows(view()->selectionModel()));
        return true;
    }
    const QPoint globalPos = static_cast<QContextMenuEvent*>(event)->globalPos();
    // The menu returned belongs to the caller. exec blocks until an entry was chosen or the menu
    // closed, so the menu outlives the entry it runs and is deleted afterwards.
    std::unique_ptr<MyMenu> menu(contextMenuAt(globalPos));
    if (menu)
        menu->exec(globalPos);
    // The request is consumed even when there is no menu, so the view does not handle it as well.
    return true;
}

MyMenu* LoadedRunListController::contextMenuAt(const QPoint& globalPos)
{
    if (!view())
        return nullptr;
    // A view without a selection model is treated as having nothing selected.
    const QModelIndexList cells
        = view()->selectionModel() ? view()->selectionModel()->selectedIndexes() : QModelIndexList();
    // Distinct numbers in the order they first occur: selected cells (2,3), (2,4) and (5,3) give
    // rows 2, 5 and columns 3, 4.
    QList<int> rows, columns;
    for (const QModelIndex& cell : cells) {
        if (!rows.contains(cell.row()))
            rows << cell.row();
        if (!columns.contains(cell.column()))
            columns << cell.column();
    }
    QHeaderView* header = view()->horizontalHeader();
    // Header and viewport are separate widgets with their own origins, so the global position is
    // mapped into both.
    const QPoint headerPos = header->mapFromGlobal(globalPos);
    const bool onHeader = header->rect().contains(headerPos);
    const QPoint viewportPos = view()->viewport()->mapFromGlobal(globalPos);
    const QModelIndex clicked = view()->indexAt(viewportPos);
    // This looks at the x position alone, so it finds the column for a click on the header or
    // below the last row too, where no index is valid. Beside the last column it gives -1.
    const int column = view()->columnAt(viewportPos.x());
    // The clicked column joins the column commands even if no cell in it is selected.
    if (!columns.contains(column))
        columns << column;

    auto* menu = new MyMenu(view());
    // The empty area below the rows offers the header menu, since there is no run to act on.
    if (!clicked.isValid() || onHeader)
        buildHeaderMenu(menu, column);
    else
        buildCellMenu(menu, clicked.row(), column, cells, rows, columns);
    return menu;
}

void LoadedRunListController::buildHeaderMenu(MyMenu* menu, int column)
{
    if (model->isColumnPrintable(column)) {
        const bool printed = model->printFlag(column);
        menu->addAction(printed ? LoadedRunListModel::tr("Hide in report run table")
                                : LoadedRunListModel::tr("Show in report run table"),
                        this, [this, column] { model->togglePrintColumn(column); });
    }
    QList<ColumnMenuEntries::HiddenColumn_t> hidden;
    // Columns numbered after Comment are not offered for showing again.
    for (int c = 0; c <= int(LoadedRunListField::Comment); ++c) {
        if (model->isColumnVisible(c))
            continue;
        const QVariant decoration = model->headerData(c, Qt::Horizontal, Qt::DecorationRole);
        // A header without an icon gets an empty one instead of a failed conversion.
        hidden.append({c, model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(),
                       decoration.canConvert<QIcon>() ? decoration.value<QIcon>() : QIcon()});
    }
    // The flag is false for columns up to and including the right outer axis, and for the -1 of a
    // click beside the columns. The first callback hides the clicked column, the second shows one
    // picked from the hidden list.
    ColumnMenuEntries::add(
        menu, column > int(LoadedRunListField::RightOuterAxis) && column < LoadedRunListFieldCount, hidden, this,
        [this, column] { model->setColumnVisible(column, false); },
        [this](int c) { model->setColumnVisible(c, true); });
    // The header entries name one column: the one clicked, whatever cells are selected elsewhere.
    if (loadedRunsMenu::isCurveCell(column)) {
        menu->addAction(QIcon::fromTheme("applications-graphics"), LoadedRunListModel::tr("Set color for column"), this,
                        [this, column] { setColorForColumns({column}); });
        menu->addAction(LoadedRunListModel::tr("Set line style for column"), this,
                        [this, column] { setLineStyleForColumns({column}); });
    }
}

// Commands on a single run use the clicked row; the others take the selected rows, columns or
// cells. The entries capture these by value because they run after this method has returned. The
// model indexes in cells hold just as long as the model keeps its structure, so the menu is meant
// to be used at once and not stored.
void LoadedRunListController::buildCellMenu(MyMenu* menu, int row, int column, const QModelIndexList& cells,
                                            const QList<int>& rows, const QList<int>& columns)
{
    // Decided by the clicked column alone; the selected columns are passed on as they are.
    const bool curveCell = loadedRunsMenu::isCurveCell(column);
    const QIcon lineStyleIcon(QStringLiteral(":/resources/icons/lineStyle.svg"));
    const QIcon colorIcon = QIcon::fromTheme("applications-graphics");

    menu->addAction(QIcon::fromTheme("zoom-fit-best"), LoadedRunListModel::tr("Select display range"), this,
                    [this, row] { showRunRangeDialog(row); });
    // A tool whose library this program does not link is shown disabled.
    menu->addAction(QIcon(QStringLiteral(":/resources/icons/gears.svg")), LoadedRunListModel::tr("Adjust engine speed"),
                    this, [this, row] { showSpeedRatioDialog(row); })
        ->setEnabled(AnalysisToolHooks::speedRatioDialog().isSet());
    menu->addSeparator();
    menu->addAction(QIcon::fromTheme("list-remove"), LoadedRunListModel::tr("Close selected runs  -  DEL"), this,
                    [this, rows] { model->closeRows(rows); });
    menu->addAction(QIcon::fromTheme("list-remove"), LoadedRunListModel::tr("Close unselected runs"), this,
                    [this, rows] { model->closeUnselectedRuns(rows); });
    menu->addAction(QIcon::fromTheme("list-remove"), LoadedRunListModel::tr("Close invisible runs"), this,
                    [this] { model->closeInvisibleRuns(); });
    menu->addSeparator();
    menu->addAction(QIcon(QStringLiteral(":/resources/icons/loss-model.svg")),
                    LoadedRunListModel::tr("Calculate Loss Model"), this,
                    [this, row] { model->calculateLossModel(row); });
    menu->addSeparator();
    if (curveCell) {
        menu->addAction(colorIcon, LoadedRunListModel::tr("Set color for cells"), this,
                        [this, cells] { setColorForCells(cells); });
        menu->addAction(colorIcon, LoadedRunListModel::tr("Set color for columns"), this,
                        [this, columns] { setColorForColumns(columns); });
    }
    menu->addAction(colorIcon, LoadedRunListModel::tr("Set color for rows"), this,
                    [this, rows] { setColorForRows(rows); });
    menu->addSeparator();
    if (curveCell) {
        menu->addAction(lineStyleIcon, LoadedRunListModel::tr("Set line style for cells"), this,
                        [this, cells] { setLineStyleForCells(cells); });
        menu->addAction(lineStyleIcon, LoadedRunListModel::tr("Set line style for columns"), this,
                        [this, columns] { setLineStyleForColumns(columns); });
    }
    menu->addAction(lineStyleIcon, LoadedRunListModel::tr("Set line style for rows"), this,
                    [this, rows] { setLineStyleForRows(rows); });
    menu->addSeparator();
    menu->addAction(QIcon::fromTheme("x-office-spreadsheet"), LoadedRunListModel::tr("Export to CSV"), this,
                    [this, row] { exportRunToCsv(row); });
    menu->addAction(LoadedRunListModel::tr("Analyze Speed Signal"), this,
                    [this, row] { showRollerSignalAnalyzer(row); })
        ->setEnabled(AnalysisToolHooks::rollerSignalAnalyzer().isSet());
    // Depends on the clicked column and on the channels the open graphs show on that axis.
    const QStringList fftKeys = fftChannelKeys(column);
    if (!fftKeys.isEmpty()) {
        QMenu* fft = menu->addMenu(LoadedRunListModel::tr("FFT frequency spectrum"));
        fft->setFont(menu->font());
        fft->setEnabled(AnalysisToolHooks::fftDialog().isSet());
        for (const QString& key : fftKeys)
            fft->addAction(key, this, [this, row, key] { showFftDialog(row, key); });
    }
    if (!MySettings::instance().contains(QStringLiteral("script")))
        menu->addAction(LoadedRunListModel::tr("Inertia calibration"), this,
                        [this, rows] { openInertiaCalibration(rows); })
            ->setEnabled(AnalysisToolHooks::inertiaCalibrationTool().isSet());
    menu->addAction(LoadedRunListModel::tr("Show run details"), this, [this, row] { showRunDetails(row); });
    // The first call fetches the installed function, the second runs it, so the mail settings are
    // asked afresh for each menu.
    if (AnalysisToolHooks::isMailConfigured()())
        menu->addAction(LoadedRunListModel::tr("Send .h5 run file by e-mail"), this,
                        [this, row] { sendRunFileByEmail(row); });
    if (DynoApplication::devMode) {
        // Developer entries, left untranslated.
        menu->addSeparator();
        menu->addAction(QStringLiteral("Edit dyno settings"), this, [this, row] { editRunDynoSettings(row); });
        menu->addAction(QStringLiteral("Update run with current dyno settings"), this,
                        [this, row] { updateRunWithCurrentSettings(row); });
        menu->addAction(QStringLiteral("Load dyno settings from run file"), this,
                        [this, row] { loadDynoSettingsFromRun(row); });
    }
}

void LoadedRunListController::updateRunWithCurrentSettings(int row)
{
    RunData* run = runAt(row);
    // The run is checked first, so a row without one raises no question.
    if (!run
        || !loadedRunsMenu::confirm(QStringLiteral("Are you sure you want to update selected run with current "
                                                   "settings? This action can corrupt dyno run results and is non "
                                                   "reversible.")))
        return;
    // Locked settings stay as the run has them.
    run->updateWithCurrentDynoSettings();
}

void LoadedRunListController::loadDynoSettingsFromRun(int row)
{
    RunData* run = runAt(row);
    // The question comes last and is skipped when there is no run to read from or no settings
    // object to write to.
    if (!run || !dynoSettings
        || !loadedRunsMenu::confirm(
            QStringLiteral("Are you sure you want to update dyno settings with settings from this run file?")))
        return;
    // Only what the run stores; a locked protected page refuses with its own message.
    dynoSettings->declareIfNeeded();
    dynoSettings->copySettingsFromRun(run->getDynoSettings());
}

void LoadedRunListController::sendRunFileByEmail(int row)
{
    RunData* run = runAt(row);
    if (!run)
        return;
    bool ok = false;
    const QString recipient = QInputDialog::getText(
        tab, QStringLiteral("Email"), LoadedRunListModel::tr("E-mail recipient"), QLineEdit::Normal, QString(), &ok);
    // An empty recipient is treated like cancelling.
    if (!ok || recipient.isEmpty())
        return;
    const QString comment = QInputDialog::getMultiLineText(
        tab, QStringLiteral("Comment"), LoadedRunListModel::tr("Enter file comment"), QString(), &ok);
    // An empty comment is accepted; cancelling is what stops the mail. Both questions come before
    // the flush, so a cancelled command writes nothing.
    if (!ok)
        return;
    // The file on disk must be complete before it is attached.
    run->flushRunFile();
    AnalysisToolHooks::sendFileByEmail()(recipient, run->getFileName(), comment);
}

// At most one tool is kept open. While it is, the selected runs are added to it; otherwise a new
// one is opened with the first run and given the rest.
void LoadedRunListController::openInertiaCalibration(const QList<int>& rows)
{
    if (rows.isEmpty())
        return;
    if (inertiaTool) {
        for (int row : rows)
            if (RunData* run = runAt(row))
                AnalysisToolHooks::addInertiaCalibrationRun()(inertiaTool, run);
        return;
    }
    RunData* first = runAt(rows.first());
    // A new tool is built around the first run. Without that run none opens, even if later rows
    // have one.
    if (!first)
        return;
    inertiaTool = AnalysisToolHooks::inertiaCalibrationTool()(first, tab);
    // The hook may return no tool, and then there is nothing to connect to or add runs to.
    if (!inertiaTool)
        return;
    // Forgotten and deleted when it ends, so the next command opens a new one. The
    // tool's class lies in a later library: its signal is found by its signature.
    connect(inertiaTool, SIGNAL(signal_closeEvent()), this, SLOT(slot_inertiaToolClosed()));
    // Starts at 1 because the first run went in when the tool was made: rows 3, 5, 6 open it with
    // 3 and then add 5 and 6.
    for (int i = 1; i < rows.size(); ++i)
        if (RunData* run = runAt(rows[i]))
            AnalysisToolHooks::addInertiaCalibrationRun()(inertiaTool, run);
}

void LoadedRunListController::slot_inertiaToolClosed()
{
    QObject* tool = sender();
    // A signal from a tool that is no longer the current one must not clear the pointer to its
    // successor.
    if (!tool || tool != inertiaTool)
        return;
    inertiaTool = nullptr;
    // The tool is still inside the signal it is sending, so it must not be deleted directly. The
    // pointer is cleared before, so a command arriving in between opens a new tool.
    tool->deleteLater();
}

void LoadedRunListController::exportRunToCsv(int row)
{
    RunData* run = runAt(row);
    if (!run) {
        qCritical() << "void LoadedRunListController::exportRunToCsv(int)"
                    << "Invalid run data";
        return;
    }
    // The dialog runs its modal loop while it is built.
    CsvExportDialog dialog(view());
    // The modal loop has already ended here, so the result is read without calling exec.
    if (dialog.result() != QDialog::Accepted)
        return;
    // completeBaseName drops just the last suffix: "run.12.h5" suggests "run.12.csv".
    const QString defaultName = QFileInfo(run->getFileName()).completeBaseName() + QStringLiteral(".csv");
    const QString path
        = pathSaver.getSaveFileName(PathSaver::SaveCsv, LoadedRunListModel::tr("Export run to CSV"), defaultName);
    if (path.isEmpty())
        return;
    // The options widget is read after the file dialog, so the export dialog has to stay alive
    // until the export is done.
    const CsvExportWidget* options = dialog.csvExportWidget;
    run->exportCsv(path, options->samplingPeriod(), options->sampleSelection(), options->visibleChannelsOnly(),
                   options->addInfoHeader(), options->preset(), options->removeIntermediateChannels(),
                   options->numberPrecision());
}

void LoadedRunListController::showRunDetails(int row)
{
    RunData* run = runAt(row);
    if (!run)
        return;
    auto* dialog = new QDialog(view());
    // The dialog deletes itself when exec ends, so it must not be touched after that call.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(LoadedRunListModel::tr("Run details ") + run->getFileName());
    auto* layout = new QVBoxLayout(dialog);
    auto* browser = new QTextBrowser(dialog);
    browser->setReadOnly(true);
    browser->setHtml(run->getInfoHtml());
    layout->addWidget(browser);
    dialog->resize(600, 700);
    dialog->exec();
}

void LoadedRunListController::showFftDialog(int row, const QString& channelKey)
{
    RunData* run = runAt(row);
    if (!run)
        return;
    VectorChannel* channel = run->findVectorChannelByKey(channelKey);
    // The key comes from the graphs, not from this run, so the run may lack that channel; then
    // nothing opens.
    if (!channel)
        return;
    // The spectrum covers the run's selected range, the one set through the display range dialog.
    const auto [first, last] = run->getSelectionIndexRange();
    // Without a stored value 500 is used. The clamp keeps the rest usable: 0 or text that is not a
    // number gives 1, and 5000 gives 1000.
    const int frequency
        = std::clamp(MySettings::instance().value(loadedRunsMenu::resampleFrequencyKey, 500).toInt(), 1, 1000);
    AnalysisToolHooks::showFftDialog(run->getRunInfo(RunField_name).toString(), channel, first, last, frequency,
                                     view());
}

void LoadedRunListController::showSpeedRatioDialog(int row)
{
    // A row without a run opens nothing.
    if (RunData* run = runAt(row))
        AnalysisToolHooks::showSpeedRatioDialog(run, view());
}

void LoadedRunListController::showRollerSignalAnalyzer(int row)
{
    if (RunData* run = runAt(row))
        AnalysisToolHooks::showRollerSignalAnalyzer(run, tab);
}

void LoadedRunListController::showRunRangeDialog(int row)
{
    RunData* run = runAt(row);
    if (!run)
        return;
    // The model learns the row before the dialog exists, so the row is set when the first
    // selection signal arrives. The signal is connected before exec, which lets the model follow
    // changes while the dialog is still open.
    model->setRangeDialogRow(row);
    RunRangeDialog dialog(run, view());
    connect(&dialog, &RunRangeDialog::signal_newSelection, model, &LoadedRunListModel::slot_rangeSelectionChanged);
    dialog.exec();
}

void LoadedRunListController::editRunDynoSettings(int row)
{
    RunData* run = runAt(row);
    if (!run)
        return;
    auto* dialog = new QDialog(view());
    // As with the run details, the dialog is gone once exec returns, together with its children.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(dialog);
    auto* scroll = new QScrollArea(dialog);
    scroll->setWidgetResizable(true);
    auto* content = new QWidget(scroll);
    auto* form = new QFormLayout(content);
    run->addDynoSettingsEditors(form);
    // A scroll area needs its content's layout in place before setWidget, so the form is created
    // and filled first. From here the scroll area owns the content.
    scroll->setWidget(content);
    layout->addWidget(scroll);
    dialog->resize(1000, 700);
    dialog->exec();
}

// ---- colours and line styles ---------------------------------------------------------

void LoadedRunListController::setColorForCells(const QModelIndexList& cells)
{
    if (cells.isEmpty())
        return;
    QColor chosen;
    // The dialog starts with the colour of the first selected cell, the one stored for the others
    // being ignored.
    if (!loadedRunsMenu::pickColor(model->cellColor(cells.first().row(), cells.first().column()), &chosen))
        return;
    // Cells that already have the colour are not written again.
    for (const QModelIndex& cell : cells)
        if (model->cellColor(cell.row(), cell.column()) != chosen)
            model->setCellColor(cell.row(), cell.column(), chosen);
}

void LoadedRunListController::setColorForColumns(const QList<int>& columns)
{
    QColor chosen;
    // Several columns have no common colour to start from, so the dialog opens with white.
    if (!loadedRunsMenu::pickColor(Qt::white, &chosen))
        return;
    // The colour grid and the run list can differ in length, and both are covered: with 10 grid
    // rows and 3 runs, rows 0 to 9 are coloured.
    const int rows = std::max(model->colorGridRowCount(), model->rowCount());
    for (int row = 0; row < rows; ++row)
        for (int column : columns)
            model->setCellColor(row, column, chosen);
}

void LoadedRunListController::setColorForRows(const QList<int>& rows)
{
    QColor chosen;
    if (!loadedRunsMenu::pickColor(Qt::white, &chosen))
        return;
    // Runs over the whole field range, not just the curve columns.
    for (int column = 0; column < LoadedRunListFieldCount; ++column)
        for (int row : rows)
            model->setCellColor(row, column, chosen);
}

// Styles are numbered from 1, as in Qt::PenStyle: Solid 1, Dash 2, Dot 3. A current style of 2
// preselects list index 1, and choosing Dash returns 1 + 1 = 2. A text that is not in the list
// returns 0.
int LoadedRunListController::selectLineStyle(int currentStyle, bool* accepted)
{
    const QStringList choices{LoadedRunListModel::tr("Solid"), LoadedRunListModel::tr("Dash"),
                              LoadedRunListModel::tr("Dot")};
    QInputDialog dialog(tab);
    dialog.setWindowTitle(LoadedRunListModel::tr("Select line style"));
    dialog.setLabelText(LoadedRunListModel::tr("Line style"));
    dialog.setComboBoxItems(choices);
    dialog.setComboBoxEditable(false);
    // Styles the list does not offer preselect nothing.
    if (auto* combo = dialog.findChild<QComboBox*>())
        combo->setCurrentIndex(currentStyle >= 1 && currentStyle <= 3 ? currentStyle - 1 : -1);
    const bool ok = dialog.exec() == QDialog::Accepted;
    // A value is returned after cancelling too, so callers have to check accepted before using it.
    if (accepted)
        *accepted = ok;
    return int(choices.indexOf(dialog.textValue())) + 1;
}

void LoadedRunListController::setLineStyleForCells(const QModelIndexList& cells)
{
    if (cells.isEmpty())
        return;
    bool accepted = false;
    // The first selected cell supplies the preselected style. Unlike the colours, the style is
    // then written to cells that already have it.
    const int style = selectLineStyle(model->cellLineStyle(cells.first().row(), cells.first().column()), &accepted);
    if (!accepted)
        return;
    for (const QModelIndex& cell : cells)
        model->setCellLineStyle(cell.row(), cell.column(), style);
}

void LoadedRunListController::setLineStyleForColumns(const QList<int>& columns)
{
    bool accepted = false;
    // Columns have no single current style, so Solid is preselected.
    const int style = selectLineStyle(1, &accepted);
    if (!accepted)
        return;
    // Covers style rows beyond the loaded runs as well as runs beyond the style grid, as for the
    // column colours.
    const int rows = std::max(model->lineStyleGridRowCount(), model->rowCount());
    for (int row = 0; row < rows; ++row)
        for (int column : columns)
            model->setCellLineStyle(row, column, style);
}

void LoadedRunListController::setLineStyleForRows(const QList<int>& rows)
{
    bool accepted = false;
    const int style = selectLineStyle(1, &accepted);
    if (!accepted)
        return;
    // As for the row colours, the style goes to the whole field range of the selected rows.
    for (int column = 0; column < LoadedRunListFieldCount; ++column)
        for (int row : rows)
            model->setCellLineStyle(row, column, style);
}
