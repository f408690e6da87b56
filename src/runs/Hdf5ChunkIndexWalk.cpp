#include "runs/Hdf5ChunkIndexWalk.h"

#include "runs/Hdf5Access.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QSet>
#include <QStringList>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace {

using Handle = Hdf5Access::Handle;

// A real tree of 2^64 chunks in nodes of two is 64 levels deep.
constexpr int mostLevels = 64;

QString walkTr(const char* text)
{
    return QCoreApplication::translate("Hdf5ChunkIndexWalk", text);
}

// A little-endian number of `n` bytes, as the file stores them.
quint64 little(const char* p, int n)
{
    quint64 value = 0;
    for (int i = n - 1; i >= 0; --i)
        value = (value << 8) | quint64(uchar(p[i]));
    return value;
}

} // namespace

// What the prefix of a node says.
struct Hdf5ChunkIndexWalk::Header_t
{
    int level = 0;
    int entries = 0;
    quint64 left = 0;
    quint64 right = 0;
};

Hdf5ChunkIndexWalk::Hdf5ChunkIndexWalk(hid_t dataset, int rank, const hsize_t* chunk)
    : m_dataset(dataset)
    , m_rank(std::clamp(rank, 0, int(H5S_MAX_RANK)))
{
    std::copy(chunk, chunk + m_rank, m_chunk);
}

QString Hdf5ChunkIndexWalk::position(const hsize_t* offset, int rank)
{
    QStringList values;
    for (int d = 0; d < rank; ++d)
        values.append(QString::number(offset[d]));
    return QLatin1Char('(') + values.join(QLatin1String(", ")) + QLatin1Char(')');
}

Hdf5ChunkIndexWalk::Result Hdf5ChunkIndexWalk::damaged(const QString& why)
{
    m_why = why;
    return Result::Damaged;
}

Hdf5ChunkIndexWalk::Result Hdf5ChunkIndexWalk::uncheckable(const QString& why)
{
    m_why = why;
    return Result::Uncheckable;
}

Hdf5ChunkIndexWalk::Result Hdf5ChunkIndexWalk::vouch(qint64* nodesCounted)
{
    m_vouched = false;
    m_leaves.clear();
    m_chunks = 0;
    m_nodes = 0;
    m_first = true;
    if (m_rank <= 0 || m_rank >= int(H5S_MAX_RANK))
        return uncheckable(walkTr("its chunks have no shape"));
    for (int d = 0; d < m_rank; ++d)
        if (m_chunk[d] == 0)
            return uncheckable(walkTr("its chunks have no shape"));
    if (!openFile())
        return uncheckable(walkTr("its file is not read through plain system calls"));
    quint64 root = 0;
    if (!rootAddress(root)) {
        if (m_why.isEmpty())
            m_why = walkTr("its layout does not say where its chunk index lies");
        return Result::Uncheckable;
    }
    // Never written: no tree.
    if (root == m_undefined) {
        m_vouched = true;
        return Result::Vouched;
    }
    const int a = m_addressSize;
    const qint64 keySize = 8 + 8 * qint64(m_rank + 1);
    // The nodes met last on each level, and the sibling each names on its right.
    struct Level_t
    {
        bool met = false;
        quint64 last = 0;
        quint64 right = 0;
    };
    QList<Level_t> levels;
    struct Pending_t
    {
        quint64 address;
        int level;
    };
    QList<Pending_t> stack{{root, -1}};
    QSet<quint64> seen;
    QByteArray bytes;
    hsize_t offset[H5S_MAX_RANK] = {0};
    while (!stack.isEmpty()) {
        const Pending_t node = stack.takeLast();
        if (seen.contains(node.address))
            return damaged(walkTr("its chunk index reaches one of its nodes twice"));
        seen.insert(node.address);
        ++m_nodes;
        if (nodesCounted)
            ++*nodesCounted;
        Header_t header;
        if (!readNode(node.address, header, bytes))
            return Result::Damaged;
        if (node.level < 0) {
            if (header.level > mostLevels)
                return damaged(walkTr("its chunk index claims %1 levels").arg(header.level + 1));
            levels.resize(header.level + 1);
        } else if (header.level != node.level) {
            return damaged(walkTr("a node of its chunk index stands at level %1 where one of level %2 belongs")
                               .arg(header.level)
                               .arg(node.level));
        }
        // Only the root of a tree holding nothing is empty.
        if (header.entries == 0 && (node.level >= 0 || header.level > 0))
            return damaged(walkTr("a node of its chunk index is empty"));
        // Each level's nodes are linked left to right in the order the walk meets them.
        Level_t& level = levels[header.level];
        const bool linked
            = level.met ? header.left == level.last && level.right == node.address : header.left == m_undefined;
        if (!linked)
            return damaged(walkTr("its chunk index links a node to a neighbour out of their order"));
        level.met = true;
        level.last = node.address;
        level.right = header.right;
        const char* p = bytes.constData() + 8 + 2 * a;
        if (header.level > 0) {
            for (int i = header.entries - 1; i >= 0; --i) {
                const quint64 child = little(p + i * (keySize + a) + keySize, a);
                if (child == m_undefined)
                    return damaged(walkTr("a node of its chunk index names a child that does not exist"));
                stack.append({child, header.level - 1});
            }
            continue;
        }
        for (int i = 0; i < header.entries; ++i)
            if (!checkLeafKey(p + i * (keySize + a), offset))
                return Result::Damaged;
        m_chunks += header.entries;
        m_leaves.append({node.address, header.entries});
    }
    for (const Level_t& level : std::as_const(levels))
        if (!level.met || level.right != m_undefined)
            return damaged(walkTr("its chunk index links a node to a neighbour out of their order"));
    m_vouched = true;
    return Result::Vouched;
}

bool Hdf5ChunkIndexWalk::forEachChunk(const Visit& visit)
{
    if (!m_vouched)
        return false;
    m_first = true;
    const int a = m_addressSize;
    const qint64 keySize = 8 + 8 * qint64(m_rank + 1);
    QByteArray bytes;
    hsize_t offset[H5S_MAX_RANK] = {0};
    for (const Leaf_t& leaf : std::as_const(m_leaves)) {
        Header_t header;
        if (!readNode(leaf.address, header, bytes))
            return false;
        if (header.level != 0 || header.entries != leaf.entries) {
            m_why = walkTr("its chunk index changed while it was read");
            return false;
        }
        const char* p = bytes.constData() + 8 + 2 * a;
        for (int i = 0; i < header.entries; ++i) {
            const char* key = p + i * (keySize + a);
            if (!checkLeafKey(key, offset))
                return false;
            if (!visit(offset, quint32(little(key, 4)), quint32(little(key + 4, 4))))
                return false;
        }
    }
    return true;
}

bool Hdf5ChunkIndexWalk::readNode(quint64 address, Header_t& header, QByteArray& bytes)
{
    const int a = m_addressSize;
    const qint64 prefix = 8 + 2 * qint64(a);
    const qint64 keySize = 8 + 8 * qint64(m_rank + 1);
    if (!readBytes(address, prefix, bytes)) {
        m_why = walkTr("its chunk index names a node outside the file");
        return false;
    }
    // A node of raw data chunks, of the one version there is.
    if (std::memcmp(bytes.constData(), "TREE", 4) != 0 || bytes.at(4) != 1) {
        m_why = walkTr("its chunk index names a node that is not one");
        return false;
    }
    header.level = uchar(bytes.at(5));
    header.entries = int(little(bytes.constData() + 6, 2));
    header.left = little(bytes.constData() + 8, a);
    header.right = little(bytes.constData() + 8 + a, a);
    if (!readBytes(address, prefix + header.entries * (keySize + a) + keySize, bytes)) {
        m_why = walkTr("a node of its chunk index runs past the end of the file");
        return false;
    }
    return true;
}

bool Hdf5ChunkIndexWalk::checkLeafKey(const char* key, hsize_t* offset)
{
    const char* at = key + 8;
    for (int d = 0; d < m_rank; ++d)
        offset[d] = hsize_t(little(at + 8 * d, 8));
    // The last dimension is the element's bytes, always at its start.
    const bool starts = little(at + 8 * m_rank, 8) == 0;
    bool placed = starts;
    for (int d = 0; d < m_rank && placed; ++d)
        placed = offset[d] % m_chunk[d] == 0;
    if (!placed) {
        m_why = walkTr("its chunk index names a chunk at %1, where none starts").arg(position(offset, m_rank));
        return false;
    }
    if (!m_first && !std::lexicographical_compare(m_previous, m_previous + m_rank, offset, offset + m_rank)) {
        m_why = walkTr("its chunk index names the chunk at %1 out of order").arg(position(offset, m_rank));
        return false;
    }
    m_first = false;
    std::copy(offset, offset + m_rank, m_previous);
    return true;
}

// ---- the file's bytes ------------------------------------------------------------

bool Hdf5ChunkIndexWalk::openFile()
{
    Handle file(H5Iget_file_id(m_dataset), H5Fclose);
    Handle access(file.valid() ? H5Fget_access_plist(file) : -1, H5Pclose);
    Handle creation(file.valid() ? H5Fget_create_plist(file) : -1, H5Pclose);
    if (!access.valid() || !creation.valid() || H5Pget_driver(access) != H5FD_SEC2)
        return false;
    void* handle = nullptr;
    size_t addressSize = 0;
    size_t lengthSize = 0;
    hsize_t userBlock = 0;
    if (H5Fget_vfd_handle(file, access, &handle) < 0 || !handle || H5Pget_sizes(creation, &addressSize, &lengthSize) < 0
        || H5Pget_userblock(creation, &userBlock) < 0)
        return false;
    m_fd = *static_cast<int*>(handle);
    struct stat status
    {
    };
    if (addressSize < 2 || addressSize > 8 || lengthSize < 2 || lengthSize > 8 || ::fstat(m_fd, &status) != 0
        || userBlock > hsize_t(status.st_size))
        return false;
    m_addressSize = int(addressSize);
    m_lengthSize = int(lengthSize);
    m_undefined = addressSize == 8 ? ~quint64(0) : (quint64(1) << (8 * addressSize)) - 1;
    m_base = qint64(userBlock);
    m_size = qint64(status.st_size);
    return true;
}

bool Hdf5ChunkIndexWalk::readBytes(quint64 address, qint64 length, QByteArray& out) const
{
    if (length < 0 || length > (qint64(16) << 20) || address > quint64(m_size - m_base)
        || qint64(address) + m_base > m_size - length)
        return false;
    out.resize(qsizetype(length));
    qint64 done = 0;
    while (done < length) {
        const ssize_t n
            = ::pread(m_fd, out.data() + done, size_t(length - done), off_t(m_base + qint64(address) + done));
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

bool Hdf5ChunkIndexWalk::readSome(quint64 address, qint64 length, QByteArray& out) const
{
    if (address >= quint64(m_size - m_base))
        return false;
    return readBytes(address, std::min<qint64>(length, m_size - m_base - qint64(address)), out);
}

// ---- where the tree lies ------------------------------------------------------------

// The tree's address from the dataset's layout message, which must say what
// the library says of the chunks.
bool Hdf5ChunkIndexWalk::rootAddress(quint64& root)
{
    QByteArray message;
    if (!layoutMessage(message))
        return false;
    const int a = m_addressSize;
    const int dims = m_rank + 1;
    const char* d = message.constData();
    qint64 at = 0;
    if (message.size() < 3)
        return false;
    // Only versions 1 to 3 index chunks by such a tree.
    const int version = uchar(d[0]);
    if (version == 3) {
        if (uchar(d[1]) != 2 || uchar(d[2]) != dims)
            return false;
        at = 3;
    } else if (version == 1 || version == 2) {
        if (message.size() < 8 || uchar(d[1]) != dims || uchar(d[2]) != 2)
            return false;
        at = 8;
    } else {
        return false;
    }
    if (message.size() < at + a + 4 * dims)
        return false;
    root = little(d + at, a);
    for (int i = 0; i < m_rank; ++i)
        if (little(d + at + a + 4 * i, 4) != m_chunk[i])
            return false;
    return true;
}

// The data of the dataset's layout message (type 8), from its object header
// and the header's continuation blocks.
bool Hdf5ChunkIndexWalk::layoutMessage(QByteArray& message)
{
    haddr_t headerAddress = HADDR_UNDEF;
#if H5_VERSION_GE(1, 12, 0)
    // Objects are known by tokens there; the native one holds the address.
    H5O_info2_t info;
    Handle file(H5Iget_file_id(m_dataset), H5Fclose);
    if (!file.valid() || H5Oget_info3(m_dataset, &info, H5O_INFO_BASIC) < 0
        || H5VLnative_token_to_addr(file, info.token, &headerAddress) < 0) {
        m_why = walkTr("HDF5 %1.%2.%3 does not tell where its header lies")
                    .arg(H5_VERS_MAJOR)
                    .arg(H5_VERS_MINOR)
                    .arg(H5_VERS_RELEASE);
        return false;
    }
#else
    H5O_info_t info;
    if (H5Oget_info2(m_dataset, &info, H5O_INFO_BASIC) < 0)
        return false;
    headerAddress = info.addr;
#endif
    QByteArray bytes;
    if (!readSome(headerAddress, 64, bytes) || bytes.size() < 16)
        return false;
    struct Block_t
    {
        quint64 address;
        qint64 length;
    };
    QList<Block_t> blocks;
    bool v2 = false;
    int messageHeader = 8;
    if (std::memcmp(bytes.constData(), "OHDR", 4) == 0) {
        v2 = true;
        const uchar flags = uchar(bytes.at(5));
        if (bytes.at(4) != 2)
            return false;
        qint64 at = 6 + ((flags & 0x20) ? 16 : 0) + ((flags & 0x10) ? 4 : 0);
        const int sizeBytes = 1 << (flags & 3);
        if (at + sizeBytes > bytes.size())
            return false;
        const qint64 length = qint64(little(bytes.constData() + at, sizeBytes));
        messageHeader = (flags & 0x04) ? 6 : 4;
        blocks.append({headerAddress + quint64(at + sizeBytes), length});
    } else {
        if (bytes.at(0) != 1)
            return false;
        blocks.append({headerAddress + 16, qint64(little(bytes.constData() + 8, 4))});
    }
    const int a = m_addressSize;
    const int l = m_lengthSize;
    for (qsizetype b = 0; b < blocks.size() && b < 256; ++b) {
        // A continuation of the newer form starts with its signature.
        const bool signed2 = v2 && b > 0;
        if (!readBytes(blocks.at(b).address, blocks.at(b).length, bytes))
            return false;
        qint64 at = 0;
        if (signed2) {
            if (bytes.size() < 8 || std::memcmp(bytes.constData(), "OCHK", 4) != 0)
                return false;
            at = 4;
        }
        // The newer form ends each continuation with its checksum.
        const qint64 end = bytes.size() - (signed2 ? 4 : 0);
        while (at + messageHeader <= end) {
            const char* m = bytes.constData() + at;
            const int type = v2 ? uchar(m[0]) : int(little(m, 2));
            const qint64 size = qint64(little(m + (v2 ? 1 : 2), 2));
            const char* data = m + messageHeader;
            if (at + messageHeader + size > end)
                return false;
            if (type == 8) {
                message = QByteArray(data, qsizetype(size));
                return true;
            }
            if (type == 0x10 && size >= a + l)
                blocks.append({little(data, a), qint64(little(data + a, l))});
            at += messageHeader + size;
        }
    }
    return false;
}
