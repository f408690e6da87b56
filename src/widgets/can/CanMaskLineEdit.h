#pragma once
// A 32-bit CAN identifier mask in hexadecimal digits (at most eight).

#include <QLineEdit>

#include <cstdint>

class CanMaskLineEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit CanMaskLineEdit(QWidget* parent = nullptr);

    uint32_t mask() const { return m_mask; }
    // Through the text, so the mask and its signal follow the text change.
    void setMask(uint32_t mask);

signals:
    void signal_maskChanged(uint32_t mask);

public slots:
    void slot_updateData(const QString& text);

private:
    uint32_t m_mask = 0;
};
