#pragma once
// What the main graph and the user graph share: one ComparePlot with its five
// axes over the loaded runs, one item per loaded-runs row (item i belongs to
// row i), the curve thicknesses and axis synchronisation mode, the tracking
// line, mouse forwarding to the desktop, the setup XML of the axes, and the
// lower part of the context menu (rescale, cut, markers, thicknesses, print id).
// A graph adds its own items, axis roles, rescale and upper menu.

#include "analysis/AbstractAMdiWidget.h"
#include "analysis/PlotAxis.h"

#include "lib/pixmap/EnhancedPixmap.h"

#include <QDomDocument>
#include <QList>
#include <QPointer>
#include <QStringList>

class AbstractAMdiGraphItem;
class ChannelSetup;
class ComparePlot;
class ComparePlotAxis;
class MyMenu;
class QMouseEvent;
class RunData;

class AbstractAMdiGraph : public AbstractAMdiWidget
{
    Q_OBJECT

public:
    explicit AbstractAMdiGraph(AbstractMdi* mdi);
    ~AbstractAMdiGraph() override;

    // The size a widget made from the desktop's menu starts with.
    QSize sizeHint() const override { return QSize(600, 400); }
    // Every item's curves, then pens, ranges, axis styles, visibility and bold state.
    void updateContent() override;

    // The setup linked to the axis of that PlotAxis index, null when none.
    ChannelSetup* axisChannelSetup(int axisIndex) const;
    ComparePlot* getPlot() const { return plot; }
    int normalThickness() const { return normalCurveThickness; }
    int boldThickness() const { return boldCurveThickness; }
    int axisSyncMode() const { return axisSync; }
    int itemCount() const { return int(graphItems.size()); }

    virtual void rescale() = 0;
    // Axes without a channel in any item get the attention style.
    virtual void updateAxesStyle() = 0;
    void updatePens();
    bool isOutsidePlotArea(QMouseEvent* event) const;
    // The context menu at a position of the plot, built but not shown.
    virtual MyMenu* buildContextMenu(const QPoint& pos) = 0;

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
    virtual void slot_brandingChanged(EnhancedPixmap pixmap);

protected:
    virtual AbstractAMdiGraphItem* createItem(RunData* run) = 0;
    // After the tick label fonts changed (peak labels follow them).
    virtual void updateItemFonts() { }
    // After the axes were read from a setup: axes whose channel the graph fixes are linked again.
    virtual void relinkFixedAxes() { }

    void addItem(int row);
    void removeItem(int index);
    ComparePlotAxis& axis(PlotAxis which) const;

    // Connections to the selection and the model, the plot, its tracking line,
    // mouse and context menu (first part of attachRuns).
    void buildPlot(LoadedRunListModel* loadedRuns, QItemSelectionModel* selection);
    // Value font size and branding picture, then one item per row and an update (last part).
    void finishAttach(LoadedRunListModel* loadedRuns);
    // A setup read before the plot existed, applied now.
    void applyPendingSetup();
    // "axisSync", the thicknesses and the five axis elements.
    void readGraphSetup(const QDomElement& setup);
    void writeGraphSetup(QDomElement& setup);
    // Integer attribute: missing gives missing, a text that is no number 0.
    static int setupInt(const QDomElement& element, const QString& name, int missing);

    // Menu pieces.
    void addTickAndGridActions(MyMenu* menu, ComparePlotAxis* target, bool innerPair);
    void addSaveImageAction(MyMenu* menu);
    // "Rescale" down to "Close widget".
    void addMenuTail(MyMenu* menu, const QPoint& pos, const QStringList& syncNames);
    // innerPair: with axisSync 2 both inner axes take the count.
    void editTickCount(ComparePlotAxis& target, bool innerPair);
    // "Select Item" over the loaded runs' channel setups.
    void chooseChannel(ComparePlotAxis& target);
    void editThickness(bool bold);

    QPointer<LoadedRunListModel> model;
    QPointer<QItemSelectionModel> selectionModel;
    QList<AbstractAMdiGraphItem*> graphItems;
    int axisSync = 0;
    int normalCurveThickness = 1;
    int boldCurveThickness = 2;
    bool forwardingMouse = false;
    ComparePlot* plot = nullptr;
    // A setup read before the plot exists: its axes are applied once the runs are attached,
    // and written back unchanged until then.
    QDomDocument pendingSetup;
};
