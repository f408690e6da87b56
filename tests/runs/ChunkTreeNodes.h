#pragma once
// The nodes of the chunk indexes of the older file format (version 1 B-trees
// of raw data chunks) in a file's bytes, found by their signature and read
// field by field, for tests that damage them. Addresses are file offsets: the
// files have no user block and 8-byte addresses.

#include <QByteArray>
#include <QList>

namespace ChunkTreeNodes {

struct Node_t
{
    qint64 address = 0;
    int level = 0;
    int entries = 0;
    qint64 left = -1; // -1: none
    qint64 right = -1;
    QList<qint64> children;
    // Of each key (entries + 1): where it lies, the bytes it says its chunk
    // holds, and its offset in the first dimension.
    QList<qint64> keyAt;
    QList<quint32> sizes;
    QList<qint64> offsets;
};

// The bytes of a node before its first key.
constexpr qint64 prefixBytes = 24;
// The bytes of a key of a dataset of `rank` dimensions.
constexpr qint64 keyBytes(int rank)
{
    return 8 + 8 * qint64(rank + 1);
}

// Every node of such a tree of a dataset of `rank` dimensions in `file`.
QList<Node_t> find(const QByteArray& file, int rank);
// The node of the highest level: the root when the file holds one such tree.
Node_t root(const QList<Node_t>& nodes);
// The nodes of one level in their order, left to right.
QList<Node_t> level(const QList<Node_t>& nodes, int level);
// The node at `address`; an empty one when there is none.
Node_t at(const QList<Node_t>& nodes, qint64 address);

// A little-endian number of `n` bytes at `offset`, or written there.
quint64 read(const QByteArray& file, qint64 offset, int n);
void write(QByteArray& file, qint64 offset, int n, quint64 value);

} // namespace ChunkTreeNodes
