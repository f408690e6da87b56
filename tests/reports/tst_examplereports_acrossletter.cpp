// Run tables across page breaks on Letter keep the margins and their rows whole
// (ExampleReportsFixture::keepTheSetMargins).
#include "ExampleReportsFixture.h"
#include "TestMain.h"

class TestExampleReportsAcrossLetter : public QObject, public ExampleReportsFixture
{
    Q_OBJECT

private slots:
    void initTestCase() { openRuns(); }
    void cleanupTestCase() { closeRuns(); }

    void reportsKeepTheSetMargins_data() { keepTheSetMarginsRows(AcrossLetterRows); }
    void reportsKeepTheSetMargins() { keepTheSetMargins(); }
};

VARNIX_TEST_MAIN(TestExampleReportsAcrossLetter)
#include "tst_examplereports_acrossletter.moc"
