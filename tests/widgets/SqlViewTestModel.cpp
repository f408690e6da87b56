/*
 * Serves a fixed set of rows from a private in-memory SQLite table through QSqlTableModel. The
 * constructor opens the database, fills the table and only then attaches the model, so the rows
 * are there on return. The hidden and internal marks live in two lists indexed by column, apart
 * from the database, and setting one emits signal_descriptorChanged. The event slots just append
 * to public lists or count, for a test to read afterwards.
 */
#include "SqlViewTestModel.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace {
QSqlDatabase openMemoryDatabase(const QString& connectionName)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    db.setDatabaseName(QStringLiteral(":memory:"));
    if (!db.open())
        qWarning() << "cannot open in-memory database:" << db.lastError().text();
    return db;
}
} // namespace

// The random UUID keeps connection names apart: addDatabase() with a name in use would replace
// that connection, and with it another live model's database.
SqlViewTestModel::SqlViewTestModel(const QList<Row>& rows, QObject* parent)
    : AbstractSqlViewModel(parent, openMemoryDatabase(QStringLiteral("sqlview-") + QUuid::createUuid().toString()))
    , m_connectionName(database().connectionName())
    , m_hidden(ColumnCount, false)
    , m_internal(ColumnCount, false)
{
    QSqlQuery query(database());
    query.exec(QStringLiteral("CREATE TABLE items (id int, name varchar(40), power real, flag int)"));
    query.prepare(QStringLiteral("INSERT INTO items (id, name, power, flag) VALUES (?, ?, ?, ?)"));
    for (int i = 0; i < rows.size(); ++i) {
        query.addBindValue(i + 1);
        query.addBindValue(rows.at(i).name);
        query.addBindValue(rows.at(i).power);
        query.addBindValue(rows.at(i).flag ? 1 : 0);
        if (!query.exec())
            qWarning() << "insert failed:" << query.lastError().text();
    }
    // setTable() reads the columns from the database, so the table has to exist by now.
    setTable(QStringLiteral("items"));
    select();
    // SQLite does not report the size of a result, so Qt loads the rows in batches. Fetching to
    // the end makes rowCount() the full count.
    while (canFetchMore())
        fetchMore();
}

SqlViewTestModel::~SqlViewTestModel()
{
    // The model lets go of its query and table before the connection closes. The false below keeps
    // database() from reopening a connection that is already closed.
    clear();
    setTable(QString());
    QSqlDatabase::database(m_connectionName, false).close();
    // The model still holds a handle; removing the connection is left to exit.
}

QList<SqlViewTestModel::Row> SqlViewTestModel::sampleRows()
{
    return {
        {QStringLiteral("Golf"), 90.5, true},       {QStringLiteral("polo"), 150.0, false},
        {QStringLiteral("Astra"), 120.0, true},     {QStringLiteral("Corsa"), 60.0, false},
        {QStringLiteral("Golf GTI"), 180.0, false},
    };
}

bool SqlViewTestModel::isFieldHiddenInTable(int fieldId) const
{
    return m_hidden.value(fieldId, false);
}

bool SqlViewTestModel::isFieldInternal(int fieldId) const
{
    return m_internal.value(fieldId, false);
}

void SqlViewTestModel::setHiddenInTable(int fieldId, bool hidden)
{
    // An id out of range changes and emits nothing; a valid one emits even if the mark stays the
    // same.
    if (fieldId < 0 || fieldId >= m_hidden.size())
        return;
    m_hidden[fieldId] = hidden;
    emit signal_descriptorChanged(fieldId);
}

void SqlViewTestModel::setInternal(int fieldId, bool internal)
{
    if (fieldId < 0 || fieldId >= m_internal.size())
        return;
    m_internal[fieldId] = internal;
    emit signal_descriptorChanged(fieldId);
}

QVariant SqlViewTestModel::data(const QModelIndex& index, int role) const
{
    if (role == Qt::UserRole)
        return QSqlTableModel::data(index, Qt::DisplayRole);
    // Only the display text is replaced: a stored 1 shows "⚑", 0 or null shows "⚐", while the edit
    // role still gives the number.
    if (role == Qt::DisplayRole && index.column() == Flag) {
        const bool set = QSqlTableModel::data(index, Qt::DisplayRole).toInt() != 0;
        return set ? QStringLiteral("⚑") : QStringLiteral("⚐");
    }
    return QSqlTableModel::data(index, role);
}

QVariant SqlViewTestModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        static const QStringList titles{"Id", "Name", "Power\n[kW]", "⚑"};
        return titles.value(section);
    }
    return QSqlTableModel::headerData(section, orientation, role);
}

void SqlViewTestModel::slot_contextMenuEvent(QList<int> rows, int column, QPoint position)
{
    contextMenuCalls.append({rows, column, position});
}

void SqlViewTestModel::slot_keyEvent(QList<int> rows, int key)
{
    keyCalls.append({rows, key});
}

void SqlViewTestModel::slot_tooltipEvent(int row, QPoint position)
{
    tooltipCalls.append({row, position});
}

void SqlViewTestModel::slot_mouseLeaveEvent()
{
    ++mouseLeaveCalls;
}
