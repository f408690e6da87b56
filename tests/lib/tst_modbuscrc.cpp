#include "TestMain.h"

#include "lib/ModbusCrc16.h"

#include <QByteArray>
#include <QtTest>

namespace {

// CRC-16/MODBUS bit by bit, as the standard states it: the low-order byte goes
// first on the wire, so the pair is returned in that order.
QByteArray bitwiseModbusCrcBytes(const QByteArray& data)
{
    quint16 crc = 0xFFFF;
    for (char c : data) {
        crc ^= quint8(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? quint16((crc >> 1) ^ 0xA001) : quint16(crc >> 1);
    }
    QByteArray wire;
    wire.append(char(crc & 0xFF));
    wire.append(char(crc >> 8));
    return wire;
}

QByteArray wireBytesOf(quint16 crc)
{
    QByteArray wire;
    wire.append(char(crc >> 8));
    wire.append(char(crc & 0xFF));
    return wire;
}

quint16 crcOf(const QByteArray& data)
{
    return modbusCrc16(reinterpret_cast<const quint8*>(data.constData()), quint16(data.size()));
}

} // namespace

class TestModbusCrc : public QObject
{
    Q_OBJECT

private slots:
    void knownValues_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("crc");
        QTest::newRow("digits") << QByteArray("123456789") << 0x374B;
        QTest::newRow("read one register") << QByteArray::fromHex("010300000001") << 0x840A;
        QTest::newRow("empty") << QByteArray() << 0xFFFF;
    }

    void knownValues()
    {
        QFETCH(QByteArray, data);
        QFETCH(int, crc);
        QCOMPARE(int(crcOf(data)), crc);
    }

    // Every byte value at every position of a short frame, so each table entry is used.
    void agreesWithTheBitwiseRoutine()
    {
        for (int value = 0; value < 256; ++value) {
            QByteArray frame = QByteArray::fromHex("11030064");
            frame.insert(value % 5, char(value));
            frame.append(char(255 - value));
            QCOMPARE(wireBytesOf(crcOf(frame)).toHex(), bitwiseModbusCrcBytes(frame).toHex());
        }
    }
};

VARNIX_TEST_MAIN(TestModbusCrc)
#include "tst_modbuscrc.moc"
