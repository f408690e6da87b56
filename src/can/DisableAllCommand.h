#pragma once
// Sets every channel of the UDS channel table to not requested ("0/1").

#include <QList>
#include <QUndoCommand>

class UDSChannelModel;

class DisableAllCommand : public QUndoCommand
{
public:
    explicit DisableAllCommand(UDSChannelModel* model);

    void undo() override;
    void redo() override;

private:
    UDSChannelModel* const model;
    QList<int> oldPriorities;
};
