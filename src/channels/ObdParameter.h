#pragma once

#include "lib/Quantity.h"

#include <QList>
#include <QString>
#include <QtGlobal>

// One standard OBD parameter (service 01 PID): what its recorded values are called and measured in.
struct ObdParameter
{
    quint8 pid = 0;
    QString description;
    Quantity quantity = QuantityUnitless;
};

// Number of slots of the table: PIDs 0 to 254.
constexpr int ObdParameterTableSize = 255;

// The table indexed by PID, null where the PID has no entry. Built on first use and
// read-only afterwards; it owns its entries until process exit.
const QList<const ObdParameter*>& obdParameters();

// The entry of the PID, or null when the PID is outside the table or has no entry.
const ObdParameter* obdParameterForPid(int pid);

// "OBD_<pid>_<quantity symbol>"; needs Units::init for the symbol.
QString getObdChannelKey(const ObdParameter& parameter);
// "OBD <pid> <description>".
QString getObdChannelDisplayName(const ObdParameter& parameter);
