#!/usr/bin/env python3
"""Reference for bench_tools_fft_dialog: reads the raw samples (float64, native
order), removes the mean of the finite ones, divides by their count, pads with
zeros to the next power of two and times abs(numpy.fft.rfft(...)); prints the
median of the repeats in milliseconds."""
import sys
import time

import numpy as np

x = np.fromfile(sys.argv[1], dtype=np.float64)
repeat = int(sys.argv[2]) if len(sys.argv) > 2 else 5
times = []
for _ in range(repeat):
    start = time.perf_counter()
    finite = np.isfinite(x)
    y = np.where(finite, (x - x[finite].mean()) / finite.sum(), 0.0)
    n = 1 << max(0, int(len(y) - 1).bit_length())
    padded = np.zeros(n)
    padded[: len(y)] = y
    a = np.abs(np.fft.rfft(padded))
    times.append((time.perf_counter() - start) * 1000.0)
times.sort()
print("%.3f %d" % (times[len(times) // 2], len(a)))
