// The built-in reports print as quickly with three run names of 0.9 MB that
// differ only at their end as with short ones (ExampleReportsFixture::longRunTexts).
#include "ExampleReportsFixture.h"
#include "TestMain.h"

class TestExampleReportsLongPrefix : public QObject, public ExampleReportsFixture
{
    Q_OBJECT

private slots:
    void initTestCase() { openRuns(); }
    void cleanupTestCase() { closeRuns(); }

    void longRunTextsPrintQuickly_data() { longRunTextsRows(true); }
    void longRunTextsPrintQuickly() { longRunTexts(); }
};

VARNIX_TEST_MAIN(TestExampleReportsLongPrefix)
#include "tst_examplereports_longprefix.moc"
