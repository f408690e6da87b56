// Shows the result-screen widgets on a result-screen desktop at 1280 x 800,
// fed at 100 Hz by synthetic channels whose values sweep through their warning
// and alarm limits; one number stays unbound. The desktop file goes to the data
// folder of HOME. With --png FILE the window is grabbed after 3 s and the
// program ends; --menu opens the first number's context menu after 2 s.

#include "BenchProcessObjects.h"
#include "ResultScreenTestDesktop.h"

#include "channels/ChannelSetup.h"
#include "channels/RunChannel.h"
#include "desktops/resultscreen/AbstractRMdiWidget.h"
#include "devices/DevicesModule.h"
#include "lib/ui/AppColors.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <vector>

namespace {

struct DemoChannel_t
{
    std::unique_ptr<RunChannel> channel;
    double centre;
    double amplitude;
    double periodSeconds;
};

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

QDomElement setupOf(QDomDocument& doc, const QMap<QString, QString>& attributes)
{
    QDomElement e = doc.createElement(QStringLiteral("setup"));
    for (auto it = attributes.cbegin(); it != attributes.cend(); ++it)
        e.setAttribute(it.key(), it.value());
    return e;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption pngOption(QStringLiteral("png"), QStringLiteral("Grab the window into FILE after 3 s and end."),
                                 QStringLiteral("FILE"));
    QCommandLineOption menuOption(QStringLiteral("menu"), QStringLiteral("Open the first number's menu after 2 s."));
    parser.addOption(pngOption);
    parser.addOption(menuOption);
    parser.process(app);

    BenchProcessObjects objects;
    BenchProcessObjects::initChannels();
    DevicesModule::install();
    AppColors::init(false);

    constexpr double inf = std::numeric_limits<double>::infinity();
    std::vector<DemoChannel_t> fed;
    // SI values: speed in m/s, temperature in K, the rest unitless.
    fed.push_back({sweepChannel(QStringLiteral("demo_speed"), QStringLiteral("Road speed"), QuantitySpeed, 2.0, 5.0,
                                40.0, 50.0),
                   27.0, 28.0, 8.0});
    fed.push_back({sweepChannel(QStringLiteral("demo_temp"), QStringLiteral("Oil temperature"),
                                QuantityTemperature, -inf, 290.0, 390.0, 400.0),
                   350.0, 60.0, 11.0});
    fed.push_back({sweepChannel(QStringLiteral("demo_lambda"), QStringLiteral("Lambda"), QuantityUnitless, 0.7, 0.8,
                                1.1, 1.2),
                   0.95, 0.3, 6.0});
    fed.push_back({sweepChannel(QStringLiteral("demo_switch"), QStringLiteral("Fan"), QuantityUnitless, -inf, -inf,
                                inf, inf),
                   0.0, 1.0, 4.0});

    ResultScreenTestDesktop desktop(QSize(1280, 800));
    desktop.host.setWindowTitle(QStringLiteral("varnix result screen demo"));
    QDomDocument doc;
    QList<AbstractRMdiWidget*> numbers;
    auto addNumber = [&](const QRect& rect, RunChannel* channel, bool clip) {
        AbstractRMdiWidget* w = desktop.add(1, rect);
        w->loadSetup(setupOf(doc, {{QStringLiteral("clipValuesOutOfRange"), clip ? "1" : "0"}}));
        w->setChannel(channel);
        numbers.append(w);
    };
    addNumber(QRect(20, 20, 400, 140), fed[0].channel.get(), false);
    addNumber(QRect(440, 20, 400, 140), fed[1].channel.get(), false);
    addNumber(QRect(860, 20, 300, 100), fed[2].channel.get(), true);
    addNumber(QRect(860, 140, 250, 70), nullptr, false);

    auto addIndicator = [&](const QRect& rect, RunChannel* channel, int type, const char* color) {
        AbstractRMdiWidget* w = desktop.add(0, rect);
        w->loadSetup(setupOf(doc, {{QStringLiteral("type"), QString::number(type)},
                                   {QStringLiteral("color"), QLatin1String(color)}}));
        w->setChannel(channel);
    };
    addIndicator(QRect(20, 200, 150, 60), fed[3].channel.get(), 0, "#00ff00");
    addIndicator(QRect(190, 200, 150, 60), fed[0].channel.get(), 1, "#ffbf00");
    addIndicator(QRect(360, 200, 150, 60), fed[1].channel.get(), 2, "#000080");

    // Bars and gauges: fixed ranges through all four limits, one autoranged.
    fed.push_back({sweepChannel(QStringLiteral("demo_load"), QStringLiteral("Load"), QuantityUnitless, 10.0, 20.0,
                                80.0, 90.0),
                   50.0, 48.0, 9.0});
    fed.push_back({sweepChannel(QStringLiteral("demo_auto"), QStringLiteral("Boost (autorange)"),
                                QuantityUnitless, -inf, -inf, inf, inf),
                   1.5, 1.2, 7.0});
    for (int i : {4, 5})
        fed[i].channel->setup->decimals = 0;
    fed[4].channel->setup->autorangeMin = fed[4].channel->setup->autorangeMax = false;
    fed[4].channel->setup->rangeMin = 0.0;
    fed[4].channel->setup->rangeMax = 100.0;
    fed[5].channel->setup->decimals = 1;
    auto addWidget = [&](int type, const QRect& rect, RunChannel* channel, const QMap<QString, QString>& keys) {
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
    addWidget(14, QRect(940, 290, 300, 300), nullptr, {});
    addWidget(15, QRect(940, 600, 180, 180), nullptr, {});

    QElapsedTimer clock;
    clock.start();
    QTimer feedTimer;
    feedTimer.setInterval(10);
    QObject::connect(&feedTimer, &QTimer::timeout, [&] {
        const qint64 now = clock.msecsSinceReference() + clock.elapsed();
        const double t = double(clock.elapsed()) / 1000.0;
        for (const DemoChannel_t& c : fed) {
            double v = c.centre + c.amplitude * std::sin(2.0 * M_PI * t / c.periodSeconds);
            if (c.channel->setup->key == QLatin1String("demo_switch"))
                v = v > 0 ? 1.0 : 0.0;
            c.channel->setValue(v, now);
        }
    });
    feedTimer.start();
    desktop.mdi->activateUpdates();

    if (parser.isSet(menuOption))
        QTimer::singleShot(2000, numbers.first(), [&] { numbers.first()->slot_standardMdiContextMenu(QPoint(60, 60)); });
    if (parser.isSet(pngOption)) {
        const QString file = parser.value(pngOption);
        QTimer::singleShot(3000, &app, [&desktop, file] {
            const QPixmap shot = desktop.host.screen()->grabWindow(0);
            const bool ok = shot.save(file);
            std::printf("%s %s\n", ok ? "wrote" : "could not write", qPrintable(file));
            QCoreApplication::exit(ok ? 0 : 1);
        });
    }
    const int rc = QApplication::exec();
    for (AbstractRMdiWidget* w : desktop.mdi->resultScreenWidgets())
        w->setChannel(nullptr);
    return rc;
}
