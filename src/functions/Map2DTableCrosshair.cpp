/*
 * Draws two crossing lines over the table at the position held by the model. lineX and lineY turn
 * the bin index and the offset from its centre into pixels of this widget. paintEvent asks them
 * anew each time, so scrolling and resized columns are taken in at the next paint.
 */
#include "functions/Map2DTableCrosshair.h"

#include "functions/Map2DTableModel.h"

#include <QHeaderView>
#include <QPainter>
#include <QTableView>

Map2DTableCrosshair::Map2DTableCrosshair(QTableView* table, Map2DTableModel* model)
    : QWidget(table)
    , table(table)
    , model(model)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

int Map2DTableCrosshair::lineX() const
{
    const int col = model->crosshairColumnIndex();
    if (col == -1)
        return -1;
    const double fx = model->crosshairColumnOffset();
    // Offset 0 is the middle of the column. With width 60, offset 0.25, column position 120 and
    // header width 40 the line is at 60 * 0.75 + 120 + 40 = 205.
    const int x = int(table->columnWidth(col) * (fx + 0.5) + table->columnViewportPosition(col)
                      + table->verticalHeader()->width());
    return x > 0 ? x : -1;
}

int Map2DTableCrosshair::lineY() const
{
    if (model->crosshairStoredRow() == -1)
        return -1;
    // The view row mapping is its own inverse: it also turns a stored row into its view row.
    const int row = model->storageRow(model->crosshairStoredRow());
    // With the Y axis inverted larger values lie higher up, so the offset changes sign.
    const double fy = model->invertedY() ? -model->crosshairRowOffset() : model->crosshairRowOffset();
    const int y = int(table->rowHeight(row) * (fy + 0.5) + table->rowViewportPosition(row)
                      + table->horizontalHeader()->height());
    return y > 0 ? y : -1;
}

void Map2DTableCrosshair::paintEvent(QPaintEvent*)
{
    // The view may have been resized since the last paint: cover it again.
    const QRect contents = table->contentsRect();
    if (geometry() != contents)
        setGeometry(contents);

    QPainter painter(this);
    const int x = lineX();
    if (x > 0) {
        const int top = table->horizontalHeader()->height();
        painter.setPen(Qt::black);
        painter.drawLine(x, top, x, height());
        // The white line beside the black one keeps the cross visible on dark cells.
        painter.setPen(Qt::white);
        painter.drawLine(x + 1, top, x + 1, height());
    }
    const int y = lineY();
    if (y > 0) {
        const int left = table->verticalHeader()->width();
        painter.setPen(Qt::black);
        painter.drawLine(left, y, width(), y);
        painter.setPen(Qt::white);
        painter.drawLine(left, y + 1, width(), y + 1);
    }
}
