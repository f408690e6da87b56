/*
 * Keeps one parsed filter per source column and hides the rows that fail one of them.
 * setColumnFilter() parses the text at once but leaves the re-filtering to a single-shot timer,
 * whose slot updates the all-empty flag and rebuilds the mapping through filterAcceptsRow().
 * m_activeColumns holds indexes into m_columnFilters, so it must be rebuilt after each change to
 * that list, before rows are tested again.
 */
#include "lib/proxy/MultipleSortFilterProxyModel.h"

#include <QDebug>
#include <QTimer>
#include <cmath>

// Clears the results of the previous text first, so a switch from comparison to words leaves
// nothing behind. ">=2.5" gives GreaterOrEqual with 2.5, while "<abc" has no number after the
// operator and falls through to the word match.
void MultipleSortFilterProxyModel::ColumnFilter::parse(const QString& filterText)
{
    text = filterText;
    comparison = None;
    value = 0.0;
    words.clear();
    wholeText = QStringMatcher();

    if (!text.isEmpty() && (text.front() == u'<' || text.front() == u'>')) {
        const bool less = text.front() == u'<';
        QStringView rest = QStringView(text).mid(1);
        qint32 candidate = less ? Less : Greater;
        if (rest.startsWith(u'=')) {
            rest = rest.mid(1);
            candidate = less ? LessOrEqual : GreaterOrEqual;
        }
        bool ok = false;
        const double number = rest.toDouble(&ok);
        if (ok) {
            comparison = candidate;
            value = number;
            // Keeps the operator: a cell that is no number passes only if it contains the filter
            // text itself, such as "<5".
            wholeText = QStringMatcher(text, Qt::CaseInsensitive);
            return;
        }
    }

    // Word match, also for a lone operator or an operator without a number.
    const QStringList parts = text.split(u' ', Qt::SkipEmptyParts);
    words.reserve(parts.size());
    for (const QString& part : parts)
        words.append(QStringMatcher(part, Qt::CaseInsensitive));
}

bool MultipleSortFilterProxyModel::ColumnFilter::matches(const QString& cellText) const
{
    if (comparison == None) {
        for (const QStringMatcher& word : words) {
            if (word.indexIn(cellText) < 0)
                return false;
        }
        // Also reached with no words at all, so a filter made only of spaces accepts every cell.
        return true;
    }

    bool ok = false;
    const double v = cellText.toDouble(&ok);
    if (!ok)
        return wholeText.indexIn(cellText) >= 0;
    // Every comparison with NaN is false, so NaN on either side never matches.
    switch (comparison) {
    case Less:
        return v < value;
    case LessOrEqual:
        return v <= value;
    case Greater:
        return v > value;
    case GreaterOrEqual:
        return v >= value;
    default:
        return false;
    }
}

MultipleSortFilterProxyModel::MultipleSortFilterProxyModel(QObject* parent)
    : QSortFilterProxyModel(parent)
{
    m_invalidationTimer = new QTimer(this);
    m_invalidationTimer->setSingleShot(true);
    m_invalidationTimer->setInterval(1);
    connect(m_invalidationTimer, &QTimer::timeout, this,
            &MultipleSortFilterProxyModel::slot_invalidateFilterUpdateAllFiltersEmptyFlag);
    setSortRole(Qt::UserRole);
    setSortCaseSensitivity(Qt::CaseInsensitive);
}

void MultipleSortFilterProxyModel::setSourceModel(QAbstractItemModel* model)
{
    // The old model may live on; its column signals would otherwise keep editing the filters that
    // now belong to the new model.
    for (const QMetaObject::Connection& c : std::as_const(m_sourceConnections))
        disconnect(c);
    m_sourceConnections.clear();

    m_filteringEnabled = true;
    if (model) {
        // Filters of columns that both models have survive the change of model; new columns start
        // with an empty filter.
        m_columnFilters.resize(model->columnCount(QModelIndex()));
        // Keep one record per source column when columns come and go later; these
        // run before the base class's own handlers, which may re-filter.
        m_sourceConnections << connect(model, &QAbstractItemModel::columnsInserted, this,
                                       [this](const QModelIndex& parent, int first, int last) {
                                           // Changes below a child index, or positions that do not
                                           // fit the list, cannot be mapped to a record, so only
                                           // the length is brought into line.
                                           if (parent.isValid() || first < 0 || first > m_columnFilters.size())
                                               return syncFilterCount();
                                           // Filters to the right move along with their columns:
                                           // inserting columns 1 to 2 shifts the filter of column
                                           // 1 to column 3.
                                           m_columnFilters.insert(first, last - first + 1, ColumnFilter());
                                           updateActiveColumns();
                                       });
        m_sourceConnections << connect(model, &QAbstractItemModel::columnsRemoved, this,
                                       [this](const QModelIndex& parent, int first, int last) {
                                           if (parent.isValid() || first < 0 || last >= m_columnFilters.size())
                                               return syncFilterCount();
                                           m_columnFilters.remove(first, last - first + 1);
                                           updateActiveColumns();
                                           // A removed column may have been hiding rows, so they
                                           // must be tested again. An inserted column has an empty
                                           // filter and changes no result.
                                           m_invalidationTimer->start();
                                       });
        m_sourceConnections << connect(model, &QAbstractItemModel::modelReset, this,
                                       &MultipleSortFilterProxyModel::syncFilterCount);
    } else {
        m_columnFilters.clear();
    }
    updateActiveColumns();
    // Set here directly rather than through the timer, because the base class may test rows as
    // soon as it has the new model.
    m_allFiltersEmpty = m_activeColumns.isEmpty();

    QSortFilterProxyModel::setSourceModel(model);
}

// Does nothing when the count already fits, so a model reset that leaves the number of columns
// unchanged keeps the filters. Otherwise filters are cut off or added at the right end.
void MultipleSortFilterProxyModel::syncFilterCount()
{
    const QAbstractItemModel* model = sourceModel();
    const qsizetype count = model ? model->columnCount(QModelIndex()) : 0;
    if (count == m_columnFilters.size())
        return;
    m_columnFilters.resize(count);
    updateActiveColumns();
    m_invalidationTimer->start();
}

void MultipleSortFilterProxyModel::setColumnFilter(int column, const QString& filterText)
{
    if (column < 0 || column >= m_columnFilters.size()) {
        qDebug() << Q_FUNC_INFO << "column" << column << "out of range, filter count" << m_columnFilters.size();
        return;
    }
    ColumnFilter& filter = m_columnFilters[column];
    if (filter.text == filterText)
        return;
    filter.parse(filterText);
    updateActiveColumns();
    // Until the timer fires m_allFiltersEmpty keeps its old value, so after the very first filter
    // is set, rows tested in between still pass.
    m_invalidationTimer->start();
}

QString MultipleSortFilterProxyModel::columnFilter(int column) const
{
    if (column < 0 || column >= m_columnFilters.size())
        return QString();
    return m_columnFilters.at(column).text;
}

void MultipleSortFilterProxyModel::updateActiveColumns()
{
    m_activeColumns.clear();
    for (int c = 0; c < m_columnFilters.size(); ++c) {
        if (!m_columnFilters.at(c).text.isEmpty())
            m_activeColumns.append(c);
    }
}

void MultipleSortFilterProxyModel::slot_invalidateFilterUpdateAllFiltersEmptyFlag()
{
    // The flag must be right before invalidate(), since filterAcceptsRow() reads it while the
    // mapping is rebuilt.
    m_allFiltersEmpty = true;
    for (const ColumnFilter& filter : std::as_const(m_columnFilters)) {
        if (!filter.text.isEmpty()) {
            m_allFiltersEmpty = false;
            break;
        }
    }
    // Qt's incremental re-filter announces every run of removed or inserted rows
    // on its own, each costing a pass over the whole mapping and the view's
    // headers: quadratic over a large table. A full invalidation rebuilds the
    // mapping in one pass and announces one layout change.
    invalidate();
    // Filter now, as the incremental form did, not at the next read.
    rowCount();
}

bool MultipleSortFilterProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    // The flag spares unfiltered tables from reading any cell.
    if (m_allFiltersEmpty || !m_filteringEnabled)
        return true;
    const QAbstractItemModel* model = sourceModel();
    if (!model)
        return true;
    const int columnCount = model->columnCount(sourceParent);
    for (const int column : m_activeColumns) {
        // The active columns ascend, so the first one past this parent's columns ends the test.
        // Filters on columns that a child level lacks do not hide its rows.
        if (column >= columnCount)
            break;
        const QString cell = model->index(sourceRow, column, sourceParent).data(Qt::DisplayRole).toString();
        if (!m_columnFilters.at(column).matches(cell))
            return false;
    }
    return true;
}
