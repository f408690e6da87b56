#pragma once

#include <QLabel>

class QTimer;

// Current local date and time, refreshed every second.
class ClockWidget : public QLabel
{
    Q_OBJECT
public:
    explicit ClockWidget(QWidget* parent = nullptr);

    static const QString format;

public slots:
    void slot_updateClock();

private:
    QTimer* timer = nullptr;
};
