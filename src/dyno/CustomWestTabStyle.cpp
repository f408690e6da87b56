/*
 * Draws tab labels in two passes, icon through the base style and text by hand, and swaps tab
 * sizes to match.
 */
#include "dyno/CustomWestTabStyle.h"

#include <QPainter>
#include <QStyleOptionTab>

void CustomWestTabStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                     const QWidget* widget) const
{
    const auto* tab = qstyleoption_cast<const QStyleOptionTab*>(option);
    if (element != CE_TabBarTabLabel || !tab) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    // The copy keeps the caller's option unchanged. The north shape keeps the base style from
    // turning the label for a west tab.
    QStyleOptionTab iconOnly(*tab);
    iconOnly.shape = QTabBar::RoundedNorth;
    iconOnly.text.clear();
    QProxyStyle::drawControl(element, &iconOnly, painter, widget);

    painter->save();
    // The left 36 pixels stay free for the icon: a tab 150 wide leaves 108 for the text.
    const QRect textRect = tab->rect.adjusted(36, 0, -6, 0);
    drawItemText(painter, textRect, Qt::AlignLeft | Qt::AlignVCenter, tab->palette, tab->state.testFlag(State_Enabled),
                 tab->text, QPalette::ButtonText);
    painter->restore();
}

QSize CustomWestTabStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                           const QWidget* widget) const
{
    QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
    if (type == CT_TabBarTab)
        result.transpose();
    result.rwidth() += 30;
    return result;
}
