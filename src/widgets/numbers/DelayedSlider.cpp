/*
 * Restarts a single-shot timer on each value change, so a drag is announced at its pauses.
 */
#include "widgets/numbers/DelayedSlider.h"

#include <QTimer>

DelayedSlider::DelayedSlider(QWidget* parent)
    : QSlider(parent)
{
    m_timer = new QTimer(this);
    m_timer->setInterval(300);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &DelayedSlider::slot_sendDelayedValueChanged);
    // The overload without arguments keeps the slider value from being taken as the interval.
    connect(this, &QSlider::valueChanged, m_timer, qOverload<>(&QTimer::start));
}

void DelayedSlider::slot_sendDelayedValueChanged()
{
    emit signal_delayedValueChanged(value());
}
