// The analysis widget of each type index. A type whose widget class is not
// there yet gets a placeholder that keeps its setup, so no desktop file loses
// the widget meanwhile.

#include "desktops/AnalyzeMdi.h"
#include "desktops/AMdiPlaceholder.h"
#include "analysis/AMdiMainGraph.h"
#include "analysis/AMdiResultTable.h"
#include "analysis/AMdiUserGraph.h"
#include "analysis/AMdiColorMap.h"
#include "analysis/AMdiXYTable.h"

AbstractAMdiWidget* AnalyzeMdi::buildWidget(int type, AnalyzeMdi* mdi)
{
    switch (type) {
    case 2: // resultTable
        return new AMdiResultTable(mdi);
    case 0: // mainGraph
        return new AMdiMainGraph(mdi);
    case 3: // colorMap
        return new AMdiColorMap(mdi);
    case 4: // xyTable
        return new AMdiXYTable(mdi);
    case 1: // userGraph
        return new AMdiUserGraph(mdi);
    case 5: // image
        return new AMdiPlaceholder(mdi, type);
    default:
        return nullptr;
    }
}
