/*
 * Restarts a single-shot timer on each text change, then reports the content as plain text,
 * without its formatting.
 */
#include "widgets/numbers/DelayedTextEdit.h"

#include <QTimer>

DelayedTextEdit::DelayedTextEdit(QWidget* parent)
    : QTextEdit(parent)
{
    m_timer = new QTimer(this);
    m_timer->setInterval(300);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &DelayedTextEdit::slot_sendDelayedTextChanged);
    connect(this, &QTextEdit::textChanged, m_timer, qOverload<>(&QTimer::start));
}

void DelayedTextEdit::slot_sendDelayedTextChanged()
{
    emit signal_delayedTextChanged(toPlainText());
}

void DelayedTextEdit::setTextSilently(const QString& value)
{
    setText(value);
    // Must follow setText(), whose textChanged signal starts the timer.
    m_timer->stop();
}
