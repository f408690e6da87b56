/*
 * Checks how a UDS channel names itself, saves and loads as XML, decodes an answer and reports its
 * status. The plain tests work on a channel on the stack. Tests of announcements put a channel
 * into the shared process table and listen to its dataChanged signal, because a channel outside
 * that table announces nothing there. A status and a priority group together decide whether a
 * channel is live, so several tests set the group first. The last test repeats the reporting from
 * a worker thread and checks which thread each step runs on.
 */
#include "TestMain.h"
#include "TestUtil.h"

#include "app/MySettings.h"
#include "can/UDSChannel.h"
#include "can/UDSChannelModel.h"
#include "channels/ChannelSetup.h"
#include "channels/Channels.h"
#include "lib/Unit.h"
#include "lib/Units.h"

#include <QDomDocument>
#include <QDomElement>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <cmath>
#include <limits>
#include <memory>

namespace {

// Stands for an answer byte that holds no decoded value.
constexpr double udsNaN = std::numeric_limits<double>::quiet_NaN();

// The caller supplies the document and keeps it for as long as it uses the returned element.
QDomElement udsElement(QDomDocument& document, const QString& text)
{
    document.setContent(text);
    return document.documentElement();
}

// The DOM promises no useful attribute order. A map sorted by name lets a whole attribute set be
// compared in one step.
QMap<QString, QString> udsAttributes(const QDomElement& element)
{
    QMap<QString, QString> result;
    const QDomNamedNodeMap map = element.attributes();
    for (int i = 0; i < map.count(); ++i)
        result.insert(map.item(i).nodeName(), map.item(i).nodeValue());
    return result;
}

// The statuses a channel of the live table announces, in order.
class UdsStatusLog : public QObject
{
public:
    explicit UdsStatusLog(UDSChannel* channel)
    {
        // With this object as context, the handler runs on the thread the log was created in. It
        // reads the status when it is called, so a delivery that comes late records the status of
        // that later moment.
        connect(&UDSChannelModel::processTable(), &QAbstractItemModel::dataChanged, this,
                [this, channel](const QModelIndex& from, const QModelIndex& to) {
                    // A status change announces the whole row, from column 0 to the last, while a
                    // header change announces column 1 alone. The test keeps header changes out of
                    // statuses, but threads records both kinds.
                    if (from.column() == 0 && to.column() == UDSChannelModel::ColumnCount - 1)
                        statuses.append(channel->status.load());
                    threads.append(QThread::currentThread());
                });
    }
    QList<int> statuses;
    QList<QThread*> threads;
};

// A channel living in the live table, so its announcements can be seen.
UDSChannel* udsLiveChannel(const QString& name)
{
    // The channel stays in the table after the test, so the caller must not delete it. Later tests
    // therefore find earlier channels in the table and can't assume a row number.
    auto* channel = new UDSChannel;
    channel->setName(name);
    UDSChannelModel::processTable().addChannels({channel}, false);
    return channel;
}

} // namespace

class TestUdsChannel : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestUtil::TemporaryHome> home;

private slots:
    void initTestCase()
    {
        // The temporary home is created before the settings are first used and is held by the test
        // object until the end of the run.
        home = std::make_unique<TestUtil::TemporaryHome>();
        QLocale::setDefault(QLocale::c());
        MySettings::instance();
        Units::init();
        channels.initChannels();
    }

    // The name is the setup key without its "UDS_" prefix. Renaming puts the prefix back, so "Rpm"
    // is stored as "UDS_Rpm", and signals the setup change once.
    void nameAndKey()
    {
        UDSChannel channel;
        channel.setup->key = QStringLiteral("UDS_Speed");
        QCOMPARE(channel.name(), QStringLiteral("Speed"));
        QSignalSpy changed(&channel, &AbstractChannel::signal_setupChanged);
        channel.setName(QStringLiteral("Rpm"));
        QCOMPARE(channel.setup->key, QStringLiteral("UDS_Rpm"));
        QCOMPARE(changed.count(), 1);
    }

    // A new channel has status -1, which is none of the reported ones, and is neither live nor
    // available. Its default equation does not pass checkEquation().
    void defaultsAndLiveFlag()
    {
        UDSChannel channel;
        QCOMPARE(channel.status.load(), -1);
        QVERIFY(!channel.isLive());
        QVERIFY(!channel.available);
        QCOMPARE(channel.parameters.inputUnit, Units::unitlessUnit());
        QCOMPARE(channel.setup->flags, 128u);
        QVERIFY(!channel.checkEquation());
    }

    void writeDefault()
    {
        UDSChannel channel;
        channel.setName(QStringLiteral("X"));
        QDomDocument document;
        QDomElement element = document.createElement(QStringLiteral("UDSChannel"));
        channel.writeDomElement(element);
        // The whole set is compared, so an added or dropped attribute fails the test. The value -1
        // means no vehicle parameter and no support bit, and the id is written as 16 bits.
        const QMap<QString, QString> expected{
            {"name", "X"},
            {"header", ""},
            {"command", ""},
            {"prefixCommands", ""},
            {"suffixCommands", ""},
            {"equation", ""},
            {"inputUnit", Units::unitlessUnit()->name},
            {"priorityGroup", "0"},
            {"vehicleParamId", "-1"},
            {"supportBit", "-1"},
            {"uniqueId", QString::number(quint16(channel.uniqueNumericId()))},
        };
        QCOMPARE(udsAttributes(element), expected);
        // elementsByTagName() also searches deeper levels. Together with the child count below, it
        // shows that variableSetup is the one direct child.
        QCOMPARE(element.elementsByTagName(QStringLiteral("variableSetup")).count(), 1);
        QCOMPARE(element.childNodes().count(), 1);
    }

    void readAttributes_data()
    {
        QTest::addColumn<QString>("attributes");
        QTest::addColumn<bool>("analysis");
        QTest::addColumn<int>("supportBit");
        QTest::addColumn<int>("vehicleParamId");
        QTest::addColumn<int>("priorityGroup");
        QTest::addColumn<QByteArray>("command");

        QTest::newRow("all absent") << "" << false << -1 << -1 << 0 << QByteArray();
        // A missing attribute and an unreadable one differ: a missing supportBit gives -1, but "x"
        // gives 0. "1.5" is not cut down to 1 either; it counts as unreadable and gives 0.
        QTest::newRow("not numbers") << R"(supportBit="x" vehicleParamId="y" priorityGroup="1.5")" << false << 0 << 0
                                     << 0 << QByteArray();
        QTest::newRow("numbers") << R"(supportBit="3" vehicleParamId="5" priorityGroup="12" command="010D")" << false
                                 << 3 << 5 << 12 << QByteArray("010D");
        // Commands are held as Latin-1 bytes. The euro sign has no Latin-1 code and becomes "?",
        // while the accented letter in the next row becomes the single byte E9.
        QTest::newRow("beyond Latin-1") << QStringLiteral("command=\"01\u20AC\"") << false << -1 << -1 << 0
                                        << QByteArray("01?");
        QTest::newRow("Latin-1 byte") << QStringLiteral("command=\"\u00E9\"") << true << -1 << -1 << 0
                                      << QByteArray("\xE9");
    }

    void readAttributes()
    {
        QFETCH(QString, attributes);
        QFETCH(bool, analysis);
        QFETCH(int, supportBit);
        QFETCH(int, vehicleParamId);
        QFETCH(int, priorityGroup);
        QFETCH(QByteArray, command);
        QDomDocument document;
        const QDomElement element = udsElement(document, QStringLiteral("<UDSChannel %1/>").arg(attributes));
        QVERIFY(!element.isNull());
        UDSChannel channel;
        channel.parseDomElement(element, analysis);
        QCOMPARE(channel.parameters.supportBit, supportBit);
        QCOMPARE(channel.parameters.vehicleParamId, vehicleParamId);
        QCOMPARE(channel.parameters.priorityGroup, priorityGroup);
        QCOMPARE(channel.parameters.command, command);
    }

    // Every byte value survives a save and a load.
    void bytesRoundTrip()
    {
        UDSChannel channel;
        channel.setName(QStringLiteral("Bytes"));
        QByteArray all;
        // Starts at 0x20 because XML 1.0 forbids most control characters below it, and tabs and
        // line breaks in an attribute are read back as spaces. The 224 values used include the
        // quote, "&" and "<", which must be escaped.
        for (int b = 0x20; b < 256; ++b)
            all.append(char(b));
        channel.parameters.command = all;
        // Read as UTF-8, these two bytes would merge into one character and come back as the
        // single byte E9. Read as Latin-1, they stay two.
        channel.parameters.header = QByteArray("\xC3\xA9", 2);
        channel.parameters.equation = QStringLiteral("(A*256+B)/4");
        channel.parameters.priorityGroup = 7;
        // Parameter 0 is a real id and must not be confused with -1, which means none.
        channel.parameters.vehicleParamId = 0;
        channel.parameters.supportBit = 4;
        // The quantity has to match the unit, since on loading the unit's name is looked up among
        // the units of this quantity.
        channel.setup->unitType = QuantityRotationalSpeed;
        channel.parameters.inputUnit = Units::findUnit(QStringLiteral("rpm"));
        QVERIFY(channel.parameters.inputUnit);

        QDomDocument document;
        QDomElement root = document.createElement(QStringLiteral("UDSChannels"));
        document.appendChild(root);
        QDomElement element = document.createElement(QStringLiteral("UDSChannel"));
        channel.writeDomElement(element);
        root.appendChild(element);
        QDomDocument reread;
        // Going through text and a second parse puts escaping and character encoding to the test,
        // which handing over the element itself would not.
        QVERIFY(reread.setContent(document.toString()));

        UDSChannel copy;
        copy.parseDomElement(reread.documentElement().firstChildElement(), false);
        QCOMPARE(copy.parameters.command, all);
        QCOMPARE(copy.parameters.header, QByteArray("\xC3\xA9", 2));
        QCOMPARE(copy.parameters.equation, channel.parameters.equation);
        QCOMPARE(copy.parameters.inputUnit, channel.parameters.inputUnit);
        QCOMPARE(copy.parameters.priorityGroup, 7);
        QCOMPARE(copy.parameters.vehicleParamId, 0);
        QCOMPARE(copy.parameters.supportBit, 4);
        QCOMPARE(copy.setup->unitType, QuantityRotationalSpeed);
    }

    // The unit is looked up among the units of the setup's quantity, read first.
    void inputUnitFollowsSetupQuantity()
    {
        QDomDocument document;
        const QDomElement element
            = udsElement(document,
                         QStringLiteral("<UDSChannel inputUnit=\"K\"><variableSetup unitType=\"9\" unit=\"K\"/>"
                                        "</UDSChannel>"));
        UDSChannel channel;
        channel.parseDomElement(element, false);
        QCOMPARE(channel.parameters.inputUnit, Units::getUnit(9, QStringLiteral("K")));
        QDomDocument other;
        const QDomElement unknown = udsElement(
            other, QStringLiteral("<UDSChannel inputUnit=\"nope\"><variableSetup unitType=\"9\"/></UDSChannel>"));
        // The channel is reused. A name unknown in quantity 9 gives that quantity's default unit,
        // not a null pointer.
        channel.parseDomElement(unknown, false);
        QCOMPARE(channel.parameters.inputUnit, Units::defaultUnit(9));
    }

    // A live channel keeps the id it got when it was made, whatever the XML says. Only a load with
    // the analysis flag set takes the id from the element.
    void uniqueIdOnlyInRunTables()
    {
        QDomDocument document;
        const QDomElement element
            = udsElement(document, QStringLiteral("<UDSChannel uniqueId=\"17\" analysisMode=\"0\"/>"));
        UDSChannel live;
        const qint32 fresh = live.uniqueNumericId();
        live.parseDomElement(element, false);
        QCOMPARE(live.uniqueNumericId(), fresh);
        QCOMPARE(live.setup->sampling, 0);
        UDSChannel run;
        run.parseDomElement(element, true);
        QCOMPARE(run.uniqueNumericId(), 17);

        QDomDocument wide;
        UDSChannel high;
        // 65541 is 65536 + 5, so of this id only 5 is left once it is written as 16 bits.
        high.parseDomElement(udsElement(wide, QStringLiteral("<UDSChannel uniqueId=\"65541\"/>")), true);
        QDomElement written = wide.createElement(QStringLiteral("UDSChannel"));
        high.writeDomElement(written);
        QCOMPARE(written.attribute(QStringLiteral("uniqueId")), QStringLiteral("5"));
    }

    // Each row gives the answer as hex text, the bit to test, the leading bytes to expect and the
    // statuses in order. An answer that can't be read gives 6. A readable one gives 0 and then 1,
    // or 1 alone if the support bit is clear.
    void evaluateAnswer_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("supportBit");
        QTest::addColumn<QList<double>>("bytes");
        QTest::addColumn<QList<int>>("statuses");

        // A list of full length, so rows built on it also check that the bytes after the decoded
        // ones are NaN.
        const QList<double> none(UDSChannel::AnswerByteCount, udsNaN);
        QList<double> twoBytes = none;
        twoBytes[0] = 12;
        twoBytes[1] = 31;
        QTest::newRow("empty") << QByteArray() << -1 << none << QList<int>{6};
        QTest::newRow("one character") << QByteArray("1") << -1 << none << QList<int>{6};
        // An empty list checks no bytes at all, only the status. In the next row the first pair,
        // 1A = 26, stays decoded although the second pair fails.
        QTest::newRow("not hex") << QByteArray("1G") << -1 << QList<double>{} << QList<int>{6};
        QTest::newRow("second pair not hex") << QByteArray("1A2G") << -1 << QList<double>{26} << QList<int>{6};
        // Common number parsers would accept "+1" as 1, but here both characters must be hex
        // digits.
        QTest::newRow("sign is no digit") << QByteArray("+1") << -1 << QList<double>{} << QList<int>{6};
        // Upper and lower case digits both count: 0c is 12 and 1F is 31.
        QTest::newRow("no support test") << QByteArray("0c1F") << -1 << twoBytes << QList<int>{0, 1};
        // 08 is binary 00001000, so bit 3 is set. F7 in the next row is 11110111, with bit 3 as
        // the only clear one.
        QTest::newRow("support bit set") << QByteArray("08") << 3 << QList<double>{8} << QList<int>{0, 1};
        QTest::newRow("support bit clear") << QByteArray("F7") << 3 << QList<double>{247} << QList<int>{1};
        // FF is 255 with bit 7 set. The single digit left over makes no byte, so the second value
        // stays NaN.
        QTest::newRow("odd tail ignored") << QByteArray("FF0") << 7 << QList<double>{255, udsNaN} << QList<int>{0, 1};
    }

    void evaluateAnswer()
    {
        QFETCH(QByteArray, answer);
        QFETCH(int, supportBit);
        QFETCH(QList<double>, bytes);
        QFETCH(QList<int>, statuses);
        UDSChannel* channel = udsLiveChannel(QString::fromLatin1(QTest::currentDataTag()));
        channel->parameters.supportBit = supportBit;
        // With group 0 the channel could not become live under any status. A nonzero group makes
        // the checks below depend on the final status.
        channel->parameters.priorityGroup = 1;
        UdsStatusLog log(channel);
        const double value = channel->evaluateAnswer(answer);
        QVERIFY(std::isnan(value));
        QVERIFY(!channel->isLive());
        QVERIFY(!channel->available);
        QCOMPARE(log.statuses, statuses);
        // Only as many bytes are taken as the row expects. Expected values may be NaN, which never
        // equals itself under ==, hence the comparison by macro, with no tolerance.
        QList<double> decoded(channel->answerBytes.begin(), channel->answerBytes.begin() + bytes.size());
        VARNIX_FUZZY_COMPARE(decoded, bytes, 0.0);
    }

    // Repeating a status announces nothing, yet it still works out anew whether the channel is
    // live. That is how the third call makes the channel live after the group changes from 0 to 3,
    // without a new log entry. Status 4 then ends it and is announced.
    void setStatus()
    {
        UDSChannel* channel = udsLiveChannel(QStringLiteral("status"));
        UdsStatusLog log(channel);
        channel->slot_setStatus(UDSResponse_Supported);
        QVERIFY(!channel->isLive());
        QCOMPARE(log.statuses, QList<int>{0});
        channel->slot_setStatus(UDSResponse_Supported);
        QCOMPARE(log.statuses, QList<int>{0});
        channel->parameters.priorityGroup = 3;
        channel->slot_setStatus(UDSResponse_Supported);
        QVERIFY(channel->isLive());
        QVERIFY(channel->available);
        channel->slot_setStatus(UDSResponse(4));
        QVERIFY(!channel->isLive());
        QCOMPARE(log.statuses, (QList<int>{0, 4}));
    }

    void setHeader()
    {
        UDSChannel* channel = udsLiveChannel(QStringLiteral("header"));
        QSignalSpy changed(&UDSChannelModel::processTable(), &QAbstractItemModel::dataChanged);
        // The automatic header is empty at first, so setting an empty one is no change. The same
        // rule keeps the second "7E8" below silent.
        channel->slot_setHeader(QByteArray());
        QCOMPARE(changed.count(), 0);
        channel->slot_setHeader("7E8");
        QCOMPARE(channel->parameters.autoHeader, QByteArray("7E8"));
        QCOMPARE(changed.count(), 1);
        // Channels of earlier tests are still in the table, so the row has to be looked up.
        const int row = int(UDSChannelModel::processTable().items.indexOf(channel));
        QCOMPARE(changed.at(0).at(0).toModelIndex(), UDSChannelModel::processTable().index(row, 1));
        QCOMPARE(changed.at(0).at(1).toModelIndex(), UDSChannelModel::processTable().index(row, 1));
        QCOMPARE(changed.at(0).at(2).value<QList<int>>(), QList<int>{Qt::DisplayRole});
        channel->slot_setHeader("7E8");
        QCOMPARE(changed.count(), 1);
    }

    // A channel outside the live table announces nothing there.
    void foreignChannelAnnouncesNothing()
    {
        UDSChannelModel::processTable();
        UDSChannel channel;
        QSignalSpy changed(&UDSChannelModel::processTable(), &QAbstractItemModel::dataChanged);
        channel.slot_setStatus(UDSResponse_Supported);
        channel.slot_setHeader("7E8");
        // The status is stored all the same; only the announcement is left out.
        QCOMPARE(channel.status.load(), 0);
        QCOMPARE(changed.count(), 0);
    }

    // A copy takes over the definition, such as name, command, group and display name, but not the
    // running state. Status, automatic header and liveness start afresh, and the copy gets its own
    // id. Its setup is a separate object, so a change to one does not reach the other.
    void copyConstructor()
    {
        UDSChannel source;
        source.setName(QStringLiteral("Speed"));
        source.parameters.command = "010D";
        source.parameters.priorityGroup = 4;
        source.parameters.vehicleParamId = 1;
        source.parameters.autoHeader = "7E8";
        source.setup->displayName = QStringLiteral("Road speed");
        // The source is made live first, with group 4 and status 0. Otherwise the checks that the
        // copy is not live would prove nothing.
        source.slot_setStatus(UDSResponse_Supported);
        QVERIFY(source.isLive());

        UDSChannel copy(source);
        QCOMPARE(copy.status.load(), -1);
        QVERIFY(copy.parameters.autoHeader.isEmpty());
        QVERIFY(!copy.isLive());
        QVERIFY(!copy.available);
        QVERIFY(copy.uniqueNumericId() != source.uniqueNumericId());
        QCOMPARE(copy.name(), QStringLiteral("Speed"));
        QCOMPARE(copy.parameters.command, QByteArray("010D"));
        QCOMPARE(copy.parameters.priorityGroup, 4);
        QCOMPARE(copy.parameters.vehicleParamId, 1);
        QCOMPARE(copy.setup->displayName, QStringLiteral("Road speed"));
        QVERIFY(copy.setup != source.setup);
    }

    // A worker on its own thread: the status slot runs there, every row announcement
    // and the header reach the table on the GUI thread.
    void workerThread()
    {
        UDSChannel* channel = udsLiveChannel(QStringLiteral("worker"));
        channel->parameters.priorityGroup = 2;
        UdsStatusLog log(channel);
        QThread* statusThread = nullptr;
        // A direct connection runs the lambda on the thread that emits the signal. The default
        // type would queue it to the channel's own thread and so hide where the signal came from.
        connect(
            channel, &UDSChannel::signal_newStatusFromObdThread, channel,
            [&statusThread] { statusThread = QThread::currentThread(); }, Qt::DirectConnection);
        double value = 0.0;
        bool liveAfterStatus = false;
        std::unique_ptr<QThread> worker(QThread::create([&] {
            channel->reportStatus(UDSResponse_Supported);
            // The worker runs no event loop here, so the channel can be live at this point only if
            // the status was applied within reportStatus().
            liveAfterStatus = channel->isLive();
            channel->reportHeader("7E8");
            value = channel->evaluateAnswer("0c1F");
        }));
        worker->start();
        // wait() blocks the GUI thread, so queued announcements are delivered only afterwards. The
        // variables the worker writes are read only once it has ended.
        QVERIFY(worker->wait(5000));
        QCOMPARE(statusThread, worker.get());
        QVERIFY(liveAfterStatus);
        QVERIFY(std::isnan(value));
        // Runs the event loop until the announcements arrive. There are three: status 0, the
        // header and status 1. evaluateAnswer() reports 0 once more, but that changes nothing.
        QTRY_COMPARE(log.threads.size(), 3);
        for (QThread* thread : std::as_const(log.threads))
            QCOMPARE(thread, QThread::currentThread());
        // Only the number is compared. The log reads the status on delivery, and by then the
        // worker has already left it at 1.
        QCOMPARE(log.statuses.size(), 2);
        QCOMPARE(channel->parameters.autoHeader, QByteArray("7E8"));
        QCOMPARE(channel->status.load(), 1);
        QVERIFY(!channel->isLive());
        QVERIFY(!channel->available);
    }
};

VARNIX_TEST_MAIN(TestUdsChannel)
#include "tst_udschannel.moc"
