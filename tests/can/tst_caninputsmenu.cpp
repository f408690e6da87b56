/*
 * Checks the bulk edits behind the context menu of the CAN inputs table: swapping the bus,
 * changing the J1939 source address and replacing the identifier, each with its undo. initTestCase
 * puts a queue in place of the model's text question, so a test fills menuAnswers before it calls
 * an edit. menuFrameReaches then sends a frame through the model, which shows that matching
 * follows the edit and its undo, not just the stored field. The last test builds the menu itself
 * for no row, for one row and for another device code.
 */
#include "TestMain.h"
#include "LogCapture.h"
#include "TestUtil.h"

#include "app/MySettings.h"
#include "can/CanInputsModel.h"
#include "channels/Channels.h"
#include "channels/DeviceProfile.h"
#include "lib/Units.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QMenu>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// The answers the next text questions get, in order.
QStringList menuAnswers;

// The identifier field is signed, so values from 0x80000000 up turn negative here; the tests cast
// back to quint32 before comparing them. The raw pointer goes to addChannels, and the model frees
// it.
CanInput* menuInput(int channelId, quint32 canId)
{
    auto* input = new CanInput();
    input->setName(QStringLiteral("in"));
    input->channelId = channelId;
    input->canId = qint32(canId);
    return input;
}

// Separators are left out, so positions in the result count real entries only and neighbouring
// entries can be compared with mid().
QStringList menuTexts(const QMenu& menu)
{
    QStringList texts;
    for (QAction* action : menu.actions())
        if (!action->isSeparator())
            texts.append(action->text());
    return texts;
}

// Whether a frame of that bus and identifier reaches the row's input.
bool menuFrameReaches(CanInputsModel& model, int row, quint32 channelAndId)
{
    // Bit 31 of the argument selects the bus: 0x80000100 is identifier 0x100 on bus 1, while 0x100
    // alone is bus 0. Exactly one signal is required, so a frame delivered twice fails as well.
    QSignalSpy spy(model.channelAt(row), &RunChannel::signal_newData);
    model.processFrame(canFrame_t{0, channelAndId, 0}, 1000);
    return spy.size() == 1;
}

} // namespace

class TestCanInputsMenu : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestUtil::TemporaryHome> home;

private slots:
    void initTestCase()
    {
        // Comes before the first use of the settings singleton and stays in a member, so that it
        // lasts through all the tests.
        home = std::make_unique<TestUtil::TemporaryHome>();
        Units::init();
        MySettings::instance();
        deviceProfile.setDeviceCode(1);
        channels.initChannels();
        // Once the queue has run dry the answer is an empty string, the same as in the "cancelled"
        // row, so an unexpected extra question is refused.
        CanInputsModel::textInput().set(
            [](const QString&, const QString&) { return menuAnswers.isEmpty() ? QString() : menuAnswers.takeFirst(); });
    }

    void cleanupTestCase() { CanInputsModel::textInput().reset(); }

    void swapChannels()
    {
        CanInputsModel model(false);
        // Adding with false leaves the undo stack alone, which is why the swap is step 0 below.
        model.addChannels({menuInput(0, 0x100), menuInput(1, 0x200), menuInput(0, 0x300)}, false);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QVERIFY(model.swapChannels({0, 1}));
        QCOMPARE(model.channelAt(0)->channelId, 1);
        QCOMPARE(model.channelAt(1)->channelId, 0);
        QCOMPARE(model.channelAt(2)->channelId, 0);
        QCOMPARE(model.undoStack.text(0), QString());
        // Column 2 shows the bus. The signal covers it from the first to the last row, although
        // row 2 did not change.
        QCOMPARE(changed.last().at(0).toModelIndex(), model.index(0, 2));
        QCOMPARE(changed.last().at(1).toModelIndex(), model.index(2, 2));
        QVERIFY(menuFrameReaches(model, 0, 0x80000100u));
        QVERIFY(menuFrameReaches(model, 1, 0x200u));
        QVERIFY(model.isSavePending());
        model.undoStack.undo();
        QCOMPARE(model.channelAt(0)->channelId, 0);
        QCOMPARE(model.channelAt(1)->channelId, 1);
        QVERIFY(menuFrameReaches(model, 0, 0x100u));
    }

    // Only the low byte of the identifier may change: answer "17" turns 0x18DB33F1 into
    // 0x18DB3317. A refused answer leaves 0x18DB33F1, pushes no step and logs the text in the last
    // column.
    void sourceAddress_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("pushed");
        QTest::addColumn<quint32>("canId");
        QTest::addColumn<QString>("log");
        QTest::newRow("17") << "17" << true << 0x18DB3317u << "";
        // Entering the address that is already there still counts as an edit and pushes a step.
        QTest::newRow("same address") << "F1" << true << 0x18DB33F1u << "";
        QTest::newRow("lower case") << "a0" << true << 0x18DB33A0u << "";
        QTest::newRow("one character") << "7" << false << 0x18DB33F1u
                                       << "You should only enter one byte (two characters)";
        QTest::newRow("three characters")
            << "117" << false << 0x18DB33F1u << "You should only enter one byte (two characters)";
        QTest::newRow("not hex") << "G1" << false << 0x18DB33F1u << "Error parsing source address number";
        // Two characters long, so it passes the length check and has to be refused as a number
        // because of its sign.
        QTest::newRow("plus sign") << "+F" << false << 0x18DB33F1u << "Error parsing source address number";
        QTest::newRow("cancelled") << "" << false << 0x18DB33F1u << "You should only enter one byte (two characters)";
    }

    void sourceAddress()
    {
        QFETCH(QString, answer);
        QFETCH(bool, pushed);
        QFETCH(quint32, canId);
        QFETCH(QString, log);
        CanInputsModel model(false);
        // The second row is not in the list handed to the edit, so it must keep its identifier.
        model.addChannels({menuInput(0, 0x18DB33F1u), menuInput(0, 0x0CF00400u)}, false);
        menuAnswers = {answer};
        LogCapture capture;
        QCOMPARE(model.changeJ1939SourceAddress({0}), pushed);
        QCOMPARE(quint32(model.channelAt(0)->canId), canId);
        QCOMPARE(quint32(model.channelAt(1)->canId), 0x0CF00400u);
        QCOMPARE(model.undoStack.count(), pushed ? 1 : 0);
        if (!log.isEmpty())
            QVERIFY(capture.contains({log}));
        if (pushed) {
            QVERIFY(menuFrameReaches(model, 0, canId));
            model.undoStack.undo();
            QCOMPARE(quint32(model.channelAt(0)->canId), 0x18DB33F1u);
            QVERIFY(menuFrameReaches(model, 0, 0x18DB33F1u));
        }
    }

    void canIds_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("pushed");
        QTest::addColumn<quint32>("canId");
        QTest::newRow("29 bits") << "18DAF100" << true << 0x18DAF100u;
        QTest::newRow("short") << "7e8" << true << 0x7E8u;
        QTest::newRow("all 32 bits") << "FFFFFFFF" << true << 0xFFFFFFFFu;
        QTest::newRow("empty") << "" << false << 0x100u;
        QTest::newRow("not hex") << "18DAF1G0" << false << 0x100u;
        QTest::newRow("prefix") << "0x7E8" << false << 0x100u;
        QTest::newRow("blank") << " 7E8" << false << 0x100u;
        // Eight hex digits fill the 32 bits of the field, so a ninth is refused rather than cut
        // off.
        QTest::newRow("nine digits") << "118DAF100" << false << 0x100u;
    }

    void canIds()
    {
        QFETCH(QString, answer);
        QFETCH(bool, pushed);
        QFETCH(quint32, canId);
        CanInputsModel model(false);
        model.addChannels({menuInput(0, 0x100), menuInput(0, 0x100)}, false);
        menuAnswers = {answer};
        // The queue holds a single answer for two rows, so the question must be asked once and its
        // result applied to both.
        QCOMPARE(model.changeCanIds({0, 1}), pushed);
        QCOMPARE(quint32(model.channelAt(0)->canId), canId);
        QCOMPARE(quint32(model.channelAt(1)->canId), canId);
        if (pushed) {
            // A frame carries 29 identifier bits, and bit 31 would choose the other bus. The
            // answer FFFFFFFF is therefore sent as 0x1FFFFFFF on bus 0 and must still reach the
            // input.
            QVERIFY(menuFrameReaches(model, 1, canId & 0x1FFFFFFFu));
            model.undoStack.undo();
            QCOMPARE(model.channelAt(0)->canId, 0x100);
            QVERIFY(menuFrameReaches(model, 1, 0x100u));
        }
    }

    void menuEntries()
    {
        CanInputsModel model(false);
        model.addChannels({menuInput(0, 0x100)}, false);
        QItemSelectionModel selection(&model);
        const QStringList imports = {"Import Ecumaster .canx", "Import .DBC file", "Simulate Ecumaster .trace"};
        {
            QMenu menu;
            // With no rows given, the entries that edit rows are absent while the monitor and
            // import entries remain.
            model.fillCanContextMenu(&menu, {}, &selection);
            const QStringList texts = menuTexts(menu);
            QVERIFY(texts.contains(QStringLiteral("Show CAN monitor")));
            // There is no CAN monitor in this edition.
            for (QAction* action : menu.actions())
                if (action->text() == QLatin1String("Show CAN monitor"))
                    QVERIFY(!action->isEnabled());
            QVERIFY(!texts.contains(QStringLiteral("Swap channel")));
            QVERIFY(!texts.contains(QStringLiteral("Change CAN IDs")));
            QCOMPARE(texts.mid(texts.size() - 3), imports);
            // The common entries come first.
            QVERIFY(texts.indexOf(QStringLiteral("Show CAN monitor")) > 0);
        }
        {
            QMenu menu;
            // The rows to edit come from this list and not from the selection model, in which
            // nothing is selected.
            model.fillCanContextMenu(&menu, {0}, &selection);
            const QStringList texts = menuTexts(menu);
            const qsizetype swap = texts.indexOf(QStringLiteral("Swap channel"));
            QVERIFY(swap > texts.indexOf(QStringLiteral("Show CAN monitor")));
            QCOMPARE(texts.mid(swap, 3),
                     (QStringList{"Swap channel", "J1939 change source address", "Change CAN IDs"}));
            QCOMPARE(texts.mid(texts.size() - 3), imports);
            // The entry runs its step.
            const QList<QAction*> actions = menu.actions();
            for (QAction* action : actions)
                if (action->text() == QLatin1String("Swap channel"))
                    action->trigger();
            QCOMPARE(model.channelAt(0)->channelId, 1);
        }
        {
            deviceProfile.setDeviceCode(2);
            QMenu menu;
            model.fillCanContextMenu(&menu, {0}, &selection);
            // Set back before the checks, because a failing check leaves the function at once and
            // would pass device code 2 on. It also shows that the entries are chosen while the
            // menu is filled.
            deviceProfile.setDeviceCode(1);
            const QStringList texts = menuTexts(menu);
            QVERIFY(!texts.contains(QStringLiteral("Swap channel")));
            QVERIFY(texts.contains(QStringLiteral("J1939 change source address")));
        }
    }
};

VARNIX_TEST_MAIN(TestCanInputsMenu)
#include "tst_caninputsmenu.moc"
