#pragma once
// Replaces the definition of one item by an edited copy; the item object
// stays the same, so every pointer to it stays valid. Owns both copies.

#include "tables/AbstractItemTableModelTemplate.h"

#include <QUndoCommand>
#include <algorithm>

template<class T> class AbstractItemTableModelTemplate_EditItemCommand : public QUndoCommand
{
public:
    AbstractItemTableModelTemplate_EditItemCommand(AbstractItemTableModelTemplate<T>* model, int row, T* item,
                                                   T* oldCopy, T* newCopy)
        : model(model)
        , row(row)
        , item(item)
        , oldCopy(oldCopy)
        , newCopy(newCopy)
    { }
    ~AbstractItemTableModelTemplate_EditItemCommand() override
    {
        delete oldCopy;
        delete newCopy;
    }

    void redo() override { apply(newCopy); }
    void undo() override { apply(oldCopy); }

private:
    void apply(const T* source)
    {
        model->beginItemsChange();
        model->applyEdit(item, source);
        model->endItemsChange();
        model->restartSaveTimer();
        emit model->dataChanged(model->index(row, 0), model->index(row, std::max(0, model->columnCount() - 1)));
    }

    AbstractItemTableModelTemplate<T>* model;
    int row;
    T* item;
    T* oldCopy;
    T* newCopy;
};
