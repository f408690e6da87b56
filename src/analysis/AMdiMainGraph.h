#pragma once
// The ANALYZE desktop's main graph: engine power, wheel power, loss power and
// engine torque of every loaded run over the master channel (engine speed,
// road speed or time), with peak labels, run markers, two freely chosen
// channels on the outer axes and a tracking line whose values go into the
// loaded-runs table. One AMdiMainGraphItem per loaded-runs row, in row order.

#include "analysis/AbstractAMdiGraph.h"

#include <QList>

class AMdiMainGraphItem;

class AMdiMainGraph : public AbstractAMdiGraph
{
    Q_OBJECT

public:
    explicit AMdiMainGraph(AbstractMdi* mdi);
    ~AMdiMainGraph() override;

    void attachRuns(LoadedRunListModel* model, QItemSelectionModel* selectionModel) override;
    QStringList displayedChannelKeys() override;
    void loadWidgetSetup(const QDomElement& setup) override;
    void saveWidgetSetup(QDomElement& setup) override;

    QList<AMdiMainGraphItem*> getItems() const;
    bool peakLabelsShown() const { return showPeakLabels; }

    void rescale() override;
    void updateAxesStyle() override { updateOuterAxesStyle(); }
    void updateOuterAxesStyle();
    MyMenu* buildContextMenu(const QPoint& pos) override;

protected:
    AbstractAMdiGraphItem* createItem(RunData* run) override;
    void updateItemFonts() override;
    void relinkFixedAxes() override;

private:
    bool showPeakLabels = false;
};
