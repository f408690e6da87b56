#pragma once
// The records of the "/frames" datasets of a run file, laid out in memory exactly
// as their HDF5 compound types (packed: some records put a 32-bit timestamp on an
// odd offset). Read whole into lists of these, with no per-record conversion.

#include <QMetaType>
#include <QtGlobal>

// Index of a frame dataset kind; also its place in RunFileFrameTable.
enum RunFrameKind : int {
    Frame_freq_1 = 0,
    Frame_freq_2,
    Frame_freq_3,
    Frame_freq_4,
    Frame_freq_5,
    Frame_freq_6,
    Frame_loadCell,
    Frame_loadCellV2,
    Frame_accController,
    Frame_speedController,
    Frame_torqueController,
    Frame_ainController,
    Frame_accControllerSP,
    Frame_speedControllerSP,
    Frame_torqueControllerSP,
    Frame_ainControllerSP,
    Frame_pidDetails,
    Frame_pidDetailsV2,
    Frame_ain,
    Frame_ain_2,
    Frame_hpAin,
    Frame_ambient,
    Frame_obd,
    Frame_can,
    Frame_channel,
    Frame_audio_1,
    Frame_audio_2,
    Frame_serialInputChannel,
    Frame_modbus,
    Frame_udsInputChannel,
    Frame_COUNT // 30
};

#pragma pack(push, 1)

struct freqFrame_t
{
    quint32 data[1];
};

struct loadCellFrame_t
{
    quint16 data[4];
};

struct loadCellFrameV2_t
{
    float data[4];
};

struct speedControllerOutFrame_t
{
    quint8 data[4];
};

struct torqueControllerOutFrame_t
{
    quint8 data[4];
};

struct ainControllerOutFrame_t
{
    quint8 data[6];
};

struct speedControllerSPFrame_t
{
    float data[4];
};

struct torqueControllerSPFrame_t
{
    float data[4];
};

struct ainControllerSPFrame_t
{
    float data[6];
};

struct pidDetailsFrame_t
{
    float e;
    qint16 ff;
    qint16 p;
    qint16 i;
    qint16 d;
    qint16 dd;
    qint16 out;
};

struct pidDetailsFrameV2_t
{
    float e;
    qint16 ff;
    qint16 p;
    qint16 i;
    qint16 dSlow;
    qint16 dd;
    qint16 out;
    qint16 dFast;
    quint8 unused[2];
};

struct ainFrame_t
{
    quint16 data[6];
};

struct hpAinFrame_t
{
    qint16 data[8];
};

struct ambientFrame_t
{
    double data[3];
    quint32 timestamp; // ms
};

struct obdFrame_t
{
    double value;
    quint8 pid;
    quint32 timestamp; // ms, at byte 9
};

struct canFrame_t
{
    quint64 canData;         // first data byte in the most significant byte
    quint32 canChannelAndId; // channel in bit 31, identifier in bits 0..28
    quint32 timestamp;       // ms
};

// The value record of every recorded external input.
struct channelFrame_t
{
    double value;
    quint16 id;
    quint32 timestamp; // ms, at byte 10
};

#pragma pack(pop)

static_assert(sizeof(freqFrame_t) == 4);
static_assert(sizeof(loadCellFrame_t) == 8);
static_assert(sizeof(loadCellFrameV2_t) == 16);
static_assert(sizeof(speedControllerOutFrame_t) == 4);
static_assert(sizeof(torqueControllerOutFrame_t) == 4);
static_assert(sizeof(ainControllerOutFrame_t) == 6);
static_assert(sizeof(speedControllerSPFrame_t) == 16);
static_assert(sizeof(torqueControllerSPFrame_t) == 16);
static_assert(sizeof(ainControllerSPFrame_t) == 24);
static_assert(sizeof(pidDetailsFrame_t) == 16);
static_assert(sizeof(pidDetailsFrameV2_t) == 20);
static_assert(sizeof(ainFrame_t) == 12);
static_assert(sizeof(hpAinFrame_t) == 16);
static_assert(sizeof(ambientFrame_t) == 28);
static_assert(sizeof(obdFrame_t) == 13);
static_assert(sizeof(canFrame_t) == 16);
static_assert(sizeof(channelFrame_t) == 14);
static_assert(offsetof(obdFrame_t, timestamp) == 9);
static_assert(offsetof(channelFrame_t, timestamp) == 10);
static_assert(offsetof(ambientFrame_t, timestamp) == 24);
static_assert(offsetof(canFrame_t, timestamp) == 12);
static_assert(offsetof(pidDetailsFrameV2_t, dFast) == 16);

Q_DECLARE_METATYPE(freqFrame_t)
Q_DECLARE_METATYPE(loadCellFrame_t)
Q_DECLARE_METATYPE(loadCellFrameV2_t)
Q_DECLARE_METATYPE(speedControllerOutFrame_t)
Q_DECLARE_METATYPE(torqueControllerOutFrame_t)
Q_DECLARE_METATYPE(ainControllerOutFrame_t)
Q_DECLARE_METATYPE(speedControllerSPFrame_t)
Q_DECLARE_METATYPE(torqueControllerSPFrame_t)
Q_DECLARE_METATYPE(ainControllerSPFrame_t)
Q_DECLARE_METATYPE(pidDetailsFrameV2_t)
Q_DECLARE_METATYPE(ainFrame_t)
Q_DECLARE_METATYPE(hpAinFrame_t)
Q_DECLARE_METATYPE(canFrame_t)
Q_DECLARE_METATYPE(ambientFrame_t)
Q_DECLARE_METATYPE(obdFrame_t)
Q_DECLARE_METATYPE(channelFrame_t)
