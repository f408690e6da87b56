/*
 * Applies and reverts the priority inside the model's runPriorityChange, so both directions share
 * its locking, announcement and save. The push onto the undo stack calls redo first, which saves
 * each row's old value just before overwriting it; undo relies on those saved values.
 */
#include "can/SetPriorityCommand.h"

#include "can/UDSChannelModel.h"

#include <QCoreApplication>

SetPriorityCommand::SetPriorityCommand(UDSChannelModel* model_, const QList<int>& rows_, int priority_)
    : QUndoCommand(QCoreApplication::translate("AbstractItemTableCommon", "Set priority"))
    , model(model_)
    , rows(rows_)
    , oldPriorities(rows_.size(), 0)
    , priority(priority_)
{ }

void SetPriorityCommand::redo()
{
    model->runPriorityChange(
        [this] {
            for (int i = 0; i < rows.size(); ++i) {
                const int row = rows.at(i);
                // A skipped row still uses up its index, so oldPriorities[i] stays paired with
                // rows[i] for undo.
                if (row < 0 || row >= model->items.size())
                    continue;
                oldPriorities[i] = model->items.at(row)->parameters.priorityGroup;
                model->items.at(row)->parameters.priorityGroup = priority;
            }
        },
        0, model->rowCount() - 1);
}

void SetPriorityCommand::undo()
{
    model->runPriorityChange(
        [this] {
            for (int i = 0; i < rows.size(); ++i) {
                const int row = rows.at(i);
                if (row >= 0 && row < model->items.size())
                    model->items.at(row)->parameters.priorityGroup = oldPriorities.at(i);
            }
        },
        0, model->rowCount() - 1);
}
