// The built-in table report printed from runs unlike the example's, and on
// other sheets (ExampleReportsFixture::fitEveryRun).
#include "ExampleReportsFixture.h"
#include "TestMain.h"

class TestExampleReportsFitTable : public QObject, public ExampleReportsFixture
{
    Q_OBJECT

private slots:
    void initTestCase() { openRuns(); }
    void cleanupTestCase() { closeRuns(); }

    void builtInReportsFitEveryRun_data() { fitEveryRunRows(QStringLiteral("table")); }
    void builtInReportsFitEveryRun() { fitEveryRun(); }
};

VARNIX_TEST_MAIN(TestExampleReportsFitTable)
#include "tst_examplereports_fittable.moc"
