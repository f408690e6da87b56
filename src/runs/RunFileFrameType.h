#pragma once
// The record type of one kind of frame dataset and the HDF5 compound type that
// describes it in memory.

#include <hdf5.h>

#include <QList>

class RunFileFrameType
{
public:
    // Base element types, by number.
    enum BaseType : int {
        Int8 = 0,
        UInt8,
        Int16,
        UInt16,
        Int32,
        UInt32,
        Int64,
        UInt64,
        Float32,
        Float64,
    };

    struct Member_t
    {
        const char* name;
        int offset;
        int baseType;
    };

    RunFileFrameType(int samplingType, int nominalFrequency, int baseType, int elementCount, int recordSize,
                     QList<Member_t> members = {});
    ~RunFileFrameType();
    RunFileFrameType(const RunFileFrameType&) = delete;
    RunFileFrameType& operator=(const RunFileFrameType&) = delete;

    static hid_t nativeType(int baseType);

    // Builds the compound type (and the "data" array type); false on failure.
    bool build();
    // Closes what build() created.
    void release();

    int samplingType;
    int nominalFrequency;
    int baseType;
    int elementCount;
    int recordSize;
    QList<Member_t> members;
    hid_t compoundType = -1;
    hid_t arrayType = -1;
};
