#include "can/ChangeJ1939SourceAddressCommand.h"

#include "can/CanInputsModel.h"

ChangeJ1939SourceAddressCommand::ChangeJ1939SourceAddressCommand(CanInputsModel* model, const QList<int>& rows,
                                                                 quint8 sourceAddress)
    : model(model)
    , rows(rows)
    , sourceAddress(sourceAddress)
{ }

void ChangeJ1939SourceAddressCommand::redo()
{
    model->beginItemsChange();
    previousIds.resize(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows.at(i) < 0 || rows.at(i) >= model->rowCount())
            continue;
        CanInput* input = model->channelAt(rows.at(i));
        previousIds[i] = input->canId;
        input->canId = qint32((quint32(input->canId) & 0xFFFFFF00u) | sourceAddress);
    }
    model->announceColumnChange(3);
    model->endItemsChange();
    model->restartSaveTimer();
}

void ChangeJ1939SourceAddressCommand::undo()
{
    model->beginItemsChange();
    for (qsizetype i = 0; i < rows.size() && i < previousIds.size(); ++i)
        if (rows.at(i) >= 0 && rows.at(i) < model->rowCount())
            model->channelAt(rows.at(i))->canId = previousIds.at(i);
    model->announceColumnChange(3);
    model->endItemsChange();
    model->restartSaveTimer();
}
