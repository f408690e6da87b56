#pragma once
// Titles and display texts of the run and project fields. The run and project
// list models own the field descriptors (titles, units, enumeration labels) and
// install a provider; until then a field shows its key and a plain rendering of
// its value by kind.

#include <QString>
#include <QVariant>
#include <functional>

class RunFieldTexts
{
public:
    enum Table {
        RunTable = 0,
        ProjectTable = 1
    };

    struct Provider_t
    {
        std::function<QString(Table table, int fieldId)> title;
        // The value as the tables show it, with its unit.
        std::function<QString(Table table, int fieldId, const QVariant& value)> valueText;
    };
    // Returns the previous provider; parts left empty use the plain forms.
    static Provider_t setProvider(Provider_t provider);

    static QString title(Table table, int fieldId);
    static QString valueText(Table table, int fieldId, const QVariant& value);
    // Whether the field is marked internal (shown only in developer mode).
    static bool isInternal(Table table, int fieldId);

    // The plain forms.
    static QString defaultTitle(Table table, int fieldId);
    static QString defaultValueText(Table table, int fieldId, const QVariant& value);
};
