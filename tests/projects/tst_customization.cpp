/*
 * Loads the field settings page on top of a fresh project database and checks how settings travel
 * between the XML files in the settings folder, the field descriptors of the run and project list
 * models, and the cells of the two configurators. The files are read in loadPage(), so a test that
 * needs a certain file puts it in place first. Changes are then made through the configurator
 * models, a double click or a save signal, and the written file is parsed again to compare it with
 * the descriptors. init() and cleanup() build and drop the fixture around each test, while the
 * page is built by the tests themselves.
 */
#include "TestMain.h"

#include "LogCapture.h"
#include "ProjectDatabaseFixture.h"
#include "TestUtil.h"

#include "lib/MessageCapture.h"
#include "lib/Unit.h"
#include "lib/Units.h"
#include "projects/ProjectSettings.h"
#include "projects/SqlModelConfigurator.h"
#include "projects/SqlModelConfiguratorModel.h"
#include "widgets/numbers/UnitDelegate.h"
#include "widgets/sqlview/MySQLTableView.h"

#include <QDomDocument>
#include <QFile>
#include <QtTest>
#include <memory>

namespace {

// Resolved anew on each call, so the path follows the settings folder that is current at that
// moment.
QString customizationPath(const QString& name)
{
    return MySettings::instance().settingsDir.absoluteFilePath(name);
}

// Replaces the whole content of the file. A short write counts as failure, because the number of
// bytes written must equal the size of the text. The file is closed when the function returns, so
// the page can be loaded right afterwards.
bool writeCustomizationFile(const QString& name, const QByteArray& text)
{
    QFile file(customizationPath(name));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(text) == text.size();
}

// The "field" elements of a written file by key.
QMap<QString, QDomElement> customizationFields(const QString& name)
{
    // Stays empty when the file is missing or does not parse. Callers then fail on the size or on
    // a blank attribute instead of needing a check of their own.
    QMap<QString, QDomElement> result;
    QFile file(customizationPath(name));
    QDomDocument document;
    if (!file.open(QIODevice::ReadOnly) || !document.setContent(&file))
        return result;
    // A document with any other root element gives a null element here, and the loop below ends at
    // once with an empty map.
    const QDomElement root = document.firstChildElement(QStringLiteral("fields"));
    // A key that occurs twice is kept once, with the later element. A map size equal to the field
    // count therefore shows that many distinct keys, not just that many elements.
    for (QDomElement e = root.firstChildElement(QStringLiteral("field")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("field")))
        result.insert(e.attribute(QStringLiteral("key")), e);
    return result;
}

} // namespace

class TestCustomization : public QObject
{
    Q_OBJECT

private:
    // Declared before the page, so that even without cleanup() the page is destroyed first and the
    // models it was loaded with last.
    std::unique_ptr<ProjectDatabaseFixture> fixture;
    std::unique_ptr<ProjectSettings> page;

    // Creates the page and reads the customization files in one step. The list models must already
    // exist, which init() sees to, and any file the test wants read must already be in the
    // settings folder.
    void loadPage()
    {
        page = std::make_unique<ProjectSettings>();
        page->loadCustomization(projectListModel, runListModel);
    }
    // Rows of this model are the field numbers of the list model and columns are the settings, so
    // index(RunField_comment, ColumnVisibleInTable) addresses one setting of one field.
    SqlModelConfiguratorModel* runsConfig() const { return page->getRunsConfigurator()->getConfigModel(); }
    SqlModelConfiguratorModel* projectsConfig() const { return page->getProjectsConfigurator()->getConfigModel(); }

private slots:
    // Only the database and the models are built here. Loading the page is left to the tests,
    // because many of them must write a file before it is read.
    void init()
    {
        fixture = std::make_unique<ProjectDatabaseFixture>();
        fixture->buildModels();
    }
    void cleanup()
    {
        // The page goes before the fixture, since it was loaded with the models that the fixture
        // built.
        page.reset();
        fixture.reset();
    }

    // Without a user file the load takes built-in settings, and these differ from the registered
    // ones. ambientHumidity is hidden here, but visible in readingRules(), where a user file
    // exists that does not name it.
    void builtInDefaultsWithoutUserFile()
    {
        // The tables exist before the delayed start-up stage reads the files.
        MySQLTableView view;
        view.setSqlModel(runListModel);
        loadPage();
        QVERIFY(runListModel->descriptor(RunField_ambientHumidity)->hiddenInTable);
        // The view was attached before the load, so the descriptor's new value has to reach a
        // table that already shows its columns.
        QVERIFY(view.tableView->isColumnHidden(RunField_ambientHumidity));
        // A reload of the rows keeps the columns hidden.
        runListModel->select();
        QVERIFY(view.tableView->isColumnHidden(RunField_ambientHumidity));
        QVERIFY(!view.tableView->isColumnHidden(RunField_ambientTemperature));
        QCOMPARE(runListModel->descriptor(RunField_ambientTemperature)->unit->name, QStringLiteral("°C"));
        QCOMPARE(runListModel->descriptor(RunField_engineSpeedRatio)->decimals, 3);
        QCOMPARE(projectListModel->descriptor(ProjectField_engineInertia)->decimals, 3);
        QVERIFY(projectListModel->descriptor(ProjectField_projectName)->hiddenInEditor);
        // Table and editor visibility are separate settings: mass is hidden in the one and stays
        // available in the other.
        QVERIFY(projectListModel->descriptor(ProjectField_mass)->hiddenInTable);
        QVERIFY(!projectListModel->descriptor(ProjectField_mass)->hiddenInEditor);
        // The built-in file is never the save target.
        QVERIFY(!QFile::exists(customizationPath(QStringLiteral("runsCustomization.xml"))));

        // Internal rows are not on the page; "Customize RUNS" shows columns 0, 3 and 4.
        SqlModelConfigurator* runs = page->getRunsConfigurator();
        QVERIFY(runs->isRowHidden(RunField_id));
        QVERIFY(runs->isRowHidden(RunField_filename));
        QVERIFY(!runs->isRowHidden(RunField_comment));
        for (int column = 0; column < SqlModelConfiguratorModel::ColumnCount; ++column)
            QCOMPARE(runs->isColumnHidden(column), !(column == 0 || column == 3 || column == 4));
        QVERIFY(page->getProjectsConfigurator()->isRowHidden(ProjectField_id));
        QVERIFY(!page->getProjectsConfigurator()->isColumnHidden(SqlModelConfiguratorModel::ColumnDefaultValue));

        // A Real default held in SI shows in the field's unit.
        const QModelIndex efficiency
            = projectsConfig()->index(ProjectField_engineEfficiency, SqlModelConfiguratorModel::ColumnDefaultValue);
        // Both roles give the converted number, so an editor opened on the cell starts with the
        // same 85 that the cell displays.
        QCOMPARE(efficiency.data(Qt::EditRole).toDouble(), 85.0);
        QCOMPARE(efficiency.data(Qt::DisplayRole).toString(), QStringLiteral("85"));
    }

    // A double click on a visibility cell takes effect in the cell, the descriptor and the view,
    // and it is saved at once without a separate save step. The file then holds the complete set
    // of fields, not only the one that changed.
    void toggleVisibilityWritesEveryField()
    {
        // The tables exist before the delayed start-up stage reads the files.
        MySQLTableView view;
        view.setSqlModel(runListModel);
        loadPage();
        // The column has to start out visible, or the first double click would show it instead of
        // hiding it.
        QVERIFY(!view.tableView->isColumnHidden(RunField_comment));
        const QModelIndex cell = runsConfig()->index(RunField_comment, SqlModelConfiguratorModel::ColumnVisibleInTable);
        QCOMPARE(cell.data().toString(), QStringLiteral("visible"));
        // The handler is called directly with the index, so no mouse event or visible window is
        // needed.
        page->getRunsConfigurator()->slot_doubleClickedHandler(cell);
        QCOMPARE(cell.data().toString(), QStringLiteral("hidden"));
        QVERIFY(view.tableView->isColumnHidden(RunField_comment));

        const auto fields = customizationFields(QStringLiteral("runsCustomization.xml"));
        // Fields whose rows are hidden on the page are written as well, which the id and filename
        // checks below confirm.
        QCOMPARE(fields.size(), int(RunField_COUNT));
        QVERIFY(fields.contains(QStringLiteral("id")));
        QVERIFY(fields.contains(QStringLiteral("filename")));
        // Flags are stored as digits, so a hidden column reads "1" and not "true".
        QCOMPARE(fields.value(QStringLiteral("comment")).attribute(QStringLiteral("hiddenInTable")),
                 QStringLiteral("1"));
        // A unit is stored by its name, which is also what the reader looks up when the file is
        // loaded again.
        QCOMPARE(fields.value(QStringLiteral("ambientPressure")).attribute(QStringLiteral("unit")),
                 QStringLiteral("hPa"));
        // Only the presence of each attribute matters here, whatever its value. The attribute name
        // doubles as the failure message, so a missing one is named.
        for (const char* attribute : {"key", "name", "unit", "unit2", "decimals", "decimals2", "hiddenInTable",
                                      "hiddenInEditor", "defaultValue"})
            QVERIFY2(fields.value(QStringLiteral("comment")).hasAttribute(QString::fromLatin1(attribute)), attribute);

        // A second double click shows it again.
        page->getRunsConfigurator()->slot_doubleClickedHandler(cell);
        QVERIFY(!view.tableView->isColumnHidden(RunField_comment));
    }

    // A visibility cell can be locked for three reasons: the field's visibility is fixed, the
    // program hid the field itself, or the field is not a user field. Each is checked on the
    // flags, the text or the effect of a double click.
    void lockedVisibilityCells()
    {
        loadPage();
        SqlModelConfigurator* projects = page->getProjectsConfigurator();
        // Fixed visibility: both cells locked, grey, and double clicks change nothing.
        const QModelIndex fixed
            = projectsConfig()->index(ProjectField_vehicleId, SqlModelConfiguratorModel::ColumnVisibleInTable);
        // Exact comparison: the cell can be selected but is neither enabled nor editable.
        QCOMPARE(projectsConfig()->flags(fixed), Qt::ItemFlags(Qt::ItemIsSelectable));
        QVERIFY(fixed.data(Qt::BackgroundRole).isValid());
        // Calling the handler directly goes past the item flags, so the handler itself has to
        // refuse a locked cell.
        projects->slot_doubleClickedHandler(fixed);
        QVERIFY(!projectListModel->descriptor(ProjectField_vehicleId)->hiddenInTable);

        // Hidden by the program at run time: locked the same way.
        projectListModel->hideField(ProjectField_brand);
        // The field is already hidden at this point. If the double click were accepted, it would
        // toggle the field back to visible and the next check would fail.
        const QModelIndex runtime
            = projectsConfig()->index(ProjectField_brand, SqlModelConfiguratorModel::ColumnVisibleInTable);
        projects->slot_doubleClickedHandler(runtime);
        QVERIFY(projectListModel->descriptor(ProjectField_brand)->hiddenInTable);
        // hideField's save request reached the file.
        QCOMPARE(customizationFields(QStringLiteral("projectsCustomization.xml"))
                     .value(QStringLiteral("brand"))
                     .attribute(QStringLiteral("hiddenInTable")),
                 QStringLiteral("1"));

        // Not a user field: the editor cell reads "hidden" whatever the descriptor holds.
        TableModelFieldDescriptor* runCount = projectListModel->descriptor(ProjectField_runCount);
        // Guards the premise of this part: if the field ever became a user field, the checks below
        // would no longer test the locked case.
        QVERIFY(!(runCount->flags & TableFieldFlag_UserField));
        // Makes the descriptor say visible on purpose, so the text "hidden" can only come from the
        // missing user-field flag.
        runCount->hiddenInEditor = false;
        const QModelIndex editor
            = projectsConfig()->index(ProjectField_runCount, SqlModelConfiguratorModel::ColumnVisibleInEditor);
        QCOMPARE(editor.data().toString(), QStringLiteral("hidden"));
        QVERIFY(!(projectsConfig()->flags(editor) & Qt::ItemIsEnabled));
        // A visibility cell that is enabled toggles but does not open an editor.
        const QModelIndex brandEditor
            = projectsConfig()->index(ProjectField_model, SqlModelConfiguratorModel::ColumnVisibleInEditor);
        QCOMPARE(projectsConfig()->flags(brandEditor), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    }

    // Each row holds a value as an editor would hand it over, the attribute it ends up in, the
    // text expected in the file and the text shown in the cell. The last two are separate because
    // the file keeps the internal value while the cell shows it in a readable form.
    void editedValues_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<int>("column");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("attribute");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        // Decimals run from -10 to 10. A value outside is moved to the nearer end and still
        // accepted, so 15 is stored as 10 and, in the next row, -12 as -10.
        QTest::newRow("decimals above range")
            << int(ProjectField_mass) << int(SqlModelConfiguratorModel::ColumnDecimals) << QVariant(15) << "decimals"
            << "10"
            << "10";
        QTest::newRow("decimals below range")
            << int(ProjectField_mass) << int(SqlModelConfiguratorModel::ColumnDecimals) << QVariant(-12) << "decimals"
            << "-10"
            << "-10";
        QTest::newRow("second decimals") << int(ProjectField_mass) << int(SqlModelConfiguratorModel::ColumnDecimals2)
                                         << QVariant(4) << "decimals2"
                                         << "4"
                                         << "4";
        // The user types percent and the file holds the plain ratio: 85 is stored as 0.85 and
        // converted back to 85 for display.
        QTest::newRow("percent default into SI")
            << int(ProjectField_lossFromLoadFactor) << int(SqlModelConfiguratorModel::ColumnDefaultValue)
            << QVariant(85.0) << "defaultValue"
            << "0.85"
            << "85";
        QTest::newRow("text default") << int(ProjectField_brand) << int(SqlModelConfiguratorModel::ColumnDefaultValue)
                                      << QVariant(QStringLiteral("Acme")) << "defaultValue"
                                      << "Acme"
                                      << "Acme";
        // A flag is stored as a word but displayed as a symbol, so the two expected texts have
        // nothing in common.
        QTest::newRow("flag default") << int(ProjectField_favourite)
                                      << int(SqlModelConfiguratorModel::ColumnDefaultValue) << QVariant(true)
                                      << "defaultValue"
                                      << "true"
                                      << "\u2691";
        // A number without a label is kept as it is in the file. Only the display falls back to a
        // fixed text, so the stored 9 is not lost.
        QTest::newRow("enum outside labels")
            << int(ProjectField_driveWheels) << int(SqlModelConfiguratorModel::ColumnDefaultValue) << QVariant(9)
            << "defaultValue"
            << "9"
            << "Unknown enumerator";
        QTest::newRow("enum label") << int(ProjectField_driveWheels)
                                    << int(SqlModelConfiguratorModel::ColumnDefaultValue) << QVariant(1)
                                    << "defaultValue"
                                    << "1"
                                    << "RWD";
        // Value and expected texts stay empty here, because editedValues() picks a unit at run
        // time and fills them in. It recognises this row by its tag, so the tag must not be
        // renamed on its own.
        QTest::newRow("unit") << int(ProjectField_mass) << int(SqlModelConfiguratorModel::ColumnUnit) << QVariant()
                              << "unit"
                              << ""
                              << "";
    }
    void editedValues()
    {
        QFETCH(int, field);
        QFETCH(int, column);
        QFETCH(QVariant, value);
        QFETCH(QString, attribute);
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        loadPage();
        // Working copy, because the unit row replaces the fetched value below.
        QVariant written = value;
        if (QString::fromLatin1(QTest::currentDataTag()) == QLatin1String("unit")) {
            // Any other unit of the field's quantity.
            const Quantity q = projectListModel->descriptor(field)->quantity;
            const Unit* other = nullptr;
            // Units are compared by pointer, so each unit is expected to exist as one shared
            // object. The loop runs to the end and keeps the last unit that differs from the
            // current one; any of them would do.
            for (const auto& [name, unit] : Units::unitsByQuantity().at(q))
                if (unit != projectListModel->descriptor(field)->unit)
                    other = unit;
            // Fails clearly if the quantity has a single unit, since there would be nothing to
            // change to.
            QVERIFY(other);
            // The unit column takes a pointer to the unit inside the variant, not the unit's name.
            written = QVariant::fromValue(other);
            stored = shown = other->name;
        }
        const QModelIndex cell = projectsConfig()->index(field, column);
        QVERIFY(projectsConfig()->flags(cell) & Qt::ItemIsEditable);
        // Nothing asks for a save afterwards, so setData() itself has to lead to the file being
        // written before the last comparison reads it.
        QVERIFY(projectsConfig()->setData(cell, written, Qt::EditRole));
        QCOMPARE(cell.data(Qt::DisplayRole).toString(), shown);
        QCOMPARE(customizationFields(QStringLiteral("projectsCustomization.xml"))
                     .value(projectListModel->descriptor(field)->key)
                     .attribute(attribute),
                 stored);
    }

    // Each row gives the attributes of one "field" element and the descriptor values they must
    // lead to. An attribute that is absent falls back to 0, false or an empty text, and a unit to
    // the default unit of the quantity.
    void readingRules_data()
    {
        QTest::addColumn<QByteArray>("attributes");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("unit2");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<int>("decimals2");
        QTest::addColumn<bool>("hiddenInTable");
        QTest::addColumn<bool>("hiddenInEditor");
        QTest::addColumn<QString>("defaultValue");
        // Field "ambientPressure": pressure, default unit looked up at load time.
        Units::init();
        // QtTest calls this function before init(), so the units have to be set up here before the
        // default can be looked up.
        const QString def = Units::defaultUnit(QuantityPressure)->name;
        QTest::newRow("all set") << QByteArray(
            R"(unit="hPa" unit2="bar" decimals="2" decimals2="3" hiddenInTable="1" hiddenInEditor="1" defaultValue="1013")")
                                 << "hPa"
                                 << "bar" << 2 << 3 << true << true << "1013";
        // A missing second unit follows the first one and not the quantity's default, so both end
        // up as hPa.
        QTest::newRow("second unit absent") << QByteArray(R"(unit="hPa")") << "hPa"
                                            << "hPa" << 0 << 0 << false << false << "";
        // An unknown name does not reject the element: the unit becomes the default, and the empty
        // second unit ends up the same.
        QTest::newRow("unknown unit") << QByteArray(R"(unit="furlong" unit2="")") << def << def << 0 << 0 << false
                                      << false << "";
        // Text that is no whole number counts as 0, which covers both "abc" and "1.5". Flags are
        // read as numbers too, so "2" is true because it is not zero, and "x" becomes 0 and
        // therefore false.
        QTest::newRow("malformed numbers")
            << QByteArray(R"(decimals="abc" decimals2="1.5" hiddenInTable="2" hiddenInEditor="x")") << def << def << 0
            << 0 << true << false << "";
        // Counts beyond the editors' range are taken to its ends: 2e9 decimals format gigabytes at every paint.
        QTest::newRow("decimals clamped")
            << QByteArray(R"(decimals="-14" decimals2="11")") << def << def << -10 << 10 << false << false << "";
        // Both numbers still fit a 32-bit int, the second being its lowest value. They are parsed
        // successfully and then limited to 10 and -10, unlike malformed text, which gives 0.
        QTest::newRow("extreme decimals") << QByteArray(R"(decimals="2000000000" decimals2="-2147483648")") << def
                                          << def << 10 << -10 << false << false << "";
    }
    void readingRules()
    {
        QFETCH(QByteArray, attributes);
        QFETCH(QString, unit);
        QFETCH(QString, unit2);
        QFETCH(int, decimals);
        QFETCH(int, decimals2);
        QFETCH(bool, hiddenInTable);
        QFETCH(bool, hiddenInEditor);
        QFETCH(QString, defaultValue);
        // Besides the element under test the file holds an unknown key and an element with another
        // tag name. Neither may affect a descriptor or stop the rest from being read.
        QVERIFY(writeCustomizationFile(QStringLiteral("runsCustomization.xml"),
                                       "<fields>\n <field key=\"ambientPressure\" " + attributes
                                           + "/>\n <field key=\"noSuchField\" unit=\"s\"/>\n <other key=\"comment\" "
                                             "hiddenInTable=\"1\"/>\n</fields>\n"));
        loadPage();
        const TableModelFieldDescriptor* d = runListModel->descriptor(RunField_ambientPressure);
        QCOMPARE(d->unit->name, unit);
        QCOMPARE(d->unit2->name, unit2);
        QCOMPARE(d->decimals, decimals);
        QCOMPARE(d->decimals2, decimals2);
        QCOMPARE(d->hiddenInTable, hiddenInTable);
        QCOMPARE(d->hiddenInEditor, hiddenInEditor);
        QCOMPARE(d->defaultValue.toString(), defaultValue);
        // Fields the file does not name keep their registered settings, not the built-in file's.
        QVERIFY(!runListModel->descriptor(RunField_ambientHumidity)->hiddenInTable);
        // The "other" element asks to hide this very field, so the check fails if the reader
        // ignores the tag name.
        QVERIFY(!runListModel->descriptor(RunField_comment)->hiddenInTable);

        // The next save writes every registered field and drops the unknown key.
        emit runListModel->signal_requestModelConfigurationSave();
        // The file is read directly after the signal with no event loop in between, so the save
        // has to run within the emit.
        const auto fields = customizationFields(QStringLiteral("runsCustomization.xml"));
        QCOMPARE(fields.size(), int(RunField_COUNT));
        QVERIFY(!fields.contains(QStringLiteral("noSuchField")));
        // The second unit is written out even when the loaded file left it to be derived: a file
        // with only hPa as its unit is saved with hPa for both.
        QCOMPARE(fields.value(QStringLiteral("ambientPressure")).attribute(QStringLiteral("unit2")), unit2);
        // Unknown keys and odd values are tolerated. Only a file that cannot be read as a whole is
        // moved aside.
        QVERIFY(!QFile::exists(customizationPath(QStringLiteral("runsCustomization.xml.unreadable"))));
    }

    // A file that does not read is moved aside at once, the user is told where,
    // and the registered settings stay; the next save writes a whole new file.
    void unreadableFileIsSetAside_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("broken");
        QTest::addColumn<QString>("olderCopy"); // already in the folder, kept as it is
        QTest::addColumn<QString>("aside");
        QTest::addColumn<QString>("reason");
        // Ends inside a tag that would hide a field. A reader that kept what it had seen before
        // the error would leave the comment column hidden, and the check on the descriptor would
        // catch it.
        const QByteArray cutOff = "<fields><field key=\"comment\" hiddenInTable=\"1\"";
        QTest::newRow("runs, cut off") << "runsCustomization.xml" << cutOff << ""
                                       << "runsCustomization.xml.unreadable"
                                       << "is no readable XML document";
        // Well-formed XML in which the entity expands to "1". It must be refused because of the
        // declaration, before the expanded value can hide the field.
        QTest::newRow("runs, entities") << "runsCustomization.xml"
                                        << QByteArray("<!DOCTYPE fields [<!ENTITY a \"1\">]>\n"
                                                      "<fields><field key=\"comment\" hiddenInTable=\"&a;\"/></fields>")
                                        << ""
                                        << "runsCustomization.xml.unreadable"
                                        << "declares XML entities";
        // The usual name for the copy is already taken by an older one, so a number is appended
        // and the older file is not overwritten.
        QTest::newRow("projects, cut off, older copy kept")
            << "projectsCustomization.xml" << QByteArray("<fields><field key=\"brand\" hiddenInTable=\"1\"") << "older"
            << "projectsCustomization.xml.unreadable 1"
            << "is no readable XML document";
        // The reader took minutes over these defaults before it reached the first element.
        QByteArray defaults = "<!DOCTYPE fields [<!ATTLIST field";
        // Declares 100000 attribute defaults for one element. The document is well formed, so it
        // has to be turned away by its declaration and not by a parse error.
        for (int i = 0; i < 100000; ++i)
            defaults += " d" + QByteArray::number(i) + " CDATA \"0\"";
        QTest::newRow("projects, internal subset")
            << "projectsCustomization.xml"
            << defaults + ">]>\n<fields><field key=\"brand\" hiddenInTable=\"1\"/></fields>"
            << ""
            << "projectsCustomization.xml.unreadable"
            << "has a document type declaration with an internal subset";
        QTest::newRow("projects, empty") << "projectsCustomization.xml" << QByteArray() << ""
                                         << "projectsCustomization.xml.unreadable"
                                         << "is no readable XML document";
        // Adds one row for each invalid byte sequence the helper returns, placed inside an
        // attribute value of an otherwise complete document. The row name becomes part of the tag,
        // so a failure tells which sequence it was.
        for (const auto& [row, bytes] : TestUtil::xmlInvalidBytes(
                 QStringLiteral("<fields><field key=\"comment\" name=\"Bemerkung "), QStringLiteral("\"/></fields>")))
            QTest::newRow(("runs, invalid, " + row).constData()) << "runsCustomization.xml" << bytes << ""
                                                                 << "runsCustomization.xml.unreadable"
                                                                 << "has bytes that are not valid";
    }
    void unreadableFileIsSetAside()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, broken);
        QFETCH(QString, olderCopy);
        QFETCH(QString, aside);
        QFETCH(QString, reason);
        QVERIFY(writeCustomizationFile(name, broken));
        // Has to exist before the load, because that is when a free name for the copy is chosen.
        if (!olderCopy.isEmpty())
            QVERIFY(writeCustomizationFile(name + QStringLiteral(".unreadable"), olderCopy.toUtf8()));
        // Created before the load so that the message shown during it is caught.
        MessageCapture boxes;
        QElapsedTimer clock;
        clock.start();
        loadPage();
        // The time covers the whole load, including building the page, and the measured
        // milliseconds are printed on failure. It is there mainly for the row with 100000
        // defaults.
        QVERIFY2(clock.elapsed() < TestUtil::hangBoundMs(20 * 110), qPrintable(QString::number(clock.elapsed())));
        // Told once, naming the file, the reason and where it went.
        QCOMPARE(boxes.errorCount(), 1);
        const QString text = boxes.lastText();
        // The message shows paths with the separators of the platform, so the expected path is
        // converted in the same way before comparing.
        QVERIFY2(text.startsWith(QDir::toNativeSeparators(customizationPath(name))), qPrintable(text));
        QVERIFY2(text.contains(reason), qPrintable(text));
        QVERIFY2(
            text.contains(QStringLiteral("It was set aside as ") + QDir::toNativeSeparators(customizationPath(aside))),
            qPrintable(text));
        QFile copy(customizationPath(aside));
        QVERIFY(copy.open(QIODevice::ReadOnly));
        // The copy must match byte for byte, so the user can still repair the file by hand.
        QCOMPARE(copy.readAll(), broken);
        // The original name has to be free again, since the next save writes a new file there.
        QVERIFY(!QFile::exists(customizationPath(name)));
        if (!olderCopy.isEmpty()) {
            QFile older(customizationPath(name + QStringLiteral(".unreadable")));
            QVERIFY(older.open(QIODevice::ReadOnly));
            QCOMPARE(older.readAll(), olderCopy.toUtf8());
        }
        // Nothing read, not even the built-in defaults.
        if (name.startsWith(QLatin1String("runs"))) {
            QVERIFY(!runListModel->descriptor(RunField_comment)->hiddenInTable);
            QVERIFY(!runListModel->descriptor(RunField_ambientHumidity)->hiddenInTable);
        } else {
            QVERIFY(!projectListModel->descriptor(ProjectField_brand)->hiddenInTable);
            QVERIFY(!projectListModel->descriptor(ProjectField_mass)->hiddenInTable);
        }
        // Both models are saved although only one file was broken, so both files must be complete
        // afterwards.
        emit runListModel->signal_requestModelConfigurationSave();
        emit projectListModel->signal_requestModelConfigurationSave();
        QCOMPARE(customizationFields(QStringLiteral("runsCustomization.xml")).size(), int(RunField_COUNT));
        QCOMPARE(customizationFields(QStringLiteral("projectsCustomization.xml")).size(), int(ProjectField_COUNT));
        // Still the single message from the load: saving over the vacant name succeeds without
        // another one.
        QCOMPARE(boxes.errorCount(), 1);
    }

    // A save that fails must be logged and shown, but the change itself stays in effect for the
    // running program.
    void failedWriteIsShown()
    {
        // A folder where the file should be: the save cannot replace it.
        QVERIFY(QDir().mkpath(customizationPath(QStringLiteral("projectsCustomization.xml"))));
        MessageCapture boxes;
        loadPage();
        // Not read, and not a file to move aside.
        QCOMPARE(boxes.errorCount(), 1);
        QVERIFY2(boxes.lastText().contains(
                     QStringLiteral("It could not be set aside; the default field settings are used.")),
                 qPrintable(boxes.lastText()));
        // The captures for the save are separate from the earlier one, so the message from the
        // load is not counted again.
        LogCapture log;
        MessageCapture messages;
        const QModelIndex cell
            = projectsConfig()->index(ProjectField_brand, SqlModelConfiguratorModel::ColumnVisibleInTable);
        page->getProjectsConfigurator()->slot_doubleClickedHandler(cell);
        // The descriptor changes even though the file cannot be written.
        QVERIFY(projectListModel->descriptor(ProjectField_brand)->hiddenInTable);
        QVERIFY(log.contains(
            {QStringLiteral("Error writing ") + customizationPath(QStringLiteral("projectsCustomization.xml"))}));
        QCOMPARE(messages.errorCount(), 1);
        QVERIFY2(messages.lastText().contains(customizationPath(QStringLiteral("projectsCustomization.xml"))),
                 qPrintable(messages.lastText()));
        // The folder must still be there: a failed save may not remove what stands in its way.
        QVERIFY(QFileInfo(customizationPath(QStringLiteral("projectsCustomization.xml"))).isDir());
    }

    // Choosing a row must pass the quantity of its field on to the unit delegate, so that the
    // delegate deals with units that fit the row.
    void unitDelegateFollowsCurrentRow()
    {
        loadPage();
        SqlModelConfigurator* projects = page->getProjectsConfigurator();
        projects->setCurrentIndex(projectsConfig()->index(ProjectField_mass, SqlModelConfiguratorModel::ColumnUnit));
        QCOMPARE(projects->getUnitDelegate()->getQuantity(), projectListModel->descriptor(ProjectField_mass)->quantity);
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so its generated moc code has to be included
// below.
VARNIX_TEST_MAIN(TestCustomization)
#include "tst_customization.moc"
