/*
 * Applies a function from old to new identifier to the listed rows the table still has, and keeps
 * the replaced identifiers for undo. The fixed-identifier constructor delegates to the general one
 * with a function that ignores its argument. Redo and undo both end by restarting the model's save
 * timer.
 */
#include "can/ChangeIDCommand.h"

#include "can/CanInputsModel.h"

ChangeIDCommand::ChangeIDCommand(CanInputsModel* model, const QList<int>& rows, qint32 canId)
    : ChangeIDCommand(model, rows, [canId](qint32) { return canId; })
{ }

ChangeIDCommand::ChangeIDCommand(CanInputsModel* model, const QList<int>& rows, std::function<qint32(qint32)> newId)
    : model(model)
    , rows(rows)
    , newId(std::move(newId))
{ }

void ChangeIDCommand::redo()
{
    model->beginItemsChange();
    previousIds.resize(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows.at(i) < 0 || rows.at(i) >= model->rowCount())
            continue;
        CanInput* input = model->channelAt(rows.at(i));
        // Stored before the overwrite and on every redo, so undo matches the latest run.
        previousIds[i] = input->canId;
        input->canId = newId(input->canId);
    }
    model->announceColumnChange(3);
    model->endItemsChange();
    model->restartSaveTimer();
}

void ChangeIDCommand::undo()
{
    model->beginItemsChange();
    for (qsizetype i = 0; i < rows.size() && i < previousIds.size(); ++i)
        if (rows.at(i) >= 0 && rows.at(i) < model->rowCount())
            model->channelAt(rows.at(i))->canId = previousIds.at(i);
    model->announceColumnChange(3);
    model->endItemsChange();
    model->restartSaveTimer();
}
