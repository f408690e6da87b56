#pragma once
// One row of filter boxes above a table view, one box per column, following the
// table's column widths and order. A box filters its column through the
// table's MultipleSortFilterProxyModel; the flag column ("⚑") gets a choice box.

#include <QTableWidget>

class MultipleSortFilterProxyModel;
class QHeaderView;
class QTableView;
class QTimer;

class MyTableViewSearchHeader : public QTableWidget
{
    Q_OBJECT

public:
    MyTableViewSearchHeader(QTableView* tableView, MultipleSortFilterProxyModel* proxyModel);

    // Empties every box and its column filter at once, without the typing delay.
    void clearFilters();

public slots:
    // Rebuilds every box from the proxy's headers and the table's section sizes
    // and order (the settings binding calls it after restoring the header).
    void slot_headerStructureChanged();

private slots:
    void slot_filterContentChanged(QString content);
    void slot_sectionResized(int logicalIndex, int oldSize, int newSize);
    void slot_sectionMoved(int logicalIndex, int oldVisualIndex, int newVisualIndex);

private:
    QHeaderView* m_tableHeader = nullptr;
    MultipleSortFilterProxyModel* m_proxyModel = nullptr;
    QTimer* m_rebuildTimer = nullptr;
};
