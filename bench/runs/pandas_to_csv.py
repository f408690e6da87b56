#!/usr/bin/env python3
"""Times pandas' DataFrame.to_csv on the columns the CSV export benchmark wrote.

usage: pandas_to_csv.py RAW NAMES ROWS COLUMNS OUT
RAW holds ROWS x COLUMNS doubles row by row, NAMES one column name a line.
Prints "<seconds> <bytes written>".
"""
import csv
import os
import sys
import time

import numpy as np
import pandas as pd


def main():
    raw, names_path, rows, columns, out = sys.argv[1:6]
    rows, columns = int(rows), int(columns)
    values = np.fromfile(raw, dtype=np.float64).reshape(rows, columns)
    with open(names_path, encoding="utf-8") as f:
        names = [line.rstrip("\n") for line in f][:columns]
    frame = pd.DataFrame(values, columns=names)
    start = time.perf_counter()
    frame.to_csv(out, quoting=csv.QUOTE_ALL, lineterminator="\r\n", float_format="%.5g", index=False)
    seconds = time.perf_counter() - start
    print(f"{seconds:.6f} {os.path.getsize(out)}")


if __name__ == "__main__":
    main()
