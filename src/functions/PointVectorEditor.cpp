/*
 * Edits a characteristic curve held as one list of points in SI units, shown at once as a table
 * and as a plot, and interpolates it for callers. Edits go through the model while the mutex is
 * held, so getValueAt() never reads a half-changed list; the model's signals then lead to one
 * queued notification. The tracker takes the opposite way: a position is stored under the mutex, a
 * queued slot in the GUI thread converts it to display units and draws it, and the point commands
 * use that shown position. The selection lives on the proxy, while commands write to the source
 * model.
 */
#include "functions/PointVectorEditor.h"

#include "app/paths/PathSaver.h"
#include "channels/Channels.h"
#include "channels/RunChannel.h"
#include "functions/ArgumentWidgetHooks.h"
#include "functions/ChannelArgument.h"
#include "functions/Map1D.h"
#include "functions/PointVectorEditorAxis.h"
#include "functions/PointVectorModel.h"
#include "functions/PointVectorPlotView.h"
#include "functions/RelativeXProxyModel.h"
#include "lib/Tools.h"
#include "lib/Unit.h"
#include "lib/Units.h"
#include "lib/ui/AppColors.h"
#include "widgets/menu/MyMenu.h"
#include "widgets/numbers/DoubleSpinBoxDelegate.h"
#include "lib/RegularFile.h"

#include <QApplication>
#include <QClipboard>
#include <QDomDocument>
#include <QDomElement>
#include <QFile>
#include <QHeaderView>
#include <QIcon>
#include <QInputDialog>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMutexLocker>
#include <QSaveFile>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Stands for "no position" in the tracker fields. The point commands test with std::isfinite,
// because a comparison with NaN by == is false even against itself.
constexpr double pointVectorNaN = std::numeric_limits<double>::quiet_NaN();

// The toolkit's fuzzy point rule per coordinate, but NaN equals NaN and equal
// infinities are equal: without that, two synchronised editors holding such a
// point would set each other without end.
bool samePointCoordinate(double a, double b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    if (a == b)
        return true;
    // A relative tolerance is useless against zero, as the smaller magnitude is then 0 and only an
    // exact match could pass; hence an absolute limit here.
    if (a == 0 || b == 0)
        return std::abs(a - b) <= 1e-12;
    // Differences up to 1e-12 of the smaller magnitude count as equal: around 1000 a difference of
    // 1e-10 gives 100 <= 1000 and passes, while 1e-8 gives 10000 and does not.
    return std::abs(a - b) * 1e12 <= std::min(std::abs(a), std::abs(b));
}

// Compares by position, so the same points in another order count as a different list.
bool samePointLists(const QList<QPointF>& a, const QList<QPointF>& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (!samePointCoordinate(a[i].x(), b[i].x()) || !samePointCoordinate(a[i].y(), b[i].y()))
            return false;
    return true;
}

double finiteOr(double value, double fallback)
{
    return std::isfinite(value) ? value : fallback;
}

} // namespace

// The table's cell edits change the point list: they hold the editor's mutex.
class PointVectorEditor::CellDelegate : public DoubleSpinBoxDelegate
{
public:
    explicit CellDelegate(PointVectorEditor* editor)
        : DoubleSpinBoxDelegate(editor)
        , editor(editor)
    { }

    void setModelData(QWidget* widget, QAbstractItemModel* itemModel, const QModelIndex& index) const override
    {
        // Held for the whole write, so a thread that interpolates in getValueAt() waits until the
        // cell's new value is in the list.
        QMutexLocker lock(&editor->mutex);
        DoubleSpinBoxDelegate::setModelData(widget, itemModel, index);
    }

private:
    PointVectorEditor* editor;
};

PointVectorEditor::PointVectorEditor(QWidget* parent, const QString& xLabel, const QString& yLabel)
    : AbstractPointVectorEditor(parent)
    , trackerX(pointVectorNaN)
    , trackerY(pointVectorNaN)
    , shownX(pointVectorNaN)
    , shownY(pointVectorNaN)
{
    // The interpolator and the model below are both handed the address of this one list, so the
    // list member must outlive them and is changed in place, not swapped for another object.
    interpolator = new PointListInterpolator(&points);

    xAxis = new PointVectorEditorAxis(this, PointVectorModel::RowX);
    yAxis = new PointVectorEditorAxis(this, PointVectorModel::RowY);
    for (PointVectorEditorAxis* axis : {xAxis, yAxis})
        connect(axis, &AbstractPointVectorEditorAxis::signal_axisSetupChanged, this,
                &AbstractPointVectorEditor::signal_setupChanged);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(1);

    table = new QTableView(this);
    plot = new PointVectorPlotView(this);
    delegate = new CellDelegate(this);
    model = new PointVectorModel(this, &points);
    proxy = new RelativeXProxyModel(this);
    proxy->setSourceModel(model);
    // Built on the proxy because the table shows the proxy. Its indexes are therefore proxy
    // indexes, and a source index has to be mapped before it is selected, as selectOnly() does.
    selection = new QItemSelectionModel(proxy, this);

    layout->addWidget(plot, 0);
    layout->addWidget(table, 0);

    model->setHeaderData(PointVectorModel::RowX, Qt::Vertical, xLabel);
    model->setHeaderData(PointVectorModel::RowY, Qt::Vertical, yLabel);

    table->horizontalHeader()->hide();
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    table->setMaximumHeight(table->minimumSizeHint().height() + 8);
    table->setItemDelegate(delegate);
    table->setContextMenuPolicy(Qt::CustomContextMenu);
    table->setModel(proxy);
    // Must follow setModel(), which gives the view a fresh selection model and would replace this
    // one. The plot gets the same object, so selecting in one view shows in the other.
    table->setSelectionModel(selection);

    plot->setContextMenuPolicy(Qt::CustomContextMenu);
    // The key commands work on the plot too once it was clicked.
    plot->setFocusPolicy(Qt::ClickFocus);
    // The plot reads the source model, not the proxy, so it keeps absolute x values when the table
    // switches to relative ones.
    plot->setModel(model);
    plot->setSelectionModel(selection);

    connect(plot, &QWidget::customContextMenuRequested, this, &PointVectorEditor::slot_plotContextMenu);
    connect(table, &QWidget::customContextMenuRequested, this, &PointVectorEditor::slot_tableContextMenu);
    connect(selection, &QItemSelectionModel::currentChanged, this, &PointVectorEditor::slot_currentCellChanged);
    // The filter sees the keys before the views do, so the letter commands win over the table's
    // own keyboard handling.
    table->installEventFilter(this);
    plot->installEventFilter(this);
    // Several model signals of one change (remove, insert, data) give one
    // signal_vectorChanged with the final list, after the change and outside the mutex.
    connect(model, &QAbstractItemModel::columnsInserted, this, [this] { queueVectorChanged(); });
    connect(model, &QAbstractItemModel::columnsRemoved, this, [this] { queueVectorChanged(); });
    connect(model, &QAbstractItemModel::dataChanged, this, [this] { queueVectorChanged(); });

    // Both axes start without limits; slot_currentCellChanged() replaces the infinities by finite
    // bounds before they reach a spin box.
    for (PointVectorEditorAxis* axis : {xAxis, yAxis})
        axis->slot_setRangeSI(-std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity());
    setMinimumSize(400, 300);
}

PointVectorEditor::~PointVectorEditor()
{
    delete interpolator;
    interpolator = nullptr;
    // The views go with the widget base; they must not see the list go first.
    table->setModel(nullptr);
    plot->setModel(nullptr);
    plot->setSelectionModel(nullptr);
    // From here on a signal of the model can no longer queue a notification for an editor that is
    // being destroyed.
    disconnect(model, nullptr, this, nullptr);
    delete xAxis;
    delete yAxis;
    xAxis = yAxis = nullptr;
}

// Returns a copy, which later edits in the editor do not change.
QList<QPointF> PointVectorEditor::getVector() const
{
    // The list changes in the GUI thread only, so reading it there needs no lock.
    return points;
}

// The argument is a row number of the model; any other number than the two rows gives null.
QObject* PointVectorEditor::getAxis(int axis) const
{
    if (axis == PointVectorModel::RowY)
        return yAxis;
    if (axis == PointVectorModel::RowX)
        return xAxis;
    return nullptr;
}

// ---- point list -------------------------------------------------------------------

void PointVectorEditor::slot_setVector(const QList<QPointF>& vector)
{
    // Ends the ping-pong of synchronised editors: when the list an editor passed on comes back to
    // it, nothing differs, so no model signal and no further notification arise.
    if (samePointLists(points, vector))
        return;
    // One lock spans removal, insertion and filling, since in between the list is empty or holds
    // points without their final values.
    QMutexLocker lock(&mutex);
    if (!points.isEmpty())
        model->removeColumns(0, int(points.size()));
    if (!vector.isEmpty())
        model->insertColumns(0, int(vector.size()));
    // Writes straight into the list, past the model's setData(), so the views learn of the values
    // only through announceAllChanged(). The insertion above has already brought the list to the
    // right size.
    for (qsizetype i = 0; i < vector.size(); ++i)
        points[i] = vector[i];
    model->announceAllChanged();
}

void PointVectorEditor::queueVectorChanged()
{
    // A plain flag is enough here because the list changes in the GUI thread only, unlike the
    // tracker's flag, which other threads set too.
    if (vectorChangedQueued)
        return;
    vectorChangedQueued = true;
    QMetaObject::invokeMethod(this, &PointVectorEditor::slot_vectorChangedNotifier, Qt::QueuedConnection);
}

void PointVectorEditor::slot_vectorChangedNotifier()
{
    // Cleared before the signal goes out, so a change that a receiver makes in response queues a
    // notification of its own.
    vectorChangedQueued = false;
    emit signal_vectorChanged(points);
}

void PointVectorEditor::synchronizeWith(PointVectorEditor* other)
{
    AbstractPointVectorEditor::synchronizeWith(this, other);
}

void PointVectorEditor::setRelativeX()
{
    // Only the proxy changes its view of x; the stored points stay absolute, and so do the plot
    // and the commands that work on the source model.
    proxy->setRelativeMode();
    table->viewport()->update();
}

// ---- tracker ----------------------------------------------------------------------

double PointVectorEditor::getValueAt(double x)
{
    // Callable from a worker thread: the mutex protects the list during interpolation as well as
    // the tracker pair, and the visible flag is atomic.
    QMutexLocker lock(&mutex);
    const double y = interpolator->valueAt(x);
    const bool shown = visible.load();
    // A hidden editor still returns the value but leaves the tracker alone, which spares the GUI
    // thread redraws that nobody sees.
    if (shown) {
        trackerX = x;
        trackerY = y;
    }
    lock.unlock();
    if (shown)
        queueTrackerUpdate();
    return y;
}

void PointVectorEditor::setTrackerPosition(double x, double y)
{
    {
        // Both coordinates change under one lock, so the drawing slot cannot pair a new x with an
        // old y.
        QMutexLocker lock(&mutex);
        trackerX = x;
        trackerY = y;
    }
    queueTrackerUpdate();
}

void PointVectorEditor::clearTracker()
{
    // A hidden editor keeps its last position, which is drawn again only when the slot next runs.
    if (!visible.load())
        return;
    setTrackerPosition(pointVectorNaN, pointVectorNaN);
}

void PointVectorEditor::queueTrackerUpdate()
{
    // Any thread: the slot draws whatever position is stored when it runs, so
    // one waiting call is enough however often the position changes.
    if (trackerUpdateQueued.exchange(true))
        return;
    QMetaObject::invokeMethod(this, &PointVectorEditor::slot_trackerPositionUpdateUiThread, Qt::QueuedConnection);
}

void PointVectorEditor::enableTracker()
{
    // The line doubles as the "tracker enabled" mark, so a second call does nothing. Without this
    // method the drawing slot returns early, shownX and shownY stay NaN, and the commands for
    // inserting at the tracker or taking its x remain without effect.
    if (trackerVerticalLine)
        return;
    // The x text is centred on the vertical line, so with the line at the right edge half of the
    // text reaches past the axis rectangle; the margin gives it room.
    plot->plotLayout()->setMargins(QMargins(0, 0, 20, 0));
    const QPen pen(AppColors::redAccent);

    trackerVerticalLine = new QCPItemLine(plot);
    trackerVerticalLine->setPen(pen);
    // The x follows the plot's scale, but the y is a fraction of the axis rectangle's height, 0 at
    // the top and 1 at the bottom. The line thus spans the full height whatever the y range is.
    for (QCPItemPosition* end : {trackerVerticalLine->start, trackerVerticalLine->end}) {
        end->setTypeX(QCPItemPosition::ptPlotCoords);
        end->setTypeY(QCPItemPosition::ptAxisRectRatio);
    }
    trackerVerticalLine->setLayer(QStringLiteral("overlay"));

    trackerHorizontalLine = new QCPItemLine(plot);
    trackerHorizontalLine->setPen(pen);
    // The mirror case: y in plot coordinates, x from 0 at the left edge to 1 at the right.
    for (QCPItemPosition* end : {trackerHorizontalLine->start, trackerHorizontalLine->end}) {
        end->setTypeX(QCPItemPosition::ptAxisRectRatio);
        end->setTypeY(QCPItemPosition::ptPlotCoords);
    }
    trackerHorizontalLine->setLayer(QStringLiteral("overlay"));

    style()->polish(this);

    const auto makeText = [this, &pen](Qt::Alignment alignment, QCPItemAnchor* anchor) {
        auto* text = new QCPItemText(plot);
        text->setClipToAxisRect(false);
        text->setPadding(QMargins(3, 3, 3, 3));
        text->setBrush(QBrush(AppColors::windowColor, Qt::SolidPattern));
        text->setColor(AppColors::windowTextColor);
        text->setPen(pen);
        text->setPositionAlignment(alignment);
        // Each text hangs on the end of its line with no offset, so it moves along and the drawing
        // slot only has to place the lines. Clipping is off because both texts lie outside the
        // axis rectangle.
        text->position->setParentAnchor(anchor);
        text->position->setCoords(0, 0);
        text->setLayer(QStringLiteral("overlay"));
        return text;
    };
    // Just below the axis rectangle, over the x tick labels; left of it, over the y ones.
    trackerXText = makeText(Qt::AlignTop | Qt::AlignHCenter, trackerVerticalLine->end);
    trackerYText = makeText(Qt::AlignRight | Qt::AlignVCenter, trackerHorizontalLine->start);

    setTrackerPosition(0, 0);
}

void PointVectorEditor::slot_trackerPositionUpdateUiThread()
{
    // Must come before the position is read. A position stored after the read then queues another
    // call; if the flag were cleared afterwards, that position could stay undrawn.
    trackerUpdateQueued.store(false);
    if (!trackerVerticalLine)
        return;
    double x, y;
    {
        QMutexLocker lock(&mutex);
        x = trackerX;
        y = trackerY;
    }
    // The unrounded display value is kept for the point commands; only the text is rounded to the
    // axis decimals.
    shownX = xAxis->unit()->fromSI(x);
    trackerXText->setText(formatNumber(shownX, xAxis->decimals()));
    const QCPRange range = plot->xAxis->range();
    double lineX = shownX;
    // Only the line is held inside the visible range: with a range of 0 to 100 and x = 120 it
    // stands at 100 while the text and shownX say 120. The negated comparison is also true for
    // NaN, which puts the line at the lower edge.
    if (lineX > range.upper)
        lineX = range.upper;
    else if (!(lineX >= range.lower))
        lineX = range.lower;
    trackerVerticalLine->start->setCoords(lineX, 0);
    trackerVerticalLine->end->setCoords(lineX, 1);

    shownY = yAxis->unit()->fromSI(y);
    trackerYText->setText(formatNumber(shownY, yAxis->decimals()));
    trackerHorizontalLine->start->setCoords(0, shownY);
    trackerHorizontalLine->end->setCoords(1, shownY);
    // Queued, so several requests before the next pass of the event loop lead to one repaint.
    plot->replot(QCustomPlot::rpQueuedReplot);
}

void PointVectorEditor::showEvent(QShowEvent* event)
{
    AbstractPointVectorEditor::showEvent(event);
    // Widget functions belong to the GUI thread, so the state is copied into an atomic that
    // getValueAt() can read from elsewhere.
    visible.store(isVisible());
}

void PointVectorEditor::hideEvent(QHideEvent* event)
{
    // Qt clears the visible state before the event, except for a minimised window.
    visible.store(isVisible());
    AbstractPointVectorEditor::hideEvent(event);
}

// ---- point commands ---------------------------------------------------------------

int PointVectorEditor::currentColumn() const
{
    // Gives a column of the proxy, which the commands use unchanged as a column of the source
    // model; this holds as long as the proxy keeps the column order.
    const QModelIndex current = selection->currentIndex();
    return current.isValid() ? current.column() : -1;
}

bool PointVectorEditor::isCellEditorOpen() const
{
    return delegate->isEditorOpen();
}

int PointVectorEditor::firstColumnAtOrAbove(double shownXValue) const
{
    // The x as the table shows it (rounded to the x decimals), absolute also in relative mode.
    const int count = model->columnCount();
    // Relies on ascending x. With shown values 1, 2 and 3, asking for 2 gives column 1, 2.5 gives
    // column 2, and 9 gives 3, the place behind the last point.
    for (int column = 0; column < count; ++column) {
        const double x = model->data(model->index(PointVectorModel::RowX, column), Qt::DisplayRole).toDouble();
        if (x >= shownXValue)
            return column;
    }
    return count;
}

// The caller must hold the mutex. Values are in display units, and the point goes before the first
// one whose shown x is not smaller, so an ascending list stays ascending and an equal x lands in
// front. An invalid index tells that the model refused the insertion.
QModelIndex PointVectorEditor::insertShownPoint(double shownXValue, double shownYValue)
{
    const int at = firstColumnAtOrAbove(shownXValue);
    if (!model->insertColumns(at, 1))
        return QModelIndex();
    model->setData(model->index(PointVectorModel::RowY, at), shownYValue, Qt::EditRole);
    model->setData(model->index(PointVectorModel::RowX, at), shownXValue, Qt::EditRole);
    return model->index(PointVectorModel::RowY, at);
}

void PointVectorEditor::selectOnly(const QModelIndex& sourceIndex)
{
    // The insert helpers return indexes of the source model, while the selection accepts those of
    // the proxy.
    const QModelIndex index = proxy->mapFromSource(sourceIndex);
    selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
}

void PointVectorEditor::editCurrentCell()
{
    if (isCellEditorOpen())
        return;
    const QModelIndex current = selection->currentIndex();
    if (current.isValid())
        table->edit(current);
}

void PointVectorEditor::insertPoint(bool after)
{
    if (isCellEditorOpen())
        return;
    const int column = currentColumn();
    // Without a current cell the column is -1, so inserting after it means column 0, a place that
    // exists in an empty list too.
    const int at = after ? column + 1 : column;
    QMutexLocker lock(&mutex);
    if (!model->insertColumns(at, 1))
        return;
    if (after) {
        // The new column lies right of the original, whose index is therefore still valid. The
        // copy is exact: a point (2, 5) in column 1 gives a second (2, 5) in column 2, ready to be
        // edited.
        for (int row : {int(PointVectorModel::RowY), int(PointVectorModel::RowX)})
            model->setData(model->index(row, at), model->data(model->index(row, column), Qt::EditRole), Qt::EditRole);
    }
}

void PointVectorEditor::insertCurrentPoint()
{
    // Non-finite values mean that there is no shown tracker position to insert.
    if (isCellEditorOpen() || !std::isfinite(shownX) || !std::isfinite(shownY))
        return;
    QModelIndex inserted;
    {
        QMutexLocker lock(&mutex);
        inserted = insertShownPoint(shownX, shownY);
    }
    // Selecting happens after the mutex is released, so the slots that react to the new current
    // cell run without it.
    if (inserted.isValid())
        selectOnly(inserted);
}

void PointVectorEditor::setCurrentXValue()
{
    if (isCellEditorOpen() || !std::isfinite(shownX))
        return;
    const int column = currentColumn();
    QModelIndex moved;
    {
        QMutexLocker lock(&mutex);
        // The y as the table shows it; 0 without a current cell.
        const double y = model->data(model->index(PointVectorModel::RowY, column), Qt::DisplayRole).toDouble();
        // The y had to be read first, as it goes with the column. Removing and inserting anew,
        // instead of overwriting x, keeps the order: with x values 1, 2, 3 and the first one
        // current, a tracker at 2.5 gives 2, 2.5, 3.
        model->removeColumns(column, 1);
        moved = insertShownPoint(shownX, y);
    }
    if (moved.isValid())
        selectOnly(moved);
}

void PointVectorEditor::deleteSelectedPoints()
{
    if (isCellEditorOpen())
        return;
    QList<int> columns;
    // A point with both its x and y cells selected appears twice here, but must be removed once.
    for (const QModelIndex& index : selection->selectedIndexes())
        if (!columns.contains(index.column()))
            columns.append(index.column());
    std::sort(columns.begin(), columns.end());
    {
        QMutexLocker lock(&mutex);
        // From right to left, so the columns still to be removed keep their numbers. For 1 and 3,
        // removing 1 first would turn 3 into the former column 4.
        for (auto it = columns.crbegin(); it != columns.crend(); ++it)
            model->removeColumns(*it, 1);
    }
    // The cell that is current now may lie in the other row, so the delegate's limits and decimals
    // are set again.
    const QModelIndex current = selection->currentIndex();
    slot_currentCellChanged(current, current);
}

bool PointVectorEditor::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || (watched != table && watched != plot))
        return AbstractPointVectorEditor::eventFilter(watched, event);
    // A handled key is swallowed even when its command declines, for instance while a cell editor
    // is open, so the view does not act on it as well.
    switch (static_cast<QKeyEvent*>(event)->key()) {
    case Qt::Key_C:
        insertCurrentPoint();
        return true;
    case Qt::Key_I:
        insertPoint(false);
        return true;
    case Qt::Key_O:
        insertPoint(true);
        return true;
    case Qt::Key_S:
        setCurrentXValue();
        return true;
    case Qt::Key_Return:
        if (!isCellEditorOpen())
            editCurrentCell();
        return true;
    case Qt::Key_Delete:
        deleteSelectedPoints();
        return true;
    default:
        return AbstractPointVectorEditor::eventFilter(watched, event);
    }
}

void PointVectorEditor::slot_currentCellChanged(const QModelIndex& current, const QModelIndex&)
{
    // Each row has its own limits and decimals, and the one delegate serves both, so it is set up
    // for the row about to be edited. An invalid index has row -1, matches no axis and leaves the
    // delegate as it was.
    const PointVectorEditorAxis* axis = current.row() == PointVectorModel::RowY ? yAxis
        : current.row() == PointVectorModel::RowX                               ? xAxis
                                                                                : nullptr;
    if (!axis)
        return;
    // A spin box cannot take an infinite limit.
    delegate->setRange(finiteOr(axis->rangeMinDisplay(), std::numeric_limits<double>::lowest()),
                       finiteOr(axis->rangeMaxDisplay(), std::numeric_limits<double>::max()));
    // A spin box has no exponent notation; with 0 decimals it would round a
    // value like 2.5e-03 to 0 on a mere Return, so it gets the most we show.
    delegate->setDecimals(axis->decimals() < 0 ? PointVectorEditorAxis::MaxDecimals : axis->decimals());
}

// ---- context menus ----------------------------------------------------------------

void PointVectorEditor::slot_tableContextMenu(const QPoint& pos)
{
    MyMenu menu(this);
    // The tracker entries appear only with a usable position, the same condition that the commands
    // check when they are started by key.
    if (std::isfinite(shownX) && std::isfinite(shownY))
        menu.addAction(QIcon::fromTheme(QStringLiteral("list-add")), tr("Insert current point -  C"), this,
                       &PointVectorEditor::insertCurrentPoint);
    if (std::isfinite(shownX))
        menu.addAction(tr("Set current X value  -  S"), this, &PointVectorEditor::setCurrentXValue);
    menu.addAction(QIcon::fromTheme(QStringLiteral("list-add")), tr("Insert point before  -  I"), this,
                   [this] { insertPoint(false); });
    menu.addAction(QIcon::fromTheme(QStringLiteral("list-add")), tr("Insert point after   -  O"), this,
                   [this] { insertPoint(true); });
    menu.addAction(QIcon::fromTheme(QStringLiteral("list-remove")), tr("Delete points        -  DEL"), this,
                   &PointVectorEditor::deleteSelectedPoints);
    // A scroll area reports the menu position relative to its viewport, so the mapping starts
    // there and not at the table.
    menu.exec(table->viewport()->mapToGlobal(pos));
}

void PointVectorEditor::slot_plotContextMenu(const QPoint& pos)
{
    // The axis nearer to the click.
    PointVectorEditorAxis* axis = plot->height() - pos.y() < pos.x() ? xAxis : yAxis;
    MyMenu menu(this);
    if (xChannelSelectable)
        menu.addAction(tr("Select X channel"), this, &PointVectorEditor::chooseXChannel);
    const QStringList unitNames = Units::unitNames(axis->quantity());
    // A quantity without named units gets no submenu.
    if (!unitNames.isEmpty()) {
        auto* unitMenu
            = new MyMenu(tr("Select unit for") + QStringLiteral(" \"") + axis->label() + QStringLiteral("\""), &menu);
        unitMenu->setFont(menu.font());
        for (const QString& name : unitNames)
            unitMenu->addAction(name, axis,
                                [axis, name] { axis->slot_setUnit(Units::getUnit(axis->quantity(), name)); });
        menu.addMenu(unitMenu);
    }
    menu.addAction(tr("Set decimal count"), this, [this, axis] { chooseDecimals(axis); });
    menu.addAction(QIcon::fromTheme(QStringLiteral("document-save")), tr("Save to CSV file"), this,
                   &PointVectorEditor::saveCsv);
    menu.addAction(QIcon::fromTheme(QStringLiteral("document-open")), tr("Load from CSV file"), this,
                   &PointVectorEditor::loadCsv);
    menu.addAction(tr("Copy to clipboard"), this, &PointVectorEditor::copyToClipboard);
    menu.addAction(tr("Paste from clipboard"), this, &PointVectorEditor::pasteFromClipboard);
    menu.exec(plot->mapToGlobal(pos));
}

void PointVectorEditor::chooseXChannel()
{
    RunChannel* chosen = nullptr;
    // A cancelled choice keeps the present x channel.
    if (!ArgumentWidgetHooks::hooks().chooseChannel(this, channels.getVisibleChannels(), &chosen))
        return;
    xAxis->bindChannel(chosen);
}

void PointVectorEditor::chooseDecimals(PointVectorEditorAxis* axis)
{
    bool ok = false;
    // The least entry, -1, selects exponent notation, as opposed to a fixed number of decimals.
    const int decimals
        = QInputDialog::getInt(this, tr("Set decimal count"), tr("Decimals"), axis->decimals(), -1, 10, 1, &ok);
    if (!ok)
        return;
    axis->slot_setDecimals(decimals);
    // The current cell has not moved, so no signal would bring the new decimals to the delegate;
    // the slot is called by hand.
    const QModelIndex current = selection->currentIndex();
    slot_currentCellChanged(current, current);
}

// ---- files, clipboard, XML, Map1D -------------------------------------------------

void PointVectorEditor::saveCsv()
{
    const QString fileName = pathSaver.getSaveFileName(PathSaver::SavePointVectorCsv, tr("Save CSV characteristic"),
                                                       yAxis->label() + QStringLiteral(".csv"));
    if (fileName.isEmpty())
        return;
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed
    // save leaves an existing file intact. Write errors surface in commit() too, which is why the
    // result of write() is not tested.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        showError(tr("Can't open file for writing"), this);
        return;
    }
    file.write(PointVectorModel::toText(points).toUtf8());
    if (!file.commit())
        showError(tr("Can't open file for writing"), this);
}

void PointVectorEditor::loadCsv()
{
    const QString fileName = pathSaver.getOpenFileName(PathSaver::OpenPointVectorCsv, tr("Load CSV characteristic"));
    if (fileName.isEmpty())
        return;
    QByteArray content;
    QString error;
    // The detailed reason goes to the debug log, the user sees a general message, and the present
    // points stay.
    if (!RegularFile::read(fileName, &content, &error)) {
        qDebug().noquote() << Q_FUNC_INFO << error;
        showError(tr("Can't open file for reading"), this);
        return;
    }
    // Replaces the whole list; receivers are notified only if the loaded points differ from the
    // present ones.
    slot_setVector(PointVectorModel::fromText(QString::fromUtf8(content)));
}

void PointVectorEditor::copyToClipboard() const
{
    QApplication::clipboard()->setText(PointVectorModel::toText(points), QClipboard::Clipboard);
}

void PointVectorEditor::pasteFromClipboard()
{
    slot_setVector(PointVectorModel::fromText(QApplication::clipboard()->text(QClipboard::Clipboard)));
}

void PointVectorEditor::saveToXml(QDomElement& element) const
{
    QDomDocument document = element.ownerDocument();
    // The child's name carries the model's row number, which loadFromXml() looks up again;
    // renumbering the rows would make stored axis settings land on the wrong axis.
    for (const PointVectorEditorAxis* axis : {yAxis, xAxis}) {
        QDomElement child = document.createElement(QStringLiteral("axis_%1").arg(axis->row()));
        axis->writeXml(child);
        element.appendChild(child);
    }
    element.setAttribute(QStringLiteral("vector"), PointVectorModel::toText(points));
}

void PointVectorEditor::loadFromXml(const QDomElement& element)
{
    for (PointVectorEditorAxis* axis : {yAxis, xAxis}) {
        const QDomElement child = element.firstChildElement(QStringLiteral("axis_%1").arg(axis->row()));
        // An axis missing from the element keeps its present settings.
        if (!child.isNull())
            axis->readXml(child);
    }
    slot_setVector(PointVectorModel::fromText(element.attribute(QStringLiteral("vector"))));
}

void PointVectorEditor::storeToMap1D(Map1D& map) const
{
    // The map's output is the y axis and its input the x axis. Points are handed over as stored,
    // in SI units; the unit and decimals only describe how to show them.
    map.axes[Map1D::AxisOutput].unit = yAxis->unit();
    map.axes[Map1D::AxisOutput].decimals = yAxis->decimals();
    map.axes[Map1D::AxisInput].unit = xAxis->unit();
    map.axes[Map1D::AxisInput].decimals = xAxis->decimals();
    map.points = points;
}

void PointVectorEditor::loadFromMap1D(const Map1D& map)
{
    yAxis->slot_setUnit(map.axes[Map1D::AxisOutput].unit);
    yAxis->slot_setDecimals(map.axes[Map1D::AxisOutput].decimals);
    xAxis->slot_setUnit(map.axes[Map1D::AxisInput].unit);
    xAxis->slot_setDecimals(map.axes[Map1D::AxisInput].decimals);
    // Goes through the slot rather than assigning the list, so the mutex, the views and the change
    // notification are all served.
    slot_setVector(map.points);
}
