#include "reports/LongWords.h"

#include <QList>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace {

// Where to break near `at` in `text`, after `after`: the last character
// boundary at or before it, or, inside one endless cluster, `at` itself
// (never inside a surrogate pair).
qsizetype breakPoint(const QString& text, QTextBoundaryFinder& graphemes, qsizetype at, qsizetype after)
{
    graphemes.setPosition(at);
    qsizetype point = graphemes.isAtBoundary() ? at : graphemes.toPreviousBoundary();
    if (point > after)
        return point;
    point = at;
    if (text.at(point).isLowSurrogate())
        ++point;
    return point;
}

} // namespace

int LongWords::breakUp(QTextDocument* document)
{
    if (!document)
        return 0;
    qsizetype longest = 0;
    QList<int> breaks; // document positions, ascending
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const QString text = block.text();
        if (text.size() <= maxLength)
            continue;
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
        // A line break (<br>) ends a line whatever stands around it, but the
        // boundary finder misses some (after a digit): each line is searched
        // on its own.
        for (qsizetype lineStart = 0; lineStart < text.size();) {
            const qsizetype separator = text.indexOf(QChar::LineSeparator, lineStart);
            const qsizetype lineEnd = separator < 0 ? text.size() : separator + 1;
            if (lineEnd - lineStart > maxLength) {
                QTextBoundaryFinder lines(QTextBoundaryFinder::Line, text.constData() + lineStart, lineEnd - lineStart);
                qsizetype start = lineStart;
                for (qsizetype next = lines.toNextBoundary(); next >= 0; next = lines.toNextBoundary()) {
                    const qsizetype end = lineStart + next;
                    if (end - start > maxLength) {
                        longest = std::max(longest, end - start);
                        // A run ends after its break, so each piece with its break is maxLength long.
                        qsizetype last = start;
                        for (qsizetype at = start + maxLength - 1; at < end; at = last + maxLength - 1) {
                            last = breakPoint(text, graphemes, at, last);
                            if (last >= end)
                                break;
                            breaks.append(block.position() + int(last));
                        }
                    }
                    start = end;
                }
            }
            lineStart = lineEnd;
        }
    }
    if (breaks.isEmpty())
        return 0;
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    // From the end, so that each position still names the same place.
    for (auto it = breaks.crbegin(); it != breaks.crend(); ++it) {
        cursor.setPosition(*it);
        cursor.insertText(QString(QChar(0x200B)));
    }
    cursor.endEditBlock();
    return int(longest);
}
