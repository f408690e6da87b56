#pragma once
// One field of a field-described SQL table: its column, how it is shown and
// edited, and the value a new record takes. Owned by its table model.

#include "lib/Quantity.h"
#include "runs/RunFieldCatalogue.h"

#include <QString>
#include <QStringList>
#include <QVariant>

class Unit;

struct TableModelFieldDescriptor
{
    QString key;         // SQL column name and the field's key in files
    QString title;       // table header and editor label
    QString header;      // compact, may hold "\n"; empty for project fields
    QString description; // tool tip of header and editor
    SQLiteDataType dataType = SQLiteDataType::Int;
    int length = 0; // declared size of a Varchar column
    Quantity quantity = QuantityUnitless;
    const QStringList* enumLabels = nullptr; // owned by the model's label map
    int flags = TableFieldFlag_None;         // TableFieldFlag bits
    const Unit* unit = nullptr;
    int decimals = 0; // negative: exponent notation
    const Unit* unit2 = nullptr;
    int decimals2 = 0;
    bool hiddenInTable = false;
    bool hiddenInEditor = false;
    QVariant defaultValue; // null: none
    int group = -1;        // editor group, -1 none
};

// Group box of the row editor.
struct TableFieldGroup_t
{
    QString title;
};
