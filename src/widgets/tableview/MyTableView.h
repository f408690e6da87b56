#pragma once
// Sortable table of any item model, with a row of filter boxes above the
// column headers. Its name also names the header ("<name>_header"), whose
// widths and order the settings keep. Key presses, right clicks, tool tips and
// the pointer leaving the cells become signals carrying source-model rows; the
// view connects nothing to its model, the models connect to these signals.

#include "widgets/tableview/AbstractFilteredTableView.h"

#include <QList>

class QAbstractItemModel;

class MyTableView : public AbstractFilteredTableView
{
    Q_OBJECT

public:
    MyTableView(QWidget* parent, const QString& name);

    void setModel(QAbstractItemModel* model);
    QAbstractItemModel* model() const { return itemModel; }

    // Adds that model row to the selection; the current index and the other
    // selected rows stay. -1 selects nothing and announces signal_selectionChanged(-1).
    void selectRow(int modelRow);
    void setColumnFilter(int column, const QString& text);

signals:
    // Rows and the current row are source-model rows (-1 without a current row).
    void signal_keyEvent(QList<int> rowsSorted, int currentIndex, int key, int modifiers);

public slots:
    void hideColumn(int column);
    void showColumn(int column);

protected:
    bool handleKeyPress(QKeyEvent* event) override;

private:
    QAbstractItemModel* itemModel = nullptr;
    bool headerBound = false;
};
