#pragma once
// The walk of a chunk index kept in a version 1 B-tree (the older file
// format), from the file's own bytes: all that the reading trusts of such an
// index before the library is let near it. The library walks these trees
// without checking them: a child that points back up makes it recurse until
// the stack ends, a sibling link that turns back makes it go round for good.
// So the whole tree is read and checked here first: its levels, every node
// inside the file and reached once, each level's sibling links in the order
// the walk meets its nodes, and its chunks in rising order, each where a
// chunk starts. Only a tree that passes is handed to the library, whose walks
// of it then end; what the walk found is checked against what the library
// finds besides.

#include <hdf5.h>

#include <QList>
#include <QString>

#include <functional>

class Hdf5ChunkIndexWalk
{
public:
    enum class Result {
        // Every node read and sound.
        Vouched,
        // The tree is not one: `why()` says where.
        Damaged,
        // Its bytes cannot be read here (another file driver, a layout not
        // known here): `why()` says what.
        Uncheckable
    };

    // A dataset of `rank` dimensions in chunks of `chunk` elements each way.
    Hdf5ChunkIndexWalk(hid_t dataset, int rank, const hsize_t* chunk);

    // Reads and checks every node of the tree. `nodesCounted` gets one for each.
    Result vouch(qint64* nodesCounted = nullptr);
    const QString& why() const { return m_why; }
    // What the vouched tree names.
    qint64 chunkCount() const { return m_chunks; }
    qint64 nodeCount() const { return m_nodes; }

    // Calls visit(offset, stored bytes, filter mask) for each chunk of the
    // vouched tree in its order, the offset in elements; stops where visit
    // returns false. False then, or when a leaf no longer reads as vouched
    // (`why()` then says so).
    using Visit = std::function<bool(const hsize_t* offset, quint32 stored, quint32 filterMask)>;
    bool forEachChunk(const Visit& visit);

    // The position of a chunk in words, "(200)" or "(4, 2)".
    static QString position(const hsize_t* offset, int rank);

private:
    struct Leaf_t
    {
        quint64 address;
        int entries;
    };
    struct Header_t;

    bool rootAddress(quint64& root);
    bool layoutMessage(QByteArray& message);
    // The node at `address` read and its prefix checked; false with m_why.
    bool readNode(quint64 address, Header_t& header, QByteArray& bytes);
    // The keys of a leaf: each where a chunk starts, after the one before.
    bool checkLeafKey(const char* key, hsize_t* offset);
    Result damaged(const QString& why);
    Result uncheckable(const QString& why);

    hid_t m_dataset;
    int m_rank;
    hsize_t m_chunk[H5S_MAX_RANK] = {0};
    QString m_why;
    QList<Leaf_t> m_leaves;
    qint64 m_chunks = 0;
    qint64 m_nodes = 0;
    bool m_vouched = false;
    // The chunk met last, for the order of the keys.
    hsize_t m_previous[H5S_MAX_RANK] = {0};
    bool m_first = true;

    // The file's bytes, read past the library: only a file it reads through
    // plain system calls.
    bool openFile();
    // `length` bytes at the file address, which must lie in the file.
    bool readBytes(quint64 address, qint64 length, QByteArray& out) const;
    // Up to `length` bytes, fewer where the file ends.
    bool readSome(quint64 address, qint64 length, QByteArray& out) const;
    int m_fd = -1;
    int m_addressSize = 8;
    int m_lengthSize = 8;
    qint64 m_base = 0;
    qint64 m_size = 0;
    quint64 m_undefined = ~quint64(0);
};
