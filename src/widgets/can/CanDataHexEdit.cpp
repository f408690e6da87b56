/*
 * Keeps the number in step with the text: setData() only writes the text, and the textChanged slot
 * parses it, stores it and emits, so typing and code take the same path.
 */
#include "widgets/can/CanDataHexEdit.h"

#include "lib/validators/HexNumberValidator.h"
#include "lib/validators/UnsignedText.h"

CanDataHexEdit::CanDataHexEdit(QWidget* parent)
    : QLineEdit(parent)
{
    setValidator(new HexNumberValidator(this));
    connect(this, &QLineEdit::textChanged, this, &CanDataHexEdit::slot_updateData);
}

void CanDataHexEdit::setData(quint64 data)
{
    // Two 32-bit halves: "%X" takes an unsigned int, never a 64-bit value.
    setText(QString::asprintf("%08X%08X", uint(quint32(data >> 32)), uint(quint32(data))));
}

void CanDataHexEdit::slot_updateData(const QString& text)
{
    m_data = UnsignedText::toNumber(text, 16);
    emit signal_dataChanged(m_data);
}
