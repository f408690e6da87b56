/*
 * Puts two field configurators, one for projects and one for runs, and the database tools on a tab
 * widget. The constructor only builds the widgets; they have no models until loadCustomization
 * passes them in. That call gives each configurator its model first and then has it load its XML
 * customisation.
 */
#include "projects/ProjectSettings.h"

#include "app/MySettings.h"
#include "projects/DatabaseTools.h"
#include "projects/RunListModel.h"
#include "projects/SqlModelConfigurator.h"
#include "projects/SqlModelConfiguratorModel.h"

#include <QTabWidget>
#include <QVBoxLayout>

ProjectSettings::ProjectSettings(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("projectSettings"));
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    auto* tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("tabWidget_projectSettings"));
    box->addWidget(tabs);

    projectsConfigurator = new SqlModelConfigurator(tabs);
    projectsConfigurator->setObjectName(QStringLiteral("projectsConfigurator"));
    runsConfigurator = new SqlModelConfigurator(tabs);
    runsConfigurator->setObjectName(QStringLiteral("runsConfigurator"));
    databaseTools = new DatabaseTools(tabs);
    databaseTools->setObjectName(QStringLiteral("databaseTools"));
    tabs->addTab(projectsConfigurator, tr("Customize PROJECTS"));
    tabs->addTab(runsConfigurator, tr("Customize RUNS"));
    tabs->addTab(databaseTools, tr("Database tools"));
}

void ProjectSettings::loadCustomization(CustomSqlTableModel* projectModel, CustomSqlTableModel* runModel)
{
    const QDir& folder = MySettings::instance().settingsDir;
    projectsConfigurator->setTableModel(projectModel);
    runsConfigurator->setTableModel(runModel);
    // Each configurator gets two sources, the file in the settings folder and a built-in resource
    // of the same name. The models must already be set, since the loaded settings are meant for
    // them.
    projectsConfigurator->loadConfigurationFromFile(
        folder.absoluteFilePath(QStringLiteral("projectsCustomization.xml")),
        QStringLiteral(":/resources/projectsCustomization.xml"));
    runsConfigurator->loadConfigurationFromFile(folder.absoluteFilePath(QStringLiteral("runsCustomization.xml")),
                                                QStringLiteral(":/resources/runsCustomization.xml"));
    // Only the runs page hides these columns; the projects page keeps them.
    for (int column : {SqlModelConfiguratorModel::ColumnVisibleInEditor, SqlModelConfiguratorModel::ColumnDefaultValue,
                       SqlModelConfiguratorModel::ColumnUnit2, SqlModelConfiguratorModel::ColumnDecimals2})
        runsConfigurator->hideColumn(column);
    // The cast yields null for a model that is not a RunListModel, so the caller has to pass one.
    databaseTools->init(qobject_cast<RunListModel*>(runModel));
}
