/*
 * Checks the project and run table models against real SQLite databases: how tables are created
 * and extended, how stored values become texts, colours and headers, and which writes reach the
 * file. The database tests each set up a ProjectDatabaseFixture and read through the global
 * projectListModel and runListModel. An old table has to be created before buildModels(), which
 * completes its columns, while rows inserted by plain SQL after that need a select() to be seen.
 * Field ids double as column positions, which is why so many checks depend on column order.
 */
#include "TestMain.h"

#include "LogCapture.h"
#include "ProjectDatabaseFixture.h"

#include "app/MySettings.h"
#include "dyno/DynoProjectHook.h"
#include "lib/Tools.h"
#include "lib/Unit.h"
#include "lib/Units.h"
#include "lib/ui/AppColors.h"
#include "projects/ProjectListModel.h"
#include "projects/RunListModel.h"
#include "runs/RunFieldCatalogue.h"
#include "runs/RunFieldTexts.h"

#include <QBrush>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>
#include <algorithm>

namespace {

// The column definition an earlier catalogue used for a field.
QString oldColumnDefinition(const FieldCatalogueEntry_t* entry)
{
    // Real and Varchar get their own type, and the other data types, Enum among them, are declared
    // as int. A Varchar of length 100 with the key customerName gives "customerName varchar(100)".
    QString type = QStringLiteral("int");
    if (entry->dataType == SQLiteDataType::Real)
        type = QStringLiteral("real");
    else if (entry->dataType == SQLiteDataType::Varchar)
        type = QStringLiteral("varchar(%1)").arg(entry->length);
    // The single space between key and type matters: the schema test cuts at it to compare the
    // type alone.
    return QString::fromLatin1(entry->key) + QLatin1Char(' ') + type;
}

// "create table" of a catalogue cut after lastField.
QString oldCreateStatement(const QString& table, bool projects, int lastField)
{
    // The id column is written by hand, so the loop starts at 1. lastField is inclusive: 2 gives
    // id and two more columns, and COUNT - 1 gives the full table. Ascending ids keep each column
    // at the position of its field.
    QStringList columns{QStringLiteral("id INTEGER PRIMARY KEY AUTOINCREMENT DEFAULT 1")};
    for (int id = 1; id <= lastField; ++id)
        columns << oldColumnDefinition(projects ? RunFieldCatalogue::projectField(id)
                                                : RunFieldCatalogue::runField(id));
    return QStringLiteral("create table %1 (%2)").arg(table, columns.join(QStringLiteral(", ")));
}

// A model whose Enum field is registered before any labels.
class LabelFreeModel : public CustomSqlTableModel
{
public:
    explicit LabelFreeModel(const QSqlDatabase& db)
        : CustomSqlTableModel(nullptr, db)
    {
        // The list gets its two places, for ids 0 and 1, before either field is registered.
        descriptors.resize(2);
        registerField(-1, 0, QStringLiteral("id"), QStringLiteral("id"), QString(), QString(), SQLiteDataType::Int, 0,
                      QuantityInteger, TableFieldFlag_Internal, QVariant(), 0);
        // An Enum field for which nobody has supplied labels; visibility() checks the log message
        // about it and that its label pointer stays null.
        registerField(-1, 1, QStringLiteral("kind"), QStringLiteral("Kind"), QString(), QString(), SQLiteDataType::Enum,
                      0, QuantityUnitless, TableFieldFlag_None, QVariant(), 0);
    }
    void slot_contextMenuEvent(QList<int>, int, QPoint) override { }
    void slot_keyEvent(QList<int>, int) override { }
};

} // namespace

// Qt Test runs the private slots in the order of their declaration, initTestCase() first, and
// repeats a test once for each row of the slot with the same name and the ending _data.
class TstTableModel : public QObject
{
    Q_OBJECT

private slots:
    // The flag colours compared in userRoleAndFlagColours() come from AppColors, so it is
    // initialised before the first test.
    void initTestCase() { AppColors::init(false); }

    void freshDatabaseFollowsTheCatalogues()
    {
        // The log capture starts before buildModels(), so the messages about creating the tables
        // are in it.
        ProjectDatabaseFixture db;
        LogCapture log;
        db.buildModels();

        // Created once, and the appended columns already exist: nothing else is logged.
        QVERIFY(log.contains({"Table projects2 created"}));
        QVERIFY(log.contains({"Table runs2 created"}));
        QCOMPARE(log.count(QStringLiteral("added to database")), 0);
        QCOMPARE(log.count(QStringLiteral("duplicate")), 0);
        QVERIFY(projectListModel->isSchemaValid());
        QVERIFY(runListModel->isSchemaValid());

        const QString createSql = db.sqlite3(QStringLiteral("SELECT sql FROM sqlite_master WHERE name='projects2'"));
        // Pins the id definition and the first field as SQLite stored them. On failure the whole
        // statement is printed.
        QVERIFY2(
            createSql.startsWith(
                QStringLiteral("create table projects2 (id INTEGER PRIMARY KEY AUTOINCREMENT DEFAULT 1,favourite int,"),
                Qt::CaseInsensitive),
            qPrintable(createSql));

        // Independent reading of the schema: names and declared types in id order.
        for (const bool projects : {true, false}) {
            const QString table = projects ? QStringLiteral("projects2") : QStringLiteral("runs2");
            const int count = projects ? int(ProjectField_COUNT) : int(RunField_COUNT);
            // Each line describes one column with its parts separated by '|': position, name,
            // declared type and more. For "0|id|INTEGER|..." the sections 1 to 2 are "id|INTEGER".
            const QStringList lines
                = db.sqlite3(QStringLiteral("PRAGMA table_info(%1)").arg(table)).split('\n', Qt::SkipEmptyParts);
            // Checked first, so that lines.at(id) stays in range below and an extra column cannot
            // go unnoticed.
            QCOMPARE(lines.size(), count);
            QCOMPARE(lines.first().section('|', 1, 2), QStringLiteral("id|INTEGER"));
            for (int id = 1; id < count; ++id) {
                const FieldCatalogueEntry_t* e
                    = projects ? RunFieldCatalogue::projectField(id) : RunFieldCatalogue::runField(id);
                // SQLite reports the declared type in capitals.
                QCOMPARE(lines.at(id).section('|', 1, 1), QString::fromLatin1(e->key));
                // Both sides are reduced to the type: section 2 in lower case on the left,
                // everything after the first space on the right.
                QCOMPARE(lines.at(id).section('|', 2, 2).toLower(), oldColumnDefinition(e).section(' ', 1));
            }
        }
        // Only the indexed table and column are matched, so the index names may change freely.
        const QString indexes = db.sqlite3(QStringLiteral("SELECT sql FROM sqlite_master WHERE type='index'"));
        QVERIFY(indexes.contains(QStringLiteral("runs2(projectId)")));
        QVERIFY(indexes.contains(QStringLiteral("runs2(filename)")));
        QCOMPARE(projectListModel->columnCount(), int(ProjectField_COUNT));
        QCOMPARE(runListModel->columnCount(), int(RunField_COUNT));

        // A second start changes nothing and logs nothing.
        log.clear();
        // Building the models again on the same database stands for the second start. The log was
        // cleared first, as the messages of the first build would otherwise be counted.
        db.buildModels();
        QCOMPARE(log.count(QStringLiteral("created")), 0);
        QCOMPARE(log.count(QStringLiteral("added to database")), 0);
    }

    void oldProjectTableGainsTheAppendedColumns()
    {
        ProjectDatabaseFixture db;
        // The table ends at the description field, and its row exists before the models do. The
        // later columns must therefore be added to a table with data, and that row must receive
        // usable values.
        QVERIFY(db.exec(oldCreateStatement(QStringLiteral("projects2"), true, ProjectField_description)));
        QVERIFY(db.exec(QStringLiteral("insert into projects2 (vehicleId, engineFuelType) values ('OLD-1', 2)")));
        LogCapture log;
        db.buildModels();
        QVERIFY(log.contains({"Field engineEfficiency added to database"}));
        QVERIFY(log.contains({"Field ignoreCoastdownErrors added to database"}));
        QVERIFY(projectListModel->isSchemaValid());

        ProjectListModel* m = projectListModel;
        QCOMPARE(m->rowCount(), 1);
        QCOMPARE(m->dataRawByRowAndId(0, ProjectField_vehicleId).toString(), QStringLiteral("OLD-1"));
        // The row was stored without these columns, so the values read here come from adding them.
        QCOMPARE(m->dataRawByRowAndId(0, ProjectField_engineEfficiency).toDouble(), 0.85);
        QCOMPARE(m->dataRawByRowAndId(0, ProjectField_engineCorrectionFactor).toDouble(), 1.0);
        QCOMPARE(m->dataRawByRowAndId(0, ProjectField_engineCycle).toInt(), 1);
        // The same stored 1 seen as text: it selects the second label, since 0 is "Two-stroke".
        QCOMPARE(m->data(m->index(0, ProjectField_engineCycle)).toString(), QStringLiteral("Four-stroke"));
        // Old projects keep 0: the dyno's own wheel diameter applies.
        QCOMPARE(m->dataRawByRowAndId(0, ProjectField_wheelDiameter).toDouble(), 0.0);
        // Text columns added with '' read as empty text.
        QCOMPARE(m->dataRawByRowAndId(0, ProjectField_customerEmail).toString(), QString());
    }

    void oldRunTableGainsTheAppendedColumns()
    {
        ProjectDatabaseFixture db;
        QVERIFY(db.exec(oldCreateStatement(QStringLiteral("runs2"), false, RunField_createdWithSoftwareVersion)));
        QVERIFY(db.exec(QStringLiteral("insert into runs2 (projectId, filename) values (3, '/x/a.h5')")));
        db.buildModels();
        RunListModel* m = runListModel;
        QCOMPARE(m->rowCount(), 1);
        // quote() keeps the storage visible: text appears in quotes, numbers without, and a
        // missing value as NULL. An empty text in deviceCode can thus be told from 0, which a
        // plain select would not show as clearly.
        QCOMPARE(db.sqlite3(QStringLiteral("SELECT quote(peakLossPower), quote(peakLossPowerRPM), quote(name), "
                                           "quote(type), quote(deviceCode), quote(distance), "
                                           "quote(selectionLength), quote(setup) FROM runs2"))
                     .trimmed(),
                 QStringLiteral("0.0|0.0|''|0|''|''|0.0|''"));
        // Read normalised: an empty text in a numeric column is no value.
        QCOMPARE(m->dataRawByRowAndId(0, RunField_peakLossPower).toDouble(), 0.0);
        QCOMPARE(m->dataRawByRowAndId(0, RunField_type).toInt(), 0);
        // An invalid variant, not 0: these two columns hold an empty text, whereas type above
        // holds a real 0.
        QVERIFY(!m->dataRawByRowAndId(0, RunField_deviceCode).isValid());
        QVERIFY(!m->dataRawByRowAndId(0, RunField_distance).isValid());
        QCOMPARE(m->data(m->index(0, RunField_deviceCode)).toString(), QString());
        QCOMPARE(m->dataRawByRowAndId(0, RunField_name).toString(), QString());
    }

    void foreignColumnsStayAndForeignOrderRefusesWrites()
    {
        {
            ProjectDatabaseFixture db;
            // COUNT - 1 is the last field, so this table is complete and legacyNote lands behind
            // all known columns. Their positions stay as the catalogue has them, which is why the
            // write below is accepted.
            QVERIFY(db.exec(oldCreateStatement(QStringLiteral("projects2"), true, ProjectField_COUNT - 1)));
            QVERIFY(db.exec(QStringLiteral("ALTER TABLE projects2 ADD COLUMN legacyNote varchar(10)")));
            QVERIFY(db.exec(QStringLiteral("insert into projects2 (vehicleId) values ('A')")));
            db.buildModels();
            // The model does not count the foreign column, although the database keeps it.
            QCOMPARE(projectListModel->columnCount(), int(ProjectField_COUNT));
            QVERIFY(db.sqlite3(QStringLiteral("PRAGMA table_info(projects2)")).contains(QStringLiteral("legacyNote")));
            QVERIFY(projectListModel->setDataRawByRowAndId(0, ProjectField_vehicleId, QStringLiteral("B")));
        }
        {
            ProjectDatabaseFixture db;
            // Two columns swapped: positions would write into the wrong fields.
            QString statement = oldCreateStatement(QStringLiteral("projects2"), true, ProjectField_COUNT - 1);
            // Works on the exact text of oldCreateStatement(), so the two fields must be
            // neighbours in the catalogue. If the text were not found, the order would stay right
            // and the check for an invalid schema would fail.
            statement.replace(QStringLiteral("customerName varchar(100), runCount int"),
                              QStringLiteral("runCount int, customerName varchar(100)"));
            QVERIFY(db.exec(statement));
            QVERIFY(db.exec(QStringLiteral("insert into projects2 (vehicleId) values ('A')")));
            LogCapture log;
            db.buildModels();
            QVERIFY(!projectListModel->isSchemaValid());
            QVERIFY(log.contains({"writes refused"}));
            // The refusal is visible twice: the call returns false, and the column keeps the NULL
            // left by the insert, which set only vehicleId.
            QVERIFY(!projectListModel->setDataRawByRowAndId(0, ProjectField_customerName, QStringLiteral("x")));
            QCOMPARE(db.sqlite3(QStringLiteral("SELECT quote(customerName) FROM projects2")).trimmed(),
                     QStringLiteral("NULL"));
        }
    }

    void displayTexts_data()
    {
        // projects chooses the table, field the column, value what is stored and text what the
        // cell must show. An empty QVariant stands for a database NULL, which is expected to show
        // as empty text for each kind of field.
        QTest::addColumn<bool>("projects");
        QTest::addColumn<int>("field");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("flag set") << true << int(ProjectField_favourite) << QVariant(1) << QStringLiteral("\u2691");
        QTest::newRow("flag clear") << true << int(ProjectField_favourite) << QVariant(0) << QStringLiteral("\u2690");
        QTest::newRow("flag none") << true << int(ProjectField_favourite) << QVariant() << QString();
        QTest::newRow("enum label") << true << int(ProjectField_engineCycle) << QVariant(0)
                                    << QStringLiteral("Two-stroke");
        // Values outside the labels on either side get a fixed text, so that a damaged value
        // differs from a missing one, which shows nothing.
        QTest::newRow("enum -1") << true << int(ProjectField_engineCycle) << QVariant(-1)
                                 << QStringLiteral("Unknown enumerator");
        QTest::newRow("enum past labels")
            << true << int(ProjectField_engineCycle) << QVariant(3) << QStringLiteral("Unknown enumerator");
        QTest::newRow("enum none") << true << int(ProjectField_engineCycle) << QVariant() << QString();
        // Zero is a stored value and shows as "0"; it is neither turned into a date nor treated as
        // missing.
        QTest::newRow("timestamp 0") << true << int(ProjectField_creationTimestamp) << QVariant(0)
                                     << QStringLiteral("0");
        QTest::newRow("timestamp none") << true << int(ProjectField_creationTimestamp) << QVariant() << QString();
        QTest::newRow("real in default unit")
            << true << int(ProjectField_engineCorrectionFactor) << QVariant(0.987) << QStringLiteral("0.99");

        QTest::newRow("real none") << true << int(ProjectField_mass) << QVariant() << QString();
        QTest::newRow("int") << true << int(ProjectField_cylinderCount) << QVariant(6) << QStringLiteral("6");
        QTest::newRow("text") << true << int(ProjectField_brand) << QVariant(QStringLiteral("Acme"))
                              << QStringLiteral("Acme");
        // A megabyte in a text field: the cell shows its start, not a text it would take minutes to lay out.
        QTest::newRow("megabyte text") << true << int(ProjectField_brand)
                                       << QVariant(QString(1 << 20, QLatin1Char('x')))
                                       << QString(1000, QLatin1Char('x')) + QChar(0x2026);
        // 14 is the last run type with a label and 15 the first without, which pins the length of
        // the list.
        QTest::newRow("run type 14") << false << int(RunField_type) << QVariant(14) << QStringLiteral("log");
        QTest::newRow("run type 15") << false << int(RunField_type) << QVariant(15)
                                     << QStringLiteral("Unknown enumerator");
        QTest::newRow("device code 3") << false << int(RunField_deviceCode) << QVariant(3) << QStringLiteral("Vexo2");
        QTest::newRow("standard 5") << false << int(RunField_enginePowerCorrectionStandard) << QVariant(5)
                                    << QStringLiteral("SAE J1349");
        QTest::newRow("speed source 2") << false << int(RunField_engineSpeedSource) << QVariant(2)
                                        << QStringLiteral("OBD");
    }

    void displayTexts()
    {
        QFETCH(bool, projects);
        QFETCH(int, field);
        QFETCH(QVariant, value);
        QFETCH(QString, text);
        ProjectDatabaseFixture db;
        db.buildModels();
        // The two models have different pointer types, so both are cast to their common base for
        // the conditional expression.
        CustomSqlTableModel* m = projects ? static_cast<CustomSqlTableModel*>(projectListModel)
                                          : static_cast<CustomSqlTableModel*>(runListModel);
        const QString table = projects ? QStringLiteral("projects2") : QStringLiteral("runs2");
        const QString key = m->descriptor(field)->key;
        QSqlQuery insert(db.database());
        // Table and column names cannot be bound as parameters, so they are put into the text. The
        // value is bound, which keeps its type and lets an empty variant arrive as NULL.
        QVERIFY(insert.prepare(QStringLiteral("insert into %1 (%2) values (?)").arg(table, key)));
        insert.addBindValue(value);
        QVERIFY(insert.exec());
        // The insert went past the model, which shows the row only after a new select.
        QVERIFY(m->select());
        QCOMPARE(m->rowCount(), 1);
        // In the megabyte row 1048576 characters are stored, and the cell shows the first 1000
        // followed by an ellipsis, 1001 in all. The raw read after it must still return the full
        // text.
        QCOMPARE(m->data(m->index(0, field), Qt::DisplayRole).toString(), text);
        // The value itself stays whole.
        if (value.typeId() == QMetaType::QString)
            QCOMPARE(m->dataRawByRowAndId(0, field).toString(), value.toString());
    }

    // A pass over a whole column (the filter row) reads the rest of the column in one
    // statement: every row must still show its own record's value, in the model's order.
    void columnPassShowsEachRowsValue_data()
    {
        // NoProjectShown lists all runs, a project id only those of that project. The last row
        // adds a record that exists in the model but not yet in the database, which shifts model
        // rows against stored records.
        QTest::addColumn<int>("shownProject");
        QTest::addColumn<bool>("pendingInsert");
        QTest::newRow("all runs") << int(RunListModel::NoProjectShown) << false;
        QTest::newRow("one project") << 1 << false;
        QTest::newRow("row inserted, not yet stored") << int(RunListModel::NoProjectShown) << true;
    }

    void columnPassShowsEachRowsValue()
    {
        QFETCH(int, shownProject);
        QFETCH(bool, pendingInsert);
        ProjectDatabaseFixture db;
        db.buildModels();
        RunListModel* m = runListModel;
        // More rows than the cells read one by one before the rest of a column is read at once.
        const int count = 3 * (CustomSqlTableModel::BulkReadAfterMisses + 40);
        QSqlDatabase connection = db.database();
        // One transaction around all inserts; otherwise SQLite would commit each of them
        // separately, which is far slower.
        QVERIFY(connection.transaction());
        QSqlQuery insert(connection);
        QVERIFY(insert.prepare(
            QStringLiteral("insert into runs2 (id, projectId, comment, measuredEnginePower, favourite, type, "
                           "creationTimestamp, name) values (?, ?, ?, ?, ?, ?, ?, ?)")));
        // Ids out of insertion order; a null and an empty text in the numeric column read as no value.
        for (int i = 0; i < count; ++i) {
            // Even steps go down from count and odd steps up, so no id repeats. With a count of
            // 300 the order is 300, 301, 298, 303, 296 and so on.
            const int id = i % 2 ? count + i : count - i;
            insert.addBindValue(id);
            insert.addBindValue(id % 3);
            insert.addBindValue(QStringLiteral("run %1").arg(id));
            // Multiples of 5 are tested first, so 35 takes that branch and not the one for
            // multiples of 7. An id of 12 stores 120.0.
            insert.addBindValue(id % 5 == 0 ? QVariant() : id % 7 == 0 ? QVariant(QString()) : QVariant(id * 10.0));
            insert.addBindValue(id % 2);
            // The remainders run from 0 to 16 and so include 15 and 16, which lie past the last
            // run type label. The unknown text is covered by the column pass too.
            insert.addBindValue(id % 17);
            // The LL suffix and the qint64 cast keep the calculation in 64 bits; the sum is far
            // too large for an int.
            insert.addBindValue(1700000000000LL + qint64(id) * 60000);
            insert.addBindValue(id % 11 == 0 ? QVariant() : QVariant(QString::fromUtf8("Zug \u00e4 %1").arg(id)));
            QVERIFY(insert.exec());
        }
        QVERIFY(connection.commit());
        if (shownProject != RunListModel::NoProjectShown)
            m->showProjectRuns(shownProject);
        QVERIFY(m->select());
        // The third per project rests on the id pattern: six successive steps give every remainder
        // of 3 twice, for instance 0, 1, 1, 0, 2, 2 for i from 0 to 5. This comes out even when
        // count is a multiple of six. One project then still has BulkReadAfterMisses + 40 rows,
        // enough to pass the threshold.
        QCOMPARE(m->rowCount(), shownProject == RunListModel::NoProjectShown ? count : count / 3);
        if (pendingInsert)
            QVERIFY(m->insertRows(0, 1));
        // The pending record sits at row 0 and has no stored values, so the comparison starts
        // below it.
        const int first = pendingInsert ? 1 : 0;
        const TableModelFieldDescriptor* power = m->descriptor(RunField_measuredEnginePower);
        int previousId = -1;
        for (int row = first; row < m->rowCount(); ++row) {
            const int id = m->dataRawByRowAndId(row, RunField_id).toInt();
            // Compares each id with the one before. The inserts were out of order, so ascending
            // ids show that the model sorts them.
            QVERIFY2(id > previousId, "rows in id order");
            previousId = id;
            if (shownProject != RunListModel::NoProjectShown)
                QCOMPARE(id % 3, shownProject);
            // The expected text is computed from the id read in the same row. A column read that
            // slipped by one row would show "run 7" beside id 8 and fail here.
            QCOMPARE(m->data(m->index(row, RunField_comment)).toString(), QStringLiteral("run %1").arg(id));
            // Ids divisible by 5 or 7 were stored without a number and must show nothing. The
            // others are converted from SI to the field's unit and rounded to its decimals, as the
            // model should do.
            const QString powerText = id % 5 == 0 || id % 7 == 0
                ? QString()
                : formatNumber(power->unit->fromSI(id * 10.0), power->decimals);
            QCOMPARE(m->data(m->index(row, RunField_measuredEnginePower)).toString(), powerText);
            // Flag, enumeration, timestamp and text read as the cell-by-cell read formats them.
            for (const int field :
                 {int(RunField_favourite), int(RunField_type), int(RunField_creationTimestamp), int(RunField_name)})
                QCOMPARE(m->data(m->index(row, field)).toString(),
                         CustomSqlTableModel::fieldValueToString(m->dataRawByRowAndId(row, field), m->descriptor(field),
                                                                 false));
        }
        // The pending row must stay blank and not borrow the text of a stored record. revertAll()
        // then drops it, so it is never written.
        if (pendingInsert) {
            QVERIFY(m->data(m->index(0, RunField_comment)).toString().isEmpty());
            m->revertAll();
        }
    }

    // Shown texts are kept between reads; every way a cell's text can change
    // must reach the next read.
    void displayTextsFollowChanges_data()
    {
        // The numbers are the case labels of the switch in displayTextsFollowChanges().
        QTest::addColumn<int>("change");
        QTest::newRow("raw write") << 0;
        QTest::newRow("unit of the field") << 1;
        QTest::newRow("database change, then select") << 2;
        QTest::newRow("row inserted above") << 3;
    }

    void displayTextsFollowChanges()
    {
        QFETCH(int, change);
        ProjectDatabaseFixture db;
        db.buildModels();
        ProjectListModel* m = projectListModel;
        QVERIFY(db.exec(QStringLiteral("insert into projects2 (brand, mass) values ('Before', 1000)")));
        QVERIFY(m->select());
        const int field = change == 1 ? int(ProjectField_mass) : int(ProjectField_brand);
        // This read is needed for more than its own check: it makes the model produce the text
        // once. Without it, an outdated kept text could not show up after the change.
        QCOMPARE(m->data(m->index(0, field)).toString(),
                 change == 1 ? formatNumber(m->descriptor(field)->unit->fromSI(1000), 0) : QStringLiteral("Before"));
        int row = 0;
        QString expected = QStringLiteral("After");
        switch (change) {
        case 0:
            QVERIFY(m->setDataRawByRowAndId(0, ProjectField_brand, QStringLiteral("After")));
            break;
        case 1: {
            TableModelFieldDescriptor* d = m->descriptor(ProjectField_mass);
            // The unit is replaced directly in the descriptor, which sends no signal. The header
            // signal is emitted afterwards by hand, and it must be enough to renew the text: 1000
            // kg then reads as 1000000 g.
            d->unit = Units::getUnit(QuantityMass, QStringLiteral("g"));
            QVERIFY(d->unit);
            emit m->headerDataChanged(Qt::Horizontal, ProjectField_mass, ProjectField_mass);
            expected = QStringLiteral("1000000");
            break;
        }
        case 2:
            // Changes the stored value behind the model's back; only the select that follows can
            // bring it in.
            QVERIFY(db.exec(QStringLiteral("update projects2 set brand='After'")));
            QVERIFY(m->select());
            break;
        case 3:
            // The new row takes position 0 and the stored one moves to 1. Its text has to move
            // with it, and row 0 must not keep showing "Before".
            QVERIFY(m->insertRows(0, 1));
            row = 1;
            expected = QStringLiteral("Before");
            QVERIFY(m->data(m->index(0, field)).toString().isEmpty());
            break;
        }
        // Same cell as before, or one row lower after the insert: the text must now be the changed
        // one.
        QCOMPARE(m->data(m->index(row, field)).toString(), expected);
        if (change == 3)
            m->revertAll();
    }

    void realTexts()
    {
        ProjectDatabaseFixture db;
        db.buildModels();
        // SQLite keeps no NaN (it stores NULL); a NaN from a run file shows "?".
        const TableModelFieldDescriptor* d = runListModel->descriptor(RunField_measuredEnginePower);
        // Calls the formatting function directly, since no database cell can deliver a NaN.
        QCOMPARE(CustomSqlTableModel::fieldValueToString(qQNaN(), d, false), QStringLiteral("?"));
        // With true as the last argument the unit name follows the number without a space; the
        // field shows no decimals.
        QCOMPARE(CustomSqlTableModel::fieldValueToString(735.49875, d, true),
                 QString(formatNumber(d->unit->fromSI(735.49875), 0) + d->unit->name));
    }

    void userRoleAndFlagColours()
    {
        ProjectDatabaseFixture db;
        db.buildModels();
        ProjectListModel* m = projectListModel;
        // The first row has a set flag, a fractional mass and an empty text in an int column,
        // which SQLite stores as text because it is not a number. The second row has a cleared
        // flag.
        QVERIFY(db.exec(QStringLiteral("insert into projects2 (favourite, mass, cylinderCount, brand) "
                                       "values (1, 1200.5, '', 'B')")));
        QVERIFY(db.exec(QStringLiteral("insert into projects2 (favourite) values (0)")));
        QVERIFY(m->select());
        // The type is checked as well as the value, because a text "1200.5" would also convert to
        // the right number but would sort as text.
        QCOMPARE(m->data(m->index(0, ProjectField_mass), Qt::UserRole).typeId(), int(QMetaType::Double));
        QCOMPARE(m->data(m->index(0, ProjectField_mass), Qt::UserRole).toDouble(), 1200.5);
        // '' in an int column: no value for display, sorting and the raw write alike.
        QVERIFY(!m->data(m->index(0, ProjectField_cylinderCount), Qt::UserRole).isValid());
        QCOMPARE(m->data(m->index(0, ProjectField_cylinderCount)).toString(), QString());
        // A set flag is amber and a cleared one gray.
        QCOMPARE(m->data(m->index(0, ProjectField_favourite), Qt::ForegroundRole).value<QBrush>().color(),
                 AppColors::amberForeground);
        QCOMPARE(m->data(m->index(1, ProjectField_favourite), Qt::ForegroundRole).value<QBrush>().color(),
                 AppColors::grayColor);
        // 130 is Qt's AlignRight (2) plus AlignVCenter (128), used here for numbers. 132 is
        // AlignHCenter (4) plus AlignVCenter, used for texts and flags.
        QCOMPARE(m->data(m->index(0, ProjectField_mass), Qt::TextAlignmentRole).toInt(), 130);
        QCOMPARE(m->data(m->index(0, ProjectField_cylinderCount), Qt::TextAlignmentRole).toInt(), 130);
        QCOMPARE(m->data(m->index(0, ProjectField_brand), Qt::TextAlignmentRole).toInt(), 132);
        QCOMPARE(m->data(m->index(0, ProjectField_favourite), Qt::TextAlignmentRole).toInt(), 132);
        // Cells cannot be edited in place; the tests write through setDataRawByRowAndId() instead.
        QVERIFY(!(m->flags(m->index(0, ProjectField_brand)) & Qt::ItemIsEditable));
    }

    void headers()
    {
        ProjectDatabaseFixture db;
        db.buildModels();
        RunListModel* runs = runListModel;
        // The unit is set explicitly, since the header below takes its second line from the
        // descriptor.
        runs->descriptor(RunField_peakRoadSpeed)->unit = Units::getUnit(QuantitySpeed, QStringLiteral("km/h"));
        QCOMPARE(runs->headerData(RunField_peakRoadSpeed, Qt::Horizontal).toString(),
                 QStringLiteral("Peak road speed\n[km/h]"));
        QCOMPARE(runs->headerData(RunField_peakRoadSpeed, Qt::Horizontal, Qt::ToolTipRole).toString(),
                 QStringLiteral("Peak road speed"));
        // A separate text with its own line break and no unit, unlike the display header, which
        // keeps the title on one line.
        QCOMPARE(runs->getFieldHeader(RunField_peakRoadSpeed), QStringLiteral("Peak\nroad speed"));
        // No unit line is added here, so the header is the bare title.
        QCOMPARE(projectListModel->headerData(ProjectField_Cx, Qt::Horizontal).toString(), QStringLiteral("Cx"));
        QCOMPARE(projectListModel->headerData(ProjectField_runCount, Qt::Horizontal).toString(),
                 QStringLiteral("Runs"));
        // Row headers are not provided, and a field without a separate header text returns an
        // empty one, as mass does.
        QVERIFY(!projectListModel->headerData(0, Qt::Vertical).isValid());
        QVERIFY(projectListModel->getFieldHeader(ProjectField_mass).isEmpty());
    }

    void rawAccess()
    {
        ProjectDatabaseFixture db;
        db.buildModels();
        ProjectListModel* m = projectListModel;
        QVERIFY(db.exec(QStringLiteral("insert into projects2 (vehicleId, mass) values ('V', 1000)")));
        QVERIFY(m->select());

        // The stored value again: nothing reaches the database.
        const qint64 before = ProjectDatabaseFixture::totalChanges();
        // SQLite's change counter also rises when an update stores an equal value, so an unchanged
        // counter shows that no update was sent. The integer 1000 must count as equal to the
        // stored real, and an empty variant as equal to NULL.
        QVERIFY(m->setDataRawByRowAndId(0, ProjectField_vehicleId, QStringLiteral("V")));
        QVERIFY(m->setDataRawByRowAndId(0, ProjectField_mass, 1000));
        QVERIFY(m->setDataRawByRowAndId(0, ProjectField_customerName, QVariant()));
        QCOMPARE(ProjectDatabaseFixture::totalChanges(), before);

        QVERIFY(m->setDataRawByRowAndId(0, ProjectField_mass, 1250.0));
        // Exactly one more change: a single write touches one row once.
        QCOMPARE(ProjectDatabaseFixture::totalChanges(), before + 1);
        QCOMPARE(db.sqlite3(QStringLiteral("SELECT mass FROM projects2")).trimmed(), QStringLiteral("1250.0"));

        // The two rows just outside the valid range, -1 and the row count itself. Writing returns
        // false, reading gives an invalid variant, and each attempt leaves its own log message
        // naming the row.
        for (const int row : {-1, m->rowCount()}) {
            LogCapture log;
            QVERIFY(!m->setDataRawByRowAndId(row, ProjectField_mass, 1.0));
            QVERIFY(log.contains({"write row", QString::number(row), "out of range requested for field"}));
            QVERIFY(!m->dataRawByRowAndId(row, ProjectField_mass).isValid());
            QVERIFY(log.contains({"read row", QString::number(row), "out of range requested for field"}));
        }
    }

    void lookups()
    {
        ProjectDatabaseFixture db;
        db.buildModels();
        ProjectListModel* m = projectListModel;
        // Ids outside the catalogue, on both sides, give the text "invalid" and are not used as an
        // index.
        QCOMPARE(m->getFieldKey(ProjectField_COUNT), QStringLiteral("invalid"));
        QCOMPARE(m->getFieldKey(-1), QStringLiteral("invalid"));
        QCOMPARE(m->getFieldKey(ProjectField_trim), QStringLiteral("trim"));
        // Keys are compared with regard to case: "CX" is not found and gives -1, while "Cx" is
        // field 16. A field moved in the catalogue would change that number, and with it the
        // column position.
        QCOMPARE(m->getFieldIdByKey(QStringLiteral("CX")), -1);
        QCOMPARE(m->getFieldIdByKey(QStringLiteral("Cx")), 16);
        QStringList keys;
        for (const auto& field : m->getFieldsOfQuantity(QuantityDistance))
            keys << field.first;
        // The expected list also fixes the order, which is that of the field ids.
        QCOMPARE(keys,
                 QStringList({"wheelbase", "frontTrack", "rearTrack", "cylinderBore", "pistonStroke", "wheelDiameter",
                              "runDistance"}));
        const auto unitless = m->getFieldsOfQuantity(QuantityUnitless);
        QCOMPARE(unitless.first().first, QStringLiteral("favourite"));
        // Fields such as brand and obdPidGroups must not be listed under the unitless quantity,
        // while the flag favourite is.
        QVERIFY(std::none_of(unitless.begin(), unitless.end(), [](const auto& f) { return f.first == "brand"; }));
        QVERIFY(
            std::none_of(unitless.begin(), unitless.end(), [](const auto& f) { return f.first == "obdPidGroups"; }));
        // Two of the project fields are left out of the descriptors offered to the user.
        QCOMPARE(m->getUserFieldDescriptors().size(), int(ProjectField_COUNT) - 2);

        QString text;
        // The temporary QDebug object is gone at the end of this statement, so the text is
        // complete on the next line. Field ids print as their key without the enum prefix, and
        // trimmed() removes the space QDebug may leave at the end.
        QDebug(&text) << RunField_comment << ProjectField_wheelDiameter;
        QCOMPARE(text.trimmed(), QStringLiteral("comment wheelDiameter"));
    }

    void engineType_data()
    {
        QTest::addColumn<int>("fuel");
        QTest::addColumn<int>("boost");
        QTest::addColumn<int>("engineType");
        // The expected numbers follow one pattern: fuels 2 and 3 add 3 to the boost number, the
        // other fuels listed use it unchanged, and boost 3 counts as 0. So fuel 3 with boost 2
        // gives 5, fuel 2 with boost 3 gives 3, and fuel 7 with boost 1 gives 1.
        QTest::newRow("diesel hybrid, compressor") << 3 << 2 << 5;
        QTest::newRow("electric, turbo") << 7 << 1 << 1;
        QTest::newRow("diesel, other") << 2 << 3 << 3;
        QTest::newRow("diesel, turbo") << 2 << 1 << 4;
        QTest::newRow("gasoline, compressor") << 0 << 2 << 2;
        QTest::newRow("gasoline, NA") << 0 << 0 << 0;
    }

    void engineType()
    {
        QFETCH(int, fuel);
        QFETCH(int, boost);
        QFETCH(int, engineType);
        // A static function of two numbers, so this test needs neither a database nor a model.
        QCOMPARE(ProjectListModel::engineTypeFromFuelAndBoost(fuel, boost), engineType);
    }

    void visibility()
    {
        ProjectDatabaseFixture db;
        db.buildModels();
        ProjectListModel* m = projectListModel;
        // Invalid ids are simply not hideable, and neither are the id and the vehicle id; an
        // ordinary field such as the wheel diameter is.
        QVERIFY(!m->isFieldHideable(-1));
        QVERIFY(!m->isFieldHideable(ProjectField_COUNT));
        QVERIFY(!m->isFieldHideable(ProjectField_id));
        QVERIFY(!m->isFieldHideable(ProjectField_vehicleId));
        QVERIFY(m->isFieldHideable(ProjectField_wheelDiameter));

        QSignalSpy changed(m, &CustomSqlTableModel::signal_descriptorChanged);
        QSignalSpy save(m, &CustomSqlTableModel::signal_requestModelConfigurationSave);
        // The dyno type decides through the hook.
        DynoProjectHook::hideField(ProjectField_wheelDiameter);
        TableModelFieldDescriptor* d = m->descriptor(ProjectField_wheelDiameter);
        // Hiding through the hook sets both flags and also takes away the user's choice to hide
        // the field. Showing it in the editor afterwards clears only the editor flag, so the table
        // column stays hidden.
        QVERIFY(d->hiddenInTable && d->hiddenInEditor);
        QVERIFY(!m->isFieldHideable(ProjectField_wheelDiameter));
        DynoProjectHook::showFieldInEditor(ProjectField_wheelDiameter);
        QVERIFY(!d->hiddenInEditor);
        QVERIFY(d->hiddenInTable);
        // Each of the two hook calls is reported once and asks once for a save. at(1).at(0) is the
        // first argument of the second signal, the id of the field.
        QCOMPARE(changed.size(), 2);
        QCOMPARE(changed.at(1).at(0).toInt(), int(ProjectField_wheelDiameter));
        QCOMPARE(save.size(), 2);

        LogCapture log;
        // The log capture is already running, because the message is written while the model is
        // being constructed.
        LabelFreeModel labelFree(db.database());
        QVERIFY(log.contains({"Enumerator labels not set for", "kind"}));
        QVERIFY(!labelFree.descriptor(1)->enumLabels);
        // The field keeps its Enum type although it has no labels.
        QCOMPARE(labelFree.fieldDataType(1), int(SQLiteDataType::Enum));
    }

    void runFieldTextsUseTheDescriptors()
    {
        ProjectDatabaseFixture db;
        db.buildModels();
        QCOMPARE(RunFieldTexts::title(RunFieldTexts::ProjectTable, ProjectField_engineCycle),
                 QStringLiteral("Eng. cycle"));
        // The raw value 1 goes in and the label comes out, the same text that the table cell shows
        // for it.
        QCOMPARE(RunFieldTexts::valueText(RunFieldTexts::ProjectTable, ProjectField_engineCycle, 1),
                 QStringLiteral("Four-stroke"));
        QCOMPARE(RunFieldTexts::title(RunFieldTexts::RunTable, RunField_comment), QStringLiteral("Comment"));
        // Changing the descriptor must be enough to change the text: 10 m/s times 3.6 gives 36
        // km/h, with the unit attached without a space.
        runListModel->descriptor(RunField_peakRoadSpeed)->unit = Units::getUnit(QuantitySpeed, QStringLiteral("km/h"));
        QCOMPARE(RunFieldTexts::valueText(RunFieldTexts::RunTable, RunField_peakRoadSpeed, 10.0),
                 QStringLiteral("36km/h"));
        // value(3) returns an empty text if the list is shorter, so a missing label fails the
        // comparison instead of stopping the program.
        QCOMPARE(projectListModel->fieldEnumLabels(ProjectField_driveWheels).value(3), QStringLiteral("4WD"));
        QCOMPARE(projectListModel->fieldDecimals(ProjectField_wheelDiameter), 2);
    }
};

// The generated moc file is included after this line because the Q_OBJECT class is defined in a
// source file, not in a header.
VARNIX_TEST_MAIN(TstTableModel)
#include "tst_tablemodel.moc"
