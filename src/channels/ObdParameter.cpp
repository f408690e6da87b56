/*
 * Turns a constant list of PID rows into a lookup table and builds channel names from its entries.
 * The rows hold only plain constants; the first call of obdParameters converts them to
 * ObdParameter objects, which live in a function-local static. obdParameterForPid goes through
 * that same call, so either function may come first. The two naming functions work on a single
 * entry and never touch the table, but the key also depends on the symbol list in Units.
 */
#include "channels/ObdParameter.h"

#include "lib/Units.h"

#include <QStringList>

#include <array>
#include <memory>

namespace {

// Compile-time form of an entry, kept free of QString so that the whole list can be constexpr. The
// array size is written out beside the rows: if it were larger than their number, the zeroed rows
// left at the end would create an entry for PID 0.
struct ObdParameterRow
{
    // Used directly as an index into both containers of the table, so it must stay below
    // ObdParameterTableSize and be unique. A second row with the same PID would replace the entry
    // of the first.
    int pid;
    Quantity quantity;
    // UTF-16, because some texts hold characters outside ASCII, such as the dash in PID 79.
    const char16_t* description;
};

// Rising PID order; the oxygen-sensor series 36..43 and 52..59 share their descriptions.
constexpr std::array<ObdParameterRow, 106> obdParameterRows{{
    {1, QuantityBitfield, u"Monitor status since DTCs cleared"},
    {2, QuantityUnitless, u"Freeze DTC"},
    {3, QuantityBitfield, u"Fuel system status"},
    {4, QuantityFraction, u"Calculated engine load"},
    {5, QuantityTemperature, u"Engine coolant temperature"},
    {6, QuantityFraction, u"Short term fuel trim - Bank 1"},
    {7, QuantityFraction, u"Long term fuel trim - Bank 1"},
    {8, QuantityFraction, u"Short term fuel trim - Bank 2"},
    {9, QuantityFraction, u"Long term fuel trim - Bank 2"},
    {10, QuantityPressure, u"Fuel pressure (gauge)"},
    {11, QuantityPressure, u"Intake manifold absolute pressure"},
    {12, QuantityRotationalSpeed, u"Engine speed"},
    {13, QuantitySpeed, u"Vehicle speed"},
    {14, QuantityTimingAngle, u"Timing advance"},
    {15, QuantityTemperature, u"Intake air temperature"},
    {16, QuantityMassFlow, u"Mass air flow rate"},
    {17, QuantityFraction, u"Throttle position"},
    {18, QuantityBitfield, u"Commanded secondary air status"},
    {19, QuantityBitfield, u"Oxygen sensors present (in 2 banks)"},
    {20, QuantityVoltage, u"Oxygen Sensor 1 Voltage"},
    {21, QuantityVoltage, u"Oxygen Sensor 2 Voltage"},
    {22, QuantityVoltage, u"Oxygen Sensor 3 Voltage"},
    {23, QuantityVoltage, u"Oxygen Sensor 4 Voltage"},
    {24, QuantityVoltage, u"Oxygen Sensor 5 Voltage"},
    {25, QuantityVoltage, u"Oxygen Sensor 6 Voltage"},
    {26, QuantityVoltage, u"Oxygen Sensor 7 Voltage"},
    {27, QuantityVoltage, u"Oxygen Sensor 8 Voltage"},
    {28, QuantityEnumerated, u"OBD standards this vehicle conforms to"},
    {29, QuantityBitfield, u"Oxygen sensors present (in 4 banks)"},
    {30, QuantityBitfield, u"Auxiliary input status"},
    {31, QuantityTime, u"Run time since engine start"},
    {33, QuantityDistance, u"Distance traveled with malfunction indicator"},
    {34, QuantityPressure, u"Fuel Rail Pressure (relative to manifold)"},
    {35, QuantityPressure, u"Fuel Rail Gauge Pressure (diesel, or DI)"},
    {36, QuantityAirFuelRatio, u"Oxygen Sensor 1 Air-Fuel Ratio"},
    {37, QuantityAirFuelRatio, u"Oxygen Sensor 2 Air-Fuel Ratio"},
    {38, QuantityAirFuelRatio, u"Oxygen Sensor 3 Air-Fuel Ratio"},
    {39, QuantityAirFuelRatio, u"Oxygen Sensor 4 Air-Fuel Ratio"},
    {40, QuantityAirFuelRatio, u"Oxygen Sensor 5 Air-Fuel Ratio"},
    {41, QuantityAirFuelRatio, u"Oxygen Sensor 6 Air-Fuel Ratio"},
    {42, QuantityAirFuelRatio, u"Oxygen Sensor 7 Air-Fuel Ratio"},
    {43, QuantityAirFuelRatio, u"Oxygen Sensor 8 Air-Fuel Ratio"},
    {44, QuantityFraction, u"Commanded EGR"},
    {45, QuantityFraction, u"EGR Error"},
    {46, QuantityFraction, u"Commanded evaporative purge"},
    {47, QuantityFraction, u"Fuel Tank Level Input"},
    {48, QuantityInteger, u"Warm-ups since codes cleared"},
    {49, QuantityDistance, u"Distance traveled since codes cleared"},
    {50, QuantityPressure, u"Evap. System Vapor Pressure"},
    {51, QuantityPressure, u"Absolute Barometric Pressure"},
    {52, QuantityAirFuelRatio, u"Oxygen Sensor 1 Air-Fuel Ratio"},
    {53, QuantityAirFuelRatio, u"Oxygen Sensor 2 Air-Fuel Ratio"},
    {54, QuantityAirFuelRatio, u"Oxygen Sensor 3 Air-Fuel Ratio"},
    {55, QuantityAirFuelRatio, u"Oxygen Sensor 4 Air-Fuel Ratio"},
    {56, QuantityAirFuelRatio, u"Oxygen Sensor 5 Air-Fuel Ratio"},
    {57, QuantityAirFuelRatio, u"Oxygen Sensor 6 Air-Fuel Ratio"},
    {58, QuantityAirFuelRatio, u"Oxygen Sensor 7 Air-Fuel Ratio"},
    {59, QuantityAirFuelRatio, u"Oxygen Sensor 8 Air-Fuel Ratio"},
    {60, QuantityTemperature, u"Catalyst Temperature: Bank 1, Sensor 1"},
    {61, QuantityTemperature, u"Catalyst Temperature: Bank 2, Sensor 1"},
    {62, QuantityTemperature, u"Catalyst Temperature: Bank 1, Sensor 2"},
    {63, QuantityTemperature, u"Catalyst Temperature: Bank 2, Sensor 2"},
    {65, QuantityBitfield, u"Monitor status this drive cycle"},
    {66, QuantityVoltage, u"Control module voltage"},
    {67, QuantityFraction, u"Absolute load value"},
    {68, QuantityAirFuelRatio, u"Commanded Air-Fuel Ratio"},
    {69, QuantityFraction, u"Relative throttle position"},
    {70, QuantityTemperature, u"Ambient air temperature"},
    {71, QuantityFraction, u"Absolute throttle position B"},
    {72, QuantityFraction, u"Absolute throttle position C"},
    {73, QuantityFraction, u"Accelerator pedal position D"},
    {74, QuantityFraction, u"Accelerator pedal position E"},
    {75, QuantityFraction, u"Accelerator pedal position F"},
    {76, QuantityFraction, u"Commanded throttle actuator"},
    {77, QuantityTime, u"Time run with MIL on"},
    {78, QuantityTime, u"Time since trouble codes cleared"},
    {79, QuantityFraction, u"Maximum value for Fuel–Air ratio"},
    {80, QuantityMassFlow, u"Maximum value for mass air flow sensor"},
    {81, QuantityEnumerated, u"Fuel Type"},
    {82, QuantityFraction, u"Ethanol fuel content"},
    {83, QuantityPressure, u"Absolute Evap system Vapor Pressure"},
    {84, QuantityPressure, u"Evap system vapor pressure"},
    {85, QuantityFraction, u"Short term secondary oxygen sensor trim bank 1"},
    {86, QuantityFraction, u"Long term secondary oxygen sensor trim bank 1"},
    {87, QuantityFraction, u"Short term secondary oxygen sensor trim bank 2"},
    {88, QuantityFraction, u"Long term secondary oxygen sensor trim bank 2"},
    {89, QuantityPressure, u"Fuel rail absolute pressure"},
    {90, QuantityFraction, u"Relative accelerator pedal position"},
    {91, QuantityFraction, u"Hybrid battery pack remaining life"},
    {92, QuantityTemperature, u"Engine oil temperature"},
    {93, QuantityTimingAngle, u"Fuel injection timing"},
    {94, QuantityVolumeFlow, u"Engine fuel rate"},
    {95, QuantityBitfield, u"Emission requirements to which vehicle is designed"},
    {97, QuantityFraction, u"Driver's demand engine - percent torque"},
    {98, QuantityFraction, u"Actual engine - percent torque"},
    {99, QuantityTorque, u"Engine reference torque"},
    {100, QuantityFraction, u"Engine percent torque data idle"},
    {127, QuantityTime, u"Precise engine run time"},
    {157, QuantityMassFlow, u"Engine Fuel Rate"},
    {158, QuantityMassFlow, u"Engine Exhaust Flow Rate"},
    {161, QuantityFraction, u"NOx Sensor Corrected Data"},
    {162, QuantityMass, u"Cylinder Fuel Rate Per Stroke"},
    {163, QuantityPressure, u"Evap System Vapor Pressure"},
    {164, QuantityInteger, u"Transmission Actual Gear"},
    {165, QuantityUnitless, u"Diesel Exhaust Fluid Dosing"},
    {166, QuantityDistance, u"Odometer"},
}};

// Pairs the owning slots with a list of plain pointers to the same objects, so callers get a
// simple read-only list while ownership stays here.
struct ObdParameterTable
{
    // Each object sits in its own heap allocation, so its address stays the same when the
    // unique_ptr is moved into the slot, and the pointers in byPid remain valid.
    std::array<std::unique_ptr<ObdParameter>, ObdParameterTableSize> entries;
    QList<const ObdParameter*> byPid;

    // Walks the rows once and puts each at the index of its PID. The row order therefore has no
    // effect on the result, and PIDs without a row, such as 32, 64 and 96, keep their null
    // pointer.
    ObdParameterTable()
    {
        // Gives the list its full length first; the indexed writes below need the slots to exist.
        byPid.fill(nullptr, ObdParameterTableSize);
        for (const ObdParameterRow& row : obdParameterRows) {
            auto entry = std::make_unique<ObdParameter>();
            // The cast loses nothing: the highest PID in the rows is 166, which fits in eight
            // bits.
            entry->pid = quint8(row.pid);
            entry->description = QString::fromUtf16(row.description);
            entry->quantity = row.quantity;
            // Must come before the move in the next statement, which leaves entry empty and get()
            // returning null.
            byPid[row.pid] = entry.get();
            entries[row.pid] = std::move(entry);
        }
    }
};

} // namespace

// The initialisation of the local static is thread-safe in C++, so concurrent first calls still
// build one table. The reference stays good for as long as the static lives, and callers need no
// copy.
const QList<const ObdParameter*>& obdParameters()
{
    // Made on first use so that no static construction order matters.
    static const ObdParameterTable table;
    return table.byPid;
}

// Two cases give null: a number outside the list, such as -1 or 255, is caught by the range check,
// while a gap such as 32 passes it and returns the null stored in its slot.
const ObdParameter* obdParameterForPid(int pid)
{
    const QList<const ObdParameter*>& table = obdParameters();
    if (pid < 0 || pid >= table.size())
        return nullptr;
    return table.at(pid);
}

// The quantity is part of the key, so giving a row another quantity can change the key of its
// channel, and data or settings stored under the old key would no longer match.
QString getObdChannelKey(const ObdParameter& parameter)
{
    const QStringList& symbols = Units::quantitySymbols();
    const int quantity = int(parameter.quantity);
    // The enum value indexes the symbol list. If the list is too short or still empty, the symbol
    // is left out and PID 12 yields "OBD_12_", ending in the underscore.
    const QString symbol = quantity >= 0 && quantity < symbols.size() ? symbols.at(quantity) : QString();
    // The symbol is inserted last, so a percent sign in it cannot be mistaken for a place marker
    // by a later arg call.
    return QStringLiteral("OBD_%1_%2").arg(int(parameter.pid)).arg(symbol);
}

// The number keeps names apart where descriptions repeat: PIDs 36 and 52 give "OBD 36 Oxygen
// Sensor 1 Air-Fuel Ratio" and "OBD 52 Oxygen Sensor 1 Air-Fuel Ratio".
QString getObdChannelDisplayName(const ObdParameter& parameter)
{
    return QStringLiteral("OBD %1 %2").arg(int(parameter.pid)).arg(parameter.description);
}
