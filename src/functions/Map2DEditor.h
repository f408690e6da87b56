#pragma once
// Editor of a function's 2-D map: the table of values with the X bins as column
// headers and the Y bins as row headers, a label per axis (X above, Y left, C
// right of the table) and a crosshair where the current operand values fall.
// It edits the map in place; the map must outlive the editor.

#include "functions/Map2DEditorAxis.h"

#include <QWidget>

struct Map2D;
class Map2DTableCrosshair;
class Map2DTableModel;
class QTableView;

class Map2DEditor : public QWidget
{
    Q_OBJECT

public:
    Map2DEditor(QWidget* parent, Map2D* map);

    Map2DEditorAxis yAxis; // map axis 0, rows
    Map2DEditorAxis xAxis; // map axis 1, columns
    Map2DEditorAxis cAxis; // map axis 2, cell values

    // x on the X bins (operand A), y on the Y bins (operand B), in SI units.
    void setCrosshairPosition(double x, double y);

    Map2D* map() const { return editedMap; }
    Map2DTableModel* tableModel() const { return model; }
    Map2DTableCrosshair* tableCrosshair() const { return crosshair; }
    QTableView* tableView() const { return table; }

private:
    Map2D* editedMap = nullptr;
    Map2DTableModel* model = nullptr;
    Map2DTableCrosshair* crosshair = nullptr;
    QTableView* table = nullptr;
};
