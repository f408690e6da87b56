/*
 * Sets the priority group of the channels to 0 and keeps the old values by list position for undo.
 * Both directions pass their edit to the model's runPriorityChange together with the full row
 * range.
 */
#include "can/DisableAllCommand.h"

#include "can/UDSChannelModel.h"

#include <QCoreApplication>

DisableAllCommand::DisableAllCommand(UDSChannelModel* model_)
    : QUndoCommand(QCoreApplication::translate("AbstractItemTableCommon", "Disable all"))
    , model(model_)
    , oldPriorities(model_->items.size(), 0)
{ }

void DisableAllCommand::redo()
{
    model->runPriorityChange(
        [this] {
            // The list was sized at construction; the smaller count keeps both indexes valid if
            // the table has changed size since.
            const qsizetype count = qMin(oldPriorities.size(), model->items.size());
            for (qsizetype i = 0; i < count; ++i) {
                oldPriorities[i] = model->items.at(i)->parameters.priorityGroup;
                model->items.at(i)->parameters.priorityGroup = 0;
            }
        },
        0, model->rowCount() - 1);
}

void DisableAllCommand::undo()
{
    model->runPriorityChange(
        [this] {
            const qsizetype count = qMin(oldPriorities.size(), model->items.size());
            for (qsizetype i = 0; i < count; ++i)
                model->items.at(i)->parameters.priorityGroup = oldPriorities.at(i);
        },
        0, model->rowCount() - 1);
}
