#include "lib/pixmap/EnhancedPixmap.h"

#include <QtMath>

EnhancedPixmap& EnhancedPixmap::operator=(const QPixmap& pixmap)
{
    QPixmap::operator=(pixmap);
    return *this;
}

QRect EnhancedPixmap::placement(const QRect& target) const
{
    if (isNull() || scale <= 0 || target.isEmpty())
        return {};
    // A mode read from elsewhere that Qt does not know behaves like the default.
    Qt::AspectRatioMode mode = Qt::KeepAspectRatio;
    if (scaleMode == Qt::IgnoreAspectRatio || scaleMode == Qt::KeepAspectRatioByExpanding)
        mode = Qt::AspectRatioMode(scaleMode);

    // The box is the target times the scale; the picture is fitted into it.
    const QSize box(qRound(target.width() * scale / 100.0), qRound(target.height() * scale / 100.0));
    if (box.width() < 1 || box.height() < 1)
        return {};
    const QSize logical = (QSizeF(size()) / devicePixelRatio()).toSize();
    const QSize sized = logical.scaled(box, mode);
    if (sized.isEmpty())
        return {};

    // Offsets truncate. A picture larger than the target lines up its far edge
    // with the target's at position 0 and its near edge at 100.
    const auto offset = [](int freeSpace, int position) {
        return freeSpace > 0 ? position * freeSpace / 100 : freeSpace - position * freeSpace / 100;
    };
    const int x = target.left() + offset(target.width() - sized.width(), horizontalPosition);
    const int y = target.top() + offset(target.height() - sized.height(), verticalPosition);
    return QRect(QPoint(x, y), sized);
}

void EnhancedPixmap::registerMetaType()
{
    qRegisterMetaType<EnhancedPixmap>("EnhancedPixmap");
}

namespace {
// Registered before main so queued signals find the type by name from the start.
[[maybe_unused]] const int registered = (EnhancedPixmap::registerMetaType(), 0);
} // namespace
