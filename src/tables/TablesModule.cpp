/*
 * Registers the table dialogs, the functions model and the argument widget choosers with the parts
 * of the program that use them. Call install() before any of these are asked for.
 */
#include "tables/TablesModule.h"

#include "dyno/SettingsHooks.h"
#include "tables/ArgumentWidgetChoosers.h"
#include "tables/BinsEditorDialog.h"
#include "tables/ChannelSetupDialog.h"
#include "tables/CsvExportWidget.h"
#include "tables/FunctionDialog.h"
#include "tables/FunctionsModel.h"

void TablesModule::install()
{
    // Stores a factory; the widget is created when the settings side calls it, under the parent
    // passed in.
    SettingsHooks::hooks().csvExportWidget.set([](QWidget* parent, const QString& settingsGroup) -> QWidget* {
        return new CsvExportWidget(parent, settingsGroup);
    });
    BinsEditorDialog::registerAsEditor();
    ChannelSetupDialog::registerAsEditor();
    // "F_" channels, a run's own function list and its evaluation over the run.
    FunctionsModel::install();
    FunctionDialog::registerAsEditor();
    ArgumentWidgetChoosers::install();
}
