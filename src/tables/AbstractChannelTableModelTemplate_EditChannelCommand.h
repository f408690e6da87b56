#pragma once
// Replaces the definition of one channel by an edited copy; the channel object
// stays the same, so every pointer to it stays valid. Owns both copies.

#include "tables/AbstractChannelTableModelTemplate.h"

#include <QUndoCommand>
#include <algorithm>

template<class T> class AbstractChannelTableModelTemplate_EditChannelCommand : public QUndoCommand
{
public:
    AbstractChannelTableModelTemplate_EditChannelCommand(AbstractChannelTableModelTemplate<T>* model, int row, T* item,
                                                         T* oldCopy, T* newCopy)
        : model(model)
        , row(row)
        , item(item)
        , oldCopy(oldCopy)
        , newCopy(newCopy)
    { }
    ~AbstractChannelTableModelTemplate_EditChannelCommand() override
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
        model->copyItem(item, source);
        item->addedToTable();
        model->endItemsChange();
        model->restartSaveTimer();
        emit model->dataChanged(model->index(row, 0), model->index(row, std::max(0, model->columnCount() - 1)));
    }

    AbstractChannelTableModelTemplate<T>* model;
    int row;
    T* item;
    T* oldCopy;
    T* newCopy;
};
