#pragma once
// A picture with the placement that fits it into a target area: how it scales,
// how large it is relative to the target and where it sits in the free space.
// Copied by value; the picture data is shared as in QPixmap. Opacity is not part
// of the value: owners hold it and fade the picture before handing it on.

#include <QMetaType>
#include <QPixmap>
#include <QRect>

class EnhancedPixmap : public QPixmap
{
public:
    EnhancedPixmap() = default;
    EnhancedPixmap(const EnhancedPixmap&) = default;
    EnhancedPixmap& operator=(const EnhancedPixmap&) = default;
    // Replaces the picture, keeps the placement.
    EnhancedPixmap& operator=(const QPixmap& pixmap);

    // Where the picture lands inside target: fitted by scaleMode into the target
    // times scale percent, placed in the free space by the two positions
    // (truncating). May reach outside target (expanding mode, scale > 100);
    // empty for a null picture or a box below one pixel.
    QRect placement(const QRect& target) const;

    // "EnhancedPixmap" for signals and variants; safe to call repeatedly.
    static void registerMetaType();

    qint32 scaleMode = Qt::KeepAspectRatio; // a Qt::AspectRatioMode
    qint32 scale = 100;                     // percent of the target
    qint32 horizontalPosition = 50;         // percent: 0 left, 100 right
    qint32 verticalPosition = 50;           // percent: 0 top, 100 bottom
};

Q_DECLARE_METATYPE(EnhancedPixmap)
