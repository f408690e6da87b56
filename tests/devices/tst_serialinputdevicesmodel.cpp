/*
 * Checks the table of serial input devices at three levels: as a live model, as the copy stored
 * with a run, and through its two edit dialogs. The model tests load XML text and follow a reading
 * by its 16-bit id, which holds the device row in the high byte and the channel index in the low
 * byte. The run tests sort recorded frames by that id into one time and value list per channel.
 * The dialog tests drive real widgets against a pty pair, where the test plays the instrument at
 * the far end. The setup in initTestCase must come before them all, since they share its settings
 * store and units.
 */
#include "TestMain.h"
#include "RecalcRunWriter.h"
#include "SerialPtyPair.h"
#include "TestUtil.h"

#include "app/MySettings.h"
#include "channels/ChannelSetup.h"
#include "channels/Channels.h"
#include "channels/DeviceProfile.h"
#include "devices/DevicesModule.h"
#include "devices/SerialCommLog.h"
#include "devices/SerialInputChannel.h"
#include "devices/SerialInputChannelDialog.h"
#include "devices/SerialInputDevice.h"
#include "devices/SerialInputDeviceDialog.h"
#include "devices/SerialInputDevicesModel.h"
#include "lib/MessageCapture.h"
#include "lib/Quantity.h"
#include "lib/Units.h"
#include "runs/RunData.h"
#include "runs/RunDefinitionLists.h"
#include "runs/RunFrames.h"
#include "runs/VectorChannel.h"
#include "tables/ParameterEditorManager.h"
#include "widgets/numbers/UnitComboBox.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

// Device a sets its line parameters and device b leaves them out, so b shows the defaults. Both
// have a channel T, which makes the name clash that live and recorded tables treat differently.
// Only the first channel carries a variableSetup, so a search by quantity has one match among
// three channels.
const char* const twoDevices = "<serialInputDevices>"
                               "<device name=\"a\" baudrate=\"19200\" dataBits=\"7\" parity=\"2\" stopBits=\"3\">"
                               "<channel name=\"T\" command=\"T?\"><variableSetup unitType=\"9\"/></channel>"
                               "<channel name=\"H\" command=\"H?\"/></device>"
                               "<device name=\"b\"><channel name=\"T\" command=\"T?\"/></device>"
                               "</serialInputDevices>";

// Builds the list through the loader registered for run files, the path a loaded run takes, and
// not by calling the constructor. The caller owns the result. It is null when the loader returns
// nothing, as it does for a foreign root element.
std::unique_ptr<SerialInputDevicesModel> recordedDevices(const QString& text)
{
    QObject* list = RunDefinitionLists::loader(QStringLiteral("serialInputDevicesSetup"))(text, nullptr);
    return std::unique_ptr<SerialInputDevicesModel>(qobject_cast<SerialInputDevicesModel*>(list));
}

// Whether the log shows `answer` received after the last time `command` was sent.
bool answeredAfter(const SerialCommLog* log, const char* command, const char* answer)
{
    // The log marks a sent line with a left arrow and a received one with a right arrow. The first
    // loop keeps the index of the last matching send, so an answer to an earlier sending of the
    // same command does not count. With the lines "sent H?", "received OK", "sent H?" the index
    // ends at 2 and the result is false until another answer arrives.
    const QStringList lines = log->toPlainText().split(QLatin1Char('\n'));
    qsizetype sent = -1;
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (lines.at(i).contains(QStringLiteral("\u2190 ")) && lines.at(i).contains(QLatin1String(command)))
            sent = i;
    for (qsizetype i = sent + 1; sent >= 0 && i < lines.size(); ++i)
        if (lines.at(i).contains(QStringLiteral("\u2192 ")) && lines.at(i).contains(QLatin1String(answer)))
            return true;
    return false;
}

// The labels of the rows of a form, "----" for a separator or a spanning widget.
QStringList formLabels(QFormLayout* form)
{
    // Builds one entry per row, so that a single comparison checks both the order and the number
    // of rows. A spanning button gives its text, any other spanning widget the dashes, and a row
    // with neither a QLabel nor a spanning widget gives "(row)".
    QStringList rows;
    for (int i = 0; i < form->rowCount(); ++i) {
        QLayoutItem* label = form->itemAt(i, QFormLayout::LabelRole);
        if (label && qobject_cast<QLabel*>(label->widget()))
            rows.append(qobject_cast<QLabel*>(label->widget())->text());
        else if (QLayoutItem* span = form->itemAt(i, QFormLayout::SpanningRole); span && span->widget())
            rows.append(qobject_cast<QPushButton*>(span->widget()) ? qobject_cast<QPushButton*>(span->widget())->text()
                                                                   : QStringLiteral("----"));
        else
            rows.append(QStringLiteral("(row)"));
    }
    return rows;
}

} // namespace

// QtTest runs initTestCase once and then the other private slots in the order they are declared.
class TestSerialInputDevicesModel : public QObject
{
    Q_OBJECT

private:
    // Held by the test object and not by initTestCase, so the temporary home outlasts every test
    // that writes settings.
    std::unique_ptr<TestUtil::TemporaryHome> home;

private slots:
    void initTestCase()
    {
        // The home must be in place before MySettings::instance() first creates the store, or the
        // store would open in the real home directory.
        home = std::make_unique<TestUtil::TemporaryHome>();
        Units::init();
        MySettings::instance();
        deviceProfile.setDeviceCode(1);
        channels.initChannels();
        DevicesModule::install();
    }

    void liveTableNamesAndLookups()
    {
        SerialInputDevicesModel table(false);
        QCOMPARE(table.rowCount(), 0);
        // An empty table answers lookups with null or an empty list.
        QVERIFY(!table.channelByKey(QStringLiteral("S_T")));
        QVERIFY(table.allChannels().isEmpty());
        QVERIFY(table.childChannelNames().isEmpty());

        table.loadFromXml(QString::fromLatin1(twoDevices), false);
        QCOMPARE(table.rowCount(), 2);
        // Live channel names must be unique over all devices because lookups use them as keys, so
        // the T of device b becomes "T 1".
        QCOMPARE(table.childChannelNames(), (QStringList{"T", "H", "T 1"}));
        QCOMPARE(table.data(table.index(0, 0), Qt::DisplayRole).toString(), QStringLiteral("a"));
        QCOMPARE(table.data(table.index(0, 1), Qt::DisplayRole).toString(), QString());
        // The text joins baud rate, data bits, parity and stop bits. Parity 2 is even and stop
        // bits 3 means one and a half, as in the QSerialPort enums, which gives 19200-7-E-1.5.
        QCOMPARE(table.data(table.index(0, 2), Qt::DisplayRole).toString(), QStringLiteral("19200-7-E-1.5"));
        QCOMPARE(table.data(table.index(1, 2), Qt::EditRole).toString(), QStringLiteral("9600-8-N-1"));
        QVERIFY(table.data(table.index(0, 0), Qt::ToolTipRole).isNull());
        QVERIFY(table.data(table.index(0, 3), Qt::DisplayRole).isNull());
        QCOMPARE(table.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Serial port"));
        // The key is "S_" followed by the unique name, so "S_T 1" leads to device b and not to the
        // first T.
        QCOMPARE(table.channelByKey(QStringLiteral("S_T 1")), table.items.at(1)->channels.at(0));
        QCOMPARE(table.allChannels().size(), 3);
        QCOMPARE(table.channelsOfType(QuantityTemperature).size(), 1);
        QCOMPARE(table.channelCount(), 3);
        // In service, but without a port nothing opens.
        QVERIFY(!table.items.at(0)->isRemoved());
        QVERIFY(!table.items.at(0)->serialPortObject());

        // Saved and read back: every attribute is written.
        const QString saved = table.saveToXml();
        // Neither device sets this time, so the default of 0.1 is written out too. It has 17
        // significant digits, enough for a double to read back exactly.
        QVERIFY(saved.contains(QLatin1String("dataResponseWaitTime=\"0.10000000000000001\"")));
        SerialInputDevicesModel reread(true);
        reread.loadFromXml(saved, false);
        QCOMPARE(reread.childChannelNames(), table.childChannelNames());

        // Live ids: row × 256 + channel index, from the sending device only.
        QSignalSpy ids(&table, &SerialInputDevicesModel::signal_newData);
        connect(table.items.at(1), &SerialInputDevice::signal_newData, &table,
                &SerialInputDevicesModel::slot_newDeviceData);
        emit table.items.at(1)->signal_newData(2.5, 3, 1234);
        table.slot_newDeviceData(1.0, 0, 0); // no sender
        // The direct call has no sender to take a row from and so adds no signal. Device b is row
        // 1 and the index is 3, so the id is 1 × 256 + 3 = 0x0103, and the time passes through
        // unchanged.
        QCOMPARE(ids.size(), 1);
        QCOMPARE(ids.at(0).at(1).value<quint16>(), quint16(0x0103));
        QCOMPARE(ids.at(0).at(2).toLongLong(), 1234);
    }

    void programWideLookupsThroughTheRegistry()
    {
        // This table is shared by the whole program, so the test empties it again at the end. The
        // lookups go through the channel registry and must follow each change in the table.
        SerialInputDevicesModel* table = SerialInputDevicesModel::programWide();
        table->loadFromXml(QString::fromLatin1(twoDevices), false);
        UserChannelTable_t& lookups = Channels::userChannelTable(UserChannelKind::SerialDevices);
        QCOMPARE(lookups.channelByKey(QStringLiteral("S_H")), table->items.at(0)->channels.at(1));
        QCOMPARE(lookups.allChannels().size(), 3);
        // A type of -1 matches channels of every quantity.
        QCOMPARE(lookups.channelsOfType(-1).size(), 3);
        table->deleteItems({0, 1}, nullptr);
        QCOMPARE(lookups.allChannels().size(), 0);
    }

    void recordsByRowAndChannel()
    {
        auto list = recordedDevices(QString::fromLatin1(twoDevices));
        QVERIFY(list);
        QVERIFY(list->isAnalyzeMode());
        // A run's copy keeps the names as recorded.
        QCOMPARE(list->childChannelNames(), (QStringList{"T", "H", "T"}));
        // Each record is a value, an id and a time in milliseconds. 0x0001 is row 0, channel 1,
        // the H of device a, and 0x0100 is the T of device b. 0x0002 names a third channel that
        // device a lacks and 0x0200 a third device, so both are dropped.
        const QList<channelFrame_t> records
            = {{1.0, 0x0001, 1500}, {2.0, 0x0100, 2000}, {3.0, 0x0002, 2100}, {4.0, 0x0200, 2200}, {5.0, 0x0001, 2500}};
        QList<QList<QList<double>>> times;
        QList<QList<QList<double>>> values;
        // The results are nested by device and then by channel, with times in seconds: H gets 1.0
        // at 1.5 s and 5.0 at 2.5 s. A channel without records keeps an empty list, so the indexes
        // still match the devices.
        list->vectorsFromFrames(records, times, values);
        QCOMPARE(times.size(), 2);
        QCOMPARE(times.at(0).size(), 2);
        QCOMPARE(times.at(1).size(), 1);
        QVERIFY(times.at(0).at(0).isEmpty());
        QCOMPARE(times.at(0).at(1), (QList<double>{1.5, 2.5}));
        QCOMPARE(values.at(0).at(1), (QList<double>{1.0, 5.0}));
        QCOMPARE(values.at(1).at(0), (QList<double>{2.0}));

        RunFrames frames;
        frames.serialInputChannel = records;
        // The same data as a flat list, counted through the devices in order: 0 is T of a, 1 is H
        // of a and 2 is T of b. An index past the end gives null.
        const QList<RunRawSeries_t> series = list->buildRunVectors(frames);
        QCOMPARE(series.size(), 3);
        QCOMPARE(series.at(1).values, (QList<double>{1.0, 5.0}));
        QCOMPARE(list->runChannelCount(), 3);
        QCOMPARE(list->runChannelAt(2), list->items.at(1)->channels.at(0));
        QVERIFY(!list->runChannelAt(3));

        // One device: a record for device row 1 goes nowhere.
        auto one = recordedDevices(QStringLiteral("<serialInputDevices><device name=\"x\"><channel name=\"c\"/>"
                                                  "<channel name=\"d\"/><channel name=\"e\"/></device>"
                                                  "</serialInputDevices>"));
        // The lists still hold two devices from the call above, so a size of 1 shows that they are
        // replaced and not appended to. Channel 2 does exist in device 0, so a reader that looked
        // at the low byte alone would file the value there.
        one->vectorsFromFrames({{9.0, 0x0102, 10}}, times, values);
        QCOMPARE(times.size(), 1);
        for (const QList<double>& list : times.at(0))
            QVERIFY(list.isEmpty());
        QVERIFY(
            !RunDefinitionLists::loader(QStringLiteral("serialInputDevicesSetup"))(QStringLiteral("<x/>"), nullptr));
    }

    void runBuildsSerialVectors()
    {
        QTemporaryDir dir;
        RecalcTestSchema schema;
        MySettings::instance().setValue(QStringLiteral("UserSetting/spinBox_settings_resampleFrequency"), 2);
        RecalcRunSpec_t spec;
        spec.runLength = 2.5;
        // Adds the device setup and its frames to the run file before it is loaded. Both frames
        // have the id 0x0100, so only one of the three channels has data.
        spec.extra = [](RunFileFixture& f) {
            f.writeText("/files", "serialInputDevicesSetup", QByteArray(twoDevices));
            const QList<channelFrame_t> records = {{1.0, 0x0100, 500}, {3.0, 0x0100, 2000}};
            f.writeFrames("serialInputChannel", records, 2, 0);
        };
        auto run = RecalcRunWriter::writeAndLoad(dir.filePath(QStringLiteral("serial.h5")), spec);
        QVERIFY(run);
        MessageCapture boxes;
        QCOMPARE(run->recalculate(false), 0);
        VectorChannel* channel = run->getVectorChannel(103, 0);
        QVERIFY(channel);
        // Channels without readings get no vector, so nothing follows index 0.
        QVERIFY(!run->getVectorChannel(103, 1));
        QVERIFY(channel->setup->key.startsWith(QLatin1String("S_T_")));
    }

    // ---- editors -------------------------------------------------------------------

    void deviceDialogRowsAndCopyLetsGoOfThePort()
    {
        if (!SerialPtyPair::socatAvailable())
            VARNIX_MISSING_TOOL("socat is not installed (scripts/install-deps.sh installs it)");
        SerialPtyPair pair;
        QVERIFY(pair.isValid());
        // The dialog works directly on the object it is given, which is why a wait time changed
        // here later on takes effect while the dialog is open.
        SerialInputDevice copy;
        copy.serialPort = pair.devicePath();
        copy.initCommands = QStringLiteral("INIT");
        copy.initResponseWaitTime = 0.05;
        SerialInputDeviceDialog dialog(nullptr, &copy);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Serial Input Device"));
        QCOMPARE(dialog.size(), QSize(1000, 700));
        QCOMPARE(formLabels(dialog.editorManager->formLayout),
                 (QStringList{"Name",
                              "----",
                              "Serial port",
                              "Baudrate",
                              "Data bits",
                              "Parity",
                              "Stop bits",
                              "Flow control",
                              "Init commands",
                              "Init response wait time",
                              "Data response wait time",
                              "New line type",
                              "Remove reply spaces",
                              "Remove reply echo",
                              "Command format",
                              "Reply format",
                              "----",
                              "Run device initialization",
                              "(row)",
                              "----"}));
        dialog.show();
        dialog.initButton()->click();
        // The number is the count of bytes to wait for: four letters plus the carriage return that
        // ends each command by default.
        QCOMPARE(pair.readAtInstrument(5), QByteArray("INIT\r"));
        // The device reads its reply once the wait is over: long enough for the
        // answer to get through the pty relay on a busy machine.
        copy.initResponseWaitTime = 3.0;
        dialog.customCommandEditor()->setText(QStringLiteral("HELLO"));
        dialog.customCommandButton()->click();
        QCOMPARE(pair.readAtInstrument(6), QByteArray("HELLO\r"));
        pair.answer("OK\r");
        // The log shows a received carriage return as the visible symbol U+240D. The 8 s limit
        // leaves room for the 3 s wait set above.
        QTRY_VERIFY_WITH_TIMEOUT(dialog.trafficLog()->toPlainText().contains(QStringLiteral("OK\u240D")), 8000);
        QVERIFY(copy.serialPortObject() && copy.serialPortObject()->isOpen());
        dialog.reject();
        QVERIFY(!copy.serialPortObject());

        // The port is free again for the device in service.
        SerialInputDevice live;
        live.serialPort = pair.devicePath();
        live.slot_deviceInit();
        QVERIFY(live.serialPortObject()->isOpen());
    }

    void editCancelLeavesTheLiveDeviceAlone()
    {
        SerialInputDevicesModel table(false);
        table.loadFromXml(QStringLiteral("<serialInputDevices><device name=\"d\" baudrate=\"4800\"/>"
                                         "</serialInputDevices>"),
                          false);
        // The pointer is kept over both edits, so the checks below read the object in service
        // itself.
        SerialInputDevice* live = table.items.at(0);
        // A dialog is modal: answer it from the event loop once it shows.
        QTimer::singleShot(100, [] {
            auto* dialog = qobject_cast<SerialInputDeviceDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            dialog->initButton()->click();
            // Relies on the baud rate being the first spin box that the dialog creates.
            dialog->findChildren<QSpinBox*>().first()->setValue(115200);
            dialog->buttonBox->button(QDialogButtonBox::Cancel)->click();
        });
        // editItem blocks until the dialog closes, so the timer must be started first. It returns
        // true after Cancel as well, so only the device and the undo stack tell whether anything
        // changed.
        QVERIFY(table.editItem(0, false));
        QCOMPARE(live->baudrate, 4800);
        QCOMPARE(table.undoStack.count(), 0);

        QTimer::singleShot(100, [] {
            auto* dialog = qobject_cast<SerialInputDeviceDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            dialog->findChildren<QSpinBox*>().first()->setValue(115200);
            dialog->buttonBox->button(QDialogButtonBox::Ok)->click();
        });
        QVERIFY(table.editItem(0, false));
        // OK changes the live object in place, so the earlier pointer sees the new rate, and a
        // single undo step brings 4800 back.
        QCOMPARE(live->baudrate, 115200);
        table.undoStack.undo();
        QCOMPARE(live->baudrate, 4800);
    }

    void channelDialog()
    {
        if (!SerialPtyPair::socatAvailable())
            VARNIX_MISSING_TOOL("socat is not installed (scripts/install-deps.sh installs it)");
        SerialPtyPair pair;
        QVERIFY(pair.isValid());
        SerialInputDevice device;
        device.serialPort = pair.devicePath();
        device.dataResponseWaitTime = 0.05;
        // Opens the port first, since the channel dialog sends its test command through this
        // device.
        device.slot_deviceInit();
        SerialInputChannel channel;
        channel.setName(QStringLiteral("T"));
        SerialInputChannelDialog dialog(nullptr, &channel, &device);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Serial Input Channel"));
        QCOMPARE(dialog.size(), QSize(1000, 700));

        // An empty command sends only the line end.
        dialog.testButton()->click();
        QCOMPARE(pair.readAtInstrument(1), QByteArray("\r"));

        // A new quantity in the channel setup must reach both the unit editor and the channel's
        // input unit, or readings would be converted with a unit of the old quantity.
        channel.setup->slot_setQuantity(QuantityTemperature);
        QCOMPARE(dialog.inputUnitEditor()->getQuantity(), QuantityTemperature);
        QCOMPARE(channel.inputUnit->quantity, QuantityTemperature);

        MessageCapture boxes;
        dialog.multiplierEditor()->setValue(0.0);
        dialog.dividerEditor()->setValue(0.0);
        dialog.show();
        // The spy is set up before the first click on OK, so a final count of 1 also proves that
        // the refused attempt did not accept the dialog.
        QSignalSpy accepted(&dialog, &QDialog::accepted);
        dialog.buttonBox->button(QDialogButtonBox::Ok)->click();
        // Both zeros are reported on one click, multiplier first, and the dialog stays open for
        // correction.
        QCOMPARE(boxes.count(), 2);
        QCOMPARE(boxes.messages().at(0).text, QStringLiteral("Multiplier is set to '0'. Did you mean '1'?"));
        QCOMPARE(boxes.messages().at(1).text, QStringLiteral("Divider can't be set to '0'. Did you mean '1'?"));
        QVERIFY(dialog.isVisible());
        dialog.multiplierEditor()->setValue(1.0);
        dialog.dividerEditor()->setValue(2.0);
        dialog.buttonBox->button(QDialogButtonBox::Ok)->click();
        QCOMPARE(accepted.size(), 1);
        QCOMPARE(channel.divider, 2.0);
    }

    // Pictures of both editors talking to an instrument over a pty pair (to
    // $VARNIX_SCREENSHOT_DIR for a look by eye): the traffic logs show the
    // answers, taken once they have arrived.
    void pictures()
    {
        if (!SerialPtyPair::socatAvailable())
            VARNIX_MISSING_TOOL("socat is not installed (scripts/install-deps.sh installs it)");
        SerialPtyPair pair;
        QVERIFY(pair.isValid());
        SerialInputDevice device;
        device.name = QStringLiteral("Humidity meter");
        device.serialPort = pair.devicePath();
        // The line break separates two commands, which are sent and answered in turn.
        device.initCommands = QStringLiteral("*RST\nUNIT C");
        device.initResponseWaitTime = 0.2;
        auto* channel = new SerialInputChannel();
        channel->setName(QStringLiteral("Humidity"));
        channel->command = QStringLiteral("H?");
        // From the answer "H=41.5;T=21.0" the group captures 41.5.
        channel->regex = QStringLiteral("H=([0-9.]+)");
        device.channels.append(channel);
        // Plays the instrument. It runs only while events are processed, so the checks below wait
        // with QTRY and do not read the log at once. The instrument is also the context object,
        // which ends the connection with the pair that the lambda refers to.
        QObject::connect(&pair.instrument(), &QIODevice::readyRead, &pair.instrument(), [&pair] {
            const QByteArray asked = pair.instrument().readAll();
            if (asked.contains("H?"))
                pair.answer("H=41.5;T=21.0\r\n");
            else
                pair.answer("OK\r\n");
        });
        {
            SerialInputDeviceDialog dialog(nullptr, &device);
            dialog.move(0, 0);
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            dialog.initButton()->click();
            // Waits for the last init command. The one before it was sent earlier, so it needs no
            // wait of its own.
            QTRY_VERIFY_WITH_TIMEOUT(answeredAfter(dialog.trafficLog(), "UNIT C", "OK"), 8000);
            QVERIFY(answeredAfter(dialog.trafficLog(), "*RST", "OK"));
            dialog.customCommandEditor()->setText(QStringLiteral("ID?"));
            dialog.customCommandButton()->click();
            QTRY_VERIFY_WITH_TIMEOUT(answeredAfter(dialog.trafficLog(), "ID?", "OK"), 8000);
            VARNIX_VERIFY_SCREENSHOT(QStringLiteral("serialinputdevicedialog"), &dialog);
        }
        {
            // Initializes the device anew so that its port is open for the channel dialog, which
            // uses the same device.
            device.slot_deviceInit();
            SerialInputChannelDialog dialog(nullptr, channel, &device);
            dialog.move(0, 0);
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            dialog.testButton()->click();
            QTRY_VERIFY_WITH_TIMEOUT(answeredAfter(dialog.trafficLog(), "H?", "H=41.5;T=21.0"), 8000);
            VARNIX_VERIFY_SCREENSHOT(QStringLiteral("serialinputchanneldialog"), &dialog);
        }
    }
};

// The class is declared in a .cpp file, so the moc output for its Q_OBJECT has to be included
// below it.
VARNIX_TEST_MAIN(TestSerialInputDevicesModel)

#include "tst_serialinputdevicesmodel.moc"
