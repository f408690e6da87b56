/*
 * Holds two constant tables, one of record layouts and one of frame datasets that point into it by
 * index, and turns the layouts into HDF5 compound types owned by one shared object. create() makes
 * that object, instance() does so on demand, and destroy() drops it and closes its types. The
 * lookups by kind read only the constant tables, so they need neither the object nor the HDF5
 * library. A kind leads to its dataset row, and that row's type index leads to the layout.
 */
#include "runs/RunFileFrameTable.h"

#include <QCoreApplication>
#include <QDebug>

// Null before create() and again after destroy(); exists() and instance() test just that.
std::unique_ptr<RunFileFrameTable> RunFileFrameTable::s_table;

namespace {

using B = RunFileFrameType::BaseType;

// Type index of each record type; kinds that share a layout share an index.
enum TypeIndex {
    // These values index both typeDefs and m_types, so a new entry needs its row at the same
    // position there and a matching TypeCount.
    T_freq = 0,
    T_loadCell,
    T_loadCellV2,
    T_speedControllerOut,
    T_torqueControllerOut,
    T_ainControllerOut,
    T_speedControllerSP,
    T_torqueControllerSP,
    T_ainControllerSP,
    T_pidDetails,
    T_pidDetailsV2,
    T_ain,
    T_hpAin,
    T_ambient,
    T_obd,
    T_can,
    T_channel,
    T_audio,
};

struct TypeDef_t
{
    // 2 makes build() add a "timestamp" member in the last four bytes of the record.
    int samplingType;
    int nominalFrequency;
    int baseType;
    // 0 means there is no "data" array; the members then come from namedMembers().
    int elementCount;
    // Bytes of the packed record, timestamp included: ambient is 3 * 8 + 4 = 28, obd 8 + 1 + 4 =
    // 13. It must equal the size of the matching struct, since records are read into those structs
    // without conversion.
    int recordSize;
};

constexpr TypeDef_t typeDefs[RunFileFrameTable::TypeCount] = {
    {0, 1000, B::UInt32, 1, 4},  // freq
    {1, 500, B::UInt16, 4, 8},   // loadCell
    {1, 500, B::Float32, 4, 16}, // loadCellV2
    {1, 200, B::UInt8, 4, 4},    // speed controller out
    {1, 200, B::UInt8, 4, 4},    // torque controller out
    {1, 200, B::UInt8, 6, 6},    // ain controller out
    {1, 100, B::Float32, 4, 16}, // speed controller set point
    {1, 100, B::Float32, 4, 16}, // torque controller set point
    {1, 100, B::Float32, 6, 24}, // ain controller set point
    {1, 500, B::Int16, 0, 16},   // pidDetails
    {1, 500, B::Int16, 0, 20},   // pidDetailsV2
    {1, 500, B::UInt16, 6, 12},  // ain
    {1, 10, B::Int16, 8, 16},    // hpAin
    {2, 0, B::Float64, 3, 28},   // ambient
    {2, 0, B::Float64, 0, 13},   // obd
    {2, 0, B::UInt64, 0, 16},    // can
    {2, 0, B::Float64, 0, 14},   // channel
    {1, 48000, B::Int16, 1, 2},  // audio
};

struct DatasetDef_t
{
    const char* name;
    int type;
    bool optional;
};

// Rows stand in the order of RunFrameKind, because the kind is the index. A row left out at the
// end would still compile and leave a null name.
constexpr DatasetDef_t datasetDefs[Frame_COUNT] = {
    {"freq_1", T_freq, false},
    {"freq_2", T_freq, false},
    {"freq_3", T_freq, false},
    {"freq_4", T_freq, true},
    {"freq_5", T_freq, true},
    {"freq_6", T_freq, true},
    {"loadCell", T_loadCell, true},
    {"loadCellV2", T_loadCellV2, true},
    {"accController", T_speedControllerOut, true},
    {"speedController", T_speedControllerOut, true},
    {"torqueController", T_torqueControllerOut, true},
    {"ainController", T_ainControllerOut, true},
    {"accControllerSP", T_speedControllerSP, true},
    {"speedControllerSP", T_speedControllerSP, true},
    {"torqueControllerSP", T_torqueControllerSP, true},
    {"ainControllerSP", T_ainControllerSP, true},
    {"pidDetails", T_pidDetails, true},
    {"pidDetailsV2", T_pidDetailsV2, true},
    {"ain", T_ain, false},
    {"ain_2", T_ain, true},
    {"hpAin", T_hpAin, false},
    {"ambient", T_ambient, false},
    {"obd", T_obd, false},
    {"can", T_can, true},
    {"channel", T_channel, true},
    {"audio_1", T_audio, true},
    {"audio_2", T_audio, true},
    {"serialInputChannel", T_channel, true},
    {"modbus", T_channel, true},
    {"udsInputChannel", T_channel, true},
};

// Offsets are those of the packed structs. The timestamp is not listed because build() adds it:
// the obd members end at byte 9, where 13 - 4 puts it.
QList<RunFileFrameType::Member_t> namedMembers(int type)
{
    switch (type) {
    case T_pidDetails:
        return {{"e", 0, B::Float32}, {"ff", 4, B::Int16},  {"p", 6, B::Int16},   {"i", 8, B::Int16},
                {"d", 10, B::Int16},  {"dd", 12, B::Int16}, {"out", 14, B::Int16}};
    // dFast follows out at byte 16, so the members end at 18; the record's last two bytes belong
    // to no member.
    case T_pidDetailsV2:
        return {{"e", 0, B::Float32},    {"ff", 4, B::Int16},  {"p", 6, B::Int16},    {"i", 8, B::Int16},
                {"dSlow", 10, B::Int16}, {"dd", 12, B::Int16}, {"out", 14, B::Int16}, {"dFast", 16, B::Int16}};
    case T_obd:
        return {{"value", 0, B::Float64}, {"pid", 8, B::UInt8}};
    case T_can:
        return {{"canData", 0, B::UInt64}, {"canChannelAndId", 8, B::UInt32}};
    case T_channel:
        return {{"value", 0, B::Float64}, {"id", 8, B::UInt16}};
    default:
        return {};
    }
}

bool validKind(int kind)
{
    return kind >= 0 && kind < Frame_COUNT;
}

} // namespace

RunFileFrameTable::RunFileFrameTable()
{
    // When the library cannot be opened, the loop still creates the type objects but builds none
    // of them.
    m_valid = H5open() >= 0;
    for (int t = 0; t < TypeCount; ++t) {
        const TypeDef_t& d = typeDefs[t];
        m_types[size_t(t)] = std::make_unique<RunFileFrameType>(d.samplingType, d.nominalFrequency, d.baseType,
                                                                d.elementCount, d.recordSize, namedMembers(t));
        // After the first failure no further type is built, and m_valid stays false.
        if (m_valid)
            m_valid = m_types[size_t(t)]->build();
    }
    // These pointers do not own the types and live as long as m_types. Kinds with the same index
    // share one object, as freq_1 to freq_6 do.
    for (int k = 0; k < DatasetCount; ++k)
        m_datasets[size_t(k)]
            = {datasetDefs[k].name, m_types[size_t(datasetDefs[k].type)].get(), datasetDefs[k].optional};
    if (!m_valid)
        qWarning() << Q_FUNC_INFO << "HDF5 frame types could not be built";
}

RunFileFrameTable::~RunFileFrameTable()
{
    // release() resets the handles to -1, so the destructor of each type finds nothing left to
    // close.
    for (auto& t : m_types)
        if (t)
            t->release();
}

void RunFileFrameTable::create()
{
    if (s_table)
        return;
    registerMetaTypes();
    s_table.reset(new RunFileFrameTable());
    // Close our types while the library is still open; its own clean-up runs at exit.
    static bool postRoutineAdded = false;
    // The flag outlives the table, so rebuilding it after destroy() does not register the routine
    // a second time.
    if (!postRoutineAdded && QCoreApplication::instance()) {
        qAddPostRoutine(&RunFileFrameTable::destroy);
        postRoutineAdded = true;
    }
}

// Harmless without a table. References obtained from instance() dangle afterwards.
void RunFileFrameTable::destroy()
{
    s_table.reset();
}

const RunFileFrameTable& RunFileFrameTable::instance()
{
    if (!s_table)
        create();
    return *s_table;
}

bool RunFileFrameTable::exists()
{
    return bool(s_table);
}

const char* RunFileFrameTable::datasetName(int kind)
{
    // An unknown kind gives an empty string, not null.
    return validKind(kind) ? datasetDefs[kind].name : "";
}

bool RunFileFrameTable::isOptional(int kind)
{
    // A kind out of range counts as optional.
    return validKind(kind) ? datasetDefs[kind].optional : true;
}

int RunFileFrameTable::nominalSamplingType(int kind)
{
    return validKind(kind) ? typeDefs[datasetDefs[kind].type].samplingType : 0;
}

// 0 stands for a timestamped kind without a fixed rate as well as for a kind out of range.
int RunFileFrameTable::nominalSamplingFrequency(int kind)
{
    return validKind(kind) ? typeDefs[datasetDefs[kind].type].nominalFrequency : 0;
}

// For example, Frame_ain_2 leads to T_ain and so to 12 bytes.
int RunFileFrameTable::nominalRecordSize(int kind)
{
    return validKind(kind) ? typeDefs[datasetDefs[kind].type].recordSize : 0;
}

void RunFileFrameTable::registerMetaTypes()
{
    qRegisterMetaType<freqFrame_t>("freqFrame_t");
    qRegisterMetaType<loadCellFrame_t>("loadCellFrame_t");
    qRegisterMetaType<loadCellFrameV2_t>("loadCellFrameV2_t");
    qRegisterMetaType<speedControllerOutFrame_t>("speedControllerOutFrame_t");
    qRegisterMetaType<torqueControllerOutFrame_t>("torqueControllerOutFrame_t");
    qRegisterMetaType<ainControllerOutFrame_t>("ainControllerOutFrame_t");
    qRegisterMetaType<speedControllerSPFrame_t>("speedControllerSPFrame_t");
    qRegisterMetaType<torqueControllerSPFrame_t>("torqueControllerSPFrame_t");
    qRegisterMetaType<ainControllerSPFrame_t>("ainControllerSPFrame_t");
    qRegisterMetaType<pidDetailsFrameV2_t>("pidDetailsFrameV2_t");
    qRegisterMetaType<ainFrame_t>("ainFrame_t");
    qRegisterMetaType<hpAinFrame_t>("hpAinFrame_t");
    qRegisterMetaType<canFrame_t>("canFrame_t");
    // The list is registered under its QVector spelling, so lookups by that name find it.
    qRegisterMetaType<QList<canFrame_t>>("QVector<canFrame_t>");
    qRegisterMetaType<ambientFrame_t>("ambientFrame_t");
    qRegisterMetaType<obdFrame_t>("obdFrame_t");
    qRegisterMetaType<channelFrame_t>("channelFrame_t");
}
