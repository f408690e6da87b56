// Hexadecimal and CAN editors, typed into as a user would, and the CAN
// message preview's rows.

#include "TestMain.h"
#include "lib/ui/AppColors.h"
#include "lib/ui/AppFonts.h"
#include "widgets/can/CanDataHexEdit.h"
#include "widgets/can/CanMaskLineEdit.h"
#include "widgets/can/CanMessagePreview.h"
#include "widgets/can/DecNumberValidator.h"
#include "widgets/can/HexDataLineEdit.h"
#include "widgets/can/HexDecEdit.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

// Registers the enum with Qt's meta-type system, which QTest::addColumn and QFETCH need in order
// to carry a validator state in a data row.
Q_DECLARE_METATYPE(QValidator::State)

namespace {

// Shows the editor's window and gives the field the keyboard focus, then
// types the keys into whatever has the focus.
void typeIntoField(QWidget* field, const QString& keys)
{
    // A failed check in this helper returns only from the helper, so the calling test goes on to
    // its own comparisons.
    QWidget* window = field->window();
    if (!window->isVisible()) {
        window->show();
        // Waits until the window system has really put the window up; focus asked for before that
        // may not arrive.
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }
    // A widget becomes QApplication::focusWidget() only inside the active window, so activation
    // comes before setFocus.
    QApplication::setActiveWindow(window);
    // With this focus reason a QLineEdit does not select its text, so keys are added to what is
    // there. hexDecReadOnly relies on it: 3 typed after 12 gives 123.
    field->setFocus(Qt::OtherFocusReason);
    // Activation can arrive later through the event loop, so the focus is polled for instead of
    // being checked once.
    QTRY_COMPARE(QApplication::focusWidget(), field);
    QTest::keyClicks(QApplication::focusWidget(), keys);
}

// Finds the child by its object name, so a renamed child in HexDecEdit yields null here and the
// tests can no longer reach the field.
QLineEdit* hexField(HexDecEdit& edit)
{
    return edit.findChild<QLineEdit*>(QStringLiteral("hexEdit"));
}

QLineEdit* decField(HexDecEdit& edit)
{
    return edit.findChild<QLineEdit*>(QStringLiteral("decEdit"));
}

// A missing label gives a marker text, so the test fails with a readable mismatch instead of
// dereferencing null.
QString previewRow(const CanMessagePreview& preview, const char* name)
{
    const auto* row = preview.findChild<QLabel*>(QString::fromLatin1(name));
    return row ? row->text() : QStringLiteral("<no row>");
}

// Reads the label's own palette, where the preview shows that a signal does not fit the 64 bits.
QColor bitRowColour(const CanMessagePreview& preview)
{
    return preview.findChild<QLabel*>(QStringLiteral("bitRow"))->palette().color(QPalette::WindowText);
}

// Eight cells of nine characters: three blanks, two question marks, four blanks. The blanks at
// both ends belong to the cells and must stay.
const QString allUnknown = QStringLiteral("   ??       ??       ??       ??       ??       ??       ??       ??    ");
// The most significant byte is drawn leftmost in both orders; Motorola calls it byte 0 and Intel
// byte 7.
const QString motorolaNumbers
    = QStringLiteral(" byte 0   byte 1   byte 2   byte 3   byte 4   byte 5   byte 6   byte 7  ");
const QString intelNumbers = QStringLiteral(" byte 7   byte 6   byte 5   byte 4   byte 3   byte 2   byte 1   byte 0  ");

} // namespace

// Qt Test finds the private slots through the meta-object and runs a test once for each row of its
// _data partner. Every test builds its own widgets, so no text or signal count carries over from
// one to the next.
class TestCanEditors : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void decValidator_data();
    void decValidator();

    void hexDecTyping_data();
    void hexDecTyping();
    void hexDecTabToDecimalField();
    void hexDecSetNumber();
    void hexDecReadOnly();

    void canMaskTyping();
    void canMaskSetMask();
    void canDataSetData_data();
    void canDataSetData();
    void canDataTyping();
    void hexDataByteCount_data();
    void hexDataByteCount();

    void previewSignalLayout_data();
    void previewSignalLayout();
    void previewRows();
    void previewColumnsLineUp();
};

void TestCanEditors::initTestCase()
{
    // The shared colours and font must be set before a preview is built: previewSignalLayout
    // compares against errorTextColor and previewColumnsLineUp against fixedFont.
    AppColors::init(false);
    AppFonts::init();
}

void TestCanEditors::decValidator_data()
{
    QTest::addColumn<quint64>("maximum"); // 0 keeps the constructor's maximum
    QTest::addColumn<QString>("text");
    QTest::addColumn<QValidator::State>("state");

    const auto ok = QValidator::Acceptable;
    const auto partial = QValidator::Intermediate;
    const auto bad = QValidator::Invalid;
    const quint64 word = 0xFFFF;
    const quint64 id = 0x1FFFFFFF;

    // Empty text and a lone 0 are Intermediate, not Invalid. A line edit refuses an edit whose
    // result is Invalid, so otherwise the user could neither erase the field nor start with a
    // zero.
    QTest::newRow("empty") << word << "" << partial;
    QTest::newRow("zero") << word << "0" << partial;
    QTest::newRow("one") << word << "1" << ok;
    QTest::newRow("at maximum") << word << "65535" << ok;
    // 65536 has as many digits as the maximum 65535, so only comparing the values rejects it;
    // 100000 already has a digit too many.
    QTest::newRow("above maximum") << word << "65536" << bad;
    QTest::newRow("six digits") << word << "100000" << bad;
    QTest::newRow("leading zero") << word << "01234" << ok;
    QTest::newRow("hex digit") << word << "12A" << bad;
    QTest::newRow("blank") << word << " 12" << bad;
    QTest::newRow("plus sign") << word << "+12" << bad;
    QTest::newRow("minus sign") << word << "-1" << bad;
    // 0x1FFFFFFF is 536870911, nine digits long, so the next two rows go beyond it once by value
    // and once by length.
    QTest::newRow("id at maximum") << id << "536870911" << ok;
    QTest::newRow("id above maximum") << id << "536870912" << bad;
    QTest::newRow("id ten digits") << id << "1000000000" << bad;
    // An exact power of ten has one digit more than its logarithm says.
    QTest::newRow("maximum 1000, 1000") << quint64(1000) << "1000" << ok;
    QTest::newRow("maximum 1000, 1001") << quint64(1000) << "1001" << bad;
    // The largest 64-bit number has 20 digits. The next row has 20 as well but no longer fits in
    // 64 bits, and must be refused instead of wrapping round to 0.
    QTest::newRow("default largest") << quint64(0) << "18446744073709551615" << ok;
    QTest::newRow("default beyond 64 bits") << quint64(0) << "18446744073709551616" << bad;
    QTest::newRow("default 21 digits") << quint64(0) << "100000000000000000000" << bad;
}

void TestCanEditors::decValidator()
{
    QFETCH(quint64, maximum);
    QFETCH(QString, text);
    QFETCH(QValidator::State, state);

    DecNumberValidator validator;
    // Without a maximum of its own the validator allows the whole 64-bit range, which the rows
    // with maximum 0 depend on.
    QCOMPARE(validator.maximum, ~quint64(0));
    if (maximum)
        validator.maximum = maximum;
    // validate() takes its text by reference and may rewrite it. The copy lets the last check show
    // that the validator judges the text without correcting it.
    QString input = text;
    int pos = 0;
    QCOMPARE(validator.validate(input, pos), state);
    QCOMPARE(input, text);
}

void TestCanEditors::hexDecTyping_data()
{
    // The expected texts cover both fields, since typing in one must rewrite the other while the
    // typed one keeps the user's own spelling, as the lower-case ab does.
    QTest::addColumn<bool>("intoHex"); // else into the decimal field
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("hexText");
    QTest::addColumn<QString>("decText");
    QTest::addColumn<uint>("number");

    QTest::newRow("hex FF") << true << "FF"
                            << "FF"
                            << "255" << 0xFFu;
    QTest::newRow("hex lower case") << true << "ab"
                                    << "ab"
                                    << "171" << 0xABu;
    QTest::newRow("hex fifth digit refused") << true << "FFFFF"
                                             << "FFFF"
                                             << "65535" << 0xFFFFu;
    // Only the x is refused. The 0 before it and the 1F after it are taken, which leaves 01F, or
    // 31.
    QTest::newRow("hex 0x prefix refused") << true << "0x1F"
                                           << "01F"
                                           << "31" << 0x1Fu;
    // 0xFFFFFFFF is what number() returns while nothing has been entered, so a refused first key
    // leaves it in place.
    QTest::newRow("hex not a digit") << true << "G"
                                     << ""
                                     << "" << 0xFFFFFFFFu;
    // Zero is a real number, distinct from the unset 0xFFFFFFFF, so typing it fills the decimal
    // field and is announced.
    QTest::newRow("hex zero is taken") << true << "0"
                                       << "0"
                                       << "0" << 0u;
    QTest::newRow("decimal 4096") << false << "4096"
                                  << "1000"
                                  << "4096" << 4096u;
    // 12345 is 0x3039. A further 6 would make 123456, above 65535, so that key is dropped and both
    // fields stay.
    QTest::newRow("decimal sixth digit refused") << false << "123456"
                                                 << "3039"
                                                 << "12345" << 12345u;
    // Each key is judged on the text it would produce: 6553 is fine, 65536 is one too many, so the
    // final 6 is lost and the hex field stays at 0x1999.
    QTest::newRow("decimal above maximum refused") << false << "65536"
                                                   << "1999"
                                                   << "6553" << 6553u;
    QTest::newRow("decimal hex digit refused") << false << "1A2"
                                               << "C"
                                               << "12" << 12u;
}

void TestCanEditors::hexDecTyping()
{
    QFETCH(bool, intoHex);
    QFETCH(QString, keys);
    QFETCH(QString, hexText);
    QFETCH(QString, decText);
    QFETCH(uint, number);

    HexDecEdit edit(nullptr, 0xFFFF);
    QSignalSpy spy(&edit, &HexDecEdit::signal_numberChanged);
    typeIntoField(intoHex ? hexField(edit) : decField(edit), keys);
    QCOMPARE(hexField(edit)->text(), hexText);
    QCOMPARE(decField(edit)->text(), decText);
    QCOMPARE(edit.number(), number);
    // An empty hex text marks the row whose key was refused, where no signal may be sent.
    if (hexText.isEmpty()) {
        QCOMPARE(spy.count(), 0);
    } else {
        // Each accepted key may send a number of its own, such as 15 and then 255 for FF, so only
        // the last one is compared.
        QVERIFY(!spy.isEmpty());
        QCOMPARE(spy.last().at(0).toUInt(), number);
    }
}

// Tab moves on to the decimal field; retyping there rewrites the hex field,
// and erasing the hex text reads 0.
void TestCanEditors::hexDecTabToDecimalField()
{
    HexDecEdit edit(nullptr, 0x1FFFFFFF);
    typeIntoField(hexField(edit), QStringLiteral("1FFFFFFF"));
    QCOMPARE(decField(edit)->text(), QStringLiteral("536870911"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), decField(edit));
    // Created after the hex typing, so it records only what the edits from here on send.
    QSignalSpy spy(&edit, &HexDecEdit::signal_numberChanged);
    // Selects the old number so that the digits replace it; added to 536870911 they would exceed
    // the maximum and be refused.
    QTest::keyClick(decField(edit), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(decField(edit), QStringLiteral("2048"));
    QCOMPARE(hexField(edit)->text(), QStringLiteral("800"));
    QCOMPARE(spy.last().at(0).toUInt(), 2048u);

    QTest::keyClick(decField(edit), Qt::Key_Tab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), hexField(edit));
    // Focus gained by Tab or Shift+Tab selects a line edit's text. End drops the selection, so the
    // three Backspaces take 800 down through 80 and 8 to nothing.
    QTest::keyClick(hexField(edit), Qt::Key_End);
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(hexField(edit), Qt::Key_Backspace);
    QCOMPARE(hexField(edit)->text(), QString());
    // Erasing one field does not blank the other or return to the unset 0xFFFFFFFF: the number
    // becomes 0 and is announced as such.
    QCOMPARE(decField(edit)->text(), QStringLiteral("0"));
    QCOMPARE(spy.last().at(0).toUInt(), 0u);
}

void TestCanEditors::hexDecSetNumber()
{
    HexDecEdit edit(nullptr, 0xFFFF);
    QSignalSpy spy(&edit, &HexDecEdit::signal_numberChanged);

    // This equals the number a new editor already holds, so nothing changes: no signal, and both
    // fields stay blank.
    edit.setNumber(0xFFFFFFFF);
    QCOMPARE(spy.count(), 0);
    QCOMPARE(hexField(edit)->text(), QString());
    QCOMPARE(decField(edit)->text(), QString());

    edit.setNumber(0xBEEF);
    QCOMPARE(hexField(edit)->text(), QStringLiteral("BEEF"));
    QCOMPARE(decField(edit)->text(), QStringLiteral("48879"));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.last().at(0).toUInt(), 0xBEEFu);

    // Setting the current number again is silent, which keeps two objects that update each other
    // from looping.
    edit.setNumber(0xBEEF);
    QCOMPARE(spy.count(), 1);

    // Zero is shown as a digit in both fields, unlike the unset number, which leaves them blank.
    edit.setNumber(0);
    QCOMPARE(hexField(edit)->text(), QStringLiteral("0"));
    QCOMPARE(decField(edit)->text(), QStringLiteral("0"));
    QCOMPARE(spy.count(), 2);

    // A number the user typed is the current one as well.
    typeIntoField(decField(edit), QStringLiteral("7"));
    // The decimal field held 0 before the key, so the typed digit joins that zero, which counts
    // for nothing in the value.
    QCOMPARE(edit.number(), 7u);
    // How many signals the typing sent is left open; only the later setNumber(7) must add none.
    const int afterTyping = int(spy.count());
    edit.setNumber(7);
    QCOMPARE(spy.count(), afterTyping);
}

void TestCanEditors::hexDecReadOnly()
{
    HexDecEdit edit(nullptr, 0xFFFF);
    // Set before the spy exists, so the zero count further down concerns the typing alone.
    edit.setNumber(0x12);
    edit.setReadOnly(true);
    QSignalSpy spy(&edit, &HexDecEdit::signal_numberChanged);
    // Keys sent to either field of a read-only editor must change neither text: 0x12 stays beside
    // 18.
    typeIntoField(hexField(edit), QStringLiteral("3"));
    typeIntoField(decField(edit), QStringLiteral("4"));
    QCOMPARE(hexField(edit)->text(), QStringLiteral("12"));
    QCOMPARE(decField(edit)->text(), QStringLiteral("18"));
    QCOMPARE(spy.count(), 0);

    edit.setReadOnly(false);
    // Once editing is allowed again the key goes in after the kept text: 12 becomes 123, which is
    // 291 in decimal.
    typeIntoField(hexField(edit), QStringLiteral("3"));
    QCOMPARE(hexField(edit)->text(), QStringLiteral("123"));
    QCOMPARE(decField(edit)->text(), QStringLiteral("291"));
}

void TestCanEditors::canMaskTyping()
{
    CanMaskLineEdit edit;
    QSignalSpy spy(&edit, &CanMaskLineEdit::signal_maskChanged);
    // Nine characters are sent and eight fit. Each accepted digit changes the mask and sends one
    // signal, hence eight; the refused ninth sends none.
    typeIntoField(&edit, QStringLiteral("1fffffff0"));
    QCOMPARE(edit.text(), QStringLiteral("1fffffff"));
    QCOMPARE(edit.mask(), 0x1FFFFFFFu);
    QCOMPARE(spy.count(), 8);
    QCOMPARE(spy.last().at(0).toUInt(), 0x1FFFFFFFu);

    QTest::keyClick(&edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&edit, Qt::Key_Backspace);
    // An empty field reads as mask 0, so number and text can differ without the field being in
    // error.
    QCOMPARE(edit.mask(), 0u);
    // The x is refused on its own and the digits after it still go in, as in the hexadecimal field
    // of HexDecEdit.
    typeIntoField(&edit, QStringLiteral("x7FF"));
    QCOMPARE(edit.text(), QStringLiteral("7FF"));
    QCOMPARE(edit.mask(), 0x7FFu);
}

void TestCanEditors::canMaskSetMask()
{
    CanMaskLineEdit edit;
    QCOMPARE(edit.mask(), 0u);
    QSignalSpy spy(&edit, &CanMaskLineEdit::signal_maskChanged);
    // All ones is an ordinary mask here, while HexDecEdit treats the same value as no number. The
    // mask starts at 0, so this is a change and is announced.
    edit.setMask(0xFFFFFFFF);
    QCOMPARE(edit.text(), QStringLiteral("FFFFFFFF"));
    QCOMPARE(edit.mask(), 0xFFFFFFFFu);
    QCOMPARE(spy.count(), 1);
    edit.setMask(0xFFFFFFFF);
    QCOMPARE(spy.count(), 1);
    edit.setMask(0x7E8);
    QCOMPARE(edit.text(), QStringLiteral("7E8"));
    QCOMPARE(spy.last().at(0).toUInt(), 0x7E8u);
}

void TestCanEditors::canDataSetData_data()
{
    QTest::addColumn<quint64>("data");
    QTest::addColumn<QString>("text");

    QTest::newRow("bytes 1 to 8") << quint64(0x0102030405060708ull) << "0102030405060708";
    QTest::newRow("zero") << quint64(0) << "0000000000000000";
    QTest::newRow("all ones") << ~quint64(0) << "FFFFFFFFFFFFFFFF";
    // Bits in the upper half only would be lost if the value passed through 32 bits anywhere on
    // its way to the text or back.
    QTest::newRow("high half only") << quint64(0xFFFFFFFF00000000ull) << "FFFFFFFF00000000";
    // The text is padded to all 16 digits, so a small value still shows each of its eight bytes.
    QTest::newRow("low byte only") << quint64(0xA5) << "00000000000000A5";
}

void TestCanEditors::canDataSetData()
{
    QFETCH(quint64, data);
    QFETCH(QString, text);

    CanDataHexEdit edit;
    // In the zero row the data is already 0, yet one signal is expected after setData(0). Skipping
    // the signal because the value is equal would break that row.
    QCOMPARE(edit.data(), quint64(0));
    QSignalSpy spy(&edit, &CanDataHexEdit::signal_dataChanged);
    edit.setData(data);
    QCOMPARE(edit.text(), text);
    QCOMPARE(edit.data(), data);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.last().at(0).toULongLong(), data);
}

void TestCanEditors::canDataTyping()
{
    CanDataHexEdit edit;
    QSignalSpy spy(&edit, &CanDataHexEdit::signal_dataChanged);
    // Seventeen digits are sent; the field is full after sixteen, so the final F is dropped and
    // cannot push out the first byte.
    typeIntoField(&edit, QStringLiteral("02010C0000000000F"));
    QCOMPARE(edit.text(), QStringLiteral("02010C0000000000"));
    QCOMPARE(edit.data(), quint64(0x02010C0000000000ull));
    QCOMPARE(spy.last().at(0).toULongLong(), quint64(0x02010C0000000000ull));

    // Fewer digits are the low bytes of the word.
    QTest::keyClick(&edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(&edit, QStringLiteral("3E"));
    QCOMPARE(edit.data(), quint64(0x3E));
}

void TestCanEditors::hexDataByteCount_data()
{
    QTest::addColumn<int>("byteCount");
    QTest::addColumn<uint>("value");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("typed");

    // The field takes two digits per byte. With one byte, 10 is padded to 0A, and of the keys ABC
    // only AB fits.
    QTest::newRow("one byte") << 1 << 10u << "0A"
                              << "ABC"
                              << "AB";
    QTest::newRow("two bytes") << 2 << 10u << "000A"
                               << "12345"
                               << "1234";
    QTest::newRow("three bytes") << 3 << 0xABCDu << "00ABCD"
                                 << "FFFFFF0"
                                 << "FFFFFF";
    // Four bytes is the widest row because value() is checked as a 32-bit number, here with every
    // bit set.
    QTest::newRow("four bytes") << 4 << 0xFFFFFFFFu << "FFFFFFFF"
                                << "123456789"
                                << "12345678";
}

void TestCanEditors::hexDataByteCount()
{
    QFETCH(int, byteCount);
    QFETCH(uint, value);
    QFETCH(QString, shown);
    QFETCH(QString, keys);
    QFETCH(QString, typed);

    HexDataLineEdit edit(byteCount);
    QCOMPARE(edit.value(), 0u);
    QSignalSpy spy(&edit, &HexDataLineEdit::signal_valueChanged);
    edit.setValue(value);
    QCOMPARE(edit.text(), shown);
    QCOMPARE(edit.value(), value);
    QCOMPARE(spy.last().at(0).toUInt(), value);

    // setValue has filled the field to its full width, so it is emptied first or no key would find
    // room.
    edit.clear();
    typeIntoField(&edit, keys);
    QCOMPARE(edit.text(), typed);
    // The expected number is worked out from the expected text: AB gives 171.
    QCOMPARE(edit.value(), typed.toUInt(nullptr, 16));
}

void TestCanEditors::previewSignalLayout_data()
{
    QTest::addColumn<int>("bitCount");
    QTest::addColumn<int>("byteOffset");
    QTest::addColumn<int>("bitOffset");
    QTest::addColumn<quint64>("data");
    QTest::addColumn<QString>("bitRow");
    QTest::addColumn<bool>("red");

    // Bits outside the signal are drawn as X, bit 63 leftmost. The signal starts at byteOffset * 8
    // + bitOffset: 8 bits from position 4 cover bits 4 to 11, so the lower half of byte 1 and the
    // upper half of byte 0 are marked.
    const QString xs = QStringLiteral("XXXXXXXX ");
    QTest::newRow("8 bits at byte 0, bit 4")
        << 8 << 0 << 4 << quint64(0) << xs.repeated(6) + "XXXX0000 0000XXXX " << false;
    // Bits 4 to 11 of 0xFFA5 are 0xFA, so the marked places read 1111 and 1010.
    QTest::newRow("values of the marked bits")
        << 8 << 0 << 4 << quint64(0xFFA5) << xs.repeated(6) + "XXXX1111 1010XXXX " << false;
    // The signal covers bits 56 to 71. The eight that exist are still drawn, with 0x81 as
    // 10000001, and the row turns red for the rest; the next row ends exactly at bit 63 and stays
    // normal.
    QTest::newRow("16 bits at byte 7 run past bit 63")
        << 16 << 7 << 0 << quint64(0x8100000000000000ull) << "10000001 " + xs.repeated(7) << true;
    QTest::newRow("ends at bit 63") << 8 << 7 << 0 << quint64(0) << "00000000 " + xs.repeated(7) << false;
    QTest::newRow("position 64 marks nothing") << 1 << 8 << 0 << ~quint64(0) << xs.repeated(8) << true;
    QTest::newRow("far beyond the word") << 4 << 0 << 200 << ~quint64(0) << xs.repeated(8) << true;
    QTest::newRow("whole word") << 64 << 0 << 0 << quint64(0x00000000000000F0ull)
                                << QStringLiteral("00000000 ").repeated(7) + "11110000 " << false;
    // A signal of no bits marks nothing but also reaches past nothing, so the row is not red.
    QTest::newRow("no bits") << 0 << 3 << 0 << ~quint64(0) << xs.repeated(8) << false;
    // Covers bits -3 to 4, of which 0 to 4 are drawn as ones. Running out below bit 0 is marked in
    // red just as running out at the top is.
    QTest::newRow("negative bit offset") << 8 << 0 << -3 << quint64(0x1F) << xs.repeated(7) + "XXX11111 " << true;
    QTest::newRow("wholly below bit 0") << 4 << 0 << -8 << ~quint64(0) << xs.repeated(8) << true;
    // Position 8 + 6 = 14, so bits 14 to 17 are marked: two at the top of byte 1 and two at the
    // bottom of byte 2.
    QTest::newRow("bit offset across a byte")
        << 4 << 1 << 6 << quint64(0x3C000) << xs.repeated(5) + "XXXXXX11 11XXXXXX " + xs << false;
}

void TestCanEditors::previewSignalLayout()
{
    QFETCH(int, bitCount);
    QFETCH(int, byteOffset);
    QFETCH(int, bitOffset);
    QFETCH(quint64, data);
    QFETCH(QString, bitRow);
    QFETCH(bool, red);

    CanMessagePreview preview;
    // The normal colour is read from the new preview before any layout can turn it red, and must
    // differ from the error colour or the later comparisons would prove nothing.
    const QColor normal = bitRowColour(preview);
    QVERIFY(normal != AppColors::errorTextColor);
    preview.setData(data);
    preview.setSignalLayout(bitCount, byteOffset, bitOffset);
    QCOMPARE(previewRow(preview, "bitRow"), bitRow);
    QCOMPARE(bitRowColour(preview), red ? AppColors::errorTextColor : normal);

    // The colour goes back once the signal fits again.
    preview.setSignalLayout(8, 0, 0);
    QCOMPARE(bitRowColour(preview), normal);
}

void TestCanEditors::previewRows()
{
    CanMessagePreview preview;
    QCOMPARE(previewRow(preview, "headerRow"),
             QStringLiteral("  MSB                         0x00000000                         LSB  "));
    QCOMPARE(previewRow(preview, "bitRow"), QStringLiteral("XXXXXXXX ").repeated(8));
    QCOMPARE(previewRow(preview, "byteNumberRow"), motorolaNumbers);
    QCOMPARE(previewRow(preview, "byteValueRow"), allUnknown);
    QCOMPARE(preview.endianness(), EndiannessMotorola);

    preview.setHeaderValue(0x18DAF110);
    QCOMPARE(previewRow(preview, "headerRow"),
             QStringLiteral("  MSB                         0x18DAF110                         LSB  "));

    // Sixteen bits from position 48 are the top two bytes, so the data 01 02 ... appears as the
    // first two cells. The layout is set before the data here and after it in previewSignalLayout;
    // both orders must work.
    preview.setSignalLayout(16, 6, 0);
    preview.setData(0x0102030405060708ull);
    QCOMPARE(previewRow(preview, "byteValueRow"),
             QStringLiteral("  0x01     0x02     0x03     0x04     0x05     0x06     0x07     0x08   "));
    QCOMPARE(previewRow(preview, "bitRow"), "00000001 00000010 " + QStringLiteral("XXXXXXXX ").repeated(6));

    // A new byte order forgets the shown bytes.
    preview.slot_setEndianness(EndiannessIntel);
    QCOMPARE(previewRow(preview, "byteNumberRow"), intelNumbers);
    QCOMPARE(previewRow(preview, "byteValueRow"), allUnknown);
    QCOMPARE(preview.data(), quint64(0));
    // The signal layout survives the change of byte order. Its sixteen bits are drawn from the
    // cleared data as zeros, while the byte row shows question marks.
    QCOMPARE(previewRow(preview, "bitRow"), "00000000 00000000 " + QStringLiteral("XXXXXXXX ").repeated(6));

    preview.setData(0xFF);
    preview.clearData();
    QCOMPARE(previewRow(preview, "byteValueRow"), allUnknown);
    QCOMPARE(preview.data(), quint64(0));

    preview.slot_setEndiannessInt(0);
    QCOMPARE(previewRow(preview, "byteNumberRow"), motorolaNumbers);
    // Any value but Motorola numbers the columns as Intel does.
    preview.slot_setEndiannessInt(5);
    QCOMPARE(previewRow(preview, "byteNumberRow"), intelNumbers);
}

// The bit, byte-number and byte-value rows give each byte a 9-character
// column; the header spans the same width with MSB and LSB at its ends.
void TestCanEditors::previewColumnsLineUp()
{
    CanMessagePreview preview;
    // Twelve bits from position 18 begin and end inside bytes, so some cells mix X with digits and
    // must still keep their width.
    preview.setSignalLayout(12, 2, 2);
    preview.setData(0x00FF00FF00FF00FFull);
    const QStringList rows
        = {previewRow(preview, "bitRow"), previewRow(preview, "byteNumberRow"), previewRow(preview, "byteValueRow")};
    for (const QString& row : rows) {
        // Eight columns of nine characters.
        QCOMPARE(row.size(), 72);
        for (int column = 0; column < 8; ++column) {
            const QString cell = row.mid(9 * column, 9);
            QVERIFY2(cell.endsWith(u' '), qPrintable(row));
            // Inside its cell a value must be one unbroken word; a blank within it would mean that
            // it had slid over a column edge. Only the byte numbers contain a blank of their own.
            QVERIFY2(!cell.trimmed().contains(u' ') || cell.trimmed().startsWith(u"byte"), qPrintable(row));
        }
    }
    const QString header = previewRow(preview, "headerRow");
    QCOMPARE(header.indexOf(u"MSB"), 2);
    // The three letters of LSB and two blanks end the header, mirroring the two blanks before MSB.
    QCOMPARE(header.lastIndexOf(u"LSB") + 3 + 2, header.size());
    // Equal character counts line up on screen only if all four labels use the same fixed-width
    // font.
    for (const char* name : {"headerRow", "bitRow", "byteNumberRow", "byteValueRow"})
        QCOMPARE(preview.findChild<QLabel*>(QString::fromLatin1(name))->font(), AppFonts::fixedFont);
}

// The Q_OBJECT class is defined in this source file, so the .moc include that follows must stay
// for the test to link.
VARNIX_TEST_MAIN(TestCanEditors)
#include "tst_caneditors.moc"
