/*
 * Washes a widget in violet while a flag it only points to is true; nothing here watches that
 * flag.
 */
#include "desktops/base/MdiWidgetSelectionIndicator.h"

#include <QPainter>

// The flag is read at paint time, so it must outlive the overlay and needs a repaint when changed.
MdiWidgetSelectionIndicator::MdiWidgetSelectionIndicator(const bool* selected, QWidget* widget)
    : QWidget(widget)
    , selected(selected)
    , widget(widget)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    setGeometry(widget->rect());
    show();
}

void MdiWidgetSelectionIndicator::paintEvent(QPaintEvent* /*event*/)
{
    if (!selected || !*selected)
        return;
    // The widget may have been resized since the last paint.
    if (size() != widget->size())
        resize(widget->size());
    QPainter painter(this);
    painter.setOpacity(0.2);
    painter.fillRect(widget->rect(), QColor(180, 0, 255));
}
