#pragma once
// The raw frame records of one run: per dataset kind one list of records, its
// sampling type and its sampling frequency. RunFile::readFrames fills it.

#include "runs/RunFrameRecords.h"

#include <QList>

class RunFrames
{
public:
    RunFrames();

    // Empties every list (releasing its memory) and restores the nominal
    // sampling type and frequency of every kind.
    void clear();

    // Generic access by kind, for the reader: records, record size, raw storage.
    qsizetype count(int kind) const;
    static qsizetype recordSize(int kind);
    const void* rawData(int kind) const;
    // Resizes the list of a kind to `records` and returns its storage, left
    // uninitialised for the caller to fill whole (null for an unknown kind, for
    // no records, or when the allocation fails).
    void* resizeRaw(int kind, qsizetype records);
    // Total bytes held in all lists.
    qint64 totalBytes() const;

    int samplingType[Frame_COUNT];
    int samplingFrequency[Frame_COUNT];

    QList<freqFrame_t> freq[6]; // freq_1 .. freq_6
    QList<loadCellFrame_t> loadCell;
    QList<loadCellFrameV2_t> loadCellV2;
    QList<speedControllerOutFrame_t> accController;
    QList<speedControllerOutFrame_t> speedController;
    QList<torqueControllerOutFrame_t> torqueController;
    QList<ainControllerOutFrame_t> ainController;
    QList<speedControllerSPFrame_t> accControllerSP;
    QList<speedControllerSPFrame_t> speedControllerSP;
    QList<torqueControllerSPFrame_t> torqueControllerSP;
    QList<ainControllerSPFrame_t> ainControllerSP;
    QList<pidDetailsFrame_t> pidDetails;
    QList<pidDetailsFrameV2_t> pidDetailsV2;
    QList<ainFrame_t> ain;
    QList<ainFrame_t> ain_2;
    QList<hpAinFrame_t> hpAin;
    QList<ambientFrame_t> ambient;
    QList<obdFrame_t> obd;
    QList<canFrame_t> can;
    QList<channelFrame_t> channel;
    QList<qint16> audio[2]; // audio_1, audio_2: one sample per record
    QList<channelFrame_t> serialInputChannel;
    QList<channelFrame_t> modbus;
    QList<channelFrame_t> udsInputChannel;

private:
    template<typename F> auto visit(int kind, F&& f) const;
    template<typename F> auto visit(int kind, F&& f);
};
