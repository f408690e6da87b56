#pragma once

#include <QDoubleSpinBox>

class QTimer;

// QDoubleSpinBox that also announces its value once the user has paused for 300 ms.
class DelayedDoubleSpinBox : public QDoubleSpinBox
{
    Q_OBJECT

public:
    explicit DelayedDoubleSpinBox(QWidget* parent = nullptr);

    // Sets the value without a delayed signal (also drops one already pending).
    void setValueSilently(double value);

signals:
    void signal_delayedValueChanged(double value);

private slots:
    void slot_sendDelayedValueChanged();

private:
    QTimer* m_timer = nullptr;
};
