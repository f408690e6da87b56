#pragma once
// Which bits of the 64-bit CAN payload word a signal occupies, how the bytes
// are numbered in the chosen byte order, and the payload's byte values; four
// rows in a fixed-pitch font, one 9-character column per byte, the most
// significant byte of the word on the left.

#include "lib/can/Endianness.h"

#include <QWidget>

#include <cstdint>

class QLabel;

class CanMessagePreview : public QWidget
{
    Q_OBJECT

public:
    explicit CanMessagePreview(QWidget* parent = nullptr);

    quint64 data() const { return m_data; }
    Endianness endianness() const { return m_endianness; }
    quint64 signalMask() const { return m_signalMask; }

    void setHeaderValue(uint32_t value);
    // position = bitOffset + 8 * byteOffset, from bit 0 of the word.
    void setSignalLayout(int bitCount, int byteOffset, int bitOffset);
    void setData(quint64 data);
    // Shows every byte value as unknown.
    void clearData();

public slots:
    // Also clears the data: a caller shows data again after choosing the order.
    void slot_setEndianness(Endianness endianness);
    void slot_setEndiannessInt(int endianness);

private:
    void updateBitRow();

    quint64 m_data = 0;
    Endianness m_endianness = EndiannessMotorola;
    quint64 m_signalMask = 0;
    int m_bitCount = 0;
    int m_position = 0;
    QLabel* m_headerRow = nullptr;
    QLabel* m_bitRow = nullptr;
    QLabel* m_byteNumberRow = nullptr;
    QLabel* m_byteValueRow = nullptr;
};
