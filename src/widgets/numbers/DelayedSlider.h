#pragma once

#include <QSlider>

class QTimer;

// QSlider that also announces its value once the user has paused for 300 ms.
class DelayedSlider : public QSlider
{
    Q_OBJECT

public:
    explicit DelayedSlider(QWidget* parent = nullptr);

signals:
    void signal_delayedValueChanged(int value);

private slots:
    void slot_sendDelayedValueChanged();

private:
    QTimer* m_timer = nullptr;
};
