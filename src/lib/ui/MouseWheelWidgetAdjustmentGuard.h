#pragma once
// Stops the wheel from changing a spin box or combo box that the user only
// scrolls past: without keyboard focus the wheel goes on to the parent.

#include <QObject>

class QWidget;

class MouseWheelWidgetAdjustmentGuard : public QObject
{
    Q_OBJECT
public:
    explicit MouseWheelWidgetAdjustmentGuard(QObject* parent);
    ~MouseWheelWidgetAdjustmentGuard() override;

    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Strong focus plus a guard owned by the widget.
void installMouseWheelGuard(QWidget* widget);
