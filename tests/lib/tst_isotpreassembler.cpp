/*
 * Feeds eight-byte CAN frames to an ISO-TP reassembler and checks after each one whether it
 * completed a message and which bytes are gathered so far. The upper half of a frame's first byte
 * selects its kind: 0 single, 1 first, 2 consecutive. The steps of a row share one reassembler, so
 * each step builds on the state the earlier ones left and their order matters. The longest
 * possible message is generated in a loop instead of being written out as a row.
 */
#include "TestMain.h"
#include "lib/can/IsoTpReassembler.h"

#include <QtTest>

// Each row feeds its frames in order; after each frame the result and the
// gathered message must match (messages as hex, "" for empty).
class TestIsoTpReassembler : public QObject
{
    Q_OBJECT

private slots:
    void frames_data();
    void frames();
    void longestMessage();
};

namespace {

// One frame to feed, the expected return value of addFrame() and the expected content of message
// afterwards.
struct IsoTpStep
{
    QByteArray frame;
    bool result;
    QByteArray message;
};

// QByteArray::fromHex() skips characters that are no hex digits, so a typing error shortens the
// frame instead of failing here; frames() checks the length for that reason.
IsoTpStep isoTpStep(const char* frame, bool result, const char* message)
{
    return {QByteArray::fromHex(frame), result, QByteArray::fromHex(message)};
}

} // namespace

// Stands after the unnamed namespace because the macro must be used at global scope.
Q_DECLARE_METATYPE(QList<IsoTpStep>)

void TestIsoTpReassembler::frames_data()
{
    QTest::addColumn<QList<IsoTpStep>>("steps");

    // 100A means first frame, length 0x00A = 10. Six bytes follow here, so four of the seven in
    // vinNext complete the message and the rest is padding.
    const char* vinFirst = "100A62F19057304C";
    const char* vinNext = "2130303030303030";
    // The length 3 selects 41 0D 32; the zeros behind it are padding and must not show up in the
    // message.
    QTest::newRow("single frame") << QList{isoTpStep("03410D3200000000", true, "410D32")};
    QTest::newRow("single frame of seven") << QList{isoTpStep("0701020304050607", true, "01020304050607")};
    // Only seven bytes follow the length, so 8 can't be right. The refusal also empties the
    // message left by the frame before.
    QTest::newRow("single frame length 8 refused")
        << QList{isoTpStep("03410D3200000000", true, "410D32"), isoTpStep("0801020304050607", false, "")};
    QTest::newRow("single frame length 15 refused") << QList{isoTpStep("0F01020304050607", false, "")};
    QTest::newRow("empty single frame") << QList{isoTpStep("0000000000000000", true, "")};
    QTest::newRow("first and consecutive frame")
        << QList{isoTpStep(vinFirst, false, "62F19057304C"), isoTpStep(vinNext, true, "62F19057304C30303030")};
    // Length 0x014 = 20, gathered as 6 + 7 + 7 bytes.
    QTest::newRow("three frames") << QList{
        isoTpStep("1014000102030405", false, "000102030405"),
        isoTpStep("2106070809101112", false, "00010203040506070809101112"),
        isoTpStep("2213141516171819", true, "0001020304050607080910111213141516171819"),
    };
    // The frame carries sequence number F where 1 would be next. Its bytes are taken all the same:
    // 6 + 4 = 10, and the AA bytes are padding.
    QTest::newRow("wrong sequence numbers appended") << QList{
        isoTpStep("100A000102030405", false, "000102030405"),
        isoTpStep("2F06070809AAAAAA", true, "00010203040506070809"),
    };
    // Length 0x010 = 16 = 6 + 7 + 3. The second frame numbered 1 is not dropped as a duplicate but
    // supplies the last three bytes.
    QTest::newRow("repeated sequence number appended") << QList{
        isoTpStep("1010000102030405", false, "000102030405"),
        isoTpStep("2106070809101112", false, "00010203040506070809101112"),
        isoTpStep("2106070809AAAAAA", true, "00010203040506070809101112060708"),
    };
    // A first frame that already holds its whole message is reported by the
    // next consecutive frame, once.
    QTest::newRow("short first frame") << QList{
        isoTpStep("1005010203040506", false, "0102030405"),
        isoTpStep("21AAAAAAAAAAAAAA", true, "0102030405"),
        isoTpStep("22AAAAAAAAAAAAAA", false, "0102030405"),
    };
    // Even with nothing outstanding, the message counts as open until a consecutive frame arrives,
    // and that frame adds none of its bytes.
    QTest::newRow("first frame of length 0") << QList{
        isoTpStep("1000010203040506", false, ""),
        isoTpStep("2101020304050607", true, ""),
    };
    // A stray frame must not report the last message again.
    QTest::newRow("stray after completed message") << QList{
        isoTpStep(vinFirst, false, "62F19057304C"),
        isoTpStep(vinNext, true, "62F19057304C30303030"),
        isoTpStep("2230303030303030", false, "62F19057304C30303030"),
    };
    QTest::newRow("stray after single frame") << QList{
        isoTpStep("03410D3200000000", true, "410D32"),
        isoTpStep("2101020304050607", false, "410D32"),
    };
    QTest::newRow("stray at start") << QList{isoTpStep("2101020304050607", false, "")};
    QTest::newRow("flow control and reserved types change nothing") << QList{
        isoTpStep(vinFirst, false, "62F19057304C"),
        isoTpStep("3000000000000000", false, "62F19057304C"),
        isoTpStep("F0FFFFFFFFFFFFFF", false, "62F19057304C"),
        isoTpStep(vinNext, true, "62F19057304C30303030"),
    };
    // The old message still lacked 16 - 6 = 10 bytes. The new first frame must reset that count to
    // 4, or vinNext with its seven bytes would not complete the message.
    QTest::newRow("new first frame drops the unfinished message") << QList{
        isoTpStep("1010000102030405", false, "000102030405"),
        isoTpStep(vinFirst, false, "62F19057304C"),
        isoTpStep(vinNext, true, "62F19057304C30303030"),
    };
    // A single frame ends the unfinished message: later consecutive frames
    // must not be joined to it.
    QTest::newRow("single frame drops the unfinished message") << QList{
        isoTpStep("1010000102030405", false, "000102030405"),
        isoTpStep("03410D3200000000", true, "410D32"),
        isoTpStep("2106070809101112", false, "410D32"),
    };
}

void TestIsoTpReassembler::frames()
{
    QFETCH(QList<IsoTpStep>, steps);
    IsoTpReassembler reassembler;
    for (int i = 0; i < steps.size(); ++i) {
        const IsoTpStep& step = steps.at(i);
        // addFrame() gets a bare pointer without a length, so a row with a short frame must be
        // stopped here, before the call.
        QCOMPARE(step.frame.size(), 8);
        const bool result = reassembler.addFrame(reinterpret_cast<const unsigned char*>(step.frame.constData()));
        // A row holds several frames, so the failure text names the one that went wrong.
        QVERIFY2(result == step.result, qPrintable(QStringLiteral("frame %1").arg(i)));
        QCOMPARE(reassembler.message.toHex(), step.message.toHex());
    }
}

// The 12-bit length: 4095 bytes, six in the first frame and seven per
// consecutive frame, complete with the 585th consecutive frame.
void TestIsoTpReassembler::longestMessage()
{
    IsoTpReassembler reassembler;
    // Type 1 with all twelve length bits set: 0xFFF = 4095.
    QByteArray frame = QByteArray::fromHex("1FFF000000000000");
    QVERIFY(!reassembler.addFrame(reinterpret_cast<const unsigned char*>(frame.constData())));
    int frames = 0;
    bool complete = false;
    // The limit of 1000 ends the loop if the message never completes.
    while (!complete && frames < 1000) {
        frame = QByteArray(8, char(0x55));
        // Sequence numbers start at 1 and wrap within four bits: the 15th frame starts with 2F,
        // the 16th with 20.
        frame[0] = char(0x20 | ((frames + 1) & 0x0F));
        complete = reassembler.addFrame(reinterpret_cast<const unsigned char*>(frame.constData()));
        ++frames;
    }
    QVERIFY(complete);
    // 4095 - 6 = 4089 bytes remain after the first frame. 584 full frames carry 4088 of them, so
    // one more is needed for the last byte.
    QCOMPARE(frames, 585);
    QCOMPARE(reassembler.message.size(), 4095);
    QCOMPARE(reassembler.remaining, 0);
}

VARNIX_TEST_MAIN(TestIsoTpReassembler)
#include "tst_isotpreassembler.moc"
