/*
 * Typed and programmed masks share one path: the text changes, then slot_updateData() parses it,
 * stores the mask and emits.
 */
#include "widgets/can/CanMaskLineEdit.h"

#include "lib/validators/HexNumberValidator.h"
#include "lib/validators/UnsignedText.h"

CanMaskLineEdit::CanMaskLineEdit(QWidget* parent)
    : QLineEdit(parent)
{
    auto* validator = new HexNumberValidator(this);
    // Keeps typed values within 32 bits, which the narrowing cast in slot_updateData() relies on.
    validator->maximum = 0xFFFFFFFFu;
    setValidator(validator);
    connect(this, &QLineEdit::textChanged, this, &CanMaskLineEdit::slot_updateData);
}

void CanMaskLineEdit::setMask(uint32_t mask)
{
    setText(QString::asprintf("%X", uint(mask)));
}

void CanMaskLineEdit::slot_updateData(const QString& text)
{
    m_mask = uint32_t(UnsignedText::toNumber(text, 16));
    emit signal_maskChanged(m_mask);
}
