#include "ModalAnswerer.h"
#include "RunFileFixture.h"
#include "TestMain.h"
#include "TestUtil.h"

// The device tables hold at most MaxDevices devices, the function list at most
// MaxFunctions functions: a definition file, an import or a run's own list of
// more is refused whole, and the user is told.

#include "app/MySettings.h"
#include "app/paths/PathSaver.h"
#include "channels/Channels.h"
#include "channels/DeviceProfile.h"
#include "devices/DevicesModule.h"
#include "devices/ModbusInterfaceModel.h"
#include "devices/SerialInputDevicesModel.h"
#include "lib/MessageCapture.h"
#include "lib/Units.h"
#include "runs/RunData.h"
#include "runs/RunDefinitionLists.h"
#include "tables/FunctionsModel.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QtTest>

#include <memory>

namespace {

constexpr int cap = ModbusInterfaceModel::MaxDevices;

struct DeviceTableKind_t
{
    const char* file;    // the table's file in the settings folder
    const char* root;    // its root element
    const char* tag;     // a device's element
    const char* item;    // one device, %1 its number
    const char* runList; // the run file's list of it
    int cap = ModbusInterfaceModel::MaxDevices;
};

const DeviceTableKind_t modbusKind = {"modbus.xml", "modbus", "interface",
                                      "<interface name=\"bus%1\" type=\"0\" serialPort=\"\"><function "
                                      "name=\"f%1\" functionCode=\"3\"/></interface>",
                                      "modbusSetup"};
// As an export writes them: every interface with its functions, each with its settings.
const DeviceTableKind_t modbusFullKind
    = {"modbus.xml", "modbus", "interface",
       "<interface name=\"bus%1\" type=\"1\" serialPort=\"\" tcpAddress=\"127.0.0.1\" tcpPort=\"502\">"
       "<function name=\"a%1\" functionCode=\"3\" address=\"0\" count=\"2\" slaveId=\"1\" interval=\"100\"/>"
       "<function name=\"b%1\" functionCode=\"3\" address=\"2\" count=\"2\" slaveId=\"1\" interval=\"100\"/>"
       "<function name=\"c%1\" functionCode=\"4\" address=\"4\" count=\"2\" slaveId=\"1\" interval=\"100\"/>"
       "<function name=\"d%1\" functionCode=\"4\" address=\"6\" count=\"2\" slaveId=\"1\" interval=\"100\"/>"
       "<function name=\"e%1\" functionCode=\"3\" address=\"8\" count=\"2\" slaveId=\"1\" interval=\"100\"/>"
       "<function name=\"f%1\" functionCode=\"3\" address=\"10\" count=\"2\" slaveId=\"1\" interval=\"100\"/>"
       "<function name=\"g%1\" functionCode=\"3\" address=\"12\" count=\"2\" slaveId=\"1\" interval=\"100\"/>"
       "<function name=\"h%1\" functionCode=\"3\" address=\"14\" count=\"2\" slaveId=\"1\" interval=\"100\"/>"
       "</interface>",
       "modbusSetup"};
const DeviceTableKind_t serialKind
    = {"serialInputDevices.xml", "serialInputDevices", "device",
       "<device name=\"dev%1\"><channel name=\"c%1\" command=\"T?\"/></device>", "serialInputDevicesSetup"};

const DeviceTableKind_t functionsKind
    = {"functions.xml",
       "functions",
       "function",
       "<function name=\"fn%1\" operator=\"=\" equation=\"\" shellScript=\"\" manufacturerLock=\"0\">"
       "<argument id=\"0\" type=\"constant\" value=\"1\" unitType=\"0\"/>"
       "<argument id=\"1\" type=\"null\" value=\"0\" unitType=\"0\"/></function>",
       "functionsSetup",
       FunctionsModel::MaxFunctions};

// Devices numbered from `first` on.
QString deviceList(const DeviceTableKind_t& kind, int count, int first = 0)
{
    QString text = QLatin1Char('<') + QLatin1String(kind.root) + QLatin1Char('>');
    for (int i = first; i < first + count; ++i)
        text += QString::fromLatin1(kind.item).arg(i);
    return text + QStringLiteral("</") + QLatin1String(kind.root) + QLatin1Char('>');
}

bool writeList(const QString& path, const QString& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text.toUtf8()) > 0;
}

std::unique_ptr<AbstractItemTableCommon> liveTable(const QString& kind)
{
    if (kind.startsWith(QLatin1String("modbus")))
        return std::make_unique<ModbusInterfaceModel>(false);
    return std::make_unique<SerialInputDevicesModel>(false);
}

} // namespace

class TestDeviceTableLimits : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestUtil::TemporaryHome> home;
    QString importAnswer;

    static const DeviceTableKind_t& kindOf(const QString& name)
    {
        if (name == QLatin1String("modbus, full"))
            return modbusFullKind;
        if (name == QLatin1String("functions"))
            return functionsKind;
        return name == QLatin1String("modbus") ? modbusKind : serialKind;
    }

private slots:
    void initTestCase()
    {
        home = std::make_unique<TestUtil::TemporaryHome>();
        Units::init();
        MySettings::instance();
        deviceProfile.setDeviceCode(1);
        channels.initChannels();
        DevicesModule::install();
        FunctionsModel::install();
        PathSaver::setFileDialogRunner([this](QFileDialog& dialog) {
            if (importAnswer.isEmpty())
                return int(QDialog::Rejected);
            dialog.setDirectory(QFileInfo(importAnswer).absolutePath());
            dialog.selectFile(QFileInfo(importAnswer).fileName());
            return int(QDialog::Accepted);
        });
    }

    void cleanupTestCase() { PathSaver::setFileDialogRunner({}); }

    void cleanup()
    {
        const QDir folder = MySettings::instance().settingsDir;
        for (const QString& name : folder.entryList({QStringLiteral("*.xml")}, QDir::Files))
            QFile::remove(folder.filePath(name));
    }

    // The definition file read at start-up: past the limit it is kept aside and the table starts empty.
    void definitionFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("count");
        QTest::newRow("Modbus, at the limit") << "modbus" << cap;
        QTest::newRow("Modbus, one more") << "modbus" << cap + 1;
        QTest::newRow("Modbus, 4000") << "modbus" << 4000;
        QTest::newRow("Modbus, 10000") << "modbus" << 10000;
        QTest::newRow("Modbus, 10000 of eight functions") << "modbus, full" << 10000;
        QTest::newRow("serial, at the limit") << "serial" << cap;
        QTest::newRow("serial, one more") << "serial" << cap + 1;
    }
    void definitionFile()
    {
        QFETCH(QString, kind);
        QFETCH(int, count);
        const DeviceTableKind_t& k = kindOf(kind);
        const QString path = MySettings::instance().settingsDir.filePath(QString::fromLatin1(k.file));
        QVERIFY(writeList(path, deviceList(k, count)));
        const auto table = liveTable(kind);
        MessageCapture boxes;
        QElapsedTimer clock;
        clock.start();
        table->loadFromFile();
        QVERIFY2(clock.elapsed() < TestUtil::hangBoundMs(20 * 1200), qPrintable(QString::number(clock.elapsed())));
        // A file past the cap is refused on the count of its entries, before its document is built.
        QCOMPARE(table->documentsBuilt() > 0, count <= cap);
        if (count <= cap) {
            QCOMPARE(table->rowCount(), count);
            QCOMPARE(boxes.count(), 0);
            return;
        }
        QCOMPARE(table->rowCount(), 0);
        QVERIFY(table->loadFailed());
        QCOMPARE(boxes.errorCount(), 1);
        const QString text = boxes.lastText();
        QVERIFY2(text.contains(QStringLiteral("it holds %1 entries (\"%2\"); a table holds at most %3")
                                   .arg(count)
                                   .arg(QLatin1String(k.tag))
                                   .arg(cap)),
                 qPrintable(text));
        QVERIFY2(text.contains(QDir::toNativeSeparators(table->brokenFileCopy())), qPrintable(text));
        QFile copy(table->brokenFileCopy());
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(copy.readAll()), deviceList(k, count));
        // The unchanged table does not write over the file.
        QVERIFY(!table->slot_saveToFile());
        QFile original(path);
        QVERIFY(original.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(original.readAll()), deviceList(k, count));
    }

    // An import that would take the table past the limit is refused before any question.
    void import_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("present");
        QTest::addColumn<int>("imported");
        QTest::newRow("Modbus, to the limit") << "modbus" << cap - 1 << 1;
        QTest::newRow("Modbus, past it") << "modbus" << cap - 1 << 2;
        QTest::newRow("Modbus, 4000 into none") << "modbus" << 0 << 4000;
        // Refused only after 5.7 s while the whole document was built first.
        QTest::newRow("Modbus, 10000 into none") << "modbus" << 0 << 10000;
        QTest::newRow("Modbus, 10000 of eight functions into none") << "modbus, full" << 0 << 10000;
        QTest::newRow("serial, past it") << "serial" << 1 << cap;
    }
    void import()
    {
        QFETCH(QString, kind);
        QFETCH(int, present);
        QFETCH(int, imported);
        const DeviceTableKind_t& k = kindOf(kind);
        const auto table = liveTable(kind);
        table->loadFromXml(deviceList(k, present), false);
        QCOMPARE(table->rowCount(), present);
        importAnswer = home->path() + QStringLiteral("/import.xml");
        // Other names than the present ones.
        QVERIFY(writeList(importAnswer, deviceList(k, imported, 10000)));
        MessageCapture boxes;
        const bool fits = present + imported <= cap;
        // Only an import that fits asks whether its devices may be connected.
        ModalAnswerer answers({[](QWidget* dialog) {
            if (auto* box = qobject_cast<QMessageBox*>(dialog))
                QMetaObject::invokeMethod(box->button(QMessageBox::Yes), "click", Qt::QueuedConnection);
        }});
        const int built = table->documentsBuilt();
        QElapsedTimer clock;
        clock.start();
        table->importFromFile();
        QVERIFY2(clock.elapsed() < TestUtil::hangBoundMs(20 * 1200), qPrintable(QString::number(clock.elapsed())));
        // Past the cap the import is refused on the count of its entries: no document is built.
        QCOMPARE(table->documentsBuilt() > built, fits);
        QCOMPARE(answers.pending(), fits ? 0 : 1);
        if (fits) {
            QCOMPARE(table->rowCount(), present + imported);
            QCOMPARE(boxes.count(), 0);
            return;
        }
        QCOMPARE(table->rowCount(), present);
        QCOMPARE(boxes.errorCount(), 1);
        QVERIFY2(boxes.lastText().startsWith(QStringLiteral("Nothing was imported: ")
                                             + QDir::toNativeSeparators(importAnswer)),
                 qPrintable(boxes.lastText()));
        QVERIFY2(boxes.lastText().contains(QStringLiteral("holds %1 entries").arg(imported)),
                 qPrintable(boxes.lastText()));
        QVERIFY2(boxes.lastText().contains(
                     QStringLiteral("and the table %1; a table holds at most %2.").arg(present).arg(cap)),
                 qPrintable(boxes.lastText()));
    }

    // A run's own copy of the list reads nothing past the limit.
    void runList_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("count");
        QTest::newRow("Modbus, at the limit") << "modbus" << cap;
        QTest::newRow("Modbus, one more") << "modbus" << cap + 1;
        QTest::newRow("serial, one more") << "serial" << cap + 1;
    }
    void runList()
    {
        QFETCH(QString, kind);
        QFETCH(int, count);
        const DeviceTableKind_t& k = kindOf(kind);
        MessageCapture boxes;
        std::unique_ptr<QObject> list(
            RunDefinitionLists::loader(QString::fromLatin1(k.runList))(deviceList(k, count), nullptr));
        auto* table = qobject_cast<AbstractItemTableCommon*>(list.get());
        QVERIFY(table);
        QCOMPARE(table->rowCount(), count <= cap ? count : 0);
        QCOMPARE(boxes.errorCount(), count <= cap ? 0 : 1);
    }

    // A run file holding more than a table may: 10000 Modbus interfaces took
    // 2.8 s and 718 MB and showed an empty list without a word, 10000 serial
    // devices 2.4 s, 10000 functions were loaded in full. The run loads; the
    // list is refused before its entries are built, as an import is, and the
    // box names the run file.
    void runFileList_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("count");
        QTest::newRow("Modbus, at the limit") << "modbus" << cap;
        QTest::newRow("Modbus, 10000") << "modbus" << 10000;
        QTest::newRow("Modbus, 10000 of eight functions") << "modbus, full" << 10000;
        QTest::newRow("serial, at the limit") << "serial" << cap;
        QTest::newRow("serial, 10000") << "serial" << 10000;
        QTest::newRow("functions, at the limit") << "functions" << int(FunctionsModel::MaxFunctions);
        QTest::newRow("functions, one more") << "functions" << FunctionsModel::MaxFunctions + 1;
        QTest::newRow("functions, 10000") << "functions" << 10000;
    }
    void runFileList()
    {
        QFETCH(QString, kind);
        QFETCH(int, count);
        const DeviceTableKind_t& k = kindOf(kind);
        const QString path = home->path() + QStringLiteral("/run.h5");
        {
            RunFileFixture fx(path);
            fx.writeMinimalRun();
            fx.writeText("/files", k.runList, deviceList(k, count).toUtf8());
            QVERIFY(fx.isValid());
        }
        RunData run(path);
        QVERIFY(!run.openFile());
        MessageCapture boxes;
        const TestUtil::PeakMemory peak;
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!run.loadAllRunData());
        QVERIFY2(clock.elapsed() < TestUtil::hangBoundMs(20 * 1200), qPrintable(QString::number(clock.elapsed())));
        auto* table = qobject_cast<AbstractItemTableCommon*>(run.getDefinitionList(QString::fromLatin1(k.runList)));
        QVERIFY(table);
        // The list past the cap is refused on the count of its entries, before a document of it is built.
        QCOMPARE(table->documentsBuilt() > 0, count <= k.cap);
        // The stored text stays with the run either way.
        QCOMPARE(run.getDefinitionText(QString::fromLatin1(k.runList)), deviceList(k, count));
        if (count <= k.cap) {
            QCOMPARE(table->rowCount(), count);
            QCOMPARE(boxes.count(), 0);
            return;
        }
        QVERIFY2(peak.growthKb() < 200 * 1024, qPrintable(QStringLiteral("%1 kB").arg(peak.growthKb())));
        QCOMPARE(table->rowCount(), 0);
        QCOMPARE(boxes.errorCount(), 1);
        const QString text = boxes.lastText();
        QVERIFY2(text.contains(path), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("it holds %1 entries (\"%2\"); a table holds at most %3")
                                   .arg(count)
                                   .arg(QLatin1String(k.tag))
                                   .arg(k.cap)),
                 qPrintable(text));
    }
};

VARNIX_TEST_MAIN(TestDeviceTableLimits)
#include "tst_devicetablelimits.moc"
