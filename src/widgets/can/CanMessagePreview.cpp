/*
 * Builds four label rows as fixed-width text, so the byte columns line up only while the rows
 * share the font and the nine characters per byte. The bit row combines the signal mask with the
 * data, and updateBitRow() runs after either changes. Choosing the byte order renumbers the
 * columns and clears the data, so the order has to be set before setData().
 */
#include "widgets/can/CanMessagePreview.h"

#include "lib/ui/AppColors.h"
#include "lib/ui/AppFonts.h"
#include "lib/ui/StyleSheetHelpers.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

QLabel* makeCanPreviewRow(const QString& name, QVBoxLayout* layout, QWidget* parent)
{
    auto* row = new QLabel(parent);
    row->setObjectName(name);
    row->setFont(AppFonts::fixedFont);
    layout->addWidget(row);
    return row;
}

} // namespace

CanMessagePreview::CanMessagePreview(QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    m_headerRow = makeCanPreviewRow(QStringLiteral("headerRow"), layout, this);
    m_bitRow = makeCanPreviewRow(QStringLiteral("bitRow"), layout, this);
    m_byteNumberRow = makeCanPreviewRow(QStringLiteral("byteNumberRow"), layout, this);
    m_byteValueRow = makeCanPreviewRow(QStringLiteral("byteValueRow"), layout, this);
    setHeaderValue(0);
    updateBitRow();
    // Also fills the byte value row, through clearData().
    slot_setEndianness(EndiannessMotorola);
}

void CanMessagePreview::setHeaderValue(uint32_t value)
{
    m_headerRow->setText(
        QString::asprintf("  MSB                         0x%08X                         LSB  ", uint(value)));
}

void CanMessagePreview::setSignalLayout(int bitCount, int byteOffset, int bitOffset)
{
    m_bitCount = bitCount;
    // Byte offset 2 with bit offset 4 gives position 20.
    m_position = bitOffset + 8 * byteOffset;
    // Imported layouts can start below bit 0 or run past bit 63: only the
    // bits inside the word are marked, and no shift goes out of range.
    const qint64 first = m_position;
    // Widened to 64 bits so that a large bitCount cannot overflow the sum.
    const qint64 end = first + qint64(bitCount);
    m_signalMask = 0;
    // Four bits from position 62 mark only bits 62 and 63; updateBitRow() then shows the row in
    // the error colour, since 66 exceeds 64.
    for (int bit = 0; bit < 64; ++bit) {
        if (bit >= first && bit < end)
            m_signalMask |= quint64(1) << bit;
    }
    updateBitRow();
}

void CanMessagePreview::setData(quint64 data)
{
    m_data = data;
    updateBitRow();
    QString text;
    for (int byte = 7; byte >= 0; --byte)
        text += QString::asprintf("  0x%02X   ", uint((data >> (8 * byte)) & 0xFF));
    m_byteValueRow->setText(text);
}

void CanMessagePreview::clearData()
{
    // Signal bits therefore read 0 in the bit row while the byte values show question marks.
    m_data = 0;
    updateBitRow();
    m_byteValueRow->setText(QStringLiteral("   ??    ").repeated(8));
}

void CanMessagePreview::slot_setEndianness(Endianness endianness)
{
    m_endianness = endianness;
    QString text;
    // Only the numbers change sides: Motorola puts byte 0 on the left, the other order byte 7,
    // while the values stay in word order.
    for (int column = 0; column < 8; ++column)
        text += QString::asprintf(" byte %d  ", endianness == EndiannessMotorola ? column : 7 - column);
    m_byteNumberRow->setText(text);
    clearData();
}

void CanMessagePreview::slot_setEndiannessInt(int endianness)
{
    slot_setEndianness(Endianness(endianness));
}

void CanMessagePreview::updateBitRow()
{
    QString text;
    // 64 bits plus one space after each of the eight bytes.
    text.reserve(72);
    for (int bit = 63; bit >= 0; --bit) {
        const quint64 flag = quint64(1) << bit;
        // X marks a bit outside the signal, whatever the data holds there.
        text += (m_signalMask & flag) ? ((m_data & flag) ? QChar(u'1') : QChar(u'0')) : QChar(u'X');
        if (bit % 8 == 0)
            text += QChar(u' ');
    }
    m_bitRow->setText(text);
    if (qint64(m_bitCount) + m_position > 64 || m_position < 0)
        setTextColor(m_bitRow, AppColors::errorTextColor);
    else
        resetTextColor(m_bitRow);
}
