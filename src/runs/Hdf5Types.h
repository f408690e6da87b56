#pragma once
// The HDF5 identifier and size types, for headers that pass them on without
// calling the library (its header redeclares them identically).

#include <cstdint>

using hid_t = int64_t;
using hsize_t = unsigned long long;
using herr_t = int;
