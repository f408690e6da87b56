#pragma once
// Sortable table of any item model, with a row of filter boxes above the
// column headers. Its name also names the header ("<name>_header"), whose
// widths and order the settings keep. Key presses, right clicks, tool tips and
// the pointer leaving the cells become signals carrying source-model rows; the
// view connects nothing to its model, the models connect to these signals.

#include <QItemSelection>
#include <QList>
#include <QPoint>
#include <QWidget>

class MultipleSortFilterProxyModel;
class MyTableViewSearchHeader;
class QAbstractItemModel;
class QTableView;
class QVBoxLayout;

class MyTableView : public QWidget
{
    Q_OBJECT

public:
    MyTableView(QWidget *parent, const QString &name);

    void setModel(QAbstractItemModel *model);
    QAbstractItemModel *model() const { return itemModel; }
    MultipleSortFilterProxyModel *proxy() const { return proxyModel; }

    // Adds that model row to the selection; the current index and the other
    // selected rows stay. -1 selects nothing and announces signal_selectionChanged(-1).
    void selectRow(int modelRow);
    void sortByColumn(int column, Qt::SortOrder order);
    void setColumnFilter(int column, const QString &text);

    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void signal_selectionChanged(int row);
    void signal_doubleClicked(int row);
    void signal_tooltipEvent(int row, QPoint position);
    void signal_mouseLeaveEvent();
    // Rows and the current row are source-model rows (-1 without a current row).
    void signal_keyEvent(QList<int> rowsSorted, int currentIndex, int key, int modifiers);
    void signal_contextMenuEvent(QList<int> rowsSorted, int column, QPoint position);

public slots:
    void slot_clearFilters();
    void hideColumn(int column);
    void showColumn(int column);

private slots:
    void slot_selectionChangedHandler(const QItemSelection &selected, const QItemSelection &deselected);
    void slot_doubleClickedDispatcher(const QModelIndex &index);

private:
    QList<int> selectedSourceRowsSorted() const;
    int sourceRowAt(const QPoint &globalPosition) const;

    QVBoxLayout *layout = nullptr;
    MultipleSortFilterProxyModel *proxyModel = nullptr;
    QAbstractItemModel *itemModel = nullptr;

public:
    MyTableViewSearchHeader *searchHeader = nullptr;
    QTableView *tableView = nullptr;

private:
    bool headerBound = false;
};
