#pragma once

#include <QLineEdit>

class QTimer;

// QLineEdit that also announces its value once the user has paused for the given delay.
class DelayedLineEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit DelayedLineEdit(QWidget* parent = nullptr, int delayMs = 300);

    // Sets the value without a delayed signal (also drops one already pending).
    void setTextSilently(const QString& value);

    // Free for the owner, e.g. to tell senders apart; never touched here.
    int tag = 0;

signals:
    void signal_delayedTextChanged(QString currentText);

public slots:
    void slot_sendDelayedTextChanged();

private:
    QTimer* m_timer = nullptr;
};
