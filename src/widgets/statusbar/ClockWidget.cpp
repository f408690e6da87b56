/*
 * Label that a one-second timer fills with the current time; it stays empty until the first tick.
 */
#include "widgets/statusbar/ClockWidget.h"

#include <QDateTime>
#include <QLocale>
#include <QTimer>

// Two-digit year and 24-hour clock: 5 March 2031, 2:07:09 in the afternoon, reads 31-03-05
// 14:07:09.
const QString ClockWidget::format = QStringLiteral("yy-MM-dd hh:mm:ss");

ClockWidget::ClockWidget(QWidget* parent)
    : QLabel(parent)
{
    setMinimumSize(0, 20);
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setAlignment(Qt::AlignCenter);
    setTextFormat(Qt::PlainText);
    timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &ClockWidget::slot_updateClock);
    timer->start(1000);
}

void ClockWidget::slot_updateClock()
{
    setText(QLocale().toString(QDateTime::currentDateTime(), format));
}
