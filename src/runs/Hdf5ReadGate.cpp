/*
 * Opens and reads a run file's groups and datasets, checking links, storage and size before memory
 * is taken. A read of values goes through openCharged, which opens, measures and charges, and only
 * then do whole and firstElement read into memory. The access lists carry a callback that notes an
 * external link's target in one static; the opening methods clear it before a library call and
 * look at it when the call fails. The first refusal stays in m_refusal and stops what follows,
 * while a failure without one costs only the dataset at hand. Read resets refusal and charge for
 * the outermost read.
 */
#include "runs/Hdf5ReadGate.h"

#include "runs/Hdf5ChunkCheck.h"

#include <QCoreApplication>
#include <QDebug>

#include <algorithm>
#include <limits>

namespace {

using Handle = Hdf5Access::Handle;

constexpr qint64 mebibyte = qint64(1) << 20;

// Whole MiB, rounded up, so that a size just past a cap never reads as within it.
qint64 roundedMiB(qint64 bytes)
{
    return bytes / mebibyte + (bytes % mebibyte ? 1 : 0);
}

// A name from the file as a message shows it: no line break, control or
// direction override of the file's reaches the box.
QString visible(QString text)
{
    for (QChar& c : text)
        if (!c.isPrint())
            c = QLatin1Char('?');
    return text;
}

QString gateTr(const char* text)
{
    // The context is fixed here, so a translation is found only under "Hdf5ReadGate" and with
    // exactly the words passed in.
    return QCoreApplication::translate("Hdf5ReadGate", text);
}

// The file an external link tried to reach, kept by the traversal callback
// (HDF5 runs on the GUI thread only).
QByteArray& refusedTarget()
{
    static QByteArray target;
    return target;
}

// Called by the library before it opens the file of an external link met on
// the way to an object (behind a soft link, say): the file is never opened.
herr_t refuseExternalTraversal(const char*, const char*, const char* childFile, const char* childObject, unsigned*,
                               hid_t, void*)
{
    // The ':' makes the note non-empty even when the library passes no names, and
    // refuseIfLeftTheFile tests just that to tell this failure from others.
    refusedTarget() = QByteArray(childFile ? childFile : "") + ':' + QByteArray(childObject ? childObject : "");
    // A negative return makes the library give up the traversal, so the call that met the link
    // fails.
    return -1;
}

hid_t refusingAccessList(hid_t listClass)
{
    // The callback belongs to the link access class, from which the group and dataset access
    // classes inherit, so the same call works for all three lists.
    const hid_t list = H5Pcreate(listClass);
    if (list >= 0)
        H5Pset_elink_cb(list, refuseExternalTraversal, nullptr);
    return list;
}

// Access lists of every open and link query: any external link refuses to open its file.
hid_t linkAccess()
{
    // Made at the first call and kept while the program runs, so callers must not close it. The
    // same holds for the two lists below.
    static const hid_t list = refusingAccessList(H5P_LINK_ACCESS);
    return list;
}

hid_t groupAccess()
{
    static const hid_t list = refusingAccessList(H5P_GROUP_ACCESS);
    return list;
}

hid_t datasetAccess()
{
    static const hid_t list = refusingAccessList(H5P_DATASET_ACCESS);
    return list;
}

} // namespace

// Any negative budget means the cap; 0 stays 0 and leaves room for nothing.
Hdf5ReadGate::Hdf5ReadGate(qint64 budget)
    : m_budget(budget < 0 ? Hdf5Access::fileMemoryCap() : budget)
{ }

Hdf5ReadGate::Read::Read(Hdf5ReadGate& gate)
    : m_gate(gate)
{
    // The old depth decides: the outermost Read finds 0 and resets, one nested in it finds 1 and
    // goes on with the charge and refusal already there.
    if (m_gate.m_depth++ == 0) {
        m_gate.m_charged = 0;
        m_gate.m_refusal.clear();
    }
}

Hdf5ReadGate::Read::~Read()
{
    // Charge and refusal are left as they are, so a caller can still ask for them after the read
    // has ended; the next outermost Read clears them.
    --m_gate.m_depth;
}

// ---- opening -----------------------------------------------------------------------

bool Hdf5ReadGate::linkExists(hid_t loc, const char* name)
{
    // H5Lexists is negative when it fails, for instance when a group on the way is missing; that
    // counts as absent too. A soft link whose target is gone does exist here.
    return loc >= 0 && H5Lexists(loc, name, linkAccess()) > 0;
}

QString Hdf5ReadGate::objectPath(hid_t object, const char* fallback)
{
    // The zeroed buffer and the size one short of it keep the text terminated; a longer path is
    // cut off, which matters little as it is only shown.
    char path[512] = {0};
    if (object < 0 || H5Iget_name(object, path, sizeof(path) - 1) <= 0)
        return visible(QString::fromUtf8(fallback));
    return visible(QString::fromUtf8(path));
}

QString Hdf5ReadGate::pathOf(hid_t loc, const char* name)
{
    // Put together from the group's path and the name, so it works for a link that must not be
    // opened: "/runInfo" and "comment" give "/runInfo/comment", while the root "/" gets no second
    // slash.
    char group[256] = {0};
    if (loc < 0 || H5Iget_name(loc, group, sizeof(group) - 1) <= 0)
        return visible(QString::fromUtf8(name));
    QString path = QString::fromUtf8(group);
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return visible(path + QString::fromUtf8(name));
}

void Hdf5ReadGate::refuse(const QString& words)
{
    // Later refusals are often only consequences of the first, so they go to the log and leave the
    // words for the user alone.
    if (m_refusal.isEmpty())
        m_refusal = words;
    qDebug().noquote() << "Hdf5ReadGate" << words;
}

bool Hdf5ReadGate::linkStaysInFile(hid_t loc, const char* name)
{
    if (refused())
        return false;
    // Emptied first, or a target noted by an earlier call would be blamed for a failure that has
    // nothing to do with it.
    refusedTarget().clear();
    H5L_info_t info;
    // The query describes the last link without following it, but it does walk the groups before
    // it; an external link among those sets off the callback and fails the query.
    if (H5Lget_info(loc, name, &info, linkAccess()) < 0) {
        refuseIfLeftTheFile(loc, name);
        return false;
    }
    // A soft link may pass although its end is not known yet: when it is resolved on opening, the
    // access list's callback stops any external link behind it.
    if (info.type == H5L_TYPE_HARD || info.type == H5L_TYPE_SOFT)
        return true;
    QString target;
    // The size comes from the file, so it is bounded before a buffer is made of it. Outside the
    // bounds, or for a user-defined link, the refusal stands without naming the target.
    if (info.type == H5L_TYPE_EXTERNAL && info.u.val_size > 0 && info.u.val_size < 65536) {
        QByteArray value(qsizetype(info.u.val_size), '\0');
        const char* file = nullptr;
        const char* object = nullptr;
        unsigned flags = 0;
        if (H5Lget_val(loc, name, value.data(), size_t(value.size()), linkAccess()) >= 0
            && H5Lunpack_elink_val(value.constData(), size_t(value.size()), &flags, &file, &object) >= 0 && file
            && object)
            target = QStringLiteral(" (\"%1\" in \"%2\")")
                         .arg(visible(QString::fromUtf8(object)), visible(QString::fromUtf8(file)));
    }
    refuse(gateTr("its \"%1\" is a link to another file%2; a run file holds all its data itself, so that is not "
                  "followed")
               .arg(pathOf(loc, name), target));
    return false;
}

void Hdf5ReadGate::refuseIfLeftTheFile(hid_t loc, const char* name)
{
    // Nothing noted means the call failed for another reason; no refusal is made, and the caller
    // treats the object as absent.
    if (refusedTarget().isEmpty())
        return;
    refuse(gateTr("its \"%1\" lies behind a link to another file (%2); a run file holds all its data itself, so "
                  "that is not followed")
               .arg(pathOf(loc, name), visible(QString::fromUtf8(refusedTarget()))));
}

bool Hdf5ReadGate::storedInFile(hid_t dataset, hid_t loc, const char* name)
{
    // Both answers come from the creation properties, so nothing of the other files is touched. If
    // the list cannot be had, the dataset is given up without a refusal.
    Handle dcpl(H5Dget_create_plist(dataset), H5Pclose);
    if (!dcpl.valid())
        return false;
    if (H5Pget_layout(dcpl) == H5D_VIRTUAL) {
        refuse(gateTr("its \"%1\" is a virtual dataset made of others; a run file holds all its data itself, so "
                      "they are not read")
                   .arg(pathOf(loc, name)));
        return false;
    }
    // Compared with 0 rather than tested for more: a negative count, the sign of a failed query,
    // is refused as well.
    if (H5Pget_external_count(dcpl) != 0) {
        refuse(gateTr("its \"%1\" keeps its data in other files; a run file holds all its data itself, so they are "
                      "not read")
                   .arg(pathOf(loc, name)));
        return false;
    }
    return true;
}

hid_t Hdf5ReadGate::openGroup(hid_t loc, const char* name)
{
    // Existence comes first, so that a name that is merely absent returns -1 without a refusal and
    // without ending the whole read.
    if (loc < 0 || !linkExists(loc, name) || !linkStaysInFile(loc, name))
        return -1;
    refusedTarget().clear();
    const hid_t group = H5Gopen2(loc, name, groupAccess());
    if (group < 0)
        refuseIfLeftTheFile(loc, name);
    // The caller owns the identifier and has to close it.
    return group;
}

hid_t Hdf5ReadGate::openDataset(hid_t loc, const char* name)
{
    if (loc < 0 || !linkExists(loc, name) || !linkStaysInFile(loc, name))
        return -1;
    refusedTarget().clear();
    Handle ds(H5Dopen2(loc, name, datasetAccess()), H5Dclose);
    if (!ds.valid()) {
        refuseIfLeftTheFile(loc, name);
        return -1;
    }
    // Must come before the dataset is handed out, as reading a virtual or externally stored one
    // would open the other files. On refusal the Handle closes it.
    if (!storedInFile(ds, loc, name))
        return -1;
    return ds.release();
}

bool Hdf5ReadGate::isDataset(hid_t loc, const char* name)
{
    if (loc < 0 || !linkExists(loc, name) || !linkStaysInFile(loc, name))
        return false;
    // The basic fields include the type and leave out the metadata sizes, whose count would make
    // the library walk a chunk index that has not been checked.
    H5O_info_t info;
    refusedTarget().clear();
#if H5_VERSION_GE(1, 12, 0)
    const herr_t status = H5Oget_info_by_name3(loc, name, &info, H5O_INFO_BASIC, linkAccess());
#else
    const herr_t status = H5Oget_info_by_name2(loc, name, &info, H5O_INFO_BASIC, linkAccess());
#endif
    // The name lookup follows soft links, so an external link can still turn up here, after
    // linkStaysInFile has passed.
    if (status < 0)
        refuseIfLeftTheFile(loc, name);
    return status >= 0 && info.type == H5O_TYPE_DATASET;
}

// ---- size first ------------------------------------------------------------------------

qint64 Hdf5ReadGate::heldBytes(Held held, qint64 elements, size_t elementSize, int copies)
{
    if (elements <= 0 || elementSize == 0)
        return 0;
    // The element count plays no part: one double out of a million is 8 bytes.
    if (held == Held::FirstElement)
        return qint64(elementSize);
    // For texts, one part is the UTF-8 byte and two are the UTF-16 unit it may become: 1000 bytes
    // count as 3000. For elements, fewer than one copy counts as one.
    const int factor = held == Held::Elements ? qMax(1, copies) : 3;
    constexpr qint64 most = std::numeric_limits<qint64>::max();
    // Dividing the limit avoids the product that could overflow. A saturated result is larger than
    // a real cap, so the caller's comparison refuses it.
    if (quint64(elements) > quint64(most) / elementSize / unsigned(factor))
        return most;
    return elements * qint64(elementSize) * factor;
}

bool Hdf5ReadGate::charge(qint64 bytes, hid_t loc, const char* name, qint64 transient)
{
    if (refused())
        return false;
    const qint64 peak = withTransient(bytes, transient);
    // Compared with what is left rather than added to the charge, so a saturated peak cannot wrap.
    // With a budget of 100 MiB and 60 charged, 30 kept plus 20 transient is refused: 50 is more
    // than the 40 left, though the 30 alone would fit.
    if (peak > m_budget - m_charged) {
        refuse(gateTr("reading its \"%1\" would take %2 MiB of memory, %3 MiB with what is read of it already; at "
                      "most %4 MiB are read of one run file")
                   .arg(pathOf(loc, name))
                   .arg(roundedMiB(peak))
                   .arg(roundedMiB(withTransient(m_charged, peak)))
                   .arg(m_budget / mebibyte));
        return false;
    }
    // Only what stays in memory is kept on the account; the transient part is gone before the next
    // read.
    m_charged += bytes;
    return true;
}

hssize_t Hdf5ReadGate::readableElements(hid_t dataset, hid_t type, const char* name, size_t elementSize)
{
    // The size must match exactly, since buffers are sized by elementSize but filled in the stored
    // type: 8-byte elements would overrun a buffer made for 4-byte ones. Variable-length elements
    // are descriptors of memory this count does not see.
    if (type < 0 || H5Tget_size(type) != elementSize || Hdf5Access::isVariableLength(type)) {
        qDebug().noquote() << "Hdf5ReadGate"
                           << "Wrong readFromDatasetCommon template used for" << name;
        return -1;
    }
    Handle space(H5Dget_space(dataset), H5Sclose);
    // The count is the file's own claim, so the storage has to back it before a caller sizes a
    // buffer by it.
    const hssize_t n = space.valid() ? H5Sget_simple_extent_npoints(space) : -1;
    if (n < 0 || !Hdf5Access::storageCovers(dataset, n, elementSize)) {
        qDebug().noquote() << "Hdf5ReadGate"
                           << "readFromDatasetCommon: H5Dread error" << name;
        return -1;
    }
    return n;
}

qint64 Hdf5ReadGate::withTransient(qint64 bytes, qint64 transient)
{
    // Subtracting from the maximum keeps the test itself from overflowing, provided transient is
    // not negative. A byte count already saturated stays so.
    return bytes > std::numeric_limits<qint64>::max() - transient ? std::numeric_limits<qint64>::max()
                                                                  : bytes + transient;
}

qint64 Hdf5ReadGate::measure(hid_t dataset, const char* name, Held held, size_t elementSize, int copies,
                             hssize_t* elements, qint64* transient)
{
    Handle type(H5Dget_type(dataset), H5Tclose);
    // Handed out before any later check, so `elements` can hold a proper count even when -1 is
    // returned.
    const hssize_t n = readableElements(dataset, type, name, elementSize);
    if (elements)
        *elements = n;
    if (n < 0)
        return -1;
    const QString shown = objectPath(dataset, name);
    // Compares elements with a cap in bytes, which holds because field texts are measured with an
    // element size of 1. A text of exactly 1 MiB passes and then counts 3 MiB as held.
    if (held == Held::FieldText && qint64(n) > FieldTextCap) {
        refuse(gateTr("its text \"%1\" has %2 MiB; a name, comment or version is read up to %3 MiB")
                   .arg(shown)
                   .arg(roundedMiB(qint64(n)))
                   .arg(FieldTextCap / mebibyte));
        return -1;
    }
    const qint64 bytes = heldBytes(held, n, elementSize, copies);
    // A chunked dataset is read a chunk at a time, whatever is read of it.
    const qint64 overhead = Hdf5ChunkCheck::readOverhead(dataset, type);
    if (transient)
        *transient = overhead;
    // The overhead counts towards the cap but is not part of the result; the caller passes it to
    // charge separately.
    const qint64 peak = withTransient(bytes, overhead);
    if (peak > Hdf5Access::datasetMemoryCap()) {
        refuse(gateTr("reading its \"%1\" would take %2 MiB of memory; at most %3 MiB are read for one dataset")
                   .arg(shown)
                   .arg(roundedMiB(peak))
                   .arg(Hdf5Access::datasetMemoryCap() / mebibyte));
        return -1;
    }
    // Looks at all chunks together, so even a read of the first element is refused when the whole
    // would unpack past the cap.
    if (!chunksWithinCap(dataset, name))
        return -1;
    return bytes;
}

namespace {

herr_t collectLinkName(hid_t, const char* name, const H5L_info_t*, void* names)
{
    // The name is copied because the library's pointer is good only during the callback; returning
    // 0 carries the iteration on.
    static_cast<QList<QByteArray>*>(names)->append(QByteArray(name));
    return 0;
}

} // namespace

qint64 Hdf5ReadGate::storedBytesBelow(hid_t group, bool fieldTexts)
{
    if (group < 0)
        return 0;
    // Names are gathered first, so that the opens and checks below run outside the library's
    // iteration.
    QList<QByteArray> names;
    H5Literate(group, H5_INDEX_NAME, H5_ITER_NATIVE, nullptr, collectLinkName, &names);
    qint64 total = 0;
    for (const QByteArray& name : std::as_const(names)) {
        // False covers both a subgroup, which is skipped, and a refusal, which must end the sum: a
        // total missing a refused dataset would read as complete.
        if (!isDataset(group, name.constData())) {
            if (refused())
                return -1;
            continue;
        }
        Handle ds(openDataset(group, name.constData()), H5Dclose);
        Handle type(ds.valid() ? H5Dget_type(ds) : -1, H5Tclose);
        if (!type.valid()) {
            if (refused())
                return -1;
            continue;
        }
        const size_t elementSize = H5Tget_size(type);
        // Only one-byte elements can be text; numbers among the fields are measured as elements.
        // The factor 3 of a text is taken out again below, so 1000 stored bytes, measured as 3000,
        // add 1000. Nothing is charged here.
        const Held held = fieldTexts && elementSize == 1 ? Held::FieldText : Held::Elements;
        const qint64 bytes = measure(ds, name.constData(), held, elementSize);
        if (refused())
            return -1;
        // Counted as stored; the text of a field is measured as read only for its cap.
        total += qMax<qint64>(held == Held::FieldText ? bytes / 3 : bytes, 0);
    }
    return total;
}

// ---- reads ------------------------------------------------------------------------------

bool Hdf5ReadGate::readWhole(hid_t dataset, hid_t memoryType, void* buffer, const char* name)
{
    // The buffer must have room for every element in memoryType, and the caller must have charged
    // it: this call checks neither.
    return read(dataset, memoryType, H5S_ALL, H5S_ALL, buffer, name, false);
}

bool Hdf5ReadGate::chargeRead(hid_t dataset, hid_t memoryType, qint64 elements, hid_t loc, const char* name)
{
    if (!chunksWithinCap(dataset, name))
        return false;
    // Uses the size in memory, not in the file: 1000 stored floats read as double are charged 8000
    // bytes. The elements are held to the read's budget only, not to one dataset's cap.
    return charge(heldBytes(Held::Elements, elements, H5Tget_size(memoryType)), loc, name,
                  Hdf5ChunkCheck::readOverhead(dataset, memoryType));
}

bool Hdf5ReadGate::chunksWithinCap(hid_t dataset, const char* name)
{
    if (refused())
        return false;
    // The total can exceed what the extent needs, because a chunk is unpacked whole even when the
    // extent uses only a corner of it.
    const qint64 unpacked = Hdf5ChunkCheck::unpackedBytes(dataset);
    if (unpacked <= Hdf5Access::datasetMemoryCap())
        return true;
    refuse(gateTr("its \"%1\" is stored in compressed chunks that unpack to %2 MiB together; at most %3 MiB are "
                  "unpacked for one dataset")
               .arg(objectPath(dataset, name))
               .arg(roundedMiB(unpacked))
               .arg(Hdf5Access::datasetMemoryCap() / mebibyte));
    return false;
}

bool Hdf5ReadGate::read(hid_t dataset, hid_t memoryType, hid_t memorySpace, hid_t fileSpace, void* buffer,
                        const char* name, bool firstElement)
{
    if (refused())
        return false;
    QString detail;
    // Chunked data is read here, each chunk once; the library reads the rest.
    bool done = false;
    // The selections are not passed on; firstElement stands in for them, so the two have to
    // describe the same read.
    const Hdf5ChunkCheck::Verdict verdict
        = Hdf5ChunkCheck::read(dataset, memoryType, buffer, done, &detail, firstElement);
    switch (verdict) {
    // Sound without `done` means that nothing has been read yet and the library's own read below
    // has to fill the buffer.
    case Hdf5ChunkCheck::Verdict::Sound:
        if (done)
            return true;
        break;
    // No refusal here: only this dataset is lost and the read goes on with others, whereas the
    // cases below stop everything after them.
    case Hdf5ChunkCheck::Verdict::Damaged:
        qDebug().noquote() << "Hdf5ReadGate"
                           << "A stored chunk cannot be read or unpacked" << name;
        return false;
    case Hdf5ChunkCheck::Verdict::PastChunk:
        refuse(gateTr("its \"%1\" holds compressed data that unpacks past the size of its chunks; a stored chunk "
                      "never holds more than its chunk, so it is not read")
                   .arg(objectPath(dataset, name)));
        return false;
    case Hdf5ChunkCheck::Verdict::UnknownFilter:
        refuse(gateTr("its \"%1\" is stored with the filter \"%2\", whose unpacked size cannot be known before "
                      "reading; it is not read")
                   .arg(objectPath(dataset, name), visible(detail)));
        return false;
    case Hdf5ChunkCheck::Verdict::Unconvertible:
        refuse(gateTr("its \"%1\" is stored as a type the HDF5 library cannot convert to what is read of it (%2); "
                      "it is not read")
                   .arg(objectPath(dataset, name), visible(detail)));
        return false;
    // The detail is a chunk count in this case, put into the message as it is.
    case Hdf5ChunkCheck::Verdict::Unbounded:
        refuse(gateTr("its \"%1\" is stored in %2 chunks; finding the ones written would look at each of them, "
                      "more than its file of %3 MiB calls for, so it is not read")
                   .arg(objectPath(dataset, name), detail)
                   .arg(roundedMiB(Hdf5Access::fileBytesHeld(dataset))));
        return false;
    case Hdf5ChunkCheck::Verdict::DamagedIndex:
    case Hdf5ChunkCheck::Verdict::UncheckedIndex:
        refuseIndex(verdict, dataset, name, detail);
        return false;
    }
    if (H5Dread(dataset, memoryType, memorySpace, fileSpace, H5P_DEFAULT, buffer) < 0) {
        qDebug().noquote() << "Hdf5ReadGate"
                           << "readFromDatasetCommon: H5Dread error" << name;
        return false;
    }
    return true;
}

void Hdf5ReadGate::refuseIndex(Hdf5ChunkCheck::Verdict verdict, hid_t dataset, const char* name, const QString& detail)
{
    // Any verdict other than DamagedIndex gets the second wording, so callers must not come here
    // with Sound.
    if (verdict == Hdf5ChunkCheck::Verdict::DamagedIndex)
        refuse(gateTr("its \"%1\" is damaged: %2; it is not read").arg(objectPath(dataset, name), visible(detail)));
    else
        refuse(gateTr("its \"%1\" has a chunk index that cannot be checked before it is read (%2); it is not read")
                   .arg(objectPath(dataset, name), visible(detail)));
}

bool Hdf5ReadGate::chargeAttributes(hid_t object, const char* name)
{
    if (refused() || object < 0)
        return false;
#if H5_VERSION_GE(1, 12, 0)
    // The first query asks for the header alone, which needs no walk of a chunk index.
    H5O_native_info_t info;
    herr_t status = H5Oget_native_info(object, &info, H5O_NATIVE_INFO_HDR);
#else
    H5O_info_t info;
    herr_t status = H5Oget_info2(object, &info, H5O_INFO_HDR);
#endif
    if (status < 0)
        return false;
    // Attributes live in the object's header or, past a few in a header of
    // the newer form, in a heap of their own; opening one holds it as stored
    // and as decoded (512 MB for 256 MiB).
    qint64 stored = qint64(qMin<hsize_t>(info.hdr.space.total, hsize_t(1) << 40));
    // A version 1 header keeps its attributes within itself, so its total size already covers them
    // and neither the index check nor the second query is needed.
    if (info.hdr.version > 1) {
        // The library tells the heap's size only with that of the object's
        // chunk index, which it walks to count: an older-format tree is
        // checked whole before.
        QString detail;
        const Hdf5ChunkCheck::Verdict verdict = Hdf5ChunkCheck::checkIndex(object, &detail);
        if (verdict != Hdf5ChunkCheck::Verdict::Sound) {
            refuseIndex(verdict, object, name, detail);
            return false;
        }
#if H5_VERSION_GE(1, 12, 0)
        status = H5Oget_native_info(object, &info, H5O_NATIVE_INFO_META_SIZE);
#else
        status = H5Oget_info2(object, &info, H5O_INFO_META_SIZE);
#endif
        if (status < 0)
            return false;
        // Each of the three sizes is capped at 2^40, so the sum is at most 3 * 2^40 and its double
        // 6 * 2^40, far below the limit of qint64.
        stored += qint64(qMin<hsize_t>(info.meta_size.attr.index_size, hsize_t(1) << 40))
            + qint64(qMin<hsize_t>(info.meta_size.attr.heap_size, hsize_t(1) << 40));
    }
    // Every call charges the object's whole store of attributes again, so opening two attributes
    // with a call for each counts it twice.
    return charge(2 * stored, object, name);
}

hid_t Hdf5ReadGate::openCharged(hid_t loc, const char* name, Held held, size_t elementSize, int copies,
                                hssize_t* elements)
{
    Handle ds(openDataset(loc, name), H5Dclose);
    if (!ds.valid()) {
        // An absent dataset is normal and stays silent; one that exists but will not open is
        // logged.
        if (!refused() && linkExists(loc, name))
            qDebug().noquote() << "Hdf5ReadGate"
                               << "error opening dataset" << name;
        return -1;
    }
    qint64 transient = 0;
    const qint64 bytes = measure(ds, name, held, elementSize, copies, elements, &transient);
    // 0 is an empty dataset and -1 an unreadable or refused one; both end here, so a valid handle
    // always has at least one element already charged.
    if (bytes <= 0 || !charge(bytes, loc, name, transient))
        return -1;
    return ds.release();
}

template<typename Container>
Container Hdf5ReadGate::whole(hid_t loc, const char* name, Held held, size_t elementSize, int copies)
{
    Container out;
    hssize_t n = 0;
    Handle ds(openCharged(loc, name, held, elementSize, copies, &n), H5Dclose);
    if (!ds.valid())
        return out;
    // Straight into what the caller keeps, in the stored type: no copy on the way.
    out.resize(qsizetype(n));
    Handle type(H5Dget_type(ds), H5Tclose);
    // A read that fails midway may have filled part of the buffer; clearing it keeps a caller from
    // taking that for data.
    if (!readWhole(ds, type, out.data(), name))
        out.clear();
    return out;
}

template<typename T> QList<T> Hdf5ReadGate::elements(hid_t loc, const char* name, int copies)
{
    // sizeof(T) serves both as the size checked against the stored type and as the step of the
    // list, so the n elements fit its buffer exactly.
    return whole<QList<T>>(loc, name, Held::Elements, sizeof(T), copies);
}

template<typename T> bool Hdf5ReadGate::firstElement(hid_t loc, const char* name, T& out)
{
    Handle ds(openCharged(loc, name, Held::FirstElement, sizeof(T), 1, nullptr), H5Dclose);
    if (!ds.valid())
        return false;
    // Only the first element is used: only it is read, whatever the shape.
    Handle type(H5Dget_type(ds), H5Tclose);
    Handle fileSpace(H5Dget_space(ds), H5Sclose);
    const int rank = fileSpace.valid() ? H5Sget_simple_extent_ndims(fileSpace) : -1;
    // The arrays below have H5S_MAX_RANK entries and the library reads `rank` of them.
    if (rank < 0 || rank > H5S_MAX_RANK)
        return false;
    hsize_t start[H5S_MAX_RANK] = {0};
    hsize_t count[H5S_MAX_RANK];
    // A count of 1 in each dimension from offset 0 selects one element: of a 200 by 3 dataset, the
    // one at (0, 0).
    std::fill(count, count + H5S_MAX_RANK, hsize_t(1));
    const hsize_t one[1] = {1};
    Handle memorySpace(H5Screate_simple(1, one, nullptr), H5Sclose);
    T value{};
    // A scalar dataset has rank 0 and no dimension to select in; it is read with H5S_ALL on both
    // sides, which is its single element.
    if (rank > 0 && H5Sselect_hyperslab(fileSpace, H5S_SELECT_SET, start, nullptr, count, nullptr) < 0)
        return false;
    if (!memorySpace.valid()
        || !read(ds, type, rank > 0 ? memorySpace.get() : H5S_ALL, rank > 0 ? fileSpace.get() : H5S_ALL, &value, name,
                 true))
        return false;
    // Assigned only after a successful read, so the caller's value or default survives every
    // failure.
    out = value;
    return true;
}

QByteArray Hdf5ReadGate::bytes(hid_t loc, const char* name, Held held)
{
    // Returns the raw bytes; with a text `held` the charge already includes the UTF-16 string the
    // caller may decode from them.
    return whole<QByteArray>(loc, name, held, 1, 1);
}

// The templates are defined in this file alone, so a type used elsewhere links only if it is
// listed here.
template QList<double> Hdf5ReadGate::elements<double>(hid_t, const char*, int);
template QList<qint64> Hdf5ReadGate::elements<qint64>(hid_t, const char*, int);
template QList<qint32> Hdf5ReadGate::elements<qint32>(hid_t, const char*, int);
template QList<char> Hdf5ReadGate::elements<char>(hid_t, const char*, int);
template bool Hdf5ReadGate::firstElement<double>(hid_t, const char*, double&);
template bool Hdf5ReadGate::firstElement<qint64>(hid_t, const char*, qint64&);
template bool Hdf5ReadGate::firstElement<qint32>(hid_t, const char*, qint32&);
