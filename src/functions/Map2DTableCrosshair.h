#pragma once
// The crosshair over the 2-D map table: a black and a white line through the
// position the model holds. Transparent for the mouse, so clicks reach the cells.

#include <QWidget>

class Map2DTableModel;
class QTableView;

class Map2DTableCrosshair : public QWidget
{
public:
    Map2DTableCrosshair(QTableView* table, Map2DTableModel* model);

    // Where the lines go in the crosshair's own coordinates; -1 for a line not drawn.
    int lineX() const;
    int lineY() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTableView* table;
    Map2DTableModel* model;
};
