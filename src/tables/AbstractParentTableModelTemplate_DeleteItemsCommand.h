#pragma once
// Removes devices from a device table and takes them out of service. They stay
// owned by the table (in removedItems) with their channels, so an undo puts
// the very same objects back into service.

#include "tables/AbstractParentTableModelTemplate.h"
#include "tables/ItemTableSteps.h"

#include <QItemSelectionModel>
#include <QPointer>
#include <QSortFilterProxyModel>
#include <QUndoCommand>
#include <algorithm>

template<class T> class AbstractParentTableModelTemplate_DeleteItemsCommand : public QUndoCommand
{
public:
    // items in ascending row order.
    AbstractParentTableModelTemplate_DeleteItemsCommand(AbstractParentTableModelTemplate<T>* model,
                                                        const QList<T*>& items, QItemSelectionModel* selectionModel)
        : model(model)
        , items(items)
        , selectionModel(selectionModel)
    { }
    ~AbstractParentTableModelTemplate_DeleteItemsCommand() override = default;

    void redo() override
    {
        if (items.isEmpty())
            return;
        // The row to select afterwards, counted where the view counts it.
        QSortFilterProxyModel* proxy = ItemTableSteps::proxyOf(selectionModel, model);
        int n = int(model->items.indexOf(items.first()));
        if (proxy && n >= 0)
            n = proxy->mapFromSource(model->index(n, 0)).row();
        model->beginItemsChange();
        model->beginResetModel();
        savedItems = model->items;
        savedSelection = ItemTableSteps::selectedRows(selectionModel);
        for (T* device : std::as_const(items)) {
            model->items.removeOne(device);
            device->deactivate();
        }
        model->removedItems.append(items);
        model->endResetModel();
        model->endItemsChange();
        if (selectionModel && selectionModel->model()) {
            const QAbstractItemModel* shown = selectionModel->model();
            if (shown->rowCount() > 0) {
                const int row = std::max(0, std::min(n, shown->rowCount() - 1));
                selectionModel->setCurrentIndex(shown->index(row, 0),
                                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            } else {
                selectionModel->clear();
            }
        }
        model->restartSaveTimer();
    }

    void undo() override
    {
        model->beginItemsChange();
        model->beginResetModel();
        QStringList names = model->childChannelNames();
        ItemTableSteps::restoreOrder(model->items, savedItems);
        for (T* device : std::as_const(items)) {
            model->removedItems.removeOne(device);
            device->activate(names);
            device->updatingSettings = false;
            model->initialiseItem(device);
        }
        model->endResetModel();
        model->endItemsChange();
        // After the reset: it would drop a selection made before.
        ItemTableSteps::selectRows(selectionModel, savedSelection);
        emit model->dataChanged(model->index(0, 0),
                                model->index(model->rowCount() - 1, std::max(0, model->columnCount() - 1)));
        model->restartSaveTimer();
    }

private:
    AbstractParentTableModelTemplate<T>* model;
    QList<T*> items;
    QList<T*> savedItems;
    QList<int> savedSelection;
    QPointer<QItemSelectionModel> selectionModel;
};
