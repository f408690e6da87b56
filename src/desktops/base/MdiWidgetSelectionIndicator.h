#pragma once
// The translucent violet overlay that marks a selected desktop widget. It lies on
// top of the widget's children, lets every mouse event through and paints only
// while the widget's selected flag is set.

#include <QWidget>

class MdiWidgetSelectionIndicator : public QWidget
{
    Q_OBJECT

public:
    MdiWidgetSelectionIndicator(const bool* selected, QWidget* widget);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const bool* selected;
    QWidget* widget;
};
