#pragma once
// What a paragraph appended to growing report HTML depends on for its place:
// the style sheets, the elements open around the end outside tables, and the
// outermost table open there with all it holds (its columns share the width).
// What lies closed before it, outside any open table, does not move it. The
// HTML is read only as far as it grew since the last update, so a report
// that asks for the place after each of many tables reads it once.

#include "reports/MarkupNesting.h"

#include <QList>
#include <QString>
#include <QStringList>

class PendingContext
{
public:
    // Reads what `html` added since the last update; it must begin with all
    // that was read before (else call clear first).
    void update(const QString& html);
    // HTML that gives a paragraph appended to it the place one appended to
    // `html` (as last updated) has.
    QString standIn(const QString& html) const;
    // Where the end of the HTML read stands among the open tables: each
    // one's start with the row and column the end is in. Two ends of the
    // same cell give a paragraph there the same place.
    QString cell() const;
    // The same by each open table's start tag as written and the column
    // only: tables alike side by side in one cell give their cells alike.
    QString column() const;
    bool inTable() const { return !tables.isEmpty(); }
    int tableDepth() const { return int(tables.size()); }
    void clear();

private:
    qsizetype scanned = 0;
    QStringList styles;     // the <style> elements, each once
    qsizetype styleAt = -1; // of a <style> not yet closed
    MarkupNesting nesting;
    struct Table_t
    {
        qsizetype start = 0;
        QString tag;
        int row = -1;
        int column = -1;
    };
    QList<Table_t> tables; // open, the outermost first
};
