// The gallery of the components no screen opens: run offscreen with --out, it
// writes one picture per component, each one showing something (not a single
// flat colour, not a blank window).

#include "TestMain.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

class TstGallery : public QObject
{
    Q_OBJECT

    QTemporaryDir out;
    // The gallery program is expected in the same directory as this test's own binary.
    QString program() const { return QCoreApplication::applicationDirPath() + QStringLiteral("/varnix-gallery"); }

private slots:
    void initTestCase()
    {
        // A skip in initTestCase skips the picture rows too, so a build without the gallery target
        // does not count as a failure.
        if (!QFileInfo::exists(program()))
            QSKIP("build/varnix-gallery is missing: build that target first");
        QVERIFY(out.isValid());
        QProcess gallery;
        // setProcessEnvironment replaces the whole environment, so the copy keeps what the program
        // inherits and changes just the platform plugin, which lets it run without a display.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        gallery.setProcessEnvironment(env);
        // Error output of the program goes straight into the test's own, where it helps to explain
        // a missing picture.
        gallery.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        gallery.start(program(), {QStringLiteral("--out"), out.path()});
        // One run writes all the pictures, hence a limit of four minutes instead of the default 30
        // seconds. The wait also returns false when the program could not be started.
        QVERIFY2(gallery.waitForFinished(240000), "varnix-gallery did not finish");
        // The exit code means something only after a normal exit, so the status is compared first.
        QCOMPARE(gallery.exitStatus(), QProcess::NormalExit);
        QCOMPARE(gallery.exitCode(), 0);
    }

    void picture_data()
    {
        QTest::addColumn<QString>("name");
        // Each name is the stem of a file: "pid_tuning" stands for pid_tuning.png. With one row
        // per name, a bad picture fails alone and the others are still checked. A component that
        // is not listed here is not checked at all.
        for (const char* name : {"result_screen",
                                 "result_screen_number",
                                 "result_screen_indicator",
                                 "result_screen_bar",
                                 "result_screen_gauge",
                                 "result_screen_gauge_engine_speed",
                                 "result_screen_gauge_road_speed",
                                 "result_screen_input_button",
                                 "result_screen_input_slider",
                                 "result_screen_input_spin_box",
                                 "result_screen_command_button",
                                 "result_screen_image",
                                 "result_screen_obd_view",
                                 "desktop_plot_axis",
                                 "result_screen_page",
                                 "output_tile",
                                 "output_tiles",
                                 "output_tile_setup",
                                 "io_tiles",
                                 "remote_value",
                                 "rc_pulse_wizard",
                                 "inertia_calculator",
                                 "sensor_wizard",
                                 "sensor_wizard_characteristic",
                                 "sensor_wizard_pt100",
                                 "input_channel_list",
                                 "uds_channel_list",
                                 "can_input_list",
                                 "can_output_editor",
                                 "traffic_analyser",
                                 "trouble_codes",
                                 "access_control",
                                 "equivalent_mass",
                                 "roller_loss_model_wizard",
                                 "knock_noise_wizard",
                                 "falling_mass_calibration",
                                 "hard_braking_calibration",
                                 "loss_model_editor",
                                 "pid_tuning",
                                 "brake_feed_forward",
                                 "brake_feed_forward_setup"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    void picture()
    {
        QFETCH(QString, name);
        const QString path = QDir(out.path()).filePath(name + QStringLiteral(".png"));
        // The size is 0 for a missing file as well as for an empty one, so this catches both and
        // prints the path.
        QVERIFY2(QFileInfo(path).size() > 0, qPrintable(path));
        const QImage image(path);
        // The image is null when the file cannot be decoded.
        QVERIFY(!image.isNull());
        QVERIFY(image.width() > 40 && image.height() > 20);
        // A laid-out component has text, frames and controls: many colours.
        QSet<QRgb> colours;
        // Every second pixel in both directions is enough, a quarter of the picture: 200 by 100
        // pixels take 5000 reads.
        for (int y = 0; y < image.height(); y += 2)
            for (int x = 0; x < image.width(); x += 2)
                colours.insert(image.pixel(x, y));
        // At least five different colours are needed; a flat fill gives one, and a fill with a
        // plain border two.
        QVERIFY2(colours.size() > 4, qPrintable(QStringLiteral("%1: %2 colours").arg(name).arg(colours.size())));
    }
};

VARNIX_TEST_MAIN(TstGallery)
#include "tst_gallery.moc"
