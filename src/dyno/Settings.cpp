#include "dyno/Settings.h"

#include "dyno/DynoSettings.h"

Settings::Settings(QWidget* parent)
    : ACMTabWidget(parent)
{
    setObjectName(QStringLiteral("tabWidget_settings"));
    registry = new DynoSettings(this);
}
