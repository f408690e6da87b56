#pragma once
// Removes devices from a device table and takes them out of service. They stay
// owned by the table (in removedItems) with their channels, so an undo puts
// the very same objects back into service.

#include "tables/AbstractParentTableModelTemplate.h"
#include "tables/ItemTableSteps.h"

#include <QItemSelectionModel>
#include <QPointer>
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
        const int n = ItemTableSteps::shownRow(selectionModel, model, int(model->items.indexOf(items.first())));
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
        ItemTableSteps::selectRowAfterDelete(selectionModel, n);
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
