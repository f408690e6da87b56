/*
 * Presents an SQLite table through a catalogue of field descriptors, in which the field id is also
 * the column position. Fields are registered first, then the table is created or altered, then
 * openTable() compares its real columns with the catalogue and selects the rows; a mismatch blocks
 * raw writes. data() turns stored values into display texts, which are cached per column and
 * dropped when the model signals a change. Raw reads and writes bypass these texts and work on the
 * stored values.
 */
#include "projects/CustomSqlTableModel.h"

#include "lib/Tools.h"
#include "lib/Unit.h"
#include "lib/Units.h"
#include "lib/ui/AppColors.h"
#include "widgets/menu/MyMenu.h"

#include <QBrush>
#include <QDebug>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <cmath>
#include <sqlite3.h>

CustomSqlTableModel::CustomSqlTableModel(QObject* parent, const QSqlDatabase& database)
    : AbstractSqlViewModel(parent, database)
{
    connect(this, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles) {
                // An empty role list means that anything may have changed. A change limited to
                // other roles, such as a colour, leaves the texts valid.
                if (!roles.isEmpty() && !roles.contains(Qt::DisplayRole) && !roles.contains(Qt::EditRole))
                    return;
                forgetDisplayTexts(topLeft.column(), bottomRight.column(), topLeft.row(), bottomRight.row());
            });
    // The header shows the unit with which the cell texts are computed, so a header change can
    // make the texts of its columns stale.
    connect(this, &QAbstractItemModel::headerDataChanged, this,
            [this](Qt::Orientation orientation, int first, int last) {
                if (orientation == Qt::Horizontal)
                    forgetDisplayTexts(first, last);
            });
    // The size is read when the signal arrives, not now. With no cached column the last index is
    // -1 and nothing is done.
    const auto forgetAll = [this]() { forgetDisplayTexts(0, int(displayTexts.size()) - 1); };
    // Rows appended (a fetch of the next ones) move none that are known.
    connect(this, &QAbstractItemModel::rowsInserted, this, [this, forgetAll](const QModelIndex&, int first, int) {
        // With 256 cached rows, an insert at 256 keeps them all. An insert at 10 would leave row
        // 10 and the later ones with the text of the row that stood there before.
        const bool shifts = std::any_of(displayTexts.cbegin(), displayTexts.cend(),
                                        [first](const QList<QString>& texts) { return first < texts.size(); });
        if (shifts)
            forgetAll();
    });
    connect(this, &QAbstractItemModel::rowsRemoved, this, forgetAll);
    connect(this, &QAbstractItemModel::rowsMoved, this, forgetAll);
    connect(this, &QAbstractItemModel::modelReset, this, forgetAll);
    connect(this, &QAbstractItemModel::layoutChanged, this, forgetAll);
}

CustomSqlTableModel::~CustomSqlTableModel()
{
    // The model owns the descriptors, the groups and the label lists. Descriptors merely point to
    // their labels, so the lists are freed separately, after them.
    qDeleteAll(descriptors);
    qDeleteAll(groups);
    qDeleteAll(enumLabelLists);
}

// ---- declaration ----------------------------------------------------------------

void CustomSqlTableModel::registerField(int group, int fieldId, const QString& key, const QString& title,
                                        const QString& header, const QString& description, SQLiteDataType dataType,
                                        int length, Quantity quantity, int flags, const QVariant& defaultValue,
                                        int decimals)
{
    // The catalogue is not enlarged here. Its size must be set before fields are registered,
    // because it is also the model's column count.
    if (fieldId < 0 || fieldId >= descriptors.size()) {
        qDebug() << Q_FUNC_INFO << "field id" << fieldId << "outside the catalogue of" << descriptors.size();
        return;
    }
    auto* d = new TableModelFieldDescriptor;
    d->key = key;
    d->title = title;
    d->header = header;
    d->description = description;
    d->dataType = dataType;
    d->length = length;
    d->quantity = quantity;
    d->flags = flags;
    d->unit = Units::defaultUnit(quantity);
    d->decimals = decimals;
    d->unit2 = d->unit;
    d->decimals2 = decimals;
    d->defaultValue = defaultValue;
    d->group = group;
    // The pointer is taken now, so the labels of an enumerator field must be set before the field
    // is registered.
    d->enumLabels = enumLabelLists.value(fieldId, nullptr);
    if (dataType == SQLiteDataType::Enum && !d->enumLabels)
        qDebug() << Q_FUNC_INFO << "Enumerator labels not set for" << key;
    // Registering an id again replaces its descriptor and frees the old one, so pointers obtained
    // earlier for this id must not be used afterwards. An empty slot is a null pointer, which
    // delete ignores.
    delete descriptors.at(fieldId);
    descriptors[fieldId] = d;
}

void CustomSqlTableModel::registerField(int group, int fieldId, const FieldCatalogueEntry_t* entry,
                                        const QString& title, const QString& header, const QString& description,
                                        const QVariant& defaultValue, int decimals)
{
    if (!entry) {
        qDebug() << Q_FUNC_INFO << "no catalogue entry for field" << fieldId;
        return;
    }
    // The key, type, length, quantity and flags come from the entry; the texts, default and
    // decimals come from the caller.
    registerField(group, fieldId, QString::fromLatin1(entry->key), title, header, description, entry->dataType,
                  entry->length, Quantity(entry->quantity), entry->flags, defaultValue, decimals);
}

void CustomSqlTableModel::registerGroup(int groupId, const QString& title)
{
    if (groupId < 0 || groupId >= groups.size()) {
        qDebug() << Q_FUNC_INFO << "group id" << groupId << "outside" << groups.size();
        return;
    }
    delete groups.at(groupId);
    groups[groupId] = new TableFieldGroup_t{title};
}

// Gives the "key type" part shared by the create and alter statements, such as "name varchar(40)"
// for a text of length 40. Flags, enumerators and timestamps are all declared as int, so their
// meaning exists only in the catalogue.
QString CustomSqlTableModel::getColumnDefString(const TableModelFieldDescriptor* descriptor)
{
    QString type;
    switch (descriptor->dataType) {
    case SQLiteDataType::Flag:
    case SQLiteDataType::Int:
    case SQLiteDataType::Enum:
    case SQLiteDataType::Timestamp:
        type = QStringLiteral("int");
        break;
    case SQLiteDataType::Real:
        type = QStringLiteral("real");
        break;
    case SQLiteDataType::Varchar:
        type = QStringLiteral("varchar(%1)").arg(descriptor->length);
        break;
    default:
        qDebug() << Q_FUNC_INFO << "Unhandled SQLiteDataType";
        break;
    }
    return descriptor->key + QLatin1Char(' ') + type;
}

void CustomSqlTableModel::logQueryError(const char* function, const QSqlQuery& query)
{
    qDebug().noquote() << function << query.lastError().text() << query.lastQuery();
}

bool CustomSqlTableModel::createTableIfMissing(QSqlDatabase db, const QString& tableName)
{
    // An existing table is merely bound to the model. Its columns are left as they are, and
    // comparing them with the catalogue is up to openTable().
    if (db.tables(QSql::Tables).contains(tableName)) {
        setTable(tableName);
        return false;
    }
    QString statement = QStringLiteral("create table ") + tableName
        + QStringLiteral(" (id INTEGER PRIMARY KEY AUTOINCREMENT DEFAULT 1,");
    // Field 0 is skipped because the id column is already written above. An empty slot gives no
    // column, which moves the later ones down by one and makes checkSchema() refuse writes, so the
    // catalogue must have no gaps.
    for (int id = 1; id < descriptors.size(); ++id) {
        if (!descriptors.at(id))
            continue;
        statement += getColumnDefString(descriptors.at(id)) + QLatin1Char(',');
    }
    // Removes the last comma. The id part ends with one too, so this also holds for a catalogue
    // without further fields.
    statement.chop(1);
    statement += QLatin1Char(')');
    QSqlQuery query(db);
    if (!query.exec(statement))
        logQueryError(Q_FUNC_INFO, query);
    else
        qDebug().noquote() << "Table " + tableName + " created";
    // setTable() reads the column layout from the database, so it has to come after the create
    // statement.
    setTable(tableName);
    return true;
}

void CustomSqlTableModel::addColumn(int fieldId, const QString& defaultText)
{
    // SQLite appends a new column at the end of the table. Fields must therefore be added in
    // catalogue order, or the positions will not match the field ids.
    const TableModelFieldDescriptor* d = descriptor(fieldId);
    if (!d) {
        qDebug() << Q_FUNC_INFO << "no field" << fieldId;
        return;
    }
    // The default literal is one of the catalogue's constants, never outside text.
    QString literal = defaultText;
    // A quote inside an SQL literal is written twice: it's becomes it''s.
    literal.replace(QLatin1Char('\''), QStringLiteral("''"));
    const QString statement = QStringLiteral("ALTER TABLE ") + tableName() + QStringLiteral(" ADD COLUMN ")
        + getColumnDefString(d) + QStringLiteral(" DEFAULT '") + literal + QLatin1Char('\'');
    QSqlQuery query(database());
    if (query.exec(statement)) {
        qDebug().noquote() << "Field " + d->key + " added to database";
        return;
    }
    // The column is already there, which is the wanted state. This lets the call be repeated on a
    // table that has been upgraded before.
    if (query.lastError().text().contains(QStringLiteral("duplicate")))
        return;
    logQueryError(Q_FUNC_INFO, query);
}

// Removing a column moves all later ones down by one position, so this has to happen before
// openTable() checks the order.
void CustomSqlTableModel::dropColumn(const QString& columnName)
{
    // Only catalogue keys and names read from the table itself come here.
    const QString statement
        = QStringLiteral("ALTER TABLE ") + tableName() + QStringLiteral(" DROP COLUMN ") + columnName;
    QSqlQuery query(database());
    if (query.exec(statement))
        qDebug().noquote() << "Field " + columnName + " removed from database";
    else
        logQueryError(Q_FUNC_INFO, query);
}

void CustomSqlTableModel::openTable(const QString& tableName)
{
    setTable(tableName);
    // Each changed field is written to the database at once, so the result of setData() tells
    // whether the database took the value.
    setEditStrategy(QSqlTableModel::OnFieldChange);
    // This comes before select(), because orderByClause() sorts by id only when the schema was
    // found valid.
    checkSchema(tableName);
    if (!select())
        qDebug().noquote() << "SQL select error" << lastError().text();
}

void CustomSqlTableModel::checkSchema(const QString& tableName)
{
    // Cells are addressed by position: a foreign column order would write into wrong fields.
    QSqlQuery query(database());
    if (!query.exec(QStringLiteral("PRAGMA table_info(") + tableName + QLatin1Char(')'))) {
        logQueryError(Q_FUNC_INFO, query);
        schemaValid = false;
        return;
    }
    QStringList columns;
    while (query.next())
        columns.append(query.value(1).toString());
    schemaValid = true;
    for (int id = 0; id < descriptors.size(); ++id) {
        const QString key = descriptors.at(id) ? descriptors.at(id)->key : QString();
        // The names must match position by position: with the catalogue id, name, mass, a table
        // id, mass, name fails at column 1. Further columns after the last field are not compared,
        // and the model does not show them.
        if (id >= columns.size() || columns.at(id) != key) {
            qDebug().noquote() << Q_FUNC_INFO << "table" << tableName << "column" << id << "is"
                               << columns.value(id, QStringLiteral("<missing>")) << "instead of" << key
                               << "- writes refused";
            schemaValid = false;
            return;
        }
    }
}

// ---- lookups --------------------------------------------------------------------

TableModelFieldDescriptor* CustomSqlTableModel::descriptor(int fieldId) const
{
    // Null stands for an id out of range as well as for an empty slot, so callers must test the
    // result before using it.
    return fieldId >= 0 && fieldId < descriptors.size() ? descriptors.at(fieldId) : nullptr;
}

int CustomSqlTableModel::getFieldIdByKey(const QString& key) const
{
    // Keys are compared case-sensitively, and the first match wins. The result -1 can be passed on
    // to the other lookups, since descriptor() answers it with null.
    for (int id = 0; id < descriptors.size(); ++id)
        if (descriptors.at(id) && descriptors.at(id)->key == key)
            return id;
    return -1;
}

QString CustomSqlTableModel::getFieldHeader(int fieldId) const
{
    const TableModelFieldDescriptor* d = descriptor(fieldId);
    return d ? d->header : QString();
}

QList<TableModelFieldDescriptor*> CustomSqlTableModel::getUserFieldDescriptors() const
{
    QList<TableModelFieldDescriptor*> result;
    // The list follows catalogue order but leaves out internal fields, so an index into it is not
    // a field id. The descriptors still belong to the model.
    for (TableModelFieldDescriptor* d : descriptors)
        if (d && !(d->flags & TableFieldFlag_Internal))
            result.append(d);
    return result;
}

bool CustomSqlTableModel::isFieldHideable(int fieldId) const
{
    const TableModelFieldDescriptor* d = descriptor(fieldId);
    // hideField() and showFieldInEditor() set the runtime flag, so a field whose visibility the
    // program has decided is no longer offered to the user for hiding.
    return d
        && !(d->flags & (TableFieldFlag_Internal | TableFieldFlag_FixedVisibility | TableFieldFlag_RuntimeVisibility));
}

bool CustomSqlTableModel::isFieldHiddenInTable(int fieldId) const
{
    const TableModelFieldDescriptor* d = descriptor(fieldId);
    return d && d->hiddenInTable;
}

bool CustomSqlTableModel::isFieldInternal(int fieldId) const
{
    const TableModelFieldDescriptor* d = descriptor(fieldId);
    return d && (d->flags & TableFieldFlag_Internal);
}

int CustomSqlTableModel::fieldDataType(int fieldId) const
{
    const TableModelFieldDescriptor* d = descriptor(fieldId);
    return d ? int(d->dataType) : 0;
}

QStringList CustomSqlTableModel::fieldEnumLabels(int fieldId) const
{
    const TableModelFieldDescriptor* d = descriptor(fieldId);
    return d && d->enumLabels ? *d->enumLabels : QStringList();
}

int CustomSqlTableModel::fieldDecimals(int fieldId) const
{
    const TableModelFieldDescriptor* d = descriptor(fieldId);
    return d ? d->decimals : 0;
}

QVariant CustomSqlTableModel::normalizedValue(const QVariant& value, SQLiteDataType dataType)
{
    // A null that still carries a type becomes an invalid variant, so callers can rely on
    // isValid() alone.
    if (!value.isValid() || value.isNull())
        return QVariant();
    // Empty text in a number column counts as no value instead of turning into 0. In a Varchar
    // column it is kept as a value of its own.
    if (dataType != SQLiteDataType::Varchar && value.typeId() == QMetaType::QString && value.toString().isEmpty())
        return QVariant();
    return value;
}

QString CustomSqlTableModel::fieldValueToString(const QVariant& value, const TableModelFieldDescriptor* d,
                                                bool withUnit)
{
    if (!value.isValid() || !d)
        return QString();
    switch (d->dataType) {
    case SQLiteDataType::Flag:
        return value.toBool() ? QStringLiteral("\u2691") : QStringLiteral("\u2690");
    case SQLiteDataType::Enum: {
        bool ok = false;
        const qlonglong index = value.toLongLong(&ok);
        // The stored number is an index into the labels. With three labels, 0 to 2 are valid,
        // while 3, -1 or text that is no number give the unknown text.
        if (!ok || !d->enumLabels || index < 0 || index >= d->enumLabels->size())
            return tr("Unknown enumerator");
        return d->enumLabels->at(int(index));
    }
    case SQLiteDataType::Timestamp:
        return timestampToString(value.toLongLong());
    case SQLiteDataType::Real: {
        // The stored number is in SI units and is converted to the field's current unit before
        // rounding, so changing the unit changes the text but not the database.
        double v = value.toDouble();
        if (d->unit)
            v = d->unit->fromSI(v);
        QString text = formatNumber(v, d->decimals);
        if (withUnit && d->unit)
            text += d->unit->name;
        return text;
    }
    case SQLiteDataType::Int:
    case SQLiteDataType::Varchar:
        break;
    }
    return value.toString();
}

// ---- visibility -----------------------------------------------------------------

void CustomSqlTableModel::hideField(int fieldId)
{
    TableModelFieldDescriptor* d = descriptor(fieldId);
    if (!d)
        return;
    // The program's choice is marked before the signals go out, so that receivers already see the
    // final state of the descriptor.
    d->flags |= TableFieldFlag_RuntimeVisibility;
    d->hiddenInTable = true;
    d->hiddenInEditor = true;
    emit signal_descriptorChanged(fieldId);
    emit signal_requestModelConfigurationSave();
}

// Adds the actions to the menu and returns a record of them. Once the menu has closed, the caller
// hands this record and the chosen action to applyColumnAction().
CustomSqlTableModel::ColumnActions_t CustomSqlTableModel::addColumnActions(QMenu* menu, int column)
{
    ColumnActions_t actions;
    actions.column = column;
    if (isFieldHideable(column)) {
        menu->addSeparator();
        actions.hide = menu->addAction(tr("Hide column"));
    }
    auto* restoreMenu = new MyMenu(menu);
    restoreMenu->setTitle(tr("Restore column"));
    for (int id = 0; id < descriptors.size(); ++id) {
        const TableModelFieldDescriptor* d = descriptors.at(id);
        // Internal fields are left out even when they are hidden, so the user cannot bring them
        // into the table.
        if (d && !(d->flags & TableFieldFlag_Internal) && d->hiddenInTable) {
            QAction* action = restoreMenu->addAction(headerData(id, Qt::Horizontal).toString());
            action->setProperty("column", id);
            actions.restore.insert(action, id);
        }
    }
    // With nothing to restore, the submenu is not added, so the user does not meet an empty one.
    if (!actions.restore.isEmpty())
        menu->addMenu(restoreMenu);
    return actions;
}

bool CustomSqlTableModel::applyColumnAction(const ColumnActions_t& actions, QAction* chosen)
{
    int id = -1;
    bool hidden = false;
    // A menu closed without a choice gives null. The first test keeps that from matching a hide
    // action that was not created because the column cannot be hidden.
    if (chosen && chosen == actions.hide) {
        id = actions.column;
        hidden = true;
    } else if (actions.restore.contains(chosen)) {
        id = actions.restore.value(chosen);
    } else {
        return false;
    }
    // No null test is needed: addColumnActions() records only ids that had a descriptor. The
    // record must therefore be used before the catalogue changes.
    descriptors.at(id)->hiddenInTable = hidden;
    emit signal_descriptorChanged(id);
    emit signal_requestModelConfigurationSave();
    return true;
}

void CustomSqlTableModel::showFieldInEditor(int fieldId)
{
    TableModelFieldDescriptor* d = descriptor(fieldId);
    if (!d)
        return;
    // Changes the editor's side alone; a field hidden in the table stays hidden there, unlike in
    // hideField(), which sets both.
    d->flags |= TableFieldFlag_RuntimeVisibility;
    d->hiddenInEditor = false;
    emit signal_descriptorChanged(fieldId);
    emit signal_requestModelConfigurationSave();
}

// ---- raw access -----------------------------------------------------------------

QVariant CustomSqlTableModel::dataRawByRowAndId(int row, int fieldId) const
{
    // rowCount() counts the rows fetched so far, so a row that exists only in the database is out
    // of range as well.
    if (row < 0 || row >= rowCount() || !descriptor(fieldId)) {
        qDebug() << Q_FUNC_INFO << "read row" << row << "out of range requested for field" << fieldId;
        return QVariant();
    }
    // The user role gives the stored value without unit conversion or label, and an invalid
    // variant for a null.
    return data(index(row, fieldId), Qt::UserRole);
}

bool CustomSqlTableModel::setDataRawByRowAndId(int row, int fieldId, const QVariant& value)
{
    if (row < 0 || row >= rowCount() || !descriptor(fieldId)) {
        qDebug() << Q_FUNC_INFO << "write row" << row << "out of range requested for field" << fieldId;
        return false;
    }
    const QVariant current = data(index(row, fieldId), Qt::UserRole);
    // An unchanged value counts as written and causes no database access, even when the schema
    // check failed. Comparing validity too keeps "no value" apart from a value that might compare
    // equal.
    if (current == value && current.isValid() == value.isValid())
        return true;
    if (!schemaValid) {
        qDebug() << Q_FUNC_INFO << "table" << tableName() << "does not follow the catalogue; field" << fieldId
                 << "not written";
        return false;
    }
    // QSqlTableModel::setData() rejects cells that flags() does not report as editable. The switch
    // makes them editable just for this write, so views cannot start editing a cell at other
    // times.
    rawWriteInProgress = true;
    const bool ok = setData(index(row, fieldId), value, Qt::EditRole);
    rawWriteInProgress = false;
    return ok;
}

// ---- Qt -------------------------------------------------------------------------

int CustomSqlTableModel::columnCount(const QModelIndex& parent) const
{
    // The count comes from the catalogue and not from the table, so each column shown has a field
    // id. A valid parent has no children, as this is a flat table.
    return parent.isValid() ? 0 : int(descriptors.size());
}

QVariant CustomSqlTableModel::data(const QModelIndex& idx, int role) const
{
    const TableModelFieldDescriptor* d = idx.isValid() ? descriptor(idx.column()) : nullptr;
    if (!d)
        return QSqlTableModel::data(idx, role);
    switch (role) {
    case Qt::DisplayRole:
        return displayText(idx, d);
    case Qt::TextAlignmentRole:
        if (d->dataType == SQLiteDataType::Int || d->dataType == SQLiteDataType::Real)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignHCenter | Qt::AlignVCenter);
    case Qt::ForegroundRole:
        if (d->dataType == SQLiteDataType::Flag) {
            const bool set = QSqlTableModel::data(idx, Qt::EditRole).toBool();
            return QBrush(set ? AppColors::amberForeground : AppColors::grayColor);
        }
        return QSqlTableModel::data(idx, role);
    case Qt::UserRole:
        // Reads the base class's edit value, since the display role would give the converted text.
        return normalizedValue(QSqlTableModel::data(idx, Qt::EditRole), d->dataType);
    default:
        return QSqlTableModel::data(idx, role);
    }
}

QVariant CustomSqlTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return QVariant();
    const TableModelFieldDescriptor* d = descriptor(section);
    if (!d)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        // The unit goes on a second line: the title "Mass" with the unit "kg" gives "Mass", then
        // "[kg]". Unitless and integer quantities show the title alone.
        if (d->quantity != QuantityUnitless && d->quantity != QuantityInteger && d->unit)
            return d->title + QStringLiteral("\n[") + d->unit->name + QLatin1Char(']');
        return d->title;
    case Qt::ToolTipRole:
        return d->description;
    default:
        return QVariant();
    }
}

Qt::ItemFlags CustomSqlTableModel::flags(const QModelIndex& idx) const
{
    if (!idx.isValid())
        return Qt::ItemIsEnabled;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (rawWriteInProgress)
        f |= Qt::ItemIsEditable;
    return f;
}

QString CustomSqlTableModel::shownText(const QVariant& stored, const TableModelFieldDescriptor* d)
{
    // The unit is left out because the column header already shows it. A null becomes an empty
    // text.
    QString text = fieldValueToString(normalizedValue(stored, d->dataType), d, false);
    // A cell shows one line of a few hundred characters; laying out a text of a
    // megabyte at every paint (to elide it) froze the start for minutes.
    if (text.size() > MaxShownTextLength)
        text = text.left(MaxShownTextLength) + QChar(0x2026);
    return text;
}

QString CustomSqlTableModel::displayText(const QModelIndex& idx, const TableModelFieldDescriptor* d) const
{
    const int column = idx.column();
    const int row = idx.row();
    // The filter row reads every row of a column at each keystroke: known texts first.
    if (column < displayTextKnown.size()) {
        // The bit tells whether a text is known. An empty text could not, since a null cell shows
        // one too.
        const QBitArray& known = displayTextKnown.at(column);
        if (row < known.size() && known.testBit(row))
            return displayTexts.at(column).at(row);
    }
    // The three lists grow together, so a column index valid for one is valid for the others.
    if (column >= displayTexts.size()) {
        displayTexts.resize(columnCount());
        displayTextKnown.resize(columnCount());
        displayTextMisses.resize(columnCount());
    }
    QList<QString>& texts = displayTexts[column];
    QBitArray& known = displayTextKnown[column];
    if (row >= texts.size()) {
        // The column gets room for all rows at once, so that a pass over it does not resize at
        // each step. With 500 rows, the first read of row 0 already makes 500 entries.
        const int rows = std::max(row + 1, rowCount());
        texts.resize(rows);
        known.resize(rows);
    }
    if (!known.testBit(row)) {
        // A view paints a screenful; more reads are a pass over the column, which
        // one statement serves much faster than the cached rows of the whole table.
        if (++displayTextMisses[column] == BulkReadAfterMisses)
            fillColumnTexts(column, d);
        // The bulk read may have declined, and then this cell is read alone. It touches only the
        // lists of this column and not the outer ones, so both references above remain valid.
        if (!known.testBit(row)) {
            texts[row] = shownText(QSqlTableModel::data(idx, Qt::EditRole), d);
            known.setBit(row);
        }
    }
    return texts.at(row);
}

namespace {

// The connection's own SQLite handle; null for another driver.
sqlite3* sqliteHandle(const QSqlDatabase& database)
{
    const QVariant handle = database.driver() ? database.driver()->handle() : QVariant();
    // The type name is compared before the cast, because another driver's handle would be read as
    // the wrong kind of pointer.
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    // The variant holds the handle itself, so constData() points to a pointer and has to be
    // dereferenced once.
    return *static_cast<sqlite3* const*>(handle.constData());
}

// A column value as Qt's SQLite driver gives it (a null reads as no value).
QVariant sqliteValue(sqlite3_stmt* statement, int column)
{
    // SQLite gives each cell its own type, so the cell is asked and not the declared type of the
    // column.
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(statement, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(statement, column));
    case SQLITE_NULL:
        return QVariant();
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(statement, column)),
                                   sqlite3_column_bytes(statement, column)));
    default: {
        // The text is fetched first, because this converts it to UTF-16, and the byte count then
        // refers to that form. Two bytes make one QChar, so 10 bytes give a length of 5.
        const void* text = sqlite3_column_text16(statement, column);
        return QVariant(QString(static_cast<const QChar*>(text), sqlite3_column_bytes16(statement, column) / 2));
    }
    }
}

} // namespace

// Reads the ids and one column in a single statement and takes over the texts only when the rows
// match the model's. On false the cache is as before, and displayText() goes on cell by cell.
bool CustomSqlTableModel::fillColumnTexts(int column, const TableModelFieldDescriptor* d) const
{
    const TableModelFieldDescriptor* idField = descriptor(0);
    // While rows remain to be fetched, this count is smaller than what the statement would return,
    // so the test below declines such a model.
    const int rows = rowCount();
    // Rows inserted, changed or removed but not yet selected again are only in the model.
    if (!schemaValid || !idField || isDirty() || canFetchMore() || rows <= 0)
        return false;
    // Straight from SQLite: through Qt's driver, which copies every value into its
    // row cache, the read took about twice as long.
    sqlite3* handle = sqliteHandle(database());
    if (!handle)
        return false;
    const QSqlDriver* driver = database().driver();
    // Keys and the table name come from the catalogue; the filter is the model's own.
    QString statementText = QStringLiteral("SELECT ") + driver->escapeIdentifier(idField->key, QSqlDriver::FieldName)
        + QStringLiteral(", ") + driver->escapeIdentifier(d->key, QSqlDriver::FieldName) + QStringLiteral(" FROM ")
        + driver->escapeIdentifier(tableName(), QSqlDriver::TableName);
    if (!filter().isEmpty())
        statementText += QStringLiteral(" WHERE (") + filter() + QLatin1Char(')');
    // select() sorts by the same clause. This is what lets the row number of the statement stand
    // for the row number of the model.
    statementText += QLatin1Char(' ') + orderByClause();
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(handle, statementText.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK) {
        qDebug().noquote() << Q_FUNC_INFO << sqlite3_errmsg(handle) << statementText;
        sqlite3_finalize(statement);
        return false;
    }
    // The same rows in the same order, checked at both ends and the middle.
    const auto idOfRow = [this](int row) { return QSqlTableModel::data(index(row, 0), Qt::EditRole).toLongLong(); };
    // With 101 rows, the ids at 0, 50 and 100 are compared. With a single row, all three are row
    // 0.
    const int middle = rows / 2;
    const qlonglong firstId = idOfRow(0);
    const qlonglong middleId = idOfRow(middle);
    const qlonglong lastId = idOfRow(rows - 1);
    QList<QString> texts(rows);
    int row = 0;
    int status = SQLITE_ROW;
    bool same = true;
    while (same && (status = sqlite3_step(statement)) == SQLITE_ROW) {
        const qlonglong id = sqlite3_column_int64(statement, 0);
        // The first test also stops a statement that returns more rows than the model has, before
        // a text would be stored past the end of the list.
        same = row < rows && !(row == 0 && id != firstId) && !(row == middle && id != middleId)
            && !(row == rows - 1 && id != lastId);
        if (same)
            texts[row++] = shownText(sqliteValue(statement, 1), d);
    }
    // The statement is closed before the result is judged, so neither way out leaves it open on
    // the connection.
    sqlite3_finalize(statement);
    // All three must hold: matching ids, an end without error, and the full count. If the model
    // has 100 rows and 99 were read, the texts are dropped.
    if (!same || status != SQLITE_DONE || row != rows) {
        if (same && status != SQLITE_DONE)
            qDebug().noquote() << Q_FUNC_INFO << sqlite3_errmsg(handle) << statementText;
        return false;
    }
    QList<QString>& shown = displayTexts[column];
    QBitArray& known = displayTextKnown[column];
    if (shown.size() < rows) {
        shown.resize(rows);
        known.resize(rows);
    }
    for (row = 0; row < rows; ++row) {
        // Rows that are already known keep their text; the others are moved over from the
        // temporary list.
        if (!known.testBit(row)) {
            shown[row] = std::move(texts[row]);
            known.setBit(row);
        }
    }
    return true;
}

QString CustomSqlTableModel::orderByClause() const
{
    // A sort chosen on the model wins. Otherwise the rows are sorted by id, because SQL promises
    // no order without a clause, and fillColumnTexts() needs the one select() had. With an invalid
    // schema the id column may not exist, so nothing is added.
    const QString clause = QSqlTableModel::orderByClause();
    const TableModelFieldDescriptor* idField = descriptor(0);
    if (!clause.isEmpty() || !schemaValid || !idField)
        return clause;
    return QStringLiteral("ORDER BY ") + database().driver()->escapeIdentifier(idField->key, QSqlDriver::FieldName);
}

void CustomSqlTableModel::forgetDisplayTexts(int firstColumn, int lastColumn, int firstRow, int lastRow)
{
    firstColumn = std::max(firstColumn, 0);
    lastColumn = std::min(lastColumn, int(displayTexts.size()) - 1);
    for (int column = firstColumn; column <= lastColumn; ++column) {
        QList<QString>& texts = displayTexts[column];
        QBitArray& known = displayTextKnown[column];
        // A negative last row means down to the end of the column. Rows beyond the cached ones
        // need no work, so the range is cut to the list.
        const int last = lastRow < 0 ? int(texts.size()) - 1 : std::min(lastRow, int(texts.size()) - 1);
        // When the whole column is covered, its memory is released and the miss count starts
        // again, which permits a new bulk read. A partial range leaves the count alone: after one
        // cell is edited, just that cell is read again.
        if (firstRow <= 0 && last >= int(texts.size()) - 1) {
            texts = QList<QString>();
            known = QBitArray();
            if (column < displayTextMisses.size())
                displayTextMisses[column] = 0;
            continue;
        }
        for (int row = std::max(firstRow, 0); row <= last; ++row) {
            texts[row] = QString();
            known.clearBit(row);
        }
    }
}

bool CustomSqlTableModel::select()
{
    // The texts go before the rows change, so that a read during the select cannot meet those of
    // the former rows.
    forgetDisplayTexts(0, int(displayTexts.size()) - 1);
    const bool ok = QSqlTableModel::select();
    const int limit = rowsReadBySelect();
    // The base class fetches in blocks, so the loop goes on until the limit is reached, and the
    // last block may pass it. A negative limit reads all rows, which is also what
    // fillColumnTexts() needs, as it declines while more can be fetched.
    while (canFetchMore() && (limit < 0 || rowCount() < limit))
        fetchMore();
    return ok;
}

void CustomSqlTableModel::slot_tooltipEvent(int row, QPoint position)
{
    Q_UNUSED(row)
    Q_UNUSED(position)
}

void CustomSqlTableModel::slot_mouseLeaveEvent() { }
