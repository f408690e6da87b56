#include "TestMain.h"
#include "CanTableImports.h"
#include "TestUtil.h"

#include "app/MySettings.h"
#include "can/CanInputsModel.h"
#include "channels/ChannelSetup.h"
#include "channels/Channels.h"
#include "channels/DeviceProfile.h"
#include "lib/Units.h"
#include "lib/ui/IndicationColor.h"
#include "widgets/tableview/MyTableView.h"

#include <QDateTime>
#include <QPaintEvent>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <utility>

namespace {

// The payload word of a frame whose leading bytes are `bytes` (byte 0 first).
quint64 payload(const QList<quint8>& bytes)
{
    quint64 word = 0;
    for (int i = 0; i < bytes.size() && i < 8; ++i)
        word |= quint64(bytes.at(i)) << (56 - 8 * i);
    return word;
}

// Whether some dataChanged that `spy` caught covers (row, column).
bool told(const QSignalSpy& spy, int row, int column)
{
    for (const QList<QVariant>& change : spy) {
        const QModelIndex from = change.at(0).toModelIndex();
        const QModelIndex to = change.at(1).toModelIndex();
        if (from.row() <= row && row <= to.row() && from.column() <= column && column <= to.column())
            return true;
    }
    return false;
}

// The regions a widget painted since the last clear.
class PaintRecorder : public QObject
{
public:
    QRegion painted;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent*>(event)->region();
        return QObject::eventFilter(watched, event);
    }
};

// Four signals of one message, each of another resolution, and one of a message
// that never comes.
const QByteArray liveDbc = "BO_ 100 Engine: 8 ECU\n"
                           " SG_ Speed : 0|16@1+ (0.01,0) [0|655.35] \"km/h\" X\n"
                           " SG_ Oil : 16|8@1+ (0.5,0) [0|127.5] \"bar\" X\n"
                           " SG_ Coolant : 24|8@1+ (0.5,-40) [-40|87.5] \"\xC2\xB0"
                           "C\" X\n"
                           " SG_ Gear : 32|8@1+ (1,0) [0|8] \"\" X\n"
                           "BO_ 200 Idle: 8 ECU\n"
                           " SG_ Spare : 0|8@1+ (1,0) [0|255] \"\" X\n";

} // namespace

// The CAN input table with frames arriving: what the Value column shows (each
// value with the decimals its scale needs) and that a view follows the frames.
class TestCanInputsLive : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestUtil::TemporaryHome> home;
    QTemporaryDir dir;

private slots:
    void initTestCase()
    {
        home = std::make_unique<TestUtil::TemporaryHome>();
        QVERIFY(dir.isValid());
        Units::init();
        MySettings::instance();
        deviceProfile.setDeviceCode(1);
        channels.initChannels();
    }

    // An imported signal shows the decimals of its scale and offset.
    void importedDecimals_data()
    {
        QTest::addColumn<QByteArray>("scale");
        QTest::addColumn<QByteArray>("unit");
        QTest::addColumn<int>("raw");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("shown");
        QTest::newRow("0.01") << QByteArray("0.01,0") << QByteArray("km/h") << 12345 << 2 << "123.45km/h";
        QTest::newRow("0.5") << QByteArray("0.5,0") << QByteArray("bar") << 155 << 1 << "77.5bar";
        QTest::newRow("0.5 from -40") << QByteArray("0.5,-40")
                                      << QByteArray("\xC2\xB0"
                                                    "C")
                                      << 25 << 1 << "-27.5°C";
        QTest::newRow("0.0843") << QByteArray("0.0843,0") << QByteArray("km/h") << 100 << 4 << "8.4300km/h";
        QTest::newRow("whole from -40") << QByteArray("1,-40")
                                        << QByteArray("\xC2\xB0"
                                                      "C")
                                        << 25 << 0 << "-15°C";
        QTest::newRow("whole shifted by a half") << QByteArray("1,0.5") << QByteArray("bar") << 77 << 1 << "77.5bar";
        QTest::newRow("large scale") << QByteArray("1000,0") << QByteArray("W") << 3 << 0 << "3000W";
        // Steps that no short decimal writes: three significant digits of the step.
        QTest::newRow("1/255 written out")
            << QByteArray("0.0039215686,0") << QByteArray("bar") << 255 << 5 << "1.00000bar";
        QTest::newRow("a third") << QByteArray("0.333333333333,0") << QByteArray("bar") << 3 << 3 << "1.000bar";
    }

    void importedDecimals()
    {
        QFETCH(QByteArray, scale);
        QFETCH(QByteArray, unit);
        QFETCH(int, raw);
        QFETCH(int, decimals);
        QFETCH(QString, shown);
        CanInputsModel model(false);
        QVERIFY(CanTableImports::importDbc(model, dir.filePath(QStringLiteral("scale.dbc")),
                                           "BO_ 100 M: 8 ECU\n SG_ S : 0|16@1+ (" + scale + ") [0|0] \"" + unit
                                               + "\" X\n"));
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.channelAt(0)->setup->decimals, decimals);
        model.processFrame(canFrame_t{payload({quint8(raw & 0xFF), quint8(raw >> 8)}), 100, 0},
                           QDateTime::currentMSecsSinceEpoch());
        QCOMPARE(model.data(model.index(0, 1)).toString(), shown);
    }

    // The ".canx" import counts the file's decimal places into the scale.
    void canxDecimals()
    {
        CanInputsModel model(false);
        QVERIFY(CanTableImports::importCanx(model, dir.filePath(QStringLiteral("oil.canx")),
                                            "<CANbuseXport><mob canbusID=\"600\"><frame offset=\"0\">"
                                            "<channel id=\"c_Oil\" type=\"u8\" byteOffset=\"0\" multiplier=\"5\" "
                                            "decimalPlaces=\"1\" unit=\"bar\"/></frame></mob></CANbuseXport>"));
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.channelAt(0)->multiplier, 0.5);
        QCOMPARE(model.channelAt(0)->setup->decimals, 1);
    }

    // Decimals a stored list holds are the user's: loading does not work them out again.
    void storedDecimalsStay()
    {
        CanInputsModel imported(false);
        QVERIFY(CanTableImports::importDbc(imported, dir.filePath(QStringLiteral("stored.dbc")),
                                           "BO_ 100 M: 8 ECU\n SG_ S : 0|16@1+ (0.01,0) [0|0] \"km/h\" X\n"));
        QString stored = imported.saveToXml();
        QVERIFY(stored.contains(QStringLiteral("decimals=\"2\"")));
        stored.replace(QStringLiteral("decimals=\"2\""), QStringLiteral("decimals=\"0\""));
        CanInputsModel loaded(false);
        loaded.loadFromXml(stored, false);
        QCOMPARE(loaded.rowCount(), 1);
        QCOMPARE(loaded.channelAt(0)->setup->decimals, 0);
        loaded.processFrame(canFrame_t{payload({0x39, 0x30}), 100, 0}, QDateTime::currentMSecsSinceEpoch());
        QCOMPARE(loaded.data(loaded.index(0, 1)).toString(), QStringLiteral("123km/h"));
    }

    // An input's reaction to its value (whatever listens to it, here a slot on its
    // new data) takes inputs out of the table during a replay: those removed before
    // their turn do not take the frame, nothing is read through a removed or deleted
    // input, and the inputs left in the table take the frame as ever. The three
    // inputs share one frame and take it from the last row up.
    void inputsRemovedByTheirOwnReaction_data()
    {
        QTest::addColumn<QList<int>>("removedRows"); // by the reaction of the last row's input
        QTest::addColumn<bool>("deleted");           // the reacting input is deleted, too
        QTest::addColumn<QStringList>("left");       // the table afterwards
        QTest::addColumn<QStringList>("fed");        // the inputs that took the frame
        QTest::newRow("the inputs after it")
            << QList<int>{0, 1} << false << QStringList{"M - C"} << QStringList{"M - C"};
        QTest::newRow("itself and the others") << QList<int>{0, 1, 2} << false << QStringList() << QStringList{"M - C"};
        QTest::newRow("itself, deleted") << QList<int>{2} << true << QStringList{"M - A", "M - B"}
                                         << QStringList{"M - A", "M - B", "M - C"};
        QTest::newRow("itself and the next, deleted")
            << QList<int>{1, 2} << true << QStringList{"M - A"} << QStringList{"M - A", "M - C"};
    }

    void inputsRemovedByTheirOwnReaction()
    {
        QFETCH(QList<int>, removedRows);
        QFETCH(bool, deleted);
        QFETCH(QStringList, left);
        QFETCH(QStringList, fed);
        CanInputsModel model(false);
        QVERIFY(CanTableImports::importDbc(model, dir.filePath(QStringLiteral("reaction.dbc")),
                                           "BO_ 100 M: 8 ECU\n SG_ A : 0|8@1+ (1,0) [0|0] \"\" X\n"
                                           " SG_ B : 8|8@1+ (1,0) [0|0] \"\" X\n"
                                           " SG_ C : 16|8@1+ (1,0) [0|0] \"\" X\n"));
        QCOMPARE(model.rowCount(), 3);
        QList<CanInput*> inputs;
        for (int row = 0; row < 3; ++row)
            inputs.append(model.channelAt(row));
        CanInput* reacting = inputs.at(2);
        // Each input's first value, by name; the reaction deletes its own input only after noting it.
        QHash<QString, double> taken;
        for (CanInput* input : std::as_const(inputs)) {
            const QString name = input->name();
            connect(input, &RunChannel::signal_newData, this,
                    [&taken, name](double value, qint64) { taken.insert(name, value); });
        }
        connect(reacting, &RunChannel::signal_newData, this, [&, reacting] {
            model.deleteChannels(removedRows, nullptr);
            if (deleted && model.removedItems.removeOne(reacting))
                delete reacting;
        });
        QVERIFY(CanTableImports::simulateTrace(model, dir.filePath(QStringLiteral("reaction.trace")),
                                               "rx 0 x 64 8 0A 0B 0C\n"));
        QTRY_VERIFY(!model.frameSimulationTimer->isActive());
        QStringList names;
        for (int row = 0; row < model.rowCount(); ++row)
            names.append(model.channelAt(row)->name());
        QCOMPARE(names, left);
        QStringList took = taken.keys();
        std::sort(took.begin(), took.end());
        QCOMPARE(took, fed);
        const QHash<QString, double> bytes = {{"M - A", 10.0}, {"M - B", 11.0}, {"M - C", 12.0}};
        for (const QString& name : std::as_const(fed))
            QCOMPARE(taken.value(name), bytes.value(name));
        // Removed inputs that did not take the frame are not live; those left show it.
        for (CanInput* input : std::as_const(inputs))
            if (input != reacting || !deleted)
                QCOMPARE(input->isLive(), fed.contains(input->name()));
        if (model.rowCount() > 0) {
            QTRY_VERIFY(!model.refreshTimer->isActive());
            QCOMPARE(model.data(model.index(0, 1)).toString(), QString::number(bytes.value(left.first())));
        }
    }

    // Frames replayed from ".trace" files into a shown table: after each replay the
    // view is told of the new values and repaints them, without a resize, and a
    // live row keeps the view's background unless an indication colour is set.
    void liveRowsFollowTheirFrames_data()
    {
        QTest::addColumn<QColor>("indication");
        QTest::newRow("no indication colour") << QColor();
        QTest::newRow("indication colour") << QColor(175, 255, 175);
    }

    void liveRowsFollowTheirFrames()
    {
        QFETCH(QColor, indication);
        const QColor previousIndication = std::exchange(indicationColor, indication);
        CanInputsModel model(false);
        QVERIFY(CanTableImports::importDbc(model, dir.filePath(QStringLiteral("live.dbc")), liveDbc));
        QCOMPARE(model.rowCount(), 5);

        MyTableView view(nullptr, QStringLiteral("tableView_can_inputs"));
        view.setModel(&model);
        model.connectView(&view);
        view.resize(1200, 260);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTableView* table = view.tableView;
        table->clearSelection();
        table->setCurrentIndex(QModelIndex());
        const QAbstractItemModel* shown = table->model();
        PaintRecorder paints;
        table->viewport()->installEventFilter(&paints);
        QSignalSpy changes(shown, &QAbstractItemModel::dataChanged);

        const auto valueColumn = [shown] {
            QStringList texts;
            for (int row = 0; row < shown->rowCount(); ++row)
                texts << shown->index(row, 1).data().toString();
            return texts;
        };
        struct Replay_t
        {
            QByteArray trace;
            QStringList values;
        };
        // Speed, oil, coolant, gear; the idle input has no value yet.
        const QList<Replay_t> replays = {
            {"rx 0 x 64 8 39 30 9B 19 03\n", {"123.45km/h", "77.5bar", "-27.5°C", "3", "?"}},
            {"rx 0 x 64 8 10 27 C8 5A 05\n", {"100.00km/h", "100.0bar", "5.0°C", "5", "?"}},
        };
        for (const Replay_t& replay : replays) {
            changes.clear();
            paints.painted = QRegion();
            QVERIFY(CanTableImports::simulateTrace(model, dir.filePath(QStringLiteral("live.trace")), replay.trace));
            for (int row = 0; row < 4; ++row) {
                QTRY_VERIFY2(told(changes, row, 1), qPrintable(QStringLiteral("row %1 not refreshed").arg(row)));
                QTRY_VERIFY2(paints.painted.intersects(table->visualRect(shown->index(row, 1))),
                             qPrintable(QStringLiteral("row %1 not repainted").arg(row)));
            }
            QTRY_VERIFY(!model.frameSimulationTimer->isActive());
            QCOMPARE(valueColumn(), replay.values);
        }

        // The background at the cell corners, away from any text: the live row's
        // against the idle row's, which is never live.
        const QImage picture = TestUtil::shoot(&view, QStringLiteral("can_live_rows"));
        QVERIFY(!picture.isNull());
        const auto corners = [&](int row) {
            QList<QColor> colours;
            for (int column : {2, 5, 8}) {
                const QRect cell = table->visualRect(shown->index(row, column));
                for (const QPoint& p : {cell.topLeft() + QPoint(2, 2), cell.topRight() + QPoint(-2, 2),
                                        cell.bottomLeft() + QPoint(2, -2)})
                    colours << picture.pixelColor(table->viewport()->mapTo(&view, p));
            }
            return colours;
        };
        // Rows 0 and 4 are both even, so both take the base colour where rows alternate.
        const QColor base = table->palette().color(QPalette::Base);
        QVERIFY(model.channelAt(0)->isLive());
        QVERIFY(!model.channelAt(4)->isLive());
        const QColor liveExpected = indication.isValid() ? indication : base;
        for (const QColor& colour : corners(0))
            QVERIFY2(
                colour == liveExpected,
                qPrintable(QStringLiteral("live row painted %1, expected %2").arg(colour.name(), liveExpected.name())));
        for (const QColor& colour : corners(4))
            QCOMPARE(colour, base);
        indicationColor = previousIndication;
    }
};

VARNIX_TEST_MAIN(TestCanInputsLive)
#include "tst_caninputslive.moc"
