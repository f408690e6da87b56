#pragma once
// The ANALYZE desktop's main graph: engine power, wheel power, loss power and
// engine torque of every loaded run over the master channel (engine speed,
// road speed or time), with peak labels, run markers, two freely chosen
// channels on the outer axes and a tracking line whose values go into the
// loaded-runs table. One AMdiMainGraphItem per loaded-runs row, in row order.

#include "analysis/AbstractAMdiWidget.h"
#include "analysis/PlotAxis.h"

#include "lib/pixmap/EnhancedPixmap.h"

#include <QDomDocument>
#include <QList>
#include <QPointer>

class AMdiMainGraphItem;
class ChannelSetup;
class ComparePlot;
class ComparePlotAxis;
class QItemSelection;
class MyMenu;
class QMouseEvent;

class AMdiMainGraph : public AbstractAMdiWidget
{
    Q_OBJECT

public:
    explicit AMdiMainGraph(AbstractMdi* mdi);
    ~AMdiMainGraph() override;

    // The size a widget made from the desktop's menu starts with.
    QSize sizeHint() const override { return QSize(600, 400); }
    void updateContent() override;
    void attachRuns(LoadedRunListModel* model, QItemSelectionModel* selectionModel) override;
    QStringList displayedChannelKeys() override;
    void loadWidgetSetup(const QDomElement& setup) override;
    void saveWidgetSetup(QDomElement& setup) override;

    // The setup linked to the axis of that PlotAxis index, null when none.
    ChannelSetup* axisChannelSetup(int axisIndex) const;

    ComparePlot* getPlot() const { return plot; }
    const QList<AMdiMainGraphItem*>& getItems() const { return items; }
    int normalThickness() const { return normalCurveThickness; }
    int boldThickness() const { return boldCurveThickness; }
    bool peakLabelsShown() const { return showPeakLabels; }
    int axisSyncMode() const { return axisSync; }

    void rescale();
    void updatePens();
    void updateOuterAxesStyle();
    bool isOutsidePlotArea(QMouseEvent* event) const;
    // The context menu at a position of the plot, built but not shown.
    MyMenu* buildContextMenu(const QPoint& pos);

public slots:
    void slot_showContextMenu(QPoint pos);
    void slot_mousePress(QMouseEvent* event);
    void slot_mouseMove(QMouseEvent* event);
    void slot_mouseRelease(QMouseEvent* event);
    void slot_rowsInserted(const QModelIndex& parent, int first, int last);
    void slot_rowsRemoved(const QModelIndex& parent, int first, int last);
    void slot_dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles);
    void slot_updateCurveSelectedStatus();
    void slot_updateValueFontSize();
    void slot_newTrackingLineXValue(double xValue);
    void slot_updateCurvesVisibility();
    void slot_brandingChanged(EnhancedPixmap pixmap);

private:
    void addItem(int row);
    void removeItem(int index);
    ComparePlotAxis& axis(PlotAxis which) const;
    void editTickCount(ComparePlotAxis& target, bool clickedInner);
    void chooseOuterChannel(ComparePlotAxis& outer);
    void editThickness(bool bold);

    QPointer<LoadedRunListModel> model;
    QPointer<QItemSelectionModel> selectionModel;
    QList<AMdiMainGraphItem*> items;
    bool showPeakLabels = false;
    int axisSync = 0;
    int normalCurveThickness = 1;
    int boldCurveThickness = 2;
    bool forwardingMouse = false;
    ComparePlot* plot = nullptr;
    // A setup read before the plot exists: its axes are applied once the runs are attached,
    // and written back unchanged until then.
    QDomDocument pendingSetup;
};
