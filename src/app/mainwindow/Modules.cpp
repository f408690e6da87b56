#include "app/mainwindow/Modules.h"

#include "app/AppModule.h"
#include "app/MySettings.h"
#include "app/mainwindow/Ui_UI.h"
#include "can/CanModule.h"
#include "channels/ChannelsModule.h"
#include "desktops/DesktopsModule.h"
#include "dyno/DynoModule.h"
#include "devices/DevicesModule.h"
#include "functions/FunctionsModule.h"
#include "lib/MainWindowHooks.h"
#include "lib/ProcessObject.h"
#include "online/OnlineModule.h"
#include "projects/ProjectsModule.h"
#include "reports/ReportsModule.h"
#include "runs/RunsModule.h"
#include "tables/TablesModule.h"
#include "tools/ToolsModule.h"

void Modules::createObjects()
{
    MySettings::instance(); // the store first: the objects below may read it
    AppModule::createObjects();
    ChannelsModule::createObjects();
    DynoModule::createObjects();
    RunsModule::createObjects();
}

void Modules::install()
{
    ChannelsModule::install();
    // Alarm gates of the channel setups become real operands before the setups load.
    FunctionsModule::install();
    // Its hooks read the project and run list models when called, so they may be
    // installed before MainUI::openDatabase builds those.
    ProjectsModule::install();
    TablesModule::install();
    // Recorded CAN, UDS, Modbus, serial and input channels of a run decode through these.
    CanModule::install();
    DevicesModule::install();
    // The ANALYZE tab builds its desktop manager through this in its init.
    DesktopsModule::install();
    // The print preview's printer settings and the loaded-runs menu's e-mail.
    ReportsModule::install();
    // Before the dyno settings pass, so every loss-model setting gets the tools' editor.
    ToolsModule::install();
    // "Import from server" of the item tables and the channel-setup tables.
    OnlineModule::install();
    // The main window's own: its tab widget, read when asked, once the window has built it.
    MainWindowHooks::mainTabs().set([]() -> QTabWidget* { return mainForm ? mainForm->tabWidget_main : nullptr; });
}

void Modules::extensionsInitialised()
{
    MySettings::instance().loadChannelSetups();
}

void Modules::settingsReady()
{
    RunsModule::settingsReady();
}

void Modules::destroyObjects()
{
    ProcessObjects::destroyAll();
}
