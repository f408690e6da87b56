#pragma once
// The generic HDF5 layer under the run file: handles closed on scope exit, link
// checks, dataset reads (through Hdf5ReadGate, which learns what a dataset is
// and takes before it is read), the write
// that puts a new value beside the old one and swaps the links, and scalar
// attributes. Results are 0 or -1; failures are logged.

#include "runs/Hdf5Types.h"

#include <hdf5.h>

#include <QList>
#include <QPointF>
#include <QString>

class Hdf5ReadGate;

class Hdf5Access
{
public:
    // Closes an HDF5 handle when it goes out of scope.
    class Handle
    {
    public:
        Handle(hid_t id, herr_t (*closer)(hid_t))
            : m_id(id)
            , m_closer(closer)
        { }
        ~Handle() { reset(); }
        Handle(const Handle&) = delete;
        Handle& operator=(const Handle&) = delete;
        void reset()
        {
            if (m_id >= 0)
                m_closer(m_id);
            m_id = -1;
        }
        hid_t get() const { return m_id; }
        // Hands the handle over without closing it.
        hid_t release()
        {
            const hid_t id = m_id;
            m_id = -1;
            return id;
        }
        bool valid() const { return m_id >= 0; }
        operator hid_t() const { return m_id; }

    private:
        hid_t m_id;
        herr_t (*m_closer)(hid_t);
    };

    static bool linkExists(hid_t loc, const char* name);
    // Whether the stored data can back `elements` elements of `elementSize` bytes.
    static bool storageCovers(hid_t dataset, hssize_t elements, size_t elementSize);
    // The most bytes one dataset may take in memory: an eighth of what the
    // process may have (the machine's memory, or a lower address-space or data
    // limit), so the run's other data and its channels still fit. A file
    // compressed 1100:1 otherwise expands to gigabytes first (4.2 GB in 16 s).
    static qint64 datasetMemoryCap();
    // Whether `elements` elements of `elementSize` bytes stay within datasetMemoryCap.
    static bool fitsInMemory(hssize_t elements, size_t elementSize);
    // The most bytes all that is read of one run file may take in memory
    // together: also an eighth of what the process may have. Thirteen frame
    // datasets, each within datasetMemoryCap, otherwise took 5.5 GB.
    static qint64 fileMemoryCap();
    // The bytes of the file the object lies in; 0 when the library cannot tell.
    static qint64 fileBytes(hid_t object);
    // The bytes the file holds on its disk, at most its length: a hole (a file
    // lengthened past what was written) holds none. The length where the file
    // is not read through plain system calls or the system does not tell.
    static qint64 fileBytesHeld(hid_t object);
    static bool isVariableLength(hid_t type);
    // Whether every member of a stored compound (and every array) lies inside
    // its type: the library converts damaged layouts without checking them.
    static bool typeLayoutSound(hid_t type);
    // What the object is (H5O_INFO_BASIC): never what asks the library to walk its index.
    static herr_t objectInfo(hid_t id, H5O_info_t* info);

    // ---- failures in words ---------------------------------------------------------
    // The cause the library reported for the call that just failed, in words: the
    // system's message where the library passes one on ("Permission denied"),
    // else its most specific entry ("Not an HDF5 file (file signature not found)").
    // Empty when the stack holds nothing.
    static QString errorStackText();
    // When the stack says the file is shorter than its superblock claims: the
    // size it claims in bytes (0 when the library did not say), else -1.
    static qint64 truncatedFileClaimedSize();
    // The cause of the last failed write of this layer (errorStackText at the failure).
    static QString lastWriteError();

    // ---- reads (loc: a group handle) -------------------------------------------
    // Each passes `gate` (the read of one run file), or a gate of its own with
    // a whole file's budget.
    // Every element of a fixed-size dataset of T-sized elements, as stored;
    // empty when absent, unreadable or refused.
    template<typename T>
    static QList<T> readFromDatasetCommon(hid_t loc, const char* name, Hdf5ReadGate* gate = nullptr);
    // The first element alone.
    static int readInt32(hid_t loc, const QString& name, int& out, Hdf5ReadGate* gate = nullptr);
    static int readInt64(hid_t loc, const QString& name, qint64& out, Hdf5ReadGate* gate = nullptr);
    static int readDouble(hid_t loc, const QString& name, double& out, Hdf5ReadGate* gate = nullptr);
    static int readDoubleVector(hid_t loc, const QString& name, QList<double>& out, Hdf5ReadGate* gate = nullptr);
    // n x 2 doubles; an odd last value is dropped.
    static int readPointVector(hid_t loc, const QString& name, QList<QPointF>& out, Hdf5ReadGate* gate = nullptr);
    // UTF-8 bytes; empty when absent. `field`: a name, comment or version, under
    // Hdf5ReadGate::FieldTextCap.
    static int readString(hid_t loc, const QString& name, QString& out, Hdf5ReadGate* gate = nullptr,
                          bool field = false);
    static QByteArray readBytes(hid_t loc, const QString& name, Hdf5ReadGate* gate = nullptr);
    // One element of memoryType; the buffer is left alone on failure. What the
    // object keeps of attributes is charged first: finding or opening one loads it.
    static int readAttribute(hid_t object, const QString& name, hid_t memoryType, void* buffer,
                             Hdf5ReadGate* gate = nullptr);

    // ---- writes ------------------------------------------------------------------
    // One dataset of a write that replaces several together.
    struct DatasetWrite_t
    {
        const char* name;
        hsize_t dims[2];
        hid_t memoryType;
        const void* data;
    };

    // A single value of the same type is overwritten in place; anything else is
    // written as writeDatasets does.
    static int writeDataset(hid_t loc, const char* name, const hsize_t dims[2], hid_t memoryType, const void* data);
    // Writes every new value beside the stored one, swaps the links and frees the
    // old values, flushing the file after anything was freed. A failed write
    // leaves the stored values as they were; a killed one leaves all old values
    // or all new ones, never a mix.
    static int writeDatasets(hid_t loc, const QList<DatasetWrite_t>& writes);
    // Creates a scalar attribute (space: a scalar dataspace) and writes it.
    static int writeAttribute(hid_t object, const QString& name, hid_t type, hid_t space, const void* data);

private:
    // Keeps the cause of the write that just failed for lastWriteError.
    static void keepWriteError();
};
