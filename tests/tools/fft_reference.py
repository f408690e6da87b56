#!/usr/bin/env python3
"""Reference amplitude spectrum: reads one sample per line (nan allowed), removes
the mean of the finite samples and divides by their count, sets the others to
0, pads with zeros to the next power of two and prints |rfft| one per line."""
import sys

import numpy as np

x = np.loadtxt(sys.argv[1], ndmin=1)
finite = np.isfinite(x)
count = int(finite.sum())
y = np.where(finite, (x - x[finite].mean()) / max(count, 1), 0.0)
n = 1
while n < len(y):
    n *= 2
padded = np.zeros(n)
padded[: len(y)] = y
for a in np.abs(np.fft.rfft(padded)):
    print(repr(float(a)))
