/*
 * Applies a move by reordering the pointers in the model's current list, and undoes it by putting
 * back the order saved before. redo works out the target row, going by the shown rows when a proxy
 * lies between, places the block, announces the change and selects the block. Both directions run
 * inside beginItemsChange and endItemsChange; the early returns come before that pair opens.
 */
#pragma once
// Moves the selected channels one step up or down as one block in their old
// relative order, then selects the block. A move at the edge still is a step.

#include "tables/AbstractChannelTableModelTemplate.h"
#include "tables/ItemTableSteps.h"

#include <QItemSelectionModel>
#include <QPointer>
#include <QSortFilterProxyModel>
#include <QUndoCommand>
#include <algorithm>

template<class T> class AbstractChannelTableModelTemplate_MoveChannelCommand : public QUndoCommand
{
public:
    // rows: ascending and distinct; direction -1 moves up, anything else down.
    AbstractChannelTableModelTemplate_MoveChannelCommand(AbstractChannelTableModelTemplate<T>* model,
                                                         const QList<int>& rows, int direction,
                                                         QItemSelectionModel* selectionModel)
        : model(model)
        , rows(rows)
        , direction(direction)
        , selectionModel(selectionModel)
    { }
    ~AbstractChannelTableModelTemplate_MoveChannelCommand() override = default;

    void redo() override
    {
        QList<T*>* list = model->currentItems;
        if (!list || rows.isEmpty() || rows.last() >= list->size())
            return;
        const int n = int(rows.size());
        const int count = int(list->size());
        model->beginItemsChange();
        savedItems = *list;
        savedSelection = ItemTableSteps::selectedRows(selectionModel);
        QSortFilterProxyModel* proxy = ItemTableSteps::proxyOf(selectionModel, model);

        int c = 0;
        if (!proxy) {
            // c is the block's first row, counted after the block has been taken out. Rows 2 and 3
            // of six moved down give 3 - 2 + 2 = 3: the rest, 0 1 4 5, becomes 0 1 4 2 3 5. Moved
            // up they give 1.
            c = direction == -1 ? rows.first() - 1 : rows.last() - n + 2;
        } else if (direction == -1) {
            const int p = proxy->mapFromSource(model->index(rows.first(), 0)).row();
            c = proxy->mapToSource(proxy->index(std::max(p - 1, 0), 0)).row();
        } else {
            int p = proxy->mapFromSource(model->index(rows.last(), 0)).row() + 1;
            if (p >= proxy->rowCount())
                p = proxy->rowCount() - 1;
            // The shown neighbour below sits n rows higher once the block is out, and the block
            // goes right after it. With rows 2 and 3 moving and 4 and 5 filtered out, neighbour 6
            // gives 6 - 2 + 1 = 5.
            c = proxy->mapToSource(proxy->index(p, 0)).row() - n + 1;
        }
        // Keeps a block at the edge in the list: row 0 moved up gives -1, which becomes 0.
        c = std::clamp(c, 0, count - n);

        QList<T*> moving;
        // Taken from the highest row down, so that the lower row numbers stay valid. Inserting
        // each at c then turns the reversed order round again.
        for (int i = n - 1; i >= 0; --i)
            moving.append(list->takeAt(rows.at(i)));
        for (T* channel : std::as_const(moving))
            list->insert(c, channel);

        const int lastColumn = std::max(0, model->columnCount() - 1);
        emit model->dataChanged(model->index(0, 0), model->index(model->rowCount() - 1, lastColumn));

        if (selectionModel) {
            const auto flags = QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
            const QItemSelection selection(model->index(c, 0), model->index(c + n - 1, lastColumn));
            if (proxy) {
                selectionModel->setCurrentIndex(proxy->mapFromSource(model->index(c, 0)), flags);
                selectionModel->select(proxy->mapSelectionFromSource(selection), flags);
            } else {
                selectionModel->setCurrentIndex(model->index(c, 0), flags);
                selectionModel->select(selection, flags);
            }
        }
        model->endItemsChange();
        model->restartSaveTimer();
    }

    void undo() override
    {
        QList<T*>* list = model->currentItems;
        if (!list)
            return;
        model->beginItemsChange();
        ItemTableSteps::restoreOrder(*list, savedItems);
        ItemTableSteps::selectRows(selectionModel, savedSelection);
        emit model->dataChanged(model->index(0, 0),
                                model->index(model->rowCount() - 1, std::max(0, model->columnCount() - 1)));
        model->endItemsChange();
        model->restartSaveTimer();
    }

private:
    AbstractChannelTableModelTemplate<T>* model;
    QList<T*> savedItems;
    QList<int> savedSelection;
    QList<int> rows;
    int direction;
    // The view may be gone while the step is still on the stack; the pointer is then null and redo
    // skips the selecting.
    QPointer<QItemSelectionModel> selectionModel;
};
