/*
 * Wraps the HDF5 library for run files: checks on stored types and sizes, memory limits, error
 * texts, reads and writes. Dataset, string and attribute reads pass through an Hdf5ReadGate,
 * either the caller's or a fresh one made for that call. Dataset writes overwrite a matching
 * single value in place; otherwise they build new values beside the old ones and then swap links.
 * Failed writes leave their reason in one shared text, which lastWriteError returns.
 */
#include "runs/Hdf5Access.h"

#include "runs/Hdf5ReadGate.h"

#include <QDebug>
#include <QRegularExpression>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <limits>

// A library error counts as no link, since H5Lexists answers below zero for it. Only the link
// itself is tested: a soft link can exist and still lead nowhere.
bool Hdf5Access::linkExists(hid_t loc, const char* name)
{
    if (loc < 0)
        return false;
    return H5Lexists(loc, name, H5P_DEFAULT) > 0;
}

// Whether the stored data can back `elements` elements of `elementSize` bytes:
// a crafted dataspace must not make us allocate far more than the file holds.
// Chunks never written need no storage: they read as the fill value, each
// stored chunk is read within its size, and the read's budget bounds the rest.
bool Hdf5Access::storageCovers(hid_t dataset, hssize_t elements, size_t elementSize)
{
    // Zero elements need no storage and pass; a negative count, which the library gives for a
    // failed query, is refused.
    if (elements <= 0)
        return elements == 0;
    if (elementSize == 0)
        return false;
    // Dividing the maximum keeps the product below from wrapping round to a small number that
    // would pass the storage check.
    if (hsize_t(elements) > std::numeric_limits<hsize_t>::max() / elementSize)
        return false;
    {
        Handle dcpl(H5Dget_create_plist(dataset), H5Pclose);
        if (dcpl.valid() && H5Pget_layout(dcpl) == H5D_CHUNKED)
            return true;
    }
    // Storage that is not chunked must hold every element: 1000 doubles need at least 8000 stored
    // bytes.
    return hsize_t(elements) * elementSize <= H5Dget_storage_size(dataset);
}

namespace {

// What the process may have: the machine's memory, or a lower address-space or data limit.
qint64 processMemory()
{
    // Worked out on first use and kept, so a limit changed later in the process is not noticed.
    static const qint64 available = [] {
        qint64 bytes = std::numeric_limits<qint64>::max();
        const long pages = ::sysconf(_SC_PHYS_PAGES);
        const long pageSize = ::sysconf(_SC_PAGESIZE);
        // sysconf answers -1 when it cannot tell; the maximum then stands until a limit below
        // lowers it.
        if (pages > 0 && pageSize > 0)
            bytes = qint64(pages) * qint64(pageSize);
        for (const int resource : {RLIMIT_AS, RLIMIT_DATA}) {
            rlimit limit{};
            // Only a lower limit replaces the figure, so the smallest one wins: 16 GiB of memory
            // under a 4 GiB address-space limit gives 4 GiB.
            if (::getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < rlim_t(bytes))
                bytes = qint64(limit.rlim_cur);
        }
        return bytes;
    }();
    return available;
}

} // namespace

// One dataset may take an eighth of the process memory, for example 2 GiB out of 16 GiB.
qint64 Hdf5Access::datasetMemoryCap()
{
    return processMemory() / 8;
}

qint64 Hdf5Access::fileMemoryCap()
{
    return processMemory() / 8;
}

qint64 Hdf5Access::fileBytes(hid_t object)
{
    // H5Iget_file_id hands out a new reference to the file, which the handle must close again.
    // Zero is returned when the size cannot be had.
    Handle file(H5Iget_file_id(object), H5Fclose);
    hsize_t size = 0;
    if (!file.valid() || H5Fget_filesize(file, &size) < 0)
        return 0;
    return qint64(size);
}

// Counts the disk blocks in use, so a sparse file weighs less than its length: 1 GiB long with
// 2048 blocks of 512 bytes gives 1 MiB. The smaller of the two figures is returned, because block
// rounding can exceed the length.
qint64 Hdf5Access::fileBytesHeld(hid_t object)
{
    const qint64 length = fileBytes(object);
    Handle file(H5Iget_file_id(object), H5Fclose);
    Handle access(file.valid() ? H5Fget_access_plist(file) : -1, H5Pclose);
    void* handle = nullptr;
    struct stat status
    {
    };
    // The driver is checked first because only with the sec2 driver is the handle known here to
    // point to a file descriptor, as the cast assumes. Any failed step, or a block count of zero,
    // falls back to the full length.
    if (!access.valid() || H5Pget_driver(access) != H5FD_SEC2 || H5Fget_vfd_handle(file, access, &handle) < 0 || !handle
        || ::fstat(*static_cast<int*>(handle), &status) != 0 || status.st_blocks <= 0)
        return length;
    return std::min(length, qint64(status.st_blocks) * 512);
}

bool Hdf5Access::fitsInMemory(hssize_t elements, size_t elementSize)
{
    if (elements <= 0)
        return true;
    // Dividing the cap avoids an overflowing product. With a cap of 2 GiB and 8-byte elements, up
    // to 268435456 elements fit. An element size of zero is let through before the division.
    return elementSize == 0 || quint64(elements) <= quint64(datasetMemoryCap()) / elementSize;
}

// Variable-length strings have the plain string class, so they need their own query. Only the
// outer type is examined, not the members of a compound or the base of an array.
bool Hdf5Access::isVariableLength(hid_t type)
{
    const H5T_class_t cls = H5Tget_class(type);
    return cls == H5T_VLEN || cls == H5T_REFERENCE || H5Tis_variable_str(type) > 0;
}

// Checks recursively that every part of a type lies within the size the type states. Compound
// members and array bases are descended into; other classes need only a size above zero.
bool Hdf5Access::typeLayoutSound(hid_t type)
{
    const size_t size = H5Tget_size(type);
    if (size == 0)
        return false;
    const H5T_class_t cls = H5Tget_class(type);
    if (cls == H5T_COMPOUND) {
        const int members = H5Tget_nmembers(type);
        if (members < 0)
            return false;
        for (unsigned i = 0; i < unsigned(members); ++i) {
            const size_t offset = H5Tget_member_offset(type, i);
            Handle member(H5Tget_member_type(type, i), H5Tclose);
            if (!member.valid())
                return false;
            const size_t memberSize = H5Tget_size(member);
            // Testing the offset first keeps size - offset from wrapping below zero. In a 12-byte
            // compound, an 8-byte member at offset 8 fails, since only 4 bytes remain.
            if (memberSize == 0 || offset > size || memberSize > size - offset || !typeLayoutSound(member))
                return false;
        }
    } else if (cls == H5T_ARRAY) {
        Handle base(H5Tget_super(type), H5Tclose);
        const int rank = H5Tget_array_ndims(type);
        if (!base.valid() || rank < 0 || rank > H5S_MAX_RANK || !typeLayoutSound(base))
            return false;
        // The rank was bounded above, so the dimensions fit this fixed array.
        hsize_t dims[H5S_MAX_RANK] = {0};
        if (H5Tget_array_dims2(type, dims) != rank)
            return false;
        size_t elements = 1;
        for (int d = 0; d < rank; ++d) {
            // The zero test must come first, as it guards the division that keeps the element
            // count from overflowing.
            if (dims[d] == 0 || elements > std::numeric_limits<size_t>::max() / dims[d])
                return false;
            elements *= size_t(dims[d]);
        }
        const size_t baseSize = H5Tget_size(base);
        // The base passed its own check, so its size is not zero here. The product must match
        // exactly: a 3 by 4 array of 8-byte values has to be 96 bytes.
        if (elements > std::numeric_limits<size_t>::max() / baseSize || elements * baseSize != size)
            return false;
    }
    return true;
}

// Library 1.12 changed the call and the info structure, hence the two branches. Only the basic
// fields are requested, so the caller must not rely on times or attribute counts in the result.
herr_t Hdf5Access::objectInfo(hid_t id, H5O_info_t* info)
{
#if H5_VERSION_GE(1, 12, 0)
    return H5Oget_info3(id, info, H5O_INFO_BASIC);
#else
    return H5Oget_info2(id, info, H5O_INFO_BASIC);
#endif
}

// ---- failures in words -------------------------------------------------------------

namespace {

struct Hdf5ErrorEntry_t
{
    QString description;
    QString minor;
    hid_t minorNumber;
};

herr_t collectErrorEntry(unsigned, const H5E_error2_t* error, void* data)
{
    char minor[256] = {0};
    H5Eget_msg(error->min_num, nullptr, minor, sizeof(minor) - 1);
    static_cast<QList<Hdf5ErrorEntry_t>*>(data)->append({QString::fromUtf8(error->desc ? error->desc : "").simplified(),
                                                         QString::fromUtf8(minor).simplified(), error->min_num});
    // Zero lets the walk go on to the next entry; another value would end it early.
    return 0;
}

// The library's error stack of this thread, outermost first.
QList<Hdf5ErrorEntry_t> errorEntries()
{
    QList<Hdf5ErrorEntry_t> entries;
    H5Ewalk2(H5E_DEFAULT, H5E_WALK_DOWNWARD, collectErrorEntry, &entries);
    return entries;
}

// One text serves the whole process. Each kept failure replaces it, and a later successful write
// does not clear it.
QString& lastWriteErrorText()
{
    static QString text;
    return text;
}

} // namespace

// Call this straight after the failure, because most library calls clear the error stack on entry.
// The system's message is preferred, then the innermost entry; an empty stack gives an empty text.
QString Hdf5Access::errorStackText()
{
    const QList<Hdf5ErrorEntry_t> entries = errorEntries();
    if (entries.isEmpty())
        return QString();
    // The system's own words, where the file driver passes them on.
    static const QLatin1String systemMarker("error message = '");
    // The search runs from the innermost entry outwards. A description holding "error message =
    // 'No space left on device'" yields just the words between the quotes.
    for (qsizetype i = entries.size() - 1; i >= 0; --i) {
        const QString& description = entries.at(i).description;
        const qsizetype start = description.indexOf(systemMarker);
        if (start < 0)
            continue;
        const qsizetype from = start + systemMarker.size();
        const qsizetype end = description.indexOf(QLatin1Char('\''), from);
        if (end > from)
            return description.mid(from, end - from);
    }
    const Hdf5ErrorEntry_t& innermost = entries.last();
    if (innermost.minor.isEmpty())
        return innermost.description;
    if (innermost.description.isEmpty())
        return innermost.minor;
    return QStringLiteral("%1 (%2)").arg(innermost.minor, innermost.description);
}

// Gives -1 when the stack has no truncation entry, and 0 when it has one whose size cannot be
// read. An entry with "stored_eof = 4096" gives 4096. The stack must still be that of the failed
// open.
qint64 Hdf5Access::truncatedFileClaimedSize()
{
    for (const Hdf5ErrorEntry_t& entry : errorEntries()) {
        if (entry.minorNumber != H5E_TRUNCATED)
            continue;
        // The library says how long the file should be only in its text.
        static const QRegularExpression claimed(QStringLiteral("stored_eof\\s*=\\s*(\\d+)"));
        const QRegularExpressionMatch match = claimed.match(entry.description);
        bool ok = false;
        const qint64 size = match.hasMatch() ? match.captured(1).toLongLong(&ok) : 0;
        return ok ? size : 0;
    }
    return -1;
}

QString Hdf5Access::lastWriteError()
{
    return lastWriteErrorText();
}

// Must run before any further library call, including the closing of handles, or the reason may be
// gone from the stack.
void Hdf5Access::keepWriteError()
{
    QString text = errorStackText();
    if (text.isEmpty())
        text = QStringLiteral("the HDF5 library gave no reason");
    lastWriteErrorText() = text;
}

// ---- reads ----------------------------------------------------------------------

template<typename T> QList<T> Hdf5Access::readFromDatasetCommon(hid_t loc, const char* name, Hdf5ReadGate* gate)
{
    Hdf5ReadGate own;
    return (gate ? *gate : own).elements<T>(loc, name);
}

// The template's body is in this source, so each element type used from elsewhere needs an
// instantiation here.
template QList<double> Hdf5Access::readFromDatasetCommon<double>(hid_t, const char*, Hdf5ReadGate*);
template QList<qint64> Hdf5Access::readFromDatasetCommon<qint64>(hid_t, const char*, Hdf5ReadGate*);
template QList<qint32> Hdf5Access::readFromDatasetCommon<qint32>(hid_t, const char*, Hdf5ReadGate*);
template QList<char> Hdf5Access::readFromDatasetCommon<char>(hid_t, const char*, Hdf5ReadGate*);

namespace {

// Reads into a local value first, so on failure the caller's variable keeps what it had.
template<typename T> int readFirst(hid_t loc, const QString& name, T& out, Hdf5ReadGate* gate)
{
    Hdf5ReadGate own;
    T value{};
    if (!(gate ? *gate : own).firstElement<T>(loc, name.toUtf8().constData(), value))
        return -1;
    out = value;
    return 0;
}

} // namespace

int Hdf5Access::readInt32(hid_t loc, const QString& name, int& out, Hdf5ReadGate* gate)
{
    qint32 v = 0;
    if (readFirst(loc, name, v, gate) < 0)
        return -1;
    out = v;
    return 0;
}

int Hdf5Access::readInt64(hid_t loc, const QString& name, qint64& out, Hdf5ReadGate* gate)
{
    return readFirst(loc, name, out, gate);
}

int Hdf5Access::readDouble(hid_t loc, const QString& name, double& out, Hdf5ReadGate* gate)
{
    return readFirst(loc, name, out, gate);
}

// Returns 0 in every case, unlike the single-value readers, and replaces the old content of out.
// Success therefore cannot be told from the result code.
int Hdf5Access::readDoubleVector(hid_t loc, const QString& name, QList<double>& out, Hdf5ReadGate* gate)
{
    out = readFromDatasetCommon<double>(loc, name.toUtf8().constData(), gate);
    return 0;
}

int Hdf5Access::readPointVector(hid_t loc, const QString& name, QList<QPointF>& out, Hdf5ReadGate* gate)
{
    Hdf5ReadGate own;
    // The values and the points made of them are held together.
    const QList<double> v = (gate ? *gate : own).elements<double>(loc, name.toUtf8().constData(), 2);
    out.clear();
    out.reserve(v.size() / 2);
    // Values are taken in pairs as x and y; with five values, two points are made and the last
    // value is dropped.
    for (qsizetype i = 0; i + 1 < v.size(); i += 2)
        out.append(QPointF(v.at(i), v.at(i + 1)));
    return 0;
}

int Hdf5Access::readString(hid_t loc, const QString& name, QString& out, Hdf5ReadGate* gate, bool field)
{
    Hdf5ReadGate own;
    // Lets go of the old text before the new one is read.
    out.clear();
    out = QString::fromUtf8(
        (gate ? *gate : own)
            .bytes(loc, name.toUtf8().constData(), field ? Hdf5ReadGate::Held::FieldText : Hdf5ReadGate::Held::Text));
    return 0;
}

QByteArray Hdf5Access::readBytes(hid_t loc, const QString& name, Hdf5ReadGate* gate)
{
    Hdf5ReadGate own;
    return (gate ? *gate : own).bytes(loc, name.toUtf8().constData());
}

// The buffer must have room for one element of memoryType. It is written only after the whole read
// succeeded, and -1 is returned otherwise.
int Hdf5Access::readAttribute(hid_t object, const QString& name, hid_t memoryType, void* buffer, Hdf5ReadGate* gate)
{
    const QByteArray n = name.toUtf8();
    Hdf5ReadGate own;
    // The gate is asked before the attribute is looked up, so a refusal ends the read with nothing
    // opened.
    if (object < 0 || !(gate ? *gate : own).chargeAttributes(object, n.constData())
        || H5Aexists(object, n.constData()) <= 0) {
        qDebug().noquote() << Q_FUNC_INFO << "Error reading attribute" << name;
        return -1;
    }
    Handle attribute(H5Aopen(object, n.constData(), H5P_DEFAULT), H5Aclose);
    if (!attribute.valid()) {
        qDebug().noquote() << Q_FUNC_INFO << "Error reading attribute" << name;
        return -1;
    }
    // Read into a scratch copy so a failed read leaves the caller's value alone.
    const size_t size = H5Tget_size(memoryType);
    Handle space(H5Aget_space(attribute), H5Sclose);
    // Exactly one element is accepted because the scratch holds just one: three 4-byte integers
    // would need 12 bytes where 4 are set aside.
    if (size == 0 || !space.valid() || H5Sget_simple_extent_npoints(space) != 1) {
        qDebug().noquote() << Q_FUNC_INFO << "Error reading attribute" << name;
        return -1;
    }
    QByteArray scratch(qsizetype(size), '\0');
    if (H5Aread(attribute, memoryType, scratch.data()) < 0) {
        qDebug().noquote() << Q_FUNC_INFO << "Error reading attribute" << name;
        return -1;
    }
    std::memcpy(buffer, scratch.constData(), size);
    return 0;
}

// ---- writes ---------------------------------------------------------------------

namespace {

// Replaced values are renamed to these while a write is under way.
QByteArray hdf5FreshName(const char* name)
{
    return QByteArray(name) + ".~new";
}

QByteArray hdf5StaleName(const char* name)
{
    return QByteArray(name) + ".~old";
}

} // namespace

int Hdf5Access::writeDataset(hid_t loc, const char* name, const hsize_t dims[2], hid_t memoryType, const void* data)
{
    // A single value of the same type is overwritten in place: one small write,
    // no file growth, and the file keeps pointing at the same place.
    H5L_info_t link;
    // Only a dataset of the file itself: what another file's link names is never opened.
    if (dims[0] * dims[1] == 1 && linkExists(loc, name) && H5Lget_info(loc, name, &link, H5P_DEFAULT) >= 0
        && link.type == H5L_TYPE_HARD) {
        Handle ds(H5Dopen2(loc, name, H5P_DEFAULT), H5Dclose);
        // Not into a chunk, which the library would read and unpack first,
        // whatever it unpacks to: that value is replaced by a plain one.
        Handle dcpl(ds.valid() ? H5Dget_create_plist(ds) : -1, H5Pclose);
        if (ds.valid() && dcpl.valid() && H5Pget_layout(dcpl) != H5D_CHUNKED) {
            Handle type(H5Dget_type(ds), H5Tclose);
            Handle space(H5Dget_space(ds), H5Sclose);
            hsize_t old[2] = {0, 0};
            // The rank is tested before the extents are fetched, as old has room for two. A
            // different type or a shape other than 1 by 1 goes to the replacing path below, which
            // can change both.
            if (type.valid() && space.valid() && H5Tequal(type, memoryType) > 0
                && H5Sget_simple_extent_ndims(space) == 2 && H5Sget_simple_extent_dims(space, old, nullptr) == 2
                && old[0] == 1 && old[1] == 1) {
                if (H5Dwrite(ds, memoryType, H5S_ALL, H5S_ALL, H5P_DEFAULT, data) < 0) {
                    keepWriteError();
                    qDebug().noquote() << Q_FUNC_INFO << "Error writing " << name << " to dataset";
                    return -1;
                }
                return 0;
            }
        }
    }
    return writeDatasets(loc, {{name, {dims[0], dims[1]}, memoryType, data}});
}

// A failure while building the new values takes back all those begun. A failed link swap returns
// -1 too, but the remaining values are still swapped.
int Hdf5Access::writeDatasets(hid_t loc, const QList<DatasetWrite_t>& writes)
{
    bool freed = false;
    // Notes a deletion only when a link really went, so settle can skip the flush when no space
    // was freed.
    auto remove = [loc, &freed](const QByteArray& link) {
        if (linkExists(loc, link.constData()) && H5Ldelete(loc, link.constData(), H5P_DEFAULT) >= 0)
            freed = true;
    };
    // Space freed by a delete may be handed to the next write while the file on
    // disk still points at it; flushing first keeps every stored value whole.
    auto settle = [loc, &freed] {
        const bool flushed = !freed || H5Fflush(loc, H5F_SCOPE_LOCAL) >= 0;
        if (!flushed) {
            keepWriteError();
            qDebug().noquote() << "int Hdf5Access::writeDatasets(hid_t, const QList<DatasetWrite_t>&)"
                               << "Error flushing the run file" << lastWriteErrorText();
        }
        freed = false;
        return flushed;
    };

    // Leftovers of a write that was cut short.
    for (const DatasetWrite_t& w : writes) {
        remove(hdf5FreshName(w.name));
        remove(hdf5StaleName(w.name));
    }
    settle();

    // 1. Every new value beside the old one; the stored values stay as they are.
    int result = 0;
    QList<bool> existed;
    for (const DatasetWrite_t& w : writes) {
        const bool exists = linkExists(loc, w.name);
        // Recorded before any step that can fail, so the clean-up covers the write that broke off.
        // If the third of five fails, the list has three entries and the last two names are left
        // alone.
        existed.append(exists);
        const QByteArray target = exists ? hdf5FreshName(w.name) : QByteArray(w.name);
        // Maximum extents equal to the current ones fix the size. With default creation properties
        // the data is not chunked, so a single value written here can later be overwritten in
        // place.
        Handle space(H5Screate_simple(2, w.dims, w.dims), H5Sclose);
        if (!space.valid()) {
            keepWriteError();
            qDebug().noquote() << Q_FUNC_INFO << "Cannot create dataspace for " << w.name;
            result = -1;
            break;
        }
        Handle ds(H5Dcreate2(loc, target.constData(), w.memoryType, space, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT),
                  H5Dclose);
        if (!ds.valid()) {
            keepWriteError();
            qDebug().noquote() << Q_FUNC_INFO << "Cannot create dataset for " << w.name;
            result = -1;
            break;
        }
        // An empty dataset, such as 0 by 2, is created but gets no data, and w.data is not read.
        if (w.dims[0] * w.dims[1] > 0 && H5Dwrite(ds, w.memoryType, H5S_ALL, H5S_ALL, H5P_DEFAULT, w.data) < 0) {
            keepWriteError();
            qDebug().noquote() << Q_FUNC_INFO << "Error writing " << w.name << " to dataset";
            result = -1;
            break;
        }
    }
    if (result < 0) {
        // A value that had no predecessor was created under its final name, so that is the link to
        // remove; the others have theirs under the fresh name.
        for (qsizetype i = 0; i < existed.size(); ++i)
            remove(existed.at(i) ? hdf5FreshName(writes.at(i).name) : QByteArray(writes.at(i).name));
        settle();
        return -1;
    }

    // 2. Swap the links. Nothing of this reaches the disk before the flush
    // below, so a killed write leaves all old values or all new ones.
    for (qsizetype i = 0; i < writes.size(); ++i) {
        if (!existed.at(i))
            continue;
        const char* name = writes.at(i).name;
        const QByteArray fresh = hdf5FreshName(name);
        const QByteArray stale = hdf5StaleName(name);
        // The old link has to move away first, since H5Lmove does not overwrite an existing name.
        if (H5Lmove(loc, name, loc, stale.constData(), H5P_DEFAULT, H5P_DEFAULT) < 0) {
            keepWriteError();
            qDebug().noquote() << Q_FUNC_INFO << "Error deleting previous " << name << " before writing new value";
            remove(fresh);
            result = -1;
            continue;
        }
        if (H5Lmove(loc, fresh.constData(), loc, name, H5P_DEFAULT, H5P_DEFAULT) < 0) {
            keepWriteError();
            qDebug().noquote() << Q_FUNC_INFO << "Error writing " << name << " to dataset";
            // Puts the old value back under its name, so that the removal in step 3 finds no stale
            // link for it.
            H5Lmove(loc, stale.constData(), loc, name, H5P_DEFAULT, H5P_DEFAULT);
            remove(fresh);
            result = -1;
        }
    }
    // 3. Free the old values, then put the new state on disk.
    for (qsizetype i = 0; i < writes.size(); ++i)
        if (existed.at(i))
            remove(hdf5StaleName(writes.at(i).name));
    // A failed flush makes the result -1 even when every link was swapped.
    if (!settle())
        result = -1;
    return result;
}

// The object must not have an attribute of this name yet, as H5Acreate2 fails on an existing one.
// The given type describes both the stored form and the data in memory.
int Hdf5Access::writeAttribute(hid_t object, const QString& name, hid_t type, hid_t space, const void* data)
{
    const QByteArray n = name.toUtf8();
    Handle attribute(H5Acreate2(object, n.constData(), type, space, H5P_DEFAULT, H5P_DEFAULT), H5Aclose);
    if (!attribute.valid()) {
        keepWriteError();
        qDebug().noquote() << Q_FUNC_INFO << "Error creating attribute" << name;
        return -1;
    }
    if (H5Awrite(attribute, type, data) < 0) {
        keepWriteError();
        return -1;
    }
    return 0;
}
