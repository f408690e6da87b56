#pragma once
// Appends channels at the end of a channel table (new, duplicated, imported or
// loaded ones), giving them names unique in the table outside analysis mode.

#include "lib/UniqueNameSet.h"
#include "tables/AbstractChannelTableModelTemplate.h"

#include <QDebug>
#include <QSet>
#include <QUndoCommand>
#include <algorithm>

template<class T> class AbstractChannelTableModelTemplate_AddChannelsCommand : public QUndoCommand
{
public:
    AbstractChannelTableModelTemplate_AddChannelsCommand(AbstractChannelTableModelTemplate<T>* model,
                                                         const QList<T*>& items)
        : model(model)
        , items(items)
    { }
    ~AbstractChannelTableModelTemplate_AddChannelsCommand() override = default;

    void redo() override
    {
        // An analysis table refused the undo: the channels are still shown.
        if (undoRefused) {
            undoRefused = false;
            return;
        }
        QList<T*>* list = model->currentItems;
        if (!list || items.isEmpty())
            return;
        const int first = int(list->size());
        const int last = first + int(items.size()) - 1;
        model->beginInsertRows(QModelIndex(), first, last);
        UniqueNameSet names(model->itemNames());
        model->beginItemsChange();
        list->append(items);
        for (T* channel : std::as_const(items))
            model->removedItems.removeOne(channel);
        if (!model->isAnalyzeMode())
            for (T* channel : std::as_const(items)) {
                channel->setName(names.take(channel->name()));
                channel->restoreArguments();
                channel->addedToTable();
            }
        model->endItemsChange();
        model->endInsertRows();
        emit model->dataChanged(model->index(first, 0), model->index(last, std::max(0, model->columnCount() - 1)));
        model->restartSaveTimer();
    }

    void undo() override
    {
        QList<T*>* list = model->currentItems;
        if (!list)
            return;
        model->beginResetModel();
        model->beginItemsChange();
        if (model->isAnalyzeMode()) {
            qDebug() << Q_FUNC_INFO << "Model in Analyze mode!";
            undoRefused = true;
        } else {
            for (T* channel : std::as_const(items)) {
                channel->clearArguments();
                channel->removedFromTable();
                list->removeOne(channel);
            }
            model->removedItems.append(items);
        }
        model->endItemsChange();
        model->endResetModel();
        model->restartSaveTimer();
    }

private:
    AbstractChannelTableModelTemplate<T>* model;
    QList<T*> items;
    bool undoRefused = false;
};
