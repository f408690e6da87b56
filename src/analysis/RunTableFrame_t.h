#pragma once
// Where a report lays out the run table or the result table: the width and
// height it may take and what its text is measured on. The run table chooses
// its type size and column widths from it, the result table how many runs
// each of its tables holds.

#include <QFont>
#include <QtGlobal>

class QPaintDevice;

struct RunTableFrame_t
{
    // In pixels of `device`; 0 or less leaves the table at its own size.
    qreal width = 0;
    // In pixels of `device`; 0 or less when the place grows with the table.
    qreal height = 0;
    // The layout's device (the printer); null measures on the screen.
    const QPaintDevice* device = nullptr;
    // The report's font; the table sets its size.
    QFont font;
};
