#pragma once
// Forward-backward (zero-phase) low-pass over a whole list, single stage or the
// four-stage cascade. Each pass warms up, so both ends of the result are NaN.
//
// Every call builds its own filter, so calls on different lists may run in
// parallel. QtConcurrent::run copies its arguments, which would filter a copy;
// hand worker tasks the pointer (or span) form, which always writes to the
// caller's storage:
//   QtConcurrent::run(qOverload<QList<double>*, double, double>(&zeroPhaseLowPass4InPlace),
//                     &list, sampleRate, cutoff);

#include <QList>
#include <span>

void zeroPhaseLowPass(const QList<double>& in, QList<double>& out, double sampleRate, double cutoffFrequency);
void zeroPhaseLowPassInPlace(QList<double>& data, double sampleRate, double cutoffFrequency);
void zeroPhaseLowPassInPlace(QList<double>* data, double sampleRate, double cutoffFrequency);
void zeroPhaseLowPassInPlace(std::span<double> data, double sampleRate, double cutoffFrequency);

void zeroPhaseLowPass4(const QList<double>& in, QList<double>& out, double sampleRate, double cutoffFrequency);
void zeroPhaseLowPass4InPlace(QList<double>& data, double sampleRate, double cutoffFrequency);
void zeroPhaseLowPass4InPlace(QList<double>* data, double sampleRate, double cutoffFrequency);
void zeroPhaseLowPass4InPlace(std::span<double> data, double sampleRate, double cutoffFrequency);
