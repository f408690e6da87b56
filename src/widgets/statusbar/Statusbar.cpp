/*
 * Puts the clock and the progress display side by side without margins or gaps, both owned by this
 * widget. The remaining methods have empty bodies, so calling them or connecting signals to them
 * changes nothing.
 */
#include "widgets/statusbar/Statusbar.h"

#include <QHBoxLayout>

#include "widgets/statusbar/ClockWidget.h"
#include "widgets/statusbar/ProgressWidget.h"

Statusbar::Statusbar(QWidget* parent)
    : QWidget(parent)
{
    rowLayout = new QHBoxLayout(this);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(0);
    clockWidget = new ClockWidget(this);
    progressWidget = new ProgressWidget(this);
    rowLayout->addWidget(clockWidget);
    rowLayout->addWidget(progressWidget);
}

void Statusbar::start() { }

void Statusbar::slot_updateMCUFPS() { }

void Statusbar::slot_obdCustomContextMenu(QPoint) { }

void Statusbar::slot_setOBDLabelColor(QColor) { }

void Statusbar::slot_setOBDLabelText(QString) { }
