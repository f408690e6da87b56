/*
 * Tests the bins editor: how it generates lines from start, step and end, how it parses the text
 * on accept, and how it is reached through BinsEditorHook. Most tests never show the dialog; they
 * fill its child widgets and call its slots or click its button directly. MessageCapture collects
 * the messages so that their number and text can be checked. The dialog works on a list passed by
 * pointer, and the tests require that only a successful accept changes it. The last test runs the
 * dialog modally and answers it from a timer.
 */
#include "TestMain.h"
#include "TestUtil.h"

#include "app/MySettings.h"
#include "lib/MessageCapture.h"
#include "tables/BinsEditorDialog.h"
#include "tables/TablesModule.h"
#include "widgets/numbers/BinsEditorHook.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

#include <cmath>
#include <limits>
#include <memory>

namespace {

// Callers use fixed indexes, 0 for start, 1 for step and 2 for end, so a new or moved spin box in
// the dialog breaks them.
QList<QDoubleSpinBox*> boxesOf(BinsEditorDialog& dialog)
{
    // Start, step, end in their order of creation.
    return dialog.findChildren<QDoubleSpinBox*>();
}

QTextEdit* textOf(BinsEditorDialog& dialog)
{
    return dialog.findChild<QTextEdit*>();
}

// Skipping empty parts makes an empty text give 0 lines instead of one empty string, and a
// trailing line break adds nothing.
QStringList linesOf(BinsEditorDialog& dialog)
{
    return textOf(dialog)->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

class TestBinsEditorDialog : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestUtil::TemporaryHome> home;

private slots:
    void initTestCase()
    {
        home = std::make_unique<TestUtil::TemporaryHome>();
        MySettings::instance();
    }

    void layout()
    {
        QList<double> bins;
        BinsEditorDialog dialog(&bins, nullptr);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Bins Editor"));
        QCOMPARE(dialog.size(), QSize(600, 800));
        const QList<QDoubleSpinBox*> boxes = boxesOf(dialog);
        // Guards the indexing below: on a mismatch QCOMPARE leaves the test before a box out of
        // range is read.
        QCOMPARE(boxes.size(), 3);
        QCOMPARE(boxes[0]->value(), 0.0);
        QCOMPARE(boxes[1]->value(), 10.0);
        QCOMPARE(boxes[2]->value(), 100.0);
        // The smallest step is above zero, so a generated series always moves towards its end.
        QCOMPARE(boxes[1]->minimum(), 0.001);
        // The outer boxes accept infinity, which is why generating has to check for it itself.
        QVERIFY(std::isinf(boxes[0]->minimum()) && std::isinf(boxes[2]->maximum()));
        QCOMPARE(textOf(dialog)->placeholderText(), QStringLiteral("Example:\n1\n2\n5\n10"));
    }

    void generate_data()
    {
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("step");
        QTest::addColumn<double>("end");
        QTest::addColumn<int>("lines");
        QTest::addColumn<QString>("last");
        QTest::addColumn<bool>("limitInfo");
        // Both ends count: 0, 10 and so on up to 100 make 11 lines.
        QTest::newRow("initial boxes") << 0.0 << 10.0 << 100.0 << 11 << "100" << false;
        // The message depends on reaching 100 lines, not on losing values: 1 to 100 fits
        // completely and is still reported.
        QTest::newRow("exactly 100") << 1.0 << 1.0 << 100.0 << 100 << "100" << true;
        QTest::newRow("cut at 100") << 1.0 << 1.0 << 1000.0 << 100 << "100" << true;
        // An empty range gives no lines and no message.
        QTest::newRow("end below start") << 5.0 << 1.0 << 4.0 << 0 << "" << false;
        QTest::newRow("single value") << 5.0 << 1.0 << 5.0 << 1 << "5" << false;
        // Gives 0, 0.25, 0.5, 0.75 and 1. Quarters are exact in binary, so the end value is met
        // without rounding error.
        QTest::newRow("fractions") << 0.0 << 0.25 << 1.0 << 5 << "1" << false;
    }

    void generate()
    {
        QFETCH(double, start);
        QFETCH(double, step);
        QFETCH(double, end);
        QFETCH(int, lines);
        QFETCH(QString, last);
        QFETCH(bool, limitInfo);
        QList<double> bins = {1.0, 2.0};
        BinsEditorDialog dialog(&bins, nullptr);
        const QList<QDoubleSpinBox*> boxes = boxesOf(dialog);
        boxes[0]->setValue(start);
        boxes[1]->setValue(step);
        boxes[2]->setValue(end);
        // Has to exist before the click to catch the message that the click may cause.
        MessageCapture boxesShown;
        dialog.findChild<QPushButton*>()->click(); // "Generate" is the only push button outside the box
        const QStringList text = linesOf(dialog);
        QCOMPARE(text.size(), lines);
        // first() and last() must not be called on an empty list, so the rows that expect no lines
        // skip them.
        if (lines > 0) {
            QCOMPARE(text.first(), QString::number(start, 'g', 6));
            QCOMPARE(text.last(), last);
        }
        QCOMPARE(boxesShown.count(), limitInfo ? 1 : 0);
        if (limitInfo)
            QCOMPARE(boxesShown.lastText(), QStringLiteral("Bins generation stopped at 100 elements"));
        // Generating changes only the text.
        QCOMPARE(bins, (QList<double>{1.0, 2.0}));
    }

    void generateRefusesInfiniteBounds()
    {
        QList<double> bins;
        BinsEditorDialog dialog(&bins, nullptr);
        // Gives the refused run something to lose: the text must come out unchanged, including its
        // line break.
        textOf(dialog)->setPlainText(QStringLiteral("7\n"));
        boxesOf(dialog)[2]->setValue(std::numeric_limits<double>::infinity());
        MessageCapture shown;
        dialog.slot_generate();
        QCOMPARE(shown.errorCount(), 1);
        QCOMPARE(shown.lastText(), QStringLiteral("Only finite values can be used for bins generation"));
        QCOMPARE(textOf(dialog)->toPlainText(), QStringLiteral("7\n"));
    }

    // An empty error means that the text must be accepted. In rows with an error the result column
    // is only a filler, since accept() then compares with the old list.
    void accept_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QList<double>>("result");
        QTest::newRow("rising") << "1\n2\n5\n10"
                                << "" << QList<double>{1, 2, 5, 10};
        QTest::newRow("empty lines and trailing break") << "\n1\n\n2.5\n"
                                                        << "" << QList<double>{1, 2.5};
        QTest::newRow("spaces around numbers and exponents") << " 1 \n2e3"
                                                             << "" << QList<double>{1, 2000};
        QTest::newRow("empty text") << ""
                                    << "" << QList<double>{};
        // Equal values are refused like falling ones, so the rise must be strict.
        QTest::newRow("equal neighbours") << "1\n1\n2"
                                          << "Bins must be monotonically rising" << QList<double>{};
        QTest::newRow("falling") << "2\n1"
                                 << "Bins must be monotonically rising" << QList<double>{};
        // Spaces make the line non-empty, so unlike a truly empty line it is not skipped and fails
        // as a number.
        QTest::newRow("blank-only line") << "1\n   \n2"
                                         << "Error converting line to number" << QList<double>{};
        QTest::newRow("comma decimal") << "1,5"
                                       << "Error converting line to number" << QList<double>{};
        // "inf" and "nan" do convert to a double, so they pass the number conversion and need a
        // check and a message of their own.
        QTest::newRow("infinite") << "1\ninf"
                                  << "Only finite numbers can be used" << QList<double>{};
        QTest::newRow("nan") << "nan"
                             << "Only finite numbers can be used" << QList<double>{};
    }

    void accept()
    {
        QFETCH(QString, text);
        QFETCH(QString, error);
        QFETCH(QList<double>, result);
        // Matches no row's result, not even the empty one, so a list that was cleared or partly
        // written is told apart from an untouched one.
        const QList<double> before = {-1.0, 3.0};
        QList<double> bins = before;
        BinsEditorDialog dialog(&bins, nullptr);
        textOf(dialog)->setPlainText(text);
        MessageCapture shown;
        dialog.slot_buttonBox_accept();
        if (error.isEmpty()) {
            QCOMPARE(shown.count(), 0);
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            QCOMPARE(bins, result);
        } else {
            QCOMPARE(shown.errorCount(), 1);
            QCOMPARE(shown.lastText(), error);
            // Rejected is also what a QDialog reports before it has finished, so this shows that
            // the failed accept did not close it as accepted.
            QCOMPARE(dialog.result(), int(QDialog::Rejected));
            QCOMPARE(bins, before);
        }
    }

    // The text carries six significant digits, so accepting without an edit already changes the
    // list: 0.1234567 comes back as 0.123457 and 1234567 as 1234570.
    void valuesRoundToSixDigits()
    {
        QList<double> bins = {0.1234567, 2.0, 1234567.0};
        BinsEditorDialog dialog(&bins, nullptr);
        QCOMPARE(linesOf(dialog), (QStringList{"0.123457", "2", "1.23457e+06"}));
        dialog.slot_buttonBox_accept();
        QCOMPARE(bins, (QList<double>{0.123457, 2.0, 1.23457e+06}));
    }

    // The value boxes and channel setups reach the dialog through the bins editor hook.
    void hookRunsTheDialog_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("accepted") << true;
        QTest::newRow("cancelled") << false;
    }

    void hookRunsTheDialog()
    {
        QFETCH(bool, accept);
        // Empties the hook and keeps the former handler, so that isSet() below proves that
        // install() filled it.
        const auto previous = BinsEditorHook::editor().set(nullptr);
        TablesModule::install();
        QVERIFY(BinsEditorHook::editor().isSet());
        QString title;
        // Must be queued before edit() is called, because that call blocks until the dialog
        // closes. The timer fires inside the dialog's event loop, while the captured locals are
        // still alive.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<BinsEditorDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            title = dialog->windowTitle();
            // Entered in the cancelled case too, so that the unchanged list shows that reject()
            // discards valid text.
            dialog->findChild<QTextEdit*>()->setPlainText(QStringLiteral("3\n4\n"));
            accept ? dialog->slot_buttonBox_accept() : dialog->reject();
        });
        QList<double> bins = {1.0};
        QCOMPARE(BinsEditorHook::edit(bins, nullptr), accept);
        QCOMPARE(title, QStringLiteral("Bins Editor"));
        QCOMPARE(bins, accept ? (QList<double>{3.0, 4.0}) : (QList<double>{1.0}));
        BinsEditorHook::editor().set(previous);
    }
};

VARNIX_TEST_MAIN(TestBinsEditorDialog)
#include "tst_binseditordialog.moc"
