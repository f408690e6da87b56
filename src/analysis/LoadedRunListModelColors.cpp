// Colours and line styles of the loaded-runs table: one grid row per table row
// position, stored under "AnalyzeColorSetup/row%1" and "AnalyzeLineStyleSetup/row%1".
#include "analysis/LoadedRunListModel.h"

#include "app/MySettings.h"
#include "lib/ui/AppColors.h"

#include <QSet>

namespace {

QString loadedRunColorKey(int row)
{
    return QStringLiteral("AnalyzeColorSetup/row%1").arg(row);
}

QString loadedRunLineStyleKey(int row)
{
    return QStringLiteral("AnalyzeLineStyleSetup/row%1").arg(row);
}

// Stored in place of an invalid colour so the later columns keep their positions in the list. It
// is not valid hex, so QColor::fromString turns it back into an invalid colour on loading and the
// cell still counts as unset.
const QString noColorText = QStringLiteral("#xxxxxx");

} // namespace

// Each axis column shares its colour with one power or torque column. The hues 240, 60, 0 and 120
// give dark blue, yellow, red and green; for example, hue 240 at value 120 becomes RGB (0, 0,
// 120).
QColor LoadedRunListModel::defaultCellColor(int column) const
{
    switch (LoadedRunListField(column)) {
    case LoadedRunListField::LeftInnerAxis:
    case LoadedRunListField::EngineTorque:
        return QColor::fromHsv(240, 255, 120).toRgb();
    case LoadedRunListField::LeftOuterAxis:
    case LoadedRunListField::WheelPower:
        return QColor::fromHsv(60, 255, 120).toRgb();
    case LoadedRunListField::RightInnerAxis:
    case LoadedRunListField::EnginePower:
        return QColor::fromHsv(0, 255, 120).toRgb();
    case LoadedRunListField::RightOuterAxis:
    case LoadedRunListField::LossPower:
        return QColor::fromHsv(120, 255, 120).toRgb();
    default:
        return AppColors::windowColor;
    }
}

QColor LoadedRunListModel::cellColor(int row, int column) const
{
    if (row >= 0 && row < colorGrid.size()) {
        // value() yields an invalid colour for a column outside the row, so such a column gets the
        // default just as an unset cell does.
        const QColor stored = colorGrid.at(row).value(column);
        if (stored.isValid())
            return stored;
    }
    return defaultCellColor(column);
}

// Only 1 to 5 count as a chosen style. A stored 0 means unset and, like any other number outside
// that range, reads as 1.
int LoadedRunListModel::cellLineStyle(int row, int column) const
{
    if (row >= 0 && row < lineStyleGrid.size()) {
        const int stored = lineStyleGrid.at(row).value(column);
        if (stored >= 1 && stored <= 5)
            return stored;
    }
    return 1;
}

void LoadedRunListModel::loadColors()
{
    colorGrid.clear();
    MySettings& settings = MySettings::instance();
    // Reading stops at the first missing key, so row keys must be contiguous: with row0, row1 and
    // row3 stored, only two rows are loaded.
    for (int n = 0; settings.contains(loadedRunColorKey(n)); ++n) {
        const QStringList texts = settings.value(loadedRunColorKey(n)).toStringList();
        // The row gets its full width whatever the length of the stored list, because setCellColor
        // indexes it by column without checking its size. Missing entries stay invalid and surplus
        // ones are ignored.
        ColorRow row(LoadedRunListFieldCount);
        for (int k = 0; k < std::min<qsizetype>(LoadedRunListFieldCount, texts.size()); ++k)
            row[k] = QColor::fromString(texts.at(k));
        colorGrid.append(row);
    }
}

void LoadedRunListModel::loadLineStyles()
{
    lineStyleGrid.clear();
    MySettings& settings = MySettings::instance();
    for (int n = 0; settings.contains(loadedRunLineStyleKey(n)); ++n) {
        const QStringList texts = settings.value(loadedRunLineStyleKey(n)).toStringList();
        LineStyleRow row(LoadedRunListFieldCount, 0);
        for (int k = 0; k < std::min<qsizetype>(LoadedRunListFieldCount, texts.size()); ++k) {
            bool ok = false;
            const int value = texts.at(k).toInt(&ok);
            // Text that is not a number becomes 0, the unset value, so one bad entry does not
            // disturb its neighbours.
            row[k] = ok ? value : 0;
        }
        lineStyleGrid.append(row);
    }
}

// The row must already be in the grid. The whole row is written under one key, and HexRgb drops
// any alpha.
void LoadedRunListModel::saveColorRow(int row)
{
    QStringList texts;
    for (const QColor& color : std::as_const(colorGrid.at(row)))
        texts.append(color.isValid() ? color.name(QColor::HexRgb) : noColorText);
    MySettings::instance().setValue(loadedRunColorKey(row), texts);
}

void LoadedRunListModel::saveLineStyleRow(int row)
{
    QStringList texts;
    for (int style : std::as_const(lineStyleGrid.at(row)))
        texts.append(QString::number(style));
    MySettings::instance().setValue(loadedRunLineStyleKey(row), texts);
}

// Grows the grid until the row exists, each new row starting as a copy of the one before it. With
// two rows present, asking for row 4 appends rows 2, 3 and 4. Each is saved at once, which leaves
// no gap in the keys for loadColors to stop at.
void LoadedRunListModel::ensureColorRow(int row)
{
    while (colorGrid.size() <= row) {
        colorGrid.append(colorGrid.isEmpty() ? ColorRow(LoadedRunListFieldCount) : colorGrid.last());
        saveColorRow(int(colorGrid.size()) - 1);
    }
}

void LoadedRunListModel::ensureLineStyleRow(int row)
{
    while (lineStyleGrid.size() <= row) {
        lineStyleGrid.append(lineStyleGrid.isEmpty() ? LineStyleRow(LoadedRunListFieldCount, 0) : lineStyleGrid.last());
        saveLineStyleRow(int(lineStyleGrid.size()) - 1);
    }
}

// The row may lie beyond the loaded runs, since colours belong to positions. An invalid colour
// returns the cell to its default.
void LoadedRunListModel::setCellColor(int row, int column, const QColor& color)
{
    if (row < 0 || column < 0 || column >= LoadedRunListFieldCount)
        return;
    ensureColorRow(row);
    colorGrid[row][column] = color;
    // A grid row without a table row has no valid index to report. The roles name colours only, so
    // listeners can tell this from a change of run data.
    if (row < rowCount()) {
        const QModelIndex cell = index(row, column);
        emit dataChanged(cell, cell, {Qt::BackgroundRole, Qt::ForegroundRole});
    }
    saveColorRow(row);
}

void LoadedRunListModel::setCellLineStyle(int row, int column, int style)
{
    if (row < 0 || column < 0 || column >= LoadedRunListFieldCount)
        return;
    ensureLineStyleRow(row);
    // The style is stored as given; cellLineStyle does the range check when it is read.
    lineStyleGrid[row][column] = style;
    if (row < rowCount()) {
        const QModelIndex cell = index(row, column);
        emit dataChanged(cell, cell, {Qt::BackgroundRole, Qt::ForegroundRole});
    }
    saveLineStyleRow(row);
}

void LoadedRunListModel::fixColorContrast()
{
    // Covers both stored rows with no run at present and loaded runs with no stored row yet.
    const int rows = std::max(int(colorGrid.size()), rowCount());
    // cellColor supplies the default for unset cells, so the adapted defaults are stored as the
    // cells' own colours too.
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < LoadedRunListFieldCount; ++column)
            setCellColor(row, column, AppColors::adaptForeground(cellColor(row, column)));
}
