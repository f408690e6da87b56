#pragma once
// One axis of a plot on a desktop widget, bound to one channel: title, number
// format, colour, range and warning and alarm lines come from the channel's
// setup; the tick count is the user's; channel key and tick count live in the
// widget's setup element; the axis's margin strip can be shaded. The plot
// widget binds it to a QCPAxis and its plot and supplies refreshAxis.
//
// A key that names no channel yet is kept and written back until a channel,
// or none, is bound on purpose.

#include "analysis/AbstractPlotAxis.h"
#include "analysis/ComparePlot.h"

#include <QPointer>
#include <QSharedPointer>

#include <limits>

class ChannelArgument;
class QDomElement;
class QSpinBox;
class RunChannel;

class AbstractMdiPlotAxis : public AbstractPlotAxis
{
    Q_OBJECT

public:
    AbstractMdiPlotAxis();
    ~AbstractMdiPlotAxis() override;

    void applyTicker() override;
    bool hasOwnTicker() override { return true; }
    // The plot subclass's own adjustment, whenever the setup is applied.
    virtual void refreshAxis() = 0;
    // The axis range from the setup around dataMin..dataMax.
    virtual void updateRange();

    void attachAxis(QCPAxis* newAxis);
    void setPlot(ComparePlot* newPlot);
    void createBackground();
    void placeBackground();
    void setChannelKey(const QString& key);
    void setChannel(RunChannel* channel);
    void resetAutorange();
    QString axisTitle() const;
    void loadSetup(const QDomElement& element);
    void saveSetup(QDomElement& element) const;

    RunChannel* getChannel() const;
    QSpinBox* tickCountBox() const { return tickCountSpinBox; }
    QCPItemRect* getBackground() const { return background; }
    QSharedPointer<QCPAxisTicker> getTicker() const { return ticker; }
    ComparePlot* getPlot() const { return plot; }

    // SI; NaN when no range is set. The plot widget sets them.
    double dataMin = std::numeric_limits<double>::quiet_NaN();
    double dataMax = std::numeric_limits<double>::quiet_NaN();

signals:
    void signal_requestSettingsSave();

public slots:
    void slot_axisChannelDestroyed();
    void slot_configTickCountChanged(int tickCount);
    virtual void slot_channelSetupChanged();

private:
    QPointer<ComparePlot> plot;
    ChannelArgument* channelArgument = nullptr;
    QCPItemRect* background = nullptr;
    QSharedPointer<QCPAxisTicker> ticker;
    QPointer<QSpinBox> tickCountSpinBox;
    QString unresolvedKey;
};
