#include "analysis/AMdiResultTableController.h"

#include "analysis/AMdiResultTable.h"
#include "analysis/AMdiResultTableModel.h"
#include "analysis/LoadedRunListModel.h"
#include "app/paths/PathSaver.h"
#include "channels/ChannelSetup.h"
#include "channels/ChannelSetupModel.h"
#include "lib/Tools.h"
#include "runs/RunData.h"
#include "tables/SelectionDialog.h"
#include "widgets/menu/ColumnMenuEntries.h"
#include "widgets/menu/MyMenu.h"
#include "widgets/numbers/SafeSpinBox.h"
#include "widgets/tableview/TableSelectionText.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDebug>
#include <QDialog>
#include <QFormLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QProgressDialog>
#include <QSaveFile>
#include <QTableView>
#include <QTextStream>

#include <limits>

namespace resultTableController {

SafeSpinBox* makeStepBox(QWidget* parent, double defaultValue)
{
    auto* box = new SafeSpinBox(parent);
    box->slot_setQuantity(QuantityUnitless);
    box->setDecimals(4);
    box->setRangeSI(AMdiResultTableModel::minimumStep, std::numeric_limits<double>::infinity());
    box->slot_setValueSI(defaultValue);
    return box;
}

} // namespace resultTableController

AMdiResultTableController::AMdiResultTableController(AMdiResultTable* widget, QTableView* view,
                                                     AMdiResultTableModel* model)
    : QObject(widget)
    , widget(widget)
    , view(view)
    , model(model)
{
    stepDialog = new QDialog(widget);
    stepDialog->setWindowTitle(tr("Master Channel Step"));
    stepDialog->resize(400, 60);
    auto* form = new QFormLayout(stepDialog);
    engineSpeedStepBox = resultTableController::makeStepBox(stepDialog, model ? model->step(0) : 500);
    roadSpeedStepBox = resultTableController::makeStepBox(stepDialog, model ? model->step(1) : 20);
    timeStepBox = resultTableController::makeStepBox(stepDialog, model ? model->step(2) : 1);
    form->addRow(tr("Engine speed step"), engineSpeedStepBox);
    form->addRow(tr("Road speed step"), roadSpeedStepBox);
    form->addRow(tr("Time step"), timeStepBox);
    const SafeSpinBox* boxes[3] = {engineSpeedStepBox, roadSpeedStepBox, timeStepBox};
    for (int kind = 0; kind < 3; ++kind)
        connect(boxes[kind], &SpinBoxWithUnit::signal_valueChangedSI, this, [this, kind](double value) {
            if (this->model)
                this->model->setStep(kind, value);
        });
    // A setup read from the desktop file changes the steps too.
    if (model)
        connect(model, &AMdiResultTableModel::signal_updateRequested, this, &AMdiResultTableController::showSteps);
}

void AMdiResultTableController::showSteps()
{
    if (!model)
        return;
    // The boxes keep a number as the model does: setting it back changes nothing there.
    engineSpeedStepBox->setValue(model->step(0));
    roadSpeedStepBox->setValue(model->step(1));
    timeStepBox->setValue(model->step(2));
}

void AMdiResultTableController::showStepDialog()
{
    showSteps();
    stepDialog->exec();
}

bool AMdiResultTableController::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_C && (key->modifiers() & Qt::ControlModifier)) {
            copyTableSelection(view);
            return true;
        }
    } else if (event->type() == QEvent::ContextMenu) {
        showContextMenu(static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void AMdiResultTableController::showContextMenu(const QPoint& globalPos)
{
    if (widget && widget->isSelected()) {
        widget->showSelectionContextMenu(globalPos);
        return;
    }
    int column = -1;
    QModelIndex index;
    if (view) {
        const QPoint pos = view->viewport()->mapFromGlobal(globalPos);
        column = view->columnAt(pos.x());
        index = view->indexAt(pos);
    }
    MyMenu* menu = buildContextMenu(column, index);
    menu->exec(globalPos);
    delete menu;
}

MyMenu* AMdiResultTableController::buildContextMenu(int clickedColumn, const QModelIndex& clickedIndex)
{
    auto* menu = new MyMenu(view);
    if (!model)
        return menu;
    QMenu* master = menu->addMenu(QIcon::fromTheme("list-add"), tr("Choose master channel"));
    master->setFont(menu->font());
    const QString names[3] = {tr("Engine speed"), tr("Road speed"), tr("Time")};
    for (int kind = 0; kind < 3; ++kind)
        master->addAction(names[kind], this, [this, kind] {
            if (!model)
                return;
            model->setMasterChannel(kind);
            if (widget)
                widget->requestUpdate();
        });
    menu->addAction(tr("Set master channel step"), this, &AMdiResultTableController::showStepDialog);
    menu->addAction(model->diffMode ? tr("Show absolute values") : tr("Show differences"), this,
                    &AMdiResultTableController::toggleDiffMode);
    menu->addSeparator();
    menu->addAction(QIcon::fromTheme("list-add"), tr("Add channel"), this, &AMdiResultTableController::chooseChannel);
    const int count = model->columnCount();
    if (clickedColumn >= 0 && clickedColumn < count) {
        menu->addAction(QIcon::fromTheme("preferences-desktop"), tr("Configure channel"), this, [this, clickedColumn] {
            ChannelSetup* setup = model ? model->columnSetup(clickedColumn) : nullptr;
            if (!setup)
                return;
            if (!ChannelSetupModel::setupEditor().isSet()) {
                qDebug() << Q_FUNC_INFO << "No channel setup editor in this build";
                return;
            }
            ChannelSetupModel::setupEditor()(setup, false, true);
        });
        if (clickedColumn != 0)
            menu->addAction(QIcon::fromTheme("list-remove"), tr("Remove channel"), this, [this, clickedColumn] {
                if (!model || model->channels.isEmpty())
                    return;
                model->removeChannelAndReset((clickedColumn - 1) % int(model->channels.size()));
            });
    }
    menu->addSeparator();
    QList<ColumnMenuEntries::HiddenColumn_t> hidden;
    for (int c = 0; c < count; ++c)
        if (model->isColumnHidden(c))
            hidden.append({c, model->headerData(c, Qt::Horizontal).toString(), QIcon()});
    ColumnMenuEntries::add(
        menu, clickedColumn >= 1 && clickedColumn < count, hidden, this,
        [this, clickedColumn] {
            if (view)
                view->hideColumn(clickedColumn);
        },
        [this](int column) {
            if (view)
                view->showColumn(column);
        });
    menu->addSeparator();
    if (clickedIndex.isValid())
        menu->addAction(QIcon::fromTheme("edit-copy"), tr("Copy"), this, [this] { copyTableSelection(view); });
    menu->addAction(QIcon::fromTheme("x-office-spreadsheet"), tr("Export to CSV"), this,
                    &AMdiResultTableController::exportCsv);
    menu->addSeparator();
    if (widget) {
        widget->addPrintIdAction(menu);
        if (widget->copyAction())
            menu->addAction(widget->copyAction());
        menu->addSeparator();
        if (widget->closeAction())
            menu->addAction(widget->closeAction());
    }
    return menu;
}

void AMdiResultTableController::toggleDiffMode()
{
    if (!model)
        return;
    model->toggleDiffMode();
    if (widget)
        emit widget->signal_requestSetupSave();
}

void AMdiResultTableController::chooseChannel()
{
    if (!model)
        return;
    const QList<ChannelSetup*> setups
        = model->loadedRuns ? model->loadedRuns->availableChannelSetups() : QList<ChannelSetup*>();
    if (setups.isEmpty())
        return;
    SelectionDialog dialog(widget);
    dialog.setChannels(setups);
    if (dialog.exec() != QDialog::Accepted || !model)
        return;
    if (ChannelSetup* chosen = dialog.selectedChannel())
        model->addChannelAndReset(chosen);
}

void AMdiResultTableController::copyTableSelection(QTableView* tableView)
{
    copyTableSelectionToClipboard(tableView);
}

void AMdiResultTableController::exportCsv()
{
    if (!model)
        return;
    const LoadedRunListModel* runs = model->loadedRuns;
    RunData* first = runs && runs->rowCount() > 0 ? runs->runAt(0) : nullptr;
    const QString defaultName
        = (first ? first->getExportFileName() : QStringLiteral("report")) + QStringLiteral(".csv");
    const QString fileName = pathSaver.getSaveFileName(PathSaver::SaveCsv, tr("Export table to CSV"), defaultName);
    if (fileName.isEmpty())
        return;
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        qDebug() << "void AMdiResultTableController::exportCsv()" << file.errorString() << fileName;
        showError(tr("Can't open file for writing"), widget);
        return;
    }
    QTextStream out(&file);
    out << model->csvLine(-1) << '\n';

    QProgressDialog progress(tr("Writing data..."), tr("Abort"), 0, model->rowCount(), widget);
    progress.setWindowModality(Qt::WindowModal);
    // Processing events may let a run be recalculated meanwhile: every row is
    // read from the model as it is now, and rows past its end stay empty.
    for (int row = 0; model && row < model->rowCount(); ++row) {
        if (row % 1000 == 0) {
            progress.setValue(row);
            // The dialog itself processes events only once it is shown.
            QCoreApplication::processEvents();
            if (progress.wasCanceled() || !model)
                break;
        }
        out << model->csvLine(row) << '\n';
    }
    progress.setValue(progress.maximum());
    out.flush();
    if (out.status() != QTextStream::Ok || !file.commit()) {
        qDebug() << "void AMdiResultTableController::exportCsv()" << file.errorString() << fileName;
        showError(tr("Can't open file for writing"), widget);
    }
}
