#include "TestMain.h"
#include "dyno/DynoProjectHook.h"
#include "runs/RunFieldCatalogue.h"
#include "runs/RunFieldTexts.h"

#include <QtTest>

// The dyno settings reach the project's wheel diameter by a number of their own,
// since they sit below the run field catalogue; both must name the same field.
static_assert(DynoProjectHook::WheelDiameterField == ProjectField_wheelDiameter);
static_assert(int(RunFieldTexts::RunTable) == int(DynoProjectHook::RunTable)
              && int(RunFieldTexts::ProjectTable) == int(DynoProjectHook::ProjectTable));

class TestFieldCatalogue : public QObject
{
    Q_OBJECT

private slots:
    void wheelDiameterFieldOfTheDynoSettings()
    {
        const FieldCatalogueEntry_t* field = RunFieldCatalogue::projectField(DynoProjectHook::WheelDiameterField);
        QVERIFY(field);
        QCOMPARE(QString::fromLatin1(field->key), QStringLiteral("wheelDiameter"));
        QCOMPARE(field->dataType, SQLiteDataType::Real);
    }
};

VARNIX_TEST_MAIN(TestFieldCatalogue)
#include "tst_fieldcatalogue.moc"
