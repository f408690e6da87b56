/*
 * Answers what a report asks about run and project fields: the id for a key, the description for
 * an id, and lists of keys. Every lookup first takes the table's list model from reportFieldModel
 * and turns to RunFieldCatalogue while that pointer is null. The key lists walk the ids from 0 and
 * ask descriptor() for each, so they follow the same choice. Nothing is cached here; each call
 * picks its source anew.
 */
#include "reports/ReportFieldCatalogue.h"

#include "lib/Units.h"
#include "projects/ProjectListModel.h"
#include "projects/RunListModel.h"

#include <algorithm>

namespace {
// Any table other than RunTable counts as the project table. The result may be null, so callers
// test it before use.
CustomSqlTableModel* reportFieldModel(ReportFieldCatalogue::Table table)
{
    if (table == RunFieldTexts::RunTable)
        return runListModel;
    return projectListModel;
}
} // namespace

int ReportFieldCatalogue::fieldId(Table table, const QString& key)
{
    if (CustomSqlTableModel* model = reportFieldModel(table))
        return model->getFieldIdByKey(key);
    return table == RunFieldTexts::RunTable ? RunFieldCatalogue::runFieldIdByKey(key)
                                            : RunFieldCatalogue::projectFieldIdByKey(key);
}

ReportFieldDescriptor_t ReportFieldCatalogue::descriptor(Table table, int fieldId)
{
    CustomSqlTableModel* model = reportFieldModel(table);
    const TableModelFieldDescriptor* source = model ? model->descriptor(fieldId) : nullptr;
    // Null stands for two cases, no model at all and an id the model has no descriptor for; both
    // go on to the catalogue.
    if (!source)
        return catalogueDescriptor(table, fieldId);
    ReportFieldDescriptor_t field;
    field.key = source->key;
    field.dataType = source->dataType;
    // Fields without enumeration texts have a null pointer here and keep an empty label list.
    if (source->enumLabels)
        field.labels = *source->enumLabels;
    field.quantity = int(source->quantity);
    field.unit = source->unit;
    field.decimals = source->decimals;
    field.internal = (source->flags & TableFieldFlag_Internal) != 0;
    return field;
}

ReportFieldDescriptor_t ReportFieldCatalogue::catalogueDescriptor(Table table, int fieldId)
{
    ReportFieldDescriptor_t field;
    const FieldCatalogueEntry_t* entry = table == RunFieldTexts::RunTable ? RunFieldCatalogue::runField(fieldId)
                                                                          : RunFieldCatalogue::projectField(fieldId);
    // An unknown id gives a default descriptor; its empty key is what makes fieldKeys and
    // userFieldKeys skip it.
    if (!entry)
        return field;
    field.key = QString::fromLatin1(entry->key);
    field.dataType = entry->dataType;
    field.quantity = entry->quantity;
    field.internal = (entry->flags & TableFieldFlag_Internal) != 0;
    // Other kinds of field, and real ones before Units is initialized, keep a null unit.
    if (field.dataType == SQLiteDataType::Real && Units::isInitialized())
        field.unit = Units::defaultUnit(field.quantity);
    return field;
}

QStringList ReportFieldCatalogue::fieldKeys(Table table)
{
    CustomSqlTableModel* model = reportFieldModel(table);
    const int count = model                ? model->fieldCount()
        : table == RunFieldTexts::RunTable ? RunFieldCatalogue::runFieldCount()
                                           : RunFieldCatalogue::projectFieldCount();
    QStringList keys;
    for (int id = 0; id < count; ++id) {
        const QString key = descriptor(table, id).key;
        // Skipped ids shift the list: if id 1 of 0 to 2 has no key, the key of id 2 stands at
        // index 1. Get ids from fieldId, not from the position.
        if (!key.isEmpty())
            keys.append(key);
    }
    return keys;
}

QStringList ReportFieldCatalogue::userFieldKeys(Table table)
{
    CustomSqlTableModel* model = reportFieldModel(table);
    const int count = model                ? model->fieldCount()
        : table == RunFieldTexts::RunTable ? RunFieldCatalogue::runFieldCount()
                                           : RunFieldCatalogue::projectFieldCount();
    QStringList keys;
    for (int id = 0; id < count; ++id) {
        const ReportFieldDescriptor_t field = descriptor(table, id);
        if (!field.internal && !field.key.isEmpty())
            keys.append(field.key);
    }
    // Keys that differ only in case compare as equal, and std::sort promises no order between
    // them.
    std::sort(keys.begin(), keys.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return keys;
}
