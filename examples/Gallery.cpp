// Shows, one after the other, each component that no screen of this edition
// opens, with sample data, in a fresh temporary home:
//   varnix-gallery [--out DIR] [--only NAME] [--seconds S] [--list]
// With --out every component is grabbed into DIR/<name>.png (a component made
// of several windows gives one picture per window) and the program ends; it
// fails when a picture could not be written or shows a single colour. Without
// it each one stays on screen for S seconds (default 3).

#include "BenchProcessObjects.h"
#include "DynoTestFixture.h"
#include "RecalcRunWriter.h"
#include "ResultScreenScenes.h"
#include "SchemaPagesTestUtil.h"
#include "TestUtil.h"
#include "ToolsScenes.h"

#include "analysis/ComparePlot.h"
#include "app/MySettings.h"
#include "app/access/AccessControlWidget.h"
#include "app/paths/PathSaver.h"
#include "can/CanInput.h"
#include "can/CanInputsModel.h"
#include "can/CanOutputChannel.h"
#include "can/CanOutputChannelDialog.h"
#include "can/DTCDialog.h"
#include "can/OBDAnalyzer.h"
#include "can/UDSChannel.h"
#include "can/UDSChannelModel.h"
#include "can/UDSChannelsManager.h"
#include "channels/RunChannel.h"
#include "desktops/resultscreen/AbstractRMdiWidget.h"
#include "devices/DevicesModule.h"
#include "devices/InputChannel.h"
#include "devices/InputChannelsManager.h"
#include "devices/InputChannelsModel.h"
#include "dyno/AbstractOutputWidget.h"
#include "dyno/InertiaCalculator.h"
#include "dyno/RCPulseWizard.h"
#include "dyno/SensorWizard.h"
#include "dyno/io/AmbientIO.h"
#include "dyno/io/AnalogOut.h"
#include "dyno/io/CANBus.h"
#include "dyno/io/HpAin.h"
#include "dyno/io/MCULowSide.h"
#include "dyno/io/PILowSide.h"
#include "dyno/io/PwmBridge.h"
#include "dyno/io/PwmBridgeSupply.h"
#include "dyno/io/Relay.h"
#include "dyno/io/SwitchInput.h"
#include "dyno/io/SwitchInputVexo2.h"
#include "functions/Argument.h"
#include "functions/FunctionsModule.h"
#include "functions/OutputWidget.h"
#include "functions/OutputWidgetContainer.h"
#include "functions/PointVectorEditor.h"
#include "functions/RemoteValueWidget.h"
#include "lib/Units.h"
#include "lib/ui/AppColors.h"
#include "lib/ui/AppFonts.h"
#include "reports/ResultScreenEditor.h"
#include "tools/RotationalMassEquivalentWizard.h"
#include "tools/TunePID.h"
#include "tools/ToolsModule.h"
#include "widgets/tableview/MyTableView.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCommandLineParser>
#include <QDialog>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QMap>
#include <QSet>
#include <QSlider>
#include <QTableView>
#include <QTimer>
#include <qcustomplot.h>

#include <cstdio>
#include <functional>
#include <limits>

namespace {

// Lets the event loop run for a while (live widgets update, layouts settle).
void settle(int ms)
{
    // A nested loop blocks the caller while timers and paint events still get through; a plain
    // sleep would freeze the windows. The loop is also the timer's context, so the quit cannot
    // reach a loop that is gone.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// What a scene is handed to show its windows with. The scene builds and owns its widgets and
// passes them to shoot(), which either grabs them through grabOf() and save() or leaves them on
// screen. main fills in the fields before the first scene runs and reads the failure flag after
// the last.
class Gallery
{
public:
    // Used only when pictures are written; main creates the folder before any scene runs.
    QDir out;
    bool writing = false;
    // Time on screen without --out; main raises it to at least 1.
    int seconds = 3;
    // Set by save() and not cleared again, so one bad picture fails the whole program while the
    // remaining scenes still run.
    bool failed = false;
    // Borrowed from the fixture in main and null until then. The roller loss model scene
    // dereferences it without a test.
    DynoSettings* registry = nullptr;

    // Shows the windows side by side, lets them run, then grabs each one
    // (names[i] for windows[i]) or leaves them on screen for a while.
    void shoot(const QList<QWidget*>& windows, const QStringList& names, int liveMs = 300)
    {
        int x = 20;
        for (QWidget* w : windows) {
            w->move(x, 20);
            w->show();
            // The frame's width is read after show(), when the window has its size. A frame 400
            // wide at x = 20 puts the next window at 440.
            x += w->frameGeometry().width() + 20;
        }
        // When writing, the wait is only as long as the scene asks for; on screen it is the user's
        // choice, 3000 ms by default.
        settle(writing ? liveMs : seconds * 1000);
        // names needs an entry for every window when pictures are written. All windows are grabbed
        // before the first is hidden.
        for (int i = 0; writing && i < windows.size(); ++i)
            save(grabOf(windows.at(i)), names.at(i));
        // Hidden, not deleted: the windows belong to the scene, which may show them again for a
        // further picture.
        for (QWidget* w : windows)
            w->hide();
    }
    void shoot(QWidget* window, const QString& name, int liveMs = 300)
    {
        shoot(QList<QWidget*>{window}, QStringList{name}, liveMs);
    }

    static QImage grabOf(QWidget* widget)
    {
        // A plot's replot queued by the first resize has not painted yet.
        for (QCustomPlot* plot : widget->findChildren<QCustomPlot*>())
            plot->replot(QCustomPlot::rpImmediateRefresh);
        // findChildren() returns descendants only, so a widget that is itself a plot needs its own
        // replot.
        if (auto* plot = qobject_cast<QCustomPlot*>(widget))
            plot->replot(QCustomPlot::rpImmediateRefresh);
        return widget->grab().toImage();
    }

    void save(const QImage& image, const QString& name)
    {
        // Looks at every second pixel in both directions, a quarter of the picture, which is
        // enough to tell a drawn widget from a blank one. A null image has no size and leaves the
        // set empty.
        QSet<QRgb> colours;
        for (int y = 0; y < image.height(); y += 2)
            for (int x = 0; x < image.width(); x += 2)
                colours.insert(image.pixel(x, y));
        const QString path = out.filePath(name + QStringLiteral(".png"));
        // A picture of one colour counts as a failure but is still written below, so that it can
        // be looked at.
        if (image.isNull() || colours.size() < 2) {
            std::fprintf(stderr, "varnix-gallery: %s shows nothing\n", qPrintable(name));
            failed = true;
        }
        if (!image.save(path)) {
            std::fprintf(stderr, "varnix-gallery: could not write %s\n", qPrintable(path));
            failed = true;
            return;
        }
        std::printf("wrote %s\n", qPrintable(path));
        // Output to a pipe is buffered; flushing shows each picture's line as soon as it is done.
        std::fflush(stdout);
    }
};

// The base of an output tile, as a page of the dyno configuration places it.
class PlainOutputTile : public AbstractOutputWidget
{
public:
    using AbstractOutputWidget::AbstractOutputWidget;
    // Left empty, as the scene shows only the look of the tile and gives it no arguments to check.
    void validateArguments() override { }
};

// Puts four channel definitions into the settings folder, replacing a file already there. It has
// to run before the table of channels is built, and after main has set up the temporary home, or
// it would write into the user's own settings.
void writeUdsDefinitions()
{
    QFile file(MySettings::instance().settingsDir.filePath(QStringLiteral("UDSChannels.xml")));
    // Returning without an error is enough here: the scene checks the row count before it touches
    // a channel.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    // A and B in the equations are the answer's first and second data bytes. Bytes 1A F8 give (26
    // * 256 + 248) / 4 = 1726 for the engine speed, and a coolant byte of 125 gives 85.
    file.write("<UDSChannels>"
               "<UDSChannel name=\"Engine speed\" uniqueId=\"1\" command=\"010C\" equation=\"(A*256+B)/4\" "
               "priorityGroup=\"1\"/>"
               "<UDSChannel name=\"Coolant\" uniqueId=\"2\" command=\"0105\" equation=\"A-40\" priorityGroup=\"0\"/>"
               "<UDSChannel name=\"Boost\" uniqueId=\"3\" command=\"220B4F\" equation=\"A\" priorityGroup=\"5\"/>"
               "<UDSChannel name=\"Oil\" uniqueId=\"4\" command=\"015C\" equation=\"A-40\" priorityGroup=\"9\"/>"
               "</UDSChannels>");
}

// One entry of the gallery. Nothing is built until show is called, so listing the names costs no
// widgets.
struct Scene_t
{
    // The key for --list and --only, and the name or the stem of the scene's picture files.
    QString name;
    std::function<void(Gallery&)> show;
};

// Only collects the scenes. main calls it before the temporary home and the process objects exist,
// so code outside the lambdas must not create widgets or touch settings. The scenes run in list
// order, and they may share program-wide state, as the input channels show.
QList<Scene_t> scenes()
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    QList<Scene_t> list;

    // Result screens: the whole desktop, then each kind of widget on it.
    list.append({QStringLiteral("result_screen"), [](Gallery& g) {
                     ResultScreenScene scene;
                     QWidget& host = scene.desktop.host;
                     host.setWindowTitle(QStringLiteral("Result screen"));
                     g.shoot(&host, QStringLiteral("result_screen"), 1500);
                     // The pictures of single widgets are for --out only; on screen the whole
                     // desktop has been seen already.
                     if (!g.writing)
                         return;
                     // shoot() has hidden the desktop. It is shown again so that its widgets keep
                     // running while they are grabbed.
                     host.show();
                     // The slideshow moves on past its missing picture.
                     settle(1000);
                     // One picture for each kind: the first widget of a kind is taken and later
                     // ones are skipped, which also keeps a file from being overwritten.
                     QSet<QString> done;
                     for (AbstractRMdiWidget* w : scene.desktop.mdi->resultScreenWidgets()) {
                         // Maps a widget type to its picture name. A type not in the table still
                         // gets a picture under its number, for example type 5 as
                         // result_screen_type_5.
                         static const QMap<int, QString> kinds{{0, "indicator"},
                                                               {1, "number"},
                                                               {2, "bar"},
                                                               {3, "gauge"},
                                                               {8, "input_button"},
                                                               {9, "input_spin_box"},
                                                               {10, "input_slider"},
                                                               {13, "command_button"},
                                                               {14, "gauge_engine_speed"},
                                                               {15, "gauge_road_speed"},
                                                               {16, "image"},
                                                               {17, "obd_view"}};
                         const QString kind = QStringLiteral("result_screen_")
                             + kinds.value(w->getWidgetType(), QStringLiteral("type_%1").arg(w->getWidgetType()));
                         if (done.contains(kind))
                             continue;
                         done.insert(kind);
                         // Grabbed directly rather than through shoot(), which would move and hide
                         // the widget inside its desktop.
                         g.save(Gallery::grabOf(w), kind);
                     }
                     host.hide();
                 }});
    list.append({QStringLiteral("desktop_plot_axis"), [](Gallery& g) {
                     PlotAxisScene scene;
                     scene.plot()->setWindowTitle(QStringLiteral("Desktop plot axis"));
                     scene.show();
                     // The window handed over is itself a plot, the case that grabOf() replots
                     // separately.
                     g.shoot(scene.plot(), QStringLiteral("desktop_plot_axis"));
                 }});
    list.append({QStringLiteral("result_screen_page"), [](Gallery& g) {
                     ResultScreenEditor page;
                     page.resize(1100, 700);
                     g.shoot(&page, QStringLiteral("result_screen_page"));
                 }});

    // Output tiles and the status tiles of the I/O board.
    list.append({QStringLiteral("output_tile"), [](Gallery& g) {
                     PlainOutputTile tile;
                     tile.textLabel->setText(QStringLiteral("F5 Rel. - Ignition"));
                     QPixmap icon(256, 256);
                     // A new pixmap holds undefined pixels, so it is cleared before the circle is
                     // drawn.
                     icon.fill(Qt::transparent);
                     {
                         // The inner block ends the painter before the pixmap is made into an
                         // icon; a pixmap should not be copied while it is being painted on.
                         QPainter p(&icon);
                         p.setBrush(QColor(4, 158, 241));
                         p.drawEllipse(16, 16, 224, 224);
                     }
                     tile.slot_iconChanged(QIcon(icon));
                     tile.setIconSize(36);
                     tile.resize(260, 50);
                     tile.showCheckBox->setChecked(true);
                     g.shoot(&tile, QStringLiteral("output_tile"));
                 }});
    list.append({QStringLiteral("output_tiles"), [](Gallery& g) {
                     OutputWidgetContainer container;
                     // The tiles exist only after this call; the loop and the index tests below
                     // rely on it.
                     container.createTiles();
                     for (OutputWidget* t : container.tiles) {
                         t->showCheckBox->setChecked(true);
                         t->refresh();
                     }
                     // Two tiles are switched to manual input, one of them with a channel as well,
                     // so that the picture shows more than the resting state. The size test guards
                     // the fixed indexes.
                     if (container.tiles.size() > 1) {
                         container.tiles.at(0)->manualInput(true);
                         container.tiles.at(1)->controlSourceBox->setCurrentIndex(OutputWidget::SourceManualAndChannel);
                         container.tiles.at(1)->manualInput(true);
                     }
                     container.resize(260, 300);
                     g.shoot(&container, QStringLiteral("output_tiles"));
                     // The fifth tile's setup dialog makes a second picture. It is reached through
                     // the tile, so the container must still be alive.
                     if (container.tiles.size() > 4) {
                         QDialog* setup = container.tiles.at(4)->configDialog;
                         setup->adjustSize();
                         g.shoot(setup, QStringLiteral("output_tile_setup"));
                     }
                 }});
    list.append({QStringLiteral("io_tiles"), [](Gallery& g) {
                     QWidget row;
                     auto* layout = new QHBoxLayout(&row);
                     // The row is the parent of every tile and of the layout, and deletes them
                     // when the scene ends.
                     const QList<IOItem*> tiles{new AmbientIO(&row, 0, true),       new PwmBridge(&row, 0, true),
                                                new PwmBridgeSupply(&row, 0, true), new SwitchInputVexo2(&row, 1, true),
                                                new AnalogOut(&row, 0, true),       new CANBus(&row, 0, true),
                                                new HpAin(&row, 0, true),           new MCULowSide(&row, 0, true),
                                                new PILowSide(&row, 0, true),       new Relay(&row, 0, true),
                                                new SwitchInput(&row, 0, true)};
                     for (IOItem* t : tiles) {
                         // The panel's arrangement is the host's: here a column each, wide
                         // enough for the channel names.
                         t->setFixedWidth(150);
                         layout->addWidget(t);
                         t->updateStatus();
                     }
                     // Eleven tiles of 150 take 1650, which leaves 110 for the gaps and margins.
                     // Another tile needs a wider row.
                     row.resize(1760, 320);
                     g.shoot(&row, QStringLiteral("io_tiles"));
                 }});
    list.append({QStringLiteral("remote_value"), [](Gallery& g) {
                     RemoteValueWidget widget;
                     widget.restrictArgument(QuantityTorque);
                     widget.resize(420, 60);
                     g.shoot(&widget, QStringLiteral("remote_value"));
                 }});

    // The wizards of the dyno configuration.
    list.append({QStringLiteral("rc_pulse_wizard"), [](Gallery& g) {
                     // The runner stands in for the wizard's usual way of being run. It is called
                     // while the wizard is constructed, which is why the runner is put back right
                     // after that line. The picture has to be taken inside it.
                     const auto previous = RCPulseWizard::setRunner([&g](RCPulseWizard& wizard) {
                         wizard.testSlider->setValue(40);
                         g.shoot(&wizard, QStringLiteral("rc_pulse_wizard"));
                         // Closes the wizard as cancelled, after the picture has been taken.
                         wizard.reject();
                         return 0;
                     });
                     RCPulseWizard wizard(nullptr, 0);
                     // The runner installed above refers to this scene's locals, so it must not
                     // outlast the scene.
                     RCPulseWizard::setRunner(previous);
                 }});
    list.append({QStringLiteral("inertia_calculator"), [](Gallery& g) {
                     // Works as in the RC pulse scene: the picture is taken in the runner during
                     // construction, and the previous runner is restored afterwards.
                     const auto previous = InertiaCalculator::setRunner([&g](InertiaCalculator& calculator) {
                         g.shoot(&calculator, QStringLiteral("inertia_calculator"));
                         calculator.reject();
                         return 0;
                     });
                     InertiaCalculator calculator(nullptr, 0);
                     InertiaCalculator::setRunner(previous);
                 }});
    list.append({QStringLiteral("sensor_wizard"), [inf](Gallery& g) {
                     // Declared before the wizard, which gets a pointer to it, so it is destroyed
                     // after the wizard. The runner shows it beside the wizard as a window of its
                     // own.
                     PointVectorEditor editor(nullptr, QStringLiteral("Voltage"), QStringLiteral("Temperature"));
                     editor.resize(600, 500);
                     const auto previous = SensorWizard::setRunner([&g, &editor](SensorWizard& wizard) {
                         g.shoot({&wizard, &editor},
                                 {QStringLiteral("sensor_wizard"), QStringLiteral("sensor_wizard_characteristic")});
                         // A second picture of the same wizard with another sensor type chosen.
                         // shoot() hid the window after the first one and shows it again here.
                         wizard.sensorTypeBox->setCurrentIndex(1);
                         g.shoot(&wizard, QStringLiteral("sensor_wizard_pt100"));
                         wizard.reject();
                         return 0;
                     });
                     SensorWizard wizard(nullptr, &editor, inf, inf);
                     SensorWizard::setRunner(previous);
                 }});

    // The user channel tables, CAN and diagnostics.
    list.append({QStringLiteral("input_channel_list"), [](Gallery& g) {
                     // One model shared by the whole program, so its content depends on which
                     // scenes ran before. The XML gives the bare names; the channels are looked up
                     // with I_ in front.
                     InputChannelsModel* inputs = InputChannelsModel::programWide();
                     // The result screen's input widgets may have filled it already.
                     if (!inputs->channelByName(QStringLiteral("I_pump")))
                         inputs->loadFromXml(QStringLiteral("<inputChannels><inputChannel name=\"pump\"/>"
                                                            "<inputChannel name=\"setpoint\"/></inputChannels>"),
                                             false);
                     // Null when a model filled earlier has no such channel; the value is then
                     // left out.
                     if (InputChannel* setpoint = inputs->channelByName(QStringLiteral("I_setpoint")))
                         setpoint->setValue(50.0, 0);
                     InputChannelsManager manager;
                     manager.setupView();
                     manager.resize(900, 300);
                     g.shoot(&manager, QStringLiteral("input_channel_list"));
                 }});
    list.append({QStringLiteral("uds_channel_list"), [](Gallery& g) {
                     writeUdsDefinitions();
                     UDSChannelModel table(false);
                     UDSChannelsManager list;
                     // The list works on the table by pointer. The table is declared first and
                     // therefore outlives it.
                     list.init(&table);
                     // One status for each channel that writeUdsDefinitions() defines. The loop
                     // stops at the shorter of the two, so a missing definition file does no harm.
                     const QList<UDSResponse> statuses{UDSResponse(0), UDSResponse(1), UDSResponse(-1), UDSResponse(6)};
                     for (int row = 0; row < statuses.size() && row < table.rowCount(); ++row)
                         table.channelAt(row)->slot_setStatus(statuses.at(row));
                     // The answering channels have their last values.
                     const qint64 now = QDateTime::currentMSecsSinceEpoch();
                     // Only the first two channels get values. The second is stamped 400 ms
                     // earlier, so the two rows differ in age.
                     if (table.rowCount() > 1) {
                         table.channelAt(0)->setValue(2450.0, now);
                         table.channelAt(1)->setValue(85.0, now - 400);
                     }
                     list.resize(1000, 400);
                     list.tableView->selectRow(0);
                     g.shoot(&list, QStringLiteral("uds_channel_list"));
                 }});
    list.append({QStringLiteral("can_input_list"), [](Gallery& g) {
                     // Two messages of a DBC file, one multiplexed, imported as a user would.
                     const QString dbc = QDir::home().filePath(QStringLiteral("gallery.dbc"));
                     QFile file(dbc);
                     if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                         // In a DBC file the top bit of a message number marks a 29-bit
                         // identifier: 2364540158 is 0x8CF004FE, so the identifier is 0x0CF004FE,
                         // while 512 is a plain 11-bit one. Oil and Fuel lie on the same byte, and
                         // Selector tells which is meant: 1 for Oil, 2 for Fuel. The literal is
                         // broken before the C of the degree sign's unit, because C is a hex digit
                         // and would be read as part of the \xB0 escape.
                         file.write("BO_ 2364540158 Engine: 8 ECU\n"
                                    " SG_ Speed : 7|16@0+ (0.125,0) [0|8031.875] \"rpm\" X\n"
                                    " SG_ Coolant : 16|8@1- (1,-40) [-40|215] \"\xC2\xB0"
                                    "C\" X\n"
                                    "BO_ 512 Mux: 8 ECU\n"
                                    " SG_ Selector M : 7|4@0+ (1,0) [0|15] \"\" X\n"
                                    " SG_ Oil m1 : 15|8@0+ (0.5,0) [0|0] \"bar\" X\n"
                                    " SG_ Fuel m2 : 15|8@0+ (0.5,0) [0|0] \"bar\" X\n");
                         // Closing flushes the text, so the import below reads the whole file.
                         file.close();
                     }
                     // Answers the import's file dialog without a user by choosing the file just
                     // written. It holds a reference to dbc and is replaced again once the import
                     // has returned.
                     const auto previous = PathSaver::setFileDialogRunner([&dbc](QFileDialog& dialog) {
                         dialog.selectFile(dbc);
                         return int(QDialog::Accepted);
                     });
                     CanInputsModel model(false);
                     model.action_importDBC();
                     PathSaver::setFileDialogRunner(previous);
                     // The import may have given fewer rows, so the count is tested before the
                     // second channel is changed.
                     if (model.rowCount() > 1)
                         model.channelAt(1)->timeoutEnable = true;
                     // Declared after the model, so the view is destroyed first and does not
                     // outlast the data it shows.
                     MyTableView view(nullptr, QStringLiteral("tableView_can_inputs"));
                     view.setModel(&model);
                     model.connectView(&view);
                     view.resize(1200, 300);
                     g.shoot(&view, QStringLiteral("can_input_list"));
                 }});
    list.append({QStringLiteral("can_output_editor"), [](Gallery& g) {
                     // The output channel gets a pointer to this one, so it is declared first and
                     // destroyed last.
                     RunChannel source(0, QStringLiteral("coolant"), 0, QStringLiteral("Coolant temperature"),
                                       QuantityTemperature);
                     CanOutputChannel channel;
                     channel.argument->quantity = QuantityTemperature;
                     channel.argument->setChannelSource(&source, false);
                     channel.outputUnit = Units::getUnit(QuantityTemperature, QStringLiteral("K"));
                     channel.fallback = {293.15, Units::defaultUnit(QuantityTemperature)};
                     // Sixteen bits from byte 2 on take bytes 2 and 3 of the message.
                     channel.bitCount = 16;
                     channel.byteOffset = 2;
                     channel.comment = QStringLiteral("coolant to gauge");
                     // The dialog edits the channel through the pointer, so the channel is filled
                     // in before the dialog is built and outlives it.
                     CanOutputChannelDialog dialog(nullptr, &channel);
                     g.shoot(&dialog, QStringLiteral("can_output_editor"));
                 }});
    list.append({QStringLiteral("traffic_analyser"), [](Gallery& g) {
                     OBDAnalyzer analyzer(nullptr, 0);
                     // The eight data bytes are written as one number with the first byte on top.
                     // 0x04410C1AF8AAAAAA reads as length 4, answer 41 to mode 01, identifier 0C,
                     // data 1A F8 and three bytes of padding. By the usual formula that is 6904 /
                     // 4 = 1726 rpm. In the refusal, 7F is followed by the refused service 22 and
                     // the reason 31.
                     auto frame = [](quint32 id, quint64 data) { return canFrame_t{data, id, 0}; };
                     // A mode 01 request and answer, a read by identifier, its answer and a refusal.
                     analyzer.slot_newCanFrameBatch(
                         {frame(0x7DF, 0x02010C0000000000ULL), frame(0x7E8, 0x04410C1AF8AAAAAAULL),
                          frame(0x7E0, 0x0322F19000000000ULL), frame(0x7E8, 0x0762F19001020304ULL),
                          frame(0x7E8, 0x037F223100000000ULL)});
                     // Called directly, so the frames are in the display before the window is
                     // shown.
                     analyzer.slot_refreshDisplay();
                     g.shoot(&analyzer, QStringLiteral("traffic_analyser"));
                 }});
    list.append({QStringLiteral("trouble_codes"), [](Gallery& g) {
                     // Three complete codes of different systems, one that is a digit short and
                     // one whose first letter is no system letter, so the picture also shows what
                     // the dialog makes of odd input.
                     DTCDialog dialog({"P0301", "C0035", "U0100", "P030", "X1234"}, nullptr);
                     g.shoot(&dialog, QStringLiteral("trouble_codes"));
                 }});

    // The protection page and the engineering tool that no screen opens.
    list.append({QStringLiteral("access_control"), [](Gallery& g) {
                     AccessControlWidget page;
                     // Brings the page to the stored lock state before it is shown.
                     page.restoreLockState();
                     page.resize(500, 130);
                     g.shoot(&page, QStringLiteral("access_control"));
                 }});
    list.append({QStringLiteral("equivalent_mass"), [](Gallery& g) {
                     RotationalMassEquivalentWizard wizard(nullptr, 1,
                                                           RotationalMassEquivalentWizard::Opening::Prepare);
                     g.shoot(&wizard, QStringLiteral("equivalent_mass"));
                 }});

    // The calibration wizards, each on its sample run.
    const auto modalTool = [](const QString& name, const std::function<void(Gallery&, const ShownTool&)>& run,
                              QSize size = QSize()) -> Scene_t {
        // Builds a scene around a tool that opens its own dialog. The name, the run function and
        // the size are captured by copy, because the scene runs after scenes() has returned. The
        // default size is invalid and means that the dialog keeps its own.
        return {name, [name, run, size](Gallery& g) {
                    // Lives until the tool has returned, so it covers the whole of the tool's
                    // work.
                    RecalcTestSchema schema;
                    run(g, [&g, name, size](QDialog* dialog) {
                        // Where the plots' axis titles need more height than the dialog starts with.
                        if (size.isValid())
                            dialog->resize(size);
                        g.shoot(dialog, name);
                        // Ends the dialog so that the tool's function can return; otherwise it
                        // would wait for a user.
                        dialog->reject();
                    });
                }};
    };
    // The one calibration scene that needs the registry, so main must have set it from the
    // fixture.
    list.append(modalTool(QStringLiteral("roller_loss_model_wizard"),
                          [](Gallery& g, const ShownTool& shown) { runRollerLossModelWizard(*g.registry, shown); }));
    // The home folder is read when the scene runs, not when the list is built, so it is the
    // temporary one.
    list.append(modalTool(QStringLiteral("knock_noise_wizard"), [](Gallery&, const ShownTool& shown) {
        runKnockEngineNoiseWizard(QDir::homePath(), shown);
    }));
    list.append(modalTool(QStringLiteral("falling_mass_calibration"), [](Gallery&, const ShownTool& shown) {
        runFallingMassCalibration(QDir::homePath(), shown);
    }));
    list.append(modalTool(
        QStringLiteral("hard_braking_calibration"),
        [](Gallery&, const ShownTool& shown) { runHardBrakingCalibration(QDir::homePath(), shown); }, QSize(760, 960)));

    list.append(modalTool(QStringLiteral("loss_model_editor"),
                          [](Gallery&, const ShownTool& shown) { runLossModelEditorDialog(shown); }));

    // Controller tools.
    list.append({QStringLiteral("pid_tuning"), [](Gallery& g) {
                     PidTuningScene scene;
                     scene.show();
                     // Enough relay cycles for the averages and the proposals.
                     scene.simulate(15000);
                     // The window has been up since show() and has the simulated curves by now;
                     // shoot() moves it into place and takes the picture.
                     g.shoot(scene.dialog(), QStringLiteral("pid_tuning"));
                 }});
    list.append({QStringLiteral("brake_feed_forward"), [](Gallery& g) {
                     FeedForwardScene scene;
                     // The main window and its setup dialog are shown together and give two
                     // pictures.
                     g.shoot({&scene.window, scene.setupDialog()},
                             {QStringLiteral("brake_feed_forward"), QStringLiteral("brake_feed_forward_setup")});
                 }});
    return list;
}

} // namespace

int main(int argc, char* argv[])
{
    // The platform is left to the environment, unlike in the benchmarks: with --out the windows
    // still appear on the screen unless QT_QPA_PLATFORM says otherwise.
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption outOption(QStringLiteral("out"), QStringLiteral("Write one PNG per component into DIR."),
                                       QStringLiteral("DIR"));
    const QCommandLineOption onlyOption(QStringLiteral("only"), QStringLiteral("Show only the component NAME."),
                                        QStringLiteral("NAME"));
    const QCommandLineOption secondsOption(QStringLiteral("seconds"),
                                           QStringLiteral("Seconds each component stays on screen."),
                                           QStringLiteral("S"), QStringLiteral("3"));
    const QCommandLineOption listOption(QStringLiteral("list"), QStringLiteral("List the components and end."));
    parser.addOptions({outOption, onlyOption, secondsOption, listOption});
    // Ends the program itself on --help or an unknown option.
    parser.process(app);

    // Built before any set-up, so --list and a wrong --only name are answered without a temporary
    // home or a fixture.
    const QList<Scene_t> all = scenes();
    if (parser.isSet(listOption)) {
        for (const Scene_t& s : all)
            std::printf("%s\n", qPrintable(s.name));
        return 0;
    }
    const QString only = parser.value(onlyOption);
    // A misspelt name would otherwise match no scene and end as a success. The exit status 2 tells
    // it from a failed picture, which gives 1.
    if (!only.isEmpty() && std::none_of(all.cbegin(), all.cend(), [&](const Scene_t& s) { return s.name == only; })) {
        std::fprintf(stderr, "varnix-gallery: no component %s (see --list)\n", qPrintable(only));
        return 2;
    }

    Gallery gallery;
    gallery.writing = parser.isSet(outOption);
    // Text that is no number reads as 0 and is raised to 1 second.
    gallery.seconds = qMax(1, parser.value(secondsOption).toInt());
    if (gallery.writing) {
        gallery.out = QDir(parser.value(outOption));
        // Creates the folder with its parents, and succeeds when it is already there. Doing it now
        // reports a bad path before the slow set-up.
        if (!gallery.out.mkpath(QStringLiteral("."))) {
            std::fprintf(stderr, "varnix-gallery: cannot make %s\n", qPrintable(gallery.out.absolutePath()));
            return 1;
        }
    }

    // Nothing of the gallery reaches the user's own data folder.
    TestUtil::TemporaryHome home;
    BenchProcessObjects objects;
    AppColors::init(false);
    AppFonts::init();
    // A configuration whose board has every kind of output and status tile.
    DynoTestFixture fixture(3);
    SchemaPagesTestUtil::runPass(fixture);
    // The registry belongs to the fixture, which stays alive until main returns, after the last
    // scene.
    gallery.registry = &fixture.registry();
    // The modules are installed before the first scene, since the scenes build widgets from them.
    FunctionsModule::install();
    DevicesModule::install();
    ToolsModule::install();

    // Runs the scenes one at a time in list order; each has closed its windows before the next
    // begins. With --only a scene runs without the ones before it and must set up its own data.
    for (const Scene_t& s : all)
        if (only.isEmpty() || s.name == only)
            s.show(gallery);
    return gallery.failed ? 1 : 0;
}
