// Graphs and pictures in user templates keep the margins of the page set-up
// (ExampleReportsFixture::keepTheSetMargins).
#include "ExampleReportsFixture.h"
#include "TestMain.h"

class TestExampleReportsPictures : public QObject, public ExampleReportsFixture
{
    Q_OBJECT

private slots:
    void initTestCase() { openRuns(); }
    void cleanupTestCase() { closeRuns(); }

    void reportsKeepTheSetMargins_data() { keepTheSetMarginsRows(PictureRows); }
    void reportsKeepTheSetMargins() { keepTheSetMargins(); }
};

VARNIX_TEST_MAIN(TestExampleReportsPictures)
#include "tst_examplereports_pictures.moc"
