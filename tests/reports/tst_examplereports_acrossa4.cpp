// Run tables across page breaks on A4 keep the margins and their rows whole
// (ExampleReportsFixture::keepTheSetMargins).
#include "ExampleReportsFixture.h"
#include "TestMain.h"

class TestExampleReportsAcrossA4 : public QObject, public ExampleReportsFixture
{
    Q_OBJECT

private slots:
    void initTestCase() { openRuns(); }
    void cleanupTestCase() { closeRuns(); }

    void reportsKeepTheSetMargins_data() { keepTheSetMarginsRows(AcrossA4Rows); }
    void reportsKeepTheSetMargins() { keepTheSetMargins(); }
};

VARNIX_TEST_MAIN(TestExampleReportsAcrossA4)
#include "tst_examplereports_acrossa4.moc"
