#pragma once
// An axis of an analysis plot bound to a channel setup of the analysis table:
// the setup gives its label, number format, ticker and limit lines. Keeps a
// tick-count hint, the grid wish and a bin count, stored in the window's setup
// XML as one element per axis.

#include "analysis/AbstractPlotAxis.h"
#include "channels/ChannelSetup.h"

#include <QDomElement>
#include <QPointer>

class ComparePlot;

class ComparePlotAxis : public AbstractPlotAxis
{
    Q_OBJECT

public:
    static constexpr int MaxBinCount = 200;
    // What the tick-count editors offer; a stored hint beyond it would make the
    // ticker build millions of ticks at every paint.
    static constexpr int MaxTickCount = 100;

    ComparePlotAxis();
    ~ComparePlotAxis() override;

    void applyTicker() override;
    bool hasOwnTicker() override;

    // The plot the axis belongs to: parent of its dialogs, holder of its limit lines.
    void setPlot(QCustomPlot* plot);
    void setChannelSetup(ChannelSetup* setup);
    void setChannelKey(const QString& key);
    QString channelKey() const;
    ChannelSetup* getChannelSetup() const { return channelSetup; }

    void readXml(const QDomElement& element);
    void writeXml(QDomElement& element) const;

    void setRange(double min, double max, bool fromZero);
    void setTickCount(int count);
    int tickCount() const { return numberTicker->tickCount(); }
    void setShowGrid(bool show);
    bool isGridWished() const { return showGrid; }
    void toggleGrid();
    int getBinCount() const { return binCount; }
    void editTickCountHint();
    void editBinCount();
    void editChannelSetup();

    void setNormalStyle();
    void setAttentionStyle();
    void setAxisColor(const QColor& color);

signals:
    void signal_channelSetupChanged();
    void signal_requestSettingsSave();

public slots:
    void slot_channelSetupChanged();

private:
    void updateGridVisibility();

    QString storedChannelKey;
    bool showGrid = true;
    QPointer<QCustomPlot> plot;
    QSharedPointer<PrecisionAxisTicker> numberTicker;
    QSharedPointer<QCPAxisTickerTime> timeTicker;
    QSharedPointer<QCPAxisTickerDateTime> dateTimeTicker;
    int binCount = 100;
    QPointer<ChannelSetup> channelSetup;
};
