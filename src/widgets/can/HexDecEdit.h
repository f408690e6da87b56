#pragma once
// One unsigned number in a hexadecimal and a decimal field side by side,
// kept in step: typing in either rewrites the other.

#include <QWidget>

#include <cstdint>

class QLineEdit;

class HexDecEdit : public QWidget
{
    Q_OBJECT

public:
    explicit HexDecEdit(QWidget* parent = nullptr, uint32_t maximum = 0xFFFFFFFF);

    uint32_t number() const { return m_number; }
    // Shows the number in both fields; nothing happens (and nothing is
    // emitted) when it is the current one.
    void setNumber(uint32_t number);
    void setReadOnly(bool readOnly);

signals:
    void signal_numberChanged(uint32_t number);

public slots:
    void slot_hexEditChanged(const QString& text);
    void slot_decEditChanged(const QString& text);

private:
    // All ones while both fields are still empty.
    uint32_t m_number = 0xFFFFFFFF;
    QLineEdit* m_hexEdit = nullptr;
    QLineEdit* m_decEdit = nullptr;
};
