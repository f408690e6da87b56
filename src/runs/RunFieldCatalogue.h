#pragma once
// Ids, keys and storage kinds of the run and project fields. The run database
// (projects subsystem) declares its tables from these same lists; the run file
// keeps one "/runInfo" and one "/projectInfo" dataset per field, named by the
// key and encoded by the data type.

#include <QString>

// Kind of a field; decides its SQL column type and its run-file encoding.
enum class SQLiteDataType : int {
    Flag = 1,
    Int = 2,
    Enum = 3,
    Timestamp = 4, // milliseconds since the epoch, 64-bit
    Real = 5,
    Varchar = 6,
};

// Bits of a field's flags.
enum TableFieldFlag : int {
    TableFieldFlag_None = 0,
    TableFieldFlag_Internal = 1,
    TableFieldFlag_UserField = 2,
    TableFieldFlag_FixedVisibility = 4,
    TableFieldFlag_RuntimeVisibility = 8,
};

// The 35 run fields; a run's run-information list is indexed by them.
enum RunListFieldId : int {
    RunField_id = 0,
    RunField_projectId,
    RunField_filename,
    RunField_favourite,
    RunField_creationTimestamp,
    RunField_modificationTimestamp,
    RunField_lastAccessTimestamp,
    RunField_runLength,
    RunField_engineSpeedSource,
    RunField_engineSpeedRatio,
    RunField_enginePowerCorrectionStandard,
    RunField_enginePowerCorrectionValue,
    RunField_ambientTemperature,
    RunField_ambientPressure,
    RunField_ambientHumidity,
    RunField_measuredEnginePower,
    RunField_measuredEnginePowerRPM,
    RunField_measuredEngineTorque,
    RunField_measuredEngineTorqueRPM,
    RunField_measuredWheelPower,
    RunField_measuredWheelPowerRPM,
    RunField_peakRoadSpeed,
    RunField_peakEngineSpeed,
    RunField_comment,
    RunField_selectionStart,
    RunField_selectionEnd,
    RunField_createdWithSoftwareVersion,
    RunField_peakLossPower,
    RunField_peakLossPowerRPM,
    RunField_name,
    RunField_type,
    RunField_deviceCode,
    RunField_distance,
    RunField_selectionLength,
    RunField_setup,
    RunField_COUNT // 35
};

// The 58 project fields; a run's project-information list is indexed by them.
enum ProjectListFieldId : int {
    ProjectField_id = 0,
    ProjectField_favourite,
    ProjectField_creationTimestamp,
    ProjectField_lastRunTimestamp,
    ProjectField_lastAccessTimestamp,
    ProjectField_customerName,
    ProjectField_runCount,
    ProjectField_vehicleId,
    ProjectField_projectName,
    ProjectField_vehicleType,
    ProjectField_brand,
    ProjectField_model,
    ProjectField_series,
    ProjectField_productionYear,
    ProjectField_mass,
    ProjectField_frontalArea,
    ProjectField_Cx,
    ProjectField_driveWheels,
    ProjectField_wheelbase,
    ProjectField_frontTrack,
    ProjectField_rearTrack,
    ProjectField_engineCode,
    ProjectField_engineFuelType,
    ProjectField_engineBoostType,
    ProjectField_engineConfiguration,
    ProjectField_displacement,
    ProjectField_cylinderCount,
    ProjectField_valveCount,
    ProjectField_compressionRatio,
    ProjectField_cylinderBore,
    ProjectField_pistonStroke,
    ProjectField_gearboxType,
    ProjectField_gearCount,
    ProjectField_engineInertia,
    ProjectField_drivetrainInertia,
    ProjectField_stockEnginePower,
    ProjectField_stockEnginePowerRPM,
    ProjectField_stockEngineTorque,
    ProjectField_stockEngineTorqueRPM,
    ProjectField_measuredEnginePower,
    ProjectField_measuredEnginePowerRPM,
    ProjectField_measuredEngineTorque,
    ProjectField_measuredEngineTorqueRPM,
    ProjectField_measuredWheelPower,
    ProjectField_measuredWheelPowerRPM,
    ProjectField_peakRoadSpeed,
    ProjectField_peakEngineSpeed,
    ProjectField_description,
    ProjectField_lossFromLoadFactor,
    ProjectField_engineEfficiency,
    ProjectField_engineCorrectionFactor,
    ProjectField_obdPidGroups,
    ProjectField_engineCycle,
    ProjectField_wheelDiameter,
    ProjectField_runDistance,
    ProjectField_customerEmail,
    ProjectField_trim,
    ProjectField_ignoreCoastdownErrors,
    ProjectField_COUNT // 58
};

// What the run file and the table declaration share of one field: key, kind,
// declared text length (0 for other kinds), quantity number and flags. Titles,
// descriptions, units and enumeration labels stay with the table models.
struct FieldCatalogueEntry_t
{
    const char* key;
    SQLiteDataType dataType;
    int length;
    int quantity;
    int flags;
};

class RunFieldCatalogue
{
public:
    static int runFieldCount() { return RunField_COUNT; }
    static int projectFieldCount() { return ProjectField_COUNT; }

    // Null for an id outside the catalogue.
    static const FieldCatalogueEntry_t* runField(int fieldId);
    static const FieldCatalogueEntry_t* projectField(int fieldId);

    // Key of a field; empty for an id outside the catalogue.
    static QString runFieldKey(int fieldId);
    static QString projectFieldKey(int fieldId);

    // -1 when no field has the key (the empty key included).
    static int runFieldIdByKey(const QString& key);
    static int projectFieldIdByKey(const QString& key);
};
