#pragma once
// Label that can paint its text turned by 270 degrees, reading upwards (axis titles).

#include <QLabel>

class VerticalLabel : public QLabel
{
    Q_OBJECT

public:
    explicit VerticalLabel(QWidget* parent = nullptr);
    explicit VerticalLabel(const QString& text, QWidget* parent = nullptr);

    bool isVertical() const { return m_vertical; }
    // On also centres the text; off keeps the alignment.
    void setVertical(bool on);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_vertical = false;
};
