#pragma once

#include <QComboBox>

class QTimer;

// QComboBox that also announces its index once the user has paused for 300 ms.
class DelayedComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit DelayedComboBox(QWidget* parent = nullptr);

    // Sets the value without a delayed signal (also drops one already pending).
    void setCurrentIndexSilently(int value);

    // Free for the owner, e.g. to tell senders apart; never touched here.
    int tag = 0;

signals:
    void signal_delayedCurrentIndexChanged(int currentIndex);

public slots:
    void slot_sendDelayedCurrentIndexChanged();

private:
    QTimer* m_timer = nullptr;
};
