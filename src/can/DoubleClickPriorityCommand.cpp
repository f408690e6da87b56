/*
 * Flips one channel's priority group: 0 becomes 1 and anything else becomes 0, so 5 turns into 0
 * and undo brings back 5. The channel is looked up at construction, null for a row out of range,
 * and later found by pointer, so it is still the one changed if its row has moved.
 */
#include "can/DoubleClickPriorityCommand.h"

#include "can/UDSChannelModel.h"

#include <QCoreApplication>

DoubleClickPriorityCommand::DoubleClickPriorityCommand(UDSChannelModel* model_, int row_)
    : QUndoCommand(QCoreApplication::translate("AbstractItemTableCommon", "Change priority"))
    , model(model_)
    , row(row_)
    , channel(row_ >= 0 && row_ < model_->items.size() ? model_->items.at(row_) : nullptr)
{ }

void DoubleClickPriorityCommand::redo()
{
    model->runPriorityChange(
        [this] {
            // A channel the table no longer shows is left alone.
            if (!channel || !model->items.contains(channel))
                return;
            oldPriority = channel->parameters.priorityGroup;
            channel->parameters.priorityGroup = oldPriority == 0 ? 1 : 0;
        },
        row, row);
}

void DoubleClickPriorityCommand::undo()
{
    model->runPriorityChange(
        [this] {
            if (channel && model->items.contains(channel))
                channel->parameters.priorityGroup = oldPriority;
        },
        row, row);
}
