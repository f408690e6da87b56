#include "dyno/io/CANBus.h"

#include "channels/DeviceProfile.h"
#include "dyno/io/Pins.h"

CANBus::CANBus(QWidget* parent, int index, bool showIndex)
    : IOItem(parent, index, showIndex)
{
    setTitle(QStringLiteral("CAN\nBus"));
    pins->addPin(2);
    pins->addPin(2);
    // The second controller generation brings a ground pin out on the connector.
    if (deviceProfile.controllerGeneration == 2)
        pins->addPin(0);
    stateLabel->setText(tr("no\nprev."));
    attachFirstEditor(settingEditor(IdCanName, index));
}
