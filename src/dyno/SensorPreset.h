#pragma once
// The inputs of the temperature-sensor wizard in SI units: three temperature
// (K) and resistance (Ω) pairs and the pull-up resistance (Ω).

struct SensorPreset
{
    double temperature1 = 0;
    double resistance1 = 0;
    double temperature2 = 0;
    double resistance2 = 0;
    double temperature3 = 0;
    double resistance3 = 0;
    double pullupResistance = 0;
};
