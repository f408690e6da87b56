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

    const QSizeF logical = QSizeF(size()) / devicePixelRatio();
    const QSizeF fitted = logical.scaled(QSizeF(target.size()), mode) * (scale / 100.0);
    const QSize sized(qRound(fitted.width()), qRound(fitted.height()));
    if (sized.isEmpty())
        return {};

    const double freeX = target.width() - sized.width();
    const double freeY = target.height() - sized.height();
    const int x = target.left() + qRound(freeX * horizontalPosition / 100.0);
    const int y = target.top() + qRound(freeY * verticalPosition / 100.0);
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
