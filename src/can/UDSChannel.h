#pragma once
// A channel whose value comes from one periodic OBD/UDS request: the request
// bytes, header, start and stop commands, the equation over the answer bytes
// A..T with its unit, the request priority, the support bit and an optional
// vehicle-parameter override. Its key is "UDS_" and the name.
//
// Threads: a request worker calls reportStatus, reportHeader and
// evaluateAnswer on its own thread. The status and the live flag are atomics,
// so the worker's writes do not race the GUI; every row announcement and the
// `available` flag other code reads are handed to the GUI thread. The
// definition fields change only on the GUI thread, inside the table's
// beginItemsChange/endItemsChange.

#include "can/UDSParameters.h"
#include "can/UDSResponse.h"
#include "channels/RunChannel.h"
#include "tables/AbstractParameterEditorDialog.h"

#include <QByteArray>
#include <array>
#include <atomic>

class QDomElement;

class UDSChannel : public RunChannel
{
    Q_OBJECT
public:
    static constexpr int AnswerByteCount = 20;
    static constexpr quint32 KindFlag = 128;

    UDSChannel();
    // A fresh identifier, no status, no automatic header, not live; the definition copied.
    UDSChannel(const UDSChannel& source);
    ~UDSChannel() override;

    // The definition and the whole setup (key included); not the request state,
    // the value or the identifier.
    void copy(const UDSChannel& source);

    QString name() const override;
    void setName(const QString& name) override;
    void parseDomElement(const QDomElement& element) override;
    // analysisMode: the channel belongs to a run's table and takes back "uniqueId".
    void parseDomElement(const QDomElement& element, bool analysisMode) override;
    void writeDomElement(QDomElement& element) const override;
    AbstractParameterEditorDialog* editorDialog() override;
    void addedToTable() override { }
    void removedFromTable() override { }

    // True when the equation is faulty. Without an evaluator nothing is refused.
    bool checkEquation() const;

    // Worker side.
    void reportStatus(UDSResponse r);
    void reportHeader(const QByteArray& header);
    // The answer's data bytes as hexadecimal text, two digits per byte; the
    // value in SI, or NaN. Storing the value is the caller's.
    double evaluateAnswer(const QByteArray& answer);

    bool isLive() const { return live.load(); }
    // GUI thread (the table's reset).
    void setLive(bool value);

    // The equation over the bytes A..T, in the input unit; NaN while no
    // evaluator is built in.
    static double evaluateEquation(const QString& equation, const std::array<double, AnswerByteCount>& bytes);

    std::array<double, AnswerByteCount> answerBytes{};
    std::atomic<qint32> status{UDSResponse_Unknown};
    UDSParameters parameters;

public slots:
    void slot_setStatus(UDSResponse r);
    void slot_setHeader(QByteArray header);

signals:
    void signal_newHeaderFromObdThread(QByteArray header);
    void signal_newStatusFromObdThread(UDSResponse r);

private:
    void connectWorkerSignals();
    // Stores r when it differs and has the process-wide table repaint the row.
    void announceStatus(UDSResponse r);

    std::atomic<bool> live{false};
};
