/*
 * Builds a tile for two inputs, with three pins or, for device code 3, four.
 */
#include "dyno/io/HpAin.h"

#include "channels/DeviceProfile.h"
#include "dyno/io/Pins.h"

HpAin::HpAin(QWidget* parent, int index, bool showIndex)
    : IOItem(parent, index, showIndex)
{
    setTitle(QStringLiteral("High prec.\nanalog in."));
    if (deviceProfile.deviceCode == 3)
        pins->addPin(0);
    pins->addPin(2);
    pins->addPin(0);
    pins->addPin(2);
    stateLabel->setWordWrap(true);
    // Each tile takes two neighbouring setting instances: index 0 uses 0 and 1, index 3 uses 6 and
    // 7.
    attachFirstEditor(settingEditor(IdHpAinName, 2 * index));
    attachSecondEditor(settingEditor(IdHpAinName, 2 * index + 1));
}
