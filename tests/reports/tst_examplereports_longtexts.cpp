// The built-in reports print as quickly with run names and comments of 0.9 MB
// as with short ones (ExampleReportsFixture::longRunTexts).
#include "ExampleReportsFixture.h"
#include "TestMain.h"

class TestExampleReportsLongTexts : public QObject, public ExampleReportsFixture
{
    Q_OBJECT

private slots:
    void initTestCase() { openRuns(); }
    void cleanupTestCase() { closeRuns(); }

    void longRunTextsPrintQuickly_data() { longRunTextsRows(false); }
    void longRunTextsPrintQuickly() { longRunTexts(); }
};

VARNIX_TEST_MAIN(TestExampleReportsLongTexts)
#include "tst_examplereports_longtexts.moc"
