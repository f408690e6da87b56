// Shows the result-screen widgets on a result-screen desktop at 1280 x 800,
// fed at 100 Hz by synthetic channels whose values sweep through their warning
// and alarm limits; one number stays unbound. The desktop file goes to the data
// folder of HOME. With --png FILE the window is grabbed after 3 s and the
// program ends; --menu opens the first number's context menu after 2 s and
// --pulse clicks the pulse button after 2.5 s. --page shows the result-screen
// page over a temporary data folder (with --png after one edit, so Save shows
// its highlight); --plot-axis shows the desktop plot axis.

#include "BenchProcessObjects.h"
#include "ResultScreenScenes.h"

#include "analysis/ComparePlot.h"
#include "desktops/resultscreen/AbstractRMdiWidget.h"
#include "desktops/resultscreen/RMdiInputButton.h"
#include "devices/DevicesModule.h"
#include "lib/ui/AppColors.h"
#include "reports/ResultScreenEditor.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>

#include <cstdio>

namespace {

// --plot-axis: a plot with the axis on its left, four limit lines and the strip.
int showPlotAxis(const QString& png)
{
    PlotAxisScene scene;
    ComparePlot* plot = scene.plot();
    plot->setWindowTitle(QStringLiteral("varnix desktop plot axis"));
    scene.show();
    if (!png.isEmpty())
        QTimer::singleShot(1500, plot, [plot, png] {
            const QPixmap shot = plot->screen()->grabWindow(0);
            const bool ok = shot.save(png);
            std::printf("%s %s\n", ok ? "wrote" : "could not write", qPrintable(png));
            QCoreApplication::exit(ok ? 0 : 1);
        });
    return QApplication::exec();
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

    ResultScreenScene scene;
    ResultScreenTestDesktop& desktop = scene.desktop;
    QList<AbstractRMdiWidget*>& numbers = scene.numbers;

    if (parser.isSet(menuOption))
        QTimer::singleShot(2000, numbers.first(),
                           [&] { numbers.first()->slot_standardMdiContextMenu(QPoint(60, 60)); });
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
    return QApplication::exec();
}
