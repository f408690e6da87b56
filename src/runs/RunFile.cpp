/*
 * Reads and writes one run kept as an HDF5 file: version, settings, field values, frames, markers,
 * preview curves and attached texts. open() takes a read-only handle, and the first write swaps it
 * for a read-write one through openForWriting(), which turns down read-only, unsound or still busy
 * files. Reads share one gate, whose refusal marks the whole file as failed. readState, damage,
 * readOnly, writable and lastError carry the verdicts from one step to the next. readAll()
 * collects everything in a local structure and hands it to the run at the end, while each write
 * restarts a timer that flushes the file.
 */
#include "runs/RunFile.h"

#include "dyno/DynoProjectHook.h"
#include "lib/AppVersion.h"
#include "lib/ValueLists.h"
#include "runs/AbstractDynoSettingsSchema.h"
#include "runs/Hdf5Access.h"
#include "runs/RunData.h"
#include "runs/RunFileContents.h"
#include "runs/RunFileFrameTable.h"

#include <QDateTime>
#include <QDebug>
#include <QFileInfo>
#include <QTimer>

#include <cstring>
#include <limits>

namespace {

using Handle = Hdf5Access::Handle;

// Wait between the latest write and the flush, in milliseconds.
constexpr int flushDelayMs = 2000;
const char* const versionDataset = "logVersion";

// No write permission for anyone counts as read-only also for a user the
// system lets write anyway (root): the file's owner marked it so.
bool writePermitted(const QString& path)
{
    const QFileInfo info(path);
    constexpr QFileDevice::Permissions anyWrite
        = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    // With mode 0444 and a root user isWritable() can be true, but the masked permission bits are
    // 0, so the result is false.
    return info.isWritable() && (info.permissions() & anyWrite);
}

// The library's cause, or a plain one when it gave none.
QString hdf5Cause(const QString& fallback)
{
    // The error stack describes the library call that failed last, and a later call may clear it,
    // so this has to run before the file is touched again.
    const QString text = Hdf5Access::errorStackText();
    return text.isEmpty() ? fallback : text;
}

// A file cut short (a copy or a save that stopped): said in words, the
// library's own account below for whoever looks further.
QString cutShortText(qint64 size, qint64 claimed, const QString& details)
{
    // The claimed size is quoted only when it exceeds the real one: 1000 bytes with a claim of
    // 4000 give the first wording, a claim of 0 gives the second.
    const QString words = claimed > size
        ? RunFile::tr("the file is cut short: it has %1 bytes, but it says it has %2. It was probably not copied or "
                      "saved completely.")
              .arg(size)
              .arg(claimed)
        : RunFile::tr("the file is cut short: it has %1 bytes, fewer than it says it has. It was probably not copied "
                      "or saved completely.")
              .arg(size);
    return words + QLatin1Char('\n') + RunFile::tr("Details: %1").arg(details);
}

} // namespace

// ---- lifecycle -----------------------------------------------------------------

RunFile::RunFile(const QString& fileName, RunData* parent)
    : RunFile(parent)
{
    // Only remembers the name; nothing is opened before open() is called.
    this->fileName = fileName;
}

RunFile::RunFile(RunData* parent)
    : QObject(parent)
{
    // The predefined H5T_C_S1 cannot be changed, so a copy is made and given variable length. The
    // copy and the scalar dataspace below belong to this object and are released in the
    // destructor.
    stringType = H5Tcopy(H5T_C_S1);
    if (stringType >= 0)
        H5Tset_size(stringType, H5T_VARIABLE);
    scalarSpace = H5Screate(H5S_SCALAR);
    // Being a child of this object, the timer is deleted by Qt. It fires once per start, so an
    // idle file is not flushed again and again.
    flushTimer = new QTimer(this);
    flushTimer->setSingleShot(true);
    connect(flushTimer, &QTimer::timeout, this, &RunFile::slot_flush);
}

RunFile::~RunFile()
{
    // The file goes first, while the object is still whole. The string type and the dataspace
    // belong to no file, so they can outlast it; each is closed only if its creation succeeded.
    close();
    if (stringType >= 0)
        H5Tclose(stringType);
    if (scalarSpace >= 0)
        H5Sclose(scalarSpace);
}

bool RunFile::checkLibraryVersion()
{
    // Static, so the library is asked once per process and every RunFile shares the answer.
    static int verdict = -1; // -1 not checked, 0 mismatch, 1 fine
    if (verdict >= 0)
        return verdict == 1;
    unsigned major = 0, minor = 0, release = 0;
    if (H5get_libversion(&major, &minor, &release) < 0) {
        qWarning().noquote() << Q_FUNC_INFO << "Cannot query the HDF5 library version";
        verdict = 0;
        return false;
    }
    const QString built = QStringLiteral("%1.%2.%3").arg(H5_VERS_MAJOR).arg(H5_VERS_MINOR).arg(H5_VERS_RELEASE);
    const QString found = QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(release);
    // Major and minor number must both agree with the headers. A different release number alone is
    // logged further down and accepted.
    if (major != H5_VERS_MAJOR || minor != H5_VERS_MINOR) {
        // H5check() would abort the process here; refuse the file instead.
        qWarning().noquote() << Q_FUNC_INFO << "HDF5 library" << found
                             << "does not match the headers the program was built with" << built;
        verdict = 0;
        return false;
    }
    if (release != H5_VERS_RELEASE)
        qDebug().noquote() << Q_FUNC_INFO << "HDF5 library" << found << "built with headers" << built;
    verdict = 1;
    return true;
}

// Returns true on failure, with the reason in lastError, and false on success. A file that does
// not exist is reported before anything is closed, so the file open until then stays open; after
// any later failure no file is open.
bool RunFile::open(const QString& name)
{
    if (!QFileInfo::exists(name)) {
        lastError = tr("the file does not exist");
        return true;
    }
    if (fileHandle >= 0)
        close();
    fileName = name;
    if (!checkLibraryVersion()) {
        lastError = tr("the HDF5 library does not match the one the program was built with");
        qDebug().noquote() << Q_FUNC_INFO << "Can't open log file " << name;
        return true;
    }
    // Verdicts on the previous file must not carry over. A leftover Failed state would bar writing
    // to a sound file, and a leftover memoryVerdict would be returned by fitsInMemory() without
    // any counting.
    importedRunInfo.clear();
    readState = ReadState::NotRead;
    memoryVerdict = -1;
    damage.clear();
    writable = false;
    // Read-only until the first write: the library writes into a file opened
    // read-write when it closes it, and a damaged file must stay as it is.
    fileHandle = H5Fopen(name.toUtf8().constData(), H5F_ACC_RDONLY, H5P_DEFAULT);
    if (fileHandle < 0) {
        fileHandle = -1;
        const qint64 claimed = Hdf5Access::truncatedFileClaimedSize();
        const QString details = hdf5Cause(tr("the HDF5 library cannot open it"));
        lastError = claimed >= 0 ? cutShortText(QFileInfo(name).size(), claimed, details) : details;
        qDebug().noquote() << Q_FUNC_INFO << "Can't open log file " << name << details;
        return true;
    }
    lastError.clear();
    // The permissions are only noted here, since the handle is read-only in any case;
    // openForWriting() acts on them at the first write.
    readOnly = !writePermitted(name);
    readOnlyCause = readOnly ? tr("the file is read-only") : QString();
    if (readOnly)
        qDebug().noquote() << Q_FUNC_INFO << "Run file is read-only, opened for viewing only" << name;
    return false;
}

// Replaces the read-only handle by a read-write one. Returns 0 when the file is writable already
// or has just become so, else -1. The permission, the structure and the objects still open are
// checked in that order, and the read handle is given up only after all three pass, so a refusal
// leaves the file open for viewing.
int RunFile::openForWriting()
{
    if (fileHandle < 0)
        return -1;
    if (writable)
        return 0;
    if (readOnly) {
        lastError = readOnlyCause;
        qDebug().noquote() << Q_FUNC_INFO << "Run file is read-only, not writing" << fileName;
        return -1;
    }
    // A file whose contents have not been judged yet has its structure checked at this point, so
    // that a damaged one is turned down while its handle is still read-only.
    if (!readsCleanly()) {
        lastError = damage;
        qDebug().noquote() << Q_FUNC_INFO << "Run file did not read cleanly, not writing" << fileName;
        return -1;
    }
    // The library keeps a file open underneath while objects in it are open, and opening it again
    // with other access would then fail. The mask leaves out the file handle itself, so the
    // expected count is exactly 0; a negative count, which reports an error, is turned down as
    // well.
    const ssize_t open
        = H5Fget_obj_count(fileHandle, H5F_OBJ_DATASET | H5F_OBJ_GROUP | H5F_OBJ_DATATYPE | H5F_OBJ_ATTR);
    if (open != 0) {
        lastError = tr("parts of the file are still open for reading");
        qDebug().noquote() << Q_FUNC_INFO << "Objects of the run file are open, cannot reopen it for writing" << open
                           << fileName;
        return -1;
    }
    flushTimer->stop();
    H5Fclose(fileHandle);
    const QByteArray path = fileName.toUtf8();
    fileHandle = H5Fopen(path.constData(), H5F_ACC_RDWR, H5P_DEFAULT);
    if (fileHandle >= 0) {
        writable = true;
        return 0;
    }
    // Held read-only elsewhere, or its permissions changed: keep viewing it.
    readOnly = true;
    // The cause has to be fetched before the next H5Fopen, which would replace the library's error
    // stack.
    readOnlyCause = tr("the file cannot be opened for writing: %1").arg(hdf5Cause(tr("no reason given")));
    lastError = readOnlyCause;
    // From here the file is read-only until open() judges it anew. If this attempt fails too, the
    // handle is -1 and the file counts as closed.
    fileHandle = H5Fopen(path.constData(), H5F_ACC_RDONLY, H5P_DEFAULT);
    if (fileHandle < 0)
        fileHandle = -1;
    qDebug().noquote() << Q_FUNC_INFO << "Run file cannot be opened for writing, it is read-only now" << fileName
                       << readOnlyCause;
    return -1;
}

bool RunFile::readsCleanly()
{
    // The check runs only while nothing is known about the file. Passing it leaves the state at
    // NotRead, since Clean is set by readAll(); a failure is kept, so later calls answer at once
    // until open() resets the state.
    if (readState == ReadState::NotRead && !checkStructure())
        readState = ReadState::Failed;
    return readState != ReadState::Failed;
}

RunFileRead<QString> RunFile::readVersion()
{
    // An empty text stands for a file without a version, which notRunFileText() words in its own
    // way. A refusal by the gate travels in the result and must be asked for before the text is
    // used.
    return gatedRead([this] {
        QString version;
        Handle root(H5Gopen2(fileHandle, "/", H5P_DEFAULT), H5Gclose);
        Hdf5Access::readString(root, versionDataset, version, &gate, true);
        return version;
    });
}

// Turns a refusal by the gate into the state of this object. Its text becomes both damage and
// lastError, and with readState at Failed openForWriting() turns down a file still open for
// reading only. Without a refusal nothing changes and the result is false.
bool RunFile::keepRefusal()
{
    if (!gate.refused())
        return false;
    damage = gate.refusal();
    lastError = damage;
    readState = ReadState::Failed;
    qDebug().noquote() << Q_FUNC_INFO << "Run file refused" << damage << fileName;
    return true;
}

bool RunFile::checkStructure()
{
    const RunFileRead<bool> sound = gatedRead([this] { return structureSound(); });
    // A refused read counts as unsound, whatever value came with it.
    return !sound.isRefused() && sound.value();
}

// Judges the file without reading a single frame: the version prefix, the "/frames" group, then
// the size, type and position of each frame dataset. The first problem ends the check, with its
// text in damage unless the gate refused. The checks of size and layout match those in
// readFrameKinds(), so the two should be changed together.
bool RunFile::structureSound()
{
    const RunFileRead<QString> read = readVersion();
    const QString& version = read.value();
    if (read.isRefused())
        return false;
    if (!version.startsWith(QLatin1String("varnix"))) {
        damage = notRunFileText(version);
        qDebug().noquote() << Q_FUNC_INFO << "Not compatible log file" << version << fileName;
        return false;
    }
    const RunFileFrameTable& table = RunFileFrameTable::instance();
    Handle frames(openGroup("frames", false), H5Gclose);
    if (!frames.valid() || !table.isValid()) {
        damage = tr("it holds no recorded frames");
        qDebug().noquote() << Q_FUNC_INFO << "Can't open '/frames' group in log file" << fileName;
        return false;
    }
    haddr_t eoa = HADDR_UNDEF;
    // Without a known end address only the position test at the end of the loop is left out; the
    // others still run.
    if (H5Fget_eoa(fileHandle, &eoa) < 0)
        eoa = HADDR_UNDEF;
    for (int kind = 0; kind < RunFileFrameTable::DatasetCount; ++kind) {
        const RunFileFrameDataset& entry = table.dataset(kind);
        // An absent dataset is not damage, even one not marked optional; readFrameKinds() merely
        // logs it.
        if (!Hdf5Access::linkExists(frames, entry.name))
            continue;
        Handle ds(gate.openDataset(frames, entry.name), H5Dclose);
        if (gate.refused())
            return false;
        Handle space(ds.valid() ? H5Dget_space(ds) : -1, H5Sclose);
        Handle type(ds.valid() ? H5Dget_type(ds) : -1, H5Tclose);
        const hssize_t records = space.valid() ? H5Sget_simple_extent_npoints(space) : -1;
        // The order counts: type.valid() stands before the calls that use the type, and a failed
        // test skips the rest. An empty dataset, with 0 records, can pass.
        bool ok = records >= 0 && type.valid() && Hdf5Access::typeLayoutSound(type)
            && Hdf5Access::storageCovers(ds, records, H5Tget_size(type));
        // Read in the memory type, which may be wider than the stored one.
        const size_t memorySize = H5Tget_size(entry.type->compoundType);
        // Too large is reported apart from damaged, because the stored data may be perfectly
        // sound.
        if (ok && !Hdf5Access::fitsInMemory(records, memorySize)) {
            damage = framesTooLargeText(entry.name, records, memorySize);
            qDebug().noquote() << Q_FUNC_INFO << damage << fileName;
            return false;
        }
        H5T_cdata_t* conversion = nullptr;
        // A null result means the library knows no way to convert the stored record into the one
        // in memory, so reading would fail. Asking for the conversion costs no frame data.
        ok = ok && H5Tfind(type, entry.type->compoundType, &conversion) != nullptr;
        // Stored data past the end of the file's address space reads as garbage or not at all.
        const haddr_t offset = ok ? H5Dget_offset(ds) : HADDR_UNDEF;
        // Compared by subtraction, because offset plus size could wrap around in unsigned
        // arithmetic. With an end address of 1000 and an offset of 900, up to 100 stored bytes
        // pass. Storage without a single offset, such as chunked data, has an undefined one and
        // skips the test.
        if (ok && offset != HADDR_UNDEF && eoa != HADDR_UNDEF)
            ok = offset <= eoa && H5Dget_storage_size(ds) <= eoa - offset;
        if (!ok) {
            damage = framesDamageText(entry.name);
            qDebug().noquote() << Q_FUNC_INFO << "Error reading data frames" << entry.name << fileName;
            return false;
        }
    }
    return true;
}

// Compares the memory the whole file would need with the cap and remembers the answer:
// memoryVerdict is -1 before the count, then 0 or 1 until the next open(). A negative answer also
// sets readState to Failed, which affects later writes. With no file open the answer is true.
bool RunFile::fitsInMemory()
{
    if (fileHandle < 0)
        return true;
    if (memoryVerdict >= 0) {
        // Other calls may have replaced lastError since the count, so the reason is put back.
        if (memoryVerdict == 0)
            lastError = damage;
        return memoryVerdict == 1;
    }
    // What the gate refuses (a link to another file, a text past its cap) refuses the file.
    const RunFileRead<qint64> counted = gatedRead([this] { return bytesToRead(); });
    // A refusal and a failed count both become -1 and so fail the test below; a total equal to the
    // cap still passes.
    const qint64 total = counted.isRefused() ? -1 : counted.value();
    memoryVerdict = total >= 0 && total <= Hdf5Access::fileMemoryCap() ? 1 : 0;
    if (memoryVerdict == 1)
        return true;
    readState = ReadState::Failed;
    lastError = damage;
    qDebug().noquote() << Q_FUNC_INFO << damage << fileName;
    return false;
}

// Returns -1 when the gate refuses or one frame dataset alone is too large. Otherwise it returns
// the sum, which may lie above the cap: damage is then worded here, but the comparison in
// fitsInMemory() is what rejects the file.
qint64 RunFile::bytesToRead()
{
    // Counted as the readers will read: frames in their memory records, the
    // other groups' datasets as stored; what they refuse to read counts nothing.
    qint64 total = 0;
    const RunFileFrameTable& table = RunFileFrameTable::instance();
    Handle frames(openGroup("frames", false), H5Gclose);
    for (int kind = 0; frames.valid() && table.isValid() && kind < RunFileFrameTable::DatasetCount; ++kind) {
        const RunFileFrameDataset& entry = table.dataset(kind);
        if (!Hdf5Access::linkExists(frames, entry.name))
            continue;
        Handle ds(gate.openDataset(frames, entry.name), H5Dclose);
        if (gate.refused()) {
            total = -1;
            break;
        }
        Handle space(ds.valid() ? H5Dget_space(ds) : -1, H5Sclose);
        Handle type(ds.valid() ? H5Dget_type(ds) : -1, H5Tclose);
        const hssize_t records = space.valid() ? H5Sget_simple_extent_npoints(space) : -1;
        // Unlike in structureSound(), 0 records are passed over as well, since they add nothing to
        // the sum.
        if (records <= 0 || !type.valid() || !Hdf5Access::typeLayoutSound(type)
            || !Hdf5Access::storageCovers(ds, records, H5Tget_size(type)))
            continue; // damage, which the reading reports
        const size_t memorySize = H5Tget_size(entry.type->compoundType);
        if (!Hdf5Access::fitsInMemory(records, memorySize)) {
            damage = framesTooLargeText(entry.name, records, memorySize);
            total = -1;
            break;
        }
        // Counted with the size in memory, not the stored one: 1000 records that take 24 bytes
        // each in memory add 24000, even if the file holds them in 16.
        total += qint64(records) * qint64(memorySize);
    }
    frames.reset();
    if (total >= 0) {
        Handle root(H5Gopen2(fileHandle, "/", H5P_DEFAULT), H5Gclose);
        const qint64 rootBytes = gate.storedBytesBelow(root, true);
        total = rootBytes < 0 ? -1 : total + rootBytes;
        for (const char* name : {"setup", "projectInfo", "runInfo", "files", "markers", "previewData"}) {
            if (total < 0)
                break;
            Handle group(openGroup(name, false), H5Gclose);
            // strcmp gives 0 for equal texts, so this is false for "files" and "markers" and true
            // for the other four groups.
            const bool fieldTexts = std::strcmp(name, "files") != 0 && std::strcmp(name, "markers") != 0;
            // openGroup() returns an invalid handle both for an absent group and for a refused
            // one. Asking the gate tells them apart: an absent group must not end the count, a
            // refusal must.
            const qint64 bytes = gate.refused() ? -1 : gate.storedBytesBelow(group, fieldTexts);
            total = bytes < 0 ? -1 : total + bytes;
        }
        if (total > Hdf5Access::fileMemoryCap())
            damage = fileTooLargeText(total);
    }
    return total;
}

QString RunFile::notRunFileText(const QString& version)
{
    return version.isEmpty() ? tr("it is an HDF5 file but not a run file (it has no version)")
                             : tr("it is an HDF5 file but not a run file (its version is \"%1\")").arg(version);
}

QString RunFile::framesDamageText(const char* dataset)
{
    return tr("its recorded frames \"%1\" cannot be read, the file is damaged").arg(QString::fromLatin1(dataset));
}

// Calculated in double, because the record count comes from the file and the product might not fit
// in 64 bits. The result is rounded down: 3000000 records of 1024 bytes are 2929.69 MiB and show
// as 2929.
QString RunFile::framesTooLargeText(const char* dataset, qint64 records, size_t recordSize)
{
    return tr("its recorded frames \"%1\" would take %2 MiB of memory; at most %3 MiB are read for one of them")
        .arg(QString::fromLatin1(dataset))
        .arg(qint64(double(records) * double(recordSize) / double(1 << 20)))
        .arg(Hdf5Access::datasetMemoryCap() >> 20);
}

QString RunFile::fileTooLargeText(qint64 bytes)
{
    // Rounded up, so that a file just past the cap never reads as within it.
    constexpr qint64 mebibyte = qint64(1) << 20;
    // Adding one byte less than a mebibyte before the division rounds up: exactly 100 MiB shows as
    // 100, one byte more as 101.
    return tr("its data would take %1 MiB of memory; at most %2 MiB are read of one run file")
        .arg((bytes + mebibyte - 1) / mebibyte)
        .arg(Hdf5Access::fileMemoryCap() / mebibyte);
}

// Can be called with nothing open. readState, damage and lastError are left alone, so the verdict
// on the file can still be asked for afterwards; open() resets them.
void RunFile::close()
{
    if (fileHandle < 0) {
        fileHandle = -1;
        return;
    }
    // A flush still waiting is dropped, since closing the file writes out what the library holds.
    flushTimer->stop();
    // H5F_OBJ_ALL includes the file handle itself, so 1 is the normal count; 3 means two objects
    // were left open and is logged as 2.
    const ssize_t count = H5Fget_obj_count(fileHandle, H5F_OBJ_ALL);
    if (count > 1) {
        qDebug().noquote() << Q_FUNC_INFO << "Opened object left in H5Fclose. Count" << count - 1;
        // The leftovers are listed for tracing and not closed here. The library keeps the file
        // open underneath until the last of them is closed, which can get in the way of opening it
        // again.
        QList<hid_t> ids(count);
        const ssize_t listed = H5Fget_obj_ids(fileHandle, H5F_OBJ_ALL, size_t(count), ids.data());
        for (ssize_t i = 0; i < listed; ++i) {
            const hid_t id = ids.at(i);
            if (id == fileHandle)
                continue;
            H5O_info_t info;
            int type = -1;
            if (Hdf5Access::objectInfo(id, &info) >= 0)
                type = int(info.type);
            // Zeroed and passed one byte short, so the text ends properly even when the name is
            // cut or cannot be had.
            char objName[101] = {0};
            H5Iget_name(id, objName, sizeof(objName) - 1);
            qDebug().noquote() << Q_FUNC_INFO << "Opened object" << i << "type" << type << "name" << objName << "id"
                               << id;
        }
    }
    if (H5Fclose(fileHandle) < 0)
        qDebug().noquote() << Q_FUNC_INFO << "Problem closing file. Some object may not be closed.";
    fileHandle = -1;
    writable = false;
}

void RunFile::slot_flush()
{
    // flush() returns -1 also when no file is open. The second test keeps that case from being
    // announced as a failed flush.
    if (flush() < 0 && fileHandle >= 0)
        emit signal_flushFailed();
}

// Returns -1 without an open file or when the library fails, and sets lastError only in the second
// case. A handle that is still read-only has nothing to write and gives 0.
int RunFile::flush()
{
    if (fileHandle < 0)
        return -1;
    if (!writable)
        return 0;
    const herr_t status = H5Fflush(fileHandle, H5F_SCOPE_LOCAL);
    if (status < 0) {
        lastError = hdf5Cause(tr("the file cannot be flushed"));
        qDebug().noquote() << Q_FUNC_INFO << "Error flushing run file" << fileName << lastError;
    }
    return status;
}

void RunFile::startFlushTimer()
{
    // Starting a running timer begins the wait anew, so a burst of writes ends in one flush:
    // writes at 0, 500 and 1500 ms are flushed at about 3500 ms.
    flushTimer->start(flushDelayMs);
}

int RunFile::fileSizeMB() const
{
    // Whole mebibytes, rounded down: 1500000 bytes give 1, and anything below 1048576 gives 0. The
    // size is that on disk, so data the library still buffers may not be counted.
    return int(QFileInfo(fileName).size() / 1048576);
}

// Opens a group below the root, or creates it when asked to and the file is already writable; it
// does not reopen the file itself. The caller must close the returned id, which is why the callers
// wrap it in a Handle. A result of -1 can mean absent, refused or not creatable, and
// gate.refused() singles out the refusal.
hid_t RunFile::openGroup(const char* name, bool create)
{
    if (fileHandle < 0)
        return -1;
    if (Hdf5Access::linkExists(fileHandle, name)) {
        const Hdf5ReadGate::Read read(gate);
        return gate.openGroup(fileHandle, name);
    }
    if (!create || !writable)
        return -1;
    return H5Gcreate2(fileHandle, name, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
}

// ---- reading the run -------------------------------------------------------------

int RunFile::readAll(RunData* run, const KindRead& kindRead)
{
    // Cleared first, so that it stays false on each early return; it is set only once the run has
    // taken the contents.
    contentsWereRead = false;
    if (fileHandle < 0) {
        qDebug().noquote() << Q_FUNC_INFO << "invalid file handle" << fileName;
        if (lastError.isEmpty())
            lastError = tr("the file is not open");
        return -1;
    }
    // What to hand the run: nothing when the file is refused, not a run file
    // or too large; its contents when they were read, frames damaged or not.
    enum {
        Unread = -2,
        FramesDamaged = -1,
        Read = 0
    };
    // Filled step by step below, while the run itself stays untouched until the whole read has
    // been judged.
    RunFileContents_t contents;
    const RunFileRead<int> read = gatedRead([this, &contents, &kindRead]() -> int {
        const RunFileRead<QString> version = readVersion();
        if (version.isRefused())
            return Unread;
        if (!version.value().startsWith(QLatin1String("varnix"))) {
            qDebug().noquote() << "int RunFile::readAll(RunData*, const KindRead&)"
                               << "Not compatible log file" << version.value() << fileName;
            readState = ReadState::Failed;
            damage = notRunFileText(version.value());
            lastError = damage;
            return Unread;
        }
        // Asked before the frame buffers are allocated, so a file that is too large costs no
        // memory for them.
        if (!fitsInMemory())
            return Unread;
        readDynoSettings(contents.dynoSettings);
        readProjectInfo(contents.projectInfo);
        // The listener gets the contents as filled so far. Settings and project information are in
        // place by then, but the run information is not, because it is read after the frames.
        const int framesResult = readFrames(contents.frames, [&kindRead, &contents](int kind) {
            if (kindRead)
                kindRead(kind, contents);
        });
        if (gate.refused())
            return Unread;
        // Known before the run information, whose conversion of an old file writes.
        if (framesResult < 0) {
            // With the state at Failed, openForWriting() turns the file down, so an old file with
            // damaged frames is converted in memory only.
            readState = ReadState::Failed;
            lastError = damage;
        } else if (readState == ReadState::NotRead) {
            // Clean spares openForWriting() the structure check. A Failed state set earlier is not
            // overwritten.
            readState = ReadState::Clean;
        }
        readRunInfo(contents.runInfo, contents.oldRollerNumbering);
        return framesResult < 0 ? FramesDamaged : Read;
    });
    // Nothing of a refused file reaches the run.
    if (read.isRefused() || read.value() == Unread)
        return -1;
    // Reached with damaged frames too, so the run still gets its settings and fields although the
    // result is -1. The contents are moved away and must not be used after this line.
    run->takeContents(std::move(contents));
    contentsWereRead = true;
    // A run whose frames could not be read is not a usable run.
    return read.value() == Read ? 0 : -1;
}

// Without a "files" group the text is empty, which is no error; only a refusal is told apart,
// through the result.
RunFileRead<QString> RunFile::readFile(const QString& name)
{
    return gatedRead([this, &name] {
        QString text;
        Handle files(openGroup("files", false), H5Gclose);
        if (files.valid())
            Hdf5Access::readString(files, name, text, &gate);
        return text;
    });
}

namespace {

// Carries both lists out of the gated read as one value, so that the caller's lists change only
// when nothing was refused. The present flag tells a file without markers group from one whose
// lists are empty.
struct StoredMarkers_t
{
    bool present = false;
    QList<double> times;
    QStringList channels;
};

// Does for the preview curves what StoredMarkers_t does for the markers.
struct StoredPreview_t
{
    bool present = false;
    QList<double> power;
    QList<double> torque;
    QList<double> master;
    int masterChannelId = 0;
};

} // namespace

// Returns 0 when the group was read, 1 when the file has none and -1 when the read was refused.
// The caller's lists are replaced only in the first case.
int RunFile::readMarkers(QList<double>& times, QStringList& channels)
{
    RunFileRead<StoredMarkers_t> read = gatedRead([this] {
        StoredMarkers_t stored;
        Handle markers(openGroup("markers", false), H5Gclose);
        if (!markers.valid())
            return stored;
        stored.present = true;
        Hdf5Access::readDoubleVector(markers, QStringLiteral("times"), stored.times, &gate);
        // An empty key text decodes to one empty key, not to an empty list. Without this test a
        // file with no markers would yield one channel.
        if (!stored.times.isEmpty())
            readKeyList(markers, QStringLiteral("channels"), stored.channels, &gate);
        return stored;
    });
    StoredMarkers_t stored;
    if (!read.take(stored))
        return -1;
    if (!stored.present)
        return 1;
    times = stored.times;
    channels = stored.channels;
    // Both are written in one step; lists that disagree come from another writer or damage.
    if (!times.isEmpty() && channels.size() != times.size())
        qDebug().noquote() << Q_FUNC_INFO << "Marker times and channels differ in number" << times.size()
                           << channels.size() << fileName;
    return 0;
}

// Returns true when the preview cannot be used: a refused read, no group, curves of unequal length
// or a channel id outside 0 to 2. In the last two cases the caller's values have already been
// replaced, so the result must be checked before they are used.
bool RunFile::readPreviewData(QList<double>& power, QList<double>& torque, QList<double>& master, int& masterChannelId)
{
    RunFileRead<StoredPreview_t> read = gatedRead([this, masterChannelId] {
        StoredPreview_t stored;
        // Unchanged when its dataset cannot be read.
        stored.masterChannelId = masterChannelId;
        Handle preview(openGroup("previewData", false), H5Gclose);
        if (!preview.valid())
            return stored;
        stored.present = true;
        Hdf5Access::readDoubleVector(preview, QStringLiteral("power"), stored.power, &gate);
        Hdf5Access::readDoubleVector(preview, QStringLiteral("torque"), stored.torque, &gate);
        Hdf5Access::readDoubleVector(preview, QStringLiteral("master"), stored.master, &gate);
        Hdf5Access::readInt32(preview, QStringLiteral("masterChannelId"), stored.masterChannelId, &gate);
        return stored;
    });
    StoredPreview_t stored;
    if (!read.take(stored) || !stored.present)
        return true;
    power = stored.power;
    torque = stored.torque;
    master = stored.master;
    masterChannelId = stored.masterChannelId;
    if (power.size() != torque.size() || power.size() != master.size())
        return true;
    // The cast tests both bounds at once: -1 becomes 4294967295 and lies above 2, so only 0, 1 and
    // 2 give false.
    return unsigned(masterChannelId) > 2u;
}

int RunFile::readDynoSettings(QMap<QString, QVariant>& settings)
{
    if (fileHandle < 0)
        return -1;
    // Emptied before the read, so that the settings of another file do not survive a refused one.
    // With no file open the map is left as it was.
    settings.clear();
    RunFileRead<QMap<QString, QVariant>> read = gatedRead([this] { return storedDynoSettings(); });
    return read.take(settings) ? 0 : -1;
}

// With a schema, only the declared keys are looked up and each is decoded by its widget type;
// other datasets in the group are passed over. Without one, the group is walked and each dataset
// judged by its shape. The result of a refused read may be incomplete, which the gated read around
// it reports.
QMap<QString, QVariant> RunFile::storedDynoSettings()
{
    QMap<QString, QVariant> settings;
    Handle setup(openGroup("setup", false), H5Gclose);
    if (gate.refused())
        return settings;
    if (AbstractDynoSettingsSchema* schema = AbstractDynoSettingsSchema::global()) {
        for (int id : schema->settingIds()) {
            const DynoSettingWidgetType widgetType = schema->widgetType(id);
            const int count = schema->instanceCount(id);
            for (int instance = 0; instance < count; ++instance) {
                const QString key = schema->key(id, instance);
                const QVariant value = readDynoSettingValue(setup, key, widgetType, &gate);
                // The first instance without a value ends the search for this setting: if 0 and 1
                // are stored and 2 is not, a stored 3 is not looked for. Settings kept as text or
                // lists do not stop here, since readStoredForm() returns a valid value for them
                // even when it is empty.
                if (!value.isValid())
                    break;
                settings.insert(key, value);
            }
        }
        return settings;
    }
    if (!setup.valid())
        return settings;
    // No settings schema known yet: keep every stored value, decoded by its
    // element type and shape, so that nothing of "/setup" is lost.
    H5G_info_t info;
    if (H5Gget_info(setup, &info) < 0)
        return settings;
    for (hsize_t i = 0; i < info.nlinks; ++i) {
        char name[512] = {0};
        if (H5Lget_name_by_idx(setup, ".", H5_INDEX_NAME, H5_ITER_INC, i, name, sizeof(name) - 1, H5P_DEFAULT) < 0)
            continue;
        if (!gate.isDataset(setup, name))
            continue;
        H5T_class_t cls = H5T_NO_CLASS;
        size_t size = 0;
        hsize_t dims[2] = {0, 0};
        {
            // The block closes these handles before the value is read, which opens the dataset
            // again by its name.
            Handle ds(gate.openDataset(setup, name), H5Dclose);
            if (!ds.valid())
                continue;
            Handle type(H5Dget_type(ds), H5Tclose);
            Handle space(H5Dget_space(ds), H5Sclose);
            cls = H5Tget_class(type);
            size = H5Tget_size(type);
            // For any other number of dimensions dims stays 0 and 0, so the point and single
            // number tests below fail and 8-byte floats are read as a list.
            if (H5Sget_simple_extent_ndims(space) == 2)
                H5Sget_simple_extent_dims(space, dims, nullptr);
        }
        const QString key = QString::fromUtf8(name);
        // The order of the tests settles the overlaps: 1 x 2 floats are one point, 1 x 1 is a
        // single number, and other shapes such as 5 x 1 are a list. A list holding one value has
        // the shape of a number and is read as Double. Integers are told apart by size, where one
        // byte means text.
        QVariant value;
        if (cls == H5T_INTEGER && size == 1)
            value = readStoredForm(setup, key, DynoSettingStoredForm::Text, &gate);
        else if (cls == H5T_INTEGER && size == 4)
            value = readStoredForm(setup, key, DynoSettingStoredForm::Int32, &gate);
        else if (cls == H5T_INTEGER && size == 8)
            value = readFromDataset(setup, key, SQLiteDataType::Timestamp, &gate);
        else if (cls == H5T_FLOAT && size == 8 && dims[1] == 2)
            value = readStoredForm(setup, key, DynoSettingStoredForm::PointList, &gate);
        else if (cls == H5T_FLOAT && size == 8 && dims[0] == 1 && dims[1] == 1)
            value = readStoredForm(setup, key, DynoSettingStoredForm::Double, &gate);
        else if (cls == H5T_FLOAT && size == 8)
            value = readStoredForm(setup, key, DynoSettingStoredForm::DoubleList, &gate);
        if (value.isValid())
            settings.insert(key, value);
    }
    return settings;
}

int RunFile::readProjectInfo(QList<QVariant>& projectInfo)
{
    if (fileHandle < 0)
        return -1;
    // A missing group reads as empty; the first field written creates it.
    RunFileRead<QList<QVariant>> read = gatedRead(
        [this] { return storedFields("projectInfo", ProjectField_COUNT, RunFieldCatalogue::projectField); });
    return read.take(projectInfo) ? 0 : -1;
}

// Returns a list indexed by field id, in which a field without a usable dataset stays null. The
// lookup function must know every id below count, because its result is used without a null test;
// count and function therefore have to belong to the same table.
QList<QVariant> RunFile::storedFields(const char* groupName, int count, const FieldCatalogueEntry_t* (*field)(int id))
{
    QList<QVariant> fields(count);
    Handle group(openGroup(groupName, false), H5Gclose);
    // A refusal ends the loop with the list partly filled. The gated read around the call reports
    // it, so the list is not used.
    for (int id = 0; id < count && !gate.refused(); ++id) {
        const FieldCatalogueEntry_t* entry = field(id);
        const QVariant value = readFromDataset(group, QString::fromLatin1(entry->key), entry->dataType, &gate);
        if (value.isValid())
            fields[id] = value;
    }
    return fields;
}

int RunFile::readFrames(RunFrames& target, const std::function<void(int kind)>& kindRead)
{
    if (fileHandle < 0)
        return -1;
    const RunFileRead<int> read = gatedRead([this, &target, &kindRead] { return readFrameKinds(target, kindRead); });
    // A refusal and damage both give -1 here; damage and lastError hold the details.
    return read.isRefused() ? -1 : read.value();
}

// Reads the frame kinds in table order straight into the buffers of target and stops with -1 at
// the first one refused or damaged. Kinds read before that stay in target and have been announced
// through kindRead, so a caller must discard them itself if it wants all or nothing. Every way out
// sends a progress of 1, so that a display does not stay stuck halfway.
int RunFile::readFrameKinds(RunFrames& target, const std::function<void(int kind)>& kindRead)
{
    const RunFileFrameTable& table = RunFileFrameTable::instance();
    Handle frames(openGroup("frames", false), H5Gclose);
    if (!frames.valid() || !table.isValid()) {
        if (!gate.refused())
            damage = tr("it holds no recorded frames");
        qDebug().noquote() << Q_FUNC_INFO << "Can't open '/frames' group in log file" << fileName;
        emit signal_progress(1.0f);
        return -1;
    }
    emit signal_progress(0.0f);
    for (int kind = 0; kind < RunFileFrameTable::DatasetCount; ++kind) {
        const RunFileFrameDataset& entry = table.dataset(kind);
        // kindRead is called for an absent kind too, so a listener hears of the kinds in turn
        // without gaps. The buffer in target is left as it was.
        if (!Hdf5Access::linkExists(frames, entry.name)) {
            if (!entry.optional)
                qDebug().noquote() << Q_FUNC_INFO << "dataset" << entry.name << "not found in log file";
            if (kindRead)
                kindRead(kind);
            continue;
        }
        bool ok = false;
        {
            // The block closes the dataset with its space and type before kindRead runs.
            Handle ds(gate.openDataset(frames, entry.name), H5Dclose);
            if (gate.refused()) {
                emit signal_progress(1.0f);
                return -1;
            }
            if (ds.valid()) {
                Handle space(H5Dget_space(ds), H5Sclose);
                Handle fileType(H5Dget_type(ds), H5Tclose);
                const hssize_t records = space.valid() ? H5Sget_simple_extent_npoints(space) : -1;
                const bool sound = records >= 0 && fileType.valid() && Hdf5Access::typeLayoutSound(fileType)
                    && Hdf5Access::storageCovers(ds, records, H5Tget_size(fileType));
                // Read in the memory type, which may be wider than the stored one.
                const size_t memorySize = H5Tget_size(entry.type->compoundType);
                if (sound && !Hdf5Access::fitsInMemory(records, memorySize)) {
                    damage = framesTooLargeText(entry.name, records, memorySize);
                    qDebug().noquote() << Q_FUNC_INFO << damage << fileName;
                    emit signal_progress(1.0f);
                    return -1;
                }
                // Charged before the buffer is allocated, so a size the gate does not allow costs
                // no memory.
                if (sound && !gate.chargeRead(ds, entry.type->compoundType, records, frames, entry.name)) {
                    emit signal_progress(1.0f);
                    return -1;
                }
                if (sound) {
                    // The library writes directly into this buffer, so it must have room for all
                    // records in their memory form. Without a buffer ok stays false and the kind
                    // is reported as damaged; 0 records need neither buffer nor read.
                    void* buffer = target.resizeRaw(kind, qsizetype(records));
                    if (records == 0)
                        ok = true;
                    else if (buffer)
                        ok = gate.readWhole(ds, entry.type->compoundType, buffer, entry.name);
                    // Back to no records, so that a failed read leaves no half-filled frames
                    // behind.
                    if (!ok)
                        target.resizeRaw(kind, 0);
                }
                if (ok) {
                    // Both attributes may be absent: target keeps the value it had unless the
                    // attribute was read, and the frames count as read either way.
                    quint32 value = 0;
                    if (Hdf5Access::readAttribute(ds, QStringLiteral("samplingType"), H5T_NATIVE_UINT32, &value, &gate)
                        == 0)
                        target.samplingType[kind] = int(value);
                    if (Hdf5Access::readAttribute(ds, QStringLiteral("samplingFrequency"), H5T_NATIVE_UINT32, &value,
                                                  &gate)
                        == 0)
                        target.samplingFrequency[kind] = int(value);
                }
            }
        }
        if (gate.refused()) {
            emit signal_progress(1.0f);
            return -1;
        }
        if (!ok) {
            damage = framesDamageText(entry.name);
            qDebug().noquote() << Q_FUNC_INFO << "Error reading data frames" << entry.name << fileName;
            emit signal_progress(1.0f);
            return -1;
        }
        if (kindRead)
            kindRead(kind);
        // The kind just read counts as done, hence kind + 1; the last one gives 1.
        emit signal_progress(float(kind + 1) / float(RunFileFrameTable::DatasetCount));
    }
    frames.reset();
    emit signal_progress(1.0f);
    return 0;
}

// Brings an old file up to date first, so that the fields read afterwards include the converted
// ones. Values that could not be written to the file are then laid over the list from
// importedRunInfo.
int RunFile::readRunInfo(QList<QVariant>& runInfo, bool& oldRollerNumbering)
{
    if (fileHandle < 0)
        return -1;
    RunFileRead<QList<QVariant>> read = gatedRead([this] {
        // Converting may reopen the file for writing: no handle of ours is open yet.
        importVersion01();
        if (gate.refused())
            return QList<QVariant>();
        return storedFields("runInfo", RunField_COUNT, RunFieldCatalogue::runField);
    });
    if (!read.take(runInfo))
        return -1;
    // A read-only old file is converted in memory only.
    for (auto it = importedRunInfo.cbegin(); it != importedRunInfo.cend(); ++it)
        runInfo[it.key()] = it.value();
    // The list has RunField_COUNT entries by now, so the index is in range. The bound is
    // exclusive: a run created with 4.9.0 itself does not set the flag.
    const AppVersion created(runInfo.at(RunField_createdWithSoftwareVersion).toString());
    oldRollerNumbering = created < AppVersion(QStringLiteral("4.9.0"));
    return 0;
}

// Reads one field without loading the run and without converting an old file, so the fields of a
// file not converted yet are not found here. The value is invalid when no file is open, the id is
// out of range or the group is absent.
QVariant RunFile::peekRunInfo(RunListFieldId id)
{
    if (fileHandle < 0 || id < 0 || id >= RunField_COUNT)
        return {};
    return gatedRead([this, id] {
               Handle group(openGroup("runInfo", false), H5Gclose);
               if (!group.valid())
                   return QVariant();
               const FieldCatalogueEntry_t* field = RunFieldCatalogue::runField(id);
               return readFromDataset(group, QString::fromLatin1(field->key), field->dataType, &gate);
           })
        .value();
}

// Collects the fields of an old file from the attributes of "/attributes" and two texts in the
// root, keyed by run field id, and writes nothing. Length and power fall back to 0 when absent,
// while the creation time and the selection are left out if unusable.
QMap<int, QVariant> RunFile::convertVersion01Fields()
{
    QMap<int, QVariant> fields;
    Handle attributes(openGroup("attributes", false), H5Gclose);
    double runLength = 0;
    Hdf5Access::readAttribute(attributes, QStringLiteral("runLength"), H5T_NATIVE_DOUBLE, &runLength, &gate);
    fields.insert(RunField_runLength, runLength);
    double peakPower = 0;
    Hdf5Access::readAttribute(attributes, QStringLiteral("peakPower"), H5T_NATIVE_DOUBLE, &peakPower, &gate);
    fields.insert(RunField_measuredWheelPower, peakPower);
    QString timestamp;
    QString comment;
    {
        Handle root(H5Gopen2(fileHandle, "/", H5P_DEFAULT), H5Gclose);
        Hdf5Access::readString(root, QStringLiteral("logTimestamp"), timestamp, &gate, true);
        Hdf5Access::readString(root, QStringLiteral("comment"), comment, &gate, true);
    }
    // The text names no time zone, so it is taken as local time; the stored milliseconds therefore
    // depend on the zone of the computer that converts the file.
    const QDateTime created = QDateTime::fromString(timestamp, QStringLiteral("yyyy-MM-dd_hh:mm:ss"));
    if (created.isValid())
        fields.insert(RunField_creationTimestamp, created.toMSecsSinceEpoch());
    else
        qDebug().noquote() << Q_FUNC_INFO << "Cannot parse logTimestamp" << timestamp << fileName;
    fields.insert(RunField_comment, comment);
    double selectionStart = 0, selectionEnd = 0;
    const bool haveStart = Hdf5Access::readAttribute(attributes, QStringLiteral("selectionStart"), H5T_NATIVE_DOUBLE,
                                                     &selectionStart, &gate)
        == 0;
    const bool haveEnd
        = Hdf5Access::readAttribute(attributes, QStringLiteral("selectionEnd"), H5T_NATIVE_DOUBLE, &selectionEnd, &gate)
        == 0;
    // Half a selection would be paired with an end of 0, so both values are taken over or neither.
    if (haveStart && haveEnd) {
        fields.insert(RunField_selectionStart, selectionStart);
        fields.insert(RunField_selectionEnd, selectionEnd);
    }
    return fields;
}

// Converts a "varnix_0.1" file to the "/runInfo" fields and leaves any other version alone. The
// result is 0 in each case; whether the file could be written shows in importedRunInfo, which is
// filled only when it could not.
int RunFile::importVersion01()
{
    if (fileHandle < 0)
        return 0;
    const QString version = readVersion().value();
    if (version != QLatin1String("varnix_0.1"))
        return 0;
    // Everything is collected before openForWriting(), which swaps the file handle and turns down
    // a file with open objects. The handles used for collecting are closed by then.
    RunFileRead<QMap<int, QVariant>> read = gatedRead([this] { return convertVersion01Fields(); });
    QMap<int, QVariant> fields;
    // A refused old file is not converted.
    if (!read.take(fields))
        return 0;
    if (openForWriting() < 0) {
        importedRunInfo = fields;
        qDebug().noquote() << Q_FUNC_INFO << "read-only log file converted in memory only" << version << fileName;
        return 0;
    }
    // The fields are written before the version. If the conversion stops in between, the file
    // still carries the old version and is converted again at the next read.
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        writeRunInfoField(it.key(), it.value());
    {
        Handle root(H5Gopen2(fileHandle, "/", H5P_DEFAULT), H5Gclose);
        // The new text still begins with "varnix", as structureSound() and readAll() demand, but
        // it no longer equals the version tested above, so the conversion is not repeated.
        writeString(root, versionDataset, QStringLiteral("varnix_1_imported"));
    }
    qDebug().noquote() << Q_FUNC_INFO << "imported log file" << version << fileName;
    return 0;
}

// ---- value readers -------------------------------------------------------------------

QByteArray RunFile::encodeKeyList(const QStringList& keys)
{
    // Percent encoding turns a ';' within a key into "%3B", so a plain ';' can only be a
    // separator: the keys "a;b" and "c" become "a%3Bb;c".
    QByteArray text;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        if (i > 0 && !text.isEmpty())
            text.append(';');
        text.append(keys.at(i).toUtf8().toPercentEncoding());
    }
    return text;
}

QStringList RunFile::decodeKeyList(const QByteArray& text)
{
    // Splits at each ';' first and decodes the parts afterwards, so that an encoded separator
    // stays within its key: "a%3Bb;c" gives "a;b" and "c". There is one key more than there are
    // separators, hence an empty text gives one empty key.
    QStringList keys;
    keys.reserve(text.count(';') + 1);
    qsizetype from = 0;
    while (true) {
        const qsizetype end = text.indexOf(';', from);
        // After the last separator end is -1 and the part runs to the end of the text. For "ab;c"
        // the parts start at 0 and 3 and are 2 and 1 bytes long.
        const QByteArrayView part = QByteArrayView(text).sliced(from, (end < 0 ? text.size() : end) - from);
        keys.append(QString::fromUtf8(QByteArray::fromPercentEncoding(part.toByteArray())));
        if (end < 0)
            break;
        from = end + 1;
    }
    return keys;
}

int RunFile::readKeyList(hid_t loc, const QString& name, QStringList& out, Hdf5ReadGate* gate)
{
    // A caller without a gate gets one for this call, so the limits apply either way.
    Hdf5ReadGate own;
    Hdf5ReadGate& g = gate ? *gate : own;
    const QByteArray text = Hdf5Access::readBytes(loc, name, &g);
    // Each key is a string of its own, whose header and allocation weigh more
    // than a short key: a text of separators takes some fifty times its size.
    constexpr qint64 perKey = qint64(sizeof(QString)) + 32;
    // Charged before the keys are built. Three separators mean four keys; with a QString of 24
    // bytes that is 4 * (24 + 32) = 224 bytes. A refusal empties the list but still returns 0, so
    // a caller has to ask its gate.
    if (!g.charge((text.count(';') + 1) * perKey, loc, name.toUtf8().constData())) {
        out.clear();
        return 0;
    }
    out = decodeKeyList(text);
    return 0;
}

// Decodes a field by its catalogue kind and is the counterpart of writeSQLTypeData(), so a new
// kind needs a case in both. An invalid result means that there is no value, which storedFields()
// leaves as null.
QVariant RunFile::readFromDataset(hid_t loc, const QString& name, SQLiteDataType type, Hdf5ReadGate* gate)
{
    switch (type) {
    case SQLiteDataType::Flag:
    case SQLiteDataType::Int:
    case SQLiteDataType::Enum: {
        int v = 0;
        return Hdf5Access::readInt32(loc, name, v, gate) == 0 ? QVariant(v) : QVariant();
    }
    case SQLiteDataType::Timestamp: {
        qint64 v = 0;
        return Hdf5Access::readInt64(loc, name, v, gate) == 0 ? QVariant(qlonglong(v)) : QVariant();
    }
    case SQLiteDataType::Real: {
        double v = 0;
        return Hdf5Access::readDouble(loc, name, v, gate) == 0 ? QVariant(v) : QVariant();
    }
    case SQLiteDataType::Varchar: {
        // A field without a dataset stays null rather than becoming "".
        if (!Hdf5Access::linkExists(loc, name.toUtf8().constData()))
            return QVariant();
        QString v;
        Hdf5Access::readString(loc, name, v, gate, true);
        return v;
    }
    }
    qDebug().noquote() << "QVariant RunFile::readFromDataset(hid_t, const QString&, SQLiteDataType)"
                       << "SQLiteDataType not supported" << name << int(type);
    return QVariant();
}

QVariant RunFile::readDynoSettingValue(hid_t loc, const QString& name, DynoSettingWidgetType widgetType,
                                       Hdf5ReadGate* gate)
{
    const DynoSettingKind_t* kind = dynoSettingKind(widgetType);
    // The invalid value returned for an unknown widget ends the instance loop in
    // storedDynoSettings().
    if (!kind) {
        qDebug().noquote() << Q_FUNC_INFO << "widget not supported" << name << int(widgetType);
        return QVariant();
    }
    return readStoredForm(loc, name, kind->storedForm, gate);
}

// Counterpart of writeStoredForm(). The two number forms give an invalid value when the read
// fails. Text and lists return whatever was read, so for them an absent dataset cannot be told
// from an empty one.
QVariant RunFile::readStoredForm(hid_t loc, const QString& name, DynoSettingStoredForm form, Hdf5ReadGate* gate)
{
    switch (form) {
    case DynoSettingStoredForm::Int32: {
        int v = 0;
        return Hdf5Access::readInt32(loc, name, v, gate) == 0 ? QVariant(v) : QVariant();
    }
    case DynoSettingStoredForm::Double: {
        double v = 0;
        return Hdf5Access::readDouble(loc, name, v, gate) == 0 ? QVariant(v) : QVariant();
    }
    case DynoSettingStoredForm::Text: {
        QString v;
        Hdf5Access::readString(loc, name, v, gate, true);
        return v;
    }
    case DynoSettingStoredForm::PointList: {
        QList<QPointF> v;
        Hdf5Access::readPointVector(loc, name, v, gate);
        return QVariant::fromValue(v);
    }
    case DynoSettingStoredForm::DoubleList: {
        QList<double> v;
        Hdf5Access::readDoubleVector(loc, name, v, gate);
        return QVariant::fromValue(v);
    }
    }
    return QVariant();
}

// ---- value writers --------------------------------------------------------------------

int RunFile::keepWriteResult(int result)
{
    // The reason is taken over only on failure, so a successful write leaves an earlier lastError
    // standing; the result itself passes through unchanged.
    if (result < 0)
        lastError = Hdf5Access::lastWriteError();
    return result;
}

// Returns true when the write must not go on, and tries to make the file writable on the way. That
// swaps the file handle and fails while objects are open, so the entry points below call it before
// they open their group.
bool RunFile::refuseWrite(const char* name)
{
    // Entry points reopen the file first; a handle passed in is then read-write.
    if (writable || openForWriting() == 0)
        return false;
    qDebug().noquote() << Q_FUNC_INFO << "Run file is read-only, not writing" << name << fileName;
    return true;
}

// The single-dataset writers end here, which gives them the same check, error text and delayed
// flush. dims holds rows and columns, and data must supply rows times columns elements of
// memoryType. The flush is scheduled whatever the result.
int RunFile::writeDataset(hid_t loc, const char* name, const hsize_t dims[2], hid_t memoryType, const void* data)
{
    if (refuseWrite(name))
        return -1;
    const int result = keepWriteResult(Hdf5Access::writeDataset(loc, name, dims, memoryType, data));
    startFlushTimer();
    return result;
}

int RunFile::writeInt32(hid_t loc, const QString& name, int value)
{
    // Single values are stored as one row and one column, the shape by which storedDynoSettings()
    // recognises a single number.
    const hsize_t dims[2] = {1, 1};
    const qint32 v = value;
    return writeDataset(loc, name.toUtf8().constData(), dims, H5T_NATIVE_INT32, &v);
}

int RunFile::writeInt64(hid_t loc, const QString& name, qint64 value)
{
    const hsize_t dims[2] = {1, 1};
    // Copied into a long long because H5T_NATIVE_LLONG describes exactly that type; the library
    // reads the memory behind the pointer by the type it is told.
    const long long v = value;
    return writeDataset(loc, name.toUtf8().constData(), dims, H5T_NATIVE_LLONG, &v);
}

int RunFile::writeDouble(hid_t loc, const QString& name, double value)
{
    const hsize_t dims[2] = {1, 1};
    return writeDataset(loc, name.toUtf8().constData(), dims, H5T_NATIVE_DOUBLE, &value);
}

int RunFile::writeString(hid_t loc, const QString& name, const QString& value)
{
    // The row count is that of UTF-8 bytes, not of characters, and no terminating zero is stored.
    // The text is cut at its first zero character: "ab", a zero and "c" are stored as the two
    // bytes of "ab". An empty text gives a dataset of 0 rows.
    QByteArray bytes = value.toUtf8();
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    const hsize_t dims[2] = {hsize_t(bytes.size()), 1};
    return writeDataset(loc, name.toUtf8().constData(), dims, H5T_NATIVE_UCHAR, bytes.constData());
}

int RunFile::writeKeyList(hid_t loc, const QString& name, const QStringList& value)
{
    // No cut at a zero is needed as in writeString(), since percent encoding writes a zero
    // character as "%00".
    const QByteArray bytes = encodeKeyList(value);
    const hsize_t dims[2] = {hsize_t(bytes.size()), 1};
    return writeDataset(loc, name.toUtf8().constData(), dims, H5T_NATIVE_UCHAR, bytes.constData());
}

int RunFile::writeDoubleVector(hid_t loc, const QString& name, const QList<double>& value)
{
    const hsize_t dims[2] = {hsize_t(value.size()), 1};
    return writeDataset(loc, name.toUtf8().constData(), dims, H5T_NATIVE_DOUBLE, value.constData());
}

int RunFile::writePointVector(hid_t loc, const QString& name, const QList<QPointF>& value)
{
    // The library expects one unbroken block of numbers, row by row: the points (1, 2) and (3, 4)
    // become 1, 2, 3, 4 with 2 rows and 2 columns. The two columns are what marks a point list
    // when it is read without a schema.
    QList<double> flat;
    flat.reserve(value.size() * 2);
    for (const QPointF& p : value) {
        flat.append(p.x());
        flat.append(p.y());
    }
    const hsize_t dims[2] = {hsize_t(value.size()), 2};
    return writeDataset(loc, name.toUtf8().constData(), dims, H5T_NATIVE_DOUBLE, flat.constData());
}

// A null value is not skipped but stored as 0 or as an empty text. Callers that want no dataset
// for it, like writeProjectInfo(), have to leave it out themselves.
int RunFile::writeSQLTypeData(hid_t loc, const QString& name, SQLiteDataType type, const QVariant& value)
{
    switch (type) {
    case SQLiteDataType::Flag:
    case SQLiteDataType::Int:
    case SQLiteDataType::Enum:
        return writeInt32(loc, name, value.toInt());
    case SQLiteDataType::Timestamp:
        return writeInt64(loc, name, value.toLongLong());
    case SQLiteDataType::Real:
        return writeDouble(loc, name, value.toDouble());
    case SQLiteDataType::Varchar:
        return writeString(loc, name, value.toString());
    }
    qDebug().noquote() << "int RunFile::writeSQLTypeData(hid_t, const QString&, SQLiteDataType, const QVariant&)"
                       << "SQliteDataType not supported" << int(type);
    return -1;
}

int RunFile::writeDynoSettingValue(hid_t loc, const QString& name, DynoSettingWidgetType widgetType,
                                   const QVariant& value)
{
    const DynoSettingKind_t* kind = dynoSettingKind(widgetType);
    if (!kind) {
        qDebug().noquote() << Q_FUNC_INFO << "widget not supported" << name << int(widgetType);
        return -1;
    }
    return writeStoredForm(loc, name, kind->storedForm, value);
}

// The value is converted, not checked: a text that is no number is stored as 0. Each form must be
// written in the way readStoredForm() expects it.
int RunFile::writeStoredForm(hid_t loc, const QString& name, DynoSettingStoredForm form, const QVariant& value)
{
    switch (form) {
    case DynoSettingStoredForm::Int32:
        return writeInt32(loc, name, value.toInt());
    case DynoSettingStoredForm::Double:
        return writeDouble(loc, name, value.toDouble());
    case DynoSettingStoredForm::Text:
        return writeString(loc, name, value.toString());
    case DynoSettingStoredForm::PointList:
        return writePointVector(loc, name, toPointList(value));
    case DynoSettingStoredForm::DoubleList:
        return writeDoubleVector(loc, name, toDoubleList(value));
    }
    return -1;
}

// ---- single values of the run ------------------------------------------------------------

int RunFile::writeProjectInfoField(int fieldId, const QVariant& value)
{
    // Looked up before refuseWrite(), so an unknown id does not cause the file to be reopened for
    // writing.
    const FieldCatalogueEntry_t* field = RunFieldCatalogue::projectField(fieldId);
    if (!field) {
        qDebug().noquote() << Q_FUNC_INFO << "No project field" << fieldId;
        return -1;
    }
    if (refuseWrite(field->key))
        return -1;
    Handle group(openGroup("projectInfo", true), H5Gclose);
    return writeSQLTypeData(group, QString::fromLatin1(field->key), field->dataType, value);
}

// Also used by importVersion01() for each converted field, when the file is writable already.
int RunFile::writeRunInfoField(int fieldId, const QVariant& value)
{
    const FieldCatalogueEntry_t* field = RunFieldCatalogue::runField(fieldId);
    if (!field) {
        qDebug().noquote() << Q_FUNC_INFO << "No run field" << fieldId;
        return -1;
    }
    if (refuseWrite(field->key))
        return -1;
    Handle group(openGroup("runInfo", true), H5Gclose);
    return writeSQLTypeData(group, QString::fromLatin1(field->key), field->dataType, value);
}

int RunFile::writeDynoSetting(int settingId, const QVariant& value, int instance)
{
    // Reading can do without a schema, writing cannot, because the key and the stored form both
    // come from it.
    AbstractDynoSettingsSchema* schema = AbstractDynoSettingsSchema::global();
    if (!schema || !schema->hasSetting(settingId)) {
        qDebug().noquote() << Q_FUNC_INFO << "Dyno setting not declared" << settingId << instance;
        return -1;
    }
    const QString key = schema->key(settingId, instance);
    if (refuseWrite(key.toUtf8().constData()))
        return -1;
    Handle group(openGroup("setup", true), H5Gclose);
    return writeDynoSettingValue(group, key, schema->widgetType(settingId), value);
}

int RunFile::writePreviewData(const QList<double>& power, const QList<double>& torque, const QList<double>& master,
                              int masterChannelId)
{
    if (refuseWrite("previewData"))
        return -1;
    Handle group(openGroup("previewData", true), H5Gclose);
    // Only the address is passed on, so the copy has to live until writeDatasets() returns, and it
    // must have exactly the 32 bits of the stated type.
    const qint32 id = masterChannelId;
    // The four replace each other together: a reader never gets curves of two writes.
    const int result = keepWriteResult(
        Hdf5Access::writeDatasets(group,
                                  {{"power", {hsize_t(power.size()), 1}, H5T_NATIVE_DOUBLE, power.constData()},
                                   {"torque", {hsize_t(torque.size()), 1}, H5T_NATIVE_DOUBLE, torque.constData()},
                                   {"master", {hsize_t(master.size()), 1}, H5T_NATIVE_DOUBLE, master.constData()},
                                   {"masterChannelId", {1, 1}, H5T_NATIVE_INT32, &id}}));
    startFlushTimer();
    return result;
}

// The two lists are not compared here; equal length is up to the caller, and readMarkers() merely
// logs a difference.
int RunFile::writeMarkers(const QList<double>& times, const QStringList& channels)
{
    if (refuseWrite("markers"))
        return -1;
    Handle group(openGroup("markers", true), H5Gclose);
    // Kept in a variable because the entry below holds only a pointer to its bytes.
    const QByteArray keys = encodeKeyList(channels);
    // Times and keys in one step, so that they always come from the same write.
    const int result = keepWriteResult(
        Hdf5Access::writeDatasets(group,
                                  {{"times", {hsize_t(times.size()), 1}, H5T_NATIVE_DOUBLE, times.constData()},
                                   {"channels", {hsize_t(keys.size()), 1}, H5T_NATIVE_UCHAR, keys.constData()}}));
    startFlushTimer();
    return result;
}

// ---- filling a new run file ----------------------------------------------------------------

int RunFile::writeFile(const QString& name, const QString& text)
{
    // Stores the text where readFile() looks for it. writeString() does the work, so the text ends
    // at its first zero character.
    if (openForWriting() < 0)
        return -1;
    Handle group(openGroup("files", true), H5Gclose);
    return writeString(group, name, text);
}

int RunFile::createFilesGroup()
{
    if (openForWriting() < 0)
        return -1;
    // A group that exists already is opened as it is and also gives 0, so calling this twice does
    // no harm to the stored texts.
    Handle group(openGroup("files", true), H5Gclose);
    return group.valid() ? 0 : -1;
}

int RunFile::writeProjectInfo()
{
    if (openForWriting() < 0)
        return -1;
    // The active project's values come from the project list.
    const auto& activeProjectData = DynoProjectHook::hooks().activeProjectData;
    // Without the hook there is nothing to copy, and the test comes before the group is opened, so
    // no empty group is created.
    if (!activeProjectData.isSet()) {
        qDebug().noquote() << Q_FUNC_INFO << "No active project data available" << fileName;
        return -1;
    }
    Handle group(openGroup("projectInfo", true), H5Gclose);
    // A field that fails does not stop the others; the result is -1 if at least one of them
    // failed.
    int result = 0;
    for (int id = 0; id < ProjectField_COUNT; ++id) {
        const std::optional<QVariant> value = activeProjectData(id);
        if (!value || value->isNull())
            continue; // keeps "no value" as no dataset
        const FieldCatalogueEntry_t* field = RunFieldCatalogue::projectField(id);
        if (writeSQLTypeData(group, QString::fromLatin1(field->key), field->dataType, *value) < 0)
            result = -1;
    }
    return result;
}

// Takes the present values from the schema and stores each instance under its own key, the same
// keys storedDynoSettings() asks for. As in writeProjectInfo(), a failure is remembered while the
// remaining settings are still written.
int RunFile::writeDynoSettings()
{
    if (openForWriting() < 0)
        return -1;
    AbstractDynoSettingsSchema* schema = AbstractDynoSettingsSchema::global();
    if (!schema) {
        qDebug().noquote() << Q_FUNC_INFO << "Dyno settings not declared" << fileName;
        return -1;
    }
    Handle group(openGroup("setup", true), H5Gclose);
    int result = 0;
    for (int id : schema->settingIds()) {
        const DynoSettingWidgetType widgetType = schema->widgetType(id);
        for (int instance = 0; instance < schema->instanceCount(id); ++instance) {
            // Instances the present configuration lacks have no value to record.
            const QVariant value = schema->value(id, instance);
            // An invalid value ends the test before anything is written, so it does not count as a
            // failure.
            if (value.isValid() && writeDynoSettingValue(group, schema->key(id, instance), widgetType, value) < 0)
                result = -1;
        }
    }
    return result;
}

int RunFile::writeAttribute(hid_t object, const QString& name, hid_t type, const void* data)
{
    // The object was opened through the present file handle, so the file should be writable before
    // the caller opens it: while it is open, openForWriting() turns the reopening down and this
    // returns -1.
    if (refuseWrite(name.toUtf8().constData()))
        return -1;
    // The shared scalar dataspace means that the attribute holds one element, so data must point
    // to one value of the given type.
    const int result = keepWriteResult(Hdf5Access::writeAttribute(object, name, type, scalarSpace, data));
    startFlushTimer();
    return result;
}

void RunFile::logFrameWriteError()
{
    // Only logs; lastError and the state of the file stay as they are.
    qDebug().noquote() << Q_FUNC_INFO << "Error writing log frame to run file" << fileName;
}
