#pragma once
// One named engine value that other channel kinds can feed; the registry keeps
// one live channel "VP_" + key per parameter.

#include <QString>

struct VehicleParameter
{
    QString key;
    QString displayName;
    int quantity = 0;
};
