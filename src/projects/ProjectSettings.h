#pragma once
// The "Project" page of the SETTINGS tab: how the fields of the project and
// run tables are shown, and the run database tools.

#include <QWidget>

class CustomSqlTableModel;
class DatabaseTools;
class SqlModelConfigurator;
class QTabWidget;

class ProjectSettings : public QWidget
{
    Q_OBJECT

public:
    explicit ProjectSettings(QWidget* parent = nullptr);

    // Once, in the delayed start-up stage: reads the customisation files into the models.
    void loadCustomization(CustomSqlTableModel* projectModel, CustomSqlTableModel* runModel);

    SqlModelConfigurator* getProjectsConfigurator() const { return projectsConfigurator; }
    SqlModelConfigurator* getRunsConfigurator() const { return runsConfigurator; }
    DatabaseTools* getDatabaseTools() const { return databaseTools; }

private:
    SqlModelConfigurator* runsConfigurator = nullptr;
    DatabaseTools* databaseTools = nullptr;
    SqlModelConfigurator* projectsConfigurator = nullptr;
};
