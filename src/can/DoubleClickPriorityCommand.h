#pragma once
// Toggles one UDS channel between not requested ("0/1") and every cycle ("1/1").

#include <QUndoCommand>

class UDSChannel;
class UDSChannelModel;

class DoubleClickPriorityCommand : public QUndoCommand
{
public:
    DoubleClickPriorityCommand(UDSChannelModel* model, int row);

    void undo() override;
    void redo() override;

private:
    UDSChannelModel* const model;
    const int row;
    UDSChannel* const channel;
    int oldPriority = 0;
};
