#include "tables/TablesModule.h"

#include "dyno/SettingsHooks.h"
#include "tables/BinsEditorDialog.h"
#include "tables/ChannelSetupDialog.h"
#include "tables/CsvExportWidget.h"

void TablesModule::install()
{
    SettingsHooks::hooks().csvExportWidget.set([](QWidget* parent, const QString& settingsGroup) -> QWidget* {
        return new CsvExportWidget(parent, settingsGroup);
    });
    BinsEditorDialog::registerAsEditor();
    ChannelSetupDialog::registerAsEditor();
}
