#pragma once
// Text and binary forms of point, double and integer lists.
// Text: points "x,y " each, doubles/ints "v " each, numbers with 6 significant
// digits. Binary: the elements one after the other, no element count; readers
// append until the data ends or an element can't be read.

#include <QList>
#include <QPointF>
#include <QString>

class QTextStream;
class QDataStream;
class QVariant;

QTextStream& operator<<(QTextStream& stream, const QList<QPointF>& points);
QTextStream& operator>>(QTextStream& stream, QList<QPointF>& points);
QTextStream& operator<<(QTextStream& stream, const QList<double>& values);
QTextStream& operator>>(QTextStream& stream, QList<double>& values);

// Points "x,y x,y ..." (any one separator between the numbers), read until one can't be.
QList<QPointF> pointsFromString(const QString& text);

QString doublesToString(const QList<double>& values);
QString doublesToTextG(const QList<double>& values);
QList<double> doublesFromString(const QString& text);
void appendDoublesFromText(const QString& text, QList<double>& values);

QString& appendIntsToText(QString& text, const QList<int>& values);
void intsFromText(const QString& text, QList<int>& values);

QDataStream& operator<<(QDataStream& stream, const QList<QPointF>& points);
QDataStream& operator>>(QDataStream& stream, QList<QPointF>& points);
QDataStream& operator<<(QDataStream& stream, const QList<double>& values);
QDataStream& operator>>(QDataStream& stream, QList<double>& values);
QDataStream& operator<<(QDataStream& stream, const QList<int>& values);
QDataStream& operator>>(QDataStream& stream, QList<int>& values);

// Lists held in a variant: the typed list itself, or a variant (or string) list
// of convertible elements, as settings stores and QVariant round trips give them.
QList<double> toDoubleList(const QVariant& value);
QList<QPointF> toPointList(const QVariant& value);
// With ok: an element that is not a number fails the whole list (empty, *ok false);
// without: such an element reads as 0.
QList<int> toIntList(const QVariant& value, bool* ok = nullptr);
