/*
 * Tests the UDS channel table through its public side: cell texts, fonts and colours, the map from
 * commands to channels with its mutex, change signals, reset, and the way recorded answers become
 * one time series per row. Table cases build a local UDSChannelModel, fill it from XML text or
 * with addChannels, change it and read it back. The last cases go through UDSChannelRegistration,
 * whose install() has to run before a run file is loaded or a loader or table is looked up.
 * Settings, units and the global channels are shared by all cases and prepared once in
 * initTestCase.
 */
#include "TestMain.h"
#include "RecalcRunWriter.h"
#include "TestUtil.h"

#include "app/MySettings.h"
#include "can/UDSChannelModel.h"
#include "can/UDSChannelRegistration.h"
#include "channels/ChannelSetup.h"
#include "channels/Channels.h"
#include "channels/DeviceProfile.h"
#include "lib/MessageCapture.h"
#include "lib/Units.h"
#include "runs/RunData.h"
#include "runs/RunDefinitionLists.h"
#include "runs/RunFrames.h"
#include "runs/VectorChannel.h"

#include <QBrush>
#include <QFont>
#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// First argument of getVectorChannel in runFile; the second counts from 0 over the channels the
// run made in this family.
constexpr int UdsRunFamily = 99;

// Channels named by the letters of `names`, with identifiers from `ids` (analysis mode).
QString udsTableText(const QStringList& names, const QList<int>& ids, const QStringList& commands = {})
{
    // QList::value gives 0 or an empty text past the end of a list, so `ids` and `commands` may be
    // shorter than `names`. For instance names {"a"} with no ids and no commands give name="a"
    // uniqueId="0" command="". Names go in unescaped, so they must not contain XML markup or a
    // percent sign followed by a digit.
    QString text = QStringLiteral("<UDSChannels>");
    for (int i = 0; i < names.size(); ++i)
        text += QStringLiteral("<UDSChannel name=\"%1\" uniqueId=\"%2\" command=\"%3\"/>")
                    .arg(names.at(i))
                    .arg(ids.value(i))
                    .arg(commands.value(i));
    return text + QStringLiteral("</UDSChannels>");
}

// The identifier has 16 bits here while a row's uniqueId may be larger, which the "wide
// identifier" row uses. Times go in as milliseconds and come out of buildRunVectors as seconds,
// 500 as 0.5.
channelFrame_t udsAnswer(double value, quint16 id, quint32 ms)
{
    return channelFrame_t{value, id, ms};
}

// Writes the entries in map order as command=name, so an expected text checks the order of equal
// keys too. A channel without a command has the empty key, which sorts first and prints as "=b".
QString udsMapText(const UDSChannelModel& model)
{
    QStringList parts;
    for (auto it = model.commandMap.cbegin(); it != model.commandMap.cend(); ++it)
        parts.append(QString::fromLatin1(it.key()) + QLatin1Char('=') + it.value()->name());
    return parts.join(QLatin1Char(' '));
}

// tryLock also fails when the calling thread itself holds the mutex. The dataChanged handlers
// below depend on that, since they run on the same thread, inside the change they watch. The lock
// is given back at once, so the probe leaves the model as it was.
bool udsMutexFree(UDSChannelModel& model)
{
    if (!model.listMutex.tryLock())
        return false;
    model.listMutex.unlock();
    return true;
}

} // namespace

class TestUdsChannelModel : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestUtil::TemporaryHome> home;
    QTemporaryDir dir;

private slots:
    void initTestCase()
    {
        // The temporary home has to exist before the first MySettings::instance() call, so that
        // settings and definition files are not looked for in the user's own home.
        home = std::make_unique<TestUtil::TemporaryHome>();
        QVERIFY(dir.isValid());
        // Number texts are compared literally, so the locale must not follow the machine's decimal
        // point and digit grouping.
        QLocale::setDefault(QLocale::c());
        Units::init();
        MySettings::instance();
        deviceProfile.setDeviceCode(1);
        channels.initChannels();
    }

    // The order of these titles fixes the column numbers the other cases write as literals: 0 is
    // the priority, 7 and 8 the last timestamp and value, 10 the availability.
    void frame()
    {
        UDSChannelModel model(false);
        QCOMPARE(model.columnCount(), 11);
        QCOMPARE(model.fileName(), QStringLiteral("UDSChannels.xml"));
        QCOMPARE(model.rootTag(), QStringLiteral("UDSChannels"));
        QCOMPARE(model.itemTag(), QStringLiteral("UDSChannel"));
        const QStringList titles{"Priority", "Auto\nheader",    "Header",      "Command",   "Name",        "SB",
                                 "Equation", "Last\ntimestamp", "Last\nvalue", "Overrides", "Availability"};
        for (int c = 0; c < titles.size(); ++c)
            QCOMPARE(model.headerData(c, Qt::Horizontal).toString(), titles.at(c));
    }

    void serverAddresses()
    {
        // The host is removed again before the addresses are read. They still carry it, so the
        // model takes the host while it is constructed and a later change of the setting does not
        // reach it.
        MySettings::instance().setValue(UDSChannelModel::onlineHostSettingsKey(), QStringLiteral("files.example"));
        UDSChannelModel model(false);
        MySettings::instance().remove(UDSChannelModel::onlineHostSettingsKey());
        QCOMPARE(model.listUrl(), QStringLiteral("https://files.example/udsinputs/?list=all"));
        QCOMPARE(model.filesUrl(), QStringLiteral("https://files.example/udsinputs/files/"));
    }

    // Valid priorities run from 0 to 12; 13 and -1 both read "invalid". The font is bold for any
    // priority other than 0, the invalid ones included. For the support bit and the vehicle
    // parameter 0 is a real value and -1 means none, which shows as an empty cell.
    void display_data()
    {
        QTest::addColumn<int>("priority");
        QTest::addColumn<int>("supportBit");
        QTest::addColumn<int>("vehicleParamId");
        QTest::addColumn<QString>("priorityText");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<QString>("supportBitText");
        QTest::addColumn<QString>("overrides");

        QTest::newRow("highest") << 12 << 0 << 0 << "1/1000" << true << "0"
                                 << "VP_engineSpeed";
        QTest::newRow("disabled") << 0 << -1 << -1 << "0/1" << false << ""
                                  << "";
        QTest::newRow("above range") << 13 << 7 << 1 << "invalid" << true << "7"
                                     << "VP_vehicleSpeed";
        // The key is looked up rather than written out. That works because Qt Test calls the data
        // function after initTestCase, when channels.initChannels() has already run.
        QTest::newRow("negative") << -1 << -1 << 99 << "invalid" << true << ""
                                  << channels.getVehicleParameterChannel(99)->setup->key;
    }

    void display()
    {
        QFETCH(int, priority);
        QFETCH(int, supportBit);
        QFETCH(int, vehicleParamId);
        QFETCH(QString, priorityText);
        QFETCH(bool, bold);
        QFETCH(QString, supportBitText);
        QFETCH(QString, overrides);
        UDSChannelModel model(true);
        auto* channel = new UDSChannel;
        channel->setName(QStringLiteral("Engine"));
        channel->parameters.priorityGroup = priority;
        channel->parameters.supportBit = supportBit;
        channel->parameters.vehicleParamId = vehicleParamId;
        channel->parameters.command = "010C";
        channel->parameters.header = "7DF";
        channel->parameters.equation = QStringLiteral("A*256+B");
        channel->setup->unitType = QuantityRotationalSpeed;
        channel->parameters.inputUnit = Units::findUnit(QStringLiteral("rpm"));
        model.addChannels({channel}, false);

        auto cell
            = [&model](int column, int role = Qt::DisplayRole) { return model.data(model.index(0, column), role); };
        QCOMPARE(cell(0).toString(), priorityText);
        QCOMPARE(cell(0, Qt::EditRole).toString(), priorityText);
        QCOMPARE(cell(2), QVariant(QByteArray("7DF")));
        QCOMPARE(cell(3), QVariant(QByteArray("010C")));
        QCOMPARE(cell(4).toString(), QStringLiteral("Engine"));
        QCOMPARE(cell(5).toString(), supportBitText);
        // The equation cell appends the input unit's name in square brackets. The name is read
        // from the unit found for "rpm", so the test does not depend on how that unit spells it.
        QCOMPARE(cell(6).toString(), QStringLiteral("A*256+B[") + channel->parameters.inputUnit->name + "]");
        // No answer has arrived for this channel yet, so its timestamp cell shows a question mark
        // instead of a time.
        QCOMPARE(cell(7).toString(), QStringLiteral("?"));
        QCOMPARE(cell(9).toString(), overrides);
        QCOMPARE(cell(10), QVariant(-1));
        // The font goes by the row's priority and not by the column. With priority 0 the model
        // returns an invalid QVariant, which leaves the view's own font in use.
        for (int column = 0; column < 11; ++column) {
            const QVariant font = cell(column, Qt::FontRole);
            QCOMPARE(font.isValid(), bold);
            if (bold)
                QCOMPARE(font.value<QFont>().weight(), QFont::Bold);
        }
        // The table has one row and columns 0 to 10, so column 11, row 1 and a default index lie
        // outside it. These, and a role the model does not serve, must give an invalid QVariant.
        QVERIFY(!cell(11).isValid());
        QVERIFY(!model.data(model.index(1, 0)).isValid());
        QVERIFY(!model.data(QModelIndex(), Qt::FontRole).isValid());
        QVERIFY(!cell(0, Qt::ToolTipRole).isValid());
    }

    // An invalid QColor stands for "no background". Only -1 has none: 0 is green, 1 and 2 are
    // yellow, 3 and 6 are red. The row with -5 shows that other negative numbers fall under red
    // and are not taken for -1.
    void rowColours_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("unknown") << -1 << QColor();
        QTest::newRow("supported") << 0 << QColor(175, 255, 175);
        QTest::newRow("no value") << 1 << QColor(255, 255, 175);
        QTest::newRow("two") << 2 << QColor(255, 255, 175);
        QTest::newRow("three") << 3 << QColor(255, 175, 175);
        QTest::newRow("undecodable") << 6 << QColor(255, 175, 175);
        QTest::newRow("negative") << -5 << QColor(255, 175, 175);
    }

    void rowColours()
    {
        QFETCH(int, status);
        QFETCH(QColor, colour);
        UDSChannelModel model(true);
        auto* channel = new UDSChannel;
        model.addChannels({channel}, false);
        // Stored after the row was added and without any signal: the background is worked out from
        // the current status on each data() call, so the new value shows at once.
        channel->status.store(status);
        for (int column = 0; column < 11; ++column) {
            const QVariant background = model.data(model.index(0, column), Qt::BackgroundRole);
            QCOMPARE(background.isValid(), colour.isValid());
            if (colour.isValid())
                QCOMPARE(background.value<QBrush>().color(), colour);
        }
        QCOMPARE(model.data(model.index(0, 10)).toInt(), status);
    }

    // One key per command, the later row first; every change leaves the mutex free,
    // and during a change the map is empty and the mutex held.
    void commandMapAndMutex()
    {
        UDSChannelModel model(false);
        // Rows a and c share 010C and b has no command. Among equal keys the later row comes
        // first, hence c before a.
        model.loadFromXml(udsTableText({"a", "b", "c"}, {}, {"010C", "", "010C"}), false);
        QCOMPARE(udsMapText(model), QStringLiteral("=b 010C=c 010C=a"));
        QVERIFY(udsMutexFree(model));

        bool heldDuringMove = false;
        int entriesDuringMove = -1;
        // The handler runs directly inside moveChannel, so it sees the state in the middle of the
        // change. The start values false and -1 make the checks fail if no signal comes.
        const auto watch = connect(&model, &QAbstractItemModel::dataChanged, this, [&] {
            heldDuringMove = !udsMutexFree(model);
            entriesDuringMove = int(model.commandMap.size());
        });
        // This move turns a b c into a c b, which keeps c behind a and so leaves the map text
        // alone. Only the second move, to c a b, swaps the two channels that share a command and
        // shows that the map is rebuilt in the new row order.
        QVERIFY(model.moveChannel({2}, -1, nullptr));
        disconnect(watch);
        QVERIFY(heldDuringMove);
        QCOMPARE(entriesDuringMove, 0);
        QVERIFY(udsMutexFree(model));
        QVERIFY(model.moveChannel({1}, -1, nullptr));
        QCOMPARE(model.itemNames(), (QStringList{"c", "a", "b"}));
        QCOMPARE(udsMapText(model), QStringLiteral("=b 010C=a 010C=c"));
        QVERIFY(udsMutexFree(model));

        // Row 0 is c by now, so a is the only channel left with 010C.
        model.deleteChannels({0}, nullptr);
        QCOMPARE(udsMapText(model), QStringLiteral("=b 010C=a"));
        QVERIFY(udsMutexFree(model));
        model.undoStack.undo();
        QCOMPARE(model.commandMap.size(), 3);
        QVERIFY(udsMutexFree(model));
        // The first undo brought the deleted channel back, this one takes back the last move. Row
        // c is behind a again and therefore first among the 010C entries.
        model.undoStack.undo();
        QCOMPARE(udsMapText(model), QStringLiteral("=b 010C=c 010C=a"));
        QVERIFY(udsMutexFree(model));

        // The copy keeps its command, so 010C then has three entries: a, c and the copy. The map,
        // not just the row list, has to shrink again on undo.
        model.duplicate({0});
        QCOMPARE(model.commandMap.count(QByteArray("010C")), 3);
        QVERIFY(udsMutexFree(model));
        model.undoStack.undo();
        QCOMPARE(model.commandMap.size(), 3);
        QVERIFY(udsMutexFree(model));

        // The empty command of b does not start with "01", but an empty prefix matches all three
        // channels.
        QCOMPARE(model.channelsWithCommandPrefix("01").size(), 2);
        QCOMPARE(model.channelsWithCommandPrefix(QByteArray()).size(), 3);
    }

    void announcements()
    {
        UDSChannelModel model(true);
        model.loadFromXml(udsTableText({"a", "b"}, {}), false);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        // This channel is not in the table, so there is no row to announce and both calls must
        // stay silent.
        UDSChannel stranger;
        model.announceChannelChanged(&stranger);
        model.announceAutoHeaderChanged(&stranger);
        QCOMPARE(changed.count(), 0);
        model.announceChannelChanged(model.channelAt(1));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toModelIndex(), model.index(1, 0));
        QCOMPARE(changed.at(0).at(1).toModelIndex(), model.index(1, 10));
        // An empty role list in dataChanged means that all roles may have changed. That is needed
        // here because a channel's state also decides font and background, not just text.
        QVERIFY(changed.at(0).at(2).value<QList<int>>().isEmpty());

        changed.clear();
        // Value updates are collected: the slot emits only while valueDisplayPending is set, and
        // clears it. The first call finds it unset, and of the two calls after setting it only one
        // emits, once for all rows and just for columns 7 and 8.
        model.slot_updateValueDisplay();
        QCOMPARE(changed.count(), 0);
        model.valueDisplayPending = true;
        model.slot_updateValueDisplay();
        model.slot_updateValueDisplay();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toModelIndex(), model.index(0, 7));
        QCOMPARE(changed.at(0).at(1).toModelIndex(), model.index(1, 8));
        QVERIFY(!model.valueDisplayPending);
    }

    void reset()
    {
        UDSChannelModel model(true);
        model.loadFromXml(udsTableText({"a", "b"}, {}), false);
        UDSChannel* channel = model.channelAt(1);
        // Priority, value, status and header are all given first, so that the reset has something
        // to clear in each and isLive() starts out true.
        channel->parameters.priorityGroup = 1;
        channel->slot_setData(5.0, 1000);
        channel->slot_setStatus(UDSResponse_Supported);
        channel->slot_setHeader("7E8");
        QVERIFY(channel->isLive());
        // Starts as true so that a handler that never runs fails the check. Unlike a move, the
        // reset has to release the mutex before it signals, so receivers may take listMutex
        // themselves.
        bool heldAtSignal = true;
        connect(&model, &QAbstractItemModel::dataChanged, this, [&] { heldAtSignal = !udsMutexFree(model); });
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        model.slot_resetChannelStatusAndValues();
        QCOMPARE(changed.count(), 1);
        QVERIFY(!heldAtSignal);
        QCOMPARE(changed.at(0).at(1).toModelIndex(), model.index(1, 10));
        QCOMPARE(channel->status.load(), -1);
        QVERIFY(!channel->isLive());
        QVERIFY(channel->parameters.autoHeader.isEmpty());
        QVERIFY(std::isnan(channel->getValue()));
        // The reset writes NaN with a new timestamp, later than the 1000 of the last data, instead
        // of setting the time back to 0.
        QVERIFY(channel->getTimestamp() > 1000);
    }

    void buildRunVectors_data()
    {
        QTest::addColumn<QList<int>>("ids");
        QTest::addColumn<QList<channelFrame_t>>("answers");
        QTest::addColumn<QList<QList<double>>>("times");
        QTest::addColumn<QList<QList<double>>>("values");

        // One list per row is expected even when nothing was recorded, so that a row number can
        // index the result.
        QTest::newRow("no records") << QList<int>{1, 2} << QList<channelFrame_t>{} << QList<QList<double>>{{}, {}}
                                    << QList<QList<double>>{{}, {}};
        QTest::newRow("no channels") << QList<int>{} << QList<channelFrame_t>{udsAnswer(1, 1, 0)}
                                     << QList<QList<double>>{} << QList<QList<double>>{};
        // Answers keep their recorded order and are not sorted by time: identifier 3 gives 0.5
        // before 0.2. Identifier 77 belongs to no row and is dropped, and the silent row 2 keeps
        // its place as an empty list.
        QTest::newRow("middle row silent")
            << QList<int>{1, 2, 3}
            << QList<channelFrame_t>{udsAnswer(10, 3, 500), udsAnswer(1, 1, 1000), udsAnswer(11, 3, 200),
                                     udsAnswer(9, 77, 300)}
            << QList<QList<double>>{{1.0}, {}, {0.5, 0.2}} << QList<QList<double>>{{1}, {}, {10, 11}};
        // 4294967295 is the largest 32-bit millisecond count; it must become 4294967.295 s without
        // turning negative or losing its fraction.
        QTest::newRow("largest time") << QList<int>{4} << QList<channelFrame_t>{udsAnswer(-2.5, 4, 4294967295u)}
                                      << QList<QList<double>>{{4294967.295}} << QList<QList<double>>{{-2.5}};
        // When two rows have the same identifier, the later row gets all the answers and the
        // earlier one stays empty.
        QTest::newRow("shared identifier")
            << QList<int>{5, 5} << QList<channelFrame_t>{udsAnswer(1, 5, 0), udsAnswer(2, 5, 10)}
            << QList<QList<double>>{{}, {0.0, 0.01}} << QList<QList<double>>{{}, {1, 2}};
        // 65541 is 65536 + 5. Only the low 16 bits are compared, so the row receives the answers
        // recorded with identifier 5.
        QTest::newRow("wide identifier") << QList<int>{65541} << QList<channelFrame_t>{udsAnswer(3, 5, 20)}
                                         << QList<QList<double>>{{0.02}} << QList<QList<double>>{{3}};
    }

    void buildRunVectors()
    {
        QFETCH(QList<int>, ids);
        QFETCH(QList<channelFrame_t>, answers);
        QFETCH(QList<QList<double>>, times);
        QFETCH(QList<QList<double>>, values);
        QStringList names;
        for (int i = 0; i < ids.size(); ++i)
            names.append(QString(QChar('a' + i)));
        UDSChannelModel model(true);
        model.loadFromXml(udsTableText(names, ids), false);
        QCOMPARE(model.rowCount(), ids.size());
        // The old entry in `t` must be gone afterwards: the lists are replaced, not appended to.
        QList<QList<double>> t{{99.0}};
        QList<QList<double>> v;
        model.buildRunVectors(answers, t, v);
        QCOMPARE(t, times);
        QCOMPARE(v, values);
        // Each series takes exactly the memory its values need, with no spare capacity left from
        // growing.
        for (const QList<double>& list : std::as_const(t))
            QCOMPARE(list.capacity(), list.size());
    }

    // A run file with stored definitions and recorded answers: the run's own list is
    // built by the installed loader, its series go to the rows by identifier, and the
    // run makes UDS channels of them, the override included.
    void runFile()
    {
        // The loader for "udsChannelSetup" must be installed before the file is loaded further
        // down, as the run's own channel list is built by it.
        UDSChannelRegistration::install();
        RecalcTestSchema schema;
        // Two samples per second give a grid of 0, 0.5, 1.0, 1.5 and 2.0 s, on which the rpm
        // values are checked below.
        MySettings::instance().setValue(QStringLiteral("UserSetting/spinBox_settings_resampleFrequency"), 2);
        const QByteArray definitions
            = "<UDSChannels>"
              "<UDSChannel name=\"rpm\" uniqueId=\"7\" vehicleParamId=\"0\" priorityGroup=\"1\">"
              "<variableSetup unitType=\"11\" sampling=\"0\"/></UDSChannel>"
              "<UDSChannel name=\"silent\" uniqueId=\"8\"/>"
              "<UDSChannel name=\"speed\" uniqueId=\"9\"><variableSetup unitType=\"2\" sampling=\"0\"/>"
              "</UDSChannel>"
              "</UDSChannels>";
        RecalcRunSpec_t spec;
        spec.runLength = 2.5;
        spec.extra = [&definitions](RunFileFixture& f) {
            f.writeText("/files", "udsChannelSetup", definitions);
            // Identifier 42 has no definition, 8 gets no answer, and the second answer of 9 is
            // older than its first, so the file holds a stray, a silent and an unordered channel
            // at once.
            const QList<channelFrame_t> records{udsAnswer(100.0, 7, 0),    udsAnswer(20.0, 9, 100),
                                                udsAnswer(200.0, 7, 1200), udsAnswer(5.0, 42, 1300),
                                                udsAnswer(300.0, 7, 2400), udsAnswer(25.0, 9, 50)};
            f.writeFrames("udsInputChannel", records, 2, 0);
        };
        const QString path = dir.filePath(QStringLiteral("uds.h5"));
        std::unique_ptr<RunData> run = RecalcRunWriter::writeAndLoad(path, spec);
        QVERIFY(run);

        auto* list = qobject_cast<UDSChannelModel*>(run->getDefinitionList(QStringLiteral("udsChannelSetup")));
        QVERIFY(list);
        QVERIFY(list->isAnalyzeMode());
        QCOMPARE(list->rowCount(), 3);
        QCOMPARE(list->channelAt(0)->uniqueNumericId(), 7);
        const QList<RunRawSeries_t> series = list->buildRunVectors(run->getFrames());
        QCOMPARE(series.size(), 3);
        QCOMPARE(series.at(0).times, (QList<double>{0.0, 1.2, 2.4}));
        QCOMPARE(series.at(0).values, (QList<double>{100.0, 200.0, 300.0}));
        QVERIFY(series.at(1).times.isEmpty());
        // The series keep the order of the file, 0.1 s before 0.05 s.
        QCOMPARE(series.at(2).times, (QList<double>{0.1, 0.05}));
        QCOMPARE(series.at(2).values, (QList<double>{20.0, 25.0}));

        MessageCapture boxes;
        QCOMPARE(run->recalculate(false), 0);
        QCOMPARE(run->getVectorChannel(UdsRunFamily, 0)->setup->flags, 128u);
        QVERIFY(run->getVectorChannel(UdsRunFamily, 1));
        // Three channels are defined but only two have answers, so the run has no third one.
        QVERIFY(!run->getVectorChannel(UdsRunFamily, 2));
        const QList<double>& rpm = run->getVectorChannel(UdsRunFamily, 0)->getRawValues();
        // Each grid point holds the last answer up to then: 100 from 0 s serves 0, 0.5 and 1.0 s,
        // and 200 from 1.2 s serves 1.5 and 2.0 s.
        QCOMPARE(rpm.mid(0, 5), (QList<double>{100.0, 100.0, 100.0, 200.0, 200.0}));
        // rpm names vehicle parameter 0 in its definition, so that parameter's channel must carry
        // the same samples.
        VectorChannel* override = run->getVehicleParameterChannel(0);
        QVERIFY(override);
        QCOMPARE(override->getRawValues().mid(0, 5), rpm.mid(0, 5));
    }

    // Text that is not a UDS channel list gives no list; an empty text or a list
    // without channels an empty list.
    void runLoader()
    {
        UDSChannelRegistration::install();
        const RunDefinitionLists::LoaderHook& loader = RunDefinitionLists::loader(QStringLiteral("udsChannelSetup"));
        // The first text is well-formed XML with the wrong root tag, the second has the right name
        // but breaks off.
        QVERIFY(!loader(QStringLiteral("<canInputs/>"), nullptr));
        QVERIFY(!loader(QStringLiteral("<UDSChannels"), nullptr));
        // With a null second argument the test takes the returned object over itself, hence the
        // unique_ptr.
        std::unique_ptr<QObject> empty(loader(QString(), nullptr));
        QVERIFY(qobject_cast<UDSChannelModel*>(empty.get()));
        QCOMPARE(qobject_cast<UDSChannelModel*>(empty.get())->rowCount(), 0);
        std::unique_ptr<QObject> none(loader(QStringLiteral("<UDSChannels/>"), nullptr));
        QVERIFY(qobject_cast<UDSChannelModel*>(none.get()));
        QCOMPARE(qobject_cast<UDSChannelModel*>(none.get())->rowCount(), 0);
    }

    // The registry finds the live table's channels once the table exists.
    void registry()
    {
        UDSChannelRegistration::install();
        // Taken before this case asks for the live table. The lookups below still find the channel
        // added later, so they read the live table at the time of the call.
        const UserChannelTable_t& table = Channels::userChannelTable(UserChannelKind::UdsChannels);
        UDSChannelModel& live = UDSChannelModel::processTable();
        QVERIFY(!live.isAnalyzeMode());
        auto* channel = new UDSChannel;
        channel->setName(QStringLiteral("oil"));
        channel->setup->unitType = Quantity(9);
        // The channel stays in the process-wide table after this case. allChannels() is compared
        // with exactly this one channel, so no earlier case may add to that table.
        live.addChannels({channel}, false);
        // The key is "UDS_" followed by the channel's name, and the global channels resolve it
        // through the same registry.
        QCOMPARE(table.channelByKey(QStringLiteral("UDS_oil")), channel);
        QCOMPARE(table.allChannels(), QList<RunChannel*>{channel});
        QCOMPARE(table.channelsOfType(9), QList<RunChannel*>{channel});
        QVERIFY(table.channelsOfType(2).isEmpty());
        QCOMPARE(channels.getChannelByKey(QStringLiteral("UDS_oil")), channel);
    }
};

VARNIX_TEST_MAIN(TestUdsChannelModel)
#include "tst_udschannelmodel.moc"
