#pragma once
// The columns of the loaded-runs table. 4..11 are the curve columns: a run has
// one curve per curve column, drawn in that cell's colour and line style.

enum class LoadedRunListField : int {
    Visible = 0,
    Bold,
    Flagged,
    Video,
    LeftInnerAxis,
    LeftOuterAxis,
    RightInnerAxis,
    RightOuterAxis,
    LossPower,
    WheelPower,
    EnginePower,
    EngineTorque,
    Created,
    LogLength,
    SelectionLength,
    SpeedSource,
    SpeedRatio,
    CorrectionValue,
    AmbientTemperature,
    AmbientPressure,
    AmbientHumidity,
    PeakRoadSpeed,
    PeakEngineSpeed,
    RunType,
    Setup,
    RunName,
    Comment,
    RunObject
};

inline constexpr int LoadedRunListFieldCount = 28;
