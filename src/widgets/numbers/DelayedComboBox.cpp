/*
 * Restarts a single-shot timer on each index change, so scrolling through entries yields one
 * delayed signal with the final index.
 */
#include "widgets/numbers/DelayedComboBox.h"

#include <QTimer>

DelayedComboBox::DelayedComboBox(QWidget* parent)
    : QComboBox(parent)
{
    m_timer = new QTimer(this);
    m_timer->setInterval(300);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &DelayedComboBox::slot_sendDelayedCurrentIndexChanged);
    connect(this, &QComboBox::currentIndexChanged, m_timer, qOverload<>(&QTimer::start));
}

void DelayedComboBox::slot_sendDelayedCurrentIndexChanged()
{
    // Read at timeout; -1 means that no entry is current.
    emit signal_delayedCurrentIndexChanged(currentIndex());
}

void DelayedComboBox::setCurrentIndexSilently(int value)
{
    setCurrentIndex(value);
    // Must come last, since setCurrentIndex() may have started the timer.
    m_timer->stop();
}
