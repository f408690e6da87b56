#pragma once
// The CRC-16 of Modbus RTU frames (polynomial 0x8005 reflected, initial 0xFFFF).

#include <QtGlobal>

// The CRC of length bytes, with the byte that goes first on the wire in the
// high half: a frame appends the high byte, then the low one. 0xFFFF for none.
quint16 modbusCrc16(const quint8* data, quint16 length);
