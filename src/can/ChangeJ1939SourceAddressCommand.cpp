/*
 * Hands the base command a function that swaps only the low byte: 0x18FEF100 with source 0x21
 * becomes 0x18FEF121.
 */
#include "can/ChangeJ1939SourceAddressCommand.h"

ChangeJ1939SourceAddressCommand::ChangeJ1939SourceAddressCommand(CanInputsModel* model, const QList<int>& rows,
                                                                 quint8 sourceAddress)
    : ChangeIDCommand(model, rows,
                      [sourceAddress](qint32 canId) { return qint32((quint32(canId) & 0xFFFFFF00u) | sourceAddress); })
{ }
