#pragma once
// The main window's form: central widget, the three main tabs and the status row.

#include <QCoreApplication>

class AnalyzeWidget;
class Projects;
class QComboBox;
class QMainWindow;
class QPushButton;
class QTabWidget;
class QWidget;
class Settings;
class Statusbar;

class Ui_UI
{
    Q_DECLARE_TR_FUNCTIONS(UI)
public:
    enum MainTab {
        ProjectsTab = 0,
        AnalyzeTab = 1,
        SettingsTab = 2
    };

    QWidget* centralWidget = nullptr;
    QTabWidget* tabWidget_main = nullptr;
    Projects* projects = nullptr;
    AnalyzeWidget* analyze = nullptr;
    Settings* settings = nullptr;
    Statusbar* statusbar = nullptr;
    QComboBox* correctionStandardCombo = nullptr;
    QComboBox* comboBox_analyze_masterChannel = nullptr;
    QPushButton* printButton = nullptr;

    void setupUi(QMainWindow* window);
};

// The form of the one main window; null before it is built.
extern Ui_UI* mainForm;
