#pragma once

#include <QCheckBox>

class QTimer;

// QCheckBox that also announces its state once the user has paused for 300 ms.
class DelayedCheckBox : public QCheckBox
{
    Q_OBJECT

public:
    explicit DelayedCheckBox(QWidget* parent = nullptr);

    // Sets the value without a delayed signal (also drops one already pending).
    void setCheckedSilently(bool value);

signals:
    void signal_delayedStateChanged(int state);

private slots:
    void slot_sendDelayedStateChanged();

private:
    QTimer* m_timer = nullptr;
};
