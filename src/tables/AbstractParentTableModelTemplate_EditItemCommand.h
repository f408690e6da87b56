#pragma once
// Replaces the settings of one device by an edited copy and restarts its link;
// its channels are untouched. Owns both copies.

#include "tables/AbstractParentTableModelTemplate.h"

#include <QUndoCommand>
#include <algorithm>

template<class T> class AbstractParentTableModelTemplate_EditItemCommand : public QUndoCommand
{
public:
    AbstractParentTableModelTemplate_EditItemCommand(AbstractParentTableModelTemplate<T>* model, int row, T* item,
                                                     T* oldCopy, T* newCopy)
        : model(model)
        , row(row)
        , item(item)
        , oldCopy(oldCopy)
        , newCopy(newCopy)
    { }
    ~AbstractParentTableModelTemplate_EditItemCommand() override
    {
        delete oldCopy;
        delete newCopy;
    }

    void redo() override { apply(newCopy); }
    void undo() override { apply(oldCopy); }

private:
    void apply(const T* source)
    {
        // Held so the poll step sends nothing while the settings change.
        item->updatingSettings = true;
        model->copyItemSettings(item, source);
        item->updatingSettings = false;
        model->initialiseItem(item);
        model->restartSaveTimer();
        emit model->dataChanged(model->index(row, 0), model->index(row, std::max(0, model->columnCount() - 1)));
    }

    AbstractParentTableModelTemplate<T>* model;
    int row;
    T* item;
    T* oldCopy;
    T* newCopy;
};
