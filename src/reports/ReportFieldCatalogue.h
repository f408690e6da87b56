#pragma once
// The run and project fields as reports see them: lookup by key and the
// descriptor (kind, labels, unit, decimals) of a field, from the program's run
// and project list models. Before the database is open (and in tools without
// one) the run-file field catalogue gives key, kind and quantity, with the
// quantity's default unit, two decimals and no enumeration labels.

#include "reports/ReportFieldDescriptor_t.h"
#include "runs/RunFieldTexts.h"

#include <QString>
#include <QStringList>

class ReportFieldCatalogue
{
public:
    using Table = RunFieldTexts::Table;
    // Id of the field with that key among all fields, internal ones included;
    // -1 when none has it.
    static int fieldId(Table table, const QString& key);
    static ReportFieldDescriptor_t descriptor(Table table, int fieldId);
    // Keys of the fields that are not internal, sorted without regard to case.
    static QStringList userFieldKeys(Table table);
    // Keys of all fields in field order.
    static QStringList fieldKeys(Table table);

    static ReportFieldDescriptor_t catalogueDescriptor(Table table, int fieldId);
};
