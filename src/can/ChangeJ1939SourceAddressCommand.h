#pragma once
// Gives the selected CAN inputs a new J1939 source address, the low byte of
// their identifier; undo puts back the identifiers the last redo replaced.

#include <QList>
#include <QUndoCommand>

class CanInputsModel;

class ChangeJ1939SourceAddressCommand : public QUndoCommand
{
public:
    ChangeJ1939SourceAddressCommand(CanInputsModel* model, const QList<int>& rows, quint8 sourceAddress);

    void undo() override;
    void redo() override;

private:
    CanInputsModel* model;
    QList<int> rows;
    quint8 sourceAddress;
    QList<int> previousIds;
};
