#pragma once
// A sortable table over a multi-column filter proxy, with a row of filter boxes
// above the column headers. Right clicks, tool-tip requests, selection changes,
// double clicks and the pointer leaving the cells become signals carrying rows of
// the source model (never view rows); each view says what a key press means.

#include <QItemSelection>
#include <QList>
#include <QPoint>
#include <QWidget>

class MultipleSortFilterProxyModel;
class MyTableViewSearchHeader;
class QAbstractItemModel;
class QKeyEvent;
class QTableView;
class QVBoxLayout;

class AbstractFilteredTableView : public QWidget
{
    Q_OBJECT

public:
    MultipleSortFilterProxyModel* proxy() const { return proxyModel; }
    void sortByColumn(int column, Qt::SortOrder order);

    bool eventFilter(QObject* watched, QEvent* event) override;

    // Open to the settings binding, which restores the header state and then
    // asks the search header to follow it.
    MyTableViewSearchHeader* searchHeader = nullptr;
    QTableView* tableView = nullptr;

signals:
    void signal_selectionChanged(int row);
    void signal_doubleClicked(int row);
    void signal_tooltipEvent(int row, QPoint position);
    void signal_mouseLeaveEvent();
    void signal_contextMenuEvent(QList<int> rows, int column, QPoint position);

public slots:
    void slot_clearFilters();

protected:
    enum class RowOrder {
        Selection,
        Ascending
    };

    AbstractFilteredTableView(QWidget* parent, RowOrder rowOrder);

    // Shows the model through the proxy and starts turning events into signals.
    void attachSourceModel(QAbstractItemModel* model);
    // True when the key press was turned into a signal (the table does not see it).
    virtual bool handleKeyPress(QKeyEvent* event) = 0;

    // Selected model rows, each once, in the view's row order.
    QList<int> selectedSourceRows() const;
    int sourceRowAt(const QPoint& globalPosition) const;

    MultipleSortFilterProxyModel* proxyModel = nullptr;

private slots:
    void slot_selectionChangedHandler(const QItemSelection& selected, const QItemSelection& deselected);
    void slot_doubleClickedDispatcher(const QModelIndex& index);

private:
    QVBoxLayout* layout = nullptr;
    const RowOrder rowOrder;
};
