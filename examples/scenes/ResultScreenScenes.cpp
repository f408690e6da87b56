/*
 * Builds two ready-made scenes for demos: a desktop full of result-screen widgets and a plot with
 * a desktop axis. The first creates its channels and widgets in the constructor, then a timer
 * pushes sine values into those channels, so the widgets bound to them move without hardware. Some
 * widgets instead follow built-in, input or UDS channels that the constructor sets up once. The
 * second scene holds one channel at a constant value and does its final layout in show(). Both
 * destructors detach channels before the members are destroyed.
 */
#include "ResultScreenScenes.h"

#include "can/UDSChannel.h"
#include "can/UDSChannelModel.h"
#include "channels/ChannelId.h"
#include "channels/ChannelSetup.h"
#include "channels/Channels.h"
#include "channels/RunChannel.h"
#include "desktops/AbstractMdiPlotAxis.h"
#include "desktops/resultscreen/AbstractRMdiWidget.h"
#include "desktops/resultscreen/RMdiImage.h"
#include "devices/InputChannel.h"
#include "devices/InputChannelsModel.h"
#include "functions/ShellCommandApprovals.h"

#include <QDateTime>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <qcustomplot.h>

#include <cmath>
#include <limits>

namespace {

// Builds a channel with fixed limits and hands its ownership to the caller. An infinite limit is
// one that finite values never cross, which is how callers switch a limit off.
std::unique_ptr<RunChannel> sweepChannel(const QString& key, const QString& name, Quantity quantity, double alarmLow,
                                         double warningLow, double warningHigh, double alarmHigh)
{
    auto channel = std::make_unique<RunChannel>(0, QString(), 0, QString(), quantity);
    ChannelSetup* s = channel->setup;
    s->key = key;
    s->displayName = name;
    s->slot_setQuantity(quantity);
    s->decimals = 1;
    s->alarmLow = alarmLow;
    s->warningLow = warningLow;
    s->warningHigh = warningHigh;
    s->alarmHigh = alarmHigh;
    s->alarmDelay = 0.3;
    return channel;
}

// Turns a map into one element, so {tickCount: 4} becomes a setup element with the attribute
// tickCount="4". The element is created by doc but not inserted into its tree.
QDomElement setupOf(QDomDocument& doc, const QMap<QString, QString>& attributes)
{
    QDomElement e = doc.createElement(QStringLiteral("setup"));
    for (auto it = attributes.cbegin(); it != attributes.cend(); ++it)
        e.setAttribute(it.key(), it.value());
    return e;
}

// The desktop plot axis has no plot widget of its own in this edition.
class DemoPlotAxis : public AbstractMdiPlotAxis
{
public:
    // Left empty; PlotAxisScene::show() calls replot itself.
    void refreshAxis() override { }
};

} // namespace

ResultScreenScene::ResultScreenScene()
    : desktop(QSize(1280, 800))
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    // SI values: speed in m/s, temperature in K, the rest unitless.
    fed.push_back(
        {sweepChannel(QStringLiteral("demo_speed"), QStringLiteral("Road speed"), QuantitySpeed, 2.0, 5.0, 40.0, 50.0),
         27.0, 28.0, 8.0});
    // Sweeps 350 ± 60, so from 290 to 410: past the high limits 390 and 400, but just down to the
    // low warning at 290.
    fed.push_back({sweepChannel(QStringLiteral("demo_temp"), QStringLiteral("Oil temperature"), QuantityTemperature,
                                -inf, 290.0, 390.0, 400.0),
                   350.0, 60.0, 11.0});
    // Sweeps 0.95 ± 0.3, from 0.65 to 1.25, which crosses all four limits.
    fed.push_back(
        {sweepChannel(QStringLiteral("demo_lambda"), QStringLiteral("Lambda"), QuantityUnitless, 0.7, 0.8, 1.1, 1.2),
         0.95, 0.3, 6.0});
    // The sine runs from -1 to 1 here; the timer below recognises this key and turns it into 0 or
    // 1.
    fed.push_back(
        {sweepChannel(QStringLiteral("demo_switch"), QStringLiteral("Fan"), QuantityUnitless, -inf, -inf, inf, inf),
         0.0, 1.0, 4.0});

    desktop.host.setWindowTitle(QStringLiteral("varnix result screen demo"));
    // Loads the setup before binding the channel. The widgets are also collected in numbers, in
    // the order they are added, so first() is the road speed.
    auto addNumber = [this](const QRect& rect, RunChannel* channel, bool clip) {
        AbstractRMdiWidget* w = desktop.add(1, rect);
        w->loadSetup(setupOf(doc, {{QStringLiteral("clipValuesOutOfRange"), clip ? "1" : "0"}}));
        w->setChannel(channel);
        numbers.append(w);
    };
    addNumber(QRect(20, 20, 400, 110), fed[0].channel.get(), false);
    addNumber(QRect(440, 20, 400, 110), fed[1].channel.get(), false);
    addNumber(QRect(860, 20, 300, 100), fed[2].channel.get(), true);
    // A null channel keeps this number unbound.
    addNumber(QRect(860, 140, 250, 70), nullptr, false);

    auto addIndicator = [this](const QRect& rect, RunChannel* channel, int type, const char* color) {
        AbstractRMdiWidget* w = desktop.add(0, rect);
        w->loadSetup(setupOf(
            doc, {{QStringLiteral("type"), QString::number(type)}, {QStringLiteral("color"), QLatin1String(color)}}));
        w->setChannel(channel);
    };
    addIndicator(QRect(20, 200, 150, 60), fed[3].channel.get(), 0, "#00ff00");
    addIndicator(QRect(190, 200, 150, 60), fed[0].channel.get(), 1, "#ffbf00");
    addIndicator(QRect(360, 200, 150, 60), fed[1].channel.get(), 2, "#000080");

    // Bars and gauges: fixed ranges through all four limits, one autoranged.
    fed.push_back(
        {sweepChannel(QStringLiteral("demo_load"), QStringLiteral("Load"), QuantityUnitless, 10.0, 20.0, 80.0, 90.0),
         50.0, 48.0, 9.0});
    // Growing fed does not invalidate the channel pointers already given to widgets: entries hold
    // their channel through a unique_ptr, so the channel itself stays where it is.
    fed.push_back({sweepChannel(QStringLiteral("demo_auto"), QStringLiteral("Boost (autorange)"), QuantityUnitless,
                                -inf, -inf, inf, inf),
                   1.5, 1.2, 7.0});
    for (int i : {4, 5})
        fed[i].channel->setup->decimals = 0;
    // The load sweeps 50 ± 48, from 2 to 98, so it passes the limits 10, 20, 80 and 90 and still
    // stays inside the fixed range of 0 to 100.
    fed[4].channel->setup->autorangeMin = fed[4].channel->setup->autorangeMax = false;
    fed[4].channel->setup->rangeMin = 0.0;
    fed[4].channel->setup->rangeMax = 100.0;
    fed[5].channel->setup->decimals = 1;
    // Does nothing if the desktop returns no widget for the type. Empty keys skip loadSetup, and a
    // null channel skips the binding, which leaves input widgets to the variableKey in their
    // setup.
    auto addWidget = [this](int type, const QRect& rect, RunChannel* channel, const QMap<QString, QString>& keys) {
        AbstractRMdiWidget* w = desktop.add(type, rect);
        if (!w)
            return;
        if (!keys.isEmpty())
            w->loadSetup(setupOf(doc, keys));
        if (channel)
            w->setChannel(channel);
    };
    addWidget(2, QRect(20, 290, 120, 300), fed[4].channel.get(), {{QStringLiteral("autoBarColor"), "1"}});
    addWidget(2, QRect(160, 290, 120, 300), fed[5].channel.get(), {{QStringLiteral("tickCount"), "4"}});
    addWidget(3, QRect(300, 290, 300, 300), fed[4].channel.get(),
              {{QStringLiteral("maxIndicator"), "1"}, {QStringLiteral("minIndicator"), "1"}});
    addWidget(3, QRect(620, 290, 300, 300), fed[1].channel.get(), {});
    // The speed gauges are fixed to built-in channels that nothing drives here: give
    // those a dyno's scale, 0 to 8000 1/min and 0 to 250 km/h (SI: rad/s, m/s).
    for (const auto& [id, top] : {std::pair<ChannelId, double>{ChannelId::engineSpeed, 8000.0 * M_PI / 30.0},
                                  {ChannelId::dynoSpeed, 250.0 / 3.6}})
        if (RunChannel* builtIn = channels.getChannel(id, 0)) {
            builtIn->setup->autorangeMin = builtIn->setup->autorangeMax = false;
            builtIn->setup->rangeMin = 0.0;
            // In SI units the tops are about 837.8 rad/s for the engine and 69.4 m/s for the dyno.
            builtIn->setup->rangeMax = top;
            // The range members are written directly, which notifies nobody, so the signal is
            // emitted by hand. The load channel above is set up before its bar and gauge receive
            // it.
            emit builtIn->setup->signal_setupChanged();
        }
    addWidget(14, QRect(940, 290, 300, 300), nullptr, {});
    addWidget(15, QRect(940, 600, 180, 180), nullptr, {});

    // Input widgets on input channels of the program-wide table.
    InputChannelsModel* inputs = InputChannelsModel::programWide();
    // Fills the table before the widgets that refer to it. A channel declared as setpoint is
    // looked up with a prefix, as I_setpoint.
    inputs->loadFromXml(QStringLiteral("<inputChannels><inputChannel name=\"pump\"/>"
                                       "<inputChannel name=\"setpoint\"/></inputChannels>"),
                        false);
    if (InputChannel* setpoint = inputs->channelByName(QStringLiteral("I_setpoint"))) {
        setpoint->setup->autorangeMin = setpoint->setup->autorangeMax = false;
        setpoint->setup->rangeMin = 0.0;
        setpoint->setup->rangeMax = 200.0;
        setpoint->setup->decimals = 0;
        setpoint->setValue(50.0, 0);
    }
    addWidget(8, QRect(20, 610, 180, 60), nullptr,
              {{QStringLiteral("pulse"), "1"}, {QStringLiteral("variableKey"), "I_pump"}});
    // This widget and the next name the same key, so both work on one channel, which starts at 50
    // in a range of 0 to 200.
    addWidget(10, QRect(220, 610, 250, 80), nullptr, {{QStringLiteral("variableKey"), "I_setpoint"}});
    addWidget(9, QRect(490, 610, 250, 110), nullptr, {{QStringLiteral("variableKey"), "I_setpoint"}});

    // A command button whose approved command touches a marker file.
    const QString marker = QDir::home().filePath(QStringLiteral(".varnix/demo-marker"));
    // The single quotes keep a home path with spaces together as one shell argument.
    const QString command = QStringLiteral("touch '%1'").arg(marker);
    // Approval is given for the exact string that the button receives below, so both must come
    // from the same variable.
    ShellCommandApprovals::approve(command);
    addWidget(13, QRect(20, 700, 180, 60), nullptr,
              {{QStringLiteral("label"), QStringLiteral("Touch marker")}, {QStringLiteral("command"), command}});

    // A slideshow of two generated pictures and one missing path.
    QStringList pictures;
    for (int i = 0; i < 2; ++i) {
        QImage picture(320, 200, QImage::Format_RGB32);
        picture.fill(i == 0 ? QColor(40, 90, 160) : QColor(160, 90, 40));
        QPainter painter(&picture);
        painter.setPen(Qt::white);
        QFont font = painter.font();
        font.setPixelSize(48);
        painter.setFont(font);
        painter.drawText(picture.rect(), Qt::AlignCenter, QStringLiteral("Picture %1").arg(i + 1));
        // Ends painting before the image is saved; the painter must not stay active on it.
        painter.end();
        const QString path = QDir::home().filePath(QStringLiteral(".varnix/demo-picture-%1.png").arg(i + 1));
        picture.save(path);
        pictures.append(path);
    }
    // Index 1 puts the missing path between the two pictures, so the slideshow meets it in
    // mid-cycle.
    pictures.insert(1, QDir::home().filePath(QStringLiteral(".varnix/missing.png")));
    // The unchecked cast relies on type 16 being an RMdiImage; a null result stays null and is
    // skipped.
    if (auto* image = static_cast<RMdiImage*>(desktop.add(16, QRect(750, 610, 180, 150)))) {
        image->setImagePaths(pictures);
        image->reloadImages();
        image->setSwapInterval(1000);
    }

    // An OBD view over three UDS channels, one not answering.
    for (const auto& [name, status] : {std::pair<const char*, int>{"Engine load", 0}, {"Coolant", 0}, {"Silent", -1}}) {
        auto* uds = new UDSChannel;
        uds->setName(QLatin1String(name));
        uds->parameters.priorityGroup = 12;
        uds->status = status;
        // The channel goes into the process-wide table and is still written to afterwards, so the
        // pointer must remain valid past this call.
        UDSChannelModel::processTable().addChannels({uds}, false);
        uds->setValue(status == 0 ? 42.0 : 0.0, 0);
    }
    desktop.add(17, QRect(530, 170, 310, 105));

    clock.start();
    // An interval of 10 ms gives the 100 Hz feed.
    feedTimer.setInterval(10);
    QObject::connect(&feedTimer, &QTimer::timeout, [this] {
        // Timestamps count from the clock's own reference, so they need the start() above, while t
        // is the time since that start and drives the sine.
        const qint64 now = clock.msecsSinceReference() + clock.elapsed();
        const double t = double(clock.elapsed()) / 1000.0;
        for (const Fed_t& c : fed) {
            // For the road speed, with centre 27, amplitude 28 and period 8, t = 2 gives 55, above
            // the alarm at 50, and t = 6 gives -1, below the alarm at 2.
            double v = c.centre + c.amplitude * std::sin(2.0 * M_PI * t / c.periodSeconds);
            // Makes a square wave: with a period of 4 s the fan is on for 2 s and off for 2 s.
            // Exactly 0 counts as off.
            if (c.channel->setup->key == QLatin1String("demo_switch"))
                v = v > 0 ? 1.0 : 0.0;
            c.channel->setValue(v, now);
        }
    });
    feedTimer.start();
    desktop.mdi->activateUpdates();
}

// Stops the feed first, then unbinds the widgets while they and the channels both still exist.
// Without this, the order in which members are destroyed would decide whether a widget is left
// holding a deleted channel.
ResultScreenScene::~ResultScreenScene()
{
    feedTimer.stop();
    for (AbstractRMdiWidget* w : desktop.mdi->resultScreenWidgets())
        w->setChannel(nullptr);
}

PlotAxisScene::PlotAxisScene()
    : channel(
        sweepChannel(QStringLiteral("demo_axis"), QStringLiteral("Oil pressure"), QuantityUnitless, 1.0, 2.0, 6.0, 7.0))
    , plotWidget(std::make_unique<ComparePlot>())
    , axis(std::make_unique<DemoPlotAxis>())
{
    // The fixed range 0 to 8 encloses the limits 1, 2, 6 and 7, so all four lie on the axis, and
    // the value 4.5 sits between the warnings.
    channel->setup->autorangeMin = channel->setup->autorangeMax = false;
    channel->setup->rangeMin = 0.0;
    channel->setup->rangeMax = 8.0;
    channel->setValue(4.5, QDateTime::currentMSecsSinceEpoch());
    plotWidget->resize(900, 600);
    axis->setPlot(plotWidget.get());
    axis->attachAxis(plotWidget->yAxis);
    axis->createBackground();
    axis->setChannel(channel.get());
    axis->tickCountBox()->setValue(5);
    // Comes last of the axis calls, when the plot axis, the channel with its range and the tick
    // count are all in place.
    axis->updateRange();
    plotWidget->xAxis->setRange(0, 10);
}

// Detaches the channel, then destroys the axis explicitly, so that it goes while the plot whose
// yAxis it is attached to is still there.
PlotAxisScene::~PlotAxisScene()
{
    axis->setChannel(nullptr);
    axis.reset();
}

// The first replot makes QCustomPlot compute its layout, so the background is placed against
// current geometry; the second draws the result. The background is optional, hence the null check.
void PlotAxisScene::show()
{
    plotWidget->show();
    plotWidget->replot();
    axis->placeBackground();
    if (axis->getBackground())
        axis->getBackground()->setVisible(true);
    plotWidget->replot();
}
