#include "app/binding/HeaderStateCheck.h"

#include <QDataStream>

namespace {

// Reads the stream QHeaderView::saveState writes (data stream version 5.0) without
// building any of its lists: every count is checked against what is left first.
class StateReader
{
public:
    explicit StateReader(const QByteArray& bytes)
        : bytes(bytes)
        , stream(bytes)
    {
        stream.setVersion(QDataStream::Qt_5_0);
    }

    qint64 left() const { return bytes.size() - stream.device()->pos(); }
    bool ok() const { return stream.status() == QDataStream::Ok; }

    qint32 integer()
    {
        qint32 value = 0;
        stream >> value;
        return value;
    }
    void skip(qint64 count)
    {
        if (count < 0 || count > left())
            stream.setStatus(QDataStream::ReadPastEnd);
        else if (count > 0)
            stream.skipRawData(int(count));
    }
    // The count of a list whose items take `itemBytes` each; -1 when it cannot fit.
    qint64 listCount(int itemBytes)
    {
        quint32 count = 0;
        stream >> count;
        if (!ok() || count > quint32(HeaderStateCheck::maxSections) || qint64(count) * itemBytes > left())
            return -1;
        return count;
    }

private:
    QByteArray bytes;
    QDataStream stream;
};

bool refuse(QString* why, const char* text)
{
    if (why)
        *why = QString::fromLatin1(text);
    return false;
}

} // namespace

bool HeaderStateCheck::isSound(const QByteArray& state, QString* why)
{
    // Markers, flags and settings take about 80 bytes, each section some 12 more.
    constexpr qint64 maxBytes = 128 + qint64(maxSections) * 32;
    if (state.isEmpty())
        return refuse(why, "empty");
    if (state.size() > maxBytes)
        return refuse(why, "too large");
    StateReader in(state);
    const qint32 marker = in.integer();
    const qint32 version = in.integer();
    if (!in.ok() || marker != 0xff || version != 0)
        return refuse(why, "no header state");
    const qint32 orientation = in.integer();
    if (orientation != Qt::Horizontal && orientation != Qt::Vertical)
        return refuse(why, "bad orientation");
    in.skip(4 + 4 + 1); // sort order, sort section, sort indicator shown
    QList<qint32> visual;
    QList<qint32> logical;
    for (QList<qint32>* indices : {&visual, &logical}) {
        const qint64 count = in.listCount(4);
        if (count < 0)
            return refuse(why, "bad index list");
        for (qint64 i = 0; i < count; ++i)
            indices->append(in.integer());
    }
    const qint64 hiddenBits = in.listCount(0); // a bit array: its count is in bits
    if (hiddenBits < 0)
        return refuse(why, "bad hidden sections");
    in.skip((hiddenBits + 7) / 8);
    const qint64 hiddenSizes = in.listCount(8);
    if (hiddenSizes < 0)
        return refuse(why, "bad hidden sizes");
    in.skip(hiddenSizes * 8);
    const qint32 length = in.integer();
    in.skip(4);     // section count (unused by the reader)
    in.skip(5);     // movable, clickable, highlight, stretch last, cascading
    in.skip(4 * 4); // stretch and contents sections, default and minimum section size
    const qint32 alignment = in.integer();
    const qint32 resizeMode = in.integer();
    if (!in.ok() || length < 0)
        return refuse(why, "bad length");
    if (alignment < 0 || alignment > int(Qt::AlignVertical_Mask | Qt::AlignHorizontal_Mask) || resizeMode < 0
        || resizeMode > 3)
        return refuse(why, "bad alignment or resize mode");
    const qint64 items = in.listCount(12);
    if (items < 0)
        return refuse(why, "bad section list");
    qint64 sections = 0;
    for (qint64 i = 0; i < items; ++i) {
        in.skip(4); // size
        const qint32 span = in.integer();
        in.skip(4); // resize mode
        // Old states keep several sections in one span; the reader repeats the item that often.
        if (span > 0)
            sections += span;
        if (sections > maxSections)
            return refuse(why, "too many sections");
    }
    if (!in.ok())
        return refuse(why, "cut off");
    for (const QList<qint32>* indices : {&visual, &logical}) {
        if (indices->isEmpty())
            continue;
        if (indices->size() != sections)
            return refuse(why, "index list does not match the sections");
        for (qint32 index : *indices)
            if (index < 0 || index >= sections)
                return refuse(why, "index out of range");
    }
    return true;
}
