/*
 * Computes a CRC-8 one byte at a time through a 256-entry table built at compile time; the
 * five-byte version is the same loop unrolled.
 */
#include "lib/Crc8.h"

#include <array>

namespace {

constexpr std::array<quint8, 256> makeCrc8Table()
{
    std::array<quint8, 256> table{};
    for (int i = 0; i < 256; ++i) {
        // Entry i is the CRC of the single byte i. For 1, seven shifts give 0x80 and the eighth
        // drops the top bit and XORs, leaving 0x1D.
        quint8 crc = quint8(i);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80) ? quint8((crc << 1) ^ 0x1D) : quint8(crc << 1);
        table[i] = crc;
    }
    return table;
}

constexpr std::array<quint8, 256> crc8Table = makeCrc8Table();

} // namespace

quint8 crc8(const quint8* data, quint8 lastIndex)
{
    quint8 crc = 0;
    // An int counter: a quint8 one would never pass 255.
    for (int i = 0; i <= int(lastIndex); ++i)
        crc = crc8Table[crc ^ data[i]];
    return crc;
}

quint8 crc8Of5(const quint8* data)
{
    quint8 crc = crc8Table[data[0]];
    crc = crc8Table[crc ^ data[1]];
    crc = crc8Table[crc ^ data[2]];
    crc = crc8Table[crc ^ data[3]];
    return crc8Table[crc ^ data[4]];
}
