/*
 * Swaps width and height in both size hints and turns the painter, so a plain-text label takes the
 * tall, narrow space its turned text needs; while not vertical, everything falls through to
 * QLabel.
 */
#include "widgets/buttons/VerticalLabel.h"

#include <QPainter>

VerticalLabel::VerticalLabel(QWidget* parent)
    : QLabel(parent)
{ }

VerticalLabel::VerticalLabel(const QString& text, QWidget* parent)
    : QLabel(text, parent)
{ }

void VerticalLabel::setVertical(bool on)
{
    m_vertical = on;
    if (on)
        setAlignment(Qt::AlignCenter);
    // The size hints depend on the flag, so the layout has to ask for them again.
    updateGeometry();
    update();
}

QSize VerticalLabel::sizeHint() const
{
    const QSize hint = QLabel::sizeHint();
    return m_vertical ? hint.transposed() : hint;
}

QSize VerticalLabel::minimumSizeHint() const
{
    const QSize hint = QLabel::minimumSizeHint();
    return m_vertical ? hint.transposed() : hint;
}

void VerticalLabel::paintEvent(QPaintEvent* event)
{
    if (!m_vertical) {
        QLabel::paintEvent(event);
        return;
    }
    // Only the text: frame, pixmap and rich text are not drawn turned.
    QPainter painter(this);
    // From the bottom left corner, turned, x runs up the widget and y runs to the right, hence a
    // text box of height() by width().
    painter.translate(0, height());
    painter.rotate(270);
    painter.drawText(QRect(0, 0, height(), width()), int(alignment()), text());
}
