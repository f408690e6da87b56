#pragma once
// Sets one request priority on several rows of the UDS channel table.

#include <QList>
#include <QUndoCommand>

class UDSChannelModel;

class SetPriorityCommand : public QUndoCommand
{
public:
    SetPriorityCommand(UDSChannelModel* model, const QList<int>& rows, int priority);

    void undo() override;
    void redo() override;

private:
    UDSChannelModel* const model;
    const QList<int> rows;
    QList<int> oldPriorities;
    const int priority;
};
