/*
 * Data-driven checks of which texts the hexadecimal input validator accepts, refuses or holds as
 * unfinished, and of the conversion from digit text to an unsigned 64-bit number. Qt Test runs
 * each _data slot and then calls the slot without that suffix once per row, so a column must be
 * added and fetched under the same name and type. Each row builds its own validator, so rows don't
 * depend on one another.
 */
#include "TestMain.h"
#include "lib/validators/HexNumberValidator.h"
#include "lib/validators/UnsignedText.h"

#include <QtTest>

class TestHexNumberValidator : public QObject
{
    Q_OBJECT

private slots:
    void validate_data();
    void validate();
    void toNumber_data();
    void toNumber();
};

// Lets validator states travel in a data column. The macro must stand at global scope, ahead of
// the first addColumn() with this type.
Q_DECLARE_METATYPE(QValidator::State)

void TestHexNumberValidator::validate_data()
{
    QTest::addColumn<quint64>("maximum"); // 0 keeps the constructor's maximum
    QTest::addColumn<QString>("text");
    QTest::addColumn<QValidator::State>("state");

    const auto ok = QValidator::Acceptable;
    const auto partial = QValidator::Intermediate;
    const auto bad = QValidator::Invalid;
    // Typed as quint64 on purpose: a bare 0xFF would stream into the row as an int and not match
    // the column's type.
    const quint64 byte = 0xFF;
    const quint64 word = 0xFFFF;
    const quint64 mask = 0xFFFFFFFFu;
    const quint64 id = 0x1FFFFFFF;

    QTest::newRow("byte FF") << byte << "FF" << ok;
    QTest::newRow("byte 1") << byte << "1" << ok;
    QTest::newRow("byte lower case") << byte << "ff" << ok;
    QTest::newRow("byte mixed case") << byte << "aB" << ok;
    QTest::newRow("byte three digits") << byte << "100" << bad;
    QTest::newRow("byte leading zero") << byte << "0F" << ok;
    // The value 15 is within the maximum, yet the text is refused: it has three digits where 0xFF
    // has two.
    QTest::newRow("byte leading zeros") << byte << "00F" << bad;
    // Zero is not an acceptable number, but refusing it outright would stop the user from typing
    // "0F".
    QTest::newRow("byte zero") << byte << "0" << partial;
    QTest::newRow("byte zeros") << byte << "00" << partial;
    QTest::newRow("byte empty") << byte << "" << partial;
    QTest::newRow("byte not a digit") << byte << "G1" << bad;
    QTest::newRow("byte blank") << byte << " F" << bad;
    QTest::newRow("byte plus sign") << byte << "+F" << bad;
    QTest::newRow("byte minus sign") << byte << "-1" << bad;
    // Four characters fit the four digits of 0xFFFF, so it is the x that gets this refused, not
    // the length.
    QTest::newRow("word 0x prefix") << word << "0x1F" << bad;
    QTest::newRow("word 0X prefix") << word << "0XF" << bad;
    QTest::newRow("word FFFF") << word << "FFFF" << ok;
    QTest::newRow("word five digits") << word << "10000" << bad;
    QTest::newRow("non-ASCII digit") << word << QString::fromUtf8("\xd9\xa1") << bad; // Arabic-Indic one
    QTest::newRow("mask eight F") << mask << "FFFFFFFF" << ok;
    QTest::newRow("mask nine digits") << mask << "1FFFFFFFF" << bad;
    QTest::newRow("id at maximum") << id << "1FFFFFFF" << ok;
    // Eight digits, as many as 0x1FFFFFFF has, so this one must be refused by value.
    QTest::newRow("id above maximum") << id << "20000000" << bad;
    QTest::newRow("maximum 1") << quint64(1) << "1" << ok;
    QTest::newRow("maximum 1, 2") << quint64(1) << "2" << bad;
    QTest::newRow("maximum 0x10, 10") << quint64(0x10) << "10" << ok;
    QTest::newRow("maximum 0x10, 11") << quint64(0x10) << "11" << bad;
    QTest::newRow("default sixteen F") << quint64(0) << "FFFFFFFFFFFFFFFF" << ok;
    QTest::newRow("default sixteen digits") << quint64(0) << "123456789ABCDEF0" << ok;
    // This is 2^64, one more than 64 bits can hold.
    QTest::newRow("default seventeen digits") << quint64(0) << "10000000000000000" << bad;
    QTest::newRow("default sixteen zeros") << quint64(0) << "0000000000000000" << partial;
}

void TestHexNumberValidator::validate()
{
    QFETCH(quint64, maximum);
    QFETCH(QString, text);
    QFETCH(QValidator::State, state);

    HexNumberValidator validator;
    QCOMPARE(validator.maximum, ~quint64(0));
    if (maximum)
        validator.maximum = maximum;
    QString input = text;
    // The cursor sits at the end, as after typing. validate() takes text and cursor by reference,
    // and the comparisons below make sure that it changes neither.
    int pos = int(text.size());
    QCOMPARE(validator.validate(input, pos), state);
    QCOMPARE(input, text);
    QCOMPARE(pos, int(text.size()));
}

// What the editors read from a text: plain digits only, 0 for anything else.
void TestHexNumberValidator::toNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("base");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<quint64>("value");

    QTest::newRow("hex") << "1f" << 16 << true << quint64(31);
    QTest::newRow("hex largest") << "FFFFFFFFFFFFFFFF" << 16 << true << ~quint64(0);
    QTest::newRow("hex too large") << "10000000000000000" << 16 << false << quint64(0);
    QTest::newRow("hex prefix") << "0x1F" << 16 << false << quint64(0);
    QTest::newRow("decimal") << "4096" << 10 << true << quint64(4096);
    QTest::newRow("decimal refuses hex digit") << "1A" << 10 << false << quint64(0);
    QTest::newRow("decimal largest") << "18446744073709551615" << 10 << true << ~quint64(0);
    // One above the largest 64-bit value in the row before; it must be reported as a failure and
    // not wrap round to a small number.
    QTest::newRow("decimal too large") << "18446744073709551616" << 10 << false << quint64(0);
    QTest::newRow("empty") << "" << 16 << false << quint64(0);
}

void TestHexNumberValidator::toNumber()
{
    QFETCH(QString, text);
    QFETCH(int, base);
    QFETCH(bool, ok);
    QFETCH(quint64, value);

    // Starts as the opposite of the expected flag, so a conversion that never writes it fails the
    // row.
    bool converted = !ok;
    QCOMPARE(UnsignedText::toNumber(text, base, &converted), value);
    QCOMPARE(converted, ok);
}

VARNIX_TEST_MAIN(TestHexNumberValidator)
#include "tst_hexnumbervalidator.moc"
