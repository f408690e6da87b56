/*
 * Restarts a single-shot timer on each text change, so one delayed signal follows a burst of
 * typing; the constructor's delayMs sets the pause.
 */
#include "widgets/numbers/DelayedLineEdit.h"

#include <QTimer>

DelayedLineEdit::DelayedLineEdit(QWidget* parent, int delayMs)
    : QLineEdit(parent)
{
    m_timer = new QTimer(this);
    m_timer->setInterval(delayMs);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &DelayedLineEdit::slot_sendDelayedTextChanged);
    connect(this, &QLineEdit::textChanged, m_timer, qOverload<>(&QTimer::start));
}

void DelayedLineEdit::slot_sendDelayedTextChanged()
{
    emit signal_delayedTextChanged(text());
}

void DelayedLineEdit::setTextSilently(const QString& value)
{
    setText(value);
    // Must follow setText(), whose textChanged starts the timer.
    m_timer->stop();
}
