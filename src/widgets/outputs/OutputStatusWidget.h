#pragma once
// A small state indicator beside an output, 40 pixels wide. This edition has
// no state to show, so it paints nothing.

#include <QWidget>

class QTimer;

class OutputStatusWidget : public QWidget
{
    Q_OBJECT
public:
    explicit OutputStatusWidget(QWidget* parent = nullptr);

    // Repaints every 200 ms from now on.
    void startRefresh();

    QTimer* refreshTimer() const { return timer; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer* timer = nullptr;
};
