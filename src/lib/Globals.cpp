/*
 * Defines the shared window pointer, null before any constructor runs.
 */
#include "lib/Globals.h"

QMainWindow* mainWindow = nullptr;
