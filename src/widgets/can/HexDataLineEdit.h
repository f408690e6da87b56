#pragma once
// A hexadecimal value of a fixed number of bytes (1 to 4), shown with two
// digits per byte.

#include <QLineEdit>

#include <cstdint>

class HexDataLineEdit : public QLineEdit
{
    Q_OBJECT

public:
    // byteCount outside 1..4 is taken as the nearest of them.
    explicit HexDataLineEdit(int byteCount, QWidget* parent = nullptr);

    int byteCount() const { return m_byteCount; }
    uint32_t value() const { return m_value; }
    // Padded with zeros to two digits per byte.
    void setValue(uint32_t value);

signals:
    void signal_valueChanged(uint32_t value);

public slots:
    void slot_updateData(const QString& text);

private:
    uint32_t m_value = 0;
    int m_byteCount = 1;
};
