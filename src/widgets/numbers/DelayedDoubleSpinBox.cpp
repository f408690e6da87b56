/*
 * Restarts a single-shot timer on each value change, so a run of steps yields one delayed signal
 * with the last value.
 */
#include "widgets/numbers/DelayedDoubleSpinBox.h"

#include <QTimer>

DelayedDoubleSpinBox::DelayedDoubleSpinBox(QWidget* parent)
    : QDoubleSpinBox(parent)
{
    m_timer = new QTimer(this);
    m_timer->setInterval(300);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &DelayedDoubleSpinBox::slot_sendDelayedValueChanged);
    connect(this, &QDoubleSpinBox::valueChanged, m_timer, qOverload<>(&QTimer::start));
    // The step follows the size of the value: at 1100 it is 100.
    setStepType(QAbstractSpinBox::AdaptiveDecimalStepType);
}

void DelayedDoubleSpinBox::slot_sendDelayedValueChanged()
{
    emit signal_delayedValueChanged(value());
}

void DelayedDoubleSpinBox::setValueSilently(double value)
{
    setValue(value);
    // Stopping before setValue() would let its change start the timer again.
    m_timer->stop();
}
