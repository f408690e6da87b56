#pragma once
// Removes items from a table and takes them out of service. They stay owned
// by the table (in removedItems) with their definitions, so an undo puts the
// very same objects back into service.

#include "tables/AbstractItemTableModelTemplate.h"
#include "tables/ItemTableSteps.h"

#include <QItemSelectionModel>
#include <QPointer>
#include <QUndoCommand>
#include <algorithm>

template<class T> class AbstractItemTableModelTemplate_DeleteItemsCommand : public QUndoCommand
{
public:
    // items in ascending row order.
    AbstractItemTableModelTemplate_DeleteItemsCommand(AbstractItemTableModelTemplate<T>* model, const QList<T*>& items,
                                                      QItemSelectionModel* selectionModel)
        : model(model)
        , items(items)
        , selectionModel(selectionModel)
    { }
    ~AbstractItemTableModelTemplate_DeleteItemsCommand() override = default;

    void redo() override
    {
        QList<T*>* list = model->stepItems();
        if (!list || items.isEmpty())
            return;
        // The row to select afterwards, counted where the view counts it.
        const int shown = ItemTableSteps::shownRow(selectionModel, model, int(list->indexOf(items.first())));

        model->beginResetModel();
        model->beginItemsChange();
        savedItems = *list;
        savedSelection = ItemTableSteps::selectedRows(selectionModel);
        for (T* item : std::as_const(items))
            model->leaveTable(*list, item);
        model->removedItems.append(items);
        model->endItemsChange();
        model->endResetModel();

        ItemTableSteps::selectRowAfterDelete(selectionModel, shown);
        model->restartSaveTimer();
    }

    void undo() override
    {
        QList<T*>* list = model->stepItems();
        if (!list)
            return;
        model->beginResetModel();
        model->beginItemsChange();
        const QStringList taken = model->takenNames();
        ItemTableSteps::restoreOrder(*list, savedItems);
        for (T* item : std::as_const(items))
            model->removedItems.removeOne(item);
        model->enterTable(items, taken);
        model->endItemsChange();
        model->endResetModel();
        // After the reset: it would drop a selection made before.
        ItemTableSteps::selectRows(selectionModel, savedSelection);
        emit model->dataChanged(model->index(0, 0),
                                model->index(model->rowCount() - 1, std::max(0, model->columnCount() - 1)));
        model->restartSaveTimer();
    }

private:
    AbstractItemTableModelTemplate<T>* model;
    QList<T*> items;
    QList<T*> savedItems;
    QList<int> savedSelection;
    QPointer<QItemSelectionModel> selectionModel;
};
