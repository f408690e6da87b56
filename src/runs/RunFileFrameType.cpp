/*
 * Describes one record layout and builds the matching HDF5 compound type from it: an optional
 * "data" array at the start, an optional timestamp at the end, and named members at given offsets.
 * build() creates the handles and release() closes them, with -1 marking a handle that is not
 * held.
 */
#include "runs/RunFileFrameType.h"

#include <QDebug>

RunFileFrameType::RunFileFrameType(int samplingType, int nominalFrequency, int baseType, int elementCount,
                                   int recordSize, QList<Member_t> members)
    : samplingType(samplingType)
    , nominalFrequency(nominalFrequency)
    , baseType(baseType)
    , elementCount(elementCount)
    , recordSize(recordSize)
    , members(std::move(members))
{ }

RunFileFrameType::~RunFileFrameType()
{
    release();
}

// The returned ids belong to the library and must not be closed. An unknown base type gives -1,
// which makes the HDF5 call using it fail, and build() with it.
hid_t RunFileFrameType::nativeType(int baseType)
{
    switch (baseType) {
    case Int8:
        return H5T_NATIVE_INT8;
    case UInt8:
        return H5T_NATIVE_UINT8;
    case Int16:
        return H5T_NATIVE_INT16;
    case UInt16:
        return H5T_NATIVE_UINT16;
    case Int32:
        return H5T_NATIVE_INT32;
    case UInt32:
        return H5T_NATIVE_UINT32;
    case Int64:
        return H5T_NATIVE_INT64;
    case UInt64:
        return H5T_NATIVE_UINT64;
    case Float32:
        return H5T_NATIVE_FLOAT;
    case Float64:
        return H5T_NATIVE_DOUBLE;
    default:
        return -1;
    }
}

bool RunFileFrameType::build()
{
    // Closes the handles of an earlier build, which would otherwise leak.
    release();
    compoundType = H5Tcreate(H5T_COMPOUND, size_t(recordSize));
    if (compoundType < 0) {
        qDebug() << Q_FUNC_INFO << "Cannot create compound type of size" << recordSize;
        return false;
    }
    bool ok = true;
    if (elementCount != 0) {
        const hsize_t dims[1] = {hsize_t(elementCount)};
        arrayType = H5Tarray_create2(nativeType(baseType), 1, dims);
        ok = arrayType >= 0 && H5Tinsert(compoundType, "data", 0, arrayType) >= 0;
    }
    // The timestamp takes the last four bytes, at 28 - 4 = 24 for ambient.
    if (ok && samplingType == 2)
        ok = H5Tinsert(compoundType, "timestamp", size_t(recordSize - 4), H5T_NATIVE_UINT32) >= 0;
    for (const Member_t& m : members) {
        if (!ok)
            break;
        ok = H5Tinsert(compoundType, m.name, size_t(m.offset), nativeType(m.baseType)) >= 0;
    }
    if (!ok) {
        qDebug() << Q_FUNC_INFO << "Cannot build compound type of size" << recordSize;
        // A failed build leaves no partly filled type behind; both handles are -1 again.
        release();
    }
    return ok;
}

void RunFileFrameType::release()
{
    if (arrayType >= 0)
        H5Tclose(arrayType);
    if (compoundType >= 0)
        H5Tclose(compoundType);
    arrayType = -1;
    compoundType = -1;
}
