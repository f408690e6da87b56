/*
 * Checks the table-driven CRC routines against a slow bitwise one written here for reference. The
 * general routine takes the index of the last byte, not a length, so one call covers 1 to 256
 * bytes. The five-byte variant must agree with both.
 */
#include "TestMain.h"

#include "lib/Crc8.h"

#include <QByteArray>
#include <QtTest>

namespace {

// CRC-8 with polynomial 0x1D, MSB first, bit by bit.
quint8 bitwiseCrc8(const QByteArray& data)
{
    // Starts at 0 and has no final inversion, so zero bytes alone give 0. For the byte 0x01, seven
    // shifts lead to 0x80; the eighth shifts that bit out and leaves 0x1D, the value in the "one
    // byte" row.
    quint8 crc = 0;
    for (char c : data) {
        crc ^= quint8(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80) ? quint8((crc << 1) ^ 0x1D) : quint8(crc << 1);
    }
    return crc;
}

// The pointer is valid only while the byte array lives and stays unmodified.
const quint8* bytes(const QByteArray& data)
{
    return reinterpret_cast<const quint8*>(data.constData());
}

} // namespace

class TestCrc8 : public QObject
{
    Q_OBJECT

private slots:
    void knownValues_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("lastIndex");
        QTest::addColumn<int>("crc");
        QTest::newRow("digits") << QByteArray("123456789") << 8 << 0x37;
        QTest::newRow("one byte") << QByteArray::fromHex("01") << 0 << 0x1D;
        // The index names the last byte read: the rest of the buffer is ignored.
        QTest::newRow("prefix of digits") << QByteArray("123456789") << 0 << int(bitwiseCrc8("1"));
    }

    void knownValues()
    {
        QFETCH(QByteArray, data);
        QFETCH(int, lastIndex);
        QFETCH(int, crc);
        QCOMPARE(int(crc8(bytes(data), quint8(lastIndex))), crc);
    }

    // Each single byte gives its table entry; the table starts as the reference says.
    void tableMatchesBitwiseRoutine()
    {
        const QList<int> start{0x00, 0x1D, 0x3A, 0x27, 0x74, 0x69, 0x4E, 0x53};
        for (int value = 0; value < 256; ++value) {
            const QByteArray one(1, char(value));
            const int crc = crc8(bytes(one), 0);
            QCOMPARE(crc, int(bitwiseCrc8(one)));
            if (value < start.size())
                QCOMPARE(crc, start.at(value));
        }
    }

    // Last index 255 covers exactly 256 bytes and stops: the 257th would change the result.
    void fullLengthStopsAtLastIndex()
    {
        QByteArray buffer(257, '\0');
        // The pattern varies the bytes and makes the 257th one 256 * 37 + 11 = 9483, which is 11
        // in the low eight bits.
        for (int i = 0; i < buffer.size(); ++i)
            buffer[i] = char((i * 37 + 11) & 0xFF);
        const QByteArray first256 = buffer.left(256);
        // Proves first that the extra byte matters; otherwise reading one too many would go
        // unnoticed.
        QVERIFY(bitwiseCrc8(first256) != bitwiseCrc8(buffer));
        // 255 is the largest quint8, so a loop running a quint8 counter while it is <= 255 would
        // never end.
        QCOMPARE(int(crc8(bytes(buffer), 255)), int(bitwiseCrc8(first256)));
    }

    void fiveBytes_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("zeros") << QByteArray(5, '\0');
        QTest::newRow("digits") << QByteArray("12345");
        QTest::newRow("high bytes") << QByteArray::fromHex("ff80017fe3");
    }

    void fiveBytes()
    {
        QFETCH(QByteArray, data);
        QCOMPARE(int(crc8Of5(bytes(data))), int(bitwiseCrc8(data)));
        // Last index 4 means five bytes.
        QCOMPARE(int(crc8Of5(bytes(data))), int(crc8(bytes(data), 4)));
    }

    void fiveZerosGiveZero() { QCOMPARE(int(crc8Of5(bytes(QByteArray(5, '\0')))), 0); }
};

VARNIX_TEST_MAIN(TestCrc8)
#include "tst_crc8.moc"
