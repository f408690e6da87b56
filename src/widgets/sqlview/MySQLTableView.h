#pragma once
// Sortable table of one SQL table model with a row of filter boxes above the
// column headers. Key presses, right clicks, tool-tip requests and the pointer
// leaving the cells become signals carrying model rows (never view rows);
// setSqlModel connects them to the model's slots, so the model decides what
// they do. Columns are hidden or shown as the model's field descriptors say.

#include <QItemSelection>
#include <QList>
#include <QPoint>
#include <QWidget>

class AbstractSqlViewModel;
class MultipleSortFilterProxyModel;
class MyTableViewSearchHeader;
class QTableView;
class QVBoxLayout;

class MySQLTableView : public QWidget
{
    Q_OBJECT

public:
    explicit MySQLTableView(QWidget* parent = nullptr);

    void setSqlModel(AbstractSqlViewModel* model);
    AbstractSqlViewModel* sqlModel() const { return m_sqlModel; }
    MultipleSortFilterProxyModel* proxyModel() const { return m_proxyModel; }

    // Replaces the selection by that model row; -1 selects nothing new and
    // announces signal_selectionChanged(-1).
    void selectRow(int modelRow);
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
    void signal_keyEvent(QList<int> rows, int key);
    void signal_contextMenuEvent(QList<int> rows, int column, QPoint position);

public slots:
    void slot_clearFilters();

private slots:
    void slot_selectionChangedHandler(const QItemSelection& selected, const QItemSelection& deselected);
    void slot_doubleClickedDispatcher(const QModelIndex& index);
    void slot_descriptorChanged(int column);

private:
    QList<int> selectedSourceRows() const;
    int sourceRowAt(const QPoint& globalPosition) const;

    QVBoxLayout* m_layout = nullptr;
    MultipleSortFilterProxyModel* m_proxyModel = nullptr;
    AbstractSqlViewModel* m_sqlModel = nullptr;
    QList<QMetaObject::Connection> m_modelConnections;
};
