#pragma once
// Base of the channel-bound axis descriptions of analysis plots: the QCPAxis it
// describes, its four warning and alarm limit lines, its name texts and a
// fixed-step ticker.

#include "lib/ui/PrecisionAxisTicker.h"

#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <qcustomplot.h>

class AbstractPlotAxis : public QObject
{
    Q_OBJECT

public:
    enum LimitLine {
        AlarmHighLine = 0,
        WarningHighLine,
        WarningLowLine,
        AlarmLowLine
    };

    AbstractPlotAxis();
    ~AbstractPlotAxis() override;

    // Installs the ticker that suits the axis's content.
    virtual void applyTicker() = 0;
    // Whether the axis uses a ticker of this description that may be replaced.
    virtual bool hasOwnTicker() = 0;

    void setAxis(QCPAxis* axis);
    QCPAxis* getAxis() const { return axis; }
    // The four limit lines on the plot, hidden until a setup places them.
    void createLimitLines(QCustomPlot* plot);
    void configureLimitLine(QCPItemLine* line);
    // A line across the axis rect at a value of this axis.
    void placeLine(QCPItemLine* line, double value);
    QCPItemLine* limitLine(int index) const { return index >= 0 && index < 4 ? limitLines[index] : nullptr; }
    // Aligns the tick grids of two value axes so their ticks coincide, keeping
    // what both showed; both keep fixed-step tickers until applyTicker.
    static void syncTicks(AbstractPlotAxis& first, AbstractPlotAxis& second);

    QString name;
    QString displayName;
    QString menuSymbol;

protected:
    QCPAxis* axis = nullptr;
    QCPItemLine* limitLines[4] = {nullptr, nullptr, nullptr, nullptr};
    // Keeps the step syncTicks gives it; its labels name their ticks all the same.
    QSharedPointer<PrecisionAxisTicker> fixedTicker;
};
