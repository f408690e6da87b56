// Placeholder until this area is built.
#include "dyno/DynoSettings.h"

#include "app/access/ACMTabWidget.h"

DynoSettings* dynoSettings = nullptr;

double getFreqInputTickPeriod(uint8_t) { return 0.0; }
QLabel* formLabelOf(QWidget*) { return nullptr; }

DynoSettings::DynoSettings(ACMTabWidget* tabs) : QObject(tabs), settingsTabs(tabs)
{
    dynoSettings = this;
    fillOptionLists();
    fillControllerOffsets();
}
DynoSettings::~DynoSettings() = default;
void DynoSettings::addSetting(DynoSettingId, const QString&, const QString&, const QString&, int, DynoSettingWidgetType,
                              const QVariant&, double, double, int, bool, bool) {}
DynoSetting* DynoSettings::getSetting(DynoSettingId, int) { return nullptr; }
double DynoSettings::getSettingValue(DynoSettingId, int) { return 0.0; }
QString DynoSettings::getValueText(const QString&, const QVariant& value) const { return value.toString(); }
bool DynoSettings::updateSlipEstimationFlag() { return false; }
void DynoSettings::connectComboSlot(DynoSettingId, void (DynoSettings::*)(int, int)) {}
bool DynoSettings::isDeclared(DynoSettingId) const { return false; }
int DynoSettings::instanceCount(DynoSettingId) const { return 0; }
const QStringList& DynoSettings::getOptionList(DynoSettingId id) const
{
    static const QStringList none;
    auto it = optionLists.constFind(id);
    return it == optionLists.constEnd() ? none : *it;
}
void DynoSettings::addGroup(const QString&, const QString&, int, int, QLabel*) {}
void DynoSettings::addSinglePageGroup(const QString&, const QString&) {}
void DynoSettings::addSectionTitle(const QString&) {}
void DynoSettings::setSettingVisible(DynoSettingId, bool, int) {}
bool DynoSettings::eventFilter(QObject* watched, QEvent* event) { return QObject::eventFilter(watched, event); }
