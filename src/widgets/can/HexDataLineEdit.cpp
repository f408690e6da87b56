/*
 * Derives both the largest value that can be typed and the zero padding from the byte count, while
 * the value itself follows the text through slot_updateData().
 */
#include "widgets/can/HexDataLineEdit.h"

#include "lib/validators/HexNumberValidator.h"
#include "lib/validators/UnsignedText.h"

#include <QDebug>

HexDataLineEdit::HexDataLineEdit(int byteCount, QWidget* parent)
    : QLineEdit(parent)
    , m_byteCount(qBound(1, byteCount, 4))
{
    if (m_byteCount != byteCount)
        qDebug() << "HexDataLineEdit::HexDataLineEdit(int, QWidget*)"
                 << "byte count" << byteCount << "taken as" << m_byteCount;
    auto* validator = new HexNumberValidator(this);
    // Two bytes give 0xFFFF; the shift is done in 64 bits because four bytes shift by 32.
    validator->maximum = (quint64(1) << (8 * m_byteCount)) - 1;
    setValidator(validator);
    connect(this, &QLineEdit::textChanged, this, &HexDataLineEdit::slot_updateData);
}

void HexDataLineEdit::setValue(uint32_t value)
{
    // With two bytes, 0x1A is written as 001A.
    setText(QString::asprintf("%0*X", 2 * m_byteCount, uint(value)));
}

void HexDataLineEdit::slot_updateData(const QString& text)
{
    m_value = uint32_t(UnsignedText::toNumber(text, 16));
    emit signal_valueChanged(m_value);
}
