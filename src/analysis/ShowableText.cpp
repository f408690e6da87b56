/*
 * Estimates how many characters can fit a place and cuts texts to such a count.
 */
#include "analysis/ShowableText.h"

#include <QPageSize>

#include <algorithm>
#include <cmath>

qsizetype ShowableText::length(double width, double dpi, int lines, double points)
{
    // At 5 points and 72 dpi a glyph is 1.25 pixels wide, so one line of 100 pixels gives 80 + 1 =
    // 81.
    const double glyph = narrowestGlyph * std::max(1.0, points) / 72.0 * std::max(1.0, dpi);
    return qsizetype(std::ceil(std::max(1, lines) * std::max(0.0, width) / glyph)) + 1;
}

qsizetype ShowableText::pageLineLength(double points)
{
    // Worked out once; heights count too, for sheets turned sideways.
    static const double widest = [] {
        double longest = 0;
        for (int id = 0; id <= int(QPageSize::LastPageSize); ++id) {
            if (id == int(QPageSize::Custom))
                continue;
            const QSizeF size = QPageSize::size(QPageSize::PageSizeId(id), QPageSize::Point);
            longest = std::max({longest, size.width(), size.height()});
        }
        return longest;
    }();
    return length(widest, 72, 1, points);
}

QString ShowableText::cut(const QString& text, qsizetype length)
{
    if (text.size() <= length)
        return text;
    // Steps back before a pair that the cut would split.
    if (length > 0 && text.at(length - 1).isHighSurrogate())
        --length;
    return text.left(std::max<qsizetype>(0, length)) + QChar(0x2026);
}
