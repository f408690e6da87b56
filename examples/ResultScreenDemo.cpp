// Shows the result-screen widgets on a result-screen desktop at 1280 x 800,
// fed at 100 Hz by synthetic channels whose values sweep through their warning
// and alarm limits; one number stays unbound. The desktop file goes to the data
// folder of HOME. With --png FILE the window is grabbed after 3 s and the
// program ends; --menu opens the first number's context menu after 2 s and
// --pulse clicks the pulse button after 2.5 s. --page shows the result-screen
// page over a temporary data folder (with --png after one edit, so Save shows
// its highlight); --plot-axis shows the desktop plot axis.

#include "BenchProcessObjects.h"
#include "ResultScreenTestDesktop.h"

#include "channels/ChannelSetup.h"
#include "channels/RunChannel.h"
#include "desktops/resultscreen/AbstractRMdiWidget.h"
#include "can/UDSChannel.h"
#include "can/UDSChannelModel.h"
#include "desktops/resultscreen/RMdiCommandButton.h"
#include "desktops/resultscreen/RMdiImage.h"
#include "desktops/resultscreen/RMdiInputButton.h"
#include "desktops/AbstractMdiPlotAxis.h"
#include "devices/DevicesModule.h"
#include "devices/InputChannel.h"
#include "devices/InputChannelsModel.h"
#include "functions/ShellCommandApprovals.h"
#include "lib/ui/AppColors.h"
#include "reports/ResultScreenEditor.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDomDocument>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTextEdit>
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

// The desktop plot axis has no plot widget of its own in this edition.
class DemoPlotAxis : public AbstractMdiPlotAxis
{
public:
    void refreshAxis() override { }
};

// --plot-axis: a plot with the axis on its left, four limit lines and the strip.
int showPlotAxis(const QString& png)
{
    auto channel = sweepChannel(QStringLiteral("demo_axis"), QStringLiteral("Oil pressure"), QuantityUnitless, 1.0,
                                2.0, 6.0, 7.0);
    channel->setup->autorangeMin = channel->setup->autorangeMax = false;
    channel->setup->rangeMin = 0.0;
    channel->setup->rangeMax = 8.0;
    ComparePlot plot;
    plot.setWindowTitle(QStringLiteral("varnix desktop plot axis"));
    plot.resize(900, 600);
    DemoPlotAxis axis;
    axis.setPlot(&plot);
    axis.attachAxis(plot.yAxis);
    axis.createBackground();
    axis.setChannel(channel.get());
    axis.tickCountBox()->setValue(5);
    axis.updateRange();
    plot.xAxis->setRange(0, 10);
    plot.show();
    plot.replot();
    axis.placeBackground();
    if (axis.getBackground())
        axis.getBackground()->setVisible(true);
    plot.replot();
    if (!png.isEmpty())
        QTimer::singleShot(1500, &plot, [&plot, png] {
            const QPixmap shot = plot.screen()->grabWindow(0);
            const bool ok = shot.save(png);
            std::printf("%s %s\n", ok ? "wrote" : "could not write", qPrintable(png));
            QCoreApplication::exit(ok ? 0 : 1);
        });
    const int rc = QApplication::exec();
    axis.setChannel(nullptr);
    return rc;
}

// --page: the result-screen page in a window of its own.
int showPage(const QString& png)
{
    ResultScreenEditor page;
    page.setWindowTitle(QStringLiteral("varnix result-screen page"));
    page.resize(1100, 700);
    page.show();
    std::printf("template %s\n", qPrintable(page.templateFilePath()));
    if (!png.isEmpty())
        QTimer::singleShot(1500, &page, [&page, png] {
            auto* editor = page.findChild<QTextEdit*>();
            editor->moveCursor(QTextCursor::End);
            editor->insertPlainText(QStringLiteral("<!-- edited -->"));
            QTimer::singleShot(1000, &page, [&page, png] {
                const QPixmap shot = page.screen()->grabWindow(0);
                const bool ok = shot.save(png);
                std::printf("%s %s\n", ok ? "wrote" : "could not write", qPrintable(png));
                QCoreApplication::exit(ok ? 0 : 1);
            });
        });
    return QApplication::exec();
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
    QCommandLineOption pulseOption(QStringLiteral("pulse"), QStringLiteral("Click the pulse button after 2.5 s."));
    parser.addOption(pulseOption);
    QCommandLineOption axisOption(QStringLiteral("plot-axis"), QStringLiteral("Show the desktop plot axis instead."));
    parser.addOption(axisOption);
    QCommandLineOption pageOption(QStringLiteral("page"),
                                  QStringLiteral("Show the result-screen page over a temporary data folder instead."));
    parser.addOption(pageOption);
    parser.addOption(pngOption);
    parser.addOption(menuOption);
    parser.process(app);

    // Before the settings store exists, so the page keeps its files there.
    QTemporaryDir pageHome;
    if (parser.isSet(pageOption))
        qputenv("HOME", pageHome.path().toLocal8Bit());
    BenchProcessObjects objects;
    BenchProcessObjects::initChannels();
    DevicesModule::install();
    AppColors::init(false);
    if (parser.isSet(pageOption))
        return showPage(parser.value(pngOption));
    if (parser.isSet(axisOption))
        return showPlotAxis(parser.value(pngOption));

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

    // Input widgets on input channels of the program-wide table.
    InputChannelsModel* inputs = InputChannelsModel::programWide();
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
    addWidget(10, QRect(220, 610, 250, 80), nullptr, {{QStringLiteral("variableKey"), "I_setpoint"}});
    addWidget(9, QRect(490, 610, 250, 110), nullptr, {{QStringLiteral("variableKey"), "I_setpoint"}});

    // A command button whose approved command touches a marker file.
    const QString marker = QDir::home().filePath(QStringLiteral(".varnix/demo-marker"));
    const QString command = QStringLiteral("touch '%1'").arg(marker);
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
        painter.end();
        const QString path = QDir::home().filePath(QStringLiteral(".varnix/demo-picture-%1.png").arg(i + 1));
        picture.save(path);
        pictures.append(path);
    }
    pictures.insert(1, QDir::home().filePath(QStringLiteral(".varnix/missing.png")));
    if (auto* image = static_cast<RMdiImage*>(desktop.add(16, QRect(760, 610, 200, 150)))) {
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
        UDSChannelModel::processTable().addChannels({uds}, false);
        uds->setValue(status == 0 ? 42.0 : 0.0, 0);
    }
    desktop.add(17, QRect(980, 610, 260, 100));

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
    if (parser.isSet(pulseOption))
        QTimer::singleShot(2500, &app, [&desktop] {
            for (AbstractRMdiWidget* w : desktop.mdi->resultScreenWidgets())
                if (auto* button = qobject_cast<RMdiInputButton*>(w)) {
                    button->button()->click();
                    break;
                }
        });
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
