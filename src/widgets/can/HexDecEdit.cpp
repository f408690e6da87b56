/*
 * Holds one number behind two text fields. Each field's slot parses the text, stores the number
 * and rewrites the other field with its signals blocked, so an edit emits once and does not bounce
 * back to reformat the field being typed in. setNumber() writes both fields in the same blocked
 * way and emits by itself.
 */
#include "widgets/can/HexDecEdit.h"

#include "lib/validators/HexNumberValidator.h"
#include "lib/validators/UnsignedText.h"
#include "widgets/can/DecNumberValidator.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QSignalBlocker>

namespace {

// Text the validators would refuse, or a number beyond 32 bits, reads 0.
uint32_t hexDecEditNumber(const QString& text, int base)
{
    const quint64 value = UnsignedText::toNumber(text, base);
    // The range is tested before narrowing; 0x100000001 would otherwise turn into 1.
    return value > 0xFFFFFFFFu ? 0 : uint32_t(value);
}

} // namespace

HexDecEdit::HexDecEdit(QWidget* parent, uint32_t maximum)
    : QWidget(parent)
    , m_hexEdit(new QLineEdit(this))
    , m_decEdit(new QLineEdit(this))
{
    m_hexEdit->setObjectName(QStringLiteral("hexEdit"));
    m_decEdit->setObjectName(QStringLiteral("decEdit"));
    auto* hexValidator = new HexNumberValidator(m_hexEdit);
    hexValidator->maximum = maximum;
    m_hexEdit->setValidator(hexValidator);
    auto* decValidator = new DecNumberValidator(m_decEdit);
    decValidator->maximum = maximum;
    m_decEdit->setValidator(decValidator);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_hexEdit);
    layout->addWidget(m_decEdit);

    connect(m_hexEdit, &QLineEdit::textChanged, this, &HexDecEdit::slot_hexEditChanged);
    connect(m_decEdit, &QLineEdit::textChanged, this, &HexDecEdit::slot_decEditChanged);
}

void HexDecEdit::setNumber(uint32_t number)
{
    // Stops a listener that hands the emitted number back from starting another round.
    if (number == m_number)
        return;
    m_number = number;
    {
        // Without the blockers each setText() could run its slot and emit on its own, before both
        // fields are written.
        const QSignalBlocker hexBlocker(m_hexEdit);
        const QSignalBlocker decBlocker(m_decEdit);
        m_hexEdit->setText(QString::asprintf("%X", uint(number)));
        m_decEdit->setText(QString::number(number));
    }
    // Emitted once both fields agree, so a listener finds the widget consistent.
    emit signal_numberChanged(m_number);
}

void HexDecEdit::setReadOnly(bool readOnly)
{
    m_hexEdit->setReadOnly(readOnly);
    m_decEdit->setReadOnly(readOnly);
}

void HexDecEdit::slot_hexEditChanged(const QString& text)
{
    m_number = hexDecEditNumber(text, 16);
    {
        const QSignalBlocker blocker(m_decEdit);
        // Typing FF in the hexadecimal field shows 255 here.
        m_decEdit->setText(QString::number(m_number));
    }
    emit signal_numberChanged(m_number);
}

void HexDecEdit::slot_decEditChanged(const QString& text)
{
    m_number = hexDecEditNumber(text, 10);
    {
        const QSignalBlocker blocker(m_hexEdit);
        m_hexEdit->setText(QString::asprintf("%X", uint(m_number)));
    }
    emit signal_numberChanged(m_number);
}
