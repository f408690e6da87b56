#pragma once

#include <QTextEdit>

class QTimer;

// QTextEdit that also announces its text once the user has paused for 300 ms.
class DelayedTextEdit : public QTextEdit
{
    Q_OBJECT

public:
    explicit DelayedTextEdit(QWidget* parent = nullptr);

    // Sets the value without a delayed signal (also drops one already pending).
    void setTextSilently(const QString& value);

signals:
    void signal_delayedTextChanged(QString currentText);

private slots:
    void slot_sendDelayedTextChanged();

private:
    QTimer* m_timer = nullptr;
};
