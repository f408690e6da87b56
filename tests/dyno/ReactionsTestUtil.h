#pragma once
// Declares the few settings that the reaction and preset tests need on a test
// registry, lays each family out on one group (so rows have form labels) and
// wires their reactions the way the schema does.

#include "dyno/DynoSettings.h"

#include <QList>
#include <QString>

class DynoTestFixture;

namespace ReactionsTestUtil {

struct SettingDecl_t
{
    DynoSettingId id;
    QString keyPattern;
    DynoSettingWidgetType type;
    int quantity = 0; // widget types 2 and 9
    QVariant defaultValue = QVariant();
    int optionCount = 0; // combo boxes: options given when the registry has no list
};

// Declares decls with instanceCount instances each and lays them out as group groupKey.
void declareGroup(DynoTestFixture& fixture, const QString& groupKey, const QList<SettingDecl_t>& decls,
                  int instanceCount);

// Families, with their reactions wired (connectComboSlot) after declaration.
void declareFrequencyInputs(DynoTestFixture& fixture); // 6 instances
void declareRollers(DynoTestFixture& fixture);         // dyno type + 4 roller diameters
void declarePwmOutputs(DynoTestFixture& fixture);      // 4 instances
void declareSourceOutputs(DynoTestFixture& fixture);   // ls/hs/aout/stepper/subtrahend/ain PID sources
void declareAnalogInputs(DynoTestFixture& fixture);    // 6 instances, group "analogInput"
void declareHpAnalogInputs(DynoTestFixture& fixture);  // 8 instances, group "highPrecisionAnalogInput"
void declareControllers(DynoTestFixture& fixture);     // speed, acc, torque, 4 instances each

const QList<DynoSettingId>& speedControllerIds();
const QList<DynoSettingId>& accControllerIds();
const QList<DynoSettingId>& torqueControllerIds();

// True when the instance's editor and its row label are not hidden.
bool rowShown(DynoSettings& registry, DynoSettingId id, int instance);

} // namespace ReactionsTestUtil
