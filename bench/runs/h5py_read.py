#!/usr/bin/python3
"""Times h5py reading what a run load reads: every "/frames" dataset whole into
numpy, plus the value datasets of "/setup", "/projectInfo" and "/runInfo".

The arrays are kept until the file is read whole, as a run load keeps its frames.
Usage: h5py_read.py RUNFILE [REPEATS].
Prints "H5PY <best wall seconds> <best CPU seconds> <frame bytes>".
Exit code 3 when h5py is missing.
"""
import sys
import time

try:
    import h5py
    import numpy as np  # noqa: F401  (h5py returns numpy arrays)
except ImportError:
    sys.exit(3)


def read_once(path):
    frame_bytes = 0
    kept = []
    with h5py.File(path, "r") as f:
        f["logVersion"][()]
        for group in ("setup", "projectInfo", "runInfo"):
            if group in f:
                for name in f[group]:
                    f[group][name][()]
        frames = f["frames"]
        for name in frames:
            ds = frames[name]
            data = ds[()]
            ds.attrs.get("samplingType")
            ds.attrs.get("samplingFrequency")
            frame_bytes += data.nbytes
            kept.append(data)
    return frame_bytes


def main():
    path = sys.argv[1]
    repeats = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    best = None
    best_cpu = None
    frame_bytes = 0
    for _ in range(repeats):
        start = time.perf_counter()
        start_cpu = time.process_time()
        frame_bytes = read_once(path)
        elapsed = time.perf_counter() - start
        cpu = time.process_time() - start_cpu
        best = elapsed if best is None else min(best, elapsed)
        best_cpu = cpu if best_cpu is None else min(best_cpu, cpu)
    print("H5PY %.6f %.6f %d" % (best, best_cpu, frame_bytes))


if __name__ == "__main__":
    main()
