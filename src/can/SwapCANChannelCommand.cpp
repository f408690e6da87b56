/*
 * Toggles the bus of each listed row inside one model change; undo and redo share swap because the
 * toggle is its own inverse.
 */
#include "can/SwapCANChannelCommand.h"

#include "can/CanInputsModel.h"

SwapCANChannelCommand::SwapCANChannelCommand(CanInputsModel* model, const QList<int>& rows)
    : model(model)
    , rows(rows)
{ }

void SwapCANChannelCommand::undo()
{
    swap();
}

void SwapCANChannelCommand::redo()
{
    swap();
}

void SwapCANChannelCommand::swap()
{
    model->beginItemsChange();
    for (int row : std::as_const(rows))
        if (row >= 0 && row < model->rowCount()) {
            CanInput* input = model->channelAt(row);
            // 0 gives (0 + 1) % 2 = 1, and 1 gives 2 % 2 = 0.
            input->channelId = (input->channelId + 1) % 2;
        }
    model->announceColumnChange(2);
    model->endItemsChange();
    model->restartSaveTimer();
}
