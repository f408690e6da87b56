#pragma once
// Push button painted in one colour; a click opens the colour dialog.

#include <QColor>
#include <QPushButton>

class ColorButton : public QPushButton
{
    Q_OBJECT

public:
    explicit ColorButton(QWidget* parent = nullptr);

    QColor color() const { return m_color; }
    // Ignores an invalid colour and the current one (then nothing is emitted).
    void setColor(const QColor& color);

signals:
    void signal_colorChanged(QColor color);

private slots:
    void slot_showColorDialog();

private:
    QColor m_color; // invalid until set: the button keeps its ordinary look
};
