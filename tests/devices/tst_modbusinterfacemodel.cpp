/*
 * Tests how a table of Modbus interfaces, read from XML text, serves live values, recorded runs
 * and key lookups. One number per function ties these together: the interface row times 256 plus
 * the function's index. buildRunVectors takes it apart to sort recorded frames into series, and
 * slot_newInterfaceData puts it together for values arriving live. The XML comes mostly from
 * modbusTableText. Some tests load it as a run's copy, some fill a table directly, and one borrows
 * the process-wide table and has to leave it empty again.
 */
#include "TestMain.h"
#include "RecalcRunWriter.h"

#include "app/MySettings.h"
#include "channels/ChannelSetup.h"
#include "channels/Channels.h"
#include "channels/DeviceProfile.h"
#include "channels/UserChannelTable.h"
#include "devices/DevicesModule.h"
#include "devices/ModbusFunction.h"
#include "devices/ModbusInterface.h"
#include "devices/ModbusInterfaceModel.h"
#include "lib/MessageCapture.h"
#include "lib/Units.h"
#include "runs/RunData.h"
#include "runs/RunDefinitionLists.h"
#include "runs/RunFrames.h"
#include "runs/VectorChannel.h"

#include <QDomDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <memory>

namespace {

// Interfaces "bus0", "bus1", ... without a link, each with the given number of
// functions "i<interface>f<function>" (quantity 9 for function 0).
QString modbusTableText(const QList<int>& functionCounts)
{
    // For {2, 1} the text holds bus0 with i0f0 and i0f1, then bus1 with i1f0. Only function 0 gets
    // unit type 9, so a search for that type finds one function in each interface that has
    // functions.
    QString text = QStringLiteral("<modbus>");
    for (int i = 0; i < functionCounts.size(); ++i) {
        text += QStringLiteral("<interface name=\"bus%1\" type=\"0\" serialPort=\"\">").arg(i);
        for (int f = 0; f < functionCounts.at(i); ++f)
            text += QStringLiteral("<function name=\"i%1f%2\" functionCode=\"3\"><variableSetup unitType=\"%3\"/>"
                                   "</function>")
                        .arg(i)
                        .arg(f)
                        .arg(f == 0 ? 9 : 0);
        text += QStringLiteral("</interface>");
    }
    return text + QStringLiteral("</modbus>");
}

// The caller owns the returned table. qobject_cast passes a null list through, so text the loader
// refuses ends as an empty pointer; check the result before using it.
std::unique_ptr<ModbusInterfaceModel> runTable(const QList<int>& functionCounts)
{
    QObject* list = RunDefinitionLists::loader(QStringLiteral("modbusSetup"))(modbusTableText(functionCounts), nullptr);
    return std::unique_ptr<ModbusInterfaceModel>(qobject_cast<ModbusInterfaceModel*>(list));
}

// Keeps the order of the list, so a comparison of the keys also checks the order of the functions.
QStringList keysOf(const QList<ModbusFunction*>& functions)
{
    QStringList keys;
    for (const ModbusFunction* function : functions)
        keys.append(function->setup->key);
    return keys;
}

} // namespace

// Qt Test runs initTestCase once before the other slots, and recordsToSeries once per row of
// recordsToSeries_data.
class TestModbusInterfaceModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        Units::init();
        deviceProfile.setDeviceCode(1);
        channels.initChannels();
        DevicesModule::install();
    }

    // The times column holds one list per function, with the functions of bus0 before those of
    // bus1: {2, 2} needs four lists, and a function without records needs an empty one.
    void recordsToSeries_data()
    {
        QTest::addColumn<QList<int>>("functions");
        QTest::addColumn<QList<int>>("ids");
        QTest::addColumn<QList<quint32>>("stamps");
        QTest::addColumn<QList<QList<double>>>("times"); // per function, interfaces in turn

        // 1 is function 1 of bus0 and 256 = 1 * 256 + 0 is function 0 of bus1. Stamps are
        // milliseconds and times are seconds, so 1000 and 3000 land in the second list as 1.0 and
        // 3.0.
        QTest::newRow("ids 1, 256, 1") << QList<int>{2, 2} << QList<int>{1, 256, 1} << QList<quint32>{1000, 1500, 3000}
                                       << QList<QList<double>>{{}, {1.0, 3.0}, {1.5}, {}};
        // 517 = 2 * 256 + 5 points at a third interface, but the table has two. 3 is a fourth
        // function of bus0, which has three, and 258 a third one of bus1, which has two. Only
        // identifier 2 finds its function, with 3 ms as 0.003 s.
        QTest::newRow("517 and a missing function skipped")
            << QList<int>{3, 2} << QList<int>{517, 3, 2, 258} << QList<quint32>{1, 2, 3, 4}
            << QList<QList<double>>{{}, {}, {0.003}, {}, {}};
        // 0x80000000 is 2147483648 ms. Taken through a signed 32-bit number it would turn
        // negative.
        QTest::newRow("top-bit timestamp")
            << QList<int>{1} << QList<int>{0} << QList<quint32>{0x80000000u} << QList<QList<double>>{{2147483.648}};
        QTest::newRow("stored order and duplicates kept")
            << QList<int>{1} << QList<int>{0, 0, 0} << QList<quint32>{3000, 1000, 1000}
            << QList<QList<double>>{{3.0, 1.0, 1.0}};
    }

    void recordsToSeries()
    {
        QFETCH(QList<int>, functions);
        QFETCH(QList<int>, ids);
        QFETCH(QList<quint32>, stamps);
        QFETCH(QList<QList<double>>, times);
        auto table = runTable(functions);
        QVERIFY(table);
        RunFrames frames;
        // Record i carries the value 10 * (i + 1), so a value found in a series tells which record
        // it came from.
        for (int i = 0; i < ids.size(); ++i)
            frames.modbus.append(channelFrame_t{10.0 * (i + 1), quint16(ids.at(i)), stamps.at(i)});
        const QList<RunRawSeries_t> series = table->buildRunVectors(frames);
        // A function without records still gets its empty series. That keeps the position in the
        // result equal to the running number of the function.
        QCOMPARE(series.size(), times.size());
        QCOMPARE(table->runChannelCount(), int(times.size()));
        for (int c = 0; c < series.size(); ++c) {
            QCOMPARE(series.at(c).times, times.at(c));
            QCOMPARE(series.at(c).values.size(), times.at(c).size());
        }
        // The values travel with their records.
        if (QTest::currentDataTag() == QLatin1String("ids 1, 256, 1")) {
            // Identifier 1 came with the first and third record, hence 10 and 30. The second
            // record belongs to bus1, whose first function follows the two of bus0 at position 2.
            QCOMPARE(series.at(1).values, QList<double>({10.0, 30.0}));
            QCOMPARE(series.at(2).values, QList<double>({20.0}));
        }
    }

    // A live value leaves the table with an identifier made from the sender's row and the function
    // index the sender gave. Values whose sender has no usable row are dropped.
    void liveValuesGetTheTableIdentifier()
    {
        ModbusInterfaceModel table(false);
        // A full table in which bus1 alone has functions, four of them, so that index 3 exists
        // there.
        QList<int> counts(ModbusInterfaceModel::MaxDevices, 0);
        counts[1] = 4;
        table.loadFromXml(modbusTableText(counts), false);
        QCOMPARE(table.rowCount(), 256);
        // No file reads past that; a row added by hand still gets no identifier.
        table.addItems({new ModbusInterface}, false);
        QCOMPARE(table.rowCount(), 257);
        // The connections are made here by hand, one per row. A second connection for the same row
        // would raise the signal count checked below.
        for (ModbusInterface* device : std::as_const(table.items))
            connect(device, &ModbusInterface::signal_newData, &table, &ModbusInterfaceModel::slot_newInterfaceData);
        // Not a row of the table, so there is no row number to build an identifier from.
        ModbusInterface stranger;
        connect(&stranger, &ModbusInterface::signal_newData, &table, &ModbusInterfaceModel::slot_newInterfaceData);
        QSignalSpy values(&table, &ModbusInterfaceModel::signal_newData);

        // Row 1 with function 3 gives 1 * 256 + 3 = 259. Row 255 with function 1 gives 65281,
        // although that interface has no functions: the index is not checked against them. Row 256
        // would need at least 65536, which no longer fits into the 16 bits of the identifier.
        emit table.items.at(1)->signal_newData(2.5, 3, 77);
        emit stranger.signal_newData(1.0, 0, 78);
        emit table.items.at(255)->signal_newData(4.0, 1, 79);
        emit table.items.at(256)->signal_newData(5.0, 0, 80); // has no identifier of its own
        // Two of the four values get through. The value and its time, here 77, pass unchanged on
        // either side of the identifier.
        QCOMPARE(values.count(), 2);
        QCOMPARE(values.at(0).at(0).toDouble(), 2.5);
        QCOMPARE(values.at(0).at(1).value<uint16_t>(), uint16_t(259));
        QCOMPARE(values.at(0).at(2).toLongLong(), qint64(77));
        QCOMPARE(values.at(1).at(1).value<uint16_t>(), uint16_t(255 * 256 + 1));
    }

    void lookupsAndCells()
    {
        ModbusInterfaceModel table(false);
        table.loadFromXml(modbusTableText({2, 1}), false);
        QCOMPARE(table.columnCount(), 2);
        QCOMPARE(table.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Name"));
        QCOMPARE(table.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Interface"));
        QCOMPARE(table.data(table.index(1, 0)).toString(), QStringLiteral("bus1"));
        // The XML gives neither speed nor line format, so the cell shows the defaults 9600-8-N-1.
        QCOMPARE(table.data(table.index(1, 1), Qt::EditRole).toString(), QStringLiteral("SERIAL: -9600-8-N-1"));
        QVERIFY(!table.data(table.index(1, 1), Qt::ToolTipRole).isValid());
        QCOMPARE(table.childChannelNames(), QStringList({"i0f0", "i0f1", "i1f0"}));
        QCOMPARE(table.totalFunctionCount(), 3);
        QCOMPARE(keysOf(table.allChannels()), QStringList({"M_i0f0", "M_i0f1", "M_i1f0"}));
        // Type -1 means no filter; other numbers are compared with the unit type, not the function
        // code.
        QCOMPARE(table.channelsOfType(-1), table.allChannels());
        QCOMPARE(keysOf(table.channelsOfType(9)), QStringList({"M_i0f0", "M_i1f0"}));
        QCOMPARE(table.channelByKey(QStringLiteral("M_i1f0")), table.items.at(1)->functions.first());
        // A key matches only in full: case counts, and the M_ prefix belongs to it.
        QVERIFY(!table.channelByKey(QStringLiteral("m_i1f0")));
        QVERIFY(!table.channelByKey(QStringLiteral("i1f0")));
        // Run channels are counted across the interfaces. bus0 takes 0 and 1, so 2 is the first
        // function of bus1, and 3 is past the end and gives null.
        QCOMPARE(table.runChannelAt(2), table.items.at(1)->functions.first());
        QVERIFY(!table.runChannelAt(3));
        QCOMPARE(table.runChannelVehicleParameter(0), -1);
    }

    // A table loaded for a run is a record to look at: it opens no port, renames nothing and
    // leaves nothing to undo.
    void runCopyReadsWithoutPuttingIntoService()
    {
        // Both a foreign root element and text that is not well-formed XML give null instead of an
        // empty table.
        QVERIFY(!RunDefinitionLists::loader(QStringLiteral("modbusSetup"))(QStringLiteral("<other/>"), nullptr));
        QVERIFY(!RunDefinitionLists::loader(QStringLiteral("modbusSetup"))(QStringLiteral("<modbus"), nullptr));
        const QString text = QStringLiteral("<modbus><interface name=\"a\" serialPort=\"/nonexistent/ttyRun\">"
                                            "<function name=\"x\"/></interface><interface name=\"b\">"
                                            "<function name=\"x\"/></interface></modbus>");
        QObject* list = RunDefinitionLists::loader(QStringLiteral("modbusSetup"))(text, nullptr);
        std::unique_ptr<ModbusInterfaceModel> table(qobject_cast<ModbusInterfaceModel*>(list));
        QVERIFY(table);
        QVERIFY(table->isAnalyzeMode());
        QCOMPARE(table->rowCount(), 2);
        QVERIFY(!table->items.first()->ioDevice());                    // no port opened
        QCOMPARE(table->childChannelNames(), QStringList({"x", "x"})); // recorded names stay
        QCOMPARE(table->undoStack.count(), 0);
    }

    void registryReachesTheProgramWideTable()
    {
        // This table outlives the test, so the interface added below has to be taken out again.
        ModbusInterfaceModel& table = ModbusInterfaceModel::processTable();
        UserChannelTable_t& registry = Channels::userChannelTable(UserChannelKind::ModbusInterfaces);
        QVERIFY(!registry.channelByKey(QStringLiteral("M_i0f0")));
        QDomDocument document;
        QVERIFY(document.setContent(modbusTableText({1})));
        auto* device = new ModbusInterface;
        device->parseDomElement(document.documentElement().firstChildElement(), {}, false);
        // Passing true makes the addition an undoable step, which the undo below relies on.
        table.addItems({device}, true);
        QCOMPARE(table.rowCount(), 1);
        RunChannel* found = registry.channelByKey(QStringLiteral("M_i0f0"));
        QCOMPARE(found, table.items.first()->functions.first());
        QCOMPARE(registry.allChannels().size(), 1);
        // The function has unit type 9 and function code 3, so these two lines show that the type
        // search goes by the unit type.
        QCOMPARE(registry.channelsOfType(9).size(), 1);
        QCOMPARE(registry.channelsOfType(3).size(), 0);
        // Undoing the addition takes the function out of the registry as well. Clearing the stack
        // afterwards drops the step that could still be redone.
        table.undoStack.undo();
        QVERIFY(!registry.channelByKey(QStringLiteral("M_i0f0")));
        table.undoStack.clear();
    }

    // The whole way: a run file's interface list and records become vector channels.
    void runBuildsVectorsFromItsOwnList()
    {
        QTemporaryDir dir;
        RecalcTestSchema schema;
        // Two samples per second over 2.5 s make the five samples expected below, at 0, 0.5, 1,
        // 1.5 and 2 s.
        MySettings::instance().setValue(QStringLiteral("UserSetting/spinBox_settings_resampleFrequency"), 2);
        RecalcRunSpec_t spec;
        spec.runLength = 2.5;
        spec.extra = [](RunFileFixture& f) {
            f.writeText("/files", "modbusSetup", modbusTableText({1, 2}).toUtf8());
            // 257 = 1 * 256 + 1 is i1f1 and 0 is i0f0. No record belongs to i1f0.
            const QList<channelFrame_t> records = {{4.0, 257, 500}, {6.0, 257, 2000}, {1.0, 0, 1000}};
            f.writeFrames("modbus", records, 2, 0);
        };
        auto run = RecalcRunWriter::writeAndLoad(dir.filePath(QStringLiteral("modbus.h5")), spec);
        QVERIFY(run);
        MessageCapture boxes;
        QCOMPARE(run->recalculate(false), 0);
        QStringList keys;
        for (int i = 0; i < 3; ++i)
            if (VectorChannel* channel = run->getVectorChannel(104, i))
                keys.append(channel->setup->key);
        // i1f0 has no records and gets no vector channel, nor does it leave a gap: i1f1 follows
        // i0f0 at index 1.
        QCOMPARE(keys.size(), 2);
        QVERIFY2(keys.at(0).startsWith(QLatin1String("M_i0f0")), qPrintable(keys.at(0)));
        QVERIFY2(keys.at(1).startsWith(QLatin1String("M_i1f1")), qPrintable(keys.at(1)));
        const QList<double>& v = run->getVectorChannel(104, 1)->getRawValues();
        QCOMPARE(v.size(), 5);
        // Between the records at 0.5 s (4) and 2 s (6), nothing outside them.
        QVERIFY(std::isnan(v.at(0)) && std::isnan(v.at(4)));
        // The value rises by 2 over 1.5 s. At 1 s that is 4 + 2 * 0.5 / 1.5 = 14/3, at 1.5 s it is
        // 4 + 2 * 1 / 1.5 = 16/3. The sample at 2 s, on the last record itself, is already NaN.
        QCOMPARE(v.at(1), 4.0);
        QVERIFY(qFuzzyCompare(v.at(2), 14.0 / 3.0));
        QVERIFY(qFuzzyCompare(v.at(3), 16.0 / 3.0));
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so its moc file has to be included after it.
VARNIX_TEST_MAIN(TestModbusInterfaceModel)
#include "tst_modbusinterfacemodel.moc"
