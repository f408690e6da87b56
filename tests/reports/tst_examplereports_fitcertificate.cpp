// The built-in certificate report printed from runs unlike the example's, and on
// other sheets (ExampleReportsFixture::fitEveryRun).
#include "ExampleReportsFixture.h"
#include "TestMain.h"

class TestExampleReportsFitCertificate : public QObject, public ExampleReportsFixture
{
    Q_OBJECT

private slots:
    void initTestCase() { openRuns(); }
    void cleanupTestCase() { closeRuns(); }

    void builtInReportsFitEveryRun_data() { fitEveryRunRows(QStringLiteral("certificate")); }
    void builtInReportsFitEveryRun() { fitEveryRun(); }
};

VARNIX_TEST_MAIN(TestExampleReportsFitCertificate)
#include "tst_examplereports_fitcertificate.moc"
