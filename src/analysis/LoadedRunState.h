#pragma once
// What the loaded-runs table keeps of one row besides its run: whether the run
// is drawn, drawn bold, and which of its curves are switched on.

#include "analysis/LoadedRunListField.h"

#include <QList>

struct LoadedRunState
{
    bool visible = true;
    bool bold = false;
    QList<bool> cellEnabled = QList<bool>(LoadedRunListFieldCount, true);
};
