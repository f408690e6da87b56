#!/usr/bin/env python3
# Prints one dataset of a run file: text (a column of UTF-8 bytes) as text,
# a number with repr. Exit code 3 when h5py is missing.
import sys

try:
    import h5py
except ImportError:
    sys.exit(3)

with h5py.File(sys.argv[1], "r") as f:
    data = f[sys.argv[2]][()]
    if data.dtype.kind == "u" and data.dtype.itemsize == 1:
        sys.stdout.write(bytes(data.flatten()).decode("utf-8"))
    else:
        sys.stdout.write(repr(data.flatten()[0].item()))
