#pragma once
// Removes channels from a channel table. They stay owned by the table (in
// removedItems) with their definitions and arguments, so an undo brings back
// the very same objects, renamed when their names were taken meanwhile.

#include "lib/UniqueNameSet.h"
#include "tables/AbstractChannelTableModelTemplate.h"
#include "tables/ItemTableSteps.h"

#include <QItemSelectionModel>
#include <QPointer>
#include <QSet>
#include <QUndoCommand>
#include <algorithm>

template<class T> class AbstractChannelTableModelTemplate_DeleteChannelsCommand : public QUndoCommand
{
public:
    // items in ascending row order.
    AbstractChannelTableModelTemplate_DeleteChannelsCommand(AbstractChannelTableModelTemplate<T>* model,
                                                            const QList<T*>& items, QItemSelectionModel* selectionModel)
        : model(model)
        , items(items)
        , selectionModel(selectionModel)
    { }
    ~AbstractChannelTableModelTemplate_DeleteChannelsCommand() override = default;

    void redo() override
    {
        QList<T*>* list = model->currentItems;
        if (!list || items.isEmpty())
            return;
        // The row to select afterwards, counted where the view counts it.
        const int f = ItemTableSteps::shownRow(selectionModel, model, int(list->indexOf(items.first())));

        model->beginResetModel();
        model->beginItemsChange();
        savedItems = *list;
        savedSelection = ItemTableSteps::selectedRows(selectionModel);
        for (T* channel : std::as_const(items)) {
            channel->clearArguments();
            channel->removedFromTable();
            list->removeOne(channel);
        }
        model->removedItems.append(items);
        model->endItemsChange();
        model->endResetModel();

        ItemTableSteps::selectRowAfterDelete(selectionModel, f);
        model->restartSaveTimer();
    }

    void undo() override
    {
        QList<T*>* list = model->currentItems;
        if (!list)
            return;
        model->beginResetModel();
        model->beginItemsChange();
        UniqueNameSet names(model->itemNames());
        ItemTableSteps::restoreOrder(*list, savedItems);
        for (T* channel : std::as_const(items)) {
            model->removedItems.removeOne(channel);
            channel->setName(names.take(channel->name()));
            channel->restoreArguments();
            channel->addedToTable();
        }
        model->endItemsChange();
        model->endResetModel();
        // After the reset: it would drop a selection made before.
        ItemTableSteps::selectRows(selectionModel, savedSelection);
        emit model->dataChanged(model->index(0, 0),
                                model->index(model->rowCount() - 1, std::max(0, model->columnCount() - 1)));
        model->restartSaveTimer();
    }

private:
    AbstractChannelTableModelTemplate<T>* model;
    QList<T*> items;
    QList<T*> savedItems;
    QList<int> savedSelection;
    QPointer<QItemSelectionModel> selectionModel;
};
