#pragma once
// The editor of a point vector (an x/y characteristic): the curve's plot above
// a two-row table (y above x, one column per point). Point commands by key and
// context menu; copies to and from CSV files, the clipboard, XML and a
// function's Map1D; an optional tracker that marks (x, f(x)) for an x a caller
// supplies.
//
// getValueAt may be called from any thread. The mutex guards the point list
// and the interpolator; the GUI thread holds it around every change of the
// list, and never while something reached directly from it could call
// getValueAt (the mutex is not recursive). signal_vectorChanged goes out once
// per pass of the event loop, after the change, outside the mutex.

#include "dyno/editors/AbstractPointVectorEditor.h"
#include "lib/signal/PointListInterpolator.h"

#include <QList>
#include <QModelIndex>
#include <QMutex>
#include <QPointF>
#include <atomic>

class DoubleSpinBoxDelegate;
class PointVectorEditorAxis;
class PointVectorModel;
class PointVectorPlotView;
class QCPItemLine;
class QCPItemText;
class QDomElement;
class QItemSelectionModel;
class QTableView;
class RelativeXProxyModel;
struct Map1D;

class PointVectorEditor : public AbstractPointVectorEditor
{
    Q_OBJECT
public:
    PointVectorEditor(QWidget* parent, const QString& xLabel, const QString& yLabel);
    ~PointVectorEditor() override;

    QList<QPointF> getVector() const override;
    // Axis 0 is y, axis 1 is x; null for any other number.
    QObject* getAxis(int axis) const override;

    // The curve's y at x (linear between points, end values held beyond them).
    // Any thread; while the editor is visible it also moves the tracker.
    double getValueAt(double x);
    // Once, after construction: the cross-hair and its two value boxes.
    void enableTracker() override;
    void setTrackerPosition(double x, double y);
    void clearTracker();
    bool hasTracker() const { return trackerVerticalLine != nullptr; }
    // The tracker as last drawn, in the axes' units; NaN before.
    double trackerShownX() const { return shownX; }
    double trackerShownY() const { return shownY; }

    // Keeps both editors equal from now on; the other one takes this one's points.
    void synchronizeWith(PointVectorEditor* other);
    using AbstractPointVectorEditor::synchronizeWith;
    // The table's x row shows and takes steps from the previous point; for good.
    void setRelativeX();

    void storeToMap1D(Map1D& map) const;
    void loadFromMap1D(const Map1D& map);
    // Children "axis_0" (y) and "axis_1" (x), attribute "vector" (SI text form).
    void saveToXml(QDomElement& element) const;
    // A missing axis child keeps that axis; a missing "vector" empties the editor.
    void loadFromXml(const QDomElement& element);
    void saveToElement(QDomElement& element) const override { saveToXml(element); }
    void loadFromElement(const QDomElement& element) override { loadFromXml(element); }

    // The point commands; none does anything while a cell editor is open.
    void editCurrentCell();
    void insertCurrentPoint();
    void setCurrentXValue();
    void insertPoint(bool after);
    void deleteSelectedPoints();

    bool eventFilter(QObject* watched, QEvent* event) override;

    QTableView* tableView() const { return table; }
    PointVectorPlotView* plotView() const { return plot; }
    PointVectorModel* pointModel() const { return model; }
    RelativeXProxyModel* proxyModel() const { return proxy; }
    QItemSelectionModel* selectionModel() const { return selection; }
    DoubleSpinBoxDelegate* cellDelegate() const { return delegate; }
    QCPItemText* trackerXTextItem() const { return trackerXText; }
    QCPItemText* trackerYTextItem() const { return trackerYText; }
    QCPItemLine* trackerVerticalLineItem() const { return trackerVerticalLine; }

    PointVectorEditorAxis* yAxis = nullptr; // row 0
    PointVectorEditorAxis* xAxis = nullptr; // row 1
    // On: the plot menu offers "Select X channel".
    bool xChannelSelectable = false;

public slots:
    // A list equal to the current one (coordinates within 1e-12, NaN equal to
    // NaN) changes nothing; any other is taken as it is, unsorted.
    void slot_setVector(const QList<QPointF>& vector) override;
    void slot_trackerPositionUpdateUiThread();
    void slot_plotContextMenu(const QPoint& pos);
    void slot_tableContextMenu(const QPoint& pos);
    void slot_currentCellChanged(const QModelIndex& current, const QModelIndex& previous);
    void slot_vectorChangedNotifier();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    class CellDelegate;

    int currentColumn() const;
    bool isCellEditorOpen() const;
    // First column whose x, as the table shows it, is >= x; the point count when none.
    int firstColumnAtOrAbove(double shownXValue) const;
    // With the mutex held: the point (x, y), in the axes' units, at the first
    // column at or above its x. Its y cell; invalid when refused.
    QModelIndex insertShownPoint(double shownXValue, double shownYValue);
    void selectOnly(const QModelIndex& index);
    void queueVectorChanged();
    void queueTrackerUpdate();
    void chooseXChannel();
    void chooseDecimals(PointVectorEditorAxis* axis);
    void saveCsv();
    void loadCsv();
    void copyToClipboard() const;
    void pasteFromClipboard();

    QCPItemLine* trackerVerticalLine = nullptr;
    QCPItemLine* trackerHorizontalLine = nullptr;
    QCPItemText* trackerXText = nullptr;
    QCPItemText* trackerYText = nullptr;
    // SI, written from any thread under the mutex.
    double trackerX;
    double trackerY;
    double shownX;
    double shownY;
    QTableView* table = nullptr;
    PointVectorPlotView* plot = nullptr;
    PointVectorModel* model = nullptr;
    QItemSelectionModel* selection = nullptr;
    DoubleSpinBoxDelegate* delegate = nullptr;
    RelativeXProxyModel* proxy = nullptr;
    PointListInterpolator* interpolator = nullptr;
    mutable QMutex mutex;
    QList<QPointF> points;
    // isVisible() as the show and hide events left it, for getValueAt.
    std::atomic<bool> visible{false};
    // One tracker redraw waits in the event queue at a time.
    std::atomic<bool> trackerUpdateQueued{false};
    bool vectorChangedQueued = false;
};
