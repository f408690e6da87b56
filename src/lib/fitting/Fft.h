#pragma once

#include <QVector>

// One-sided amplitude spectrum of an evenly sampled block.
// The block is padded with zeros to N, the smallest power of two not below its
// length, and on return holds the N real parts of the transform. With removeMean
// every sample becomes (x - mean) / k, mean and k taken over the finite samples;
// NaN samples then count as 0. No window and no scaling are applied: amplitudes
// are |X[i]| and frequencies i * sampleRate / N for i = 0 .. N/2.
// An empty block gives empty outputs. Reentrant.
void computeFft(QVector<double>* data, QVector<double>* frequencies, QVector<double>* amplitudes, double sampleRate,
                bool removeMean);

// Number of spectrum values computeFft yields for n samples (N/2 + 1; 0 for n < 1).
int fftBinCount(int n);
