#!/usr/bin/python3
"""Writes a small run file with h5py, independently of the program's own code.

Usage: make_h5py_runfile.py [--recalc] [--all-instances] [--broken-frames=KIND] OUTPUT.h5
(exit code 3 when h5py is missing)

--recalc adds what a recalculation reads: load-cell frames, ambient air of
25 degC / 99 kPa / 40 %, the frequency-input and load-cell settings of every
instance and the device code.
--all-instances stores frequency-input, analog-input and analog-output settings
for every instance their pages can hold (6, 12 and 4), except "ain_10_name".
--broken-frames=type stores "ain" as plain doubles (not convertible to its
records); --broken-frames=space gives "ain" 2^31 records and no stored data.
"""
import sys

try:
    import h5py
    import numpy as np
except ImportError:
    sys.exit(3)


def text(group, name, value):
    data = np.frombuffer(value.encode("utf-8"), dtype=np.uint8).reshape(-1, 1)
    group.create_dataset(name, data=data, dtype=np.uint8)


def scalar(group, name, value, dtype):
    group.create_dataset(name, data=np.array([[value]], dtype=dtype))


def frames(group, name, records, sampling_type, frequency):
    ds = group.create_dataset(name, data=records)
    ds.attrs.create("samplingType", np.uint32(sampling_type), dtype=np.uint32)
    ds.attrs.create("samplingFrequency", np.uint32(frequency), dtype=np.uint32)


def recalc_settings(setup, run):
    scalar(run, "deviceCode", 1, np.int32)
    for i in range(6):
        p = "freqInput_%d_" % i
        scalar(setup, p + "enabled", 2, np.int32)
        scalar(setup, p + "mode", 0, np.int32)
        scalar(setup, p + "sensor", 0, np.int32)
        scalar(setup, p + "filter", 50.0, np.float64)
        scalar(setup, p + "spikeFilter", 0, np.int32)
        scalar(setup, p + "signalsPerRotation", 60, np.int32)
        scalar(setup, p + "multiplier", 1.0, np.float64)
        scalar(setup, p + "diffFilter", 10.0, np.float64)
    for c in range(4):
        p = "loadCell_%d_" % c
        scalar(setup, p + "roller", c // 2 + 1, np.int32)
        scalar(setup, p + "filter", 5.0, np.float64)
        scalar(setup, p + "direction", 0, np.int32)
        scalar(setup, p + "a", 2.0 if c == 0 else 0.0, np.float64)
        scalar(setup, p + "b", 1.0 if c == 0 else 0.0, np.float64)


def all_instance_settings(setup):
    for i in range(6):
        text(setup, "freqInput_%d_sensorName" % i, "Sensor %d" % i)
        scalar(setup, "freqInput_%d_signalsPerRotation" % i, 60 + i, np.int32)
    for i in range(12):
        scalar(setup, "ain_%d_enabled" % i, 2, np.int32)
        if i != 10:
            text(setup, "ain_%d_name" % i, "AIN %d" % i)
    for i in range(4):
        scalar(setup, "analogOutput_%d_rangeMax" % i, 5.0 + i, np.float64)


def main(path, recalc=False, all_instances=False, broken_frames=None):
    with h5py.File(path, "w") as f:
        text(f, "logVersion", "varnix_1")
        run = f.create_group("runInfo")
        text(run, "comment", "h5py Überlauf")
        text(run, "createdWithSoftwareVersion", "5.1.0")
        scalar(run, "creationTimestamp", 1600000000123, np.int64)
        scalar(run, "runLength", 61.5, np.float64)
        scalar(run, "type", 4, np.int32)
        project = f.create_group("projectInfo")
        scalar(project, "mass", 1325.0, np.float64)
        setup = f.create_group("setup")
        scalar(setup, "freqInputClockFrequency", 16e6, np.float64)
        setup.create_dataset("freqInput_0_sensorCharacteristic",
                             data=np.array([[0.0, 0.0], [1000.0, 2.0]]))
        if recalc:
            recalc_settings(setup, run)
        if all_instances:
            all_instance_settings(setup)
        files = f.create_group("files")
        text(files, "functionsSetup", "<functions/>")
        markers = f.create_group("markers")
        markers.create_dataset("times", data=np.array([[1.0], [2.0]]))
        text(markers, "channels", "roller_0_speed;F_x%3By")

        fr = f.create_group("frames")
        freq_t = np.dtype([("data", "<u4", (1,))])
        for name in ("freq_1", "freq_2", "freq_3"):
            rec = np.zeros(100, dtype=freq_t)
            rec["data"][:, 0] = np.arange(100, dtype=np.uint32) * 7
            frames(fr, name, rec, 0, 1000)
        ain_t = np.dtype([("data", "<u2", (6,))])
        rec = np.zeros(10, dtype=ain_t)
        rec["data"] = np.arange(10)[:, None] * 10 + np.arange(6)[None, :]
        if broken_frames == "type":
            frames(fr, "ain", np.arange(10, dtype=np.float64), 1, 500)
        elif broken_frames == "space":
            ds = fr.create_dataset("ain", shape=(2 ** 31,), dtype=ain_t)
            ds.attrs.create("samplingType", np.uint32(1), dtype=np.uint32)
        else:
            frames(fr, "ain", rec, 1, 500)
        hp_t = np.dtype([("data", "<i2", (8,))])
        frames(fr, "hpAin", np.zeros(3, dtype=hp_t), 1, 10)
        amb_t = np.dtype({"names": ["data", "timestamp"], "formats": [("<f8", (3,)), "<u4"],
                          "offsets": [0, 24], "itemsize": 28})
        rec = np.zeros(2, dtype=amb_t)
        rec["data"][:, 0] = [293.0, 294.0]
        rec["timestamp"] = [0, 1000]
        if recalc:
            rec["data"] = [[99000.0, 25.0, 40.0], [99000.0, 25.0, 40.0]]
            rec["timestamp"] = [0, 62000]
        frames(fr, "ambient", rec, 2, 0)
        if recalc:
            lc_t = np.dtype([("data", "<f4", (4,))])
            rec = np.zeros(int(61.5 * 500), dtype=lc_t)
            rec["data"][:, 0] = 10.0
            frames(fr, "loadCellV2", rec, 1, 500)
        # Naturally aligned (16-byte) records: read by member name.
        obd_t = np.dtype([("value", "<f8"), ("pid", "u1"), ("timestamp", "<u4")], align=True)
        rec = np.zeros(4, dtype=obd_t)
        rec["value"] = np.arange(4) + 0.5
        rec["pid"] = np.arange(4) + 10
        rec["timestamp"] = np.arange(4) * 1000 + np.arange(4)
        frames(fr, "obd", rec, 2, 0)
        ch_t = np.dtype({"names": ["value", "id", "timestamp"], "formats": ["<f8", "<u2", "<u4"],
                         "offsets": [0, 8, 10], "itemsize": 14})
        rec = np.zeros(3, dtype=ch_t)
        rec["value"] = [1.0, 2.0, 3.0]
        rec["id"] = [256, 257, 258]
        rec["timestamp"] = [0, 1000, 2000]
        frames(fr, "channel", rec, 2, 0)


if __name__ == "__main__":
    args = sys.argv[1:]
    recalc = "--recalc" in args
    all_instances = "--all-instances" in args
    broken = [a.split("=", 1)[1] for a in args if a.startswith("--broken-frames=")]
    args = [a for a in args if not a.startswith("--")]
    if len(args) != 1 or any(b not in ("type", "space") for b in broken):
        sys.stderr.write(__doc__)
        sys.exit(2)
    main(args[0], recalc, all_instances, broken[0] if broken else None)
