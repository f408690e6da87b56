#pragma once
// One value exchanged with a Modbus slave: a reading (codes 1 to 4) that becomes
// this channel's value, or a write (codes 5 and 6) of its operand. It builds
// the request frames and checks and decodes the answers; its interface owns it
// and does the talking.

#include "channels/RunChannel.h"

#include <QByteArray>
#include <QString>

class Argument;
class QDomElement;
class Unit;

class ModbusFunction : public RunChannel
{
    Q_OBJECT
public:
    // The type value of a Modbus TCP link; any other is RTU.
    static constexpr int TcpLink = 1;

    ModbusFunction();
    // Settings and setup of other, nothing of its state.
    ModbusFunction(const ModbusFunction& other);
    ~ModbusFunction() override;

    bool testMode = false;
    double lastWrittenValue;
    qint16 writtenRawValue = 0;
    // The 16 bits the last write request carried: the register value, or for a
    // coil the standard's FF 00 (on) or 00 00 (off). The slave echoes them.
    quint16 writtenWireValue = 0;
    int slaveId = 1;
    int functionCode = 6;
    int address = 1;
    double responseWaitTime = 0.1; // s
    const Unit* inputUnit = nullptr;
    Argument* argument = nullptr; // owned child
    const Unit* outputUnit = nullptr;
    int dataSize = 2;
    int dataType = 0;   // 0 unsigned, 1 signed, 2 floating point
    int endianness = 0; // 0 big-endian, 1 bytes of each word swapped, 2 words reversed, 3 little-endian
    double multiplier = 1.0;
    double divider = 1.0;
    double offset = 0.0;

    QString name() const override;
    void setName(const QString& name) override;
    void parseDomElement(const QDomElement& element) override;
    void parseDomElement(const QDomElement& element, bool analysisMode) override;
    void writeDomElement(QDomElement& element) const override;
    // Test mode never outlives an edit or a return to the table.
    void addedToTable() override;

    void copy(const ModbusFunction& other);
    void setTestMode(bool on) { testMode = on; }

    // The whole frame of the next request; a TCP request advances counter first.
    QByteArray buildRequest(int linkType, quint16& transactionCounter);
    // Checks and decodes an answer (framing bytes are removed from it); a good
    // value is stored with requestTime. The value is NaN or the decoded one.
    double parseResponse(int linkType, quint16 expectedTransactionId, QByteArray& answer, qint64 requestTime, bool* ok);
    // The length of an RTU answer to this function (CRC included) that begins
    // like `answer` (an exception answer is shorter); 0 for a code of none of ours.
    qsizetype rtuAnswerLength(const QByteArray& answer) const;
    // The raw number of dataSize register bytes in the function's byte order.
    double decodeRegisters(const QByteArray& bytes) const;
    // The wait for the answer in ms.
    int responseWaitMs() const;
    static QString exceptionText(int code);

signals:
    void signal_responseString(QString& response);
    void signal_responseInterpretation(QString& interpretation);

private:
    qint16 valueToWrite();
};
