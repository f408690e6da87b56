#pragma once
// The ANALYZE desktop's user graph: for every loaded run, the channels the
// user puts on the four value axes over the channel of the bottom axis. Every
// axis is free; an axis without a channel shows the attention colour. The
// branding picture shows only when the watermark applies to all plots.
// One AMdiUserGraphItem per loaded-runs row, in row order.

#include "analysis/AbstractAMdiGraph.h"

#include <QList>

class AMdiUserGraphItem;

class AMdiUserGraph : public AbstractAMdiGraph
{
    Q_OBJECT

public:
    explicit AMdiUserGraph(AbstractMdi* mdi);
    ~AMdiUserGraph() override;

    void attachRuns(LoadedRunListModel* model, QItemSelectionModel* selectionModel) override;
    QStringList displayedChannelKeys() override;
    void loadWidgetSetup(const QDomElement& setup) override;
    void saveWidgetSetup(QDomElement& setup) override;

    QList<AMdiUserGraphItem*> getItems() const;

    void rescale() override;
    void updateAxesStyle() override;
    MyMenu* buildContextMenu(const QPoint& pos) override;

public slots:
    void slot_brandingChanged(EnhancedPixmap pixmap) override;

protected:
    AbstractAMdiGraphItem* createItem(RunData* run) override;
};
