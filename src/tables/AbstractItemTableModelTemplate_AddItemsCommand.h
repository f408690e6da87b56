#pragma once
// Appends items at the end of a table (new, duplicated, imported or loaded
// ones) and, outside analysis mode, puts them into service. An analysis table
// refuses the undo; the kind's step says so in the log (takeBack).

#include "tables/AbstractItemTableModelTemplate.h"

#include <QUndoCommand>
#include <algorithm>

template<class T> class AbstractItemTableModelTemplate_AddItemsCommand : public QUndoCommand
{
public:
    AbstractItemTableModelTemplate_AddItemsCommand(AbstractItemTableModelTemplate<T>* model, const QList<T*>& items)
        : model(model)
        , items(items)
    { }
    ~AbstractItemTableModelTemplate_AddItemsCommand() override = default;

    void redo() override
    {
        // An analysis table refused the undo: the items are still shown.
        if (undoRefused) {
            undoRefused = false;
            return;
        }
        QList<T*>* list = model->stepItems();
        if (!list || items.isEmpty())
            return;
        const int first = int(list->size());
        const int last = first + int(items.size()) - 1;
        model->beginInsertRows(QModelIndex(), first, last);
        const QStringList taken = model->takenNames();
        model->beginItemsChange();
        list->append(items);
        for (T* item : std::as_const(items))
            model->removedItems.removeOne(item);
        if (!model->isAnalyzeMode())
            model->enterTable(items, taken);
        model->endItemsChange();
        model->endInsertRows();
        emit model->dataChanged(model->index(first, 0), model->index(last, std::max(0, model->columnCount() - 1)));
        model->restartSaveTimer();
    }

protected:
    // The undo; false when an analysis table refused it.
    bool takeBack()
    {
        QList<T*>* list = model->stepItems();
        if (!list)
            return true;
        model->beginResetModel();
        model->beginItemsChange();
        undoRefused = model->isAnalyzeMode();
        if (!undoRefused) {
            for (T* item : std::as_const(items))
                model->leaveTable(*list, item);
            model->removedItems.append(items);
        }
        model->endItemsChange();
        model->endResetModel();
        model->restartSaveTimer();
        return !undoRefused;
    }

private:
    AbstractItemTableModelTemplate<T>* model;
    QList<T*> items;
    bool undoRefused = false;
};
