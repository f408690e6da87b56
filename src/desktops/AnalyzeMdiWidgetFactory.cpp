// The analysis widget of each type index.

#include "desktops/AnalyzeMdi.h"
#include "analysis/AMdiMainGraph.h"
#include "analysis/AMdiResultTable.h"
#include "analysis/AMdiUserGraph.h"
#include "analysis/AMdiColorMap.h"
#include "analysis/AMdiImage.h"
#include "analysis/AMdiXYTable.h"

// The numbers are positions in the type name and key lists that MdiManager fills for mode 1, so
// the three must stay in step: 3 is "colorMap" there too. createWidget passes the null for other
// types on.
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
        return new AMdiImage(mdi);
    default:
        return nullptr;
    }
}
