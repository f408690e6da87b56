#pragma once
// The SETTINGS tab: hosts the dyno settings pages (added and kept hidden by the
// registry) and builds the one DynoSettings registry. Its general settings pages
// are not part of this build yet.

#include "app/access/ACMTabWidget.h"

class DynoSettings;

class Settings : public ACMTabWidget
{
    Q_OBJECT
public:
    explicit Settings(QWidget* parent = nullptr);

    DynoSettings* getDynoSettings() const { return registry; }

private:
    DynoSettings* registry = nullptr;
};
