/*
 * Keeps one colour and paints the button with it through a style sheet. The dialog's result and
 * colours set by code both pass through setColor(), so one check covers both. The painted colour
 * leaves out alpha.
 */
#include "widgets/buttons/ColorButton.h"

#include <QColorDialog>

ColorButton::ColorButton(QWidget* parent)
    : QPushButton(parent)
{
    connect(this, &QPushButton::clicked, this, &ColorButton::slot_showColorDialog);
    setAutoDefault(false);
}

void ColorButton::setColor(const QColor& color)
{
    if (!color.isValid() || color == m_color)
        return;
    m_color = color;
    setStyleSheet(QStringLiteral("border: none; background-color: ") + m_color.name(QColor::HexRgb));
    emit signal_colorChanged(m_color);
}

void ColorButton::slot_showColorDialog()
{
    // Cancelling returns an invalid colour, which setColor ignores.
    setColor(QColorDialog::getColor(m_color));
}
