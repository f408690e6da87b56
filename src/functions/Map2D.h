#pragma once

#include "functions/Map2DAxis.h"
#include "functions/Map2DLookup.h"
#include "lib/Quantity.h"

#include <QList>

class QDomElement;

// Table over two axes, owned by a function. Cell (row r, column c) is
// values[r * nX + c]; values always holds nY * nX cells.
struct Map2D
{
    enum AxisIndex {
        AxisY = 0,
        AxisX = 1,
        AxisC = 2
    };

    Map2DAxis axes[3]; // Y (rows), X (columns), C (cell unit and decimals)
    QList<double> values;
    bool invertY = false; // display only
    Map2DLookup lookup{this};

    Map2D() = default;
    Map2D(const Map2D& other);
    // Copies cells, invertY and the axes' bins, units and decimals; the axis objects
    // and the lookup's cache stay.
    Map2D& operator=(const Map2D& other);

    int rowCount() const { return int(axes[AxisY].bins.size()); }
    int columnCount() const { return int(axes[AxisX].bins.size()); }
    double value(int row, int column) const { return values[row * columnCount() + column]; }

    void insertRowCopy(int row);
    void insertColumnCopy(int column);
    void removeRow(int row);
    void removeColumn(int column);
    // Rewrite the cells of the rectangle from its edges; a zero-width span leaves
    // the cells as they are.
    void interpolateHorizontally(int r0, int c0, int r1, int c1);
    void interpolateVertically(int r0, int c0, int r1, int c1);
    void interpolate(int r0, int c0, int r1, int c1);

    void writeXml(QDomElement& element) const;
    // Appends what the element holds; quantities of the Y, X and C axes.
    void readXml(const QDomElement& element, const QList<Quantity>& quantities);

private:
    bool normaliseRect(int& r0, int& c0, int& r1, int& c1) const;
};
