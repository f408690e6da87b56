#include "TestMain.h"
#include "TestUtil.h"

#include "app/MySettings.h"
#include "functions/Argument.h"
#include "functions/Function.h"
#include "functions/FunctionsModule.h"
#include "lib/Units.h"
#include "tables/FunctionDialog.h"
#include "tables/FunctionManager.h"
#include "tables/FunctionsModel.h"
#include "tables/TablesModule.h"

#include <QApplication>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QProcess>
#include <QTableView>
#include <QTimer>
#include <QtTest>
#include <memory>

// Pictures of the function editor opened from the function manager, for a
// look by eye under Xvfb. Runs only with VARNIX_SCREENSHOT_DIR set, e.g.
//   VARNIX_SCREENSHOT_DIR=/tmp/shots xvfb-run -a -s "-screen 0 1600x1000x24" tests_tables tst_functiondialogshots
class TestFunctionDialogShots : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestUtil::TemporaryHome> home;

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("VARNIX_SCREENSHOT_DIR"))
            QSKIP("pictures only on request (VARNIX_SCREENSHOT_DIR)");
        home = std::make_unique<TestUtil::TemporaryHome>();
        MySettings::destroyInstance();
        Units::init();
        FunctionsModule::install();
        TablesModule::install();

        QDomDocument document;
        QDomElement root = document.createElement("functions");
        document.appendChild(root);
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
        add("formula", 30, [](Function& f) { f.equation = "A*B+C^2"; });
        add("curve", 31, [](Function& f) { f.map1d.points = {{0, 0}, {2, 10}, {5, 40}, {8, 45}}; });
        add("table", 32, [](Function& f) {
            f.map2d.axes[Map2D::AxisY].bins = {0, 1, 2, 3};
            f.map2d.axes[Map2D::AxisX].bins = {0, 2, 4, 6, 8};
            for (int i = 0; i < 20; ++i)
                f.map2d.values << i * 1.5;
        });
        QFile file(MySettings::instance().settingsDir.filePath("functions.xml"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(document.toByteArray());
    }

    void pictures()
    {
        const QDir out(qEnvironmentVariable("VARNIX_SCREENSHOT_DIR"));
        QVERIFY(out.mkpath("."));
        FunctionManager manager;
        manager.setup();
        manager.resize(500, 200);
        manager.show();
        QVERIFY(QTest::qWaitForWindowExposed(&manager));
        QTableView* view = manager.tableView;
        const QStringList shots{"operator_plus", "operator_equation", "operator_map1D", "operator_map2D"};
        for (int row = 0; row < shots.size(); ++row) {
            const QString path = out.filePath(shots.at(row) + ".png");
            auto* poll = new QTimer(this);
            connect(poll, &QTimer::timeout, this, [poll, path] {
                auto* dialog = qobject_cast<FunctionDialog*>(QApplication::activeModalWidget());
                if (!dialog)
                    return;
                poll->stop();
                dialog->move(0, 0);
                QTest::qWait(400);
                QProcess::execute("import", {"-window", "root", path});
                dialog->reject();
            });
            poll->start(20);
            const QRect cell = view->visualRect(view->model()->index(row, 0));
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
            delete poll;
            QVERIFY(QFile::exists(path));
        }
    }
};

VARNIX_TEST_MAIN(TestFunctionDialogShots)
#include "tst_functiondialogshots.moc"
