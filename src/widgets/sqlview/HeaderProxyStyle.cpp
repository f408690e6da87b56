/*
 * Draws header labels that have an icon itself, icon and text side by side, and leaves everything
 * else to the base style.
 */
#include "widgets/sqlview/HeaderProxyStyle.h"

#include <QPainter>
#include <QStyleOptionHeader>

void HeaderProxyStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                   const QWidget* widget) const
{
    const auto* header = qstyleoption_cast<const QStyleOptionHeader*>(option);
    if (element != CE_HeaderLabel || !header || header->icon.isNull() || !painter) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }

    const QRect& rect = header->rect;
    const QPixmap pixmap = header->icon.pixmap(QSize(16, 16), QIcon::Normal, QIcon::On);
    // Logical size, so a high-dpi pixmap does not push the text aside.
    const QSize size = pixmap.deviceIndependentSize().toSize();
    const int w = size.width();
    const int h = size.height();
    // Centres the icon alone, not icon plus text. For a section from 0 to 99 and a 16 pixel icon
    // this gives 50 - 8 = 42, and the text starts at 58.
    const int left = rect.left() + (rect.right() - rect.left() + 1) / 2 - w / 2;
    painter->drawPixmap(left, rect.top() + 8, pixmap);
    const int textWidth = header->fontMetrics.horizontalAdvance(header->text);
    painter->drawText(QRect(left + 16, rect.top() + 8, textWidth + w, h), header->text);
}
