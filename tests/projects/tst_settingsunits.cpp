// "Update unit for selected quantity" of the SETTINGS tab on the project and run
// tables of a real project database: project fields get both units, run fields
// one, and each model asks once to save its configuration.
#include "TestMain.h"

#include "ProjectDatabaseFixture.h"
#include "dyno/Settings.h"
#include "lib/Unit.h"
#include "projects/ProjectListModel.h"
#include "projects/RunListModel.h"
#include "widgets/numbers/QuantityComboBox.h"
#include "widgets/numbers/UnitComboBox.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Collects matching ids in ascending order. Ids without a descriptor are skipped, and an empty
// list means that the table does not use the quantity.
QList<int> fieldsOf(const CustomSqlTableModel* model, Quantity quantity)
{
    QList<int> ids;
    for (int id = 0; id < model->fieldCount(); ++id)
        if (model->descriptor(id) && model->descriptor(id)->quantity == quantity)
            ids << id;
    return ids;
}

// A quantity that both tables use, other than unitless.
Quantity sharedQuantity()
{
    // Takes the first match in project field order. This loop relies on every project field having
    // a descriptor.
    for (int id = 0; id < projectListModel->fieldCount(); ++id) {
        const Quantity q = projectListModel->descriptor(id)->quantity;
        if (q != QuantityUnitless && !fieldsOf(runListModel, q).isEmpty())
            return q;
    }
    // Nothing shared: updateUnits() rejects QuantityNone before it touches the widgets.
    return QuantityNone;
}

} // namespace

class TstSettingsUnits : public QObject
{
    Q_OBJECT

private slots:
    void updateUnits_data()
    {
        QTest::addColumn<bool>("matching");
        QTest::newRow("matching fields") << true;
        QTest::newRow("no field of the quantity") << false;
    }

    void updateUnits()
    {
        QFETCH(bool, matching);
        ProjectDatabaseFixture fixture;
        fixture.buildModels();
        QVERIFY(projectListModel && runListModel);

        // The matching row needs a quantity found in both tables, the other row one found in
        // neither. The search below stops at its first hit, because the loop also requires
        // quantity to be still QuantityNone.
        Quantity quantity = sharedQuantity();
        if (!matching) {
            quantity = QuantityNone;
            for (int q = 1; q <= 35 && quantity == QuantityNone; ++q)
                if (fieldsOf(projectListModel, Quantity(q)).isEmpty() && fieldsOf(runListModel, Quantity(q)).isEmpty())
                    quantity = Quantity(q);
        }
        QVERIFY(quantity != QuantityNone);

        Settings settings;
        settings.quantityComboBox->setQuantity(quantity);
        QCOMPARE(settings.quantityComboBox->quantity(), quantity);
        settings.unitComboBox->setCurrentIndex(settings.unitComboBox->count() - 1);
        const Unit* chosen = settings.unitComboBox->getUnit();

        const QList<int> projectFields = fieldsOf(projectListModel, quantity);
        const QList<int> runFields = fieldsOf(runListModel, quantity);
        QCOMPARE(!projectFields.isEmpty(), matching);
        QCOMPARE(!runFields.isEmpty(), matching);
        // Remembers the second units in the order of runFields, so that index i means the same
        // field in both lists after the click.
        QList<const Unit*> runUnit2Before;
        for (int id : runFields)
            runUnit2Before << runListModel->descriptor(id)->unit2;

        // The spies are attached after the widgets are set up, so they count only what the click
        // causes.
        QSignalSpy projectSaves(projectListModel, &CustomSqlTableModel::signal_requestModelConfigurationSave);
        QSignalSpy runSaves(runListModel, &CustomSqlTableModel::signal_requestModelConfigurationSave);
        QSignalSpy projectHeaders(projectListModel, &QAbstractItemModel::headerDataChanged);
        settings.pushButton_settings_updateUnits->click();

        // One save request per model is expected in both data rows, even when no field has the
        // quantity.
        QCOMPARE(projectSaves.count(), 1);
        QCOMPARE(runSaves.count(), 1);
        // One header signal per changed project field, therefore none in the row without matching
        // fields.
        QCOMPARE(projectHeaders.count(), int(projectFields.size()));
        for (int id : projectFields) {
            QCOMPARE(projectListModel->descriptor(id)->unit, chosen);
            QCOMPARE(projectListModel->descriptor(id)->unit2, chosen);
        }
        // Run fields take the chosen unit as their first unit only; the second must be the one
        // remembered before the click.
        for (int i = 0; i < runFields.size(); ++i) {
            QCOMPARE(runListModel->descriptor(runFields.at(i))->unit, chosen);
            QCOMPARE(runListModel->descriptor(runFields.at(i))->unit2, runUnit2Before.at(i));
        }
    }
};

VARNIX_TEST_MAIN(TstSettingsUnits)
#include "tst_settingsunits.moc"
