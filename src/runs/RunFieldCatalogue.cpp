/*
 * Holds two constant tables that give each run and project field its key, storage kind, declared
 * text length, quantity number and flags, and answers lookups from id to entry and from key to id.
 * A field id is simply the position of its row, so the rows must follow the order of the
 * enumerations in the header. runField() and projectField() check the range and return null
 * outside it, and the key getters build on them. Key lookups scan a table from the start. Nothing
 * here changes at run time, so a returned entry pointer stays valid as long as the program runs.
 */
#include "runs/RunFieldCatalogue.h"

namespace {

using T = SQLiteDataType;
// Short names keep the rows readable. The flags are separate bits and combine with a bitwise or: U
// | F is 2 | 4 = 6.
constexpr int I = TableFieldFlag_Internal;
constexpr int U = TableFieldFlag_UserField;
constexpr int F = TableFieldFlag_FixedVisibility;

// Row n describes the field with id n: "runLength" is row 7 and RunField_runLength is 7. A new
// field needs its row and its enumerator at the same place. Too many rows fail to compile, but one
// too few compiles and leaves a last entry whose key is null.
const FieldCatalogueEntry_t runFields[RunField_COUNT] = {
    {"id", T::Int, 0, 35, I},
    {"projectId", T::Int, 0, 35, I},
    {"filename", T::Varchar, 1024, 0, I},
    {"favourite", T::Flag, 0, 0, U},
    {"creationTimestamp", T::Timestamp, 0, 0, 0},
    {"modificationTimestamp", T::Timestamp, 0, 0, 0},
    {"lastAccessTimestamp", T::Timestamp, 0, 0, 0},
    {"runLength", T::Real, 0, 1, 0},
    {"engineSpeedSource", T::Enum, 0, 0, 0},
    {"engineSpeedRatio", T::Real, 0, 0, 0},
    {"enginePowerCorrectionStandard", T::Enum, 0, 0, 0},
    {"enginePowerCorrectionValue", T::Real, 0, 10, 0},
    {"ambientTemperature", T::Real, 0, 9, 0},
    {"ambientPressure", T::Real, 0, 5, 0},
    {"ambientHumidity", T::Real, 0, 10, 0},
    {"measuredEnginePower", T::Real, 0, 3, 0},
    {"measuredEnginePowerRPM", T::Real, 0, 11, 0},
    {"measuredEngineTorque", T::Real, 0, 4, 0},
    {"measuredEngineTorqueRPM", T::Real, 0, 11, 0},
    {"measuredWheelPower", T::Real, 0, 3, 0},
    {"measuredWheelPowerRPM", T::Real, 0, 11, 0},
    {"peakRoadSpeed", T::Real, 0, 2, 0},
    {"peakEngineSpeed", T::Real, 0, 11, 0},
    {"comment", T::Varchar, 2000, 0, U},
    {"selectionStart", T::Real, 0, 1, I},
    {"selectionEnd", T::Real, 0, 1, I},
    {"createdWithSoftwareVersion", T::Varchar, 100, 0, 0},
    {"peakLossPower", T::Real, 0, 3, 0},
    {"peakLossPowerRPM", T::Real, 0, 11, 0},
    {"name", T::Varchar, 100, 0, U},
    {"type", T::Enum, 0, 0, 0},
    {"deviceCode", T::Enum, 0, 0, 0},
    {"distance", T::Real, 0, 15, 0},
    {"selectionLength", T::Real, 0, 1, 0},
    {"setup", T::Varchar, 100, 0, 0},
};

// The same rule of position holds here. Some keys occur in both tables under different ids, so an
// id has a meaning only together with its table: "measuredEnginePower" is 15 for a run and 39 for
// a project.
const FieldCatalogueEntry_t projectFields[ProjectField_COUNT] = {
    {"id", T::Int, 0, 35, I},
    {"favourite", T::Flag, 0, 0, U},
    {"creationTimestamp", T::Timestamp, 0, 0, 0},
    {"lastRunTimestamp", T::Timestamp, 0, 0, 0},
    {"lastAccessTimestamp", T::Timestamp, 0, 0, 0},
    {"customerName", T::Varchar, 100, 0, U},
    {"runCount", T::Int, 0, 35, 0},
    {"vehicleId", T::Varchar, 100, 0, U | F},
    {"projectName", T::Varchar, 100, 0, U},
    {"vehicleType", T::Enum, 0, 0, U},
    {"brand", T::Varchar, 100, 0, U},
    {"model", T::Varchar, 100, 0, U},
    {"series", T::Varchar, 100, 0, U},
    {"productionYear", T::Int, 0, 35, U},
    {"mass", T::Real, 0, 22, U},
    {"frontalArea", T::Real, 0, 16, U},
    {"Cx", T::Real, 0, 0, U},
    {"driveWheels", T::Enum, 0, 0, U},
    {"wheelbase", T::Real, 0, 15, U},
    {"frontTrack", T::Real, 0, 15, U},
    {"rearTrack", T::Real, 0, 15, U},
    {"engineCode", T::Varchar, 100, 0, U},
    {"engineFuelType", T::Enum, 0, 0, U},
    {"engineBoostType", T::Enum, 0, 0, U},
    {"engineConfiguration", T::Enum, 0, 0, U},
    {"displacement", T::Real, 0, 20, U},
    {"cylinderCount", T::Int, 0, 35, U},
    {"valveCount", T::Int, 0, 35, U},
    {"compressionRatio", T::Real, 0, 0, U},
    {"cylinderBore", T::Real, 0, 15, U},
    {"pistonStroke", T::Real, 0, 15, U},
    {"gearboxType", T::Enum, 0, 0, U},
    {"gearCount", T::Int, 0, 35, U},
    {"engineInertia", T::Real, 0, 24, U},
    {"drivetrainInertia", T::Real, 0, 24, U},
    {"stockEnginePower", T::Real, 0, 3, U},
    {"stockEnginePowerRPM", T::Real, 0, 11, U},
    {"stockEngineTorque", T::Real, 0, 4, U},
    {"stockEngineTorqueRPM", T::Real, 0, 11, U},
    {"measuredEnginePower", T::Real, 0, 3, 0},
    {"measuredEnginePowerRPM", T::Real, 0, 11, 0},
    {"measuredEngineTorque", T::Real, 0, 4, 0},
    {"measuredEngineTorqueRPM", T::Real, 0, 11, 0},
    {"measuredWheelPower", T::Real, 0, 3, 0},
    {"measuredWheelPowerRPM", T::Real, 0, 11, 0},
    {"peakRoadSpeed", T::Real, 0, 2, 0},
    {"peakEngineSpeed", T::Real, 0, 11, 0},
    {"description", T::Varchar, 2000, 0, U},
    {"lossFromLoadFactor", T::Real, 0, 10, U},
    {"engineEfficiency", T::Real, 0, 10, U},
    {"engineCorrectionFactor", T::Real, 0, 0, U},
    {"obdPidGroups", T::Varchar, 0, 0, I},
    {"engineCycle", T::Enum, 0, 0, U},
    {"wheelDiameter", T::Real, 0, 15, U},
    {"runDistance", T::Real, 0, 15, 0},
    {"customerEmail", T::Varchar, 100, 0, U},
    {"trim", T::Varchar, 100, 0, U},
    {"ignoreCoastdownErrors", T::Flag, 0, 0, U},
};

// Returns the position of the first row whose key matches, upper and lower case told apart;
// "favourite" gives 3 in the run table and 1 in the project table.
int idByKey(const FieldCatalogueEntry_t* fields, int count, const QString& key)
{
    if (key.isEmpty())
        return -1;
    for (int i = 0; i < count; ++i)
        if (key == QLatin1String(fields[i].key))
            return i;
    return -1;
}

} // namespace

const FieldCatalogueEntry_t* RunFieldCatalogue::runField(int fieldId)
{
    // The count itself is already out of range: with 35 run fields the last valid id is 34.
    return fieldId >= 0 && fieldId < RunField_COUNT ? &runFields[fieldId] : nullptr;
}

const FieldCatalogueEntry_t* RunFieldCatalogue::projectField(int fieldId)
{
    return fieldId >= 0 && fieldId < ProjectField_COUNT ? &projectFields[fieldId] : nullptr;
}

QString RunFieldCatalogue::runFieldKey(int fieldId)
{
    const FieldCatalogueEntry_t* f = runField(fieldId);
    // An id outside the table arrives here as null and must not be dereferenced.
    return f ? QString::fromLatin1(f->key) : QString();
}

QString RunFieldCatalogue::projectFieldKey(int fieldId)
{
    const FieldCatalogueEntry_t* f = projectField(fieldId);
    return f ? QString::fromLatin1(f->key) : QString();
}

int RunFieldCatalogue::runFieldIdByKey(const QString& key)
{
    return idByKey(runFields, RunField_COUNT, key);
}

int RunFieldCatalogue::projectFieldIdByKey(const QString& key)
{
    return idByKey(projectFields, ProjectField_COUNT, key);
}
