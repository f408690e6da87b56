#pragma once
// The one table of the thirty frame dataset kinds and their eighteen record
// types. It is created explicitly (create(), or on first use) and must be
// destroyed while the HDF5 library is still open: destroy() is registered as a
// post routine of the application object, so it runs before the library's own
// exit clean-up.

#include "runs/RunFileFrameDataset.h"
#include "runs/RunFileFrameType.h"
#include "runs/RunFrameRecords.h"

#include <array>
#include <memory>

class RunFileFrameTable
{
public:
    static constexpr int TypeCount = 18;
    static constexpr int DatasetCount = Frame_COUNT;

    // Builds the table once: opens the HDF5 library, creates the compound types
    // and registers the record meta types. Safe to call again.
    static void create();
    // Closes the HDF5 types and drops the table; instance() rebuilds it.
    static void destroy();
    // The table, built on first use.
    static const RunFileFrameTable& instance();
    static bool exists();

    const RunFileFrameDataset& dataset(int kind) const { return m_datasets[size_t(kind)]; }
    const RunFileFrameType& type(int index) const { return *m_types[size_t(index)]; }
    bool isValid() const { return m_valid; }

    // The table's values without building HDF5 types (any kind 0..29).
    static const char* datasetName(int kind);
    static bool isOptional(int kind);
    static int nominalSamplingType(int kind);
    static int nominalSamplingFrequency(int kind);
    static int nominalRecordSize(int kind);

    // Registers the frame record types as meta types under their record names.
    static void registerMetaTypes();

    ~RunFileFrameTable();

private:
    RunFileFrameTable();

    std::array<std::unique_ptr<RunFileFrameType>, TypeCount> m_types;
    std::array<RunFileFrameDataset, DatasetCount> m_datasets{};
    bool m_valid = false;

    static std::unique_ptr<RunFileFrameTable> s_table;
};
