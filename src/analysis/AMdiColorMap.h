#pragma once
// The ANALYZE desktop's colour map: the plane of a bottom and a left channel
// divided into cells, each coloured by the mean of a colour channel over the
// samples of the selected runs that fell into it, with a colour scale beside
// it and a cross-hair that reads the cell under the pointer.

#include "analysis/AbstractAMdiWidget.h"
#include "analysis/ColorMapCells.h"
#include "analysis/ComparePlotAxis.h"

#include <QPoint>
#include <QPointer>
#include <QStringList>
#include <qcustomplot.h>
#include <optional>

class ColorMapTrackingLine;
class MyMenu;
class QCPAxis;
class QCPColorMap;
class QCPColorScale;
class QCustomPlot;
class QLabel;
class QMouseEvent;
class QRubberBand;

class AMdiColorMap : public AbstractAMdiWidget
{
    Q_OBJECT

public:
    using Range_t = std::pair<double, double>;

    explicit AMdiColorMap(AbstractMdi* mdi);
    ~AMdiColorMap() override;

    void updateContent() override;
    void attachRuns(LoadedRunListModel* loadedRuns, QItemSelectionModel* selection) override;
    QStringList displayedChannelKeys() override;
    void loadWidgetSetup(const QDomElement& setup) override;
    void saveWidgetSetup(QDomElement& setup) override;

    // The cell value at plot coordinates: NaN for an empty cell, 0 off the map.
    double valueAt(double key, double value) const;
    // A value as the matching axis object's setup writes it, else as the axis ticks do.
    QString formatAxisValue(QCPAxis* axis, double value) const;

    // Rescale: the remembered full ranges on all three axes.
    void resetRanges();
    void zoomBy(double factor);
    // The menu for a request at a position of `source` (the caller owns it).
    MyMenu* buildContextMenu(const QPoint& pos, QWidget* source);
    // Which axis a menu at this widget position refers to.
    ComparePlotAxis* nearestAxis(const QPoint& pos);

    QCustomPlot* getPlot() const { return plot; }
    QCPColorMap* getColorMap() const { return colorMap; }
    QCPColorScale* getColorScale() const { return colorScale; }
    QLabel* getInfoLabel() const { return infoLabel; }
    QRubberBand* getRubberBand() const { return rubberBand; }
    ColorMapTrackingLine* getCrossHair() const { return crossHair; }

    ComparePlotAxis leftAxis;
    ComparePlotAxis bottomAxis;
    ComparePlotAxis colorAxis;
    std::optional<Range_t> yRange;
    std::optional<Range_t> xRange;
    std::optional<Range_t> colorRange;

public slots:
    void slot_showContextMenu(const QPoint& pos);
    void slot_dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles);
    void slot_updateValueFontSize();
    void slot_selectionChanged();
    void slot_cRangeChanged(const QCPRange& range);
    void slot_mousePress(QMouseEvent* event);
    void slot_mouseMove(QMouseEvent* event);
    void slot_mouseRelease(QMouseEvent* event);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QList<int> selectedRows() const;
    void chooseChannel(ComparePlotAxis* axis);
    ComparePlotAxis* axisObjectOf(QCPAxis* axis) const;
    // The last computation into the map, the axes' attention colours and the info text.
    void paintCells();

    QPointer<LoadedRunListModel> loadedRuns;
    QPointer<QItemSelectionModel> runSelection;
    QCPColorMap* colorMap = nullptr;
    QCPColorScale* colorScale = nullptr;
    QLabel* infoLabel = nullptr;
    QRubberBand* rubberBand = nullptr;
    QPoint rubberOrigin;
    QStringList selectedRunFiles;
    ColorMapTrackingLine* crossHair = nullptr;
    bool pressForWidget = false;
    QCustomPlot* plot = nullptr;

    // What the map holds from the last computation.
    ColorMapCells mapCells{0, 0};
    // Middle-button panning: where it started and the ranges then.
    bool panning = false;
    QPoint panOrigin;
    QCPRange panStartX;
    QCPRange panStartY;
};
