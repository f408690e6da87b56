#include "dyno/WestTabBar.h"

#include "dyno/CustomWestTabStyle.h"

#include <QStyleOptionTab>
#include <QStylePainter>

WestTabBar::WestTabBar(QWidget* parent)
    : QTabBar(parent)
{
    labelStyle = new CustomWestTabStyle(); // over the application style
    labelStyle->setParent(this);
    setStyle(labelStyle);
}

bool WestTabBar::styleBypassed() const
{
    return style() != labelStyle;
}

QSize WestTabBar::tabSizeHint(int index) const
{
    QSize size = QTabBar::tabSizeHint(index);
    if (!styleBypassed())
        return size;
    // The style sheet sized the tab as a vertical one; lay it out as the west style does.
    if (shape() == QTabBar::RoundedWest || shape() == QTabBar::TriangularWest || shape() == QTabBar::RoundedEast
        || shape() == QTabBar::TriangularEast)
        size.transpose();
    size.rwidth() += 30;
    // The label starts 36 pixels in and ends 6 before the edge; the sheet's padding may be less.
    size.setWidth(qMax(size.width(), fontMetrics().horizontalAdvance(tabText(index)) + 36 + 6 + 4));
    return size;
}

void WestTabBar::paintEvent(QPaintEvent* event)
{
    if (!styleBypassed()) {
        QTabBar::paintEvent(event);
        return;
    }
    QStylePainter painter(this);
    const auto drawTab = [&](int index) {
        QStyleOptionTab option;
        initStyleOption(&option, index);
        painter.drawControl(QStyle::CE_TabBarTabShape, option);
        labelStyle->drawControl(QStyle::CE_TabBarTabLabel, &option, &painter, this);
    };
    for (int i = 0; i < count(); ++i)
        if (i != currentIndex() && isTabVisible(i))
            drawTab(i);
    if (currentIndex() >= 0 && isTabVisible(currentIndex()))
        drawTab(currentIndex());
}
