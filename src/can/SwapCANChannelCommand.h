#pragma once
// Moves the selected CAN inputs to the other bus; swapping twice restores them.

#include <QList>
#include <QUndoCommand>

class CanInputsModel;

class SwapCANChannelCommand : public QUndoCommand
{
public:
    SwapCANChannelCommand(CanInputsModel* model, const QList<int>& rows);

    void undo() override;
    void redo() override;

private:
    void swap();

    CanInputsModel* model;
    QList<int> rows;
};
