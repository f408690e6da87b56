#pragma once
// Forward-moving cursor that reads several series over one common abscissa.

#include <QList>

class MultiResampler
{
public:
    // The series stay owned by the caller and must outlive the resampler.
    MultiResampler(const QVector<double>* x, const QList<const QVector<double>*>& ys);

    // Recomputes the readable length (the series may have grown) and rewinds.
    void reset();
    // One value per series, in the order of ys: the first value before the start,
    // the last one at or after the end, interpolated between. NaN for every
    // series when there is nothing to read.
    QVector<double> valuesAt(double x);

private:
    const QVector<double>* m_x = nullptr;
    QList<const QVector<double>*> m_ys;
    int m_last = -1;
    int m_index = 0;
};
