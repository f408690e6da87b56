// The cost of a result-screen desktop: 40 widgets at 1600 x 900, each but the
// two speed presets bound to a channel of its own that is fed at 100 Hz, the
// displays updated every 10 ms. After a warm-up it measures the GUI thread's
// processor time as a share of one core, the same for the feeding alone, and
// the repaints per second of each widget kind. Kinds without a class yet are
// stood in for by numbers.
//
//   bench_desktops_result_screen [--warmup S] [--seconds S] [--no-gauge-cache]
//
// --no-gauge-cache paints the dials' static part on every paint, to show what
// the kit's cached picture saves.

#include "BenchProcessObjects.h"
#include "ResultScreenTestDesktop.h"

#include "app/MySettings.h"
#include "channels/ChannelSetup.h"
#include "channels/Channels.h"
#include "channels/RunChannel.h"
#include "desktops/resultscreen/AbstractRMdiWidget.h"
#include "desktops/resultscreen/RMdiGauge.h"
#include "widgets/gauge/QcGaugeWidget.h"
#include "devices/DevicesModule.h"
#include "lib/ui/AppColors.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QMap>
#include <QTemporaryDir>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

namespace {

double threadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

double loadAverage()
{
    double load[1] = {0.0};
    return getloadavg(load, 1) == 1 ? load[0] : -1.0;
}

struct Kind_t
{
    const char* name;
    int type;
    int count;
    bool ownChannel;
};

// The final mix of the desktop.
const Kind_t mix[] = {
    {"number", 1, 12, true},
    {"indicator", 0, 8, true},
    {"bar", 2, 8, true},
    {"gauge", 3, 4, true},
    {"engine speed gauge", 14, 1, false},
    {"road speed gauge", 15, 1, false},
    {"input button", 8, 2, true},
    {"input slider", 10, 2, true},
    {"input spin box", 9, 2, true},
};

class PaintCounter : public QObject
{
public:
    QMap<QString, qint64> paints;
    QMap<QObject*, QString> kindOf;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            const auto it = kindOf.constFind(watched);
            if (it != kindOf.constEnd())
                ++paints[*it];
        }
        return false;
    }
};

struct Feed
{
    std::vector<std::unique_ptr<RunChannel>> owned;
    QList<RunChannel*> fed;
    QElapsedTimer clock;
    QTimer timer;
    qint64 ticks = 0;

    Feed()
    {
        clock.start();
        timer.setInterval(10);
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, [this] { tick(); });
    }
    RunChannel* add(const QString& key)
    {
        auto channel = std::make_unique<RunChannel>(0, QString(), 0, QString(), QuantityUnitless);
        channel->setup->key = key;
        channel->setup->displayName = key;
        channel->setup->decimals = 1;
        channel->setup->warningHigh = 80.0;
        channel->setup->alarmHigh = 95.0;
        channel->setup->warningLow = 5.0;
        fed.append(channel.get());
        owned.push_back(std::move(channel));
        return fed.last();
    }
    void tick()
    {
        ++ticks;
        const qint64 now = clock.msecsSinceReference() + clock.elapsed();
        for (int i = 0; i < fed.size(); ++i)
            fed.at(i)->setValue(50.0 + 49.0 * std::sin(double(now) / 1000.0 + i), now);
    }
};

// Runs the event loop for `seconds`, returning the GUI thread's processor share.
double measure(double seconds)
{
    QElapsedTimer wall;
    wall.start();
    const double cpu0 = threadCpuSeconds();
    // A loop of its own: quitting the application would close the windows.
    QEventLoop loop;
    QTimer::singleShot(int(seconds * 1000.0), &loop, &QEventLoop::quit);
    loop.exec();
    return (threadCpuSeconds() - cpu0) / (double(wall.elapsed()) / 1000.0);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    double warmup = 2.0;
    double seconds = 20.0;
    const QStringList args = QCoreApplication::arguments();
    const bool gaugeCache = !args.contains(QStringLiteral("--no-gauge-cache"));
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--warmup"))
            warmup = args.at(i + 1).toDouble();
        else if (args.at(i) == QLatin1String("--seconds"))
            seconds = args.at(i + 1).toDouble();
    }
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    BenchProcessObjects objects;
    BenchProcessObjects::initChannels();
    DevicesModule::install();
    AppColors::init(false);

    std::printf("platform plugin: %s\n", qPrintable(QGuiApplication::platformName()));
    std::printf("gauge picture cache: %s\n", gaugeCache ? "on" : "off");
    std::printf("load average before: %.2f\n", loadAverage());

    Feed feed;
    PaintCounter counter;
    QMap<QString, int> widgetsOfKind;
    {
        ResultScreenTestDesktop desktop(QSize(1600, 900));
        int slot = 0;
        for (const Kind_t& kind : mix) {
            for (int n = 0; n < kind.count; ++n, ++slot) {
                const QRect rect((slot % 8) * 200, (slot / 8) * 180, 190, 170);
                QString name = QString::fromLatin1(kind.name);
                AbstractRMdiWidget* widget = desktop.add(kind.type, rect);
                if (!widget) {
                    widget = desktop.add(1, rect);
                    name = QStringLiteral("number (for %1)").arg(name);
                }
                if (auto* gauge = qobject_cast<RMdiGauge*>(widget))
                    gauge->dial()->setCacheEnabled(gaugeCache);
                if (kind.ownChannel)
                    widget->setChannel(feed.add(QStringLiteral("ch%1").arg(slot)));
                counter.kindOf.insert(widget, name);
                widget->installEventFilter(&counter);
                ++widgetsOfKind[name];
            }
        }
        desktop.mdi->activateUpdates();
        feed.timer.start();
        measure(warmup);
        counter.paints.clear();
        const qint64 ticks0 = feed.ticks;
        const double desktopShare = measure(seconds);
        const double feedRate = double(feed.ticks - ticks0) / seconds;
        desktop.mdi->deactivateUpdates();
        feed.timer.stop();

        std::printf("feed: %zu channels at %.1f Hz\n", feed.owned.size(), feedRate);
        std::printf("desktop with feed: %.1f %% of one core\n", desktopShare * 100.0);
        for (auto it = widgetsOfKind.cbegin(); it != widgetsOfKind.cend(); ++it)
            std::printf("  %-36s %2d widgets, %6.2f repaints/s each\n", qPrintable(it.key()), it.value(),
                        double(counter.paints.value(it.key())) / seconds / it.value());

        // The same channels fed without a desktop.
        for (AbstractRMdiWidget* widget : desktop.mdi->resultScreenWidgets())
            widget->setChannel(nullptr);
        desktop.host.hide();
        feed.timer.start();
        measure(warmup);
        const double feedShare = measure(seconds);
        feed.timer.stop();
        std::printf("feeding alone: %.1f %% of one core\n", feedShare * 100.0);
        std::printf("ratio desktop / feeding alone: %.2f\n", feedShare > 0 ? desktopShare / feedShare : 0.0);
        std::printf("desktop alone (difference): %.1f %% of one core (target < 25 %%)\n",
                    (desktopShare - feedShare) * 100.0);
    }
    std::printf("load average after: %.2f\n", loadAverage());
    return 0;
}
