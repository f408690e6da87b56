#pragma once
// Gives the selected CAN inputs one new identifier; undo puts back the
// identifiers the last redo replaced.

#include <QList>
#include <QUndoCommand>

class CanInputsModel;

class ChangeIDCommand : public QUndoCommand
{
public:
    ChangeIDCommand(CanInputsModel* model, const QList<int>& rows, qint32 canId);

    void undo() override;
    void redo() override;

private:
    CanInputsModel* model;
    QList<int> rows;
    qint32 canId;
    QList<int> previousIds;
};
