/*
 * Turns a table view into the settings page for the fields of one table model. setTableModel
 * builds the settings model, the delegates and the selection and has to run first: until then
 * loading does nothing and the slots return early. Row n stands for column n of the table model,
 * so internal fields can be hidden by their id. A double click flips a visibility flag through the
 * settings model, while moving the current cell tells the delegate shared by both unit columns
 * which quantity it now serves.
 */
#include "projects/SqlModelConfigurator.h"

#include "projects/CustomSqlTableModel.h"
#include "projects/SqlModelConfiguratorModel.h"
#include "widgets/delegates/MultiSqlDelegate.h"
#include "widgets/numbers/SpinBoxDelegate.h"
#include "widgets/numbers/UnitDelegate.h"

#include <QHeaderView>
#include <QItemSelectionModel>

SqlModelConfigurator::SqlModelConfigurator(QWidget* parent)
    : QTableView(parent)
{ }

void SqlModelConfigurator::setTableModel(CustomSqlTableModel* model)
{
    horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);

    tableModel = model;
    configModel = new SqlModelConfiguratorModel(this, model);
    defaultValueDelegate = new MultiSqlDelegate(this);
    defaultValueDelegate->setTableDescriptor(model);
    unitDelegate = new UnitDelegate(this);
    decimalsDelegate = new SpinBoxDelegate(this);
    decimalsDelegate->setRange(-SqlModelConfiguratorModel::MaxDecimals, SqlModelConfiguratorModel::MaxDecimals);

    // Neither setModel nor setSelectionModel deletes the selection model it replaces, so the
    // earlier one is remembered here and released after the swap.
    QItemSelectionModel* oldSelection = selectionModel();
    setModel(configModel);
    setItemDelegateForColumn(SqlModelConfiguratorModel::ColumnDefaultValue, defaultValueDelegate);
    setItemDelegateForColumn(SqlModelConfiguratorModel::ColumnUnit, unitDelegate);
    setItemDelegateForColumn(SqlModelConfiguratorModel::ColumnUnit2, unitDelegate);
    setItemDelegateForColumn(SqlModelConfiguratorModel::ColumnDecimals, decimalsDelegate);
    setItemDelegateForColumn(SqlModelConfiguratorModel::ColumnDecimals2, decimalsDelegate);

    auto* selection = new QItemSelectionModel(configModel, this);
    setSelectionModel(selection);
    if (oldSelection && oldSelection != selection)
        oldSelection->deleteLater();
    connect(selection, &QItemSelectionModel::currentChanged, this, &SqlModelConfigurator::slot_currentCellChanged);
    // Sender and receiver stay the same when setTableModel runs again; a second connection would
    // toggle twice per double click, hidden to visible and back.
    connect(this, &QAbstractItemView::doubleClicked, this, &SqlModelConfigurator::slot_doubleClickedHandler,
            Qt::UniqueConnection);

    const int fields = model ? model->columnCount() : 0;
    for (int id = 0; id < fields; ++id)
        setRowHidden(id, model->isFieldInternal(id));
}

void SqlModelConfigurator::loadConfigurationFromFile(const QString& path, const QString& defaultPath)
{
    if (configModel)
        configModel->loadConfigurationFromFile(path, defaultPath);
    // A model reset shows every row again.
    const int fields = tableModel ? tableModel->columnCount() : 0;
    for (int id = 0; id < fields; ++id)
        setRowHidden(id, tableModel->isFieldInternal(id));
}

void SqlModelConfigurator::slot_currentCellChanged(const QModelIndex& current, const QModelIndex& previous)
{
    Q_UNUSED(previous)
    if (!current.isValid() || !tableModel || !unitDelegate)
        return;
    if (const TableModelFieldDescriptor* d = tableModel->descriptor(current.row()))
        unitDelegate->setQuantity(d->quantity);
}

void SqlModelConfigurator::slot_doubleClickedHandler(const QModelIndex& index)
{
    if (!configModel || !index.isValid())
        return;
    if (index.column() != SqlModelConfiguratorModel::ColumnVisibleInTable
        && index.column() != SqlModelConfiguratorModel::ColumnVisibleInEditor)
        return;
    // setData does not test this itself, so locked cells have to be stopped here.
    if (!configModel->isCellEnabled(index))
        return;
    // UserRole gives the raw flag; EditRole gives the word hidden or visible, and either text
    // would convert to true.
    const bool hidden = configModel->data(index, Qt::UserRole).toBool();
    configModel->setData(index, !hidden, Qt::EditRole);
    clearSelection();
}
