#pragma once
// Where a report lays out the run table: the width it may take and what its
// text is measured on. The table chooses its type size and column widths from it.

#include <QFont>
#include <QtGlobal>

class QPaintDevice;

struct RunTableFrame_t
{
    // In pixels of `device`; 0 or less leaves the table at its own size.
    qreal width = 0;
    // The layout's device (the printer); null measures on the screen.
    const QPaintDevice* device = nullptr;
    // The report's font; the table sets its size.
    QFont font;
};
