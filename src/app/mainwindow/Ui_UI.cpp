/*
 * Builds the main window's central column, three tabs above a status row at most 30 pixels high,
 * and publishes the form through mainForm.
 */
#include "app/mainwindow/Ui_UI.h"

#include "analysis/AnalyzeWidget.h"
#include "dyno/Settings.h"
#include "projects/Projects.h"
#include "widgets/statusbar/Statusbar.h"

#include <QMainWindow>
#include <QTabWidget>
#include <QVBoxLayout>

Ui_UI* mainForm = nullptr;

void Ui_UI::setupUi(QMainWindow* window)
{
    // Set before the tabs are built, so code reached from their constructors already finds the
    // form, with the members assigned further down still null.
    mainForm = this;
    correctionStandardCombo = nullptr;
    comboBox_analyze_masterChannel = nullptr;
    printButton = nullptr;

    centralWidget = new QWidget(window);
    window->setCentralWidget(centralWidget);
    auto* layout = new QVBoxLayout(centralWidget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    tabWidget_main = new QTabWidget(window);
    tabWidget_main->setObjectName(QStringLiteral("tabWidget_main"));
    projects = new Projects(window);
    analyze = new AnalyzeWidget(window);
    settings = new Settings(window, true); // the pages the first screen does not need come later
    // Tab order must match MainTab: callers pass AnalyzeTab, 1, as the index of the second tab.
    tabWidget_main->addTab(projects, tr("PROJECTS"));
    tabWidget_main->addTab(analyze, tr("ANALYZE"));
    tabWidget_main->addTab(settings, tr("SETTINGS"));
    layout->addWidget(tabWidget_main);

    statusbar = new Statusbar(window);
    statusbar->setMaximumSize(16777215, 30);
    layout->addWidget(statusbar);
}
