#pragma once
// Read-only view of the bytes exchanged with a serial device: one line per
// command sent and per reply, with time of day, direction, byte count, the
// reply's wait and the bytes with visible line ends. Keeps the latest 1000
// lines, redraws at most every 100 ms and holds a sent line back up to one
// second so that it stands right above its reply. Can copy every line into a
// file in ".varnix/log".

#include "devices/SerialCommDir.h"

#include <QByteArray>
#include <QPlainTextEdit>
#include <QStringList>
#include <QTime>
#include <functional>

class QFile;
class QTextStream;
class QTimer;

class SerialCommLog : public QPlainTextEdit
{
    Q_OBJECT
public:
    static constexpr int MaxLines = 1000;
    static constexpr int TxHoldMs = 1000;
    static constexpr int RefreshMs = 100;
    static constexpr int PrefixWidth = 28;

    explicit SerialCommLog(QWidget* parent = nullptr);
    ~SerialCommLog() override;

    // Starts copying every new line into ".varnix/log/<prefix>_<date-time>.txt"
    // in the home folder. The prefix is cleaned for a file name; false when the
    // file cannot be opened (nothing is written then).
    bool startFileLog(const QString& prefix);
    QString logFilePath() const;

    const QStringList& shownLines() const { return lines; }
    const QString& heldTxLine() const { return pendingTxLine; }

    // The time of day the lines carry; tests fix it. An empty function restores the clock.
    using Clock = std::function<QTime()>;
    static Clock setClock(Clock clock);

public slots:
    void slot_newData(SerialCommDir direction, const QByteArray& data, qint64 operationTime);
    void slot_clear();

private slots:
    void slot_txItemAddTimeout();
    void slot_refreshDisplay();

private:
    void addLine(const QString& line);

    QTimer* txHoldTimer = nullptr;
    QTimer* refreshTimer = nullptr;
    QFile* logFile = nullptr;
    QTextStream* logStream = nullptr;
    QString pendingTxLine;
    QStringList lines;
};
