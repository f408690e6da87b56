#pragma once
// Shows the OBD-II and UDS diagnostic traffic of one CAN interface as text,
// one entry per frame and the decoded message once it is complete, appends
// every entry to a log file, and collects the answers to service-0x22 requests.

#include "can/DetectedDataIdentifier.h"
#include "lib/can/IsoTpReassembler.h"
#include "runs/RunFrameRecords.h"

#include <QByteArray>
#include <QDialog>
#include <QFile>
#include <QList>
#include <QMap>
#include <QStringList>
#include <QTextStream>
#include <QTimer>

class QPlainTextEdit;
class QPushButton;

class OBDAnalyzer : public QDialog
{
    Q_OBJECT
public:
    OBDAnalyzer(QWidget* parent, int canChannel);
    ~OBDAnalyzer() override;

    const QStringList& entries() const { return lines; }
    const QMap<QString, DetectedDataIdentifier>& detected() const { return detectedData; }
    QString logFileName() const { return logFile->fileName(); }

public slots:
    void slot_newCanFrameBatch(const QList<canFrame_t>& frames);
    void slot_refreshDisplay();
    void slot_clear();
    // Turning detected data into channels is not part of this edition.
    void slot_generateUDSChannels();

private:
    void processFrame(const canFrame_t& frame);
    void detectService22Data(quint32 id, const unsigned char* payload);
    void appendLine(const QString& entry);
    void updateDetectedView();

    const int canChannel;
    QTimer* refreshTimer;
    QFile* logFile;
    QTextStream logStream;
    QPlainTextEdit* logView = nullptr;
    QStringList lines;
    IsoTpReassembler trafficReassembler;
    QPlainTextEdit* detectedView = nullptr;
    quint32 lastRequestId = 0;
    QByteArray lastRequestDid;
    IsoTpReassembler didReassembler;
    QMap<QString, DetectedDataIdentifier> detectedData;
    QPushButton* generateButton = nullptr;
};
