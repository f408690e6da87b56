/*
 * Turns raw CAN frames into readable diagnostic entries and gathers the answers to service 0x22
 * requests. A frame of the chosen interface first goes to detectService22Data, which has its own
 * reassembler and request state, and then through identifier matching and the traffic reassembler,
 * which build one entry. Entries go to a bounded list and the log stream at once, while a
 * single-shot timer redraws the view from the list. The detected data is kept apart in a map and
 * shown in a second view.
 */
#include "can/OBDAnalyzer.h"

#include "can/ObdServiceNameTable.h"

#include <QDateTime>
#include <QDir>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// Limit for the list behind the view only; entries dropped from it stay in the log file.
constexpr int maximumEntries = 1000;

QString serviceName(int key)
{
    return ObdServiceNameTable::serviceName(key, QStringLiteral("unknown"));
}

QString responseName(int key)
{
    return ObdServiceNameTable::responseName(key, QStringLiteral("unknown"));
}

// Matches 0x18DAxxF1, where xx is the ECU addressed and F1 the tester: 0x18DA10F1 is a request to
// ECU 0x10.
bool isPhysicalRequest29(quint32 id)
{
    return (id >> 16) == 0x18DA && (id & 0xFF) == 0xF1;
}

// Matches 0x18DAF1xx, the same addresses swapped, so the ECU is now the low byte: 0x18DAF110 comes
// from ECU 0x10.
bool isResponse29(quint32 id)
{
    return (id & 0x1FFFFF00) == 0x18DAF100;
}

// "%02X " of each byte value; formatting per byte dominated the cost of a frame.
const QString& hexByte(unsigned char byte)
{
    static const QList<QString> texts = [] {
        QList<QString> list;
        for (int value = 0; value < 256; ++value)
            list.append(QString::asprintf("%02X ", unsigned(value)));
        return list;
    }();
    return texts.at(byte);
}

// Each byte takes three characters, trailing space included. A start beyond the end gives an empty
// text, with the reserve clamped to 0.
QString hexBytes(const QByteArray& bytes, int from)
{
    QString text;
    text.reserve(3 * qMax<qsizetype>(0, bytes.size() - from));
    for (qsizetype i = from; i < bytes.size(); ++i)
        text += hexByte(quint8(bytes.at(i)));
    return text;
}

} // namespace

OBDAnalyzer::OBDAnalyzer(QWidget* parent, int canChannel_)
    : QDialog(parent)
    , canChannel(canChannel_)
    , refreshTimer(new QTimer(this))
    , logFile(new QFile(this))
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_hh-mm-ss"));
    // The day log's folder; it is not created here.
    logFile->setFileName(
        QDir::home().filePath(QStringLiteral(".varnix/log/CAN_OBD_Analyze_") + stamp + QStringLiteral(".txt")));
    // If opening fails the stream gets no device, and appendLine skips the log because the file is
    // not open.
    if (logFile->open(QIODevice::WriteOnly | QIODevice::Append)) {
        logStream.setDevice(logFile);
        logStream << "CAN OBD Analyzer log start " << stamp << "\n";
    }

    auto* layout = new QVBoxLayout(this);
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    logView = new QPlainTextEdit(this);
    logView->setReadOnly(true);
    logView->setFont(fixed);
    layout->addWidget(logView);
    layout->addWidget(new QLabel(tr("Detected service 22 data"), this));
    detectedView = new QPlainTextEdit(this);
    detectedView->setReadOnly(true);
    detectedView->setFont(fixed);
    layout->addWidget(detectedView);
    auto* clearButton = new QPushButton(tr("Clear"), this);
    connect(clearButton, &QPushButton::clicked, this, &OBDAnalyzer::slot_clear);
    layout->addWidget(clearButton);
    generateButton = new QPushButton(tr("Generate UDS channels"), this);
    // Turning detected data into channels is not part of this edition.
    generateButton->setEnabled(false);
    connect(generateButton, &QPushButton::clicked, this, &OBDAnalyzer::slot_generateUDSChannels);
    layout->addWidget(generateButton);

    refreshTimer->setInterval(100);
    refreshTimer->setSingleShot(true);
    connect(refreshTimer, &QTimer::timeout, this, &OBDAnalyzer::slot_refreshDisplay);

    setWindowTitle(tr("OBD / UDS Analyzer"));
    resize(800, 600);
}

OBDAnalyzer::~OBDAnalyzer()
{
    // The stream has a buffer of its own, so it is flushed while the file is still open.
    logStream.flush();
    logFile->close();
}

void OBDAnalyzer::slot_newCanFrameBatch(const QList<canFrame_t>& frames)
{
    for (const canFrame_t& frame : frames)
        processFrame(frame);
}

void OBDAnalyzer::processFrame(const canFrame_t& frame)
{
    if (int(frame.canChannelAndId >> 31) != canChannel)
        return;
    const quint32 id = frame.canChannelAndId & 0x1FFFFFFF;
    unsigned char payload[8];
    // The first payload byte is in the top eight bits: 0x0322F19000000000 becomes 03 22 F1 90 00
    // 00 00 00.
    for (int i = 0; i < 8; ++i)
        payload[i] = (unsigned char)((frame.canData >> (56 - 8 * i)) & 0xFF);

    // Runs before the identifier filter below because it accepts requests from the whole range
    // 0x700 to 0x7FF; 0x710, for instance, gets no entry but can still be remembered as a request.
    detectService22Data(id, payload);

    QString raw;
    raw.reserve(24);
    for (unsigned char byte : payload)
        raw += hexByte(byte);

    QString entry;
    bool request = true;
    // With 11-bit identifiers, ECUs 0 to 7 are addressed at 0x7E0 to 0x7E7 and answer eight
    // higher, so 0x7EA is a response from ECU 2.
    if (id == 0x7DF) {
        entry = QString::asprintf("\nBroadcast request %02X ", id) + raw + QStringLiteral("\nECU ID: Broadcast");
    } else if (id >= 0x7E0 && id <= 0x7E7) {
        entry = QString::asprintf("\nRequest %02X ", id) + raw + QStringLiteral("\nECU ID: ")
            + QString::number(id - 0x7E0);
    } else if (id >= 0x7E8 && id <= 0x7EF) {
        request = false;
        entry = QString::asprintf("\nResponse %02X ", id) + raw + QStringLiteral("\nECU ID: ")
            + QString::number(id - 0x7E8);
    } else if (id == 0x18DB33F1) {
        entry = QString::asprintf("\nBroadcast request %08X ", id) + raw + QStringLiteral("\nECU ID: Broadcast");
    } else if (isPhysicalRequest29(id)) {
        entry = QString::asprintf("\nRequest %08X ", id) + raw + QStringLiteral("\nECU ID: ")
            + QString::number((id >> 8) & 0xFF);
    } else if (isResponse29(id)) {
        request = false;
        entry = QString::asprintf("\nResponse %08X ", id) + raw + QStringLiteral("\nECU ID: ")
            + QString::number(id & 0xFF);
    } else {
        return;
    }

    // A frame that does not complete a message still gets its entry, with the identifier and raw
    // bytes alone.
    if (trafficReassembler.addFrame(payload) && !trafficReassembler.message.isEmpty()) {
        const QByteArray& m = trafficReassembler.message;
        const int n = int(m.size());
        auto at = [&m](int i) { return int(quint8(m.at(i))); };
        if (request) {
            const int s = at(0);
            entry += QString::asprintf("\nService: %02X ", unsigned(s)) + serviceName(s);
            // The message is not empty, so n != 1 means at least two bytes and at(1) is valid.
            if (s == 0x01 && n != 1)
                entry += QString::asprintf("\nPID: %02X", unsigned(at(1)));
            else if (s == 0x22 && n >= 3)
                entry += QString::asprintf("\nPID: %04X", unsigned(at(1) * 256 + at(2)));
        } else if (at(0) == 0x7F) {
            entry += QStringLiteral("\nNegative response");
            // The bytes are 7F, the rejected service, then the reason: 7F 22 31 prints "Read Data
            // By Identifier" and "Neg Response - Request Out Of Range".
            if (n > 2)
                entry += QStringLiteral("\nRejected service: ") + serviceName(at(1)) + QStringLiteral("\nReason: ")
                    + responseName(at(2));
        } else if (at(0) < 0x40) {
            // No service answers below 0x40: name the byte itself.
            entry += QString::asprintf("\nService: %02X", unsigned(at(0))) + QStringLiteral(" unknown");
        } else {
            // A positive response carries the service plus 0x40, so 0x62 answers 0x22. In 62 F1 90
            // 41 the identifier is F190 and the data starts at index 3; after 0x41 the PID is one
            // byte and the data starts at index 2.
            const int s = at(0) - 0x40;
            entry += QString::asprintf("\nService: %02X ", unsigned(s)) + serviceName(s);
            if (at(0) == 0x41 && n != 1)
                entry
                    += QString::asprintf("\nPID: %02X", unsigned(at(1))) + QStringLiteral("\nDATA: ") + hexBytes(m, 2);
            else if (at(0) == 0x62 && n > 2)
                entry += QString::asprintf("\nPID: %04X", unsigned(at(1) * 256 + at(2))) + QStringLiteral("\nDATA: ")
                    + hexBytes(m, 3);
        }
    }
    appendLine(entry);
}

void OBDAnalyzer::detectService22Data(quint32 id, const unsigned char* payload)
{
    // Tested before the request check because 0x7E8 to 0x7EF also lie within 0x700 to 0x7FF and
    // would otherwise be stored as requests. An answer is eight above the request, in the ECU
    // range after a 0x7DF broadcast, or 0x18DAF1xx after a 29-bit request.
    const bool answer = id == lastRequestId + 8 || (lastRequestId == 0x7DF && id >= 0x7E8 && id <= 0x7EF)
        || ((lastRequestId == 0x18DB33F1 || isPhysicalRequest29(lastRequestId)) && isResponse29(id));
    if (!answer) {
        const bool requestId = id == 0x18DB33F1 || (id >= 0x700 && id <= 0x7FF) || isPhysicalRequest29(id);
        // Only single and first frames start a request; the tester's flow control does not.
        if (requestId && (payload[0] >> 4) <= 1) {
            lastRequestId = id;
            // In the single frame 03 22 F1 90 the data identifier is at index 2 and 3. QByteArray
            // copies the bytes, which matters because payload is the caller's local array.
            lastRequestDid = QByteArray(reinterpret_cast<const char*>(payload + 2), 2);
        }
        return;
    }
    if (!didReassembler.addFrame(payload))
        return;
    const QByteArray& m = didReassembler.message;
    const int n = int(m.size());
    // The length test comes first so that the at() calls stay in range. An answer needs 62, the
    // requested identifier and at least one data byte.
    if (n < 4 || lastRequestDid.size() != 2 || quint8(m.at(0)) != 0x62 || m.at(1) != lastRequestDid.at(0)
        || m.at(2) != lastRequestDid.at(1))
        return;
    const unsigned first = quint8(lastRequestDid.at(0));
    const unsigned second = quint8(lastRequestDid.at(1));
    const QString key = QString::asprintf("%X 22%02X%02X", lastRequestId, first, second);
    // The first answer for a key such as "7E0 22F190" is kept; later ones are ignored until
    // slot_clear empties the map.
    if (detectedData.contains(key))
        return;
    DetectedDataIdentifier found;
    found.header = QString::asprintf("%X", lastRequestId);
    found.command = QString::asprintf("22%02X%02X", first, second);
    found.data = hexBytes(m, 3);
    found.dataLength = n - 3;
    detectedData.insert(key, found);
    updateDetectedView();
}

void OBDAnalyzer::appendLine(const QString& entry)
{
    lines.append(entry);
    if (lines.size() > maximumEntries)
        lines.removeFirst();
    // A running timer is left alone: restarting it would put off the redraw for as long as entries
    // keep arriving. A burst thus costs one redraw per interval.
    if (!refreshTimer->isActive())
        refreshTimer->start();
    if (logFile->isOpen())
        logStream << entry << "\n";
}

void OBDAnalyzer::slot_refreshDisplay()
{
    QScrollBar* bar = logView->verticalScrollBar();
    // Must be read before setPlainText, which resets the scroll position. The view follows new
    // entries only if it was already at the end.
    const bool atEnd = bar->value() == bar->maximum();
    logView->setPlainText(lines.join(QLatin1Char('\n')));
    if (atEnd)
        bar->setValue(bar->maximum());
}

void OBDAnalyzer::slot_clear()
{
    lines.clear();
    // Redraws at once instead of waiting for the timer. The log file and the remembered request
    // are not touched.
    slot_refreshDisplay();
    detectedData.clear();
    updateDetectedView();
}

void OBDAnalyzer::slot_generateUDSChannels() { }

void OBDAnalyzer::updateDetectedView()
{
    QString text;
    // QMap iterates in key order, so the rows are sorted by the text of request and data
    // identifier, not by arrival.
    for (auto it = detectedData.cbegin(); it != detectedData.cend(); ++it)
        text += it->header + QLatin1Char(' ') + it->command + QStringLiteral(" : ") + it->data + QLatin1Char('\n');
    detectedView->setPlainText(text);
}
