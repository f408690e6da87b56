#pragma once
// Gives the selected CAN inputs a new J1939 source address, the low byte of
// their identifier; undo puts back the identifiers the last redo replaced.

#include "can/ChangeIDCommand.h"

class ChangeJ1939SourceAddressCommand : public ChangeIDCommand
{
public:
    ChangeJ1939SourceAddressCommand(CanInputsModel* model, const QList<int>& rows, quint8 sourceAddress);
};
