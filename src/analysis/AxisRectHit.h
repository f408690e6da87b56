#pragma once
// Whether a press lands on a plot's axis rect. Its edges count as inside,
// unlike QRect::contains, whose right and bottom edges are one pixel short.

#include <QPoint>
#include <QRect>

inline bool axisRectHit(const QRect& rect, const QPoint& pos)
{
    return pos.x() >= rect.left() && pos.x() <= rect.left() + rect.width() && pos.y() >= rect.top()
        && pos.y() <= rect.top() + rect.height();
}
