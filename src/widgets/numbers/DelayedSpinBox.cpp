/*
 * Restarts a single-shot timer on each value change and reports the value found at timeout.
 */
#include "widgets/numbers/DelayedSpinBox.h"

#include <QTimer>

DelayedSpinBox::DelayedSpinBox(QWidget* parent)
    : QSpinBox(parent)
{
    m_timer = new QTimer(this);
    m_timer->setInterval(300);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &DelayedSpinBox::slot_sendDelayedValueChanged);
    // Plain start() is picked because start(int) would take the new value as the interval.
    connect(this, &QSpinBox::valueChanged, m_timer, qOverload<>(&QTimer::start));
}

void DelayedSpinBox::slot_sendDelayedValueChanged()
{
    emit signal_delayedValueChanged(value());
}

void DelayedSpinBox::setValueSilently(int value)
{
    setValue(value);
    // Cancels what setValue() may just have started.
    m_timer->stop();
}
