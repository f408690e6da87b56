#pragma once

class QMainWindow;

// The one main window, set first thing in its constructor; null before that and
// in tools and tests that have none. Parent of message boxes and dialogs.
extern QMainWindow* mainWindow;
