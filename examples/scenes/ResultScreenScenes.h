#pragma once
// The result-screen desktop and the desktop plot axis with synthetic channels,
// for the result-screen demo and the gallery.

#include "ResultScreenTestDesktop.h"

#include <QDomDocument>
#include <QElapsedTimer>
#include <QTimer>

#include <memory>
#include <vector>

class AbstractMdiPlotAxis;
class AbstractRMdiWidget;
class ComparePlot;
class RunChannel;

// A result-screen desktop at 1280 x 800 holding one widget of each kind (some
// twice), fed at 100 Hz by synthetic channels whose values sweep through their
// warning and alarm limits; one number stays unbound. Its pictures and the
// marker file of its command button go to the data folder of HOME.
class ResultScreenScene
{
public:
    ResultScreenScene();
    ~ResultScreenScene();

    ResultScreenTestDesktop desktop;
    // The numbers, in the order they were placed (the last one unbound).
    QList<AbstractRMdiWidget*> numbers;

private:
    struct Fed_t
    {
        std::unique_ptr<RunChannel> channel;
        double centre;
        double amplitude;
        double periodSeconds;
    };
    std::vector<Fed_t> fed;
    QDomDocument doc;
    QElapsedTimer clock;
    QTimer feedTimer;
};

// A plot with the channel-bound axis on its left: four limit lines and the strip.
class PlotAxisScene
{
public:
    PlotAxisScene();
    ~PlotAxisScene();

    // Shows the plot and places the axis background, which needs the laid-out plot.
    void show();
    ComparePlot* plot() const { return plotWidget.get(); }

private:
    std::unique_ptr<RunChannel> channel;
    std::unique_ptr<ComparePlot> plotWidget;
    std::unique_ptr<AbstractMdiPlotAxis> axis;
};
