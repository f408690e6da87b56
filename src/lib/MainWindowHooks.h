#pragma once
// What screens of other subsystems ask of the main window, which is built above
// them all: its tab widget (PROJECTS, ANALYZE, SETTINGS), for the desktops that
// run only while their tab is shown and the tool windows that follow the tab.

#include "lib/Hook.h"

class QTabWidget;

class MainWindowHooks
{
public:
    // The main window's tab widget; null without a main window (tools, tests).
    static Hook<QTabWidget*()>& mainTabs();
};
