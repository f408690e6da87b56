/*
 * Presents a 2-D map as an editable, coloured table and turns keys and menu choices into changes
 * of that map. Cells and bins stay in the map in SI units and are converted on reading and
 * writing, and view rows go through storageRow because the Y axis may be shown inverted. Rows and
 * columns are added and removed between Qt's begin and end calls. Unit and decimal changes arrive
 * at the slot_updateAxis methods by the axes' signals, whereas code that writes straight into the
 * map calls them itself. Cell colours follow the range kept by updateColourRange.
 */
#include "functions/Map2DTableModel.h"

#include "functions/Map2D.h"
#include "functions/Map2DEditor.h"
#include "lib/NumericTools.h"
#include "lib/Tools.h"
#include "lib/Unit.h"
#include "lib/Units.h"
#include "lib/ui/AppColors.h"
#include "widgets/menu/MyMenu.h"
#include "widgets/numbers/DoubleSpinBoxDelegate.h"

#include <QAction>
#include <QApplication>
#include <QBrush>
#include <QContextMenuEvent>
#include <QIcon>
#include <QInputDialog>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QTableView>
#include <cmath>
#include <limits>
#include <qcustomplot.h>

namespace {

// Cells and bins of an axis without a unit read as plain numbers.
double map2dFromUnit(const Unit* unit, double value)
{
    return unit ? unit->toSI(value) : value;
}

double map2dToUnit(const Unit* unit, double si)
{
    return unit ? unit->fromSI(si) : si;
}

Quantity map2dQuantityOf(const Unit* unit)
{
    return unit ? unit->quantity : QuantityUnitless;
}

} // namespace

Map2DTableModel::Map2DTableModel(Map2DEditor* editor, Map2D* map)
    : QAbstractTableModel(editor)
    , map(map)
    , editor(editor)
    , gradient(std::make_unique<QCPColorGradient>(QCPColorGradient::gpJet))
{
    connect(&map->axes[Map2D::AxisX], &Map2DAxis::signal_setupChanged, this, &Map2DTableModel::slot_updateAxisX);
    connect(&map->axes[Map2D::AxisY], &Map2DAxis::signal_setupChanged, this, &Map2DTableModel::slot_updateAxisY);
    connect(&map->axes[Map2D::AxisC], &Map2DAxis::signal_setupChanged, this, &Map2DTableModel::slot_updateAxisC);
    columnCursor.setAxis(&map->axes[Map2D::AxisX].bins);
    rowCursor.setAxis(&map->axes[Map2D::AxisY].bins);
    delegate = new DoubleSpinBoxDelegate(editor);
    if (QTableView* view = editor->tableView())
        view->setItemDelegate(delegate);
    gradient->setLevelCount(350);
    // Needs the delegate created above, since it sets the decimals on it.
    slot_updateAxisC();
}

Map2DTableModel::~Map2DTableModel() = default;

Map2DAxis& Map2DTableModel::axis(int index) const
{
    return map->axes[index];
}

// Turns a view row into a stored row or back: of 4 inverted rows, view row 0 is stored row 3 and
// the reverse. Rows out of range are not caught, view row 4 giving -1, so the result needs a check
// before it is used as an index.
int Map2DTableModel::storageRow(int viewRow) const
{
    return map->invertY ? map->rowCount() - 1 - viewRow : viewRow;
}

bool Map2DTableModel::invertedY() const
{
    return map->invertY;
}

bool Map2DTableModel::editorOpen() const
{
    return delegate && delegate->isEditorOpen();
}

// Gives the stored SI value, or NaN for a position outside the map and for a cell list shorter
// than the axes demand, so that data() cannot read past the list.
double Map2DTableModel::cellValue(int viewRow, int column) const
{
    const int row = storageRow(viewRow);
    if (row < 0 || row >= map->rowCount() || column < 0 || column >= map->columnCount())
        return std::numeric_limits<double>::quiet_NaN();
    const qsizetype at = qsizetype(row) * map->columnCount() + column;
    return at < map->values.size() ? map->values[at] : std::numeric_limits<double>::quiet_NaN();
}

// An invalid colour means that the gradient cannot apply: the value is not finite, no range is
// known, or smallest and largest cell are equal. data() then falls back to the window colour.
QColor Map2DTableModel::valueColour(double v) const
{
    if (std::isfinite(v) && std::isfinite(minValue) && std::isfinite(maxValue) && minValue != maxValue)
        return QColor::fromRgb(gradient->color(v, QCPRange(minValue, maxValue), false));
    return QColor();
}

int Map2DTableModel::rowCount(const QModelIndex&) const
{
    return map->rowCount();
}

int Map2DTableModel::columnCount(const QModelIndex&) const
{
    return map->columnCount();
}

Qt::ItemFlags Map2DTableModel::flags(const QModelIndex&) const
{
    return Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
}

QVariant Map2DTableModel::data(const QModelIndex& index, int role) const
{
    if (index.row() < 0 || index.column() < 0 || !index.model())
        return QVariant();
    const double v = cellValue(index.row(), index.column());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        if (!std::isfinite(v))
            return QStringLiteral("??");
        return formatNumber(map2dToUnit(axis(Map2D::AxisC).unit, v), axis(Map2D::AxisC).decimals);
    case Qt::BackgroundRole: {
        const QColor colour = valueColour(v);
        if (colour.isValid())
            return colour;
        return QBrush(AppColors::windowColor);
    }
    case Qt::ForegroundRole: {
        const QColor colour = valueColour(v);
        return QBrush(AppColors::textColorFor(colour.isValid() ? colour : AppColors::windowColor));
    }
    default:
        return QVariant();
    }
}

// Takes a value in the cell unit, converts it once and writes the SI value to the edited cell and
// to each selected cell.
bool Map2DTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (index.row() < 0 || index.column() < 0 || !index.model() || index.column() >= columnCount())
        return false;
    if (role != Qt::EditRole || index.row() >= rowCount())
        return false;
    const double v = map2dFromUnit(axis(Map2D::AxisC).unit, value.toDouble());
    const int nX = map->columnCount();
    auto write = [this, v, nX](int viewRow, int column) {
        const int row = storageRow(viewRow);
        if (row < 0 || row >= map->rowCount() || column < 0 || column >= nX)
            return;
        map->values[qsizetype(row) * nX + column] = v;
    };
    write(index.row(), index.column());
    // One entry fills the whole selection.
    if (selectionModel)
        for (const QModelIndex& selected : selectionModel->selectedIndexes())
            write(selected.row(), selected.column());
    // The new value can move the range and with it the colour of every cell, hence the refresh of
    // the whole table.
    updateColourRange();
    emit dataChanged(this->index(0, 0), this->index(rowCount() - 1, columnCount() - 1));
    return true;
}

// Vertical sections are view rows and are mapped like the cells, so that header and cells flip
// together. The text is the bin in the axis unit.
QVariant Map2DTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    const bool vertical = orientation == Qt::Vertical;
    const Map2DAxis& a = axis(vertical ? Map2D::AxisY : Map2D::AxisX);
    const int bin = vertical ? storageRow(section) : section;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return a.binText(bin);
    case Qt::UserRole:
        return a.decimals;
    default:
        return QVariant();
    }
}

bool Map2DTableModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int)
{
    const bool vertical = orientation == Qt::Vertical;
    const bool ok = axis(vertical ? Map2D::AxisY : Map2D::AxisX)
                        .setBin(vertical ? storageRow(section) : section, value.toDouble());
    // A section outside the axis changed nothing the header could show.
    if (ok)
        emit headerDataChanged(orientation, section, section);
    return ok;
}

bool Map2DTableModel::insertRows(int row, int count, const QModelIndex&)
{
    if (count < 1)
        return false;
    beginInsertRows(QModelIndex(), row, row + count - 1);
    // storageRow is asked anew in each pass, because the row count it depends on grows. With 3
    // inverted rows and view row 0 the copies are taken from stored row 2, then 3, and appear at
    // the top of the view.
    for (int i = 0; i < count; ++i)
        map->insertRowCopy(storageRow(row));
    endInsertRows();
    return true;
}

bool Map2DTableModel::insertColumns(int column, int count, const QModelIndex&)
{
    if (count < 1)
        return false;
    beginInsertColumns(QModelIndex(), column, column + count - 1);
    for (int i = 0; i < count; ++i)
        map->insertColumnCopy(column);
    endInsertColumns();
    return true;
}

bool Map2DTableModel::removeRows(int row, int count, const QModelIndex&)
{
    if (count < 1 || row < 0 || row + count > rowCount())
        return false;
    beginRemoveRows(QModelIndex(), row, row + count - 1);
    // The lowest stored row of the block, fixed before the loop, because each removal moves the
    // next row into its place. With 5 inverted rows, view rows 1 and 2 are stored rows 3 and 2, so
    // row 2 is removed twice.
    const int stored = map->invertY ? storageRow(row + count - 1) : row;
    for (int i = 0; i < count; ++i)
        map->removeRow(stored);
    endRemoveRows();
    updateColourRange();
    return true;
}

bool Map2DTableModel::removeColumns(int column, int count, const QModelIndex&)
{
    if (count < 1 || column < 0 || column + count > columnCount())
        return false;
    beginRemoveColumns(QModelIndex(), column, column + count - 1);
    for (int i = 0; i < count; ++i)
        map->removeColumn(column);
    endRemoveColumns();
    updateColourRange();
    return true;
}

void Map2DTableModel::slot_updateAxisX()
{
    if (columnCount() > 0)
        emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

void Map2DTableModel::slot_updateAxisY()
{
    if (rowCount() > 0)
        emit headerDataChanged(Qt::Vertical, 0, rowCount() - 1);
}

// Refreshes what depends on the cells or on the C axis: the decimals of the cell editor, the
// colour range and the texts. It also serves after direct changes to the cells, as when
// runMenuEntry has interpolated.
void Map2DTableModel::slot_updateAxisC()
{
    delegate->setDecimals(axis(Map2D::AxisC).decimals);
    updateColourRange();
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void Map2DTableModel::updateColourRange()
{
    // Over the finite cells: one infinite cell ("??") would leave every other cell uncoloured.
    minValue = std::numeric_limits<double>::quiet_NaN();
    maxValue = std::numeric_limits<double>::quiet_NaN();
    // Without any cells the range stays NaN, which valueColour answers with no colour.
    for (const double v : std::as_const(map->values))
        updateMinMax(minValue, maxValue, v);
    // Names the colour roles only, since a new range leaves the texts as they are.
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1),
                         {Qt::BackgroundRole, Qt::ForegroundRole});
}

// Steps from the cursor's last place to the bin nearest to v. A NaN or a value beyond the end bins
// gives -1 and parks the cursor at an edge. With bins 0, 10, 20 the limits are 5 and 15, so 14
// gives bin 1 and 15 gives bin 2.
int Map2DTableModel::nearestBin(const QList<double>& bins, double v, AxisCursor& cursor)
{
    const int n = int(bins.size());
    if (n == 0 || std::isnan(v) || v < bins[0]) {
        cursor.index = 0;
        return -1;
    }
    if (v > bins[n - 1]) {
        cursor.index = n - 1;
        return -1;
    }
    int i = qMin(cursor.index, n - 1);
    // A value exactly at a midpoint belongs to the upper bin.
    while (i < n - 1 && v >= (bins[i] + bins[i + 1]) * 0.5)
        ++i;
    while (i > 0 && v < (bins[i - 1] + bins[i]) * 0.5)
        --i;
    cursor.index = i;
    return i;
}

// The row kept here is an index into the stored bins, not a view row; the crosshair widget maps
// it. nearestBin moves the cursors before their fractions are read, so both describe the same
// position.
void Map2DTableModel::setCrosshairPosition(double x, double y)
{
    crosshairColumn = nearestBin(map->axes[Map2D::AxisX].bins, x, columnCursor);
    crosshairRow = nearestBin(map->axes[Map2D::AxisY].bins, y, rowCursor);
    crosshairColumnFraction = columnCursor.fraction(x);
    crosshairRowFraction = rowCursor.fraction(y);
}

void Map2DTableModel::insertRowAtCurrent()
{
    // An insertion would shift the cells under the open editor.
    if (editorOpen())
        return;
    const QModelIndex current = selectionModel ? selectionModel->currentIndex() : QModelIndex();
    if (current.isValid()) {
        insertRows(current.row(), 1);
        return;
    }
    // Without a current cell, as in an empty table, the row goes to the top of the view. That is
    // the front of the stored rows, where -1 gives zeros, or their end when inverted, where the
    // row count is cut down to the last row and that row is copied.
    beginInsertRows(QModelIndex(), 0, 0);
    map->insertRowCopy(map->invertY ? map->rowCount() : -1);
    endInsertRows();
}

void Map2DTableModel::insertColumnAtCurrent()
{
    if (editorOpen())
        return;
    const QModelIndex current = selectionModel ? selectionModel->currentIndex() : QModelIndex();
    if (current.isValid()) {
        insertColumns(current.column(), 1);
        return;
    }
    // An empty map gets its first column this way: -1 puts a column of zeros with bin 0 in front.
    beginInsertColumns(QModelIndex(), 0, 0);
    map->insertColumnCopy(-1);
    endInsertColumns();
}

void Map2DTableModel::removeSelectedRows()
{
    if (editorOpen() || !selectionModel)
        return;
    // One selected cell is enough for a row to go. The rows are listed first, because the
    // selection changes as rows disappear.
    QList<int> rows;
    for (int r = 0; r < rowCount(); ++r)
        if (selectionModel->rowIntersectsSelection(r, QModelIndex()))
            rows << r;
    // Highest first, so that the numbers still in the list stay valid: of rows 1 and 3, removing 1
    // first would turn 3 into 2.
    for (qsizetype i = rows.size() - 1; i >= 0; --i)
        removeRows(rows[i], 1);
}

void Map2DTableModel::removeSelectedColumns()
{
    if (editorOpen() || !selectionModel)
        return;
    // Listed first and then removed from the right, as with the rows.
    QList<int> columns;
    for (int c = 0; c < columnCount(); ++c)
        if (selectionModel->columnIntersectsSelection(c, QModelIndex()))
            columns << c;
    for (qsizetype i = columns.size() - 1; i >= 0; --i)
        removeColumns(columns[i], 1);
}

// Opens the editor by a direct call, which does not depend on the table's edit triggers.
void Map2DTableModel::editCurrent()
{
    if (editorOpen() || !selectionModel)
        return;
    if (QTableView* view = editor->tableView())
        view->edit(selectionModel->currentIndex());
}

bool Map2DTableModel::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool ctrl = key->modifiers() & Qt::ControlModifier;
        const bool shift = key->modifiers() & Qt::ShiftModifier;
        switch (key->key()) {
        case Qt::Key_Return: // the keypad's Enter is left alone
        {
            const QWidget* focus = QApplication::focusWidget();
            if (focus && focus->objectName() == QLatin1String("headerEditor")) {
                event->accept(); // a header title is being edited
                return true;
            }
            editCurrent();
            return true;
        }
        case Qt::Key_Delete:
            if (ctrl && shift)
                removeSelectedRows();
            else if (ctrl)
                removeSelectedColumns();
            return true;
        case Qt::Key_I:
            if (ctrl && shift)
                insertRowAtCurrent();
            else if (ctrl)
                insertColumnAtCurrent();
            return true;
        default:
            return false;
        }
    }
    if (event->type() == QEvent::ContextMenu) {
        const QPoint globalPos = static_cast<QContextMenuEvent*>(event)->globalPos();
        // The chosen action belongs to this menu or its submenu, so it has to run before the
        // pointer deletes the menu.
        std::unique_ptr<MyMenu> menu(contextMenuAt(globalPos));
        if (QAction* chosen = menu->exec(globalPos))
            runMenuEntry(chosen);
        return true;
    }
    return QAbstractTableModel::eventFilter(watched, event);
}

// Prepares the selection that the menu entries work on: a click on a header selects its whole row
// or column, a click on a cell changes nothing. The current cell is moved too, because insertions
// take place there.
void Map2DTableModel::adjustSelectionForClick(int row, int col, bool rowHeader, bool columnHeader)
{
    if (!selectionModel)
        return;
    const int lastRow = rowCount() - 1;
    const int lastCol = columnCount() - 1;
    if (rowHeader && !columnHeader) {
        const QModelIndex cell = index(row, lastCol);
        selectionModel->setCurrentIndex(cell, QItemSelectionModel::ClearAndSelect);
        selectionModel->select(cell, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    } else if (columnHeader && !rowHeader) {
        const QModelIndex cell = index(lastRow, col);
        selectionModel->setCurrentIndex(cell, QItemSelectionModel::ClearAndSelect);
        selectionModel->select(cell, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Columns);
    } else if (rowHeader && columnHeader) {
        // Each ClearAndSelect replaces the one before, so in the end only the bottom right cell is
        // selected.
        const QModelIndex cell = index(lastRow, lastCol);
        selectionModel->setCurrentIndex(cell, QItemSelectionModel::ClearAndSelect);
        selectionModel->select(cell, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Columns);
        selectionModel->select(cell, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        selectionModel->select(cell, QItemSelectionModel::ClearAndSelect);
    }
}

// Builds the menu for a click and records the axis and the selected range in menuContext, from
// which runMenuEntry works afterwards. Positions are relative to the viewport, so a negative x
// lies over the row header and a negative y over the column header. The caller deletes the menu.
MyMenu* Map2DTableModel::contextMenuAt(const QPoint& globalPos)
{
    QTableView* view = editor->tableView();
    const QPoint p = view->viewport()->mapFromGlobal(globalPos);
    auto* menu = new MyMenu(view);
    menuContext = MenuContext_t();
    if (p.x() < 0 && p.y() < 0)
        return menu; // the header corner offers nothing

    const int col = view->columnAt(p.x());
    const int row = view->rowAt(p.y());
    const bool rowHeader = col == -1;
    const bool columnHeader = row == -1;
    // Comes before the selection is read below, so that the range takes in a row or column just
    // clicked.
    adjustSelectionForClick(row, col, rowHeader, columnHeader);

    if (selectionModel) {
        const QModelIndexList selected = selectionModel->selectedIndexes();
        for (const QModelIndex& index : selected) {
            // Widens a range in which -1 stands for empty: rows 4, 2, 5 give 2 to 5.
            const auto widen = [](int& lo, int& hi, int v) {
                if (lo == -1 || v < lo)
                    lo = v;
                if (hi == -1 || v > hi)
                    hi = v;
            };
            widen(menuContext.minRow, menuContext.maxRow, index.row());
            widen(menuContext.minCol, menuContext.maxCol, index.column());
        }
    }

    QString prefix;
    if (p.y() < 0) {
        menuContext.axis = Map2D::AxisX;
        prefix = QStringLiteral("↑ ");
    } else if (p.x() < 0) {
        menuContext.axis = Map2D::AxisY;
        prefix = QStringLiteral("← ");
    } else {
        menuContext.axis = Map2D::AxisC;
        prefix = QStringLiteral("→ ");
    }
    menuContext.overColumnHeader = p.y() < 0;

    const auto add = [](QMenu* target, const QString& text, int entry, const QString& icon = QString()) {
        QAction* action = icon.isEmpty() ? target->addAction(text) : target->addAction(QIcon::fromTheme(icon), text);
        action->setData(entry);
        return action;
    };

    add(menu, prefix + tr("Set decimal count"), EntrySetDecimals);
    // Offers the units of the axis's present quantity, so that a choice changes how values are
    // shown but not what they measure. An axis without a unit counts as unitless.
    const QStringList unitNames = Units::unitNames(map2dQuantityOf(axis(menuContext.axis).unit));
    if (!unitNames.isEmpty()) {
        auto* units = new MyMenu(prefix + tr("Select unit"), menu);
        units->setFont(menu->font());
        // The unit name travels as a property, since the action's data already holds the entry
        // code that runMenuEntry switches on.
        for (const QString& name : unitNames)
            add(units, name, EntryUnit)->setProperty("unitName", name);
        menu->addMenu(units);
    }
    if (p.y() < 0 || p.x() >= 0)
        add(menu, QStringLiteral("↑ ") + tr("Insert column  -  Ctrl+I"), EntryInsertColumn, QStringLiteral("list-add"));
    if (!rowHeader)
        add(menu, QStringLiteral("↑ ") + tr("Delete column  -  Ctrl+DEL"), EntryDeleteColumn,
            QStringLiteral("list-remove"));
    if (p.y() >= 0)
        add(menu, QStringLiteral("← ") + tr("Insert row     -  Ctrl+Shift+I"), EntryInsertRow,
            QStringLiteral("list-add"));
    if (!columnHeader)
        add(menu, QStringLiteral("← ") + tr("Delete row     -  Ctrl+Shift+DEL"), EntryDeleteRow,
            QStringLiteral("list-remove"));
    // Asks for at least three columns: columns 2 to 4 differ by 2, while 2 and 3 have no cell in
    // between to fill.
    const bool wide = menuContext.maxCol - menuContext.minCol > 1;
    const bool tall = menuContext.maxRow - menuContext.minRow > 1;
    if (wide)
        add(menu, QStringLiteral("▤ ") + tr("Interpolate horizontally"), EntryInterpolateHorizontally);
    if (tall)
        add(menu, QStringLiteral("▥ ") + tr("Interpolate vertically"), EntryInterpolateVertically);
    if (wide && tall)
        add(menu, QStringLiteral("▦ ") + tr("Interpolate"), EntryInterpolate);
    if (p.x() < 0 || p.y() < 0)
        add(menu, tr("Interpolate bins"), EntryInterpolateBins);
    if (menuContext.axis == Map2D::AxisY)
        add(menu, tr("Invert Y axis"), EntryInvertY, QStringLiteral("object-flip-vertical"));
    menu->addSeparator();
    return menu;
}

void Map2DTableModel::runMenuEntry(QAction* entry)
{
    if (!entry)
        return;
    // Works on a copy, so that a change to menuContext while a dialog is open does not reach this
    // choice.
    const MenuContext_t context = menuContext;
    Map2DAxis& concerned = axis(context.axis);
    switch (entry->data().toInt()) {
    case EntrySetDecimals: {
        bool ok = false;
        const int decimals
            = QInputDialog::getInt(editor, tr("Set decimal count"), tr("Decimals"), concerned.decimals, -1, 10, 1, &ok);
        // The axis's signal refreshes the label and the table, so no further call is needed.
        if (ok)
            concerned.setDecimals(decimals);
        break;
    }
    case EntryUnit:
        concerned.setUnit(Units::getUnit(map2dQuantityOf(concerned.unit), entry->property("unitName").toString()));
        break;
    case EntryInsertRow:
        insertRowAtCurrent();
        break;
    case EntryDeleteRow:
        removeSelectedRows();
        break;
    case EntryInsertColumn:
        insertColumnAtCurrent();
        break;
    case EntryDeleteColumn:
        removeSelectedColumns();
        break;
    case EntryInterpolateHorizontally:
    case EntryInterpolateVertically:
    case EntryInterpolate: {
        if (context.minRow < 0 || context.minCol < 0)
            break;
        // With the Y axis inverted the rows come out reversed, such as 3 and 1 for view rows 1 and
        // 3 of 5; normaliseRect puts them in order. The whole rectangle around the selection is
        // rewritten, including unselected cells within it.
        const int r0 = storageRow(context.minRow);
        const int r1 = storageRow(context.maxRow);
        const int entryCode = entry->data().toInt();
        // Equal end bins leave the cells as they are (the map guards the divisor).
        if (entryCode == EntryInterpolateHorizontally)
            map->interpolateHorizontally(r0, context.minCol, r1, context.maxCol);
        else if (entryCode == EntryInterpolateVertically)
            map->interpolateVertically(r0, context.minCol, r1, context.maxCol);
        else
            map->interpolate(r0, context.minCol, r1, context.maxCol);
        slot_updateAxisC();
        break;
    }
    case EntryInterpolateBins:
        // interpolateBins sends no signal, so the headers are refreshed here.
        axis(context.overColumnHeader ? Map2D::AxisX : Map2D::AxisY).interpolateBins();
        slot_updateAxisX();
        slot_updateAxisY();
        break;
    case EntryInvertY:
        // The stored cells stay where they are and only the mapping in storageRow changes, so row
        // headers and cells have to be read again.
        map->invertY = !map->invertY;
        slot_updateAxisY();
        slot_updateAxisC();
        break;
    default:
        break;
    }
}
