#pragma once
// Sort and filter layer with one filter per column: a row is shown when it
// passes the filters of every column that has one. A filter is a list of words
// that must all occur in the cell text (any case), or a numeric comparison
// written with a leading "<", "<=", ">" or ">=". Sorting uses Qt::UserRole,
// filtering the Qt::DisplayRole text.

#include <QList>
#include <QSortFilterProxyModel>
#include <QString>
#include <QStringMatcher>

class QTimer;

class MultipleSortFilterProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    // One column's filter, parsed once when its text is set.
    struct ColumnFilter
    {
        enum Comparison : qint32 {
            None = 0,
            Less = 1,
            LessOrEqual = 2,
            Greater = 3,
            GreaterOrEqual = 4
        };

        QString text; // exactly as set, operator included
        qint32 comparison = None;
        double value = 0.0;          // meaningful only when comparison != None
        QList<QStringMatcher> words; // word match: the parts between single spaces
        QStringMatcher wholeText;    // comparison on a cell that is no number

        void parse(const QString& filterText);
        bool matches(const QString& cellText) const;
    };

    explicit MultipleSortFilterProxyModel(QObject* parent = nullptr);

    void setSourceModel(QAbstractItemModel* sourceModel) override;

    // Takes effect 1 ms later, so a burst of changes re-filters once. An unchanged
    // text is ignored; a column the source model does not have is refused.
    void setColumnFilter(int column, const QString& filterText);
    // The filter text of a column; empty for none or a column out of range.
    QString columnFilter(int column) const;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private slots:
    void slot_invalidateFilterUpdateAllFiltersEmptyFlag();

private:
    void updateActiveColumns();
    void syncFilterCount();

    QTimer* m_invalidationTimer = nullptr;
    QList<ColumnFilter> m_columnFilters;
    bool m_allFiltersEmpty = true;
    bool m_filteringEnabled = false;
    // Columns whose filter has text, in column order: the only cells a row reads.
    QList<int> m_activeColumns;
    QList<QMetaObject::Connection> m_sourceConnections;
};
