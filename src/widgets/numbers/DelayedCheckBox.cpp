/*
 * Restarts a single-shot timer on each state change, so quick clicks yield one delayed signal with
 * the state at timeout.
 */
#include "widgets/numbers/DelayedCheckBox.h"

#include <QTimer>

DelayedCheckBox::DelayedCheckBox(QWidget* parent)
    : QCheckBox(parent)
{
    m_timer = new QTimer(this);
    m_timer->setInterval(300);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &DelayedCheckBox::slot_sendDelayedStateChanged);
    connect(this, &QCheckBox::stateChanged, m_timer, qOverload<>(&QTimer::start));
}

void DelayedCheckBox::slot_sendDelayedStateChanged()
{
    emit signal_delayedStateChanged(checkState());
}

void DelayedCheckBox::setCheckedSilently(bool value)
{
    setChecked(value);
    // Must follow setChecked(), which starts the timer on a change.
    m_timer->stop();
}
