#pragma once
// Headers nearly every translation unit includes; precompiled once.
#include <QtCore/QtCore>
#include <QtGui/QtGui>
#include <QtWidgets/QtWidgets>
#include <QtXml/QtXml>
#include <QtSql/QtSql>
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

// The count-free data-stream form of value lists must be the one every
// translation unit sees, or QVariant streaming of QList<double> and friends would
// depend on which file first instantiated its meta type.
#include "lib/ValueLists.h"
