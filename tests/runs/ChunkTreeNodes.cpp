/*
 * Finds the chunk index nodes of an HDF5 file by scanning its raw bytes for the node signature,
 * then offers lookups over the nodes found: the root, one level in order, or the node at an
 * address.
 */
#include "ChunkTreeNodes.h"

#include <algorithm>

namespace ChunkTreeNodes {

quint64 read(const QByteArray& file, qint64 offset, int n)
{
    // Little-endian, so the highest byte is taken first: bytes 34 12 (hex) give 0x12, then 0x1234.
    quint64 value = 0;
    for (int i = n - 1; i >= 0; --i)
        value = (value << 8) | quint64(uchar(file.at(qsizetype(offset + i))));
    return value;
}

void write(QByteArray& file, qint64 offset, int n, quint64 value)
{
    for (int i = 0; i < n; ++i, value >>= 8)
        file[qsizetype(offset + i)] = char(value & 0xff);
}

QList<Node_t> find(const QByteArray& file, int rank)
{
    QList<Node_t> nodes;
    const qint64 key = keyBytes(rank);
    const auto address = [&file](qint64 offset) {
        const quint64 value = read(file, offset, 8);
        // All bits set marks an undefined address in HDF5 and becomes -1.
        return value == ~quint64(0) ? qint64(-1) : qint64(value);
    };
    for (qsizetype at = file.indexOf("TREE"); at >= 0; at = file.indexOf("TREE", at + 4)) {
        // Type 1: raw data chunks.
        if (at + prefixBytes > file.size() || file.at(at + 4) != 1)
            continue;
        Node_t node;
        node.address = at;
        node.level = uchar(file.at(at + 5));
        node.entries = int(read(file, at + 6, 2));
        node.left = address(at + 8);
        node.right = address(at + 16);
        // The signature can also turn up inside other data, so a node whose keys and children
        // would run past the end is dropped.
        if (at + prefixBytes + node.entries * (key + 8) + key > file.size())
            continue;
        // Keys enclose the children, so there is one more key than entries: 2 entries give 3 keys
        // and 2 children.
        for (int i = 0; i <= node.entries; ++i) {
            const qint64 k = at + prefixBytes + i * (key + 8);
            node.keyAt.append(k);
            node.sizes.append(quint32(read(file, k, 4)));
            node.offsets.append(qint64(read(file, k + 8, 8)));
            if (i < node.entries)
                node.children.append(address(k + key));
        }
        nodes.append(node);
    }
    return nodes;
}

Node_t root(const QList<Node_t>& nodes)
{
    Node_t top;
    // Below any real level, so the first node replaces it; an empty list returns this placeholder.
    top.level = -1;
    for (const Node_t& node : nodes)
        if (node.level > top.level)
            top = node;
    return top;
}

QList<Node_t> level(const QList<Node_t>& nodes, int level)
{
    QList<Node_t> row;
    for (const Node_t& node : nodes)
        if (node.level == level)
            row.append(node);
    // Orders by the first key's offset, which find() stores even for a node without entries.
    std::sort(row.begin(), row.end(),
              [](const Node_t& a, const Node_t& b) { return a.offsets.at(0) < b.offsets.at(0); });
    return row;
}

Node_t at(const QList<Node_t>& nodes, qint64 address)
{
    for (const Node_t& node : nodes)
        if (node.address == address)
            return node;
    return Node_t();
}

} // namespace ChunkTreeNodes
