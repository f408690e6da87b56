#pragma once
// For a benchmark's main: the process objects of the subsystems up to the runs,
// created on construction and destroyed, the newest first, when this goes.

class BenchProcessObjects
{
public:
    BenchProcessObjects();
    ~BenchProcessObjects();
    BenchProcessObjects(const BenchProcessObjects&) = delete;
    BenchProcessObjects& operator=(const BenchProcessObjects&) = delete;

    // Units, the settings store and the built-in channels of device code 1.
    static void initChannels();
};
