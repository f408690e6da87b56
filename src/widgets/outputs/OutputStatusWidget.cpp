/*
 * Creates the repaint timer on the first startRefresh and reuses it, so a repeated call merely
 * restarts the interval.
 */
#include "widgets/outputs/OutputStatusWidget.h"

#include <QTimer>

OutputStatusWidget::OutputStatusWidget(QWidget* parent)
    : QWidget(parent)
{
    setFixedWidth(40);
}

void OutputStatusWidget::startRefresh()
{
    if (!timer) {
        timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    }
    timer->start(200);
}

void OutputStatusWidget::paintEvent(QPaintEvent*) { }
