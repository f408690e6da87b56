#pragma once
// The colour map's numbers apart from its drawing: the plane of a bottom (x)
// and a left (y) channel over the selections of the chosen runs, cut into equal
// cells, each the mean of a colour channel over the samples that fell into it.

#include <QList>
#include <QString>
#include <optional>
#include <utility>

class ChannelSetup;
class LoadedRunListModel;

class ColorMapCells
{
public:
    using Range_t = std::pair<double, double>;

    // columns × rows empty cells, no extent.
    ColorMapCells(int columns, int rows);

    // The cells of the runs in the given rows of the loaded runs. The extent is
    // the setups' axis ranges over the selections' x and y samples.
    static ColorMapCells compute(const LoadedRunListModel* runs, const QList<int>& runRows, const ChannelSetup* x,
                                 const ChannelSetup* y, const ChannelSetup* c, int cellColumns, int cellRows);
    // Cell index of a coordinate on a map with `count` cells from `lower` to
    // `upper`; -1 off the map. Floor, so nothing below the lower end lands in cell 0.
    static int cellIndex(double coordinate, double lower, double upper, int count);

    int columns() const { return columnCount; }
    int rows() const { return rowCount; }
    // Row-major means; NaN for a cell without samples.
    const QList<double>& means() const { return cellMeans; }
    // The mean at plot coordinates: NaN for an empty cell, 0 off the map or without an extent.
    double valueAt(double x, double y) const;
    // The cells' extent in both directions; unset when there is none to draw.
    const std::optional<Range_t>& xExtent() const { return xRange; }
    const std::optional<Range_t>& yExtent() const { return yRange; }
    // Whether the selections held x and y samples: only then is the extent the data's own.
    bool hasData() const { return dataFound; }
    // The colour setup's range over the means; unset without any mean.
    const std::optional<Range_t>& colorRange() const { return cRange; }
    // Whether some run has the bottom, the left, the colour channel.
    bool hasX() const { return xFound; }
    bool hasY() const { return yFound; }
    bool hasColor() const { return cFound; }
    // What the user must choose first, one line each; empty when nothing.
    const QString& message() const { return missing; }

private:
    int columnCount = 1;
    int rowCount = 1;
    QList<double> cellMeans;
    std::optional<Range_t> xRange;
    std::optional<Range_t> yRange;
    std::optional<Range_t> cRange;
    bool dataFound = false;
    bool xFound = false;
    bool yFound = false;
    bool cFound = false;
    QString missing;
};
