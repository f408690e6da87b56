/*
 * Turns user input on an XY table into changes of its model and into exports. Key presses and
 * context menu requests arrive through eventFilter; the menu is built for the part of the table
 * under the pointer, and its entries lead to the channel choice, the bins, the filters, the copy
 * or the CSV file. Changes are written to the model first, and requestUpdate then asks the widget
 * for a new computation. Dialogs run nested event loops in which the model can disappear, so it is
 * held in a QPointer and tested again after them.
 */
#include "analysis/AMdiXYTableController.h"

#include "analysis/AMdiXYTable.h"
#include "analysis/AMdiXYTableModel.h"
#include "analysis/LoadedRunListModel.h"
#include "app/paths/PathSaver.h"
#include "channels/ChannelSetup.h"
#include "channels/ChannelSetupModel.h"
#include "channels/ColorScaleEditor.h"
#include "lib/Tools.h"
#include "tables/SelectionDialog.h"
#include "widgets/menu/MyMenu.h"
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
#include <QSpinBox>
#include <QTableView>
#include <QTextStream>

#include <memory>

AMdiXYTableController::AMdiXYTableController(AMdiXYTable* widget, AMdiXYTableModel* model)
    : QObject(widget)
    , widget(widget)
    , model(model)
{
    configDialog = new QDialog(widget);
    configDialog->setWindowTitle(tr("Widget Configuration"));
    auto* form = new QFormLayout(configDialog);
    centerFilterBox = new QSpinBox(configDialog);
    centerFilterBox->setRange(0, AMdiXYTableModel::maxCenterFilter);
    centerFilterBox->setSuffix(QStringLiteral("%"));
    centerFilterBox->setToolTip(tr("Sample only if in center of the cell.\n0% - sample always\n95% - sample if 95% "
                                   "in center of the cell"));
    transientFilterBox = new QSpinBox(configDialog);
    transientFilterBox->setRange(0, AMdiXYTableModel::maxTransientFilter);
    transientFilterBox->setSuffix(QStringLiteral("ms"));
    transientFilterBox->setToolTip(tr("Sample if this time passed since cursor is in the cell"));
    form->addRow(tr("Center filter"), centerFilterBox);
    form->addRow(tr("Transient filter"), transientFilterBox);
    // A new box value reaches the model at once but does not recompute the table; configure asks
    // for that after the dialog closes. The lambdas write this->model because the constructor's
    // parameter hides the member of that name.
    connect(centerFilterBox, &QSpinBox::valueChanged, this, [this](int value) {
        if (this->model)
            this->model->setCenterFilter(value);
    });
    connect(transientFilterBox, &QSpinBox::valueChanged, this, [this](int value) {
        if (this->model)
            this->model->setTransientFilter(value);
    });
    // A setup read from the desktop file changes the filters too.
    if (model)
        connect(model, &AMdiXYTableModel::signal_updateRequested, this, &AMdiXYTableController::showFilters);
}

void AMdiXYTableController::requestUpdate()
{
    if (widget)
        widget->requestUpdate();
}

// This also runs on the model's update signal. It cannot loop, since QSpinBox reports a value only
// when it changes and the model's filter setters emit no update signal.
void AMdiXYTableController::showFilters()
{
    if (!model)
        return;
    // The boxes clamp as the model does: setting a value back changes nothing there.
    centerFilterBox->setValue(model->centerFilter());
    transientFilterBox->setValue(model->transientFilter());
}

void AMdiXYTableController::configure(const QPoint& globalPos)
{
    // The constructor leaves the boxes at their own start values, so they are filled from the
    // model before the dialog opens.
    showFilters();
    configDialog->move(globalPos);
    configDialog->exec();
    // The request follows however the dialog was closed, because the boxes have already changed
    // the model and there is nothing to take back.
    requestUpdate();
}

void AMdiXYTableController::copySelection(QTableView* view) const
{
    copyTableSelectionToClipboard(view);
}

void AMdiXYTableController::exportCsv()
{
    if (!model)
        return;
    // The suggested name is that of the last run in the latest computation, or "xytable" when no
    // run took part. An empty answer means that the user cancelled.
    const QString fileName = pathSaver.getSaveFileName(PathSaver::SaveCsv, tr("Export table to CSV"),
                                                       model->exportName + QStringLiteral(".csv"));
    if (fileName.isEmpty())
        return;
    // QSaveFile writes to a temporary file and replaces the target on commit, so a failed export
    // leaves an existing file as it was.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        qDebug() << "void AMdiXYTableController::exportCsv()" << file.errorString() << fileName;
        showError(tr("Can't open file for writing"), widget);
        return;
    }
    QTextStream out(&file);
    out.setEncoding(QStringConverter::Utf8);
    out.setGenerateByteOrderMark(false);
    for (const QString& line : model->csvHeadLines())
        out << line << '\n';

    const int rows = model->rowCount();
    QProgressDialog progress(tr("Writing data..."), tr("Abort"), 0, rows, widget);
    progress.setWindowModality(Qt::WindowModal);
    for (int r = 0; r < rows; ++r) {
        // Events are handled once per 1000 rows, for 2500 rows at rows 0, 1000 and 2000. This lets
        // the Abort button work without slowing each row. The model may be destroyed while they
        // run, hence the test before the next row is read.
        if (r % 1000 == 0) {
            progress.setValue(r);
            QCoreApplication::processEvents();
            if (progress.wasCanceled() || !model)
                break;
        }
        out << model->csvRowLine(r) << '\n';
    }
    // Reaching the maximum makes the progress dialog reset and hide itself, which is also wanted
    // after an abort.
    progress.setValue(rows);
    // The stream holds text in its own buffer, which must be in the file before the commit. If the
    // stream has failed, the condition below skips the commit and the temporary file is dropped.
    out.flush();
    // An aborted export keeps the rows written so far.
    if (out.status() != QTextStream::Ok || !file.commit()) {
        qDebug() << "void AMdiXYTableController::exportCsv()" << file.errorString() << fileName;
        showError(tr("Can't open file for writing"), widget);
    }
}

bool AMdiXYTableController::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The modifier is tested as a bit, so Ctrl+Shift+C copies as well. Returning true keeps
        // the key from the view's own handling.
        if (key->key() == Qt::Key_C && (key->modifiers() & Qt::ControlModifier)) {
            copySelection(widget ? widget->getView() : nullptr);
            return true;
        }
    } else if (event->type() == QEvent::ContextMenu) {
        showContextMenu(static_cast<QContextMenuEvent*>(event));
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void AMdiXYTableController::chooseChannel(int position)
{
    if (!model)
        return;
    LoadedRunListModel* runs = model->loadedRunsModel();
    SelectionDialog dialog(widget, QCoreApplication::translate("SelectionDialog", "Select Item"));
    dialog.setChannels(runs ? runs->availableChannelSetups() : QList<ChannelSetup*>());
    // The model is tested again because it can be destroyed while the dialog is open.
    if (dialog.exec() != QDialog::Accepted || !model)
        return;
    model->setChannel(position, dialog.selectedChannel());
    requestUpdate();
}

void AMdiXYTableController::showContextMenu(QContextMenuEvent* event)
{
    if (!widget)
        return;
    const QPoint globalPos = event->globalPos();
    // A selected widget shows the desktop's selection menu instead of the table's own.
    if (widget->isSelected()) {
        widget->showSelectionContextMenu(globalPos);
        return;
    }
    // The menu also has the widget as parent; deleting it here removes it from that parent, so
    // menus do not pile up over the widget's life.
    std::unique_ptr<MyMenu> menu(buildContextMenu(globalPos));
    menu->exec(globalPos);
}

MyMenu* AMdiXYTableController::buildContextMenu(const QPoint& globalPos)
{
    QTableView* view = widget->getView();
    const QPoint pos = view ? view->viewport()->mapFromGlobal(globalPos) : QPoint(-1, -1);
    int position = -1;
    QString prefix;
    if (pos.y() < 0 && pos.x() >= 0) {
        position = AMdiXYTableModel::Bottom;
        prefix = QStringLiteral("↑ ");
    } else if (pos.x() < 0 && pos.y() >= 0) {
        position = AMdiXYTableModel::Left;
        prefix = QStringLiteral("← ");
    } else if (pos.x() >= 0 && pos.y() >= 0) {
        position = AMdiXYTableModel::Color;
        prefix = QStringLiteral("→ ");
    }
    // For position -1 the model returns null, so the entries that need a setup are left out.
    ChannelSetup* setup = model ? model->channel(position) : nullptr;

    auto* menuPointer = new MyMenu(widget);
    MyMenu& menu = *menuPointer;
    if (position >= 0) {
        if (setup) {
            menu.addAction(QIcon::fromTheme(QStringLiteral("preferences-desktop")),
                           prefix + tr("Configure channel: ") + setup->getDisplayNameWithUnit(), this, [setup] {
                               if (!ChannelSetupModel::setupEditor().isSet()) {
                                   qDebug() << "MyMenu* AMdiXYTableController::buildContextMenu(const QPoint&)"
                                            << "No channel setup editor in this build";
                                   return;
                               }
                               ChannelSetupModel::setupEditor()(setup, false, true);
                           });
            if (position == AMdiXYTableModel::Color)
                menu.addAction(QIcon::fromTheme(QStringLiteral("applications-graphics")),
                               prefix + tr("Edit color scale"), this,
                               [this, setup] { ColorScaleEditor editor(widget, setup); });
            // The bins of the bottom and left channels form the grid. The colour channel's bins
            // play no part in the table, so it has no such entry.
            if (position != AMdiXYTableModel::Color)
                menu.addAction(QIcon::fromTheme(QStringLiteral("preferences-system")), prefix + tr("Setup bins"), this,
                               [this, setup] {
                                   setup->editBins();
                                   requestUpdate();
                               });
            if (position == AMdiXYTableModel::Left)
                menu.addAction(QIcon::fromTheme(QStringLiteral("object-flip-vertical")), tr("Invert Y axis"), this,
                               [this] {
                                   if (!model)
                                       return;
                                   // Only the order in which rows are read changes; the stored
                                   // cells stay in bin order. The flag is part of the saved setup,
                                   // so a save is requested too.
                                   model->invertY = !model->invertY;
                                   requestUpdate();
                                   if (widget)
                                       emit widget->signal_requestSetupSave();
                               });
        }
        // Offered without a setup as well, since this is how an empty position gets its first
        // channel.
        menu.addAction(QIcon::fromTheme(QStringLiteral("list-add")), prefix + tr("Choose channel"), this,
                       [this, position] { chooseChannel(position); });
        menu.addSeparator();
        if (view && view->indexAt(pos).isValid())
            menu.addAction(QIcon::fromTheme(QStringLiteral("edit-copy")), tr("Copy"), this,
                           [this, view] { copySelection(view); });
    }
    menu.addAction(QIcon::fromTheme(QStringLiteral("x-office-spreadsheet")), tr("Export to CSV"), this,
                   &AMdiXYTableController::exportCsv);
    menu.addAction(QIcon::fromTheme(QStringLiteral("image-x-generic")), tr("Save table as image"), this, [this] {
        PathSaver::saveWidgetImage(widget, model ? model->exportName : QStringLiteral("xytable"));
    });
    // The position is captured by value, because the action runs after this method has returned.
    menu.addAction(QIcon::fromTheme(QStringLiteral("preferences-system")), tr("Configure widget"), this,
                   [this, globalPos] { configure(globalPos); });
    menu.addSeparator();
    widget->addPrintIdAction(&menu);
    if (widget->copyAction())
        menu.addAction(widget->copyAction());
    menu.addSeparator();
    if (widget->closeAction())
        menu.addAction(widget->closeAction());
    return menuPointer;
}
