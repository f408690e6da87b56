#pragma once
// The number of a dyno setting, 0 to 178; code everywhere reads a setting by it.

using DynoSettingId = int;

inline constexpr int DynoSettingCount = 179;
