#pragma once
// How much of a run's name or comment a report can ever show. Such texts come
// from run files and may be up to a megabyte; shaping a text that changes
// script every letter costs microseconds a character each time it is measured
// or laid out, so what lies beyond any cell is cut off before that.

#include <QString>

class ShowableText
{
public:
    // The least type the reports set run texts in, in points.
    static constexpr double smallestPoints = 5.0;
    // The narrowest letters of the report fonts (i, l, j) take about a quarter
    // of the type size; narrower are only some blanks and the zero-width marks
    // and joiners, of which no name or comment is made.
    static constexpr double narrowestGlyph = 0.25;

    // The most characters `lines` lines of `width` pixels, on a device of `dpi`,
    // show in type of `points` (the smallest by default).
    static qsizetype length(double width, double dpi, int lines, double points = smallestPoints);
    // The most characters one line across the widest sheet a printer set-up
    // offers shows in type of `points`.
    static qsizetype pageLineLength(double points = smallestPoints);
    // The text cut to `length` characters with an ellipsis when it is longer
    // (never inside a surrogate pair).
    static QString cut(const QString& text, qsizetype length);
};
