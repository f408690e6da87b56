/*
 * An event filter that withholds wheel events from a widget without keyboard focus, and the
 * function that attaches it.
 */
#include "lib/ui/MouseWheelWidgetAdjustmentGuard.h"

#include <QEvent>
#include <QWidget>

MouseWheelWidgetAdjustmentGuard::MouseWheelWidgetAdjustmentGuard(QObject* parent)
    : QObject(parent)
{ }

MouseWheelWidgetAdjustmentGuard::~MouseWheelWidgetAdjustmentGuard() = default;

bool MouseWheelWidgetAdjustmentGuard::eventFilter(QObject* watched, QEvent* event)
{
    const QWidget* widget = qobject_cast<QWidget*>(watched);
    if (event->type() == QEvent::Wheel && widget && !widget->hasFocus()) {
        // Not accepted: Qt hands the wheel on to the parent, so a scroll area keeps scrolling.
        event->ignore();
        // True ends delivery here, so the widget's own wheel handler never changes the value.
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void installMouseWheelGuard(QWidget* widget)
{
    if (!widget)
        return;
    auto* guard = new MouseWheelWidgetAdjustmentGuard(widget);
    // StrongFocus covers Tab and click but not the wheel; with WheelFocus, scrolling over the
    // widget would give it the focus.
    widget->setFocusPolicy(Qt::StrongFocus);
    widget->installEventFilter(guard);
}
