#pragma once
// A CRC-8 over byte buffers (polynomial 0x1D, most significant bit first,
// initial 0, no final XOR).

#include <QtGlobal>

// The CRC over the bytes 0 to lastIndex inclusive: lastIndex is the index of
// the last byte, not a count (0 covers one byte, 255 covers 256).
quint8 crc8(const quint8* data, quint8 lastIndex);
// The same over exactly five bytes.
quint8 crc8Of5(const quint8* data);
