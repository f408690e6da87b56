/*
 * Runs the CAN input table's DBC, .canx and trace imports through their menu actions and checks
 * the rows, message boxes, log lines, undo steps and decoded values they give. A test writes its
 * text to a temporary directory, queues the path in importAnswers and calls the action; the dialog
 * runner installed in initTestCase takes one queue entry per dialog. Imported rows are then fed
 * frames through buildRunVectors, the live path or a recorded run. Expected numbers come from bit
 * placing done here, apart from the model's own decoding, so an error in one does not hide in the
 * other.
 */
#include "TestMain.h"
#include "LogCapture.h"
#include "RecalcRunWriter.h"
#include "TestUtil.h"

#include "app/MySettings.h"
#include "app/paths/PathSaver.h"
#include "can/CanInputsModel.h"
#include "can/CanModule.h"
#include "channels/ChannelSetup.h"
#include "channels/Channels.h"
#include "channels/DeviceProfile.h"
#include "lib/MessageCapture.h"
#include "lib/Unit.h"
#include "lib/Units.h"
#include "runs/RunData.h"
#include "runs/VectorChannel.h"

#include <QDir>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QFileDialog>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>

namespace {

// The files the next open dialogs answer with, one list per dialog; an empty list cancels.
QList<QStringList> importAnswers;

// The file object closes when the function returns, so the content is on disk before the caller
// queues the path. An existing file of the same name is replaced, which lets each data row reuse
// one name; a test that needs two files at once has to name them differently.
QString importFile(const QTemporaryDir& dir, const QString& name, const QByteArray& content)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(content);
    return path;
}

// Names come in row order, which the tests compare with the order of the signals in the file, so a
// swapped pair of rows fails as surely as a lost one.
QStringList importNames(const CanInputsModel& model)
{
    QStringList names;
    for (int row = 0; row < model.rowCount(); ++row)
        names.append(model.channelAt(row)->name());
    return names;
}

// One number per row, in row order: the tests expect 0 for an integer signal and 1 or 2 for one
// that a SIG_VALTYPE_ line marks as single or double precision.
QList<int> importValueTypes(const CanInputsModel& model)
{
    QList<int> types;
    for (int row = 0; row < model.rowCount(); ++row)
        types.append(model.channelAt(row)->valueType);
    return types;
}

// One file for the many cases of dbcImport: an identifier with bit 31 set, a unit nobody knows, an
// empty range, a multiplexed signal before its selector and one after it, a message name without
// its colon, a comment on a signal that does not exist, and value tables with a repeated key or
// keys that are no numbers. Changing a line here changes the row numbers and counts that test
// checks.
const QByteArray importDbc = R"(VERSION ""
BU_: ECU
BO_ 2364540158 Engine: 8 ECU
 SG_ Speed : 7|16@0+ (0.125,0) [0|8031.875] "rpm" Vector__XXX
 SG_ Coolant : 16|8@1- (1,-40) [-40|215] "°C" Vector__XXX
 SG_ Gear : 24|4@1+ (1,0) [0|0] "" Vector__XXX
 SG_ Odd : 28|4@1+ (1,0) [0|15] "furlong" Vector__XXX
BO_ 512 Mux: 8 ECU
 SG_ Early m1 : 15|8@0+ (1,0) [0|255] "" Vector__XXX
 SG_ Selector M : 7|4@0+ (1,0) [0|15] "" Vector__XXX
 SG_ Late m2 : 12|4@1+ (1,0) [0|15] "" Vector__XXX
BO_ 513 NoColon 8 ECU
 SG_ Orphan m0 : 8|8@1+ (1,0) [0|0] "" Vector__XXX
CM_ SG_ 2364540158 Speed "Crank speed";
CM_ SG_ 2364540158 Nothing "No such signal";
VAL_ 2364540158 Gear 0 "Neutral" 1 "First" x "Bad" 1 "One";
VAL_ 2364540158 Speed x "A" y "B";
)";

// CAN input lists with value tables as the DBC import wrote them before: a speed
// at 0.01 km/h and a power at 50 W, each with two labels.
// Where the scale was not whole, the raw value shown; keys moved along a whole one.
const char* const rawShownInputs = R"(<canInputs>
 <canInput bitOffset="0" compoundIdBitOffset="56" multiplier="1" byteOffset="0" timeoutTime="1" endianness="1" timeoutEnable="0" isSigned="0" manufacturerLock="0" timeoutValue="0" divider="1" vehicleParamId="-1" offset="0" canId="291" compoundId="0" inputUnit="Ⓔ" bitCount="16" compoundMessage="0" canMask="4294967295" compoundIdBitCount="8" channelId="0" name="Last - Speed">
  <variableSetup alarmHigh="inf" filter="0" bins="" minAutorangeSpan="0" color="#000000" decimals="0" displayName="Speed" autorangeMin="0" alarmDelay="0" comment="" groupId="0" alarmLow="-inf" warningLow="-inf" unit="Ⓔ" timeOffset="0" rangeMin="0" sampling="0" unitType="29" warningHigh="inf" rangeMax="65535" hide="0" autorangeMax="0">
   <label text="Stop" value="0"/>
   <label text="SNA" value="65535"/>
  </variableSetup>
 </canInput>
 <canInput bitOffset="0" compoundIdBitOffset="56" multiplier="50" byteOffset="2" timeoutTime="1" endianness="1" timeoutEnable="0" isSigned="0" manufacturerLock="0" timeoutValue="0" divider="1" vehicleParamId="-1" offset="0" canId="291" compoundId="0" inputUnit="Ⓔ" bitCount="12" compoundMessage="0" canMask="4294967295" compoundIdBitCount="8" channelId="0" name="Last - Power">
  <variableSetup alarmHigh="inf" filter="0" bins="" minAutorangeSpan="0" color="#000000" decimals="0" displayName="Power" autorangeMin="0" alarmDelay="0" comment="" groupId="0" alarmLow="-inf" warningLow="-inf" unit="Ⓔ" timeOffset="0" rangeMin="0" sampling="0" unitType="29" warningHigh="inf" rangeMax="204700" hide="0" autorangeMax="0">
   <label text="Off" value="0"/>
   <label text="Faulty" value="204750"/>
  </variableSetup>
 </canInput>
</canInputs>
)";
// Earlier: the scaled value, with the keys as the file wrote them (raw values).
const char* const scaledRawKeyInputs = R"(<canInputs>
 <canInput bitOffset="0" compoundIdBitOffset="56" multiplier="0.01" byteOffset="0" timeoutTime="1" endianness="1" timeoutEnable="0" isSigned="0" manufacturerLock="0" timeoutValue="0" divider="1" vehicleParamId="-1" offset="0" canId="291" compoundId="0" inputUnit="Ⓔ" bitCount="16" compoundMessage="0" canMask="4294967295" compoundIdBitCount="8" channelId="0" name="Older - Speed">
  <variableSetup alarmHigh="inf" filter="0" bins="" minAutorangeSpan="0" color="#000000" decimals="0" displayName="Speed" autorangeMin="0" alarmDelay="0" comment="" groupId="0" alarmLow="-inf" warningLow="-inf" unit="Ⓔ" timeOffset="0" rangeMin="0" sampling="0" unitType="29" warningHigh="inf" rangeMax="182.04166666666666" hide="0" autorangeMax="0">
   <label text="Stop" value="0"/>
   <label text="SNA" value="65535"/>
  </variableSetup>
 </canInput>
 <canInput bitOffset="0" compoundIdBitOffset="56" multiplier="50" byteOffset="2" timeoutTime="1" endianness="1" timeoutEnable="0" isSigned="0" manufacturerLock="0" timeoutValue="0" divider="1" vehicleParamId="-1" offset="0" canId="291" compoundId="0" inputUnit="Ⓔ" bitCount="12" compoundMessage="0" canMask="4294967295" compoundIdBitCount="8" channelId="0" name="Older - Power">
  <variableSetup alarmHigh="inf" filter="0" bins="" minAutorangeSpan="0" color="#000000" decimals="0" displayName="Power" autorangeMin="0" alarmDelay="0" comment="" groupId="0" alarmLow="-inf" warningLow="-inf" unit="Ⓔ" timeOffset="0" rangeMin="0" sampling="0" unitType="29" warningHigh="inf" rangeMax="204700" hide="0" autorangeMax="0">
   <label text="Off" value="0"/>
   <label text="Faulty" value="4095"/>
  </variableSetup>
 </canInput>
</canInputs>
)";

// A .canx description and a CAN input list with characters beyond ASCII.
const QByteArray encodedCanx = R"(<CANbuseXport>
 <mob canbusID="600">
  <frame offset="0">
   <channel id="c_)"
                               "\xc3\x96"
                               R"(l_temp" type="s16-be" byteOffset="2" multiplier="5" unit="km/h"/>
   <channel id="c_speed" type="u8" byteOffset="4"/>
  </frame>
 </mob>
</CANbuseXport>
)";
// The characters beyond ASCII are spelled as UTF-8 bytes in ordinary literals between the raw
// ones, since a raw literal does not read escapes. The split also ends each escape: with the
// following e in the same ordinary literal, \x9f would go on as \x9fe. The pair c3 9f is ß, c3 a9
// is é and c2 b0 is the degree sign.
const QByteArray encodedCanInputs = R"(<canInputs>
 <canInput name="Stra)"
                                    "\xc3\x9f"
                                    R"(e )"
                                    "\xc3\xa9"
                                    R"(" canId="291" byteOffset="2" bitCount="12" multiplier="0.5" inputUnit="km/h">
  <variableSetup displayName="Stra)"
                                    "\xc3\x9f"
                                    R"(e )"
                                    "\xc3\xa9"
                                    R"(" unit="km/h" unitType="2" comment=")"
                                    "\xc2\xb0"
                                    R"("/>
 </canInput>
</canInputs>
)";

// Puts raw into the eight payload bytes the way a DBC file numbers bits: Intel
// from the start bit upwards, Motorola from its most significant bit downwards.
void importPlaceSignal(quint8 (&bytes)[8], int startBit, int size, bool intel, quint64 raw)
{
    // Both kinds of start bit are numbered byte times 8 plus bit, with bit 0 the lowest of its
    // byte. For Motorola the start is the field's highest bit, so 7|16 begins at byte 0, bit 7,
    // and runs to byte 1, bit 0.
    int byte = startBit / 8;
    int bit = startBit % 8;
    for (int j = 0; j < size; ++j) {
        // Intel takes the value's bits from the lowest up, Motorola from the highest down. With
        // 7|16 Motorola and raw 0x1234, j = 0 to 7 put value bits 15 to 8 into byte 0 and the rest
        // into byte 1, giving the bytes 12 34; as 0|16 Intel the same raw gives 34 12.
        const int valueBit = intel ? j : size - 1 - j;
        if (intel) {
            byte = (startBit + j) / 8;
            bit = (startBit + j) % 8;
        }
        // Bits are only set here, none is cleared, so the field has to be zero beforehand; a
        // caller writing over filler clears it first. The field must also lie within the eight
        // bytes, as the index is not checked.
        if ((raw >> valueBit) & 1u)
            bytes[byte] |= quint8(1u << bit);
        if (!intel) {
            // Below bit 0 a Motorola field goes on at bit 7 of the next byte: 23|12 fills byte 2
            // from bit 7 to bit 0 and then bits 7 to 4 of byte 3. After the last bit of byte 7 the
            // index becomes 8, but the loop ends before it is used.
            if (bit == 0) {
                ++byte;
                bit = 7;
            } else {
                --bit;
            }
        }
    }
}

// Byte 0 of the frame ends up in the top eight bits: the bytes 2A 01 followed by zeros become
// 0x2A01000000000000. This is the layout of canData throughout these tests, so Intel bit 0 of the
// frame is bit 56 of the word.
quint64 importPayload(const quint8 (&bytes)[8])
{
    quint64 word = 0;
    for (quint8 b : bytes)
        word = (word << 8) | b;
    return word;
}

// The payload that carries `raw` (two's complement for a negative one) in a field.
quint64 importRawPayload(int startBit, int size, bool intel, qint64 raw)
{
    quint8 bytes[8] = {};
    // Shifting a 64-bit number by 64 is undefined, hence the separate case for a full-width field.
    // The mask cuts a negative raw value to its two's complement in the field: with size 4, -1
    // becomes 0xF and -8 becomes 0x8. Without it the placing would be the same, since only size
    // bits are read, but the raw value would not be the one the field holds.
    const quint64 mask = size >= 64 ? ~quint64(0) : (quint64(1) << size) - 1;
    importPlaceSignal(bytes, startBit, size, intel, quint64(raw) & mask);
    return importPayload(bytes);
}

// The attributes an input writes, those of its setup as "setup/" and the name.
QMap<QString, QString> importAttributes(const CanInput& input)
{
    // Lets the input write itself into a fresh element and reads the result back as a flat map.
    // Two inputs can then be compared whole, without this helper knowing which attributes exist,
    // so an attribute added to the written form takes part in the comparison by itself.
    QDomDocument document;
    QDomElement element = document.createElement(QStringLiteral("canInput"));
    input.writeDomElement(element);
    QMap<QString, QString> attributes;
    // The prefix keeps the two elements apart in one map. An attribute name used by both the input
    // and its setup would otherwise overwrite the first value, and a difference in it could go
    // unnoticed.
    const auto take = [&attributes](const QDomElement& e, const QString& prefix) {
        const QDomNamedNodeMap map = e.attributes();
        for (int i = 0; i < map.count(); ++i)
            attributes.insert(prefix + map.item(i).nodeName(), map.item(i).nodeValue());
    };
    take(element, QString());
    take(element.firstChildElement(QStringLiteral("variableSetup")), QStringLiteral("setup/"));
    return attributes;
}

// Each input of a CAN input list: its attributes, its setup's as "setup/" and its
// labels as "label/" and the value (the order of attributes is not kept).
QList<QMap<QString, QString>> importListContent(const QString& xml)
{
    QDomDocument document;
    // Text that is no XML gives an empty list. Two unreadable texts would therefore compare equal,
    // which is why the caller also checks the number of inputs in its reference list.
    if (!document.setContent(xml))
        return {};
    QList<QMap<QString, QString>> inputs;
    const auto take = [](QMap<QString, QString>& into, const QDomElement& e, const QString& prefix) {
        const QDomNamedNodeMap map = e.attributes();
        for (int i = 0; i < map.count(); ++i)
            into.insert(prefix + map.item(i).nodeName(), map.item(i).nodeValue());
    };
    for (QDomElement input = document.documentElement().firstChildElement(); !input.isNull();
         input = input.nextSiblingElement()) {
        QMap<QString, QString> content;
        take(content, input, QString());
        const QDomElement setup = input.firstChildElement(QStringLiteral("variableSetup"));
        take(content, setup, QStringLiteral("setup/"));
        // A label is stored under its value, so the key label/65535 maps to the text SNA. The
        // order of the label elements does not matter to the comparison, and of two labels with
        // the same value the later one stays.
        for (QDomElement label = setup.firstChildElement(QStringLiteral("label")); !label.isNull();
             label = label.nextSiblingElement(QStringLiteral("label")))
            content.insert(QStringLiteral("label/") + label.attribute(QStringLiteral("value")),
                           label.attribute(QStringLiteral("text")));
        inputs.append(content);
    }
    return inputs;
}

// A run of `frames` 200 ms apart recorded with the CAN input list `inputs`, read and recalculated;
// the run's settings schema must live as long as the run is read.
std::unique_ptr<RunData> importRecordedRun(const QString& path, const QByteArray& inputs, QList<canFrame_t> frames)
{
    // The run holds a value up to the next frame only: the last one comes again later.
    if (!frames.isEmpty())
        frames.append(canFrame_t{frames.last().canData, frames.last().canChannelAndId, frames.last().timestamp + 200});
    // A second's pull, which gives the run its time base.
    RecalcRunSpec_t spec = RecalcRunWriter::rollerPull(1.0);
    // The lambda borrows frames and inputs by reference. That holds because writeAndLoad is called
    // below while both are still in scope; the spec must not be kept beyond this function. The
    // input list goes into the run file next to the frames, so the run is decoded with that list
    // and not with a table in memory.
    spec.extra = [&](RunFileFixture& f) {
        f.writeFrames("can", frames, 2, 0);
        f.writeText("/files", "canParserSetup", inputs);
    };
    auto run = RecalcRunWriter::writeAndLoad(path, spec);
    // A run that loads but whose recalculation returns anything but 0 is dropped, so callers need
    // just one check for a null pointer before they look at channels.
    if (run && run->recalculate(false) != 0)
        run.reset();
    return run;
}

// The family of a run's CAN channels.
constexpr int ImportCanFamily = 100;

} // namespace

// Qt Test calls the private slots in the order they are declared, initTestCase first and
// cleanupTestCase last. A slot whose name ends in _data fills the table for the slot of the same
// name, which then runs once per row with a fresh model. importAnswers, the temporary directory
// and the settings directory are shared by all of them, so a test that leaves files in the
// settings directory has to remove them.
class TestCanImports : public QObject
{
    Q_OBJECT

private:
    // Created at the start of initTestCase, ahead of the settings singleton and the channels, and
    // held until the test object is destroyed. A plain member would be built with the object
    // instead, before Qt Test has started the first slot.
    std::unique_ptr<TestUtil::TemporaryHome> home;
    QTemporaryDir dir;
    // The dialog runner is process-wide, so the one found at the start is kept here and put back
    // in cleanupTestCase.
    PathSaver::FileDialogRunner previousRunner;

private slots:
    void initTestCase()
    {
        home = std::make_unique<TestUtil::TemporaryHome>();
        QVERIFY(dir.isValid());
        Units::init();
        MySettings::instance();
        deviceProfile.setDeviceCode(1);
        channels.initChannels();
        // The run file's CAN input list.
        CanModule::install();
        // Each dialog consumes the first entry of the queue. An empty entry and an empty queue
        // both reject the dialog, so an action that opens one dialog more than a test planned for
        // is cancelled and does not wait for a user.
        previousRunner = PathSaver::setFileDialogRunner([](QFileDialog& dialog) {
            const QStringList files = importAnswers.isEmpty() ? QStringList() : importAnswers.takeFirst();
            if (files.isEmpty())
                return int(QDialog::Rejected);
            // The directory is taken from the first file alone and the others are passed by bare
            // name, so all files of one answer must lie in the same directory. Several names are
            // quoted and joined by blanks, as a file dialog's name field takes them: "a.trace"
            // "b.trace".
            dialog.setDirectory(QFileInfo(files.first()).absolutePath());
            QStringList quoted;
            for (const QString& file : files)
                quoted.append(QLatin1Char('"') + QFileInfo(file).fileName() + QLatin1Char('"'));
            dialog.selectFile(files.size() == 1 ? QFileInfo(files.first()).fileName() : quoted.join(QLatin1Char(' ')));
            return int(QDialog::Accepted);
        });
    }

    void cleanupTestCase() { PathSaver::setFileDialogRunner(previousRunner); }

    void extractionStrings_data()
    {
        // Result 0 means the string was read and 1 that it was refused. In the refused rows the
        // four numbers are fillers that the test does not compare; what counts there is the
        // message in the log.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("bitOffset");
        QTest::addColumn<int>("bitCount");
        QTest::addColumn<int>("endianness");
        QTest::addColumn<int>("signedness");
        QTest::addColumn<QString>("message");
        // The bit offset is counted from the lowest bit of the 64-bit payload word. 7|16 Motorola
        // covers bytes 0 and 1, and its lowest bit is bit 0 of byte 1, which is word bit 48. An
        // Intel start bit is taken over as it stands, so 12|4 gives 12.
        QTest::newRow("motorola 7|16") << "7|16@0+" << 0 << 48 << 16 << 0 << 0 << "";
        QTest::newRow("intel 12|4 signed") << "12|4@1-" << 0 << 12 << 4 << 1 << 1 << "";
        // The field starts at bit 4 of byte 7 and needs eight bits, three more than are left in
        // the frame. Its lowest bit would be at 4 - 7 = -3. The string itself is still accepted;
        // refusing a signal that leaves the frame is the import's task, as the row with 56|5@0+
        // further down shows.
        QTest::newRow("motorola past byte 7") << "60|8@0+" << 0 << -3 << 8 << 0 << 0 << "";
        // Only a minus sign makes the signal signed; another character in that place, here x, is
        // read as unsigned and is no error.
        QTest::newRow("sign other than -") << "3|2@1x" << 0 << 3 << 2 << 1 << 0 << "";
        // DBC has only 0 and 1: read as either, the signal would decode wrong.
        QTest::newRow("byte order 2") << "3|2@2x" << 1 << 0 << 0 << 0 << 0 << "Invalid byte order";
        QTest::newRow("byte order 9") << "7|8@9+" << 1 << 0 << 0 << 0 << 0 << "Invalid byte order";
        QTest::newRow("one character") << "7|16@0" << 1 << 0 << 0 << 0 << 0 << "Endianness of signedness invalid";
        QTest::newRow("three characters") << "7|16@0+-" << 1 << 0 << 0 << 0 << 0 << "Endianness of signedness invalid";
        QTest::newRow("no bar") << "716@0+" << 1 << 0 << 0 << 0 << 0 << "Missing '|'";
        QTest::newRow("start") << "a|16@0+" << 1 << 0 << 0 << 0 << 0 << "Invalid starting bit";
        QTest::newRow("no at") << "7|16" << 1 << 0 << 0 << 0 << 0 << "Missing '@'";
        QTest::newRow("size") << "7|x@0+" << 1 << 0 << 0 << 0 << 0 << "Invalid bit size";
        // Numbers whose bit arithmetic would overflow.
        QTest::newRow("start INT_MIN") << "-2147483648|8@0+" << 1 << 0 << 0 << 0 << 0 << "Invalid starting bit";
        // A CAN FD frame has at most 64 bytes, so its bits are numbered 0 to 511 and 512 is the
        // first start bit that no frame can have.
        QTest::newRow("start past CAN FD") << "512|8@1+" << 1 << 0 << 0 << 0 << 0 << "Invalid starting bit";
        QTest::newRow("size INT_MAX") << "7|2147483647@0+" << 1 << 0 << 0 << 0 << 0 << "Invalid bit size";
        QTest::newRow("size 0") << "7|0@1+" << 1 << 0 << 0 << 0 << 0 << "Invalid bit size";
    }

    void extractionStrings()
    {
        QFETCH(QString, text);
        QFETCH(int, result);
        QFETCH(int, bitOffset);
        QFETCH(int, bitCount);
        QFETCH(int, endianness);
        QFETCH(int, signedness);
        QFETCH(QString, message);
        int offset = 0;
        int count = 0;
        Endianness order = EndiannessMotorola;
        Signedness sign = SignednessUnsigned;
        LogCapture log;
        // The four outputs start with values of their own and are compared only on success, so the
        // test makes no demand on what a refused string leaves in them. The log must stay empty
        // for a string that is read and hold exactly one line for a refused one, with the
        // function, the reason and the text that caused it.
        QCOMPARE(CanInputsModel::parseDBCExtractionString(text, offset, count, order, sign), result);
        if (result == 0) {
            QCOMPARE(offset, bitOffset);
            QCOMPARE(count, bitCount);
            QCOMPARE(int(order), endianness);
            QCOMPARE(int(sign), signedness);
            QVERIFY(log.lines().isEmpty());
        } else {
            QCOMPARE(log.lines().size(), 1);
            QVERIFY(log.contains({QStringLiteral("int CanInputsModel::parseDBCExtractionString(const QString&, int&, "
                                                 "int&, Endianness&, Signedness&)"),
                                  message, text}));
        }
    }

    void splitLines_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("tokens");
        // The unit of a signal without one is a pair of quotes with nothing between. It must come
        // out as an empty token, since the tokens are found by their position and the receiver
        // would otherwise move into the unit's place.
        QTest::newRow("signal") << "SG_ Gear : 24|4@1+ (1,0) [0|0] \"\" Vector__XXX"
                                << QStringList{"SG_", "Gear", ":", "24|4@1+", "(1,0)", "[0|0]", "", "Vector__XXX"};
        // An opening quote does not start a new token but a closing one ends it: a and the quoted
        // b c join into one token, while the d behind the closing quote stands alone. Blanks
        // inside quotes are kept and the quotes themselves are dropped.
        QTest::newRow("quoted blanks and glued quote") << "a\"b c\"d  \"x y\"" << QStringList{"ab c", "d", "x y"};
        // The no-break space U+00A0 and the next-line character U+0085 separate tokens just like
        // the tab.
        QTest::newRow("other white space")
            << QString::fromUtf8("a\u00A0b\tc\u0085d") << QStringList{"a", "b", "c", "d"};
        // A quote still open at the end of the line gives what was read so far as a token. With
        // nothing after it there is no token at all, unlike the closed empty quotes of the first
        // row.
        QTest::newRow("open quote") << "CM_ \"first line" << QStringList{"CM_", "first line"};
        QTest::newRow("open empty quote") << "x \"" << QStringList{"x"};
    }

    void splitLines()
    {
        QFETCH(QString, line);
        QFETCH(QStringList, tokens);
        QCOMPARE(CanInputsModel::splitDBCLine(line), tokens);
    }

    void dbcImport()
    {
        CanInputsModel model(false);
        const QString path = importFile(dir, QStringLiteral("car.dbc"), importDbc);
        importAnswers = {{path}};
        LogCapture log;
        model.action_importDBC();
        // All signals of the file go in as one undo step, so the single undo at the end of this
        // test has to take all seven rows away again.
        QCOMPARE(model.undoStack.count(), 1);
        // Rows follow the file's order and are named message - signal. The selector has no row.
        // The message written without a colon still has the right number of tokens, and its name
        // loses the last character, where the colon would stand: NoColon becomes NoColo.
        QCOMPARE(importNames(model),
                 (QStringList{"Engine - Speed", "Engine - Coolant", "Engine - Gear", "Engine - Odd", "Mux - Early",
                              "Mux - Late", "NoColo - Orphan"}));
        const CanInput* speed = model.channelAt(0);
        QCOMPARE(speed->setup->key, QStringLiteral("C_Engine - Speed"));
        QCOMPARE(speed->setup->displayName, QStringLiteral("Speed"));
        QCOMPARE(speed->canId, 0x0CF004FE); // 2364540158 (0x8CF004FE) without bit 31
        // 7|16 Motorola has its lowest bit at word bit 48, and 48 / 8 = 6 with no bits left over.
        // The byte offset of a Motorola input therefore counts from the end of the frame, while
        // the Intel signal at bit 16 below simply gets byte 2.
        QCOMPARE(speed->byteOffset, 6);
        QCOMPARE(speed->bitOffset, 0);
        QCOMPARE(speed->bitCount, 16);
        QCOMPARE(speed->endianness, 0);
        QCOMPARE(speed->isSigned, 0);
        QCOMPARE(speed->multiplier, 0.125);
        QCOMPARE(speed->divider, 1.0);
        QCOMPARE(speed->setup->comment, QStringLiteral("Crank speed"));
        QCOMPARE(speed->inputUnit, Units::findUnit(QStringLiteral("rpm")));
        QCOMPARE(speed->setup->unitType, speed->inputUnit->quantity);

        const CanInput* coolant = model.channelAt(1);
        QCOMPARE(coolant->byteOffset, 2);
        QCOMPARE(coolant->endianness, 1);
        QCOMPARE(coolant->isSigned, 1);
        QCOMPARE(coolant->offset, -40.0);
        QCOMPARE(coolant->inputUnit->name, QStringLiteral("°C"));
        // The range is kept in the SI unit, kelvin: -40 °C is 233.15 and 215 °C is 488.15. A
        // tolerance is used because the sum need not be exact in binary. As the file gives a real
        // range, neither end is left to autoranging.
        QVERIFY(qAbs(coolant->setup->rangeMin - 233.15) < 1e-9);
        QVERIFY(qAbs(coolant->setup->rangeMax - 488.15) < 1e-9);
        QVERIFY(!coolant->setup->autorangeMin && !coolant->setup->autorangeMax);

        const CanInput* gear = model.channelAt(2);
        // The range [0|0] stands for no range, so both ends are left to autoranging.
        QVERIFY(gear->setup->autorangeMin && gear->setup->autorangeMax);
        // The table names key 1 twice and the later text wins, giving One and not First. The pair
        // whose key is x is passed over, and the pairs around it are still read.
        QCOMPARE(gear->setup->labels, (QMap<qint32, QString>{{0, "Neutral"}, {1, "One"}}));
        QCOMPARE(int(gear->setup->unitType), 29);
        QCOMPARE(gear->inputUnit, Units::getUnit(29, QString()));
        QCOMPARE(gear->setup->unit, gear->inputUnit);
        QCOMPARE(gear->setup->sampling, 0);
        // A value table of non-numbers changes nothing.
        QVERIFY(speed->setup->labels.isEmpty());
        // Sampling stays 1 here but is 0 for the gear above. So a value table with usable keys
        // changes how the channel is sampled, and one whose keys are all unreadable has to leave
        // that alone as well as the labels.
        QCOMPARE(speed->setup->sampling, 1);

        const CanInput* odd = model.channelAt(3);
        // An unknown unit does not cost the signal: it is imported without a unit and the log
        // names the text that was not recognised.
        QCOMPARE(odd->inputUnit, Units::unitlessUnit());
        QVERIFY(log.contains({QStringLiteral("Not recognized unit"), QStringLiteral("furlong")}));

        // Multiplexed: the early one gets the selector's position when it comes, the "M" signal no input.
        const CanInput* early = model.channelAt(4);
        // The selector is 7|4 Motorola, the upper half of byte 0, which is word bits 60 to 63;
        // hence offset 60 and count 4. The signal listed before the selector must get the same
        // position as the one after it, so the import has to go back to rows it has already made.
        QVERIFY(early->compoundMessage);
        QCOMPARE(early->compoundId, 1);
        QCOMPARE(early->compoundIdBitOffset, 60);
        QCOMPARE(early->compoundIdBitCount, 4);
        QCOMPARE(model.channelAt(5)->compoundIdBitOffset, 60);
        QCOMPARE(model.channelAt(5)->compoundId, 2);
        // No multiplexer in its message: the defaults stay.
        QCOMPARE(model.channelAt(6)->compoundIdBitOffset, 56);
        QCOMPARE(model.channelAt(6)->compoundIdBitCount, 8);
        QVERIFY(log.contains({QStringLiteral("Import DBC: "), path}));

        model.undoStack.undo();
        QCOMPARE(model.rowCount(), 0);
    }

    // A file that yields nothing, or of which lines were refused or changed, says so
    // in one box naming the file and the first such line.
    void dbcFaultsAreTold_data()
    {
        // In each row the message column holds parts that must all be found in the box; an empty
        // list means that no box may appear. The signal count decides the kind of box as well, an
        // error for none and an information otherwise.
        QTest::addColumn<QByteArray>("dbc");
        QTest::addColumn<int>("signalCount");
        QTest::addColumn<QStringList>("message");
        QTest::newRow("sound") << QByteArray("BO_ 1 M: 8 ECU\n SG_ A : 0|8@1+ (1,0) [0|1] \"\" X\n") << 1
                               << QStringList();
        QTest::newRow("empty") << QByteArray() << 0 << QStringList{"gave no signal."};
        // A DLC of 12 refuses the message line, and the signal line under it goes with it. That
        // makes two refused lines, though the box gives them one common reason.
        QTest::newRow("only refused lines")
            << QByteArray("BO_ 1 M: 12 ECU\n SG_ A : 0|8@1+ (1,0) [0|1] \"\" X\n") << 0
            << QStringList{"gave no signal.", "2 lines were refused:",
                           "1 message with a DLC above 8 (CAN FD) was not imported, with 1 signal: M"};
        QTest::newRow("partly refused")
            << QByteArray("BO_ 1 M: 8 ECU\n SG_ A : 0|8@1+ (1,0) [0|1] \"\" X\n SG_ B : x|8@1+ (1,0) [0|1] \"\" X\n")
            << 1
            << QStringList{"gave 1 signal.",
                           "1 line was refused:\n1 signal was not imported because its line or its "
                           "message's line could not be read; messages: M; the first is line 3:\n"
                           "SG_ B : x|8@1+"};
        QTest::newRow("start bit that would overflow")
            << QByteArray("BO_ 1 M: 8 ECU\n SG_ A : -2147483648|8@0+ (1,0) [0|1] \"\" X\n") << 0
            << QStringList{"line 2:"};
        // A range given as [10|2] is turned round and the signal kept. Since nothing was refused,
        // the box only tells of the change and the line it was made on.
        QTest::newRow("reversed range") << QByteArray("BO_ 1 M: 8 ECU\n SG_ A : 0|8@1+ (1,0) [10|2] \"\" X\n") << 1
                                        << QStringList{"it was swapped (line 2)"};
        // Multiplexed signals whose message gives no multiplexer select by a made-up one: listed.
        QTest::newRow("no multiplexer in the message")
            << QByteArray(
                   "BO_ 1 M: 8 ECU\n SG_ A m1 : 8|8@1+ (1,0) [0|1] \"\" X\n SG_ B m2 : 8|8@1+ (1,0) [0|1] \"\" X\n"
                   "BO_ 2 N: 8 ECU\n SG_ C : 0|8@1+ (1,0) [0|1] \"\" X\n")
            << 3
            << QStringList{"gave 3 signals.", "2 multiplexed signals have no multiplexer (\"M\") in their message",
                           "8 bits at bit 56:\nM - A, M - B"};
        QTest::newRow("multiplexer refused")
            << QByteArray(
                   "BO_ 1 M: 8 ECU\n SG_ A m1 : 8|8@1+ (1,0) [0|1] \"\" X\n SG_ S M : x|4@1+ (1,0) [0|1] \"\" X\n")
            << 1
            << QStringList{"1 line was refused:\n", "the first is line 3:\nSG_ S M : x|4@1+",
                           "1 multiplexed signal has no multiplexer", "\nM - A"};
        // The multiplexed signal comes first and finds its selector one line later. That is a
        // normal file, so no box may appear; a check made while reading the signal line would
        // complain too early.
        QTest::newRow("multiplexer after its signals") << QByteArray(
            "BO_ 1 M: 8 ECU\n SG_ A m1 : 8|8@1+ (1,0) [0|1] \"\" X\n SG_ S M : 0|4@1+ (1,0) [0|1] \"\" X\n")
                                                       << 1 << QStringList();
    }
    void dbcFaultsAreTold()
    {
        QFETCH(QByteArray, dbc);
        QFETCH(int, signalCount);
        QFETCH(QStringList, message);
        CanInputsModel model(false);
        const QString path = importFile(dir, QStringLiteral("faults.dbc"), dbc);
        importAnswers = {{path}};
        MessageCapture capture;
        model.action_importDBC();
        QCOMPARE(model.rowCount(), signalCount);
        // Exactly one box is expected however many faults the file has, so reasons have to be
        // gathered over the whole file and shown together at the end.
        QCOMPARE(capture.count(), message.isEmpty() ? 0 : 1);
        if (message.isEmpty())
            return;
        QVERIFY(capture.lastText().contains(QDir::toNativeSeparators(path)));
        for (const QString& part : std::as_const(message))
            QVERIFY2(capture.lastText().contains(part), qPrintable(capture.lastText()));
        // An error only when nothing came of the file.
        QCOMPARE(capture.messages().last().kind, signalCount == 0 ? MessageKind::Error : MessageKind::Info);
        if (signalCount == 0)
            return;
        // What was read survives a save and a reload unchanged.
        const CanInput* input = model.channelAt(0);
        QVERIFY(input->setup->rangeMin <= input->setup->rangeMax);
        // The first input is written to an element and read into a new CanInput. For the reversed
        // range this shows that the swapped limits were stored: limits kept in the wrong order
        // could come back changed from reading.
        QDomDocument document;
        QDomElement element = document.createElement(QStringLiteral("canInput"));
        input->writeDomElement(element);
        CanInput again;
        again.parseDomElement(element, false);
        QCOMPARE(again.setup->rangeMin, input->setup->rangeMin);
        QCOMPARE(again.setup->rangeMax, input->setup->rangeMax);
        QCOMPARE(again.setup->autorangeMin, input->setup->autorangeMin);
    }

    // Each refused line is told once, under its reason (by its number, its text or
    // its message), and the box is an error only when the file gave no signal.
    void dbcRefusedLinesToldOnce_data()
    {
        QTest::addColumn<QByteArray>("dbc");
        QTest::addColumn<int>("signalCount");
        QTest::addColumn<QStringList>("told"); // each in the box exactly once
        const QByteArray sound = " : 0|8@1+ (1,0) [0|0] \"\" X\n";
        const QByteArray head = "VERSION \"\"\n\nBU_: ECU\nBO_ 1 Engine: 8 ECU\n SG_ A" + sound + " SG_ B"
            + " : 8|8@1+ (1,0) [0|0] \"\" X\n";
        // The refused lines are the CAN FD message and its signals C and D, three in all. A, B and
        // E are left, because the next message line ends the refused one.
        QTest::newRow("a CAN FD message on line 7")
            << head + "BO_ 2 Fd: 12 ECU\n SG_ C" + sound + " SG_ D" + sound + "BO_ 3 Next: 8 ECU\n SG_ E" + sound << 3
            << QStringList{"3 lines were refused", "Fd"};
        QTest::newRow("an unreadable line 7 before a listed one") << head
                + " SG_ Odd : x|8@1+ (1,0) [0|0] \"\" X\nBO_ 2 Short: 1 ECU\n SG_ Far : 8|8@1+ (1,0) [0|0] \"\" X\n"
                  "BO_ 3 Next: 8 ECU\n SG_ E"
                + sound << 3 << QStringList{"2 lines were refused", "line 7", "SG_ Odd", "line 9", "Far"};
        QTest::newRow("nothing but refused lines")
            << QByteArray("BO_ 1 Wide: 64 ECU\n SG_ A" + sound
                          + "BO_ 2 Short: 1 ECU\n SG_ Far : 8|8@1+ (1,0) [0|0] "
                            "\"\" X\n SG_ Odd : 0|8@1 (1,0) [0|0] \"\" X\n")
            << 0 << QStringList{"4 lines were refused", "Wide", "line 4", "Far", "line 5", "SG_ Odd"};
    }

    void dbcRefusedLinesToldOnce()
    {
        QFETCH(QByteArray, dbc);
        QFETCH(int, signalCount);
        QFETCH(QStringList, told);
        CanInputsModel model(false);
        importAnswers = {{importFile(dir, QStringLiteral("once.dbc"), dbc)}};
        MessageCapture capture;
        model.action_importDBC();
        QCOMPARE(model.rowCount(), signalCount);
        QCOMPARE(capture.count(), 1);
        const QString text = capture.lastText();
        for (const QString& part : std::as_const(told)) {
            const QRegularExpression word(QStringLiteral("\\b") + QRegularExpression::escape(part)
                                          + QStringLiteral("\\b"));
            QVERIFY2(text.count(word) == 1, qPrintable(part + QStringLiteral(" not told once in:\n") + text));
        }
        QCOMPARE(capture.messages().last().kind, signalCount == 0 ? MessageKind::Error : MessageKind::Info);
        QCOMPARE(capture.messages().last().title, signalCount == 0 ? QStringLiteral("Error") : QStringLiteral("Info"));
    }

    // Forms of the DBC grammar that vehicle files use, and what was left out said in
    // one box: the inputs made, their texts for the frames of a run and of the live
    // path (raw payloads of the message `id`), the box and a log line.
    void dbcVehicleFileForms_data()
    {
        QTest::addColumn<QByteArray>("dbc");
        QTest::addColumn<int>("id");
        QTest::addColumn<QList<quint64>>("payloads");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("texts"); // per input: its values' texts in the run, joined by ","
        QTest::addColumn<QStringList>("box");   // parts of the box; empty: no box
        QTest::addColumn<QStringList>("log");   // parts of one log line; empty: none looked for

        // Here the colon stands alone and makes the message line one token longer than usual. The
        // payload starts with the bytes 2A 01: the first is 42, and the lowest two bits of the
        // second hold 1, which the value table names Armed.
        QTest::newRow("blank before the message colon")
            << QByteArray("BO_ 869 Cruise : 7 DSU\n"
                          " SG_ Set : 7|8@0+ (1,0) [0|255] \"\" X\n"
                          " SG_ State : 8|2@1+ (1,0) [0|3] \"\" X\n"
                          "VAL_ 869 State 1 \"Armed\" ;\n")
            << 869 << QList<quint64>{0x2A01000000000000ull} << QStringList{"Cruise - Set", "Cruise - State"}
            << QStringList{"42", "1 Armed"} << QStringList() << QStringList();
        // The extra word makes six tokens and the message cannot be read, so its signal is left
        // out too. There are no payloads, names or texts, since no input exists that could decode
        // anything.
        QTest::newRow("unreadable message line named in the log")
            << QByteArray("BO_ 1 M: 8 X Y\n SG_ S : 0|8@1+ (1,0) [0|0] \"\" X\n") << 1 << QList<quint64>()
            << QStringList() << QStringList()
            << QStringList{"gave no signal.", "1 signal was not imported because", "could not be read; messages: M"}
            << QStringList{"Message definition invalid", "BO_ 1 M: 8 X Y"};
        // The multiplexer selects: the signal of value 1 takes only the frame that carries 1.
        QTest::newRow("multiplexer marks with the colon attached")
            << QByteArray("BO_ 100 Mux: 8 ECU\n"
                          " SG_ Idx M: 0|2@1+ (1,0) [0|3] \"\" ECU\n"
                          " SG_ Sig m1: 8|8@1+ (1,0) [0|255] \"\" ECU\n")
            << 100 << QList<quint64>{0x0107000000000000ull, 0x0209000000000000ull} << QStringList{"Mux - Sig"}
            << QStringList{"7"} << QStringList() << QStringList();
        // Keys are raw values: a whole scale shows the scaled value with the label of its raw value.
        QTest::newRow("labels of a scaled signal")
            << QByteArray("BO_ 776 Power: 8 ECU\n"
                          " SG_ P : 39|12@0+ (50,0) [0|204700] \"W\" ECU\n"
                          "VAL_ 776 P 4095 \"Faulty\" 0 \"Off\" ;\n")
            << 776 << QList<quint64>{0x00000000FFF00000ull, 0, 0x0000000000300000ull} << QStringList{"Power - P"}
            << QStringList{"204750 Faulty,0 Off,150 unknown"} << QStringList() << QStringList();
        // The keys of a value table are raw values and not the shown ones. Raw 0 shows 0 - 40 =
        // -40 with the label of key 0, raw 1 shows -39 with that of key 1, and raw 5 shows -35,
        // for which the table has no text, hence unknown.
        QTest::newRow("labels of a signal with an offset")
            << QByteArray("BO_ 777 Heat: 8 ECU\n"
                          " SG_ Mode : 8|8@1+ (1,-40) [-40|215] \"°C\" ECU\n"
                          "VAL_ 777 Mode 0 \"Cold\" 1 \"Warm\" ;\n")
            << 777 << QList<quint64>{0x0000000000000000ull, 0x0001000000000000ull, 0x0005000000000000ull}
            << QStringList{"Heat - Mode"} << QStringList{"-40 Cold,-39 Warm,-35 unknown"} << QStringList()
            << QStringList();
        // A fractional scale: the value stays scaled, its label that of the raw value.
        QTest::newRow("labels of a fractionally scaled signal")
            << QByteArray("BO_ 778 Lamp: 8 ECU\n"
                          " SG_ T : 0|8@1+ (0.5,-10) [-10|117.5] \"\" ECU\n"
                          "VAL_ 778 T 1 \"Low\" 2 \"High\" ;\n")
            << 778 << QList<quint64>{0x0100000000000000ull, 0x0200000000000000ull, 0x0300000000000000ull}
            << QStringList{"Lamp - T"} << QStringList{"-9.5 Low,-9 High,-8.5 unknown"} << QStringList()
            << QStringList();
        // The first payload holds the bytes 03 00 00 00 01, read Intel as 2^32 + 3 = 4294967299.
        // Cut to 32 bits it would be 3 and wrongly show the label Three; the second payload is a
        // true 3 and has to show it.
        QTest::newRow("raw value beyond 32 bits matches no key")
            << QByteArray("BO_ 779 Wide: 8 ECU\n"
                          " SG_ Big : 0|40@1+ (1,0) [0|0] \"\" ECU\n"
                          "VAL_ 779 Big 3 \"Three\" ;\n")
            << 779 << QList<quint64>{0x0300000001000000ull, 0x0300000000000000ull} << QStringList{"Wide - Big"}
            << QStringList{"4.29497e+09 unknown,3 Three"} << QStringList() << QStringList();
        // The keywords listed under NS_ stand at the start of their lines but are no statements.
        // The pseudo-message VECTOR__INDEPENDENT_SIG_MSG collects signals that belong to no
        // message, so its signal makes no input and is not reported. The comment on the network
        // holds words that could be mistaken for a statement. What is left is one door signal and
        // no box.
        QTest::newRow("header sections, pseudo-message and comments")
            << QByteArray("VERSION \"\"\n\nNS_ :\n\tNS_DESC_\n\tCM_\n\tBA_DEF_\n\tBA_\n\tVAL_\n\tBA_DEF_DEF_\n"
                          "\tVAL_TABLE_\n\tSIG_GROUP_\n\tSIG_VALTYPE_\n\tBO_TX_BU_\n\tSG_MUL_VAL_\n\nBS_:\n\n"
                          "BU_: ECU GW\nVAL_TABLE_ Onoff 1 \"On\" 0 \"Off\" ;\n\n"
                          "BO_ 300 Body: 8 ECU\n SG_ Door : 0|1@1+ (1,0) [0|1] \"\" GW\n\n"
                          "BO_ 3221225472 VECTOR__INDEPENDENT_SIG_MSG: 0 Vector__XXX\n"
                          " SG_ Loose : 0|8@1+ (1,0) [0|0] \"\" Vector__XXX\n\n"
                          "BO_TX_BU_ 300 : ECU,GW;\n"
                          "CM_ \"IMPORT of the body network\";\n"
                          "CM_ SG_ 300 Door \"Driver door\";\n"
                          "BA_DEF_ BO_ \"GenMsgCycleTime\" INT 0 65535;\n"
                          "BA_DEF_DEF_ \"GenMsgCycleTime\" 100;\n"
                          "BA_ \"GenMsgCycleTime\" BO_ 300 20;\n"
                          "VAL_ 300 Door 1 \"Open\" 0 \"Shut\" ;\n"
                          "SIG_GROUP_ 300 Doors 1 : Door;\n"
                          "SG_MUL_VAL_ 300 Door Door 0-0;\n")
            << 300 << QList<quint64>{0x0100000000000000ull} << QStringList{"Body - Door"} << QStringList{"1 Open"}
            << QStringList() << QStringList();
        // No channel here is an environment variable: its lines, its value tables
        // before its declaration as well, are skipped without a word.
        QTest::newRow("environment variables")
            << QByteArray("NS_ :\n\tEV_DATA_\n\tENVVAR_DATA_\n\tVAL_\n\nBU_: ECU\n"
                          "BO_ 301 Diag: 8 ECU\n SG_ Level : 0|8@1+ (1,0) [0|2] \"\" X\n"
                          "EV_ DiagMode: 0 [0|2] \"\" 0 1 DUMMY_NODE_VECTOR0 Vector__XXX;\n"
                          "EV_ _Raw : 0 [0|255] \"\" 0 2 DUMMY_NODE_VECTOR8000 Vector__XXX;\n"
                          "ENVVAR_DATA_ _Raw: 8;\n"
                          "CM_ EV_ DiagMode \"Diagnostic mode\";\n"
                          "CM_ EV_ _Raw \"Raw bytes,\nover two lines\";\n"
                          "BA_DEF_ EV_ \"Cycle\" INT 0 100;\n"
                          "BA_ \"Cycle\" EV_ DiagMode 10;\n"
                          "VAL_ DiagMode 0 \"Off\" 1 \"On\" 2 \"Extended\" ;\n"
                          "VAL_ _Raw 0 \"Zero\";\n"
                          "VAL_ Later ;\n"
                          "VAL_ 301 Level 0 \"Low\" 2 \"High\" ;\n"
                          "EV_ Later: 0 [0|1] \"\" 0 3 DUMMY_NODE_VECTOR0 ECU;\n")
            << 301 << QList<quint64>{0x0200000000000000ull} << QStringList{"Diag - Level"} << QStringList{"2 High"}
            << QStringList() << QStringList();
        // 56|5 Motorola starts at bit 0 of byte 7, so its second bit would already lie in byte 8.
        // The signal is refused by its position, while signal A of the same message still decodes
        // the 09 in byte 0.
        QTest::newRow("signal outside the frame")
            << QByteArray("BO_ 5 M: 8 ECU\n SG_ A : 0|8@1+ (1,0) [0|0] \"\" X\n SG_ S : 56|5@0+ (1,0) [0|0] \"\" X\n")
            << 5 << QList<quint64>{0x0900000000000000ull} << QStringList{"M - A"} << QStringList{"9"}
            << QStringList{"gave 1 signal.", "1 signal reaches outside the 8 bytes of a CAN frame", "line 3 (M - S)"}
            << QStringList{"Signal lies outside the frame", "SG_ S : 56|5@0+"};
        // With a DLC of 2 only bytes 0 and 1 exist. 24|8 Intel lies in byte 3 and 23|8 Motorola in
        // byte 2, while 12|8 Intel covers bits 12 to 19 and so runs from byte 1 into byte 2:
        // partly outside is refused as well. 15|8 Motorola is byte 1, here 0x11 = 17.
        QTest::newRow("signals beyond the DLC")
            << QByteArray("BO_ 6 Short: 2 ECU\n"
                          " SG_ Far : 24|8@1+ (1,0) [0|0] \"\" X\n"
                          " SG_ Near : 15|8@0+ (1,0) [0|0] \"\" X\n"
                          " SG_ FarM : 23|8@0+ (1,0) [0|0] \"\" X\n"
                          " SG_ Across : 12|8@1+ (1,0) [0|0] \"\" X\n")
            << 6 << QList<quint64>{0x0011000000000000ull} << QStringList{"Short - Near"} << QStringList{"17"}
            << QStringList{"gave 1 signal.", "3 signals lie in bytes beyond the DLC of their message",
                           "line 2 (Short - Far), line 4 (Short - FarM), line 5 (Short - Across)"}
            << QStringList{"Signal lies beyond the DLC of its message", "SG_ Far : 24|8@1+"};
        // The two signals counted are both in the first message; the second CAN FD message has
        // none and is still named. The classic message between them has to be imported, so
        // refusing one message must not carry over to the next.
        QTest::newRow("CAN FD messages")
            << QByteArray("BO_ 1 Fd: 64 ECU\n SG_ A : 0|8@1+ (1,0) [0|0] \"\" X\n SG_ B : 8|8@1+ (1,0) [0|0] \"\" X\n"
                          "BO_ 2 Classic: 8 ECU\n SG_ C : 0|8@1+ (1,0) [0|0] \"\" X\n"
                          "BO_ 3 Fd2: 12 ECU\n")
            << 2 << QList<quint64>{0x0400000000000000ull} << QStringList{"Classic - C"} << QStringList{"4"}
            << QStringList{"gave 1 signal.",
                           "2 messages with a DLC above 8 (CAN FD) were not imported, with 2 "
                           "signals: Fd, Fd2"}
            << QStringList();
        // 1075054137 is 0x40140639, with bit 30 set. A CAN identifier has at most 29 bits, so the
        // two bits above are cleared and the frames of 0x00140639 match. The signal is imported
        // without a box, and only the log tells of the change.
        QTest::newRow("identifier bits 29 and 30")
            << QByteArray("BO_ 1075054137 Odd: 8 ECU\n SG_ A : 0|8@1+ (1,0) [0|0] \"\" X\n") << 0x00140639
            << QList<quint64>{0x0300000000000000ull} << QStringList{"Odd - A"} << QStringList{"3"} << QStringList()
            << QStringList{"Identifier bits 29 and 30 cleared", "BO_ 1075054137 Odd: 8 ECU"};
    }

    void dbcVehicleFileForms()
    {
        QFETCH(QByteArray, dbc);
        QFETCH(int, id);
        QFETCH(QList<quint64>, payloads);
        QFETCH(QStringList, names);
        QFETCH(QStringList, texts);
        QFETCH(QStringList, box);
        QFETCH(QStringList, log);
        CanInputsModel model(false);
        importAnswers = {{importFile(dir, QStringLiteral("vehicle.dbc"), dbc)}};
        MessageCapture messages;
        LogCapture capture;
        model.action_importDBC();
        QCOMPARE(importNames(model), names);
        // The message capture and the log capture are created before the action runs, so they see
        // all it reports. The log is checked only where a row names parts of a line, since other
        // lines may be in it.
        QCOMPARE(messages.count(), box.isEmpty() ? 0 : 1);
        for (const QString& part : std::as_const(box))
            QVERIFY2(messages.lastText().contains(part), qPrintable(messages.lastText()));
        if (!log.isEmpty())
            QVERIFY2(capture.contains(log), qPrintable(capture.lines().join(QLatin1Char('\n'))));

        // Frames are 10 ms apart, because the size of the list is taken before the frame is added:
        // 0, 10, 20. As an example of the payloads, 0x00000000FFF00000 has FF F0 in bytes 4 and 5,
        // which 39|12 Motorola reads as 0xFFF = 4095; times 50 that is 204750.
        QList<canFrame_t> frames;
        for (quint64 payload : std::as_const(payloads))
            frames.append(canFrame_t{payload, quint32(id), quint32(10 * frames.size())});
        QList<QList<double>> times;
        QList<QList<double>> values;
        model.buildRunVectors(frames, times, values);
        for (int row = 0; row < model.rowCount(); ++row) {
            const CanInput* input = model.channelAt(row);
            QStringList run;
            // The value is turned to text by the input's own setup, so the labels are checked as
            // well as the number. A frame with another multiplexer value adds nothing to the list,
            // which is why the row with two frames expects the single text 7.
            for (double value : std::as_const(values[row]))
                run.append(input->setup->getSIValueText(value));
            QCOMPARE(run.join(QLatin1Char(',')), texts.at(row));
        }
        // The live path shows the last value the run gave.
        for (const canFrame_t& frame : std::as_const(frames))
            model.slot_newCanFrameBatch({frame});
        // Section -1 is the part after the last comma, or the whole text where there is none. In
        // the multiplexer row the last frame does not select the signal, and the live value must
        // stay at the 7 of the frame before.
        for (int row = 0; row < model.rowCount(); ++row)
            QCOMPARE(model.channelAt(row)->getValueText(), texts.at(row).section(QLatin1Char(','), -1));
    }

    // Texts that hold what only looks like lines, line ends of every kind, header
    // lines beside signals and multiplexer values no frame can carry: the inputs
    // made (with their comments) and the box.
    void dbcTextsReadAsTheFileMeans_data()
    {
        QTest::addColumn<QByteArray>("dbc");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("comments"); // of each input; empty: not looked at
        QTest::addColumn<QStringList>("box");      // parts of the box; empty: no box
        // This tail turns a name into a whole signal line, without its line end so that rows can
        // add LF, CR or CR LF. It is also repeated in expected comments, where the same words are
        // part of a quoted text and must not make a signal.
        const QByteArray signal = " : 0|8@1+ (1,0) [0|0] \"\" X";
        // The quoted text runs over lines that look like signals and a message. They have to end
        // up in the comment as they stand, line breaks and leading blanks included, and only the
        // one real signal makes a row.
        QTest::newRow("comment over several lines")
            << QByteArray("BO_ 1 Body: 8 ECU\n SG_ Sig" + signal
                          + "\nCM_ SG_ 1 Sig \"first line\n"
                            "SG_ Phantom : 8|8@1+ (1,0) [0|255] \"\" X\nBO_ 2 Ghost: 8 X\n SG_ Spook"
                          + signal + "\nlast line\";\n")
            << QStringList{"Body - Sig"}
            << QStringList{"first line\nSG_ Phantom : 8|8@1+ (1,0) [0|255] \"\" X\nBO_ 2 Ghost: 8 X\n SG_ Spook"
                           + QString::fromLatin1(signal) + "\nlast line"}
            << QStringList();
        // A semicolon at the end of a line does not end the statement while its text is still
        // open. The comment goes on to the line that closes the quote, and the value table behind
        // it is read as a statement of its own.
        QTest::newRow("comment lines that end in a semicolon")
            << QByteArray(
                   "BO_ 1 Body: 8 ECU\n SG_ Sig" + signal
                   + "\nCM_ SG_ 1 Sig \"Values:\n0 = stop;\n1 = run;\nsee the manual\";\nVAL_ 1 Sig 0 \"Stop\" ;\n")
            << QStringList{"Body - Sig"} << QStringList{"Values:\n0 = stop;\n1 = run;\nsee the manual"}
            << QStringList();
        // The same with CR LF line ends and in an attribute and a value table too. In the stored
        // comment the line end is a plain line feed, so the same file gives the same text
        // whichever line ends it uses.
        QTest::newRow("attribute and value texts over CR LF lines")
            << QByteArray("BO_ 1 Body: 8 ECU\r\n SG_ Sig" + signal
                          + "\r\nBA_ \"Note\" BO_ 1 \"see\r\nBO_ 3 Fake: 8 X\r\n"
                            " SG_ F : 0|8@1+ (1,0) [0|0] U X\r\nend\";\r\nVAL_ 1 Sig 0 \"Off\r\n SG_ V : 8|8@1+ (1,0) "
                            "[0|0] U X\r\n\" 1 \"On\" ;\r\nCM_ SG_ 1 Sig \"two\r\nlines\";\r\n")
            << QStringList{"Body - Sig"} << QStringList{"two\nlines"} << QStringList();
        // A unit's text never runs on: the next signal is read as ever.
        QTest::newRow("quote of a unit left open")
            << QByteArray("BO_ 1 M: 8 X\n SG_ A : 0|8@1+ (1,0) [0|0] \"degC X\n SG_ B : 8|8@1+ (1,0) [0|0] \"\" X\n"
                          "CM_ SG_ 1 B \"b\";\n")
            << QStringList{"M - B"} << QStringList{"b"}
            << QStringList{"gave 1 signal.", "1 line was refused:",
                           "1 signal was not imported because its line or its message's line could not be read; "
                           "messages: M; the first is line 2:"};
        // Past 1 MiB, as one line the file would be refused as too long.
        QTest::newRow("CR line ends") << QByteArray("BO_ 1 M: 8 X\r SG_ A" + signal + "\r"
                                                    + QByteArray("CM_ BU_ X \"padding\";\r").repeated(60000)
                                                    + "BO_ 2 N: x X\r SG_ B" + signal + "\r")
                                      << QStringList{"M - A"} << QStringList()
                                      << QStringList{"gave 1 signal.",
                                                     "2 lines were refused:", "the first is line 60003:\nBO_ 2 N: x X"};
        // 100000 signals, 99999 of them multiplexers, which make no input; the header
        // lines and the comment are no signals.
        QTest::newRow("signal cap counts signal lines")
            << QByteArray("BO_ 1 M: 8 X\n SG_ A : 8|8@1+ (1,0) [0|0] \"\" X\n"
                          + QByteArray(" SG_ S M : 0|8@1+ (1,0) [0|0] \"\" X\n").repeated(99999)
                          + QByteArray("SG_MUL_VAL_ 1 A S 0-0;\n").repeated(3) + "CM_ SG_ 1 A \"a\nSG_ B" + signal
                          + "\n\";\n")
            << QStringList{"M - A"} << QStringList{"a\nSG_ B" + QString::fromLatin1(signal) + "\n"} << QStringList();
        QTest::newRow("multiplexer values no frame carries")
            << QByteArray("BO_ 1 M: 8 X\n"
                          " SG_ Early m300 : 16|8@1+ (1,0) [0|0] \"\" X\n"
                          " SG_ Sel M : 0|8@1+ (1,0) [0|0] \"\" X\n"
                          " SG_ Neg m-1 : 8|8@1+ (1,0) [0|0] \"\" X\n"
                          " SG_ Big m256 : 8|8@1+ (1,0) [0|0] \"\" X\n"
                          " SG_ Fine m255 : 8|8@1+ (1,0) [0|0] \"\" X\n"
                          "BO_ 2 N: 8 X\n"
                          " SG_ Loose m300 : 8|8@1+ (1,0) [0|0] \"\" X\n"
                          " SG_ Ok m3 : 16|8@1+ (1,0) [0|0] \"\" X\n"
                          "BO_ 3 Q: 8 X\n"
                          " SG_ Nibble M : 0|4@1+ (1,0) [0|0] \"\" X\n"
                          " SG_ Top m15 : 8|8@1+ (1,0) [0|0] \"\" X\n"
                          " SG_ Over m16 : 8|8@1+ (1,0) [0|0] \"\" X\n"
                          "CM_ SG_ 1 Early \"gone\";\n"
                          "VAL_ 1 Early 0 \"Zero\" ;\n")
            << QStringList{"M - Fine", "N - Ok", "Q - Top"} << QStringList()
            << QStringList{"gave 3 signals.",
                           "5 lines were refused:\n5 multiplexed signals have a value their multiplexer can never "
                           "carry and were not "
                           "imported: line 2 (M - Early), line 4 (M - Neg), line 5 (M - Big), line 8 (N - Loose), "
                           "line 13 (Q - Over)",
                           "1 multiplexed signal has no multiplexer (\"M\") in its message"};
        // Refused are four lines: the multiplexed signal with value -1, the CAN FD message, its
        // signal and the signal beyond the DLC. The swapped range changes a line but refuses none,
        // so it is told and not counted.
        QTest::newRow("one of each")
            << QByteArray("BO_ 1 M: 8 X\n SG_ Sel M : 0|8@1+ (1,0) [0|0] \"\" X\n SG_ Neg m-1 : 8|8@1+ (1,0) [0|0] "
                          "\"\" X\nBO_ 2 Fd: 12 X\n SG_ A"
                          + signal
                          + "\nBO_ 3 Short: 1 X\n"
                            " SG_ B : 0|8@1+ (1,0) [2|1] \"\" X\n SG_ C : 8|8@1+ (1,0) [0|0] \"\" X\n")
            << QStringList{"Short - B"} << QStringList()
            << QStringList{"gave 1 signal.",
                           "4 lines were refused:\n1 message with a DLC above 8 (CAN FD) was not imported, with 1 "
                           "signal: Fd",
                           "1 signal lies in bytes beyond the DLC of its message and was not imported: line 8 "
                           "(Short - C)",
                           "1 multiplexed signal has a value its multiplexer can never carry and was not imported: "
                           "line 3 (M - Neg)",
                           "1 signal gave its range as [max|min]; it was swapped (line 7)."};
    }

    void dbcTextsReadAsTheFileMeans()
    {
        QFETCH(QByteArray, dbc);
        QFETCH(QStringList, names);
        QFETCH(QStringList, comments);
        QFETCH(QStringList, box);
        CanInputsModel model(false);
        importAnswers = {{importFile(dir, QStringLiteral("meant.dbc"), dbc)}};
        dbc.clear();
        MessageCapture messages;
        model.action_importDBC();
        QCOMPARE(importNames(model), names);
        // The comments as read, and as the table's file keeps them.
        CanInputsModel saved(false);
        // The comments go out to XML and back because they hold line breaks. An XML reader turns a
        // bare line break in an attribute into a blank, so the text survives only if the writer
        // spells it as a character reference.
        saved.loadFromXml(model.saveToXml(), false);
        QCOMPARE(saved.rowCount(), model.rowCount());
        // The loop runs over the expected comments and not over the rows; a row of the table that
        // gives none skips the check.
        for (int row = 0; row < comments.size(); ++row) {
            QCOMPARE(model.channelAt(row)->setup->comment, comments.at(row));
            QCOMPARE(saved.channelAt(row)->setup->comment, comments.at(row));
        }
        QCOMPARE(messages.count(), box.isEmpty() ? 0 : 1);
        for (const QString& part : std::as_const(box))
            QVERIFY2(messages.lastText().contains(part), qPrintable(messages.lastText()));
    }

    // A quoted text ends where the statement ends it: \" is a quote of the text, and
    // a text left open costs no more than its own statement. What the file holds
    // (signals, comments, value tables) as a DBC reader reads it, or the statement
    // left out named in the box.
    void dbcBrokenTextsCostOnlyTheirStatement_data()
    {
        QTest::addColumn<QByteArray>("dbc");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("comments"); // of each input
        QTest::addColumn<QStringList>("labels");   // of each input: "value text" joined by "|"
        QTest::addColumn<QStringList>("box");      // parts of the box; empty: no box
        const QByteArray car = "BO_ 100 Car: 8 ECU\n"
                               " SG_ Speed : 0|16@1+ (0.01,0) [0|655.35] \"\" ECU\n"
                               " SG_ Gear : 16|4@1+ (1,0) [0|15] \"\" ECU\n";
        // Stands behind a broken statement in some rows, to show that a message and its signals
        // are still read after it.
        const QByteArray body = "BO_ 200 Body: 8 ECU\n"
                                " SG_ Door : 0|1@1+ (1,0) [0|1] \"\" ECU\n"
                                " SG_ Lamp : 8|2@1+ (1,0) [0|3] \"\" ECU\n";
        const QStringList carNames{"Car - Speed", "Car - Gear"};
        const QStringList allNames{"Car - Speed", "Car - Gear", "Body - Door", "Body - Lamp"};
        const QString gears = "0 Neutral|1 First|2 Second";

        // The quote after the 5 is not the end of the text, as the statement's end does not follow
        // it. The last quote before the semicolon closes the text, the inner one is kept as a
        // character, and the comment and value table after it are untouched.
        QTest::newRow("stray quote in a comment on a signal")
            << car
                + "CM_ SG_ 100 Speed \"Vehicle speed 5\" wheel\";\n"
                  "CM_ SG_ 100 Gear \"Selected gear\";\n"
                  "VAL_ 100 Gear 0 \"Neutral\" 1 \"First\" 2 \"Second\" ;\n"
            << carNames << QStringList{"Vehicle speed 5\" wheel", "Selected gear"} << QStringList{"", gears}
            << QStringList();
        // In the file the quote is written with a backslash before it. The backslash is dropped,
        // the quote stays in the text, and in the value table the pairs behind the escaped quote
        // are still split correctly.
        QTest::newRow("escaped quotes in a comment and a value table")
            << car
                + "CM_ SG_ 100 Speed \"Tyre of 5\\\" wheel\";\n"
                  "VAL_ 100 Gear 0 \"Neutral\" 1 \"1\\\" low\" 2 \"Second\" ;\n"
                  "CM_ SG_ 100 Gear \"Selected gear\";\n"
            << carNames << QStringList{"Tyre of 5\" wheel", "Selected gear"}
            << QStringList{"", "0 Neutral|1 1\" low|2 Second"} << QStringList();
        // Attribute definitions are not read; their broken text takes nothing with it.
        QTest::newRow("unclosed quote in an attribute definition")
            << car
                + "BA_DEF_ SG_ \"SigInfo STRING ;\n"
                  "BA_DEF_ BO_ \"GenMsgCycleTime\" INT 0 65535;\n"
                  "CM_ SG_ 100 Speed \"Vehicle speed\";\n"
                  "VAL_ 100 Gear 0 \"Neutral\" 1 \"First\" 2 \"Second\" ;\n"
            << carNames << QStringList{"Vehicle speed", ""} << QStringList{"", gears} << QStringList();
        QTest::newRow("comment left open before value tables, a message and its signals")
            << car
                + "CM_ SG_ 100 Speed \"Vehicle speed;\n"
                  "VAL_ 100 Gear 0 \"Neutral\" 1 \"First\" 2 \"Second\" ;\n"
                + body
                + "VAL_ 200 Door 0 \"Shut\" 1 \"Open\" ;\n"
                  "VAL_ 200 Lamp 0 \"Off\" 1 \"Dim\" ;\n"
                  "CM_ SG_ 200 Door \"Driver door\";\n"
            << allNames << QStringList{"", "", "Driver door", ""}
            << QStringList{"", gears, "0 Shut|1 Open", "0 Off|1 Dim"}
            << QStringList{"gave 4 signals.",
                           "1 line was refused:\n1 comment or value table has a text that is not closed where its "
                           "statement ends and was not imported: line 4 (Car - Speed)"};
        // Three quotes leave the last one open. The whole table is dropped and not the part that
        // could be read, so the gear has no label at all. Text and table of the other signals are
        // not affected.
        QTest::newRow("value table left open before a message and its signals")
            << car + "VAL_ 100 Gear 0 \"Neutral 1 \"First\" ;\n" + body
                + "VAL_ 200 Door 0 \"Shut\" 1 \"Open\" ;\n"
                  "CM_ SG_ 100 Speed \"Vehicle speed\";\n"
            << allNames << QStringList{"Vehicle speed", "", "", ""} << QStringList{"", "", "0 Shut|1 Open", ""}
            << QStringList{"gave 4 signals.",
                           "not closed where its statement ends and was not imported: line 4 "
                           "(Car - Gear)"};
        // Run on, the stray quote would leave the text open to the file's end.
        QTest::newRow("stray quote in a comment over lines")
            << car
                + "CM_ SG_ 100 Speed \"Vehicle speed\nof the 5\" wheel\";\n"
                  "VAL_ 100 Gear 0 \"Neutral\" 1 \"First\" 2 \"Second\" ;\n"
            << carNames << QStringList{"", ""} << QStringList{"", gears}
            << QStringList{"gave 2 signals.", "was not imported: line 4 (Car - Speed)"};
        // One repetition has 23 characters but 47 bytes in UTF-8, which makes 6900 characters and
        // 14100 bytes in all. Reading by bytes where characters are meant, or splitting a
        // character between two blocks, would show in the compared comment. The blank before the
        // line end belongs to the text and stays.
        const QByteArray longLine = QByteArray("Скорость колеса — 車輪速度 ").repeated(300);
        QTest::newRow("long non-Latin comment over CR LF lines")
            << car + "CM_ SG_ 100 Speed \"" + longLine + "\r\nконец 5\\\" wheel\";\r\n"
                + "VAL_ 100 Gear 0 \"Нейтраль\" 1 \"一速\" ;\r\n"
            << carNames << QStringList{QString::fromUtf8(longLine) + "\nконец 5\" wheel", ""}
            << QStringList{"", "0 Нейтраль|1 一速"} << QStringList();
    }

    void dbcBrokenTextsCostOnlyTheirStatement()
    {
        QFETCH(QByteArray, dbc);
        QFETCH(QStringList, names);
        QFETCH(QStringList, comments);
        QFETCH(QStringList, labels);
        QFETCH(QStringList, box);
        CanInputsModel model(false);
        importAnswers = {{importFile(dir, QStringLiteral("broken.dbc"), dbc)}};
        MessageCapture messages;
        model.action_importDBC();
        QCOMPARE(importNames(model), names);
        for (int row = 0; row < model.rowCount(); ++row) {
            const ChannelSetup& setup = *model.channelAt(row)->setup;
            QCOMPARE(setup.comment, comments.at(row));
            QStringList read;
            // The labels are held in a map ordered by key, so the joined text runs from the lowest
            // key up whatever order the file has. For the gear this gives 0 Neutral|1 First|2
            // Second.
            for (auto label = setup.labels.cbegin(); label != setup.labels.cend(); ++label)
                read.append(QString::number(label.key()) + QLatin1Char(' ') + label.value());
            QCOMPARE(read.join(QLatin1Char('|')), labels.at(row));
        }
        QCOMPARE(messages.count(), box.isEmpty() ? 0 : 1);
        for (const QString& part : std::as_const(box))
            QVERIFY2(messages.lastText().contains(part), qPrintable(messages.lastText()));
    }

    // Signals with a value table keep the value their line defines, raw × factor +
    // offset, in a recorded run and on the live path, and each sample shows the
    // label of its raw value; the file cut before its value table gives the same
    // input but for the value table's own fields.
    void dbcValueTablesKeepTheSignalsValue_data()
    {
        // The signal's line is given twice, once as the DBC text and once as numbers. The numbers
        // place the raw bits and work out the expected value, so both must describe the same
        // field. labels runs parallel to raws, with an empty text where the table has no key.
        QTest::addColumn<QByteArray>("signal"); // the signal line after its name and colon
        QTest::addColumn<QByteArray>("table");  // the value table's pairs
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("intel");
        QTest::addColumn<double>("factor");
        QTest::addColumn<double>("offset");
        QTest::addColumn<QList<qint64>>("raws"); // of a signed field, negative ones too
        QTest::addColumn<QStringList>("labels"); // of each raw value; empty: none named
        // Raw 5432 is 54.32 and has no label, while 65535 is 655.35 and is named SNA. The label
        // must be looked up by 65535: the shown value rounded to a whole number is no key of this
        // table.
        QTest::newRow("speed at 0.01") << QByteArray("0|16@1+ (0.01,0) [0|655.35] \"km/h\"")
                                       << QByteArray("65535 \"SNA\" 0 \"Stop\"") << 0 << 16 << true << 0.01 << 0.0
                                       << QList<qint64>{5432, 65535, 0, 12345} << QStringList{"", "SNA", "Stop", ""};
        // 23|8 Motorola is byte 2. Raw 100 gives 100 × 0.5 - 50 = 0, a shown value equal to the
        // key of Init, yet without a label, because the raw value is 100. Raw 0 shows -50 and is
        // the one named Init.
        QTest::newRow("temperature at 0.5 from -50")
            << QByteArray("23|8@0+ (0.5,-50) [-50|77.5] \"\xC2\xB0"
                          "C\"")
            << QByteArray("0 \"Init\" 255 \"Error\"") << 23 << 8 << false << 0.5 << -50.0
            << QList<qint64>{0, 100, 255, 181} << QStringList{"Init", "", "Error", ""};
        // The key is negative, so the label can be found only if the 16 bits are read as signed:
        // 0x8000 is -32768, which shows -2762.3424 with the label SNA.
        QTest::newRow("steering angle at 0.0843")
            << QByteArray("8|16@1- (0.0843,0) [-2762.3424|2762.2581] \"deg\"") << QByteArray("-32768 \"SNA\"") << 8
            << 16 << true << 0.0843 << 0.0 << QList<qint64>{-32768, 1000, -1000, 32767}
            << QStringList{"SNA", "", "", ""};
        // With a negative factor the largest raw value gives the smallest number: 1023 × -0.5 +
        // 100 = -411.5, and raw 0 gives 100. The limits of the range are thus at the opposite ends
        // of the raw values.
        QTest::newRow("falling at -0.5 from 100")
            << QByteArray("40|10@1+ (-0.5,100) [-411.5|100] \"\"") << QByteArray("1023 \"Fault\" 0 \"Full\"") << 40
            << 10 << true << -0.5 << 100.0 << QList<qint64>{0, 1023, 7, 512} << QStringList{"Full", "Fault", "", ""};
        // A whole factor is a case of its own, because older lists moved the keys along with it.
        // Here raw 1 shows 1 × 4 - 8 = -4 and raw 2 shows 0; only the first has a label, so the
        // key is still the raw value.
        QTest::newRow("whole factor") << QByteArray("55|12@0+ (4,-8) [-8|16372] \"W\"")
                                      << QByteArray("4095 \"SNA\" 1 \"Low\"") << 55 << 12 << false << 4.0 << -8.0
                                      << QList<qint64>{4095, 1, 2, 1000} << QStringList{"SNA", "Low", "", ""};
        // A signed field of four bits at the top of the last byte takes -8 to 7. Raw -8 is stored
        // as binary 1000 and shows -8 × 0.25 + 1 = -1, the lower limit of the range; raw -1 shows
        // 0.75.
        QTest::newRow("signed field") << QByteArray("60|4@1- (0.25,1) [-1|2.75] \"\"")
                                      << QByteArray("-1 \"Minus one\" 3 \"Three\" -8 \"Min\"") << 60 << 4 << true
                                      << 0.25 << 1.0 << QList<qint64>{-1, 3, -8, 5}
                                      << QStringList{"Minus one", "Three", "Min", ""};
    }

    void dbcValueTablesKeepTheSignalsValue()
    {
        QFETCH(QByteArray, signal);
        QFETCH(QByteArray, table);
        QFETCH(int, start);
        QFETCH(int, size);
        QFETCH(bool, intel);
        QFETCH(double, factor);
        QFETCH(double, offset);
        QFETCH(QList<qint64>, raws);
        QFETCH(QStringList, labels);
        // A name of its own for each row: the run's channels keep their setups by name.
        const QByteArray name = QByteArray(QTest::currentDataTag()).replace(' ', '_');
        // The head alone is a complete file with the signal and a comment but no value table;
        // whole adds just the table. Any difference between the two inputs must therefore come
        // from the table.
        const QByteArray head = "BO_ 291 Veh: 8 ECU\n SG_ " + name + " : " + signal + " X\n" + "CM_ SG_ 291 " + name
            + " \"From the value table's file\";\n";
        const QByteArray whole = head + "VAL_ 291 " + name + " " + table + " ;\n";
        CanInputsModel model(false);
        CanInputsModel cut(false);
        // Two queue entries answer two dialogs: the first import reads the file with the table,
        // the second the one without. Written as one entry, both files would go into the first
        // model.
        importAnswers = {{importFile(dir, QStringLiteral("whole.dbc"), whole)},
                         {importFile(dir, QStringLiteral("cut.dbc"), head)}};
        MessageCapture messages;
        model.action_importDBC();
        cut.action_importDBC();
        QCOMPARE(messages.count(), 0);
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(cut.rowCount(), 1);
        const CanInput* input = model.channelAt(0);
        const CanInput* plain = cut.channelAt(0);

        QList<canFrame_t> frames;
        QList<double> expected;
        QStringList texts;
        for (int i = 0; i < raws.size(); ++i) {
            // Frames are 200 ms apart, and the recorded run below is sampled on that spacing. The
            // expected number is worked out in raw units times factor plus offset, never through
            // the model's own units.
            frames.append(canFrame_t{importRawPayload(start, size, intel, raws.at(i)), 291, quint32(200 * i)});
            expected.append(double(raws.at(i)) * factor + offset);
            // The expected text has six significant digits, a blank and the label: raw 12345 at
            // 0.01 gives 123.45 unknown. The word unknown stands for a raw value the table does
            // not name.
            texts.append(QString::number(expected.last(), 'g', 6) + QLatin1Char(' ')
                         + (labels.at(i).isEmpty() ? QStringLiteral("unknown") : labels.at(i)));
        }

        // Without its value table the input differs only in what the table sets, and
        // decodes the same numbers in its signal's unit.
        QMap<QString, QString> withTable = importAttributes(*input);
        QMap<QString, QString> without = importAttributes(*plain);
        for (const char* key : {"inputUnit", "setup/unitType", "setup/unit", "setup/sampling", "setup/rangeMin",
                                "setup/rangeMax", "setup/labelScale", "setup/labelOffset"}) {
            withTable.remove(QLatin1String(key));
            without.remove(QLatin1String(key));
        }
        QCOMPARE(withTable, without);
        // With a table the input keeps the signal's own numbers; without one the range is in the
        // SI unit. The upper limit of 655.35 km/h is stored as 655.35 in the first case and as
        // about 182.04 m/s in the second, so the plain one has to be converted back before they
        // are compared.
        QVERIFY(TestUtil::fuzzyEqual(input->setup->rangeMin, plain->inputUnit->fromSI(plain->setup->rangeMin)));
        QVERIFY(TestUtil::fuzzyEqual(input->setup->rangeMax, plain->inputUnit->fromSI(plain->setup->rangeMax)));
        for (int i = 0; i < frames.size(); ++i) {
            bool ok = false;
            // Both inputs read the same payload. The one with the table gives the signal's number
            // directly, the plain one gives SI and is converted back. The comparison is fuzzy,
            // because multiplying by factors such as 0.0843 rounds in the last digits.
            const double value = input->extractValue(frames.at(i).canData, ok);
            QVERIFY(ok);
            QVERIFY2(TestUtil::fuzzyEqual(value, expected.at(i)), qPrintable(QString::number(value, 'g', 17)));
            QVERIFY(TestUtil::fuzzyEqual(plain->inputUnit->fromSI(plain->extractValue(frames.at(i).canData, ok)),
                                         expected.at(i)));
        }

        // A recorded run: its channel holds each frame's value and shows its label.
        RecalcTestSchema schema;
        // The run is written with the list as the model saves it, so the label settings must
        // survive the XML as well as the decode. The schema object above has to stay in scope
        // until the last look at the channel's setup.
        auto run = importRecordedRun(dir.filePath(QStringLiteral("labels.h5")), model.saveToXml().toUtf8(), frames);
        QVERIFY(run);
        const VectorChannel* channel = run->getVectorChannel(ImportCanFamily, 0);
        QVERIFY(channel);
        // Only the beginning of the key is compared, which leaves room for a suffix. The name in
        // it is different for every data row, so a setup kept from an earlier row cannot pass for
        // this one.
        QVERIFY(channel->setup->key.startsWith(QStringLiteral("C_Veh - ") + QString::fromLatin1(name)));
        const QList<double>& samples = channel->getRawValues();
        // Frame i comes at 0.2 × i seconds, and the sample looked at is 0.1 s later: for i = 1
        // that is 0.3 s times the sample rate. The last frame has a held value there only because
        // importRecordedRun adds it again 200 ms on.
        for (int i = 0; i < frames.size(); ++i) {
            // Halfway to the next frame: the value is held.
            const int at = int(std::lround((0.2 * i + 0.1) * run->sampleRate()));
            QVERIFY2(at < samples.size(),
                     qPrintable(QStringLiteral("%1 of %2 at %3").arg(at).arg(samples.size()).arg(run->sampleRate())));
            QVERIFY2(TestUtil::fuzzyEqual(samples.at(at), expected.at(i)), qPrintable(QString::number(samples.at(at))));
            QCOMPARE(channel->setup->getSIValueText(samples.at(at)), texts.at(i));
        }

        // The live path: the input's value, its text and the table's Value column.
        for (int i = 0; i < frames.size(); ++i) {
            model.slot_newCanFrameBatch({frames.at(i)});
            QVERIFY(TestUtil::fuzzyEqual(input->getValue(), expected.at(i)));
            QCOMPARE(input->getValueText(), texts.at(i));
            // Column 1 of the table is expected to show the same text with the unit's name
            // directly behind it.
            QCOMPARE(model.data(model.index(0, 1), Qt::DisplayRole).toString(), texts.at(i) + input->setup->unitName());
        }
    }

    // CAN input lists with value tables as the import wrote them before: the raw
    // value shown where the scale was not whole, keys moved along a whole one; and
    // earlier the scaled value with the keys as the file wrote them. Read from a
    // run and into the table they decode as they did, and are written back as they were.
    void olderLabelledInputsDecodeAsBefore_data()
    {
        QTest::addColumn<QString>("inputs");
        QTest::addColumn<QList<double>>("speeds");
        QTest::addColumn<QStringList>("speedTexts");
        QTest::addColumn<QList<double>>("powers");
        QTest::addColumn<QStringList>("powerTexts");
        // In this form the speed has multiplier 1 and shows the raw 5432 with the key 65535 still
        // matching. The power keeps its factor of 50, and its key was moved to 4095 × 50 = 204750,
        // so the shown value finds the label.
        QTest::newRow("raw value shown") << QString::fromUtf8(rawShownInputs) << QList<double>{5432, 65535, 0, 50}
                                         << QStringList{"5432 unknown", "65535 SNA", "0 Stop", "50 unknown"}
                                         << QList<double>{204750, 150, 0, 50}
                                         << QStringList{"204750 Faulty", "150 unknown", "0 Off", "50 unknown"};
        // Here the keys are raw but are compared with the scaled value. 655.35 and 204750
        // therefore miss the keys 65535 and 4095 and show unknown. 0.5 shows Stop, the label of
        // key 0, so the fraction does not count in the look-up. These results are kept on purpose:
        // a list saved this way has to go on showing what it showed.
        QTest::newRow("scaled value, raw keys")
            << QString::fromUtf8(scaledRawKeyInputs) << QList<double>{54.32, 655.35, 0, 0.5}
            << QStringList{"54.32 unknown", "655.35 unknown", "0 Stop", "0.5 Stop"} << QList<double>{204750, 150, 0, 50}
            << QStringList{"204750 unknown", "150 unknown", "0 Off", "50 unknown"};
    }

    void olderLabelledInputsDecodeAsBefore()
    {
        QFETCH(QString, inputs);
        QFETCH(QList<double>, speeds);
        QFETCH(QStringList, speedTexts);
        QFETCH(QList<double>, powers);
        QFETCH(QStringList, powerTexts);
        const QList<qint64> speedRaws{5432, 65535, 0, 50};
        const QList<qint64> powerRaws{4095, 3, 0, 1};
        QList<canFrame_t> frames;
        // Both signals travel in one frame: the speed in bytes 0 and 1, the power in the twelve
        // bits from bit 16. The fields do not overlap, so the two payloads can simply be joined
        // with an or.
        for (int i = 0; i < speedRaws.size(); ++i)
            frames.append(canFrame_t{importRawPayload(0, 16, true, speedRaws.at(i))
                                         | importRawPayload(16, 12, true, powerRaws.at(i)),
                                     291, quint32(200 * i)});
        const QList<QList<double>> values{speeds, powers};
        const QList<QStringList> texts{speedTexts, powerTexts};

        RecalcTestSchema schema;
        auto run = importRecordedRun(dir.filePath(QStringLiteral("older.h5")), inputs.toUtf8(), frames);
        QVERIFY(run);
        // The two inputs of the list become channels 0 and 1 of the CAN family, in the order of
        // the list. Both are sampled halfway between two frames, where the value of the earlier
        // frame is held.
        for (int input = 0; input < 2; ++input) {
            const VectorChannel* channel = run->getVectorChannel(ImportCanFamily, input);
            QVERIFY(channel);
            const QList<double>& samples = channel->getRawValues();
            for (int i = 0; i < frames.size(); ++i) {
                const int at = int(std::lround((0.2 * i + 0.1) * run->sampleRate()));
                QVERIFY2(
                    at < samples.size(),
                    qPrintable(QStringLiteral("%1 of %2 at %3").arg(at).arg(samples.size()).arg(run->sampleRate())));
                QVERIFY(TestUtil::fuzzyEqual(samples.at(at), values.at(input).at(i)));
                QCOMPARE(channel->setup->getSIValueText(samples.at(at)), texts.at(input).at(i));
            }
        }

        CanInputsModel model(false);
        // The same list now goes into a table and the same frames through the live path. Values
        // and texts have to equal those of the run, so both ways of decoding must treat the older
        // form alike.
        model.loadFromXml(inputs, false);
        QCOMPARE(model.rowCount(), 2);
        for (int i = 0; i < frames.size(); ++i) {
            model.slot_newCanFrameBatch({frames.at(i)});
            for (int input = 0; input < 2; ++input) {
                QVERIFY(TestUtil::fuzzyEqual(model.channelAt(input)->getValue(), values.at(input).at(i)));
                QCOMPARE(model.channelAt(input)->getValueText(), texts.at(input).at(i));
            }
        }
        // Saving must not turn the older form into the present one, as keys, factors and limits
        // would then mean something else on the next load. The size check on the reference guards
        // the comparison: two texts that could not be read would both give an empty list and
        // compare equal.
        QCOMPARE(importListContent(model.saveToXml()), importListContent(inputs));
        QCOMPARE(importListContent(inputs).size(), 2);
    }

    // Files far beyond any real description are refused before they are read, in a
    // box naming the file and the limit, and quickly (once such a name took 12 s).
    void dbcOverTheCapsIsRefused_data()
    {
        QTest::addColumn<QByteArray>("dbc");
        QTest::addColumn<QString>("limit");
        const QByteArray message = "BO_ 1 M: 8 ECU\n";
        // 33 << 20 is 33 MiB of name, one more than the limit for a file. This file also breaks
        // the limit for a line, so the row shows too that the size is the reason given.
        QTest::newRow("size") << message + " SG_ " + QByteArray(33 << 20, 'n') + " : 0|8@1+ (1,0) [0|0] \"\" X\n"
                              << "32 MiB";
        // 2 << 20 is 2097152 characters in one line, twice the limit, while the file as a whole
        // stays far below 32 MiB. Only the line length can refuse it.
        QTest::newRow("line length") << message + " SG_ " + QByteArray(2 << 20, 'n') + " : 0|8@1+ (1,0) [0|0] \"\" X\n"
                                     << "longer than 1048576 characters";
        // The message line and 2000001 line ends pass the limit of 2000000 lines at little more
        // than 2 MB.
        QTest::newRow("lines") << message + QByteArray(2000001, '\n') << "more than 2000000 lines";
        // 100001 signal lines are one too many. The row with exactly 100000 signals in
        // dbcTextsReadAsTheFileMeans is accepted, so the two together fix the limit from both
        // sides.
        QTest::newRow("signals") << message + QByteArray(" SG_ A : 0|8@1+ (1,0) [0|0] \"\" X\n").repeated(100001)
                                 << "more than 100000 signals";
        // A text left open holds no signal lines out of the count.
        QTest::newRow("signals after a text left open") << message + "CM_ SG_ 1 A \"open\n"
                + QByteArray(" SG_ A : 0|8@1+ (1,0) [0|0] \"\" X\n").repeated(100001) + "CM_ SG_ 1 A \"a\";\n"
                                                        << "more than 100000 signals";
    }

    void dbcOverTheCapsIsRefused()
    {
        QFETCH(QByteArray, dbc);
        QFETCH(QString, limit);
        const QString path = importFile(dir, QStringLiteral("huge.dbc"), dbc);
        dbc.clear();
        CanInputsModel model(false);
        importAnswers = {{path}};
        MessageCapture messages;
        QElapsedTimer timer;
        timer.start();
        model.action_importDBC();
        // The time covers the whole action, from the dialog to the box. The statement count
        // checked next explains why it can be short: the limits are tested on the text before
        // parsing begins.
        QVERIFY2(timer.elapsed() < TestUtil::hangBoundMs(20 * 120), qPrintable(QString::number(timer.elapsed())));
        // Refused before the parser read a statement of it.
        QCOMPARE(model.dbcStatementsParsed(), 0);
        QCOMPARE(messages.errorCount(), 1);
        QVERIFY2(messages.lastText().contains(QDir::toNativeSeparators(path)) && messages.lastText().contains(limit),
                 qPrintable(messages.lastText()));
        QCOMPARE(model.rowCount(), 0);
        // A refused file must not leave an empty step behind that a user could undo.
        QCOMPARE(model.undoStack.count(), 0);
        // The files reach 33 MiB, so each row removes its own and does not leave it in the
        // directory for the remaining tests.
        QFile::remove(path);
    }

    // Control characters in names are dropped: the table's file could not hold them.
    void dbcControlCharactersAreDropped()
    {
        CanInputsModel model(false);
        // The characters 01, 02 and 1F vanish without a blank in their place, so M, 01 and sg join
        // to Msg. XML 1.0 does not allow them even as character references, and the table is saved
        // as XML.
        importAnswers = {{importFile(dir, QStringLiteral("control.dbc"),
                                     "BO_ 1 M\x01sg: 8 ECU\n SG_ A\x02\x1f : 0|8@1+ (1,0) [0|1] \"\" X\n")}};
        model.action_importDBC();
        QCOMPARE(importNames(model), QStringList{"Msg - A"});
    }

    // Imported signals decode frames as their DBC lines describe them.
    void importedSignalsDecodeFrames()
    {
        // The four signals mix both byte orders, signed and unsigned, and fields that start in the
        // middle of a byte. They share the frame without overlap: bytes 0 and 1, byte 2 with the
        // upper half of byte 3, bits 36 to 45, and bytes 6 and 7.
        const QByteArray dbc = "BO_ 291 Drive: 8 ECU\n"
                               " SG_ Rpm : 0|16@1+ (0.25,0) [0|16383.75] \"rpm\" X\n"
                               " SG_ Temp : 23|12@0- (0.1,-20) [0|0] \"degC\" X\n"
                               " SG_ Torque : 36|10@1- (0.5,100) [0|0] \"Nm\" X\n"
                               " SG_ Speed : 55|16@0+ (0.01,0) [0|0] \"km/h\" X\n";
        CanInputsModel model(true);
        importAnswers = {{importFile(dir, QStringLiteral("drive.dbc"), dbc)}};
        model.action_importDBC();
        QCOMPARE(model.rowCount(), 4);

        struct Signal_t
        {
            int start, size;
            bool intel, isSigned;
            double factor, offset;
            // Turns the signal's number into the SI unit in which the decoded values come out. It
            // is written out here by hand, so the model's unit table is checked and not used to
            // check itself.
            std::function<double(double)> toSI;
        };
        const double pi = std::acos(-1.0);
        // The entries repeat the signal lines above in the same order, because entry i is compared
        // with row i. A signal added or changed in the text needs the same change here.
        const QList<Signal_t> layout = {
            {0, 16, true, false, 0.25, 0, [pi](double v) { return v * pi / 30.0; }},
            {23, 12, false, true, 0.1, -20, [](double v) { return v + 273.15; }},
            {36, 10, true, true, 0.5, 100, [](double v) { return v; }},
            {55, 16, false, false, 0.01, 0, [](double v) { return v / 3.6; }},
        };
        // A fixed seed gives the same payloads in every run, so a failure can be repeated.
        QRandomGenerator random(59);
        QList<canFrame_t> frames;
        QList<QList<double>> expected(4);
        for (quint32 ms = 0; ms < 200; ms += 10) {
            quint8 bytes[8] = {};
            for (int i = 0; i < layout.size(); ++i) {
                const Signal_t& s = layout.at(i);
                // The random number is cut to the width of the field, so its value is exactly what
                // the field can hold; the shift is defined because no field here is wider than 16
                // bits.
                const quint64 raw = random.generate64() & ((quint64(1) << s.size) - 1);
                importPlaceSignal(bytes, s.start, s.size, s.intel, raw);
                double value = double(raw);
                // Two's complement by hand: in the twelve-bit field, raw 2048 is the first with
                // its top bit set and becomes 2048 - 4096 = -2048. With factor 0.1 and offset -20
                // that is -224.8 °C.
                if (s.isSigned && raw >= (quint64(1) << (s.size - 1)))
                    value -= double(quint64(1) << s.size);
                expected[i].append(s.toSI(value * s.factor + s.offset));
            }
            frames.append(canFrame_t{importPayload(bytes), 291, ms});
        }
        QList<QList<double>> times;
        QList<QList<double>> values;
        model.buildRunVectors(frames, times, values);
        for (int i = 0; i < layout.size(); ++i)
            QVERIFY2(TestUtil::fuzzyEqual(values.at(i), expected.at(i)), qPrintable(model.channelAt(i)->name()));
    }

    // Signals marked by SIG_VALTYPE_ as IEEE 754 single (1) or double (2) precision,
    // in either byte order and anywhere in the frame, with scale and offset: the
    // live path and a run's vectors give the number the bits hold, as the test
    // lays those bits out itself. Two frames: the value, then its negation.
    void dbcFloatSignalsDecode_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("extraction"); // start|size@order- of the signal
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("offset");
        QTest::addColumn<double>("number"); // the float or double the bits hold
        // In each row the decimals are three more than those of the scale itself: 1 gives 3, 0.5
        // gives 4, 0.25 gives 5 and 0.001 gives 6.
        QTest::addColumn<int>("decimals");
        const double inf = std::numeric_limits<double>::infinity();
        const double nan = std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("single intel 1.5") << 1 << "0|32@1-" << 1.0 << 0.0 << 1.5 << 3;
        // The plus sign would mean unsigned for an integer. A float carries its own sign bit, so
        // the negative number has to come out the same under either sign mark.
        QTest::newRow("single intel high bytes, scaled") << 1 << "32|32@1+" << 0.5 << 10.0 << -273.15 << 4;
        QTest::newRow("single motorola") << 1 << "7|32@0-" << 1.0 << 0.0 << 101325.25 << 3;
        QTest::newRow("single motorola high bytes, scaled") << 1 << "39|32@0+" << 0.001 << -40.0 << 123456.789 << 6;
        // 1e-40 lies below the smallest normal single-precision number of about 1.18e-38 and is
        // held as a subnormal one. It must not come out as 0.
        QTest::newRow("single tiny") << 1 << "16|32@1-" << 1.0 << 0.0 << 1.0e-40 << 3;
        QTest::newRow("single infinity") << 1 << "0|32@1-" << 1.0 << 0.0 << inf << 3;
        QTest::newRow("single NaN") << 1 << "7|32@0-" << 2.0 << 1.0 << nan << 3;
        QTest::newRow("double intel") << 2 << "0|64@1-" << 1.0 << 0.0 << 1.0 / 3.0 << 3;
        QTest::newRow("double intel scaled") << 2 << "0|64@1-" << 2.0 << -1.0 << -12345.678901234567 << 3;
        QTest::newRow("double motorola") << 2 << "7|64@0-" << 1.0 << 0.0 << 6.02214076e23 << 3;
        QTest::newRow("double motorola scaled") << 2 << "7|64@0+" << 0.25 << 0.5 << -9.81 << 5;
        QTest::newRow("double infinity") << 2 << "7|64@0-" << 1.0 << 0.0 << -inf << 3;
        QTest::newRow("double NaN") << 2 << "0|64@1-" << 1.0 << 0.0 << nan << 3;
    }

    void dbcFloatSignalsDecode()
    {
        QFETCH(int, type);
        QFETCH(QString, extraction);
        QFETCH(double, scale);
        QFETCH(double, offset);
        QFETCH(double, number);
        QFETCH(int, decimals);
        // Scale and offset are written with 17 significant digits, enough for a double to be read
        // back as exactly the same number. The expected value can then use the original ones.
        const QByteArray dbc = "BO_ 300 Floats: 8 ECU\n SG_ Value : " + extraction.toLatin1() + " ("
            + QByteArray::number(scale, 'g', 17) + "," + QByteArray::number(offset, 'g', 17)
            + ") [0|0] \"\" X\nSIG_VALTYPE_ 300 Value : " + QByteArray::number(type) + ";\n";
        CanInputsModel model(false);
        importAnswers = {{importFile(dir, QStringLiteral("floats.dbc"), dbc)}};
        MessageCapture messages;
        model.action_importDBC();
        QCOMPARE(messages.count(), 0);
        QCOMPARE(model.rowCount(), 1);
        CanInput* input = model.channelAt(0);
        QCOMPARE(input->valueType, type);
        QCOMPARE(input->setup->decimals, decimals);

        // The payload of a number: its IEEE 754 bits, little-endian from the start
        // byte for Intel, big-endian from it for Motorola (whose start bit is bit 7 of it).
        const bool intel = extraction.contains(QLatin1String("@1"));
        const int startByte = extraction.section(QLatin1Char('|'), 0, 0).toInt() / 8;
        // The bits of the number are taken as they are, with no conversion. 1.5 in single
        // precision is 0x3FC00000: Intel puts 00 00 C0 3F into the frame from the start byte on,
        // Motorola 3F C0 00 00.
        const auto payloadOf = [&](double value) {
            const quint64 bits
                = type == 1 ? quint64(std::bit_cast<quint32>(float(value))) : std::bit_cast<quint64>(value);
            const int size = type == 1 ? 4 : 8;
            quint8 bytes[8] = {};
            for (int i = 0; i < size; ++i)
                bytes[startByte + i] = quint8(bits >> (8 * (intel ? i : size - 1 - i)));
            return importPayload(bytes);
        };
        const auto expected = [&](double value) {
            // A single holds fewer digits than a double, so the number is rounded to single first
            // and scaled afterwards. 123456.789 does not fit a single exactly, and using the
            // double would expect digits the frame never carried.
            const double held = type == 1 ? double(float(value)) : value;
            return held * scale + offset;
        };
        QList<canFrame_t> frames;
        // The negation differs from the number in the sign bit alone, which shows that this bit is
        // read from the right byte. For NaN it gives NaN again. The second frame also proves that
        // the live value follows the latest frame.
        for (const double value : {number, -number}) {
            const canFrame_t frame{payloadOf(value), 300, quint32(frames.size() * 100)};
            frames.append(frame);
            model.processFrame(frame, 1000 + frames.size());
            QCOMPARE(input->getValue(), expected(value));
            QVERIFY(input->isLive());
        }
        QList<QList<double>> times;
        QList<QList<double>> values;
        model.buildRunVectors(frames, times, values);
        QCOMPARE(values.size(), 1);
        QCOMPARE(values.first().size(), 2);
        // Element by element: a NaN compares equal only so.
        QCOMPARE(values.first().at(0), expected(number));
        QCOMPARE(values.first().at(1), expected(-number));

        // A stored list reads it back as a float.
        CanInputsModel loaded(false);
        // The type has to be part of the saved list. Without it the loaded input would read the
        // same bits as an integer and give a quite different number.
        loaded.loadFromXml(model.saveToXml(), false);
        QCOMPARE(loaded.channelAt(0)->valueType, type);
        bool ok = false;
        QCOMPARE(loaded.channelAt(0)->extractValue(frames.first().canData, ok), expected(number));
        QVERIFY(ok);
    }

    // What SIG_VALTYPE_ lines cannot mean: a float of another width than its type's
    // is refused and named by its line; a type DBC does not have refuses its signal
    // with the line that gives it; type 0 changes nothing, nor do lines naming no
    // signal, which are told.
    void dbcValueTypes_data()
    {
        QTest::addColumn<QByteArray>("valueTypes");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QList<int>>("types");
        QTest::addColumn<QStringList>("box"); // parts of the box; empty: no box
        const QByteArray head = "BO_ 300 F: 8 ECU\n"
                                " SG_ Single : 0|32@1- (1,0) [0|0] \"\" X\n"
                                " SG_ Short : 32|16@1- (1,0) [0|0] \"\" X\n"
                                " SG_ Whole : 7|64@0- (1,0) [0|0] \"\" X\n";
        QTest::newRow("each of its width")
            << head + "SIG_VALTYPE_ 300 Single : 1;\nSIG_VALTYPE_ 300 Whole : 2;\n"
            << QStringList{"F - Single", "F - Short", "F - Whole"} << QList<int>{1, 0, 2} << QStringList();
        // The colon may stick to the name or to the number, and the closing semicolon may be
        // absent or stand apart. All these forms have to give the same types as the plain one
        // above.
        QTest::newRow("colon glued, no semicolon")
            << head + "SIG_VALTYPE_ 300 Single: 1\nSIG_VALTYPE_ 300 Whole :2 ;\n"
            << QStringList{"F - Single", "F - Short", "F - Whole"} << QList<int>{1, 0, 2} << QStringList();
        QTest::newRow("integer type") << head + "SIG_VALTYPE_ 300 Short : 0;\n"
                                      << QStringList{"F - Single", "F - Short", "F - Whole"} << QList<int>{0, 0, 0}
                                      << QStringList();
        // Three ways of naming nothing: a signal the message does not have, a message the file
        // does not have, and a message number that is no number. The signals stay integers, and
        // each of the three lines is counted once.
        QTest::newRow("no such signal or message")
            << head + "SIG_VALTYPE_ 300 Nothing : 1;\nSIG_VALTYPE_ 301 Single : 1;\nSIG_VALTYPE_ x Single : 1;\n"
            << QStringList{"F - Single", "F - Short", "F - Whole"} << QList<int>{0, 0, 0}
            << QStringList{"gave 3 signals.\n3 lines were refused:\n3 comments, value tables or value types "
                           "(SIG_VALTYPE_) name signals the file does not define and were not applied: line 5 "
                           "(F - Nothing), line 6 (message 301 - Single), line 7 (message x - Single)"};
        // The box lists the lines of the signals and not those of the SIG_VALTYPE_ statements, in
        // the order of the statements: 3, 2, 4. The signals are dropped and not kept as integers,
        // because their bits would then be shown as a meaningless number.
        QTest::newRow("widths that are no float's")
            << head + "SIG_VALTYPE_ 300 Short : 1;\nSIG_VALTYPE_ 300 Single : 2;\nSIG_VALTYPE_ 300 Whole : 1;\n"
            << QStringList() << QList<int>()
            << QStringList{"gave no signal.\n3 lines were refused:\n3 floating-point signals (SIG_VALTYPE_) are not "
                           "32 bits long for single or 64 for double precision and were not imported: line 3 "
                           "(F - Short), line 2 (F - Single), line 4 (F - Whole)"};
        QTest::newRow("a type DBC does not have")
            << head + "SIG_VALTYPE_ 300 Single : 3;\nSIG_VALTYPE_ 300 Whole : 2;\n"
            << QStringList{"F - Short", "F - Whole"} << QList<int>{0, 2}
            << QStringList{"gave 2 signals.\n1 line was refused:\n1 signal was not imported because its line or its "
                           "message's line could not be read; messages: F; the first is line 5:\n"
                           "SIG_VALTYPE_ 300 Single : 3;"};
        // The multiplexed signal's multiplexer comes after it was refused: it is not refused twice.
        QTest::newRow("refused before its multiplexer")
            << QByteArray("BO_ 1 M: 8 ECU\n SG_ A m1 : 8|16@1+ (1,0) [0|0] \"\" X\nSIG_VALTYPE_ 1 A : 1;\n"
                          "BO_ 2 N: 8 ECU\n SG_ B : 0|8@1+ (1,0) [0|0] \"\" X\n")
            << QStringList{"N - B"} << QList<int>{0}
            << QStringList{"gave 1 signal.\n1 line was refused:\n1 floating-point signal (SIG_VALTYPE_) is not 32 "
                           "bits long for single or 64 for double precision and was not imported: line 2 (M - A)"};
    }

    void dbcValueTypes()
    {
        QFETCH(QByteArray, valueTypes);
        QFETCH(QStringList, names);
        QFETCH(QList<int>, types);
        QFETCH(QStringList, box);
        CanInputsModel model(false);
        importAnswers = {{importFile(dir, QStringLiteral("types.dbc"), valueTypes)}};
        MessageCapture messages;
        model.action_importDBC();
        QCOMPARE(importNames(model), names);
        QCOMPARE(importValueTypes(model), types);
        QCOMPARE(messages.count(), box.isEmpty() ? 0 : 1);
        if (box.isEmpty())
            return;
        for (const QString& part : std::as_const(box))
            QVERIFY2(messages.lastText().contains(part), qPrintable(messages.lastText()));
        // The box must end with the last expected part, so no further reason may follow it. In the
        // rows with a single part this rules out a second complaint about the same signal.
        QVERIFY2(messages.lastText().endsWith(box.last()), qPrintable(messages.lastText()));
        QCOMPARE(messages.messages().last().kind, names.isEmpty() ? MessageKind::Error : MessageKind::Info);
    }

    // Every line that is read but not applied is told once, under its reason: a
    // byte order DBC does not have refuses its signal; a comment, value table or
    // value type that stands before the signal it names, or names none, is left
    // out. Those naming a signal told as refused, the multiplexer or a signal of a
    // message not taken go with it. The box without its first line, exactly.
    void dbcLinesNotAppliedAreTold_data()
    {
        QTest::addColumn<QByteArray>("dbc");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QList<int>>("types");
        QTest::addColumn<QString>("box");
        // This tail follows each extraction string and already ends the line. Line numbers
        // expected below can therefore be counted from the statements alone.
        const QByteArray at = " (1,0) [0|0] \"\" X\n";
        const QString later = "comment, value table or value type (SIG_VALTYPE_) stands before the signal it names "
                              "and was not applied: ";
        const QString nowhere = "names a signal the file does not define and was not applied: ";
        QTest::newRow("a value type before its message")
            << "SIG_VALTYPE_ 300 V : 1;\nBO_ 300 F: 8 ECU\n SG_ V : 0|32@1-" + at + " SG_ D : 7|64@0-" + at
                + "SIG_VALTYPE_ 300 D : 2;\n"
            << QStringList{"F - V", "F - D"} << QList<int>{0, 2}
            << "1 line was refused:\n1 " + later + "line 1 (F - V)";
        QTest::newRow("value types for signals not defined")
            << "BO_ 300 F: 8 ECU\n SG_ V : 0|32@1-" + at + "SIG_VALTYPE_ 300 W : 1;\nSIG_VALTYPE_ 301 V : 1;\n"
            << QStringList{"F - V"} << QList<int>{0}
            << "2 lines were refused:\n2 comments, value tables or value types (SIG_VALTYPE_) name signals the file "
               "does not define and were not applied: line 3 (F - W), line 4 (message 301 - V)";
        QTest::newRow("byte order 9")
            << "BO_ 1 M: 8 X\n SG_ A : 0|8@9+" + at + " SG_ B : 8|8@1+" + at + "CM_ SG_ 1 A \"not imported\";\n"
            << QStringList{"M - B"} << QList<int>{0}
            << "1 line was refused:\n1 signal gives a byte order other than 0 (Motorola) or 1 (Intel) and was not "
               "imported: line 2 (M - A)";
        QTest::newRow("only byte orders DBC does not have")
            << "BO_ 1 M: 8 X\n SG_ A : 0|8@2+" + at + " SG_ B : 15|8@x-" + at << QStringList() << QList<int>()
            << "2 lines were refused:\n2 signals give a byte order other than 0 (Motorola) or 1 (Intel) and were "
               "not imported: line 2 (M - A), line 3 (M - B)";
        QTest::newRow("comments and value tables before their signal or without one")
            << "CM_ SG_ 1 A \"early\";\nVAL_ 1 A 0 \"Off\" 1 \"On\" ;\nBO_ 1 M: 8 X\n SG_ A : 0|8@1+" + at
                + "CM_ SG_ 1 Gone \"nowhere\";\nVAL_ 2 A 0 \"Off\" ;\n"
            << QStringList{"M - A"} << QList<int>{0}
            << "4 lines were refused:\n2 comments, value tables or value types (SIG_VALTYPE_) stand before the "
               "signals they name and were not applied: line 1 (M - A), line 2 (M - A)\n2 comments, value tables "
               "or value types (SIG_VALTYPE_) name signals the file does not define and were not applied: line 5 "
               "(M - Gone), line 6 (message 2 - A)";
        QTest::newRow("each once in one box")
            << "SIG_VALTYPE_ 1 A : 1;\nBO_ 1 M: 8 X\n SG_ A : 0|32@1-" + at + " SG_ B : 32|8@9+" + at
                + "SIG_VALTYPE_ 1 Nope : 1;\nSIG_VALTYPE_ 1 B : 1;\n"
            << QStringList{"M - A"} << QList<int>{0}
            << "3 lines were refused:\n1 signal gives a byte order other than 0 (Motorola) or 1 (Intel) and was not "
               "imported: line 4 (M - B)\n1 "
                + later + "line 1 (M - A)\n1 comment, value table or value type (SIG_VALTYPE_) " + nowhere
                + "line 5 (M - Nope)";
        QTest::newRow("value table of no signal beside environment variables")
            << "BO_ 1 M: 8 X\n SG_ A : 0|8@1+" + at
                + "EV_ Mode: 0 [0|2] \"\" 0 1 DUMMY_NODE_VECTOR0 Vector__XXX;\nCM_ EV_ Mode \"m\";\n"
                  "VAL_ Mode 0 \"Off\" 1 \"On\" ;\nVAL_ 1 Gone 0 \"Off\" ;\nVAL_ Mode 2 \"Extended\";\n"
            << QStringList{"M - A"} << QList<int>{0}
            << "1 line was refused:\n1 comment, value table or value type (SIG_VALTYPE_) " + nowhere
                + "line 6 (M - Gone)";
        QTest::newRow("statements that cannot be read")
            << "BO_ 1 M: 8 X\n SG_ A : 0|32@1-" + at
                + "SIG_VALTYPE_ 1 A 1;\nCM_ SG_ 1 A;\nVAL_ 1 A 0 ;\nVAL_ 1 A 0 \"Off\" 1 ;\nVAL_ 1 A ;\n"
            << QStringList{"M - A"} << QList<int>{0}
            << "4 lines were refused:\n4 comments, value tables or value types (SIG_VALTYPE_) could not be read and "
               "were not applied: line 3, line 4, line 5, line 6";
        // The statements after the signals name the multiplexer, a signal of the CAN FD message,
        // one beyond the DLC and one of the pseudo-message; none of them is told on its own. That
        // holds as well for the comment that stands before its CAN FD message on the last line.
        // The four refused lines are the two CAN FD messages, signal C and signal Far.
        QTest::newRow("naming what is told with its line or message, or left out by design")
            << "BO_ 1 M: 8 X\n SG_ Sel M : 0|8@1+" + at + " SG_ A m1 : 8|8@1+" + at
                + "BO_ 2 Fd: 12 X\n SG_ C : "
                  "0|8@1+"
                + at + "BO_ 4 Short: 1 X\n SG_ Far : 8|8@1+" + at
                + "BO_ 3221225472 VECTOR__INDEPENDENT_SIG_MSG: 0 Vector__XXX\n SG_ Loose : 0|8@1+" + at
                + "VAL_ 1 Sel 0 \"Page 0\" 1 \"Page 1\" ;\nCM_ SG_ 2 C \"fd\";\nVAL_ 2 C 0 \"a\" ;\n"
                  "CM_ SG_ 4 Far \"gone\";\nSIG_VALTYPE_ 4 Far : 1;\nCM_ SG_ 0 Loose \"loose\";\n"
                  "CM_ SG_ 5 Early \"before a CAN FD message\";\nBO_ 5 Fd2: 64 X\n"
            << QStringList{"M - A"} << QList<int>{0}
            << "4 lines were refused:\n2 messages with a DLC above 8 (CAN FD) were not imported, with 1 signal: Fd, "
               "Fd2\n1 signal lies in bytes beyond the DLC of its message and was not imported: line 7 (Short - Far)";
    }

    void dbcLinesNotAppliedAreTold()
    {
        QFETCH(QByteArray, dbc);
        QFETCH(QStringList, names);
        QFETCH(QList<int>, types);
        QFETCH(QString, box);
        CanInputsModel model(false);
        importAnswers = {{importFile(dir, QStringLiteral("applied.dbc"), dbc)}};
        MessageCapture messages;
        model.action_importDBC();
        QCOMPARE(importNames(model), names);
        QCOMPARE(importValueTypes(model), types);
        // Nothing of a statement left out reached an input.
        for (int row = 0; row < model.rowCount(); ++row) {
            QCOMPARE(model.channelAt(row)->setup->comment, QString());
            QVERIFY(model.channelAt(row)->setup->labels.isEmpty());
        }
        QCOMPARE(messages.count(), 1);
        // Everything after the first line of the box is compared exactly. An unexpected reason,
        // another order or a wrong plural would fail here, which the tests that look for parts of
        // the box could let through.
        QCOMPARE(messages.lastText().section(QLatin1Char('\n'), 1), box);
        QCOMPARE(messages.messages().last().title, names.isEmpty() ? QStringLiteral("Error") : QStringLiteral("Info"));
    }

    // A multiplexer in another byte order than the signals it selects: each
    // frame decodes as a DBC reader decodes it (bits placed by importPlaceSignal).
    void dbcMultiplexerInItsOwnByteOrder_data()
    {
        QTest::addColumn<QString>("mux");    // start|size@order of the "M" signal
        QTest::addColumn<QString>("signal"); // of the signal multiplexed with value 5
        QTest::addColumn<bool>("before");    // the signal's line comes before the multiplexer's
        // 3|4 Motorola is the lower half of byte 0, while an Intel reading of the same start bit
        // would take bits 3 to 6. The signal is Intel, so using its byte order for the selector
        // would look in the wrong place.
        QTest::newRow("Motorola mux, Intel signal") << "3|4@0+"
                                                    << "24|8@1+" << false;
        QTest::newRow("Motorola mux after its signal") << "3|4@0+"
                                                       << "24|8@1+" << true;
        // Here the selector is Intel and the signal, 31|8 Motorola, is the whole of byte 3.
        // Together with the rows before, it covers both mixed pairs.
        QTest::newRow("Intel mux, Motorola signal") << "0|4@1+"
                                                    << "31|8@0+" << false;
        // The selector's six bits run from bit 52 to bit 57, the upper half of byte 6 and the
        // lowest two bits of byte 7. The signal fills byte 1 and the upper half of byte 2, and its
        // line comes first.
        QTest::newRow("Intel mux in byte 6, Motorola signal") << "52|6@1+"
                                                              << "15|12@0+" << true;
        // Ten bits from bit 3 downwards: four in byte 0 and the upper six of byte 1. The value 5
        // sits entirely in the second byte, so a selector cut off after its first byte would never
        // match it.
        QTest::newRow("Motorola mux over two bytes, Intel signal") << "3|10@0+"
                                                                   << "40|16@1+" << false;
        QTest::newRow("both Motorola") << "7|8@0+"
                                       << "23|8@0+" << false;
        QTest::newRow("both Intel") << "56|8@1+"
                                    << "8|12@1+" << false;
    }

    void dbcMultiplexerInItsOwnByteOrder()
    {
        QFETCH(QString, mux);
        QFETCH(QString, signal);
        QFETCH(bool, before);
        const QByteArray muxLine = " SG_ Sel M : " + mux.toLatin1() + " (1,0) [0|0] \"\" X\n";
        // The factor -1 makes the expected value simply the negated raw number, in a unit that
        // needs no conversion.
        const QByteArray signalLine = " SG_ X0 m5 : " + signal.toLatin1() + " (-1,0) [0|0] \"Nm\" X\n";
        const QByteArray dbc = "BO_ 100 Mixed: 8 ECU\n" + (before ? signalLine + muxLine : muxLine + signalLine);
        CanInputsModel model(true);
        importAnswers = {{importFile(dir, QStringLiteral("mixed.dbc"), dbc)}};
        model.action_importDBC();
        QCOMPARE(model.rowCount(), 1);
        const CanInput* input = model.channelAt(0);

        // Splits the text the file is made from: 52|6@1+ gives start 52, size 6 and Intel. File
        // and expectation thus come from the same string and cannot drift apart.
        auto layout = [](const QString& text, int& start, int& size, bool& intel) {
            start = text.section(QLatin1Char('|'), 0, 0).toInt();
            size = text.section(QLatin1Char('|'), 1).section(QLatin1Char('@'), 0, 0).toInt();
            intel = text.section(QLatin1Char('@'), 1).startsWith(QLatin1Char('1'));
        };
        int muxStart = 0, muxSize = 0, signalStart = 0, signalSize = 0;
        bool muxIntel = false, signalIntel = false;
        layout(mux, muxStart, muxSize, muxIntel);
        layout(signal, signalStart, signalSize, signalIntel);
        QRandomGenerator random(87);
        for (int i = 0; i < 40; ++i) {
            // Filler everywhere, then both fields written over it.
            quint8 bytes[8];
            for (quint8& b : bytes)
                b = quint8(random.bounded(256));
            // Every third frame carries the selected value 5. The others are drawn from the
            // selector's full range and may be 5 by chance, so the check below asks for the
            // selector's value and not for the number of the frame.
            const quint64 selector = i % 3 == 0 ? 5 : random.bounded(1 << muxSize);
            const quint64 raw = random.bounded(1 << signalSize);
            // importPlaceSignal only sets bits, so the random filler under a field has to go
            // first. Placing a field full of ones marks exactly the bits it covers, in its own
            // byte order, and the inverted mark clears them. The filler around both fields stays,
            // and reading one bit too many would show.
            const auto clear = [&bytes](int start, int size, bool intel) {
                quint8 ones[8] = {};
                importPlaceSignal(ones, start, size, intel, ~quint64(0) >> (64 - size));
                for (int b = 0; b < 8; ++b)
                    bytes[b] &= quint8(~ones[b]);
            };
            clear(muxStart, muxSize, muxIntel);
            clear(signalStart, signalSize, signalIntel);
            importPlaceSignal(bytes, muxStart, muxSize, muxIntel, selector);
            importPlaceSignal(bytes, signalStart, signalSize, signalIntel, raw);
            bool ok = false;
            const double value = input->extractValue(importPayload(bytes), ok);
            // extractValue reports through ok whether the frame selects this signal. A frame with
            // another selector must be turned down, not decoded to some number.
            QCOMPARE(ok, selector == 5);
            if (ok)
                QCOMPARE(value, -double(raw));
        }
    }

    void dbcLineErrors_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QString>("log");
        // The tail begins with a line end, which closes the message line put in front of it. In
        // the first row nothing stands in front, so the signal comes without any message.
        const QByteArray signal = "\n SG_ S : 0|8@1+ (1,0) [0|0] \"\" X\n";
        QTest::newRow("signal before message") << QByteArray(signal) << "Signal line dropped due to invalid CAN ID";
        QTest::newRow("dlc 0") << QByteArray("BO_ 1 M: 0 X" + signal) << "Invalid DLC";
        QTest::newRow("dlc 9") << QByteArray("BO_ 1 M: 9 X" + signal) << "DLC longer than 8 not supported yet";
        QTest::newRow("dlc text") << QByteArray("BO_ 1 M: x X" + signal) << "Invalid dlc number";
        // A message line has five tokens with the colon attached to the name: BO_, number, name,
        // DLC and sender. One fewer and one more are both refused.
        QTest::newRow("four tokens") << QByteArray("BO_ 1 M: 8" + signal) << "Message definition invalid";
        QTest::newRow("six tokens") << QByteArray("BO_ 1 M: 8 X Y" + signal) << "Message definition invalid";
        // A negative number is no identifier. The signal under the message has nothing to belong
        // to and is left out with it, so no row is made.
        QTest::newRow("identifier") << QByteArray("BO_ -1 M: 8 X" + signal) << "Invalid CAN id";
        QTest::newRow("token count") << QByteArray("BO_ 1 M: 8 X\n SG_ S 0|8@1+ (1,0) [0|0]\n")
                                     << "Invalid signal definition";
        // Between the name and the colon only M or m with a number may stand. Another mark makes
        // the line invalid, while m3M in the next row is taken for a multiplexed signal whose
        // number, 3M, cannot be read.
        QTest::newRow("mux mark") << QByteArray("BO_ 1 M: 8 X\n SG_ S q1 : 0|8@1+ (1,0) [0|0] \"\" X\n")
                                  << "Invalid signal definition";
        QTest::newRow("extended mux") << QByteArray("BO_ 1 M: 8 X\n SG_ S m3M : 0|8@1+ (1,0) [0|0] \"\" X\n")
                                      << "Invalid mux id number";
        QTest::newRow("extraction") << QByteArray("BO_ 1 M: 8 X\n SG_ S : 0|8@1 (1,0) [0|0] \"\" X\n")
                                    << "Error parsing extraction string";
        QTest::newRow("byte order") << QByteArray("BO_ 1 M: 8 X\n SG_ S : 0|8@9+ (1,0) [0|0] \"\" X\n")
                                    << "Error parsing extraction string";
        QTest::newRow("scale pair") << QByteArray("BO_ 1 M: 8 X\n SG_ S : 0|8@1+ (1) [0|0] \"\" X\n")
                                    << "Invalid scale and offset";
        QTest::newRow("scale") << QByteArray("BO_ 1 M: 8 X\n SG_ S : 0|8@1+ (a,0) [0|0] \"\" X\n") << "Invalid scale";
        QTest::newRow("offset") << QByteArray("BO_ 1 M: 8 X\n SG_ S : 0|8@1+ (1,b) [0|0] \"\" X\n") << "Invalid offset";
        QTest::newRow("range") << QByteArray("BO_ 1 M: 8 X\n SG_ S : 0|8@1+ (1,0) [0] \"\" X\n") << "Invalid range";
        QTest::newRow("min") << QByteArray("BO_ 1 M: 8 X\n SG_ S : 0|8@1+ (1,0) [a|0] \"\" X\n") << "Invalid min";
        QTest::newRow("max") << QByteArray("BO_ 1 M: 8 X\n SG_ S : 0|8@1+ (1,0) [0|b] \"\" X\n") << "Invalid max";
    }

    void dbcLineErrors()
    {
        QFETCH(QByteArray, message);
        QFETCH(QString, log);
        CanInputsModel model(false);
        importAnswers = {{importFile(dir, QStringLiteral("error.dbc"), message)}};
        LogCapture capture;
        model.action_importDBC();
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.undoStack.count(), 0);
        // Each reason has to appear in the log under the import action's own signature, which is
        // how a line from the import is told from one of its helpers.
        QVERIFY2(capture.contains({QStringLiteral("void CanInputsModel::action_importDBC()"), log}),
                 qPrintable(capture.lines().join(QLatin1Char('\n'))));
    }

    void dbcDegreeSignInBothEncodings()
    {
        // B0 is the degree sign in Latin-1, but as a byte on its own it is not valid UTF-8, which
        // is how the two encodings can be told apart. The literal is split because C is a hex
        // digit and would become part of the escape.
        const QByteArray body = " SG_ T : 0|8@1+ (1,0) [0|0] \"\xB0"
                                "C\" X\n";
        const QString latin1 = importFile(dir, QStringLiteral("latin1.dbc"), "BO_ 1 M: 8 X\n" + body);
        QByteArray utf8Body = body;
        // The same line in UTF-8, where the sign takes the two bytes C2 B0. Read as Latin-1 it
        // would become two characters and no known unit.
        utf8Body.replace("\xB0", "\xC2\xB0");
        const QString utf8 = importFile(dir, QStringLiteral("utf8.dbc"), "BO_ 2 N: 8 X\n" + utf8Body);
        CanInputsModel model(false);
        // One answer with two files: a single dialog and a single undo step. Each file has an
        // encoding of its own, so the choice has to be made for each file and not once for the
        // import.
        importAnswers = {{latin1, utf8}};
        model.action_importDBC();
        QCOMPARE(model.undoStack.count(), 1);
        QCOMPARE(importNames(model), (QStringList{"M - T", "N - T"}));
        const Unit* celsius = Units::getUnit(QuantityTemperature, QStringLiteral("°C"));
        QCOMPARE(model.channelAt(0)->inputUnit, celsius);
        QCOMPARE(model.channelAt(1)->inputUnit, celsius);
    }

    void dbcCancelAddsNothing()
    {
        CanInputsModel model(false);
        // The runner rejects the dialog here. The second import reads a file without any signal;
        // neither may add an undo step.
        importAnswers = {{}};
        model.action_importDBC();
        importAnswers = {{importFile(dir, QStringLiteral("empty.dbc"), "VERSION \"\"\n")}};
        model.action_importDBC();
        QCOMPARE(model.undoStack.count(), 0);
    }

    // A picked file that cannot be read is named in a box, for each import kind; the others go on.
    void unreadableFilesAreNamed()
    {
        // None of the three files was ever written. The boxes are compared by position, so each
        // action has to report its own file once and before it returns.
        CanInputsModel model(false);
        const QString missing = dir.filePath(QStringLiteral("gone.dbc"));
        MessageCapture messages;
        importAnswers = {{missing}};
        model.action_importDBC();
        importAnswers = {{dir.filePath(QStringLiteral("gone.canx"))}};
        model.action_importCanx();
        importAnswers = {{dir.filePath(QStringLiteral("gone.trace"))}};
        model.action_simulateTrace();
        QCOMPARE(messages.errorCount(), 3);
        QVERIFY(messages.messages().at(0).text.contains(QStringLiteral("gone.dbc")));
        QVERIFY(messages.messages().at(1).text.contains(QStringLiteral("gone.canx")));
        QVERIFY(messages.messages().at(2).text.contains(QStringLiteral("gone.trace")));
        QCOMPARE(model.undoStack.count(), 0);
        model.frameSimulationTimer->stop();
    }

    // Far beyond any real description: refused with a box before any input is built.
    void canxWithTooManyChannelsIsRefused()
    {
        // 20001 channels are one more than the limit the box names. They share one message and one
        // frame and are otherwise valid, so only their number can be the reason.
        QByteArray canx = "<CANbuseXport><mob canbusID=\"600\"><frame offset=\"0\">";
        for (int i = 0; i < 20001; ++i)
            canx += "<channel id=\"c_" + QByteArray::number(i) + "\" type=\"u8\" byteOffset=\"1\"/>";
        canx += "</frame></mob></CANbuseXport>";
        const QString path = importFile(dir, QStringLiteral("huge.canx"), canx);
        CanInputsModel model(false);
        importAnswers = {{path}};
        MessageCapture messages;
        LogCapture log;
        model.action_importCanx();
        QCOMPARE(messages.errorCount(), 1);
        QVERIFY2(messages.lastText().contains(QStringLiteral("huge.canx"))
                     && messages.lastText().contains(QStringLiteral("20001 channels"))
                     && messages.lastText().contains(QStringLiteral("at most 20000")),
                 qPrintable(messages.lastText()));
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.undoStack.count(), 0);
    }

    // A .canx file and the table's own canInputs.xml in any encoding a reader
    // takes give the rows of their UTF-8 copies.
    void everyEncodingReadsAsUtf8_data()
    {
        QTest::addColumn<QByteArray>("canx");
        QTest::addColumn<QByteArray>("list");
        const auto canx = TestUtil::xmlEncodings(QString::fromUtf8(encodedCanx));
        const auto list = TestUtil::xmlEncodings(QString::fromUtf8(encodedCanInputs));
        // The two lists are read with one index, so they must be equally long and in the same
        // order. The row takes its name from the encoding.
        QCOMPARE(canx.size(), list.size());
        for (qsizetype i = 0; i < canx.size(); ++i)
            QTest::newRow(canx[i].first.constData()) << canx[i].second << list[i].second;
    }
    void everyEncodingReadsAsUtf8()
    {
        QFETCH(QByteArray, canx);
        QFETCH(QByteArray, list);
        using Rows = std::pair<QStringList, QString>;
        // The file is called car.canx each time, because its base name becomes part of the input
        // names. Under another name the rows would differ from the reference for that reason
        // alone. The saved XML is returned with the names, so all saved fields are compared.
        const auto imported = [this](const QByteArray& bytes) {
            CanInputsModel model(false);
            importAnswers = {{importFile(dir, QStringLiteral("car.canx"), bytes)}};
            model.action_importCanx();
            return Rows{importNames(model), model.saveToXml()};
        };
        // The table's own file is read from a fixed place in the settings directory, so the bytes
        // are written there first. If that fails, the empty result differs from the reference and
        // the test fails.
        const auto loaded = [](const QByteArray& bytes) {
            QFile file(MySettings::instance().settingsDir.filePath(QStringLiteral("canInputs.xml")));
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
                return Rows{};
            file.close();
            CanInputsModel model(false);
            model.loadFromFile();
            return Rows{importNames(model), model.saveToXml()};
        };
        MessageCapture messages;
        // The UTF-8 copy serves as the reference. Its names are checked against fixed texts first,
        // since otherwise two imports that both gave nothing would count as equal.
        const Rows plainImport = imported(encodedCanx);
        QCOMPARE(plainImport.first, (QStringList{QString::fromUtf8("car - \u00d6l temp"), "car - speed"}));
        QCOMPARE(imported(canx), plainImport);
        const Rows plainList = loaded(encodedCanInputs);
        QCOMPARE(plainList.first, (QStringList{QString::fromUtf8("Stra\u00dfe \u00e9")}));
        QCOMPARE(loaded(list), plainList);
        QCOMPARE(messages.errorCount(), 0);
        // The file is removed at the end of each row, so that a later test reading the settings
        // directory does not find it.
        QFile::remove(MySettings::instance().settingsDir.filePath(QStringLiteral("canInputs.xml")));
    }

    // A declared encoding no decoder knows is named; the table's own file is
    // neither copied aside nor saved over.
    void unknownEncodingIsNamed()
    {
        const QByteArray canx = TestUtil::xmlInUnknownEncoding(QString::fromUtf8(encodedCanx));
        CanInputsModel model(false);
        importAnswers = {{importFile(dir, QStringLiteral("odd.canx"), canx)}};
        MessageCapture messages;
        LogCapture log;
        model.action_importCanx();
        QCOMPARE(messages.errorCount(), 1);
        QVERIFY2(messages.lastText().contains(QStringLiteral("odd.canx"))
                     && messages.lastText().contains(TestUtil::unknownXmlEncoding),
                 qPrintable(messages.lastText()));
        QCOMPARE(model.rowCount(), 0);

        // The second half does the same with the table's own file. The message count goes on from
        // the import above, hence the 2 expected after loading.
        const QString own = MySettings::instance().settingsDir.filePath(QStringLiteral("canInputs.xml"));
        const QByteArray list = TestUtil::xmlInUnknownEncoding(QString::fromUtf8(encodedCanInputs));
        QFile file(own);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(list), list.size());
        file.close();
        CanInputsModel table(false);
        table.loadFromFile();
        QCOMPARE(messages.errorCount(), 2);
        QVERIFY2(messages.lastText().contains(QDir::toNativeSeparators(own))
                     && messages.lastText().contains(TestUtil::unknownXmlEncoding),
                 qPrintable(messages.lastText()));
        QCOMPARE(table.rowCount(), 0);
        QVERIFY(table.loadFailed());
        QVERIFY(table.brokenFileCopy().isEmpty());
        // After a failed load the table is empty, and saving it would destroy the user's list. The
        // save has to be refused, and the bytes read back next must be the ones written, since the
        // file may be quite sound for a program that knows the encoding.
        QVERIFY(!table.slot_saveToFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), list);
        // The pattern would also match a copy put aside beside the original. Only the original may
        // be there, as this file was not found to be broken.
        QCOMPARE(QDir(MySettings::instance().settingsDir).entryList({QStringLiteral("canInputs*")}, QDir::Files),
                 QStringList{QStringLiteral("canInputs.xml")});
        file.close();
        QFile::remove(own);
    }

    // Bytes not valid in their encoding: an imported .canx is refused with a
    // box naming it, and the table's own file is copied aside like a broken one.
    void invalidBytesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("canx");
        QTest::addColumn<QByteArray>("list");
        // The helper gets the text before and after the place where the invalid bytes go, inside
        // an attribute value. The XML around them is well formed, so the bytes alone are at fault.
        const auto canx = TestUtil::xmlInvalidBytes(
            QStringLiteral("<CANbuseXport><mob canbusID=\"600\"><frame offset=\"0\"><channel id=\"c_"),
            QStringLiteral("\" type=\"u8\" byteOffset=\"4\"/></frame></mob></CANbuseXport>"));
        const auto list = TestUtil::xmlInvalidBytes(QStringLiteral("<canInputs><canInput name=\"Stra"),
                                                    QStringLiteral("e\" canId=\"291\" byteOffset=\"2\"/></canInputs>"));
        for (qsizetype i = 0; i < canx.size(); ++i)
            QTest::newRow(canx[i].first.constData()) << canx[i].second << list[i].second;
    }
    void invalidBytesAreRefused()
    {
        QFETCH(QByteArray, canx);
        QFETCH(QByteArray, list);
        CanInputsModel model(false);
        importAnswers = {{importFile(dir, QStringLiteral("bad.canx"), canx)}};
        MessageCapture messages;
        LogCapture log;
        model.action_importCanx();
        QCOMPARE(messages.errorCount(), 1);
        QVERIFY2(messages.lastText().contains(QStringLiteral("bad.canx")) && messages.lastText().contains("not valid"),
                 qPrintable(messages.lastText()));
        QCOMPARE(model.rowCount(), 0);

        const QString own = MySettings::instance().settingsDir.filePath(QStringLiteral("canInputs.xml"));
        QFile file(own);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(list), list.size());
        file.close();
        CanInputsModel table(false);
        table.loadFromFile();
        QCOMPARE(messages.errorCount(), 2);
        QCOMPARE(table.rowCount(), 0);
        QVERIFY(table.loadFailed());
        // Unlike a file in an unknown encoding, this one is broken, and a copy must hold the very
        // bytes that were read. The copy and the file itself are then removed, so the next row
        // finds the directory without them.
        QFile copy(table.brokenFileCopy());
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), list);
        copy.remove();
        QFile::remove(own);
    }

    void canxImport()
    {
        const QByteArray canx = R"(<?xml version="1.0"?>
<CANbuseXport>
 <mob canbusID="600" type="Compound8" shift="4" compoundOffset="1">
  <frame offset="0">
   <channel id="c_c_speed_1" type="u16-le" byteOffset="2" decimalPlaces="1" multiplier="5" offset="-400" unit="km/h"/>
  </frame>
  <frame offset="2">
   <channel id="c_oil_temp" type="s16-be" byteOffset="2" bitCount="12" divider="x" unit="parsec"/>
   <channel id="c_flag" type="u8" byteOffset="7" bitPosition="3" bitCount="1"/>
  </frame>
 </mob>
 <mob canbusID="600">
  <frame offset="0"><channel id="a" type="odd"/></frame>
  <frame offset="1"><channel id="b" type="s8" divider="4"/></frame>
 </mob>
</CANbuseXport>
)";
        const QString path = importFile(dir, QStringLiteral("car.v2.canx"), canx);
        const QString foreign = importFile(dir, QStringLiteral("other.canx"), "<other><mob/></other>");
        const QString broken = importFile(dir, QStringLiteral("broken.canx"), "not xml");
        // Declared entities could expand a small file into gigabytes: refused before parsing.
        const QString expanding = importFile(dir, QStringLiteral("expanding.canx"),
                                             "<!DOCTYPE CANbuseXport [<!ENTITY a \"aaaaaaaa\">]>"
                                             "<CANbuseXport><mob canbusID=\"&a;\"/></CANbuseXport>");
        // So could elements nested far deeper than the format ever goes.
        const QString deep = importFile(dir, QStringLiteral("deep.canx"),
                                        "<CANbuseXport>" + QByteArray("<mob>").repeated(200000)
                                            + QByteArray("</mob>").repeated(200000) + "</CANbuseXport>");
        CanInputsModel model(false);
        // Five files in one answer. Three give a box: the one that is no XML, the one with a
        // declared entity and the one nested too deeply. The file with another root element adds
        // no row and no box, and the good file is imported in spite of the others.
        importAnswers = {{path, foreign, broken, expanding, deep}};
        LogCapture log;
        MessageCapture messages;
        model.action_importCanx();
        QCOMPARE(messages.errorCount(), 3);
        QVERIFY(messages.messages().at(0).text.contains(QStringLiteral("broken.canx")));
        QVERIFY(messages.messages().at(1).text.contains(QStringLiteral("expanding.canx")));
        QVERIFY(messages.messages().at(2).text.contains(QStringLiteral("deep.canx")));
        QVERIFY(messages.messages().at(2).text.contains(QStringLiteral("deeper")));
        QCOMPARE(model.undoStack.count(), 1);
        // Only the last suffix of the file name is cut, so car.v2.canx gives car.v2. The leading
        // c_ is dropped from the channel's name, twice if it stands there twice, and the remaining
        // underscores become blanks.
        QCOMPARE(importNames(model),
                 (QStringList{"car.v2 - speed 1", "car.v2 - oil temp", "car.v2 - flag", "car.v2 - a", "car.v2 - b"}));
        const CanInput* speed = model.channelAt(0);
        QCOMPARE(speed->setup->displayName, QStringLiteral("car.v2 - speed 1"));
        QCOMPARE(speed->canId, 0x600);
        QVERIFY(speed->compoundMessage);
        QCOMPARE(speed->compoundId, 1);
        // The message number sits in the first byte of the frame. Counted for a little-endian
        // channel that is bit 0, for the big-endian one further down it is bit 56; both describe
        // the same byte.
        QCOMPARE(speed->compoundIdBitOffset, 0);
        QCOMPARE(speed->compoundIdBitCount, 8);
        QCOMPARE(speed->byteOffset, 2);
        QCOMPARE(speed->endianness, 1);
        QCOMPARE(speed->bitCount, 16);
        QCOMPARE(speed->isSigned, 0);
        // One decimal place divides both numbers by ten: the multiplier 5 becomes 0.5 and the
        // offset -400 becomes -40.
        QCOMPARE(speed->multiplier, 0.5);
        QCOMPARE(speed->offset, -40.0);
        QCOMPARE(speed->inputUnit, Units::findUnit(QStringLiteral("km/h")));
        QCOMPARE(speed->setup->unit, speed->inputUnit);

        const CanInput* oil = model.channelAt(1);
        QCOMPARE(oil->compoundId, 33); // offset 2 shifted by 4, plus 1
        QCOMPARE(oil->compoundIdBitOffset, 56);
        // The channel takes the two bytes from byte 2 on. Big-endian offsets count from the end of
        // the eight bytes, so it is 8 - 2 - 2 = 4. The count of 12 in the file goes before the 16
        // bits of the type.
        QCOMPARE(oil->byteOffset, 4);
        QCOMPARE(oil->endianness, 0);
        QCOMPARE(oil->bitCount, 12);
        QCOMPARE(oil->isSigned, 1);
        // A divider that cannot be read counts as 1, and an unknown unit as none; neither costs
        // the channel.
        QCOMPARE(oil->divider, 1.0);
        QCOMPARE(oil->inputUnit, Units::unitlessUnit());
        QVERIFY(log.contains({QStringLiteral("Not recognized unit"), QStringLiteral("parsec")}));
        QCOMPARE(model.channelAt(2)->bitOffset, 3);
        QCOMPARE(model.channelAt(2)->bitCount, 1);

        const CanInput* a = model.channelAt(3);
        QVERIFY(!a->compoundMessage);
        QCOMPARE(a->canId, 0x600);
        // The type odd is not known and gives no width, yet the channel gets its row.
        QCOMPARE(a->bitCount, 0);
        QCOMPARE(a->multiplier, 1.0);
        const CanInput* b = model.channelAt(4);
        // The second message is not a compound one, so the offset of the frame moves the
        // identifier: 0x600 + 1 = 0x601. In the compound message above the identifier stays, and
        // the offset goes into the message number instead.
        QCOMPARE(b->canId, 0x601);
        QCOMPARE(b->isSigned, 1);
        QCOMPARE(b->divider, 4.0);
        QCOMPARE(b->bitCount, 8);
    }

    void traceReplay()
    {
        // The lines try the reader's edges: a comment and an empty line, an identifier with bit 31
        // set, fewer data bytes than the length says and a byte value of three digits. The last
        // line has a length but no data and still counts as a frame.
        const QString first = importFile(dir, QStringLiteral("a.trace"),
                                         "; recorded\n"
                                         "rx 3.9 x 18DB33F1 8 11 22 33 44 55 66 77 1FF\n"
                                         "\n"
                                         "rx 5.0 x 80000123 3 AA BB CC\n"
                                         "rx 5.2 x 123 8 01\n"
                                         "rx 7 x 124 8\n");
        const QString second = importFile(dir, QStringLiteral("b.trace"), "rx 0 x 200 1 05\n");
        CanInputsModel model(false);
        CanInput* watched = new CanInput();
        watched->canId = 0x123;
        watched->endianness = 0;
        // For a big-endian input byte offset 7 is the top byte of the payload word, which is the
        // frame's first data byte. The two frames with identifier 0x123 therefore give AA = 170
        // and 01 = 1.
        watched->byteOffset = 7;
        model.addChannels({watched}, false);
        QSignalSpy values(watched, &RunChannel::signal_newData);

        importAnswers = {{first, second}};
        model.action_simulateTrace();
        QVERIFY(model.frameSimulationTimer->isActive());
        QCOMPARE(model.frameSimulationTimer->interval(), 1);
        QCOMPARE(model.frameSimulationTimer->timerType(), Qt::PreciseTimer);
        QCOMPARE(model.frameSimulationQueue.size(), 5);
        // Times count from the file's first frame; the second file follows the first.
        QList<quint32> times;
        for (const canFrame_t& frame : std::as_const(model.frameSimulationQueue))
            times.append(frame.timestamp);
        // Times are cut to whole milliseconds before the first is taken off: 3.9 counts as 3, so
        // 5.0 and 5.2 both give 2 and 7 gives 4. The second file starts one millisecond after the
        // first file's last frame, at 5.
        QCOMPARE(times, (QList<quint32>{0, 2, 2, 4, 5}));
        const canFrame_t f0 = model.frameSimulationQueue.at(0);
        QCOMPARE(f0.canChannelAndId, 0x18DB33F1u);
        // Of 1FF only the low eight bits are kept, so the last byte is FF. Data bytes fill the
        // word from the top, and the three bytes AA BB CC of the next frame leave zeros behind
        // them.
        QCOMPARE(f0.canData, 0x11223344556677FFull);
        const canFrame_t f1 = model.frameSimulationQueue.at(1);
        QCOMPARE(f1.canChannelAndId, 0x123u);
        QCOMPARE(f1.canData, 0xAABBCC0000000000ull);

        // The clock starts at the first frame, one millisecond per tick.
        auto ticks = [&model](int n) {
            for (int i = 0; i < n; ++i)
                model.slot_frameSimulationTick();
        };
        QCOMPARE(model.frameSimulationTime, 0u);
        // A tick hands out what is due at the present time and then adds one, so the frame at 0
        // goes with the first tick. Its identifier is not the watched one, so no value has arrived
        // yet. The second tick, at time 1, finds nothing due.
        ticks(1); // releases the first frame, then moves on
        QCOMPARE(model.frameSimulationQueue.size(), 4);
        QCOMPARE(model.frameSimulationTime, 1u);
        ticks(1);
        QCOMPARE(values.size(), 0);
        // Both frames at 2 in one batch, in file order, handed to the inputs.
        ticks(1);
        QCOMPARE(model.frameSimulationQueue.size(), 2);
        QCOMPARE(values.size(), 2);
        QCOMPARE(values.at(0).at(0).toDouble(), 170.0);
        QCOMPARE(values.at(1).at(0).toDouble(), 1.0);
        ticks(2); // the frame at 4
        QCOMPARE(model.frameSimulationQueue.size(), 1);
        ticks(1); // the second file's frame
        QVERIFY(model.frameSimulationQueue.isEmpty());
        // The timer is still running right after the last frame has gone. It stops on the next
        // tick, the first to find the queue empty.
        QVERIFY(model.frameSimulationTimer->isActive());
        ticks(1);
        QVERIFY(!model.frameSimulationTimer->isActive());

        // Cancelling restarts what is queued with the clock at 0.
        importAnswers = {{second}};
        model.action_simulateTrace();
        // The clock is set to 9 by hand, so the 0 expected after the cancelled dialog can only
        // come from a reset. The queued frame has to stay and the timer to run on.
        model.frameSimulationTime = 9;
        importAnswers = {{}};
        model.action_simulateTrace();
        QCOMPARE(model.frameSimulationTime, 0u);
        QCOMPARE(model.frameSimulationQueue.size(), 1);
        QVERIFY(model.frameSimulationTimer->isActive());
        model.frameSimulationTimer->stop();
    }

    // Any first time replays from its first frame at once; lines that are no frame or
    // go back in time are left out and told in one box naming the first of them.
    void traceTimes_data()
    {
        QTest::addColumn<QByteArray>("trace");
        QTest::addColumn<QList<quint32>>("times");
        QTest::addColumn<QString>("message");
        const QString none;
        // 12.9 and 14.2 are 1.3 ms apart but give 0 and 2, because each time is cut to 12 and 14
        // before the difference is taken.
        QTest::newRow("fraction") << QByteArray("rx 12.9 x 1 1 00\nrx 14.2 x 1 1 00\n") << QList<quint32>{0, 2} << none;
        QTest::newRow("first time 4e9 ms")
            << QByteArray("rx 4000000000 x 1 1 00\nrx 4000000003 x 1 1 00\n") << QList<quint32>{0, 3} << none;
        QTest::newRow("negative times") << QByteArray("rx -1 x 1 1 00\nrx 0 x 1 1 00\n") << QList<quint32>{0, 1}
                                        << none;
        // 4294967298 is 2^32 + 2 and does not fit the 32-bit timestamp. Only the difference from
        // the first frame has to fit, so the file is replayed from 0.
        QTest::newRow("beyond 32 bits") << QByteArray("rx 4294967298 x 1 1 00\n") << QList<quint32>{0} << none;
        // The time 11 comes after 12 and its frame is dropped. 13 is measured from the first frame
        // as before and gives 3, so the dropped line does not shift the ones behind it.
        QTest::newRow("backwards") << QByteArray("rx 10 x 1 1 00\nrx 12 x 1 1 00\nrx 11 x 1 1 00\nrx 13 x 1 1 00\n")
                                   << QList<quint32>{0, 2, 3}
                                   << "backwards in 1 lines, which were left out; the first is line 3";
        // The text nan can be read as a floating-point number, but it is no time. As the file has
        // no other line, the box also says that there is nothing to replay.
        QTest::newRow("not a number")
            << QByteArray("rx nan x 1 1 00\n") << QList<quint32>{}
            << "gave no frame to replay.\n1 lines were no frame; the first is line 1:\nrx nan";
        QTest::newRow("huge") << QByteArray("rx 1 x 1 1 00\nrx 1e300 x 1 1 00\n") << QList<quint32>{0}
                              << "the first is line 2:\nrx 1e300 x 1 1 00";
        QTest::newRow("text") << QByteArray("; c\nrx x x 1 1 00\n") << QList<quint32>{}
                              << "the first is line 2:\nrx x x 1 1 00";
        QTest::newRow("identifier not hex")
            << QByteArray("rx 1 x 1 1 00\nrx 2 x zz 1 00\n") << QList<quint32>{0} << "the first is line 2";
    }

    void traceTimes()
    {
        QFETCH(QByteArray, trace);
        QFETCH(QList<quint32>, times);
        QFETCH(QString, message);
        CanInputsModel model(false);
        MessageCapture capture;
        importAnswers = {{importFile(dir, QStringLiteral("t.trace"), trace)}};
        model.action_simulateTrace();
        QList<quint32> queued;
        for (const canFrame_t& frame : std::as_const(model.frameSimulationQueue))
            queued.append(frame.timestamp);
        QCOMPARE(queued, times);
        // Whatever the first time in the file was, one tick must release the first frame. With
        // 4000000000 as the starting point a replay that waited for that time would seem to hang.
        if (!times.isEmpty()) {
            // The first frame goes with the first tick.
            model.slot_frameSimulationTick();
            QCOMPARE(model.frameSimulationQueue.size(), times.size() - 1);
        }
        // The timer is stopped and the queue cleared once the queue has been compared, so no
        // further frame is replayed while the box is checked.
        model.frameSimulationTimer->stop();
        model.frameSimulationQueue.clear();
        QCOMPARE(capture.count(), message.isEmpty() ? 0 : 1);
        if (!message.isEmpty()) {
            QVERIFY2(capture.lastText().contains(message), qPrintable(capture.lastText()));
            QVERIFY(capture.lastText().contains(QDir::toNativeSeparators(dir.filePath(QStringLiteral("t.trace")))));
        }
    }
};

// The test class is defined in a source file and not in a header, so its generated meta-object
// code has to be included below, after the class.
VARNIX_TEST_MAIN(TestCanImports)
#include "tst_canimports.moc"
