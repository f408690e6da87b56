/*
 * Keeps two fixed tables, one from service byte to name and one from response code to text, each
 * as a static map inside the function that hands it out. The two text lookups go through those
 * functions, so the first call builds a map and later calls share it. A key without an entry gives
 * the caller's default text and leaves the table unchanged.
 */
#include "can/ObdServiceNameTable.h"

// Keys are service bytes as sent in a request. A positive answer must have 0x40 taken off first:
// 0x62 has no entry here, while 0x22 gives "Read Data By Identifier". The rejected service in a
// negative response is already in request form and is looked up as it stands.
const QMap<int, QString>& ObdServiceNameTable::serviceNames()
{
    // Keys 0x01 to 0x0A are OBD-II modes, the others UDS service identifiers.
    static const QMap<int, QString> names{
        {0x01, QStringLiteral("Show current data")},
        {0x02, QStringLiteral("Show freeze frame data")},
        {0x03, QStringLiteral("Show stored Diagnostic Trouble Codes")},
        {0x04, QStringLiteral("Clear Diagnostic Trouble Codes")},
        {0x05, QStringLiteral("Test results, oxygen sensor monitoring")},
        {0x06, QStringLiteral("Test results, other system monitoring")},
        {0x07, QStringLiteral("Show pending Diagnostic Trouble Codes")},
        {0x08, QStringLiteral("Control operation of on-board component/system")},
        {0x09, QStringLiteral("Request vehicle information")},
        {0x0A, QStringLiteral("Permanent Diagnostic Trouble Codes")},
        {0x10, QStringLiteral("Diagnostic Session Control")},
        {0x11, QStringLiteral("ECU Reset")},
        {0x14, QStringLiteral("Clear Diagnostic Information")},
        {0x19, QStringLiteral("Read DTC Information")},
        {0x22, QStringLiteral("Read Data By Identifier")},
        {0x23, QStringLiteral("Read Memory By Address")},
        {0x24, QStringLiteral("Read Scaling Data By Identifier")},
        {0x27, QStringLiteral("Security Access")},
        {0x28, QStringLiteral("Communication Control")},
        {0x29, QStringLiteral("Authentication")},
        {0x2A, QStringLiteral("Read Data By Identifier Periodic")},
        {0x2C, QStringLiteral("Dynamically Define Data Identifier")},
        {0x2E, QStringLiteral("Write Data By Identifier")},
        {0x2F, QStringLiteral("Input Output Control By Identifier")},
        {0x31, QStringLiteral("Routine Control")},
        {0x34, QStringLiteral("Request Download")},
        {0x35, QStringLiteral("Request Upload")},
        {0x36, QStringLiteral("Transfer Data")},
        {0x37, QStringLiteral("Request Transfer Exit")},
        {0x38, QStringLiteral("Request File Transfer")},
        {0x3D, QStringLiteral("Write Memory By Address")},
        {0x3E, QStringLiteral("Tester Present")},
        {0x83, QStringLiteral("Access Timing Parameters")},
        {0x84, QStringLiteral("Secured Data Transmission")},
        {0x85, QStringLiteral("Control DTC Settings")},
        {0x86, QStringLiteral("Response On Event")},
        {0x87, QStringLiteral("Link Control")},
    };
    // The reference stays valid until static objects are destroyed at program exit; being const,
    // it keeps callers from changing the shared table.
    return names;
}

// Keys are the byte after the rejected service in a 7F message: 7F 10 78 looks up 0x78, "Neg
// Response - Response Pending". This table is separate from the services because the numbers
// overlap: 0x22 is a service there and "Conditions Not Correct" here.
const QMap<int, QString>& ObdServiceNameTable::responseNames()
{
    // QMap inserts the list in order, so if a key is listed twice the later text silently replaces
    // the earlier one. Check for an existing key before adding a line.
    static const QMap<int, QString> names{
        {0x04, QStringLiteral("Negative Response")},
        {0x0A, QStringLiteral("Positive Response")},
        {0x10, QStringLiteral("Neg Response - General Reject")},
        {0x11, QStringLiteral("Neg Response - Service Not Supported")},
        {0x12, QStringLiteral("Neg Response - SubFunction Not Supported")},
        {0x13, QStringLiteral("Neg Response - Incorrect Message Length Or Invalid Format")},
        {0x21, QStringLiteral("Neg Response - Busy Repeat Request")},
        {0x22, QStringLiteral("Neg Response - Conditions Not Correct")},
        {0x24, QStringLiteral("Neg Response - Request Sequence Error")},
        {0x31, QStringLiteral("Neg Response - Request Out Of Range")},
        {0x33, QStringLiteral("Neg Response - Security Access Denied")},
        {0x35, QStringLiteral("Neg Response - Invalid Key")},
        {0x36, QStringLiteral("Neg Response - Exceed Number Of Attempts")},
        {0x37, QStringLiteral("Neg Response - Required Time Delay Not Expired")},
        {0x70, QStringLiteral("Neg Response - Upload Download NotAccepted")},
        {0x71, QStringLiteral("Neg Response - Transfer Data Suspended")},
        {0x72, QStringLiteral("Neg Response - General Programming Failure")},
        {0x73, QStringLiteral("Neg Response - Wrong Block Sequence Counter")},
        {0x78, QStringLiteral("Neg Response - Response Pending")},
        {0x7E, QStringLiteral("Neg Response - SubFunction Not Supported In Active Session")},
        {0x7F, QStringLiteral("Neg Response - Service Not Supported In Active Session")},
        {0x81, QStringLiteral("Neg Response - Rpm Too High")},
        {0x82, QStringLiteral("Neg Response - Rpm Too Low")},
        {0x83, QStringLiteral("Neg Response - Engine Is Running")},
        {0x84, QStringLiteral("Neg Response - Engine Is Not Running")},
        {0x85, QStringLiteral("Neg Response - Engine RunTime TooLow")},
        {0x86, QStringLiteral("Neg Response - Temperature Too High")},
        {0x87, QStringLiteral("Neg Response - Temperature Too Low")},
        {0x88, QStringLiteral("Neg Response - Vehicle Speed Too High")},
        {0x89, QStringLiteral("Neg Response - Vehicle Speed Too Low")},
        {0x8A, QStringLiteral("Neg Response - Throttle/Pedal Too High")},
        {0x8B, QStringLiteral("Neg Response - Throttle/Pedal Too Low")},
        {0x8C, QStringLiteral("Neg Response - Transmission Range In Neutral")},
        {0x8D, QStringLiteral("Neg Response - Transmission Range In Gear")},
        {0x8F, QStringLiteral("Neg Response - Brake Switch(es)NotClosed (Brake Pedal not pressed or not applied)")},
        {0x90, QStringLiteral("Neg Response - Shifter Lever Not In Park")},
        {0x91, QStringLiteral("Neg Response - Torque Converter Clutch Locked")},
        {0x92, QStringLiteral("Neg Response - Voltage Too High")},
        {0x93, QStringLiteral("Neg Response - voltageTooLow")},
    };
    return names;
}

QString ObdServiceNameTable::serviceName(int key, const QString& defaultText)
{
    // The key must be the byte's unsigned value: 0x85 read through a signed char becomes -123 and
    // finds nothing. The analyser converts with quint8 for this reason.
    return serviceNames().value(key, defaultText);
}

QString ObdServiceNameTable::responseName(int key, const QString& defaultText)
{
    // Codes not listed, such as 0x23, return defaultText, so the caller decides how an unknown
    // code reads; the analyser passes "unknown".
    return responseNames().value(key, defaultText);
}
