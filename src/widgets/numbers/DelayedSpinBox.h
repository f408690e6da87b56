#pragma once

#include <QSpinBox>

class QTimer;

// QSpinBox that also announces its value once the user has paused for 300 ms.
class DelayedSpinBox : public QSpinBox
{
    Q_OBJECT

public:
    explicit DelayedSpinBox(QWidget* parent = nullptr);

    // Sets the value without a delayed signal (also drops one already pending).
    void setValueSilently(int value);

signals:
    void signal_delayedValueChanged(int value);

private slots:
    void slot_sendDelayedValueChanged();

private:
    QTimer* m_timer = nullptr;
};
