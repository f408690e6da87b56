#pragma once
// What a report needs to know of one run or project field to print its value.

#include "runs/RunFieldCatalogue.h"

#include <QString>
#include <QStringList>

class Unit;

struct ReportFieldDescriptor_t
{
    QString key;
    SQLiteDataType dataType = SQLiteDataType::Varchar;
    QStringList labels;         // enumeration texts by value
    int quantity = 0;           // Quantity number
    const Unit* unit = nullptr; // display unit of a real field
    int decimals = 2;
    bool internal = false;
};
