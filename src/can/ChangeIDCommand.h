#pragma once
// Gives the selected CAN inputs one new identifier; undo puts back the
// identifiers the last redo replaced.

#include <QList>
#include <QUndoCommand>

#include <functional>

class CanInputsModel;

class ChangeIDCommand : public QUndoCommand
{
public:
    ChangeIDCommand(CanInputsModel* model, const QList<int>& rows, qint32 canId);

    void undo() override;
    void redo() override;

protected:
    // For steps that derive each new identifier from the input's own.
    ChangeIDCommand(CanInputsModel* model, const QList<int>& rows, std::function<qint32(qint32)> newId);

private:
    CanInputsModel* model;
    QList<int> rows;
    std::function<qint32(qint32)> newId;
    QList<int> previousIds;
};
