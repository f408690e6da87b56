// The built-in graph report printed from runs unlike the example's, and on
// other sheets (ExampleReportsFixture::fitEveryRun).
#include "ExampleReportsFixture.h"
#include "TestMain.h"

class TestExampleReportsFitGraph : public QObject, public ExampleReportsFixture
{
    Q_OBJECT

private slots:
    void initTestCase() { openRuns(); }
    void cleanupTestCase() { closeRuns(); }

    void builtInReportsFitEveryRun_data() { fitEveryRunRows(QStringLiteral("graph")); }
    void builtInReportsFitEveryRun() { fitEveryRun(); }
};

VARNIX_TEST_MAIN(TestExampleReportsFitGraph)
#include "tst_examplereports_fitgraph.moc"
