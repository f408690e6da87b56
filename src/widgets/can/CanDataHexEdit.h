#pragma once
// The eight payload bytes of a CAN frame as sixteen hexadecimal digits, in
// transmission order: payload byte 0 is the most significant byte of data.

#include <QLineEdit>

class CanDataHexEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit CanDataHexEdit(QWidget* parent = nullptr);

    quint64 data() const { return m_data; }
    // Sixteen digits, two per byte; the text change updates data and signals.
    void setData(quint64 data);

signals:
    void signal_dataChanged(quint64 data);

public slots:
    void slot_updateData(const QString& text);

private:
    quint64 m_data = 0;
};
