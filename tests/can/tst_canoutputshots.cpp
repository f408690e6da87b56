#include "TestMain.h"
#include "TestUtil.h"

#include "app/MySettings.h"
#include "can/CanOutputChannel.h"
#include "can/CanOutputChannelDialog.h"
#include "can/DTCDialog.h"
#include "channels/Channels.h"
#include "channels/RunChannel.h"
#include "functions/Argument.h"
#include "functions/FunctionsModule.h"
#include "lib/Units.h"

#include <QDir>
#include <QProcess>
#include <QtTest>

#include <memory>

// Pictures of the CAN output editor and the trouble-code dialog, for a look by
// eye under Xvfb. Runs only with VARNIX_SCREENSHOT_DIR set, e.g.
//   VARNIX_SCREENSHOT_DIR=/tmp/shots xvfb-run -a -s "-screen 0 1600x1000x24" tests_can tst_canoutputshots
class TestCanOutputShots : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestUtil::TemporaryHome> home;

    static void screen(QWidget& window, const QString& name)
    {
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::qWait(300);
        const QDir out(qEnvironmentVariable("VARNIX_SCREENSHOT_DIR"));
        QProcess::execute(QStringLiteral("import"),
                          {QStringLiteral("-window"), QStringLiteral("root"), out.filePath(name)});
        window.grab().save(out.filePath(QStringLiteral("widget-") + name));
    }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("VARNIX_SCREENSHOT_DIR"))
            QSKIP("pictures only on request (VARNIX_SCREENSHOT_DIR)");
        home = std::make_unique<TestUtil::TemporaryHome>();
        Units::init();
        MySettings::instance();
        channels.initChannels();
        FunctionsModule::install();
        QVERIFY(QDir(qEnvironmentVariable("VARNIX_SCREENSHOT_DIR")).mkpath("."));
    }

    void canOutputOnChannel()
    {
        RunChannel source(0, QStringLiteral("rpm"), 0, QStringLiteral("Engine speed"), QuantityTemperature);
        CanOutputChannel channel;
        channel.argument->quantity = QuantityTemperature;
        channel.argument->setChannelSource(&source, false);
        channel.outputUnit = Units::getUnit(QuantityTemperature, QStringLiteral("K"));
        channel.fallback = {293.15, Units::defaultUnit(QuantityTemperature)};
        channel.bitCount = 16;
        channel.byteOffset = 2;
        channel.comment = QStringLiteral("coolant to gauge");
        CanOutputChannelDialog dialog(nullptr, &channel);
        screen(dialog, QStringLiteral("canoutput.png"));
    }

    void troubleCodes()
    {
        DTCDialog dialog({"P0301", "C0035", "U0100", "P030", "X1234"}, nullptr);
        screen(dialog, QStringLiteral("dtc.png"));
    }
};

VARNIX_TEST_MAIN(TestCanOutputShots)
#include "tst_canoutputshots.moc"
