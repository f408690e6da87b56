/*
 * Keeps a one-row table of filter boxes in step with another table's header. Changes to the
 * proxy's columns or header texts start a short timer, whose timeout rebuilds the whole row;
 * resizes and moves of single sections are copied at once. Each box stores its logical column in
 * tag, and an edit travels from the box through slot_filterContentChanged to the proxy. The filter
 * texts live in the proxy, so boxes can be thrown away and filled again from there.
 */
#include "widgets/sqlview/MyTableViewSearchHeader.h"

#include "lib/proxy/MultipleSortFilterProxyModel.h"
#include "widgets/numbers/DelayedComboBox.h"
#include "widgets/numbers/DelayedLineEdit.h"

#include <QHeaderView>
#include <QTableView>
#include <QTimer>

namespace {
// The first text is compared with the column's header; the other two are choices that go to the
// proxy unchanged as filter text. A rebuild finds the stored choice again by its text.
const QString flagHeader = QStringLiteral("⚑");
const QString flagSet = QStringLiteral("⚑");
const QString flagCleared = QStringLiteral("⚐");
} // namespace

MyTableViewSearchHeader::MyTableViewSearchHeader(QTableView* tableView, MultipleSortFilterProxyModel* proxyModel)
    : QTableWidget(tableView)
    , m_tableHeader(tableView ? tableView->horizontalHeader() : nullptr)
    , m_proxyModel(proxyModel)
{
    // Restarting a running timer begins its 100 ms again, so a burst of header changes, say one
    // per column for 20 columns, ends in a single rebuild after the last one.
    m_rebuildTimer = new QTimer(this);
    m_rebuildTimer->setSingleShot(true);
    m_rebuildTimer->setInterval(100);
    connect(m_rebuildTimer, &QTimer::timeout, this, &MyTableViewSearchHeader::slot_headerStructureChanged);

    setFixedHeight(25);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    // The single row fills the box whatever the frame takes.
    verticalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // The bar is only invisible: its value still scrolls the boxes, and AbstractFilteredTableView
    // ties it to the table's own bar.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    if (m_tableHeader) {
        connect(m_tableHeader, &QHeaderView::sectionResized, this, &MyTableViewSearchHeader::slot_sectionResized);
        connect(m_tableHeader, &QHeaderView::sectionMoved, this, &MyTableViewSearchHeader::slot_sectionMoved);
    }
    if (m_proxyModel) {
        auto restart = [this]() { m_rebuildTimer->start(); };
        connect(m_proxyModel, &QAbstractItemModel::headerDataChanged, m_rebuildTimer, restart);
        // Columns coming or going must not leave a box naming a column the
        // proxy does not have.
        connect(m_proxyModel, &QAbstractItemModel::columnsInserted, m_rebuildTimer, restart);
        connect(m_proxyModel, &QAbstractItemModel::columnsRemoved, m_rebuildTimer, restart);
        connect(m_proxyModel, &QAbstractItemModel::columnsMoved, m_rebuildTimer, restart);
        connect(m_proxyModel, &QAbstractItemModel::modelReset, m_rebuildTimer, restart);
    }
    // Builds the first boxes even if the proxy never announces a change.
    m_rebuildTimer->start();
}

void MyTableViewSearchHeader::slot_headerStructureChanged()
{
    // A direct call makes a pending rebuild needless, so the timer is stopped first.
    m_rebuildTimer->stop();
    const int n = m_proxyModel ? m_proxyModel->columnCount() : 0;
    // Dropping the row deletes the old boxes.
    setRowCount(0);
    setColumnCount(n);
    setRowCount(1);

    for (int i = 0; i < n; ++i) {
        const QString headerText = m_proxyModel->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
        // A rebuilt box shows the filter still in force for its column.
        const QString current = m_proxyModel->columnFilter(i);
        QWidget* cell = nullptr;
        if (headerText == flagHeader) {
            auto* combo = new DelayedComboBox();
            combo->addItems({QString(), flagSet, flagCleared});
            // The choice is restored before the signal is connected, so it does not come back as a
            // filter change. A stored text that is none of the three gives -1 from findText, which
            // qMax turns into 0, the empty choice.
            combo->setCurrentIndexSilently(qMax(0, combo->findText(current)));
            combo->tag = i;
            connect(combo, &QComboBox::currentTextChanged, this, &MyTableViewSearchHeader::slot_filterContentChanged);
            cell = combo;
        } else {
            auto* edit = new DelayedLineEdit(nullptr, 300);
            edit->setToolTip(headerText);
            edit->setTextSilently(current);
            edit->tag = i;
            connect(edit, &DelayedLineEdit::signal_delayedTextChanged, this,
                    &MyTableViewSearchHeader::slot_filterContentChanged);
            cell = edit;
        }
        setCellWidget(0, i, cell);
        // The table's header may have fewer sections than the proxy has columns; boxes beyond its
        // count keep their default width.
        if (m_tableHeader && i < m_tableHeader->count()) {
            setColumnWidth(i, m_tableHeader->sectionSize(i));
            setColumnHidden(i, m_tableHeader->isSectionHidden(i));
        }
    }

    if (!m_tableHeader)
        return;
    // Copies the table's visual order. With logical columns 2, 0, 1 on screen and the boxes at 0,
    // 1, 2, the first pass moves box 2 from position 2 to 0, which gives 2, 0, 1, and the later
    // passes find their boxes in place.
    QHeaderView* own = horizontalHeader();
    const int ordered = qMin(n, m_tableHeader->count());
    for (int v = 0; v < ordered; ++v) {
        const int logical = m_tableHeader->logicalIndex(v);
        if (logical < 0 || logical >= n)
            continue;
        const int from = own->visualIndex(logical);
        if (from != v)
            own->moveSection(from, v);
    }
}

void MyTableViewSearchHeader::clearFilters()
{
    // While a rebuild is pending the proxy and the boxes can differ in column count, so the loop
    // stops at the smaller one.
    const int n = m_proxyModel ? m_proxyModel->columnCount() : 0;
    for (int i = 0; i < n && i < columnCount(); ++i) {
        QWidget* cell = cellWidget(0, i);
        if (auto* combo = qobject_cast<DelayedComboBox*>(cell)) {
            // currentTextChanged clears the column filter; the box's own
            // delayed signal goes out at once instead of 300 ms later.
            combo->setCurrentIndexSilently(0);
            combo->slot_sendDelayedCurrentIndexChanged();
        } else if (auto* edit = qobject_cast<DelayedLineEdit*>(cell)) {
            edit->setTextSilently(QString());
            edit->slot_sendDelayedTextChanged();
        }
    }
}

void MyTableViewSearchHeader::slot_filterContentChanged(QString content)
{
    if (!m_proxyModel)
        return;
    // The column comes from the sending box, so this works only as a slot: when it is called
    // directly, sender() is null and nothing is filtered. The tag holds a logical column and stays
    // right when sections are moved.
    QObject* source = sender();
    if (auto* edit = qobject_cast<DelayedLineEdit*>(source))
        m_proxyModel->setColumnFilter(edit->tag, content);
    else if (auto* combo = qobject_cast<DelayedComboBox*>(source))
        m_proxyModel->setColumnFilter(combo->tag, content);
}

// A column the boxes do not have yet is ignored here; the rebuild reads its size from the table's
// header.
void MyTableViewSearchHeader::slot_sectionResized(int logicalIndex, int oldSize, int newSize)
{
    Q_UNUSED(oldSize)
    if (logicalIndex < 0 || logicalIndex >= columnCount())
        return;
    // A hidden table column reports size 0: hide the box with it.
    const bool hidden = m_tableHeader && m_tableHeader->isSectionHidden(logicalIndex);
    setColumnHidden(logicalIndex, hidden);
    if (!hidden)
        setColumnWidth(logicalIndex, newSize);
}

// Both headers have the same order before the move, so repeating it by visual position keeps them
// equal. Positions without a box are skipped, as the rebuild copies the whole order anyway.
void MyTableViewSearchHeader::slot_sectionMoved(int logicalIndex, int oldVisualIndex, int newVisualIndex)
{
    Q_UNUSED(logicalIndex)
    const int n = columnCount();
    if (oldVisualIndex < 0 || oldVisualIndex >= n || newVisualIndex < 0 || newVisualIndex >= n)
        return;
    horizontalHeader()->moveSection(oldVisualIndex, newVisualIndex);
}
