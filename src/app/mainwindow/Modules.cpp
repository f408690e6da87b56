#include "app/mainwindow/Modules.h"

#include "analysis/AnalysisToolHooks.h"
#include "app/AppModule.h"
#include "app/MySettings.h"
#include "can/CanModule.h"
#include "channels/ChannelsModule.h"
#include "desktops/DesktopsModule.h"
#include "dyno/DynoModule.h"
#include "devices/DevicesModule.h"
#include "functions/FunctionsModule.h"
#include "lib/ProcessObject.h"
#include "online/OnlineModule.h"
#include "projects/ProjectsModule.h"
#include "reports/OnlineServices.h"
#include "reports/ReportEditor.h"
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
    // Before the dyno settings pass, so every loss-model setting gets the tools' editor.
    ToolsModule::install();
    // "Import from server" of the item tables and the channel-setup tables.
    OnlineModule::install();
    // The report editor's print preview starts from, and remembers, the last print.
    ReportEditor::loadPrinterSettings().set(
        [](QPrinter* printer) { MySettings::instance().loadPrinterSettings(printer); });
    ReportEditor::savePrinterSettings().set(
        [](QPrinter* printer) { MySettings::instance().savePrinterSettings(printer); });
    // The loaded-runs menu mails run files through the e-mail page of SETTINGS, once it is built.
    AnalysisToolHooks::isMailConfigured().set([] {
        const OnlineServices* mail = OnlineServices::instance();
        return mail && mail->isMailConfigured();
    });
    AnalysisToolHooks::sendFileByEmail().set(
        [](const QString& recipients, const QString& filePath, const QString& body) {
            if (OnlineServices* mail = OnlineServices::instance())
                mail->sendFileByEmail(recipients, filePath, body);
        });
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
