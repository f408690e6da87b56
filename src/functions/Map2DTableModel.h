#pragma once
// One 2-D map as an editable table: a row per Y bin, a column per X bin. Cells
// show the values in the C axis unit and are coloured by value; headers show
// the bins and can be edited in place. The model also carries the table's key
// and context-menu commands and the crosshair position; it is the event filter
// of its editor. Every change goes straight into the map.
//
// With invertY set, view row r shows stored row nY - 1 - r (largest Y on top);
// columns are never mapped.

#include "lib/signal/AxisCursor.h"

#include <QAbstractTableModel>
#include <QPoint>
#include <memory>

struct Map2D;
class DoubleSpinBoxDelegate;
class Map2DAxis;
class Map2DEditor;
class MyMenu;
class QAction;
class QColor;
class QCPColorGradient;
class QItemSelectionModel;

class Map2DTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    Map2DTableModel(Map2DEditor* editor, Map2D* map);
    ~Map2DTableModel() override;

    bool eventFilter(QObject* watched, QEvent* event) override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                       int role = Qt::EditRole) override;
    bool insertRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;
    bool insertColumns(int column, int count, const QModelIndex& parent = QModelIndex()) override;
    bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;
    bool removeColumns(int column, int count, const QModelIndex& parent = QModelIndex()) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    void setSelectionModel(QItemSelectionModel* model) { selectionModel = model; }
    int storageRow(int viewRow) const;
    bool invertedY() const;
    void updateColourRange();
    // x on the X bins, y on the Y bins, both SI.
    void setCrosshairPosition(double x, double y);

    // Commands of the keys and the context menu; none acts while a cell editor is open.
    void insertRowAtCurrent();
    void insertColumnAtCurrent();
    void removeSelectedRows();
    void removeSelectedColumns();
    void editCurrent();

    // The context menu for a right click at a global position (the selection
    // is adjusted as the click implies), and the effect of one of its entries.
    // The caller owns the menu and deletes it after the entry ran.
    MyMenu* contextMenuAt(const QPoint& globalPos);
    void runMenuEntry(QAction* entry);

    DoubleSpinBoxDelegate* itemDelegate() const { return delegate; }
    double minimumValue() const { return minValue; }
    double maximumValue() const { return maxValue; }
    int crosshairColumnIndex() const { return crosshairColumn; }
    int crosshairStoredRow() const { return crosshairRow; }
    float crosshairColumnOffset() const { return crosshairColumnFraction; }
    float crosshairRowOffset() const { return crosshairRowFraction; }

public slots:
    void slot_updateAxisX();
    void slot_updateAxisY();
    void slot_updateAxisC();

private:
    enum MenuEntry {
        EntrySetDecimals = 1,
        EntryUnit,
        EntryInsertColumn,
        EntryDeleteColumn,
        EntryInsertRow,
        EntryDeleteRow,
        EntryInterpolateHorizontally,
        EntryInterpolateVertically,
        EntryInterpolate,
        EntryInterpolateBins,
        EntryInvertY
    };
    // What the last context menu was opened on.
    struct MenuContext_t
    {
        int axis = 2; // Map2D::AxisIndex of the axis concerned
        bool overColumnHeader = false;
        int minRow = -1;
        int maxRow = -1;
        int minCol = -1;
        int maxCol = -1;
    };

    bool editorOpen() const;
    Map2DAxis& axis(int index) const;
    double cellValue(int viewRow, int column) const;
    // The gradient's colour for a cell value; invalid for a cell not coloured by value.
    QColor valueColour(double v) const;
    void adjustSelectionForClick(int row, int col, bool rowHeader, bool columnHeader);
    static int nearestBin(const QList<double>& bins, double v, AxisCursor& cursor);

    Map2D* map;
    Map2DEditor* editor;
    DoubleSpinBoxDelegate* delegate = nullptr;
    double minValue = 0.0;
    double maxValue = 0.0;
    AxisCursor columnCursor;
    AxisCursor rowCursor;
    std::unique_ptr<QCPColorGradient> gradient;
    QItemSelectionModel* selectionModel = nullptr;
    int crosshairColumn = -1;
    int crosshairRow = -1;
    float crosshairColumnFraction = 0.0f;
    float crosshairRowFraction = 0.0f;
    MenuContext_t menuContext;
};
