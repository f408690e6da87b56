#pragma once
// The one way into a run file's groups and datasets for reading. Before a
// dataset is read the gate learns what it is: its link must stay inside the
// file (an external or user-defined link is never followed, so what it names is
// never opened), its data must lie in the file itself (no external storage, no
// virtual dataset), the file must back its declared size (chunks never
// written aside), and what memory will hold once it is read is charged against
// the budget of the read under way: for a chunked dataset also the chunk it
// holds at a time, for another the library's conversion buffers. Chunked data
// is read here, each stored chunk once and unpacked within its size
// (Hdf5ChunkCheck), never by the library. An attribute is charged what its
// object keeps of attributes before it is opened, which loads its value. A
// text of a field (a name, a comment, a version) has a cap of its own. The
// first refusal is kept in words and refuses every later read of the same read.

#include "runs/Hdf5Access.h"
#include "runs/Hdf5ChunkCheck.h"

#include <QList>
#include <QString>

class Hdf5ReadGate
{
public:
    // The most bytes of one name, comment or version: the longest real one is a
    // few kilobytes, and a crafted one of 700 MiB took the program's memory.
    static constexpr qint64 FieldTextCap = qint64(1) << 20;

    // What the read of one dataset becomes in memory.
    enum class Held {
        // The elements as stored, `copies` times over while they are converted.
        Elements,
        // The first element alone.
        FirstElement,
        // UTF-8 bytes and the UTF-16 text made of them, both held while decoding.
        Text,
        // Text under FieldTextCap.
        FieldText
    };

    // `budget`: the bytes one read may take; -1 for Hdf5Access::fileMemoryCap().
    explicit Hdf5ReadGate(qint64 budget = -1);

    // One read of the file. The outermost starts with the whole budget and no
    // refusal; reads nested in it share them.
    class Read
    {
    public:
        explicit Read(Hdf5ReadGate& gate);
        ~Read();
        Read(const Read&) = delete;
        Read& operator=(const Read&) = delete;

    private:
        Hdf5ReadGate& m_gate;
    };

    // ---- opening ---------------------------------------------------------------
    // Whether a link of that name exists in loc; an external one exists too (and
    // is refused when opened), its target is not looked at.
    static bool linkExists(hid_t loc, const char* name);
    // A group below loc; -1 when absent or refused.
    hid_t openGroup(hid_t loc, const char* name);
    // A dataset below loc whose data lies in the file, for a caller that reads
    // it itself (charging it first); -1 when absent, unopenable or refused.
    hid_t openDataset(hid_t loc, const char* name);

    // Whether loc/name is a dataset that may be opened (see openDataset).
    bool isDataset(hid_t loc, const char* name);

    // ---- size first ------------------------------------------------------------
    // The bytes memory holds for `elements` elements of `elementSize` read as
    // `held` (`copies` for Held::Elements).
    static qint64 heldBytes(Held held, qint64 elements, size_t elementSize, int copies = 1);
    // Charges `bytes` for the dataset loc/name; false, refused, past the budget.
    // `transient`: what the read holds besides while it runs (an unpacked
    // chunk), which must fit as well but is not kept.
    bool charge(qint64 bytes, hid_t loc, const char* name, qint64 transient = 0);
    // bytes + transient, saturated.
    static qint64 withTransient(qint64 bytes, qint64 transient);
    // Learns what reading the open dataset as `held` takes, refusing what the
    // cap of a field text, the budget or one dataset's cap does not allow;
    // -1 when refused or damaged (it is then read as absent), else the bytes,
    // not yet charged.
    // `elements` gets the dataset's element count (-1 when damaged), `transient`
    // what the read holds besides while it runs (Hdf5ChunkCheck::readOverhead),
    // which counts towards one dataset's cap too.
    qint64 measure(hid_t dataset, const char* name, Held held, size_t elementSize, int copies = 1,
                   hssize_t* elements = nullptr, qint64* transient = nullptr);

    // Reads every element of the open dataset into `buffer` in memoryType, a
    // chunked one chunk by chunk, each within its size; false when refused,
    // damaged or unreadable. `name` names it in messages.
    bool readWhole(hid_t dataset, hid_t memoryType, void* buffer, const char* name);
    // Charges reading all `elements` of the open dataset loc/name in
    // memoryType: the elements, and what the read holds besides while it runs
    // (Hdf5ChunkCheck::readOverhead). False when refused.
    bool chargeRead(hid_t dataset, hid_t memoryType, qint64 elements, hid_t loc, const char* name);
    // Refuses a compressed dataset whose chunks together unpack to more than
    // one dataset may take, whatever of them its extent uses.
    bool chunksWithinCap(hid_t dataset, const char* name);
    // Charges what opening an attribute of `object` may load: all that the
    // object keeps of attributes, as stored and as decoded. False when refused;
    // a dataset whose older-format chunk index is damaged is refused, as the
    // size of a heap of attributes is told only with a walk of that index.
    bool chargeAttributes(hid_t object, const char* name);

    // The bytes of every dataset directly below `group` as stored, the ones
    // readers take none of (variable-length, damaged) counting nothing; -1 when
    // one is refused. `fieldTexts`: its texts are names, comments or versions.
    qint64 storedBytesBelow(hid_t group, bool fieldTexts);

    // ---- reads (each charged; empty or false when absent, unreadable or refused) ---
    template<typename T> QList<T> elements(hid_t loc, const char* name, int copies = 1);
    template<typename T> bool firstElement(hid_t loc, const char* name, T& out);
    QByteArray bytes(hid_t loc, const char* name, Held held = Held::Text);

    // ---- refusal -----------------------------------------------------------------
    bool refused() const { return !m_refusal.isEmpty(); }
    // Why, in words naming the dataset or group ("its text "/runInfo/comment" ...").
    const QString& refusal() const { return m_refusal; }
    qint64 charged() const { return m_charged; }
    qint64 budget() const { return m_budget; }

    // The path of loc/name in the file, for messages.
    static QString pathOf(hid_t loc, const char* name);
    // The path of an open object; `fallback` when the library cannot tell.
    static QString objectPath(hid_t object, const char* fallback);

private:
    // Whether loc/name may be opened: refuses an external or user-defined link,
    // and on the way there any link that leaves the file.
    bool linkStaysInFile(hid_t loc, const char* name);
    // Whether the data of an open dataset lies in the file itself.
    bool storedInFile(hid_t dataset, hid_t loc, const char* name);
    // Refuses loc/name when the last call failed at a link to another file on the way.
    void refuseIfLeftTheFile(hid_t loc, const char* name);
    void refuse(const QString& words);
    // Refuses a dataset whose chunk index is damaged or cannot be checked.
    void refuseIndex(Hdf5ChunkCheck::Verdict verdict, hid_t dataset, const char* name, const QString& detail);
    // readWhole, or with `firstElement` set the dataset's first element alone
    // (the selections are H5Dread's).
    bool read(hid_t dataset, hid_t memoryType, hid_t memorySpace, hid_t fileSpace, void* buffer, const char* name,
              bool firstElement);
    // Opens loc/name and charges reading it as `held`; -1 when absent,
    // unreadable, empty or refused.
    hid_t openCharged(hid_t loc, const char* name, Held held, size_t elementSize, int copies, hssize_t* elements);
    // Every element of loc/name, charged as `held`, into a list or bytes.
    template<typename Container>
    Container whole(hid_t loc, const char* name, Held held, size_t elementSize, int copies);
    // The open dataset's element count for elements of `elementSize`, with the
    // old readers' messages; -1 when it cannot be read as such.
    static hssize_t readableElements(hid_t dataset, hid_t type, const char* name, size_t elementSize);

    qint64 m_budget;
    qint64 m_charged = 0;
    int m_depth = 0;
    QString m_refusal;
};
