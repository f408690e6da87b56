/*
 * Keeps a list of points in SI and shows it in a two-column table, using the units of two axis
 * objects. The list is the master and the cells are only a view of it: cell edits, the buttons and
 * slot_setVector each build a changed list and pass it to changePoints, which stores it, refills
 * the table and announces it. A flag marks refilling, so that the table's own change signals are
 * not taken for edits. A change of an axis's display redraws headers and cells and leaves the
 * points alone.
 */
#include "dyno/editors/BasicPointVectorEditor.h"

#include "dyno/editors/BasicPointVectorEditorAxis.h"
#include "lib/ValueLists.h"

#include <QDomDocument>
#include <QDomElement>
#include <QHBoxLayout>
#include <QIODevice>
#include <QHeaderView>
#include <QLocale>
#include <QSet>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

// Two NaN values count as equal; otherwise a list holding one would differ from itself and bounce
// between linked editors without end. The relative test serves large values: 1000000 and
// 1000000.0000001 match, as their difference of 1e-7 is below 1e-6. The absolute test serves
// values near zero.
bool sameCoordinate(double a, double b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    if (a == b)
        return true;
    const double difference = std::abs(a - b);
    return difference <= 1e-12 || difference <= 1e-12 * std::max(std::abs(a), std::abs(b));
}

QString numberText(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

} // namespace

BasicPointVectorEditor::BasicPointVectorEditor(QWidget* parent, const QString& xName, const QString& yName)
    : AbstractPointVectorEditor(parent)
{
    // The index is the axis number, y before x, while the table shows x first. That is why the
    // code below turns a column into its axis with 1 - column.
    axes[0] = new BasicPointVectorEditorAxis(yName, this);
    axes[1] = new BasicPointVectorEditorAxis(xName, this);
    for (BasicPointVectorEditorAxis* axis : axes) {
        connect(axis, &AbstractPointVectorEditorAxis::signal_axisSetupChanged, this,
                &AbstractPointVectorEditor::signal_setupChanged);
    }

    table = new QTableWidget(0, 2, this);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setMinimumHeight(110);
    table->setMaximumHeight(200);
    connect(table, &QTableWidget::itemChanged, this, &BasicPointVectorEditor::slot_itemChanged);

    addButton = new QToolButton(this);
    addButton->setText(tr("Add point"));
    addButton->setToolTip(tr("Insert a copy of the current point after it"));
    connect(addButton, &QToolButton::clicked, this, &BasicPointVectorEditor::slot_addPoint);
    removeButton = new QToolButton(this);
    removeButton->setText(tr("Remove points"));
    removeButton->setToolTip(tr("Remove the selected points"));
    connect(removeButton, &QToolButton::clicked, this, &BasicPointVectorEditor::slot_removePoints);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addWidget(addButton);
    buttons->addWidget(removeButton);
    buttons->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(1);
    layout->addWidget(table);
    layout->addLayout(buttons);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);

    // Installed once the table exists, since the hook writes to it.
    for (BasicPointVectorEditorAxis* axis : axes) {
        // Unit and decimals change what the cells show.
        axis->setDisplayHook([this] {
            updateHeaders();
            refillTable();
        });
    }
    updateHeaders();
}

QObject* BasicPointVectorEditor::getAxis(int axis) const
{
    return axis == 0 || axis == 1 ? axes[axis] : nullptr;
}

void BasicPointVectorEditor::saveToElement(QDomElement& element) const
{
    QDomDocument document = element.ownerDocument();
    for (int n = 0; n < 2; ++n) {
        QDomElement child = document.createElement(QStringLiteral("axis_%1").arg(n));
        axes[n]->writeAttributes(child);
        element.appendChild(child);
    }
    element.setAttribute(QStringLiteral("vector"), pointsToText(points));
}

void BasicPointVectorEditor::loadFromElement(const QDomElement& element)
{
    // A missing child element leaves that axis as it is. The points are stored in SI, so the
    // loaded units change only how they are shown.
    for (int n = 0; n < 2; ++n) {
        const QDomElement child = element.firstChildElement(QStringLiteral("axis_%1").arg(n));
        if (!child.isNull())
            axes[n]->readAttributes(child);
    }
    slot_setVector(pointsFromText(element.attribute(QStringLiteral("vector"))));
}

QString BasicPointVectorEditor::pointsToText(const QList<QPointF>& points)
{
    QString text;
    for (const QPointF& point : points)
        text += numberText(point.x()) + QLatin1Char(',') + numberText(point.y()) + QLatin1Char(' ');
    return text;
}

QList<QPointF> BasicPointVectorEditor::pointsFromText(const QString& text)
{
    return pointsFromString(text);
}

// Compares index by index, so the same points in another order count as different.
bool BasicPointVectorEditor::samePoints(const QList<QPointF>& a, const QList<QPointF>& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (!sameCoordinate(a[i].x(), b[i].x()) || !sameCoordinate(a[i].y(), b[i].y()))
            return false;
    }
    return true;
}

void BasicPointVectorEditor::slot_setVector(const QList<QPointF>& newPoints)
{
    // Ends the exchange between two linked editors: the second stores the list and sends it back,
    // and the first finds nothing new and stays silent.
    if (samePoints(points, newPoints))
        return;
    changePoints(newPoints);
}

// The list and the table are both up to date before the signal goes out, so a slot that calls
// getVector gets the new points. Callers test for equality first where an unchanged list should
// stay silent.
void BasicPointVectorEditor::changePoints(const QList<QPointF>& changed)
{
    points = changed;
    refillTable();
    emit signal_vectorChanged(points);
}

void BasicPointVectorEditor::refillTable()
{
    // Writing a cell makes the table emit itemChanged. Without the flag the rounded text would be
    // read back as an edit: with two decimals, a stored 1.23456 would turn into 1.23.
    filling = true;
    table->setRowCount(int(points.size()));
    for (int row = 0; row < points.size(); ++row) {
        const double values[2] = {points[row].x(), points[row].y()};
        for (int column = 0; column < 2; ++column) {
            // Column 0 is x (axis 1), column 1 is y (axis 0).
            const QString text = axes[1 - column]->formatShown(values[column]);
            // Cells already there are reused; only rows new to the table need items.
            QTableWidgetItem* item = table->item(row, column);
            if (!item) {
                item = new QTableWidgetItem(text);
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                table->setItem(row, column, item);
            } else {
                item->setText(text);
            }
        }
    }
    filling = false;
}

void BasicPointVectorEditor::updateHeaders()
{
    table->setHorizontalHeaderLabels({axes[1]->headerText(), axes[0]->headerText()});
}

void BasicPointVectorEditor::slot_itemChanged(QTableWidgetItem* item)
{
    if (filling || !item)
        return;
    const int row = item->row();
    const int column = item->column();
    if (row < 0 || row >= points.size() || column < 0 || column > 1)
        return;
    const BasicPointVectorEditorAxis* axis = axes[1 - column];
    const QString text = item->text().trimmed();
    bool ok = false;
    // The user's locale is tried first, so where a point groups thousands "1.500" means 1500. The
    // C form is the fallback for text that locale refuses.
    double shown = QLocale().toDouble(text, &ok);
    if (!ok)
        shown = QLocale::c().toDouble(text, &ok);
    if (!ok || !std::isfinite(shown)) {
        refillTable(); // refuse it: show the stored value again
        return;
    }
    double si = axis->fromShown(shown);
    // A range whose minimum exceeds its maximum sets no limit, and std::clamp may not be called
    // with one. With a range of 0 to 10, an entry of 12 is stored as 10.
    if (axis->rangeMinSI() <= axis->rangeMaxSI())
        si = std::clamp(si, axis->rangeMinSI(), axis->rangeMaxSI());
    QList<QPointF> changed = points;
    if (column == 0)
        changed[row].setX(si);
    else
        changed[row].setY(si);
    // Nothing to announce, but the typed text still has to return to the axis's format, such as
    // "2" to "2.00" at two decimals.
    if (samePoints(points, changed)) {
        refillTable();
        return;
    }
    changePoints(changed);
}

void BasicPointVectorEditor::slot_addPoint()
{
    QList<QPointF> changed = points;
    // This is -1 when no cell is current, and the copy of the last point then goes to the end; an
    // empty list starts with (0, 0).
    const int current = table->currentRow();
    if (current >= 0 && current < changed.size())
        changed.insert(current + 1, changed[current]);
    else
        changed.append(changed.isEmpty() ? QPointF(0, 0) : changed.last());
    changePoints(changed);
    // Moves to the new point: with row 1 current, the copy lands in row 2. Repeated clicks
    // therefore keep adding after the latest copy.
    table->setCurrentCell(current >= 0 ? current + 1 : int(changed.size()) - 1, 0);
}

void BasicPointVectorEditor::slot_removePoints()
{
    // A set, because a selected row delivers one item for each of its two columns.
    QSet<int> rows;
    for (const QTableWidgetItem* item : table->selectedItems())
        rows.insert(item->row());
    // With nothing selected, the current row is the one to remove.
    if (rows.isEmpty() && table->currentRow() >= 0)
        rows.insert(table->currentRow());
    if (rows.isEmpty())
        return;
    // Collecting the rows to keep avoids indices that shift during removal: taking out rows 0 and
    // 2 of four leaves the former rows 1 and 3.
    QList<QPointF> changed;
    for (int row = 0; row < points.size(); ++row) {
        if (!rows.contains(row))
            changed.append(points[row]);
    }
    changePoints(changed);
}
