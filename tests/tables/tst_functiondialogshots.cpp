/*
 * Writes a list of four functions to the temporary settings home and opens each from the manager
 * by a double click on its row. While the modal editor is up, a callback waits for its preview,
 * saves the picture and copies what the editor shows into local variables. The editor is then
 * rejected, the double click returns, and the copies are compared with the test data. The list
 * file must be in place before the first manager is set up, since that is when it is read.
 */
#include "ModalAnswerer.h"
#include "TestMain.h"
#include "TestUtil.h"

#include "app/MySettings.h"
#include "functions/Argument.h"
#include "functions/Function.h"
#include "functions/FunctionsModule.h"
#include "functions/Map2DEditor.h"
#include "functions/Map2DTableCrosshair.h"
#include "functions/Map2DTableModel.h"
#include "functions/PointVectorEditor.h"
#include "functions/PointVectorPlotView.h"
#include "lib/Units.h"
#include "lib/ui/AppColors.h"
#include "tables/FunctionDialog.h"
#include "tables/FunctionManager.h"
#include "tables/FunctionsModel.h"
#include "tables/TablesModule.h"

#include <QComboBox>
#include <QDomDocument>
#include <QFile>
#include <QFormLayout>
#include <QLineEdit>
#include <QTableView>
#include <QtTest>
#include <memory>

// Pictures of the function editor opened from the function manager, one per
// kind of operator, each with the editor rows that kind shows. The pictures
// go to $VARNIX_SCREENSHOT_DIR for a look by eye, e.g.
//   VARNIX_SCREENSHOT_DIR=/tmp/shots QT_QPA_PLATFORM=offscreen tests_tables tst_functiondialogshots
class TestFunctionDialogShots : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestUtil::TemporaryHome> home;

private slots:
    void initTestCase()
    {
        home = std::make_unique<TestUtil::TemporaryHome>();
        MySettings::destroyInstance();
        Units::init();
        // The application's colours, as the editor has them in the program.
        AppColors::init(false);
        FunctionsModule::install();
        TablesModule::install();

        QDomDocument document;
        QDomElement root = document.createElement("functions");
        document.appendChild(root);
        // Operands A and B get the constants 3 and 2 before fill runs, so that fill can override
        // them. The order of the add calls becomes the row order in the manager, which the row
        // column of pictures_data relies on.
        const auto add = [&](const QString& name, int op, const std::function<void(Function&)>& fill) {
            Function f;
            f.setName(name);
            f.setOperator(op);
            f.arguments[0]->setConstant(3.0, false);
            f.arguments[1]->setConstant(2.0, false);
            fill(f);
            QDomElement element = document.createElement("function");
            f.writeDomElement(element);
            root.appendChild(element);
        };
        add("sum", 2, [](Function&) {});
        add("formula", Function::OperatorEquation, [](Function& f) { f.equation = "A*B+C^2"; });
        add("curve", Function::OperatorMap1D, [](Function& f) {
            f.map1d.points = {{0, 0}, {2, 10}, {5, 40}, {8, 45}};
        });
        // Four Y bins and five X bins need 4 * 5 = 20 values, which run from 0 to 28.5 in steps of
        // 1.5. The table is later expected as QSize(5, 4), meaning columns by rows.
        add("table", Function::OperatorMap2D, [](Function& f) {
            f.map2d.axes[Map2D::AxisY].bins = {0, 1, 2, 3};
            f.map2d.axes[Map2D::AxisX].bins = {0, 2, 4, 6, 8};
            for (int i = 0; i < 20; ++i)
                f.map2d.values << i * 1.5;
        });
        // The list is saved where the manager will look for it. The file is closed, and so
        // flushed, when it goes out of scope at the end of this function.
        QFile file(MySettings::instance().settingsDir.filePath("functions.xml"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(document.toByteArray());
    }

    // The row's double click opens the editor of that function with the rows of
    // its operator: the equation, the curve or the table, or none of them.
    void pictures_data()
    {
        // The last three columns also say which editor must be visible. An empty equation, an
        // empty curve or an invalid QSize means that the matching row has to be hidden.
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("op");
        QTest::addColumn<QString>("equation");
        QTest::addColumn<QList<QPointF>>("curve");
        QTest::addColumn<QSize>("table");
        QTest::newRow("operator_plus") << 0 << "sum" << 2 << QString() << QList<QPointF>() << QSize();
        QTest::newRow("operator_equation")
            << 1 << "formula" << int(Function::OperatorEquation) << "A*B+C^2" << QList<QPointF>() << QSize();
        QTest::newRow("operator_map1D") << 2 << "curve" << int(Function::OperatorMap1D) << QString()
                                        << QList<QPointF>{{0, 0}, {2, 10}, {5, 40}, {8, 45}} << QSize();
        QTest::newRow("operator_map2D") << 3 << "table" << int(Function::OperatorMap2D) << QString() << QList<QPointF>()
                                        << QSize(5, 4);
    }

    void pictures()
    {
        QFETCH(int, row);
        QFETCH(QString, name);
        QFETCH(int, op);
        QFETCH(QString, equation);
        QFETCH(QList<QPointF>, curve);
        QFETCH(QSize, table);
        // Each case builds its own manager over the same list. It must still have four rows every
        // time, so no case may change or reload the list into something else.
        FunctionManager manager;
        manager.setup();
        manager.resize(500, 200);
        manager.show();
        QVERIFY(QTest::qWaitForWindowExposed(&manager));
        QTableView* view = manager.tableView;
        QCOMPARE(view->model()->rowCount(), 4);

        // This starts as a failure and is replaced only from inside the callback. If the double
        // click opens nothing, or opens some other modal widget, the text stays and the test
        // reports it.
        QString shotError = QStringLiteral("no editor opened");
        QString shownName, shownEquation;
        int shownOperator = -1;
        // Starts as true because the sum and the equation have no preview to wait for, and neither
        // branch below touches it for them.
        bool previewShown = true;
        bool equationShown = false, curveShown = false, tableShown = false;
        QList<QPointF> shownCurve;
        QSize shownTable;
        ModalAnswerer answerer({[&](QWidget* modal) {
            auto* dialog = qobject_cast<FunctionDialog*>(modal);
            if (!dialog)
                return;
            dialog->move(0, 0);
            // The curve's tracker and the table's crosshair mark operand A (3),
            // drawn by the preview timer: the picture waits for them.
            PointVectorEditor* curveEditor = dialog->map1dEditor;
            // The flag is set from afterReplot and not by reading the tracker directly. The
            // position can already be 3 before the plot has been painted with it, and the picture
            // would then lack the tracker.
            bool trackerDrawn = false;
            const QMetaObject::Connection replots
                = QObject::connect(curveEditor->plotView(), &QCustomPlot::afterReplot, dialog,
                                   [&] { trackerDrawn = curveEditor->trackerShownX() == 3.0; });
            const Map2DTableCrosshair* crosshair = dialog->map2dEditor->tableCrosshair();
            if (dialog->form->isRowVisible(curveEditor))
                previewShown = QTest::qWaitFor([&] { return trackerDrawn; });
            else if (dialog->form->isRowVisible(dialog->map2dEditor))
                previewShown = QTest::qWaitFor([&] { return crosshair->lineX() > 0 && crosshair->lineY() > 0; });
            // The slot captures local variables by reference, and the dialog may replot again
            // after this callback has returned. It has to be cut off while those variables still
            // exist.
            QObject::disconnect(replots);
            // The preview is judged first, so that a missing tracker or crosshair is reported as
            // such and no incomplete picture is saved. On success saveScreenshot gives an empty
            // text, which is what the check after the double click expects.
            if (!previewShown)
                shotError = QStringLiteral("the preview was not drawn");
            else if (QTest::qWaitForWindowExposed(dialog))
                shotError = TestUtil::saveScreenshot(QString::fromLatin1(QTest::currentDataTag()), {dialog});
            else
                shotError = QStringLiteral("the editor was not exposed");
            // The values are copied out here because the dialog is finished by the time the double
            // click returns.
            shownName = dialog->nameField->text();
            shownOperator = dialog->operatorSelector->currentIndex();
            equationShown = dialog->form->isRowVisible(dialog->equationField);
            shownEquation = dialog->equationField->text();
            curveShown = dialog->form->isRowVisible(dialog->map1dEditor);
            shownCurve = dialog->map1dEditor->getVector();
            tableShown = dialog->form->isRowVisible(dialog->map2dEditor);
            const QAbstractItemModel* cells = dialog->map2dEditor->tableModel();
            shownTable = QSize(cells->columnCount(), cells->rowCount());
            // Rejecting ends the modal loop and stores nothing, so the next case finds the list
            // unchanged.
            dialog->reject();
        }});
        // visualRect is in viewport coordinates, so the mouse events below go to the viewport and
        // not to the view itself.
        const QRect cell = view->visualRect(view->model()->index(row, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
        // This call blocks while the editor is open and runs the callback from within. Everything
        // the callback fills in is ready on the next line, and pending() at zero shows that the
        // editor was answered.
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(answerer.pending(), 0);
        QVERIFY2(shotError.isEmpty(), qPrintable(shotError));
        QCOMPARE(shownName, name);
        QCOMPARE(shownOperator, op);
        QCOMPARE(equationShown, !equation.isEmpty());
        if (equationShown)
            QCOMPARE(shownEquation, equation);
        QCOMPARE(curveShown, !curve.isEmpty());
        if (curveShown)
            QCOMPARE(shownCurve, curve);
        QCOMPARE(tableShown, table.isValid());
        if (tableShown)
            QCOMPARE(shownTable, table);
    }
};

VARNIX_TEST_MAIN(TestFunctionDialogShots)
#include "tst_functiondialogshots.moc"
