/*
 * Edits, interpolates and stores a table whose cells lie row by row in one list. Bins and cells
 * are changed together, so that the cell count stays rows times columns, which the index
 * calculations rely on. The interpolations first order and check their rectangle with
 * normaliseRect, then write straight into the cells. Nothing here tells a view about a change;
 * that is left to the caller.
 */
#include "functions/Map2D.h"

#include "lib/Units.h"
#include "lib/ValueLists.h"

#include <QDomElement>
#include <limits>
#include <utility>

Map2D::Map2D(const Map2D& other)
{
    *this = other;
}

Map2D& Map2D::operator=(const Map2D& other)
{
    if (this == &other)
        return *this;
    values = other.values;
    invertY = other.invertY;
    for (int i = 0; i < 3; ++i) {
        axes[i].bins = other.axes[i].bins;
        axes[i].unit = other.axes[i].unit;
        axes[i].decimals = other.axes[i].decimals;
    }
    return *this;
}

// A negative row, or a map without rows, gets a row of zeros with bin 0 at the front. Otherwise
// the row is doubled in place, and an index past the end means the last row.
void Map2D::insertRowCopy(int row)
{
    const int nX = columnCount();
    QList<double>& ys = axes[AxisY].bins;
    if (row < 0 || ys.isEmpty()) {
        ys.insert(0, 0.0);
        values.insert(0, nX, 0.0);
        return;
    }
    row = qMin(row, int(ys.size()) - 1);
    ys.insert(row, ys[row]);
    const QList<double> copy = values.mid(qsizetype(row) * nX, nX);
    // Inserting at one fixed place from the last column back keeps the order: for 1 2 3 the new
    // part grows as 3, then 2 3, then 1 2 3.
    for (int c = nX - 1; c >= 0; --c)
        values.insert(qsizetype(row) * nX, copy[c]);
}

void Map2D::insertColumnCopy(int column)
{
    const int nY = rowCount();
    const int nX = columnCount();
    QList<double>& xs = axes[AxisX].bins;
    if (column < 0 || xs.isEmpty()) {
        xs.insert(0, 0.0);
        for (int r = nY - 1; r >= 0; --r)
            values.insert(qsizetype(r) * nX, 0.0);
        return;
    }
    column = qMin(column, nX - 1);
    xs.insert(column, xs[column]);
    // Goes from the last row up, because an insertion shifts the cells behind it; the offsets of
    // the rows still to do stay valid with the old column count nX.
    for (int r = nY - 1; r >= 0; --r) {
        const qsizetype at = qsizetype(r) * nX + column;
        values.insert(at, values[at]);
    }
}

void Map2D::removeRow(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    const int nX = columnCount();
    axes[AxisY].bins.removeAt(row);
    values.remove(qsizetype(row) * nX, nX);
}

void Map2D::removeColumn(int column)
{
    const int nX = columnCount();
    if (column < 0 || column >= nX)
        return;
    // Bottom row first, so that a removal does not move the cells still to be removed.
    for (int r = rowCount() - 1; r >= 0; --r)
        values.removeAt(qsizetype(r) * nX + column);
    axes[AxisX].bins.removeAt(column);
}

// Puts the corners in ascending order in the caller's variables, so a rectangle may come in from
// either direction, such as rows 3 to 1. False means that it reaches outside the map and must not
// be touched.
bool Map2D::normaliseRect(int& r0, int& c0, int& r1, int& c1) const
{
    if (r0 > r1)
        std::swap(r0, r1);
    if (c0 > c1)
        std::swap(c0, c1);
    return r0 >= 0 && c0 >= 0 && r1 < rowCount() && c1 < columnCount();
}

void Map2D::interpolateHorizontally(int r0, int c0, int r1, int c1)
{
    if (!normaliseRect(r0, c0, r1, c1))
        return;
    const QList<double>& xs = axes[AxisX].bins;
    const double dx = xs[c1] - xs[c0];
    if (dx == 0.0)
        return; // equal end bins: nothing to interpolate between
    const int nX = columnCount();
    // Weights the two end cells by distance: with bins 0, 1, 4 and end values 10 and 50 the middle
    // cell becomes (1 * 50 + 3 * 10) / 4 = 20.
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c)
            values[r * nX + c] = ((xs[c] - xs[c0]) * values[r * nX + c1] + (xs[c1] - xs[c]) * values[r * nX + c0]) / dx;
}

void Map2D::interpolateVertically(int r0, int c0, int r1, int c1)
{
    if (!normaliseRect(r0, c0, r1, c1))
        return;
    const QList<double>& ys = axes[AxisY].bins;
    const double dy = ys[r1] - ys[r0];
    if (dy == 0.0)
        return;
    const int nX = columnCount();
    for (int c = c0; c <= c1; ++c)
        for (int r = r0; r <= r1; ++r)
            values[r * nX + c] = ((ys[r] - ys[r0]) * values[r1 * nX + c] + (ys[r1] - ys[r]) * values[r0 * nX + c]) / dy;
}

void Map2D::interpolate(int r0, int c0, int r1, int c1)
{
    if (!normaliseRect(r0, c0, r1, c1))
        return;
    const QList<double>& xs = axes[AxisX].bins;
    const QList<double>& ys = axes[AxisY].bins;
    const double dx = xs[c1] - xs[c0];
    const double dy = ys[r1] - ys[r0];
    if (dx == 0.0 || dy == 0.0)
        return;
    const int nX = columnCount();
    // The corners are rewritten to themselves, so reading them in place is safe.
    const double v00 = values[r0 * nX + c0];
    const double v01 = values[r0 * nX + c1];
    const double v10 = values[r1 * nX + c0];
    const double v11 = values[r1 * nX + c1];
    // Each corner weighs more the nearer the cell is to it. Halfway along both spans each weight
    // is a quarter, so corners 0, 10, 20 and 30 give 15.
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c)
            values[r * nX + c]
                = (v00 * (xs[c1] - xs[c]) * (ys[r1] - ys[r]) + v01 * (xs[c] - xs[c0]) * (ys[r1] - ys[r])
                   + v10 * (xs[c1] - xs[c]) * (ys[r] - ys[r0]) + v11 * (xs[c] - xs[c0]) * (ys[r] - ys[r0]))
                / dx / dy;
}

void Map2D::writeXml(QDomElement& element) const
{
    QDomDocument doc = element.ownerDocument();
    for (int i = 0; i < 3; ++i) {
        QDomElement axis = doc.createElement(QStringLiteral("axis_%1").arg(i));
        axis.setAttribute(QStringLiteral("decimals"), QString::number(axes[i].decimals));
        if (axes[i].unit)
            axis.setAttribute(QStringLiteral("unit"), axes[i].unit->name);
        axis.setAttribute(QStringLiteral("bins"), doublesToString(axes[i].bins));
        element.appendChild(axis);
    }
    element.setAttribute(QStringLiteral("vector"), doublesToString(values));
    element.setAttribute(QStringLiteral("invertY"), invertY ? QStringLiteral("1") : QStringLiteral("0"));
}

void Map2D::readXml(const QDomElement& element, const QList<Quantity>& quantities)
{
    for (int i = 0; i < 3; ++i) {
        const QDomElement axis = element.firstChildElement(QStringLiteral("axis_%1").arg(i));
        if (axis.isNull())
            continue;
        axes[i].unit = Units::getUnit(quantities.value(i, QuantityUnitless), axis.attribute(QStringLiteral("unit")));
        bool ok = false;
        const int decimals = axis.attribute(QStringLiteral("decimals")).toInt(&ok, 10);
        axes[i].decimals = ok ? decimals : 0;
        appendDoublesFromText(axis.attribute(QStringLiteral("bins")), axes[i].bins);
    }
    appendDoublesFromText(element.attribute(QStringLiteral("vector")), values);
    // Has to follow the reading of the bins, which set the size. Cells the text did not supply
    // become NaN and surplus ones are cut: an empty map given 2 rows, 3 columns and 5 numbers gets
    // one NaN at the end.
    values.resize(qsizetype(rowCount()) * columnCount(), std::numeric_limits<double>::quiet_NaN());
    bool ok = false;
    const int invert = element.attribute(QStringLiteral("invertY")).toInt(&ok, 10);
    invertY = ok && invert != 0;
}
