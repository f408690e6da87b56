#include "analysis/AMdiResultTableModel.h"

#include "analysis/AMdiResultTable.h"
#include "analysis/AMdiTableModelItem.h"
#include "analysis/AnalyzeWidget.h"
#include "analysis/LoadedRunListModel.h"
#include "app/paths/PathSaver.h"
#include "channels/ChannelSetup.h"
#include "channels/ChannelSetupModel.h"
#include "channels/ChannelSetupTables.h"
#include "lib/Tools.h"
#include "lib/ui/AppColors.h"
#include "runs/RunData.h"
#include "tables/SelectionDialog.h"
#include "widgets/menu/MyMenu.h"
#include "widgets/numbers/SafeSpinBox.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QContextMenuEvent>
#include <QDebug>
#include <QDialog>
#include <QDomDocument>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHeaderView>
#include <QInputDialog>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QProgressDialog>
#include <QSaveFile>
#include <QTableView>
#include <QTextStream>
#include <cmath>
#include <limits>

namespace resultTable {

const char* const masterSetupKeys[3]
    = {"mainCompareGraph_engineSpeed", "mainCompareGraph_dynoSpeed", "mainCompareGraph_time"};

SafeSpinBox* makeStepBox(QWidget* parent, double defaultValue)
{
    auto* box = new SafeSpinBox(parent);
    box->slot_setQuantity(QuantityUnitless);
    box->setDecimals(4);
    box->setRangeSI(0.0001, std::numeric_limits<double>::infinity());
    box->slot_setValueSI(defaultValue);
    return box;
}

QString csvField(QString text)
{
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QString htmlColor(const QVariant& value)
{
    const QColor color = value.value<QColor>();
    return QString::asprintf("#%02x%02x%02x", color.red(), color.green(), color.blue());
}

QString stepText(double value)
{
    return QString::number(value, 'g', 17);
}

} // namespace resultTable

AMdiResultTableModel::AMdiResultTableModel(AMdiResultTable* parent, QTableView* tableView)
    : QAbstractTableModel(parent)
    , widget(parent)
    , view(tableView)
{
    stepDialog = new QDialog(parent);
    stepDialog->setWindowTitle(tr("Master Channel Step"));
    stepDialog->resize(400, 60);
    auto* form = new QFormLayout(stepDialog);
    engineSpeedStepBox = resultTable::makeStepBox(stepDialog, 500);
    roadSpeedStepBox = resultTable::makeStepBox(stepDialog, 20);
    timeStepBox = resultTable::makeStepBox(stepDialog, 1);
    form->addRow(tr("Engine speed step"), engineSpeedStepBox);
    form->addRow(tr("Road speed step"), roadSpeedStepBox);
    form->addRow(tr("Time step"), timeStepBox);
    for (SafeSpinBox* box : {engineSpeedStepBox, roadSpeedStepBox, timeStepBox})
        connect(box, &SpinBoxWithUnit::signal_valueChangedSI, widget, &AbstractAMdiWidget::requestUpdate);
    setMasterChannel(0);
    if (widget)
        widget->requestUpdate();
}

AMdiResultTableModel::~AMdiResultTableModel()
{
    qDeleteAll(runs);
}

void AMdiResultTableModel::setLoadedRunsModel(LoadedRunListModel* model, QItemSelectionModel* /*selection*/)
{
    loadedRuns = model;
    if (!model)
        return;
    connect(model, &LoadedRunListModel::signal_runVisibilityChanged, this, &AMdiResultTableModel::slot_setRunVisible);
    connect(model, &QAbstractItemModel::rowsInserted, this, &AMdiResultTableModel::slot_rowsInserted);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &AMdiResultTableModel::slot_rowsRemoved);
    connect(model, &QAbstractItemModel::dataChanged, this, &AMdiResultTableModel::slot_dataChanged);
    for (int row = 0; row < model->rowCount(); ++row)
        addRun(row);
}

void AMdiResultTableModel::setMasterChannel(int kind)
{
    masterChannel = kind;
    const int index = kind == 1 || kind == 2 ? kind : 0;
    masterSetup = analyzeSetupModel
        ? analyzeSetupModel->getSetup(QString::fromLatin1(resultTable::masterSetupKeys[index]))
        : nullptr;
    watchSetup(masterSetup);
}

double AMdiResultTableModel::currentStep() const
{
    if (masterChannel == 1)
        return roadSpeedStepBox->value();
    if (masterChannel == 2)
        return timeStepBox->value();
    return engineSpeedStepBox->value();
}

void AMdiResultTableModel::watchSetup(ChannelSetup* setup)
{
    if (!setup || !widget)
        return;
    disconnect(setup, nullptr, widget, nullptr);
    connect(setup, &ChannelSetup::signal_setupChanged, widget, &AbstractAMdiWidget::requestUpdate);
}

void AMdiResultTableModel::addChannel(ChannelSetup* setup)
{
    if (!setup)
        return;
    channels.append(setup);
    watchSetup(setup);
    for (AMdiTableModelItem* block : runs)
        block->addChannel(setup->key);
}

void AMdiResultTableModel::addChannelAndReset(ChannelSetup* setup)
{
    beginResetModel();
    addChannel(setup);
    endResetModel();
}

void AMdiResultTableModel::removeChannel(int position)
{
    if (position < 0 || position >= channels.size())
        return;
    channels.removeAt(position);
    for (AMdiTableModelItem* block : runs)
        block->removeChannel(position);
}

void AMdiResultTableModel::emitAllHeadersChanged()
{
    emit headerDataChanged(Qt::Horizontal, 0, qMax(0, columnCount() - 1));
}

void AMdiResultTableModel::recalculateAll()
{
    for (AMdiTableModelItem* block : runs)
        block->update(currentStep(), masterSetup);
    emitAllHeadersChanged();
    updateRowRange();
}

void AMdiResultTableModel::updateRowRange()
{
    beginResetModel();
    // Only blocks with rows count: a run without the master vector must not
    // stretch the table down to step 0.
    int first = std::numeric_limits<int>::max();
    int last = std::numeric_limits<int>::min();
    for (const AMdiTableModelItem* block : runs) {
        if (block->rowCount() == 0)
            continue;
        first = qMin(first, block->firstStep);
        last = qMax(last, block->firstStep + block->rowCount() - 1);
    }
    if (first > last) {
        firstStep = -1;
        lastStep = -2;
    } else {
        firstStep = first;
        lastStep = last;
    }
    endResetModel();
}

void AMdiResultTableModel::addRun(int row)
{
    RunData* run = loadedRuns ? loadedRuns->runAt(row) : nullptr;
    auto* block = new AMdiTableModelItem(run);
    block->update(currentStep(), masterSetup);
    for (ChannelSetup* setup : channels)
        block->addChannel(setup->key);
    runs.append(block);
    if (run)
        connect(run, &RunData::signal_runInfoChanged, this, &AMdiResultTableModel::slot_runInfoChanged);
}

void AMdiResultTableModel::removeRun(int position)
{
    if (position < 0 || position >= runs.size())
        return;
    AMdiTableModelItem* block = runs.takeAt(position);
    if (block->run)
        disconnect(block->run, nullptr, this, nullptr);
    delete block;
    updateRowRange();
}

ChannelSetup* AMdiResultTableModel::columnSetup(int column) const
{
    if (column == 0)
        return masterSetup;
    if (column < 0 || channels.isEmpty())
        return nullptr;
    return channels.value((column - 1) % channels.size());
}

QString AMdiResultTableModel::runName(int block) const
{
    const RunData* run = block >= 0 && block < runs.size() ? runs[block]->run : nullptr;
    const QVariant name = run ? run->getRunInfo(RunField_name) : QVariant();
    return name.isNull() ? QString::number(block) : name.toString();
}

int AMdiResultTableModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || runs.isEmpty())
        return 0;
    return qMax(0, lastStep - firstStep + 1);
}

int AMdiResultTableModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return int(runs.size() * channels.size()) + 1;
}

QVariant AMdiResultTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return QVariant();
    const int column = index.column();
    const int stepNumber = firstStep + index.row();
    const int n = int(channels.size());
    const int blockIndex = column > 0 && n > 0 ? (column - 1) / n : -1;
    const int channel = column > 0 && n > 0 ? (column - 1) % n : -1;
    const AMdiTableModelItem* block = blockIndex >= 0 && blockIndex < runs.size() ? runs[blockIndex] : nullptr;
    if (column > 0 && !block)
        return QVariant();

    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        if (column == 0)
            return masterSetup ? QVariant(formatNumber(currentStep() * stepNumber, masterSetup->decimals)) : QVariant();
        {
            const AMdiTableModelItem* reference = diffMode && blockIndex > 0 ? runs.first() : nullptr;
            const QString text = block->cellText(channel, stepNumber, reference);
            return text.isEmpty() ? QVariant() : QVariant(text);
        }
    case Qt::TextAlignmentRole:
        return int(Qt::AlignRight | Qt::AlignVCenter);
    case Qt::BackgroundRole:
        if (column == 0)
            return AppColors::baseColor.darker(110);
        switch (block->minMaxMark(channel, stepNumber)) {
        case 2:
            return AppColors::redCellBackground;
        case 1:
            return AppColors::blueCellBackground;
        default:
            return AppColors::windowColor;
        }
    case Qt::ForegroundRole:
        if (column == 0)
            return AppColors::windowTextColor;
        return block->limitColor(channel, stepNumber);
    default:
        return QVariant();
    }
}

QVariant AMdiResultTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Vertical)
        return QStringLiteral("%1").arg(section + 1);
    if (section == 0)
        return masterSetup ? masterSetup->getDisplayNameWithUnitMultiline() : QStringLiteral("?");
    const int n = int(channels.size());
    if (n == 0 || section < 0)
        return QVariant();
    const int block = (section - 1) / n;
    if (block >= runs.size())
        return QVariant();
    return runName(block) + QLatin1Char('\n') + channels[(section - 1) % n]->getDisplayNameWithUnitMultiline();
}

Qt::ItemFlags AMdiResultTableModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}

void AMdiResultTableModel::slot_rowsInserted(const QModelIndex& /*parent*/, int first, int last)
{
    for (int row = first; row <= last; ++row)
        addRun(row);
    updateRowRange();
}

void AMdiResultTableModel::slot_rowsRemoved(const QModelIndex& /*parent*/, int first, int last)
{
    const int n = int(channels.size());
    if (view && n > 0) {
        for (int j = first; j <= last; ++j)
            for (int c = j * n + 1; c <= j * n + n; ++c)
                view->setColumnHidden(c, false);
        const int width = (last - first + 1) * n;
        for (int c = (last + 1) * n + 1; c < columnCount(); ++c) {
            if (view->isColumnHidden(c)) {
                view->setColumnHidden(c - width, true);
                view->setColumnHidden(c, false);
            }
        }
    }
    for (int j = first; j <= last; ++j)
        removeRun(first);
    updateRowRange();
}

void AMdiResultTableModel::slot_dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                            const QList<int>& roles)
{
    if (!LoadedRunListModel::isRunDataChange(topLeft, bottomRight, roles))
        return;
    for (int row = topLeft.row(); row <= bottomRight.row() && row < runs.size(); ++row)
        runs[row]->update(currentStep(), masterSetup);
    emitAllHeadersChanged();
    updateRowRange();
}

void AMdiResultTableModel::slot_runInfoChanged(const QString& /*filename*/, RunListFieldId fieldId,
                                               const QVariant& /*value*/)
{
    if (fieldId == RunField_name)
        emitAllHeadersChanged();
}

void AMdiResultTableModel::slot_setRunVisible(int run, bool visible)
{
    const int n = int(channels.size());
    if (!view)
        return;
    for (int c = run * n + 1; c <= run * n + n; ++c)
        view->setColumnHidden(c, !visible);
}

QList<int> AMdiResultTableModel::visibleColumns() const
{
    QList<int> columns;
    for (int c = 0; c < columnCount(); ++c)
        if (!view || !view->isColumnHidden(c))
            columns << c;
    return columns;
}

bool AMdiResultTableModel::eventFilter(QObject* watched, QEvent* event)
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
    return QAbstractTableModel::eventFilter(watched, event);
}

void AMdiResultTableModel::showContextMenu(const QPoint& globalPos)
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

MyMenu* AMdiResultTableModel::buildContextMenu(int clickedColumn, const QModelIndex& clickedIndex)
{
    auto* menu = new MyMenu(view);
    QMenu* master = menu->addMenu(QIcon::fromTheme("list-add"), tr("Choose master channel"));
    master->setFont(menu->font());
    const QString names[3] = {tr("Engine speed"), tr("Road speed"), tr("Time")};
    for (int kind = 0; kind < 3; ++kind)
        master->addAction(names[kind], this, [this, kind] {
            setMasterChannel(kind);
            widget->requestUpdate();
        });
    menu->addAction(tr("Set master channel step"), stepDialog, &QDialog::exec);
    menu->addAction(diffMode ? tr("Show absolute values") : tr("Show differences"), this,
                    &AMdiResultTableModel::toggleDiffMode);
    menu->addSeparator();
    menu->addAction(QIcon::fromTheme("list-add"), tr("Add channel"), this, &AMdiResultTableModel::chooseChannel);
    const int count = columnCount();
    if (clickedColumn >= 0 && clickedColumn < count) {
        menu->addAction(QIcon::fromTheme("preferences-desktop"), tr("Configure channel"), this, [this, clickedColumn] {
            ChannelSetup* setup = columnSetup(clickedColumn);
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
                if (channels.isEmpty())
                    return;
                beginResetModel();
                removeChannel((clickedColumn - 1) % int(channels.size()));
                endResetModel();
            });
    }
    menu->addSeparator();
    if (clickedColumn >= 1 && clickedColumn < count)
        menu->addAction(tr("Hide column"), this, [this, clickedColumn] {
            if (view)
                view->hideColumn(clickedColumn);
        });
    QList<int> hidden;
    for (int c = 0; view && c < count; ++c)
        if (view->isColumnHidden(c))
            hidden << c;
    if (!hidden.isEmpty()) {
        QMenu* restore = menu->addMenu(tr("Restore column"));
        restore->setFont(menu->font());
        for (int c : hidden) {
            QAction* action = restore->addAction(headerData(c, Qt::Horizontal).toString());
            action->setProperty("column", c);
            connect(action, &QAction::triggered, this, [this, action] {
                if (view)
                    view->showColumn(action->property("column").toInt());
            });
        }
    }
    menu->addSeparator();
    if (clickedIndex.isValid())
        menu->addAction(QIcon::fromTheme("edit-copy"), tr("Copy"), this, [this] { copyTableSelection(view); });
    menu->addAction(QIcon::fromTheme("x-office-spreadsheet"), tr("Export to CSV"), this,
                    &AMdiResultTableModel::exportCsv);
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

void AMdiResultTableModel::toggleDiffMode()
{
    diffMode = !diffMode;
    emit dataChanged(index(0, 0), index(qMax(0, rowCount() - 1), qMax(0, columnCount() - 1)));
    if (widget)
        emit widget->signal_requestSetupSave();
}

void AMdiResultTableModel::chooseChannel()
{
    const QList<ChannelSetup*> setups = loadedRuns ? loadedRuns->availableChannelSetups() : QList<ChannelSetup*>();
    if (setups.isEmpty())
        return;
    SelectionDialog dialog(widget);
    dialog.setChannels(setups);
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (ChannelSetup* chosen = dialog.selectedChannel())
        addChannelAndReset(chosen);
}

void AMdiResultTableModel::copyTableSelection(QTableView* tableView)
{
    if (!tableView || !tableView->selectionModel())
        return;
    const QModelIndexList selected = tableView->selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        return;
    int top = selected.first().row(), bottom = top;
    int left = selected.first().column(), right = left;
    for (const QModelIndex& i : selected) {
        top = qMin(top, i.row());
        bottom = qMax(bottom, i.row());
        left = qMin(left, i.column());
        right = qMax(right, i.column());
    }
    QList<int> columns;
    for (int c = left; c <= right; ++c)
        if (!tableView->isColumnHidden(c))
            columns << c;
    QString text;
    for (int r = top; r <= bottom; ++r) {
        QString line;
        for (int c : columns)
            line += index(r, c).data().toString() + QLatin1Char('\t');
        if (!line.isEmpty())
            line.chop(1);
        text += line + QLatin1Char('\n');
    }
    QGuiApplication::clipboard()->setText(text);
}

void AMdiResultTableModel::exportCsv()
{
    RunData* first = loadedRuns && loadedRuns->rowCount() > 0 ? loadedRuns->runAt(0) : nullptr;
    const QString defaultName
        = (first ? first->getExportFileName() : QStringLiteral("report")) + QStringLiteral(".csv");
    const QString fileName = pathSaver.getSaveFileName(PathSaver::SaveCsv, tr("Export table to CSV"), defaultName);
    if (fileName.isEmpty())
        return;
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        qDebug() << "void AMdiResultTableModel::exportCsv()" << file.errorString() << fileName;
        showError(tr("Can't open file for writing"), widget);
        return;
    }
    QTextStream out(&file);
    const auto writeLine = [this, &out](const QStringList& fields) { out << fields.join(QLatin1Char(',')) << '\n'; };

    QStringList header;
    for (int c : visibleColumns())
        header << resultTable::csvField(headerData(c, Qt::Horizontal).toString());
    writeLine(header);

    QProgressDialog progress(tr("Writing data..."), tr("Abort"), 0, rowCount(), widget);
    progress.setWindowModality(Qt::WindowModal);
    // Processing events may let a run be recalculated meanwhile: every row is
    // read from the model as it is now, and rows past its end stay empty.
    for (int row = 0; row < rowCount(); ++row) {
        if (row % 1000 == 0) {
            progress.setValue(row);
            // The dialog itself processes events only once it is shown.
            QCoreApplication::processEvents();
            if (progress.wasCanceled())
                break;
        }
        QStringList fields;
        for (int c : visibleColumns())
            fields << resultTable::csvField(index(row, c).data().toString());
        writeLine(fields);
    }
    progress.setValue(progress.maximum());
    out.flush();
    if (out.status() != QTextStream::Ok || !file.commit()) {
        qDebug() << "void AMdiResultTableModel::exportCsv()" << file.errorString() << fileName;
        showError(tr("Can't open file for writing"), widget);
    }
}

QString AMdiResultTableModel::cellHtml(int row, int column) const
{
    const QModelIndex i = index(row, column);
    return QStringLiteral("<td style='text-align: right; background-color: %1; color: %2;'>%3</td>")
        .arg(resultTable::htmlColor(i.data(Qt::BackgroundRole)), resultTable::htmlColor(i.data(Qt::ForegroundRole)),
             i.data().toString());
}

QString AMdiResultTableModel::toHtml(QList<int>& blockSizes, int firstRow, int lastRow) const
{
    const QList<int> columns = visibleColumns();
    const int n = int(channels.size());
    const auto columnName = [this](int c) {
        ChannelSetup* setup = columnSetup(c);
        return setup ? setup->getDisplayNameWithUnitHtml() : QStringLiteral("?");
    };
    QString rows;
    int countdown = 0;
    const int end = qMin(lastRow, rowCount());
    for (int row = qMax(0, firstRow - 1); row < end; ++row) {
        if (countdown == 0) {
            rows += QStringLiteral("<tr style='background-color: #F5F5F5'><td></td>");
            for (int b = 0; b < runs.size() && n > 0; ++b) {
                int k = 0;
                for (int c : columns)
                    if (c >= b * n + 1 && c <= b * n + n)
                        ++k;
                if (k > 0)
                    rows += QStringLiteral("<td colspan='%1'><center><b>%2</b></center></td>")
                                .arg(k)
                                .arg(runName(b).toHtmlEscaped());
            }
            rows += QStringLiteral("</tr>");
            rows += QStringLiteral("<tr style='background-color: #F5F5F5; white-space: nowrap;'>");
            for (int c : columns)
                rows += QStringLiteral("<td><center>") + columnName(c) + QStringLiteral("</center></td>");
            rows += QStringLiteral("</tr>\n");
        }
        if (countdown >= 0) {
            --countdown;
            if (countdown == -1 && !blockSizes.isEmpty()) {
                countdown = (blockSizes.size() == 1 ? blockSizes.first() : blockSizes.takeFirst()) - 1;
                if (countdown < 0)
                    countdown = -1;
            }
        }
        rows += QStringLiteral("<tr>");
        for (int c : columns)
            rows += cellHtml(row, c);
        rows += QStringLiteral("</tr>\n");
    }
    if (rows.isEmpty())
        return QString();
    return QStringLiteral("<center><table cellpadding=\"3\" style='font-size: 8pt;'>") + rows
        + QStringLiteral("</table></center>");
}

QString AMdiResultTableModel::toHtmlTransposed() const
{
    const QList<int> columns = visibleColumns();
    const int n = int(channels.size());
    const int count = rowCount();
    QString html = QStringLiteral("<center><table cellpadding=\"3\" style='font-size: 8pt; white-space: nowrap; "
                                  "vertical-align: middle;'>");
    html += QStringLiteral("<tr style='background-color: #F5F5F5;'><td></td><td>")
        + (masterSetup ? masterSetup->getDisplayNameWithUnitHtml() : QStringLiteral("?")) + QStringLiteral("</td>");
    for (int row = 0; row < count; ++row)
        html += QStringLiteral("<td>") + index(row, 0).data().toString() + QStringLiteral("</td>");
    html += QStringLiteral("</tr>\n");
    for (int b = 0; b < runs.size() && n > 0; ++b) {
        QList<int> own;
        for (int c : columns)
            if (c >= b * n + 1 && c <= b * n + n)
                own << c;
        for (int i = 0; i < own.size(); ++i) {
            html += QStringLiteral("<tr>");
            if (i == 0)
                html += QStringLiteral("<td rowspan='%1' style='background-color: #F5F5F5;'><b>%2</b></td>")
                            .arg(own.size())
                            .arg(runName(b).toHtmlEscaped());
            html += QStringLiteral("<td style='background-color: #F5F5F5;'>")
                + channels[(own[i] - 1) % n]->getDisplayNameWithUnitHtml() + QStringLiteral("</td>");
            for (int row = 0; row < count; ++row)
                html += cellHtml(row, own[i]);
            html += QStringLiteral("</tr>\n");
        }
    }
    html += QStringLiteral("</table></center>");
    return html;
}

void AMdiResultTableModel::parseDomElement(const QDomElement* element)
{
    if (!element)
        return;
    const auto number = [element](const char* name, const char* missing) {
        return element->attribute(QLatin1String(name), QLatin1String(missing)).toDouble();
    };
    setMasterChannel(element->attribute(QStringLiteral("masterChannel")).toInt());
    diffMode = element->attribute(QStringLiteral("diffMode")).toInt() != 0;
    engineSpeedStepBox->setValue(number("engineSpeedStep", "500"));
    roadSpeedStepBox->setValue(number("roadSpeedStep", "20"));
    timeStepBox->setValue(number("timeStep", "1"));
    for (QDomElement child = element->firstChildElement(QStringLiteral("channel")); !child.isNull();
         child = child.nextSiblingElement(QStringLiteral("channel"))) {
        if (!analyzeSetupModel)
            break;
        addChannelAndReset(analyzeSetupModel->getSetup(child.attribute(QStringLiteral("key"))));
    }
}

void AMdiResultTableModel::writeToDomElement(QDomElement* element) const
{
    if (!element)
        return;
    element->setAttribute(QStringLiteral("masterChannel"), masterChannel);
    element->setAttribute(QStringLiteral("diffMode"), diffMode ? 1 : 0);
    element->setAttribute(QStringLiteral("engineSpeedStep"), resultTable::stepText(engineSpeedStepBox->value()));
    element->setAttribute(QStringLiteral("roadSpeedStep"), resultTable::stepText(roadSpeedStepBox->value()));
    element->setAttribute(QStringLiteral("timeStep"), resultTable::stepText(timeStepBox->value()));
    QDomDocument document = element->ownerDocument();
    for (const ChannelSetup* setup : channels) {
        QDomElement child = document.createElement(QStringLiteral("channel"));
        child.setAttribute(QStringLiteral("key"), setup->key);
        element->appendChild(child);
    }
}
