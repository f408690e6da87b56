// The loaded-runs table's context menus, its Delete key, and the run commands
// only those menus reach: updating a run with the current dyno settings,
// loading the dyno settings from a run, sending a run file by e-mail and the
// inertia calibration tool.

#include "analysis/LoadedRunListModel.h"

#include "analysis/AMdiMainGraph.h"
#include "analysis/AMdiUserGraph.h"
#include "analysis/AnalysisToolHooks.h"
#include "analysis/AnalyzeWidget.h"
#include "analysis/ComparePlot.h"
#include "analysis/ComparePlotAxis.h"
#include "app/DynoApplication.h"
#include "app/MySettings.h"
#include "channels/ChannelSetup.h"
#include "dyno/DynoSettings.h"
#include "runs/RunData.h"
#include "widgets/menu/MyMenu.h"

#include <QContextMenuEvent>
#include <QDebug>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QTableView>

#include <memory>

namespace loadedRunsMenu {

// Both ends count, and the test relies on the curve columns standing side by side in
// LoadedRunListField.
bool isCurveCell(int column)
{
    return column >= int(LoadedRunListField::LeftInnerAxis) && column <= int(LoadedRunListField::EngineTorque);
}

// Loaded-runs axis column -> PlotAxis index; -1 for other columns.
int graphAxisOfColumn(int column)
{
    // The labels are plain column numbers, so they have to follow the axis columns if those are
    // ever moved: column 5, for example, gives LeftOuter.
    switch (column) {
    case 4:
        return int(PlotAxis::LeftInner);
    case 5:
        return int(PlotAxis::LeftOuter);
    case 6:
        return int(PlotAxis::RightInner);
    case 7:
        return int(PlotAxis::RightOuter);
    default:
        return -1;
    }
}

// findChildren() searches at every depth, so graphs nested anywhere below root are asked. A graph
// without a channel on the axis adds nothing, and repeated keys are left for the caller to remove.
template<typename Graph> void appendAxisKeys(QWidget* root, int axis, QStringList& keys)
{
    for (Graph* graph : root->findChildren<Graph*>()) {
        if (ChannelSetup* setup = graph->axisChannelSetup(axis))
            keys << setup->key;
    }
}

bool confirm(const QString& text)
{
    return QMessageBox::question(nullptr, QStringLiteral("Confirm"), text, QMessageBox::Yes | QMessageBox::No)
        == QMessageBox::Yes;
}

} // namespace loadedRunsMenu

// Looks up which channels the graphs of this analysis tab show on the axis that the column stands
// for. The list is empty for a column that is no axis, or without an AnalyzeWidget and its
// desktops, and buildCellMenu() then leaves the FFT submenu out. Column 4 asks the user graphs
// only; column 5 asks the main graphs first.
QStringList LoadedRunListModel::fftChannelKeys(int column) const
{
    QStringList keys;
    const int axis = loadedRunsMenu::graphAxisOfColumn(column);
    auto* tab = qobject_cast<AnalyzeWidget*>(parentWidget);
    QWidget* desktops = tab ? tab->desktops() : nullptr;
    if (axis < 0 || !desktops)
        return keys;
    // Only the main graph's outer axes carry a free channel.
    if (axis == int(PlotAxis::LeftOuter) || axis == int(PlotAxis::RightOuter))
        loadedRunsMenu::appendAxisKeys<AMdiMainGraph>(desktops, axis, keys);
    loadedRunsMenu::appendAxisKeys<AMdiUserGraph>(desktops, axis, keys);
    // Several graphs can show the same channel on this axis; the first mention stays, so the order
    // of the keys is kept.
    keys.removeDuplicates();
    return keys;
}

// Takes the Delete key and the context menu away from the watched object: returning true ends the
// event here, while false lets it travel on.
bool LoadedRunListModel::eventFilter(QObject* watched, QEvent* event)
{
    if (!tableView || (event->type() != QEvent::ContextMenu && event->type() != QEvent::KeyPress))
        return QAbstractTableModel::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        // Other keys must pass through, or the table could no longer be moved through or edited
        // from the keyboard.
        if (static_cast<QKeyEvent*>(event)->key() != Qt::Key_Delete)
            return false;
        closeRows(selectedRunRows(tableView->selectionModel()));
        return true;
    }
    const QPoint globalPos = static_cast<QContextMenuEvent*>(event)->globalPos();
    // The menu is a child of the table view, but it is owned here and deleted once exec() returns,
    // so used menus do not pile up on the view.
    std::unique_ptr<MyMenu> menu(contextMenuAt(globalPos));
    if (menu)
        menu->exec(globalPos);
    return true;
}

// Builds the menu for a global position without showing it, and leaves ownership to the caller.
// The result is null only without a table. The header and the empty area share the header menu.
MyMenu* LoadedRunListModel::contextMenuAt(const QPoint& globalPos)
{
    if (!tableView)
        return nullptr;
    const QModelIndexList cells
        = tableView->selectionModel() ? tableView->selectionModel()->selectedIndexes() : QModelIndexList();
    // Each selected row and column is listed once: cells (2,4), (2,5) and (3,4) give rows 2 and 3
    // and columns 4 and 5.
    QList<int> rows, columns;
    for (const QModelIndex& cell : cells) {
        if (!rows.contains(cell.row()))
            rows << cell.row();
        if (!columns.contains(cell.column()))
            columns << cell.column();
    }
    QHeaderView* header = tableView->horizontalHeader();
    const QPoint headerPos = header->mapFromGlobal(globalPos);
    const bool onHeader = header->rect().contains(headerPos);
    // The header and the viewport have their own origins, so the position is mapped for each.
    // columnAt() needs only x, which is why a column is known even on the header or below the last
    // row.
    const QPoint viewportPos = tableView->viewport()->mapFromGlobal(globalPos);
    const QModelIndex clicked = tableView->indexAt(viewportPos);
    const int column = tableView->columnAt(viewportPos.x());
    // The column commands include the column under the pointer even when none of its cells is
    // selected.
    if (!columns.contains(column))
        columns << column;

    auto* menu = new MyMenu(tableView);
    if (!clicked.isValid() || onHeader)
        buildHeaderMenu(menu, column);
    else
        buildCellMenu(menu, clicked.row(), column, cells, rows, columns);
    return menu;
}

void LoadedRunListModel::buildHeaderMenu(MyMenu* menu, int column)
{
    if (isColumnPrintable(column)) {
        // A column without an entry in printColumns counts as not printed, so it is offered for
        // showing.
        const bool printed = printColumns.value(column, 0) != 0;
        menu->addAction(printed ? tr("Hide in report run table") : tr("Show in report run table"), this,
                        [this, column] { togglePrintColumn(column); });
    }
    if (column > int(LoadedRunListField::RightOuterAxis) && column < LoadedRunListFieldCount)
        menu->addAction(tr("Hide column"), this, [this, column] { setColumnVisible(column, false); });
    QList<int> hidden;
    // Columns 0 to 26 are all tested, whichever one was clicked, because a hidden column cannot be
    // clicked to bring it back.
    for (int c = 0; c <= 26; ++c)
        if (!isColumnVisible(c))
            hidden << c;
    if (!hidden.isEmpty()) {
        QMenu* restore = menu->addMenu(tr("Restore column"));
        restore->setFont(menu->font());
        for (int c : std::as_const(hidden)) {
            const QVariant decoration = headerData(c, Qt::Horizontal, Qt::DecorationRole);
            QAction* action = restore->addAction(headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
            if (decoration.canConvert<QIcon>())
                action->setIcon(decoration.value<QIcon>());
            action->setProperty("column", c);
            connect(action, &QAction::triggered, this, [this, c] { setColumnVisible(c, true); });
        }
    }
    // The header entries name one column: the one clicked, whatever cells are selected elsewhere.
    if (loadedRunsMenu::isCurveCell(column)) {
        menu->addAction(QIcon::fromTheme("applications-graphics"), tr("Set color for column"), this,
                        [this, column] { setColorForColumns({column}); });
        menu->addAction(tr("Set line style for column"), this, [this, column] { setLineStyleForColumns({column}); });
    }
}

// Two targets run side by side: row is the one run under the pointer, used by the tools that
// handle a single run, while cells, rows and columns describe the selection. The actions capture
// them by value because they are triggered after this method has returned.
void LoadedRunListModel::buildCellMenu(MyMenu* menu, int row, int column, const QModelIndexList& cells,
                                       const QList<int>& rows, const QList<int>& columns)
{
    const bool curveCell = loadedRunsMenu::isCurveCell(column);
    const QIcon lineStyleIcon(QStringLiteral(":/resources/icons/lineStyle.svg"));
    const QIcon colorIcon = QIcon::fromTheme("applications-graphics");

    menu->addAction(QIcon::fromTheme("zoom-fit-best"), tr("Select display range"), this,
                    [this, row] { showRunRangeDialog(row); });
    // A tool whose library this program does not link is shown disabled.
    menu->addAction(QIcon(QStringLiteral(":/resources/icons/gears.svg")), tr("Adjust engine speed"), this,
                    [this, row] { showSpeedRatioDialog(row); })
        ->setEnabled(AnalysisToolHooks::speedRatioDialog().isSet());
    menu->addSeparator();
    // DEL is only part of the label: the key itself is handled in eventFilter(), not by a shortcut
    // on this action.
    menu->addAction(QIcon::fromTheme("list-remove"), tr("Close selected runs  -  DEL"), this,
                    [this, rows] { closeRows(rows); });
    menu->addAction(QIcon::fromTheme("list-remove"), tr("Close unselected runs"), this,
                    [this, rows] { closeUnselectedRuns(rows); });
    menu->addAction(QIcon::fromTheme("list-remove"), tr("Close invisible runs"), this,
                    [this] { closeInvisibleRuns(); });
    menu->addSeparator();
    menu->addAction(QIcon(QStringLiteral(":/resources/icons/loss-model.svg")), tr("Calculate Loss Model"), this,
                    [this, row] { calculateLossModel(row); });
    menu->addSeparator();
    if (curveCell) {
        menu->addAction(colorIcon, tr("Set color for cells"), this, [this, cells] { setColorForCells(cells); });
        menu->addAction(colorIcon, tr("Set color for columns"), this, [this, columns] { setColorForColumns(columns); });
    }
    menu->addAction(colorIcon, tr("Set color for rows"), this, [this, rows] { setColorForRows(rows); });
    menu->addSeparator();
    if (curveCell) {
        menu->addAction(lineStyleIcon, tr("Set line style for cells"), this,
                        [this, cells] { setLineStyleForCells(cells); });
        menu->addAction(lineStyleIcon, tr("Set line style for columns"), this,
                        [this, columns] { setLineStyleForColumns(columns); });
    }
    menu->addAction(lineStyleIcon, tr("Set line style for rows"), this, [this, rows] { setLineStyleForRows(rows); });
    menu->addSeparator();
    menu->addAction(QIcon::fromTheme("x-office-spreadsheet"), tr("Export to CSV"), this,
                    [this, row] { exportRunToCsv(row); });
    menu->addAction(tr("Analyze Speed Signal"), this, [this, row] { showRollerSignalAnalyzer(row); })
        ->setEnabled(AnalysisToolHooks::rollerSignalAnalyzer().isSet());
    const QStringList fftKeys = fftChannelKeys(column);
    if (!fftKeys.isEmpty()) {
        QMenu* fft = menu->addMenu(tr("FFT frequency spectrum"));
        fft->setFont(menu->font());
        fft->setEnabled(AnalysisToolHooks::fftDialog().isSet());
        for (const QString& key : fftKeys)
            fft->addAction(key, this, [this, row, key] { showFftDialog(row, key); });
    }
    // Only the presence of the key counts, not its value.
    if (!MySettings::instance().contains(QStringLiteral("script")))
        menu->addAction(tr("Inertia calibration"), this, [this, rows] { openInertiaCalibration(rows); })
            ->setEnabled(AnalysisToolHooks::inertiaCalibrationTool().isSet());
    menu->addAction(tr("Show run details"), this, [this, row] { showRunDetails(row); });
    // The first call fetches the hook and the second runs it, so the answer is asked anew for each
    // menu.
    if (AnalysisToolHooks::isMailConfigured()())
        menu->addAction(tr("Send .h5 run file by e-mail"), this, [this, row] { sendRunFileByEmail(row); });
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

// Changes the run itself, after a question. The row is looked up first, so a row without a run
// ends quietly and asks nothing.
void LoadedRunListModel::updateRunWithCurrentSettings(int row)
{
    RunData* run = runAt(row);
    if (!run
        || !loadedRunsMenu::confirm(QStringLiteral("Are you sure you want to update selected run with current "
                                                   "settings? This action can corrupt dyno run results and is non "
                                                   "reversible.")))
        return;
    // Locked settings stay as the run has them.
    run->updateWithCurrentDynoSettings();
}

// The opposite direction of updateRunWithCurrentSettings(): the run is the source and the dyno
// settings are overwritten. The question comes last in the condition, so it is asked only when
// both exist.
void LoadedRunListModel::loadDynoSettingsFromRun(int row)
{
    RunData* run = runAt(row);
    if (!run || !dynoSettings
        || !loadedRunsMenu::confirm(
            QStringLiteral("Are you sure you want to update dyno settings with settings from this run file?")))
        return;
    // Only what the run stores; a locked protected page refuses with its own message.
    dynoSettings->declareIfNeeded();
    dynoSettings->copySettingsFromRun(run->getDynoSettings());
}

// Asks for a recipient and a comment before anything is done, so cancelling either dialog sends
// nothing. An empty recipient is treated like Cancel.
void LoadedRunListModel::sendRunFileByEmail(int row)
{
    RunData* run = runAt(row);
    if (!run)
        return;
    bool ok = false;
    const QString recipient = QInputDialog::getText(parentWidget, QStringLiteral("Email"), tr("E-mail recipient"),
                                                    QLineEdit::Normal, QString(), &ok);
    if (!ok || recipient.isEmpty())
        return;
    const QString comment = QInputDialog::getMultiLineText(parentWidget, QStringLiteral("Comment"),
                                                           tr("Enter file comment"), QString(), &ok);
    // An empty comment is allowed here; only Cancel stops the sending.
    if (!ok)
        return;
    // The file on disk must be complete before it is attached.
    run->flushRunFile();
    AnalysisToolHooks::sendFileByEmail()(recipient, run->getFileName(), comment);
}

// One tool is kept in inertiaTool at a time. While it is open, the rows are added to it; otherwise
// the first row opens it and the others follow. Rows without a run are skipped, except that a
// missing first run opens nothing.
void LoadedRunListModel::openInertiaCalibration(const QList<int>& rows)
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
    if (!first)
        return;
    // Needs the hook to be set, which buildCellMenu() ensures by disabling the entry otherwise.
    inertiaTool = AnalysisToolHooks::inertiaCalibrationTool()(first, parentWidget);
    if (!inertiaTool)
        return;
    // Forgotten and deleted when it ends, so the next command opens a new one. The
    // tool's class lies in a later library: its signal is found by its signature.
    connect(inertiaTool, SIGNAL(signal_closeEvent()), this, SLOT(slot_inertiaToolClosed()));
    for (int i = 1; i < rows.size(); ++i)
        if (RunData* run = runAt(rows[i]))
            AnalysisToolHooks::addInertiaCalibrationRun()(inertiaTool, run);
}

// The sender is compared with the current tool, so a signal from any other object changes nothing.
void LoadedRunListModel::slot_inertiaToolClosed()
{
    QObject* tool = sender();
    if (!tool || tool != inertiaTool)
        return;
    // The pointer is cleared before the deletion is due, so openInertiaCalibration() cannot reach
    // a closed tool. deleteLater() is needed because the tool is still inside its own signal here.
    inertiaTool = nullptr;
    tool->deleteLater();
}
