#pragma once
// The curve of a point vector above the editor's table. It reads everything
// from the model (x from row 1, y from row 0, in the rows' units; the axis
// titles from the row headers) and rebuilds itself on every model change.
// Each point gets a tick on both axes, labelled as the table shows it, labels
// thinned where points crowd; a bold "X" marks the selected point.

#include <QItemSelection>
#include <QModelIndex>
#include <QSharedPointer>
#include <qcustomplot.h>

class QAbstractItemModel;
class QItemSelectionModel;

class PointVectorPlotView : public QCustomPlot
{
    Q_OBJECT
public:
    explicit PointVectorPlotView(QWidget* parent);
    ~PointVectorPlotView() override;

    void setModel(QAbstractItemModel* model);
    void setSelectionModel(QItemSelectionModel* selection);

    QCPItemText* markerItem() const { return marker; }
    QSharedPointer<QCPAxisTickerText> xTickerText() const { return xTicker; }
    QSharedPointer<QCPAxisTickerText> yTickerText() const { return yTicker; }

public slots:
    void slot_columnsInserted(const QModelIndex& parent, int first, int last);
    void slot_columnsRemoved(const QModelIndex& parent, int first, int last);
    void slot_dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles);
    void slot_headerDataChanged(Qt::Orientation orientation, int first, int last);
    void slot_selectionChanged(const QItemSelection& selected, const QItemSelection& deselected);

protected:
    // Inside a scrolling page the wheel scrolls the page, not the plot.
    void wheelEvent(QWheelEvent* event) override;

private:
    void rebuild();
    void moveMarker();
    double editValue(int row, int column) const;

    QSharedPointer<QCPAxisTickerText> xTicker;
    QSharedPointer<QCPAxisTickerText> yTicker;
    QCPItemText* marker = nullptr;
    QAbstractItemModel* model = nullptr;
    QItemSelectionModel* selectionModel = nullptr;
};
