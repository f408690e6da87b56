// The graph and the table report keep the margins of every page set-up
// (ExampleReportsFixture::keepTheSetMargins).
#include "ExampleReportsFixture.h"
#include "TestMain.h"

class TestExampleReportsMargins : public QObject, public ExampleReportsFixture
{
    Q_OBJECT

private slots:
    void initTestCase() { openRuns(); }
    void cleanupTestCase() { closeRuns(); }

    void reportsKeepTheSetMargins_data() { keepTheSetMarginsRows(SheetRows); }
    void reportsKeepTheSetMargins() { keepTheSetMargins(); }
};

VARNIX_TEST_MAIN(TestExampleReportsMargins)
#include "tst_examplereports_margins.moc"
