/*
 * Converts lists of points, doubles and ints to and from text and binary streams, and unpacks them
 * from variants. Strings of points and doubles are parsed by the stream operators through a
 * QTextStream over the text; ints have their own loop. Each reading loop fills locals, checks the
 * status and only then appends, so a half-read element is dropped. Such a loop ends by failing, so
 * a caller that reads on must first reset the stream's status.
 */
#include "lib/ValueLists.h"

#include <QDataStream>
#include <QIODevice>
#include <QStringList>
#include <QTextStream>
#include <QVariant>

QTextStream& operator<<(QTextStream& stream, const QList<QPointF>& points)
{
    for (const QPointF& p : points)
        stream << p.x() << ',' << p.y() << ' ';
    return stream;
}

QTextStream& operator>>(QTextStream& stream, QList<QPointF>& points)
{
    for (;;) {
        double x = 0, y = 0;
        // Reading a QChar skips white space first. "1,2 3,4 5" gives (1,2) and (3,4); the lone 5
        // adds nothing.
        QChar separator;
        stream >> x >> separator >> y;
        if (stream.status() != QTextStream::Ok)
            break;
        points.append(QPointF(x, y));
    }
    return stream;
}

QTextStream& operator<<(QTextStream& stream, const QList<double>& values)
{
    for (double v : values)
        stream << v << ' ';
    return stream;
}

QTextStream& operator>>(QTextStream& stream, QList<double>& values)
{
    for (;;) {
        double v = 0;
        stream >> v;
        if (stream.status() != QTextStream::Ok)
            break;
        values.append(v);
    }
    return stream;
}

QList<QPointF> pointsFromString(const QString& text)
{
    // QTextStream takes a pointer to a non-const string, hence the copy.
    QString copy = text;
    QTextStream stream(&copy, QIODevice::ReadOnly);
    QList<QPointF> points;
    stream >> points;
    return points;
}

QString doublesToString(const QList<double>& values)
{
    QString text;
    QTextStream stream(&text, QIODevice::WriteOnly);
    stream << values;
    stream.flush();
    return text;
}

QString doublesToTextG(const QList<double>& values)
{
    QString text;
    for (double v : values) {
        // Digits past the sixth are lost: 1234567 becomes "1.23457e+06" and reads back as 1234570.
        text += QString::number(v, 'g', 6);
        text += QLatin1Char(' ');
    }
    return text;
}

QList<double> doublesFromString(const QString& text)
{
    QList<double> values;
    appendDoublesFromText(text, values);
    return values;
}

void appendDoublesFromText(const QString& text, QList<double>& values)
{
    QString copy = text;
    QTextStream stream(&copy, QIODevice::ReadOnly);
    stream >> values;
}

QString& appendIntsToText(QString& text, const QList<int>& values)
{
    for (int v : values) {
        text += QString::number(v);
        text += QLatin1Char(' ');
    }
    return text;
}

void intsFromText(const QString& text, QList<int>& values)
{
    QString copy = text;
    QTextStream stream(&copy, QIODevice::ReadOnly);
    stream.setIntegerBase(10); // "010" is ten, not octal eight
    for (;;) {
        int v = 0;
        stream >> v;
        // The first unreadable item ends the list: "1 2 x 4" appends 1 and 2.
        if (stream.status() != QTextStream::Ok)
            break;
        values.append(v);
    }
}

// Qt's own QList template would write an element count first. This plain function is preferred
// where its declaration is visible, so writer and reader must both include ValueLists.h.
QDataStream& operator<<(QDataStream& stream, const QList<QPointF>& points)
{
    for (const QPointF& p : points)
        stream << double(p.x()) << double(p.y());
    return stream;
}

QDataStream& operator>>(QDataStream& stream, QList<QPointF>& points)
{
    // With no count to stop at, everything up to the end is taken as points, so the list must come
    // last in its stream. At default precision a point is 16 bytes: 40 bytes give two points.
    for (;;) {
        double x = 0, y = 0;
        stream >> x >> y;
        if (stream.status() != QDataStream::Ok)
            break;
        points.append(QPointF(x, y));
    }
    return stream;
}

QDataStream& operator<<(QDataStream& stream, const QList<double>& values)
{
    for (double v : values)
        stream << v;
    return stream;
}

QDataStream& operator>>(QDataStream& stream, QList<double>& values)
{
    for (;;) {
        double v = 0;
        stream >> v;
        if (stream.status() != QDataStream::Ok)
            break;
        values.append(v);
    }
    return stream;
}

QDataStream& operator<<(QDataStream& stream, const QList<int>& values)
{
    // The fixed-width type pins four bytes per value, matching the reader's qint32.
    for (int v : values)
        stream << qint32(v);
    return stream;
}

QDataStream& operator>>(QDataStream& stream, QList<int>& values)
{
    for (;;) {
        qint32 v = 0;
        stream >> v;
        if (stream.status() != QDataStream::Ok)
            break;
        values.append(v);
    }
    return stream;
}

QList<double> toDoubleList(const QVariant& value)
{
    if (value.metaType() == QMetaType::fromType<QList<double>>())
        return value.value<QList<double>>();
    // A string list arrives here too: {"1.5", "x"} becomes 1.5 and 0, so unreadable items keep
    // their place.
    if (value.canConvert<QVariantList>()) {
        QList<double> list;
        const QVariantList items = value.toList();
        list.reserve(items.size());
        for (const QVariant& item : items)
            list.append(item.toDouble());
        return list;
    }
    return value.value<QList<double>>();
}

QList<QPointF> toPointList(const QVariant& value)
{
    if (value.metaType() == QMetaType::fromType<QList<QPointF>>())
        return value.value<QList<QPointF>>();
    if (value.canConvert<QVariantList>()) {
        QList<QPointF> points;
        const QVariantList items = value.toList();
        points.reserve(items.size());
        for (const QVariant& item : items)
            points.append(item.toPointF());
        return points;
    }
    return value.value<QList<QPointF>>();
}

QList<int> toIntList(const QVariant& value, bool* ok)
{
    if (ok)
        *ok = true;
    if (value.metaType() == QMetaType::fromType<QList<int>>())
        return value.value<QList<int>>();
    QList<int> list;
    // A variant that cannot convert to a list yields no items: the result is empty and *ok stays
    // true.
    const QVariantList items = value.toList();
    list.reserve(items.size());
    for (const QVariant& item : items) {
        bool itemOk = false;
        const int number = item.toInt(&itemOk);
        // For {"3", "x", "5"} a caller with ok gets an empty list, one without gets 3, 0, 5.
        if (ok && !itemOk) {
            *ok = false;
            return {};
        }
        list.append(number);
    }
    return list;
}
