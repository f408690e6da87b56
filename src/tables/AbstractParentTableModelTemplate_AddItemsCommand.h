#pragma once
// Adds devices at the end of a device table and, outside analysis mode, puts
// them into service with channel names unique among all devices' channels.

#include "tables/AbstractParentTableModelTemplate.h"

#include <QDebug>
#include <QUndoCommand>
#include <algorithm>

template<class T> class AbstractParentTableModelTemplate_AddItemsCommand : public QUndoCommand
{
public:
    AbstractParentTableModelTemplate_AddItemsCommand(AbstractParentTableModelTemplate<T>* model, const QList<T*>& items)
        : model(model)
        , items(items)
    { }
    ~AbstractParentTableModelTemplate_AddItemsCommand() override = default;

    void redo() override
    {
        // An analysis table refused the undo: the devices are still shown.
        if (undoRefused) {
            undoRefused = false;
            return;
        }
        if (items.isEmpty())
            return;
        const int first = model->rowCount();
        const int last = first + int(items.size()) - 1;
        model->beginInsertRows(QModelIndex(), first, last);
        QStringList names = model->childChannelNames();
        model->items.append(items);
        for (T* device : std::as_const(items))
            model->removedItems.removeOne(device);
        if (!model->isAnalyzeMode())
            for (T* device : std::as_const(items)) {
                device->activate(names);
                device->updatingSettings = false;
                model->initialiseItem(device);
            }
        model->endInsertRows();
        emit model->dataChanged(model->index(first, 0), model->index(last, std::max(0, model->columnCount() - 1)));
        model->restartSaveTimer();
    }

    void undo() override
    {
        model->beginResetModel();
        if (model->isAnalyzeMode()) {
            qDebug() << Q_FUNC_INFO << "Model in Analyze mode!";
            undoRefused = true;
        } else {
            for (T* device : std::as_const(items)) {
                model->items.removeOne(device);
                device->deactivate();
            }
            model->removedItems.append(items);
        }
        model->endResetModel();
        model->restartSaveTimer();
    }

private:
    AbstractParentTableModelTemplate<T>* model;
    QList<T*> items;
    bool undoRefused = false;
};
