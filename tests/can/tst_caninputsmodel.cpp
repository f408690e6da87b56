/*
 * Tests the CAN inputs table on both of its paths: live, where each frame is matched through an
 * index and delivered to its inputs, and analysis, where buildRunVectors turns a run's recorded
 * frames into one time and value series per row. The list edits (add, move, delete) are checked
 * together with their undo steps, since the index, the selection and the ownership of removed
 * inputs must follow them. The fast run decode is compared with a plain reference scan on random
 * data. The later tests take the definitions through XML and a run file up to the recalculated
 * channels. Most tests build their own model, but the process table is shared and may not exist
 * before its test runs.
 */
#include "TestMain.h"
#include "CanRunScanReference.h"
#include "LogCapture.h"
#include "RecalcRunWriter.h"
#include "TestUtil.h"

#include "app/MySettings.h"
#include "can/CanInputsModel.h"
#include "can/CanModule.h"
#include "channels/ChannelSetup.h"
#include "channels/Channels.h"
#include "channels/DeviceProfile.h"
#include "lib/MessageCapture.h"
#include "lib/Units.h"
#include "lib/ui/IndicationColor.h"
#include "runs/RunData.h"
#include "runs/RunDefinitionLists.h"
#include "runs/VectorChannel.h"

#include <QDomDocument>
#include <QItemSelectionModel>
#include <QPointer>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <limits>
#include <memory>
#include <utility>

namespace {

// The family under which the recalculated run channels of the CAN table are looked up; the number
// next to it counts the inputs from 0.
constexpr int ModelCanFamily = 100;

// One input per entry: name, bus, identifier, mask; 8 bits at 0, Intel order.
struct ModelInput_t
{
    QString name;
    int channelId = 0;
    quint32 canId = 0;
    quint32 mask = 0xFFFFFFFFu;
};

// The byte order is set to 1, Intel, so a test that wants Motorola order must set it to 0
// afterwards. The input has no owner until it is passed to addChannels.
CanInput* modelInput(const ModelInput_t& spec)
{
    auto* input = new CanInput();
    input->setName(spec.name);
    input->channelId = spec.channelId;
    input->canId = qint32(spec.canId);
    input->canMask = spec.mask;
    input->endianness = 1;
    return input;
}

// All the inputs share bus 0 and identifier 0x100; only their names tell them apart, which is
// enough for tests about order and naming.
QList<CanInput*> modelInputs(const QStringList& names)
{
    QList<CanInput*> list;
    for (const QString& name : names)
        list.append(modelInput({name, 0, 0x100}));
    return list;
}

QStringList modelNames(const CanInputsModel& model)
{
    QStringList names;
    for (int row = 0; row < model.rowCount(); ++row)
        names.append(model.channelAt(row)->name());
    return names;
}

// Sorted because the selection reports its rows in no promised order, while the tests compare with
// ascending lists.
QList<int> selectedModelRows(const QItemSelectionModel& selection)
{
    QList<int> rows;
    for (const QModelIndex& index : selection.selectedRows())
        rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Equal lists, NaN equal to NaN.
bool sameSeries(const QList<double>& a, const QList<double>& b)
{
    // Must come first, since the loop reads b with the indices of a.
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (!(a.at(i) == b.at(i) || (std::isnan(a.at(i)) && std::isnan(b.at(i)))))
            return false;
    return true;
}

// The frame struct takes the data before the identifier, the reverse of the arguments here. Byte 0
// of the message is the top byte of the data word, and bit 31 of the identifier marks bus 1.
canFrame_t modelFrame(quint32 id, quint64 data, quint32 ms)
{
    return canFrame_t{data, id, ms};
}

} // namespace

class TestCanInputsModel : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestUtil::TemporaryHome> home;
    QTemporaryDir dir;

private slots:
    void initTestCase()
    {
        home = std::make_unique<TestUtil::TemporaryHome>();
        // A failure here makes Qt Test skip the whole class, so the run file test can rely on the
        // directory.
        QVERIFY(dir.isValid());
        Units::init();
        MySettings::instance();
        deviceProfile.setDeviceCode(1);
        channels.initChannels();
        // Nothing else in this class sets up the canParserSetup loader that the last tests look
        // up, so this has to run before them.
        CanModule::install();
    }

    void columns()
    {
        CanInputsModel model(false);
        QCOMPARE(model.columnCount(), 14);
        QStringList titles;
        for (int c = 0; c < 14; ++c)
            titles.append(model.headerData(c, Qt::Horizontal).toString());
        QCOMPARE(titles,
                 (QStringList{"Name", "Value", "Ch.", "CAN ID", "End.", "Bits", "Byte <<", "Bit <<", "Sign.", "Mul.",
                              "Div.", "Offset", "Overrides", "Timeout"}));
        CanInput* input = modelInput({QStringLiteral("rpm"), 1, 0x7E8});
        input->endianness = 3;
        input->isSigned = 1;
        input->compoundMessage = true;
        input->compoundId = 4;
        input->vehicleParamId = 0;
        input->multiplier = 0.25;
        model.addChannels({input}, false);
        auto cell = [&](int column, int role = Qt::DisplayRole) { return model.data(model.index(0, column), role); };
        QCOMPARE(cell(0).toString(), QStringLiteral("rpm"));
        // The bus is stored from 0 and shown from 1, so channelId 1 reads as 2.
        QCOMPARE(cell(2).toInt(), 2);
        // A multiplexed input shows its multiplexer value behind the identifier, here 4 after
        // "C:".
        QCOMPARE(cell(3).toString(), QStringLiteral("0x7E8, C:4"));
        QCOMPARE(cell(4).toString(), QStringLiteral("LE"));
        QCOMPARE(cell(8).toString(), QStringLiteral("S"));
        QCOMPARE(cell(9).toDouble(), 0.25);
        QCOMPARE(cell(9, Qt::EditRole), cell(9, Qt::UserRole));
        QCOMPARE(cell(12).toString(), channels.getVehicleParameterChannel(0)->setup->key);
        // Column 14 is one past the last column and must give an invalid value, as must row 1
        // below in a table of one row.
        QVERIFY(!cell(14).isValid());
        QVERIFY(!model.data(model.index(1, 0)).isValid());
        QVERIFY(!cell(0, Qt::ToolTipRole).isValid());
        // Live rows carry the indication colour once one is set; unset, the row
        // keeps the view's background (an invalid colour would paint it black).
        QVERIFY(!cell(5, Qt::BackgroundRole).isValid());
        input->processFrame(quint64(4) << 56, 1000); // its multiplexer value in byte 0
        QVERIFY(input->isLive());
        QVERIFY(!indicationColor.isValid());
        QVERIFY(!cell(5, Qt::BackgroundRole).isValid());
        // The colour is a global shared with the other tests, so the old value is kept and put
        // back right after the check.
        const QColor previousIndication = std::exchange(indicationColor, QColor(175, 255, 175));
        QCOMPARE(cell(5, Qt::BackgroundRole).value<QColor>(), QColor(175, 255, 175));
        indicationColor = previousIndication;
        input->endianness = 0;
        QCOMPARE(cell(4).toString(), QStringLiteral("BE"));
    }

    // Matching through the index: the masks are looked up separately, and inputs
    // sharing mask and key receive the frame from the highest row up.
    void framesReachTheirInputs()
    {
        CanInputsModel model(false);
        // The first input ignores the low byte, so it takes every bus 0 identifier from 0x18DAF100
        // to 0x18DAF1FF. The last one keeps F1 in its identifier although its mask clears that
        // byte, so a masked frame, 0x18DB3300, cannot equal it.
        model.addChannels({modelInput({"low byte masked", 0, 0x18DAF100u, 0x1FFFFF00u}),
                           modelInput({"exact", 0, 0x18DAF100u}), modelInput({"bus 1", 1, 0x18DB33F1u}),
                           modelInput({"exact twin", 0, 0x18DAF100u}),
                           modelInput({"never", 0, 0x18DB33F1u, 0x1FFFFF00u})},
                          false);
        QStringList order;
        for (int row = 0; row < model.rowCount(); ++row) {
            CanInput* input = model.channelAt(row);
            connect(input, &RunChannel::signal_newData, this, [&order, input] { order.append(input->name()); });
        }
        model.processFrame(modelFrame(0x18DAF100u, 1, 10), 1000);
        // Rows 3 and 1 share mask and identifier and come highest first. Row 0 is ahead of them
        // because it has another mask, so row order holds only within one mask.
        QCOMPARE(order, (QStringList{"low byte masked", "exact twin", "exact"}));
        order.clear();
        model.processFrame(modelFrame(0x18DAF1F1u, 1, 10), 1000);
        QCOMPARE(order, QStringList{"low byte masked"});
        order.clear();
        // Bit 31 moves the frame to bus 1, where only the third input listens.
        model.processFrame(modelFrame(0x80000000u | 0x18DB33F1u, 1, 10), 1000);
        QCOMPARE(order, QStringList{"bus 1"});
        order.clear();
        // 0xA0000000 sets bit 29 besides the bus bit. The full mask keeps that bit, so the
        // identifier no longer equals that of the bus 1 input.
        model.processFrame(modelFrame(0xA0000000u | 0x18DB33F1u, 1, 10), 1000);
        QVERIFY(order.isEmpty());
        // A batch takes the clock, not the frames' run times.
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        // The frame says 10 ms; had the batch used that as its time, the timestamp would lie far
        // before the clock value read above.
        model.slot_newCanFrameBatch({modelFrame(0x18DAF1F1u, 9, 10)});
        QCOMPARE(order, QStringList{"low byte masked"});
        QVERIFY(model.channelAt(0)->getTimestamp() >= before);
    }

    // The index follows every step: delete, its undo, an edit of the identifier.
    void indexFollowsTheList()
    {
        CanInputsModel model(false);
        model.addChannels({modelInput({"a", 0, 0x100}), modelInput({"b", 0, 0x200})}, true);
        QItemSelectionModel selection(&model);
        int hits = 0;
        connect(model.channelAt(1), &RunChannel::signal_newData, this, [&hits] { ++hits; });
        // Deleting only parks the input. Its signal connection therefore survives, and the undo
        // below brings back the same object, which counts the next frame.
        model.deleteChannels({1}, &selection);
        model.processFrame(modelFrame(0x200, 1, 0), 1);
        QCOMPARE(hits, 0);
        model.undoStack.undo();
        model.processFrame(modelFrame(0x200, 1, 0), 1);
        QCOMPARE(hits, 1);
        model.undoStack.undo(); // the add
        QCOMPARE(model.rowCount(), 0);
        // Undoing the add must leave no entry behind for a mask without inputs, as the index would
        // otherwise point at parked inputs.
        QVERIFY(model.frameIndex.isEmpty());
        model.undoStack.redo();
        // The index is keyed by mask first; under the full mask it holds the two identifiers 0x100
        // and 0x200 again.
        QCOMPARE(model.frameIndex.value(0xFFFFFFFFu).size(), 2);
    }

    void viewBusGoesToAddedInputs()
    {
        CanInputsModel model(false);
        // -1 means that added inputs keep their own bus. Any bus number set here replaces it, so
        // the second input arrives with bus 1 and ends up on bus 0.
        QCOMPARE(model.newInputChannel, -1);
        model.addChannels({modelInput({"own", 1, 0x1})}, false);
        QCOMPARE(model.channelAt(0)->channelId, 1);
        model.newInputChannel = 0;
        model.addChannels({modelInput({"given", 1, 0x1})}, false);
        QCOMPARE(model.channelAt(1)->channelId, 0);
    }

    void timeoutSweepAndRefresh()
    {
        CanInputsModel model(false);
        CanInput* input = modelInput({"t", 0, 0x1});
        input->timeoutEnable = true;
        input->timeoutTime = 0.1;
        input->timeoutValue = 5.0;
        model.addChannels({input}, false);
        // The frame is dated one second back, ten times the timeout of 0.1 s, so the sweep finds
        // it expired without the test having to wait.
        model.processFrame(modelFrame(1, 0, 0), QDateTime::currentMSecsSinceEpoch() - 1000);
        model.slot_checkTimeouts();
        QVERIFY(!input->isLive());
        // The frame's data was 0, so 5.0 can only come from the timeout value.
        QCOMPARE(input->getValue(), 5.0);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        model.slot_updateValueDisplay();
        model.slot_updateDescriptions();
        // Each slot sends one signal for the whole table. The value refresh starts at column 1 and
        // names only the display role, and the description refresh ends at the last column, 13.
        QCOMPARE(changed.size(), 2);
        QCOMPARE(changed.at(0).at(0).toModelIndex(), model.index(0, 1));
        QCOMPARE(changed.at(0).at(2).value<QList<int>>(), QList<int>{Qt::DisplayRole});
        QCOMPARE(changed.at(1).at(1).toModelIndex(), model.index(0, 13));
    }

    void runPathGaps_data()
    {
        QTest::addColumn<QList<quint32>>("frameTimes");
        QTest::addColumn<QList<double>>("times");
        QTest::addColumn<QList<int>>("nanAt");
        // The timeout is 1.0 s. From 1.2 to 3.0 is 1.8 s, so a NaN goes in halfway, at (1.2 + 3.0)
        // / 2 = 2.1, which breaks the curve there.
        QTest::newRow("gap longer than the timeout")
            << QList<quint32>{500, 1200, 3000} << QList<double>{0.5, 1.2, 2.1, 3.0} << QList<int>{2};
        // The start of the run counts as a point at 0, so a first frame at 2.5 s puts a NaN at
        // 1.25.
        QTest::newRow("late first frame")
            << QList<quint32>{2500, 3000} << QList<double>{1.25, 2.5, 3.0} << QList<int>{0};
        // Both gaps, 0 to 1.0 and 1.0 to 2.0, equal the timeout. Only a longer gap is split, so
        // nothing is inserted.
        QTest::newRow("exactly the timeout") << QList<quint32>{1000, 2000} << QList<double>{1.0, 2.0} << QList<int>{};
    }

    void runPathGaps()
    {
        QFETCH(QList<quint32>, frameTimes);
        QFETCH(QList<double>, times);
        QFETCH(QList<int>, nanAt);
        CanInputsModel model(true);
        CanInput* input = modelInput({"gap", 0, 0x10});
        input->timeoutEnable = true;
        input->timeoutTime = 1.0;
        // The second input takes the same frames without a timeout and serves as the control.
        model.addChannels({input, modelInput({"plain", 0, 0x10})}, false);
        QList<canFrame_t> frames;
        for (quint32 ms : frameTimes)
            frames.append(modelFrame(0x10, 7, ms));
        QList<QList<double>> t;
        QList<QList<double>> v;
        model.buildRunVectors(frames, t, v);
        QCOMPARE(t.size(), 2);
        QCOMPARE(t.at(0), times);
        for (int i = 0; i < times.size(); ++i)
            QCOMPARE(std::isnan(v.at(0).at(i)), nanAt.contains(i));
        // Without the timeout the gaps stay.
        QCOMPARE(t.at(1).size(), frameTimes.size());
    }

    void runPathSkipsOtherMultiplexerValues()
    {
        CanInputsModel model(true);
        CanInput* input = modelInput({"mux", 0, 0x10});
        input->compoundMessage = true;
        input->compoundId = 1;
        input->compoundIdBitOffset = 0;
        input->byteOffset = 1;
        input->timeoutEnable = true;
        // Chosen to fall between the possible gaps. If the frame at 1.4 s counted, the gaps would
        // be 0.9 and 0.4 s and no NaN would appear; without it the gap is 1.3 s.
        input->timeoutTime = 1.0;
        model.addChannels({input}, false);
        // Byte 0 is the multiplexer, byte 1 the value (Intel order: byte 1 is bits 8-15).
        const QList<canFrame_t> frames
            = {modelFrame(0x10, 0x0105ull << 48, 500), modelFrame(0x10, 0x0209ull << 48, 1400),
               modelFrame(0x10, 0x0106ull << 48, 1800)};
        QList<QList<double>> t;
        QList<QList<double>> v;
        model.buildRunVectors(frames, t, v);
        // The frame of value 2 does not count as a point: the gap 0.5 -> 1.8 is split.
        QCOMPARE(t.at(0), (QList<double>{0.5, 1.15, 1.8}));
        // The word 0x0105 << 48 puts multiplexer value 1 in byte 0 and 5 in byte 1. The 9 of the
        // skipped frame must not show up anywhere.
        QCOMPARE(v.at(0).at(0), 5.0);
        QVERIFY(std::isnan(v.at(0).at(1)));
        QCOMPARE(v.at(0).at(2), 6.0);
    }

    void runPathOfAnEmptyTable()
    {
        CanInputsModel model(true);
        QList<QList<double>> t;
        QList<QList<double>> v;
        model.buildRunVectors({modelFrame(1, 1, 1)}, t, v);
        // The result has one series per row, so a table without rows gives none, even though there
        // is a frame.
        QVERIFY(t.isEmpty());
        QVERIFY(v.isEmpty());
    }

    // The indexed one-pass decode gives exactly the plain frames x inputs scan.
    void runPathEqualsThePlainScan()
    {
        // The fixed seed makes a failure repeatable. Adding, removing or reordering a draw changes
        // all the data that follows it.
        QRandomGenerator random(5602);
        CanInputsModel model(true);
        QList<CanInput*> inputs;
        const quint32 masks[] = {0xFFFFFFFFu, 0x1FFFFF00u, 0x1FFFFFFFu, 0x7FFu};
        for (int i = 0; i < 60; ++i) {
            CanInput* input = modelInput({QStringLiteral("in%1").arg(i), int(random.bounded(2)),
                                          0x100u + random.bounded(12u), masks[random.bounded(4)]});
            // The bits outside the mask are cleared so that the input can match at all: 0x105
            // becomes 0x100 and then takes the frames 0x100 to 0x10F.
            if (input->canMask == 0x1FFFFF00u)
                input->canId &= 0x1FFFFF00;
            input->endianness = int(random.bounded(2));
            input->isSigned = int(random.bounded(2));
            // Up to 64 bits at byte offsets up to 8 lets fields run past the end of the 8 data
            // bytes, where both decoders must still agree.
            input->bitCount = 1 + int(random.bounded(64));
            input->byteOffset = int(random.bounded(9));
            input->bitOffset = int(random.bounded(8));
            input->multiplier = 0.5 + random.bounded(3.0);
            input->offset = random.bounded(10.0);
            input->compoundMessage = random.bounded(3) == 0;
            input->compoundIdBitCount = 2;
            input->compoundIdBitOffset = int(random.bounded(8));
            input->compoundId = int(random.bounded(4));
            input->timeoutEnable = random.bounded(2) == 0;
            input->timeoutTime = random.bounded(0.2);
            if (i == 7)
                input->bitCount = 0; // never decodes
            inputs.append(input);
        }
        model.addChannels(inputs, false);
        QList<canFrame_t> frames;
        quint32 ms = 0;
        for (int i = 0; i < 20000; ++i) {
            // A step may be 0, so several frames can share a time, but times never go backwards.
            ms += random.bounded(20u);
            // Frames reach 0x10F while inputs stop at 0x10B, so some frames concern only the
            // inputs that ignore the low byte, or none.
            quint32 id = 0x100u + random.bounded(16u);
            if (random.bounded(2))
                id |= 0x80000000u;
            if (random.bounded(50) == 0)
                id |= 0x20000000u;
            frames.append(modelFrame(id, random.generate64(), ms));
        }
        QList<QList<double>> t;
        QList<QList<double>> v;
        model.buildRunVectors(frames, t, v);
        QList<QList<double>> refT;
        QList<QList<double>> refV;
        CanRunScanReference::buildRunVectors(model, frames, refT, refV);
        QCOMPARE(t.size(), refT.size());
        // Counts the split gaps. Without the check after the loop, data that happened to contain
        // no gap would pass without testing the timeout path.
        int withNaN = 0;
        for (int row = 0; row < t.size(); ++row) {
            // Not a plain list comparison, since NaN does not equal itself; the message names the
            // failing row.
            QVERIFY2(sameSeries(t.at(row), refT.at(row)), qPrintable(QString::number(row)));
            QVERIFY2(sameSeries(v.at(row), refV.at(row)), qPrintable(QString::number(row)));
            // Reserved exactly: no spare capacity left.
            QCOMPARE(t.at(row).capacity(), t.at(row).size());
            withNaN += std::count_if(v.at(row).cbegin(), v.at(row).cend(), [](double x) { return std::isnan(x); });
        }
        QVERIFY(withNaN > 0);
        // An input that never decodes gets no points at all, not even a NaN for its timeout.
        QVERIFY(t.at(7).isEmpty());
    }

    void moves_data()
    {
        QTest::addColumn<QList<int>>("rows");
        QTest::addColumn<int>("direction");
        QTest::addColumn<QString>("order");
        QTest::addColumn<QList<int>>("selected");
        QTest::newRow("row 2 up") << QList<int>{2} << -1 << "ACBDE" << QList<int>{1};
        QTest::newRow("row 2 down") << QList<int>{2} << 1 << "ABDCE" << QList<int>{3};
        // Separate rows are gathered into one block. Moving up, the block starts one above the
        // topmost row, so B and D land on 0 and 1; moving down, it ends one below the lowest row,
        // here on 3 and 4.
        QTest::newRow("rows 1 and 3 up") << QList<int>{1, 3} << -1 << "BDACE" << QList<int>{0, 1};
        QTest::newRow("rows 1 and 3 down") << QList<int>{1, 3} << 1 << "ACEBD" << QList<int>{3, 4};
        // At the edge the order stays as it is, yet the move still succeeds and leaves one undo
        // step, as in the next row.
        QTest::newRow("row 0 up") << QList<int>{0} << -1 << "ABCDE" << QList<int>{0};
        QTest::newRow("row 4 down") << QList<int>{4} << 1 << "ABCDE" << QList<int>{4};
    }

    void moves()
    {
        QFETCH(QList<int>, rows);
        QFETCH(int, direction);
        QFETCH(QString, order);
        QFETCH(QList<int>, selected);
        CanInputsModel model(false);
        model.addChannels(modelInputs({"A", "B", "C", "D", "E"}), false);
        QItemSelectionModel selection(&model);
        // Row 4 is selected on purpose apart from the rows that move: the move takes its rows from
        // the argument, and the undo must bring back this earlier selection.
        selection.select(model.index(4, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QVERIFY(model.moveChannel(rows, direction, &selection));
        QCOMPARE(modelNames(model).join(QString()), order);
        QCOMPARE(selectedModelRows(selection), selected);
        // The current row becomes the first row of the moved block, so the view stays with it.
        QCOMPARE(selection.currentIndex().row(), selected.first());
        QCOMPARE(model.undoStack.count(), 1);
        model.undoStack.undo();
        QCOMPARE(modelNames(model).join(QString()), QStringLiteral("ABCDE"));
        QCOMPARE(selectedModelRows(selection), QList<int>{4});
    }

    void deleteAndUndo()
    {
        CanInputsModel model(false);
        model.addChannels(modelInputs({"A", "B", "C", "D", "E"}), false);
        QItemSelectionModel selection(&model);
        selection.select(model.index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        selection.select(model.index(3, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        CanInput* c = model.channelAt(2);
        model.deleteChannels({1, 3}, &selection);
        QCOMPARE(modelNames(model), (QStringList{"A", "C", "E"}));
        // The current row stays where the first deleted row was; position 1 now holds C.
        QCOMPARE(selection.currentIndex().row(), 1);
        QCOMPARE(model.channelAt(1), c);
        // Deleted inputs are kept here for the undo, which must empty the list again when it puts
        // them back.
        QCOMPARE(model.removedItems.size(), 2);
        model.undoStack.undo();
        QCOMPARE(modelNames(model), (QStringList{"A", "B", "C", "D", "E"}));
        QCOMPARE(selectedModelRows(selection), (QList<int>{1, 3}));
        QVERIFY(model.removedItems.isEmpty());
    }

    void loadingAndNames()
    {
        CanInputsModel source(false);
        source.addChannels(modelInputs({"x", "y"}), false);
        const QString text = source.saveToXml();

        CanInputsModel model(false);
        // Loading is not an edit: it leaves no undo step and does not mark the table for saving.
        model.loadFromXml(text, false);
        QCOMPARE(modelNames(model), (QStringList{"x", "y"}));
        QCOMPARE(model.undoStack.count(), 0);
        QVERIFY(!model.isSavePending());
        model.addChannels(modelInputs({"x", "x"}), true);
        // A taken name gets the next free number, and inputs added together are also checked
        // against each other. The channel key follows the final name, as the "C_x 2" below shows.
        QCOMPARE(modelNames(model), (QStringList{"x", "y", "x 1", "x 2"}));
        QVERIFY(model.isSavePending());
        QCOMPARE(model.channelAt(3)->setup->key, QStringLiteral("C_x 2"));

        CanInputsModel analysis(true);
        analysis.loadFromXml(text, false);
        analysis.addChannels(modelInputs({"x", "x"}), true);
        // In an analysis table the names stay as given, duplicates included.
        QCOMPARE(modelNames(analysis), (QStringList{"x", "y", "x", "x"}));
        // The undo of an add is refused there and the redo after it adds nothing twice.
        LogCapture log;
        analysis.undoStack.undo();
        // The expected text holds the full signature of the undo method, so renaming the command
        // class or its type parameter means changing it here too.
        QVERIFY(log.contains({QStringLiteral("void AbstractChannelTableModelTemplate_AddChannelsCommand<T>::undo() "
                                             "[with T = CanInput]"),
                              QStringLiteral("Model in Analyze mode!")}));
        QCOMPARE(analysis.rowCount(), 4);
        // QUndoStack steps back even when the command declines to undo, so this calls the
        // command's redo again while its inputs are still in the table.
        analysis.undoStack.redo();
        QCOMPARE(analysis.rowCount(), 4);
        QVERIFY(analysis.removedItems.isEmpty());
    }

    void destroyingFreesEachInputOnce()
    {
        int destroyed = 0;
        // QPointer turns null when its object is deleted, so the inputs can be checked after the
        // model is gone without touching freed memory.
        QList<QPointer<CanInput>> all;
        {
            CanInputsModel model(false);
            const QList<CanInput*> inputs = modelInputs({"A", "B", "C"});
            for (CanInput* input : inputs) {
                all.append(input);
                connect(input, &QObject::destroyed, this, [&destroyed] { ++destroyed; });
            }
            model.addChannels(inputs, true);
            QItemSelectionModel selection(&model);
            model.deleteChannels({0}, &selection);
            model.undoStack.undo();
            model.undoStack.undo(); // the add: all three parked
            QCOMPARE(model.removedItems.size(), 3);
            // Pushing a new step makes QUndoStack delete the undone ones. Those commands and the
            // parked list refer to the same three inputs, and only one side may free them.
            model.addChannels(modelInputs({"D"}), true); // drops the undone steps
        }
        // D has no connection to the counter, so 3 means A, B and C.
        QCOMPARE(destroyed, 3);
        for (const QPointer<CanInput>& input : all)
            QVERIFY(input.isNull());
    }

    void processTableIsInTheRegistry()
    {
        // Holds only while nothing in this process has asked for the table, so no test declared
        // earlier may call processTable().
        QVERIFY(!CanInputsModel::processTableExists());
        QVERIFY(!channels.getChannelByKey(QStringLiteral("C_boost")));
        CanInputsModel& table = CanInputsModel::processTable();
        QVERIFY(!table.isAnalyzeMode());
        QCOMPARE(table.fileName(), QStringLiteral("canInputs.xml"));
        CanInput* input = modelInput({"boost", 0, 0x1});
        table.addChannels({input}, false);
        // Inputs of this table are found by key in the global registry, which returns the very
        // same object.
        QCOMPARE(channels.getChannelByKey(QStringLiteral("C_boost")), input);
        QCOMPARE(&CanInputsModel::processTable(), &table);
    }

    // A run file with recorded frames and its own copy of the definitions: the
    // run's table decodes the frames as the bit layout says.
    void runFileFramesBecomeSeries()
    {
        CanInputsModel definitions(false);
        CanInput* speed = modelInput({"speed", 0, 0x18FEF100u});
        // Motorola "15|16@0+": most significant bit 7 of byte 1, factor 1/256 km/h.
        speed->endianness = 0;
        speed->bitCount = 16;
        // In Motorola order the offset counts from the last byte: 5 bytes are a shift of 40, and
        // the 16 bits above it are bytes 1 and 2 of the message.
        speed->byteOffset = 5;
        speed->divider = 256.0;
        speed->setup->unitType = QuantitySpeed;
        speed->inputUnit = Units::getUnit(QuantitySpeed, QStringLiteral("km/h"));
        CanInput* temp = modelInput({"coolant", 1, 0x18FEEE00u});
        // Intel "0|8@1-" with offset 40 in degC, multiplexed by the high nibble of byte 7.
        temp->isSigned = 1;
        temp->offset = 40.0;
        temp->setup->unitType = QuantityTemperature;
        temp->inputUnit = Units::getUnit(QuantityTemperature, QStringLiteral("°C"));
        temp->compoundMessage = true;
        temp->compoundId = 3;
        // In Intel order bit 60 is bit 4 of byte 7, as 7 * 8 + 4 = 60, so four bits from there are
        // its high nibble.
        temp->compoundIdBitOffset = 60;
        temp->compoundIdBitCount = 4;
        temp->vehicleParamId = 2;
        definitions.addChannels({speed, temp}, false);
        const QByteArray setupText = definitions.saveToXml().toUtf8();

        QList<canFrame_t> frames;
        QList<double> speedTimes, speedValues, tempTimes, tempValues;
        for (quint32 i = 0; i < 50; ++i) {
            const quint32 ms = 20 * i;
            const quint16 raw = quint16(i * 300);
            // Bytes 1 and 2 hold the speed, byte 1 most significant.
            const quint64 speedWord = (quint64(raw >> 8) << 48) | (quint64(raw & 0xFF) << 40);
            frames.append(modelFrame(0x18FEF100u, speedWord, ms));
            speedTimes.append(ms / 1000.0);
            // Series are in base units, so km/h is divided by 3.6. For i = 10 the raw value 3000
            // is 11.71875 km/h, about 3.255 m/s.
            speedValues.append(raw / 256.0 / 3.6);
            const qint8 celsius = qint8(int(i) - 25);
            // Only odd steps carry the multiplexer value 3, so the temperature series gets 25 of
            // the 50 frames.
            const int mux = i % 2 ? 3 : 2;
            // Byte 0 holds the temperature, byte 7 the multiplexer in its high nibble.
            const quint64 tempWord = (quint64(quint8(celsius)) << 56) | quint64(mux << 4);
            frames.append(modelFrame(0x80000000u | 0x18FEEE00u, tempWord, ms + 5));
            if (mux == 3) {
                tempTimes.append((ms + 5) / 1000.0);
                // The offset is added in °C before the change to kelvin: for i = 1, -24 + 40 +
                // 273.15 = 289.15.
                tempValues.append(celsius + 40.0 + 273.15);
            }
        }
        RecalcTestSchema schema;
        RecalcRunSpec_t spec;
        spec.runLength = 1.0;
        // The lambda holds references to the frames and the setup text, so both must live until
        // writeAndLoad has run.
        spec.extra = [&](RunFileFixture& f) {
            f.writeFrames("can", frames, 2, 0);
            f.writeText("/files", "canParserSetup", setupText);
        };
        auto run = RecalcRunWriter::writeAndLoad(dir.filePath(QStringLiteral("can.h5")), spec);
        QVERIFY(run);
        QCOMPARE(run->getFrames().can.size(), frames.size());
        auto* model = qobject_cast<CanInputsModel*>(run->getDefinitionList(QStringLiteral("canParserSetup")));
        QVERIFY(model);
        // A table that comes from a run is in analysis mode, unlike the one that wrote the text.
        QVERIFY(model->isAnalyzeMode());
        QCOMPARE(model->runChannelCount(), 2);
        QCOMPARE(model->runChannelVehicleParameter(1), 2);
        QCOMPARE(model->runChannelAt(1)->setup->key, QStringLiteral("C_coolant"));
        const QList<RunRawSeries_t> series = model->buildRunVectors(run->getFrames());
        QCOMPARE(series.size(), 2);
        // The times are compared exactly, as they are the same division by 1000; the values go
        // through unit conversion and need a tolerance.
        QCOMPARE(series.at(0).times, speedTimes);
        QVERIFY(TestUtil::fuzzyEqual(series.at(0).values, speedValues));
        QCOMPARE(series.at(1).times, tempTimes);
        QVERIFY(TestUtil::fuzzyEqual(series.at(1).values, tempValues));

        // The recalculation's CAN stage makes the run channels from this table.
        MessageCapture boxes;
        QCOMPARE(run->recalculate(false), 0);
        VectorChannel* first = run->getVectorChannel(ModelCanFamily, 0);
        QVERIFY(first);
        QVERIFY(first->setup->key.startsWith(QLatin1String("C_speed")));
        QCOMPARE(first->setup->flags, 16u);
        QVERIFY(run->getVectorChannel(ModelCanFamily, 1));
        // The coolant input was given vehicle parameter 2, so the recalculation must also offer
        // its channel under that number.
        QVERIFY(run->getVehicleParameterChannel(2));
    }

    void runLoaderRefusesBrokenText()
    {
        const RunDefinitionLists::LoaderHook& loader = RunDefinitionLists::loader(QStringLiteral("canParserSetup"));
        QVERIFY(loader.isSet());
        // Cut-off XML gives null, while empty text gives a usable table without inputs. The result
        // has no parent here, so the caller owns it.
        QVERIFY(!loader(QStringLiteral("<canInputs><canInput"), nullptr));
        std::unique_ptr<QObject> empty(loader(QString(), nullptr));
        QVERIFY(qobject_cast<CanInputsModel*>(empty.get()));
    }
};

VARNIX_TEST_MAIN(TestCanInputsModel)
#include "tst_caninputsmodel.moc"
