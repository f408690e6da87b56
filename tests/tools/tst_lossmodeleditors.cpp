/*
 * Checks the loss-model polynomial, its text form and the two coefficient editors built around it.
 * Free functions are compared with tables of lists, while the editors are driven through their
 * fields, slots, the clipboard, a replaced file dialog and the settings store. One editor works on
 * a list owned by the caller, the other holds its own list and hands it out through a getter, a
 * property and a signal. Field edits are announced with a delay, so those tests wait on a signal
 * spy. The first setup slot has to succeed before the other tests run, because they rely on units,
 * settings and channels.
 */
#include "TestMain.h"
#include "RecalcRunWriter.h"
#include "TestUtil.h"

#include "analysis/VectorScatterPlot.h"
#include "app/MySettings.h"
#include "app/paths/PathSaver.h"
#include "channels/Channels.h"
#include "channels/DeviceProfile.h"
#include "lib/MessageCapture.h"
#include "lib/Quantity.h"
#include "lib/Unit.h"
#include "lib/Units.h"
#include "lib/fitting/LossModelEquationText.h"
#include "lib/fitting/LossModelValue.h"
#include "tools/DynoSettingsLossModelEditor.h"
#include "tools/LossModelEditor.h"
#include "tools/LossModelEditorDialog.h"
#include "widgets/numbers/SciNotDoubleSpinBox.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cmath>

#include <memory>

namespace {

using Coefficients = QList<double>;

} // namespace

// Qt Test calls each private slot here. A slot with a partner ending in _data runs once per row of
// that table and reads the row with QFETCH, so column names and types must match in both.
class TestLossModelEditors : public QObject
{
    Q_OBJECT

private:
    // Filled in initTestCase() and held as a member, so that it lives until the test object is
    // destroyed, after the last slot has run.
    std::unique_ptr<TestUtil::TemporaryHome> home;
    QTemporaryDir dir;

private slots:
    // Order matters: the home is put in place before MySettings::instance() is first called, so
    // the store is not set up around the user's own home. A failed QVERIFY here makes Qt Test skip
    // the test functions.
    void initTestCase()
    {
        home = std::make_unique<TestUtil::TemporaryHome>();
        QVERIFY(dir.isValid());
        Units::init();
        MySettings::instance();
        deviceProfile.setDeviceCode(1);
        channels.initChannels();
    }

    // The value is c0 + c1·x + c2·x² + c3·x³ + c4·x⁴, with the list index as the power. For {5, 2,
    // 0.5} at x = 3 that gives 5 + 6 + 4.5 = 15.5.
    void rule_data()
    {
        QTest::addColumn<Coefficients>("list");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("expected");
        QTest::newRow("empty") << Coefficients{} << 3.0 << 0.0;
        // Two entries give 0, not 5 + 2·3 = 11: a list this short counts as no model, although its
        // coefficients are not zero.
        QTest::newRow("two entries") << Coefficients{5.0, 2.0} << 3.0 << 0.0;
        QTest::newRow("three entries") << Coefficients{5.0, 2.0, 0.5} << 3.0 << 5.0 + 6.0 + 4.5;
        QTest::newRow("four entries") << Coefficients{0.0, 1.0, 0.0, 2.0} << 2.0 << 2.0 + 16.0;
        QTest::newRow("five entries") << Coefficients{1.0, 1.0, 1.0, 1.0, 1.0} << 2.0 << 31.0;
        // Entries past the fifth do not count. Were the sixth used, 100·2⁵ = 3200 would be added
        // to the 1 + 2 + 4 + 8 + 16 = 31 expected here.
        QTest::newRow("seven entries, last two ignored")
            << Coefficients{1.0, 1.0, 1.0, 1.0, 1.0, 100.0, 100.0} << 2.0 << 31.0;
    }

    void rule()
    {
        QFETCH(Coefficients, list);
        QFETCH(double, x);
        QFETCH(double, expected);
        QCOMPARE(lossModelValue(list, x), expected);
    }

    // c0 is printed with six fixed decimals, the others in exponent form with two decimals and a
    // forced sign, so 100 becomes +1.00E+02. Coefficients absent from the list are printed as
    // zero, which keeps the text at five terms for any of these lengths.
    void equationText_data()
    {
        QTest::addColumn<Coefficients>("list");
        QTest::addColumn<QString>("expected");
        QTest::newRow("fitted model")
            << Coefficients{0.0, 100.0, 1.0, 0.1, 0.001}
            << QStringLiteral(u"Loss(x) = 0.000000 +1.00E+02 * v +1.00E+00 * v² +1.00E-01 * v³ +1.00E-03 * "
                              u"v<sup>4</sup>");
        QTest::newRow("empty") << Coefficients{}
                               << QStringLiteral(
                                      u"Loss(x) = 0.000000 +0.00E+00 * v +0.00E+00 * v² +0.00E+00 * v³ +0.00E+00 * "
                                      u"v<sup>4</sup>");
        // A two-entry list is printed with its real coefficients, even though lossModelValue()
        // yields 0 for a list of that length.
        QTest::newRow("short, with c0")
            << Coefficients{1.5, 2.0}
            << QStringLiteral(u"Loss(x) = 1.500000 +2.00E+00 * v +0.00E+00 * v² +0.00E+00 * v³ +0.00E+00 * "
                              u"v<sup>4</sup>");
    }

    void equationText()
    {
        QFETCH(Coefficients, list);
        QFETCH(QString, expected);
        QCOMPARE(lossModelEquationText(list), expected);
    }

    // One table for both editors; "unchanged" texts leave the previous model.
    void paste_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Coefficients>("expected");
        // Starting model of both editors; paste() repeats the same literal, and the two must stay
        // equal or the refused rows compare against the wrong list.
        const Coefficients previous{0.0, 7.0, 7.0, 7.0, 7.0};
        QTest::newRow("three numbers") << QStringLiteral("1 2 3") << Coefficients{1, 2, 3, 0, 0};
        // The text is split at every single blank and an empty part becomes 0. "1  2" splits into
        // "1", "" and "2", which gives 1, 0, 2 and is then padded with zeros to five.
        QTest::newRow("two blanks count as an empty part") << QStringLiteral("1  2") << Coefficients{1, 0, 2, 0, 0};
        QTest::newRow("one, two blanks, two") << QStringLiteral("1   2") << Coefficients{1, 0, 0, 2, 0};
        QTest::newRow("seven numbers keep five") << QStringLiteral("1 2 3 4 5 6 7") << Coefficients{1, 2, 3, 4, 5};
        // This is the text that copy() expects for its "five" row. The trailing blank creates an
        // empty sixth part, which falls away because five values are kept.
        QTest::newRow("copied form with trailing blank")
            << QStringLiteral("0.0000E+00 1.2346E+02 5.0000E-01 1.0000E-02 2.0000E-04 ")
            << Coefficients{0, 123.46, 0.5, 0.01, 0.0002};
        // From here on a paste is all or nothing: one part that is no number, is negative or is
        // nan leaves the whole previous model in place, including the parts before it that could
        // be read.
        QTest::newRow("text is not pasted") << QStringLiteral("hello world") << previous;
        QTest::newRow("one word spoils the paste") << QStringLiteral("1 x 3") << previous;
        QTest::newRow("negative is refused") << QStringLiteral("1 -2 3") << previous;
        QTest::newRow("nan is refused") << QStringLiteral("1 nan 3") << previous;
        QTest::newRow("empty clipboard") << QString() << previous;
    }

    // Runs the same clipboard text through both editors. The first changes the caller's list
    // through the pointer it was given, the second changes its own list and is read back with
    // getLossModel().
    void paste()
    {
        QFETCH(QString, text);
        QFETCH(Coefficients, expected);
        const Coefficients previous{0.0, 7.0, 7.0, 7.0, 7.0};
        QGuiApplication::clipboard()->setText(text);

        Coefficients list = previous;
        LossModelEditor editor(&list);
        editor.updateEditors();
        editor.slot_pasteFromClipboard();
        QCOMPARE(list, expected);
        for (int i = 1; i < 5; ++i)
            QCOMPARE(editor.field(i)->value(), expected.at(i));

        DynoSettingsLossModelEditor dyno;
        dyno.setLossModel(previous);
        // The spy is attached after setLossModel(), which announces at once; otherwise that signal
        // would be counted as if the paste had sent it.
        QSignalSpy changed(&dyno, &AbstractLossModelEditor::signal_lossModelChanged);
        dyno.slot_pasteFromClipboard();
        QCOMPARE(dyno.getLossModel(), expected);
        // No event loop runs between the paste and this check, so the signal must be sent from
        // within the slot. A refused paste sends none.
        QCOMPARE(changed.count(), expected == previous ? 0 : 1);
        for (int i = 1; i < 5; ++i)
            QCOMPARE(dyno.field(i)->value(), expected.at(i));
    }

    // Values are written with four decimals in exponent form, each followed by a blank, the last
    // one too. Rounding is part of the format: 123.456 is copied as 1.2346E+02 and would be pasted
    // back as 123.46. Short lists are not padded, longer ones stop after five.
    void copy_data()
    {
        QTest::addColumn<Coefficients>("list");
        QTest::addColumn<QString>("expected");
        QTest::newRow("five") << Coefficients{0.0, 123.456, 0.5, 0.01, 0.0002}
                              << QStringLiteral("0.0000E+00 1.2346E+02 5.0000E-01 1.0000E-02 2.0000E-04 ");
        QTest::newRow("three") << Coefficients{1.0, 2.0, 3.0} << QStringLiteral("1.0000E+00 2.0000E+00 3.0000E+00 ");
        QTest::newRow("seven copy five") << Coefficients{1, 2, 3, 4, 5, 6, 7}
                                         << QStringLiteral("1.0000E+00 2.0000E+00 3.0000E+00 4.0000E+00 5.0000E+00 ");
    }

    void copy()
    {
        QFETCH(Coefficients, list);
        QFETCH(QString, expected);
        Coefficients edited = list;
        LossModelEditor editor(&edited);
        QGuiApplication::clipboard()->clear();
        editor.slot_copyToClipboard();
        QCOMPARE(QGuiApplication::clipboard()->text(), expected);
        DynoSettingsLossModelEditor dyno;
        dyno.setLossModel(list);
        // Cleared again, since the first editor has just left the same text there and would hide a
        // second copy that does nothing.
        QGuiApplication::clipboard()->clear();
        dyno.slot_copyToClipboard();
        QCOMPARE(QGuiApplication::clipboard()->text(), expected);
    }

    // A field edit pads a short list to five and is announced once, 500 ms after the last edit.
    void fieldEditIsAnnouncedLater()
    {
        Coefficients list;
        LossModelEditor editor(&list);
        editor.updateEditors();
        QSignalSpy changed(&editor, &LossModelEditor::signal_lossModelChanged);
        // Notes the time of each edit through changed(), so the test can later ask how long after
        // the last edit the signal came.
        TestUtil::BurstClock burst(LossModelEditor::ChangeDelayMs);
        editor.field(3)->setValue(2.5);
        burst.changed();
        // The list itself is updated and padded at once; it is only the signal that waits.
        QCOMPARE(list, (Coefficients{0, 0, 0, 2.5, 0}));
        // Half of the delay, so the second edit falls into the running wait and must restart it.
        // Without a restart the signal would come about 250 ms after the second edit and miss the
        // 450 ms limit below, which leaves 50 ms of slack for timers.
        QTest::qWait(250);
        editor.field(3)->setValue(3.5);
        burst.changed();
        VARNIX_SKIP_IF_STALLED(burst);
        QVERIFY(changed.wait(int(TestUtil::hangBoundMs(20 * 600))));
        QVERIFY(burst.sinceLastChange() >= 450);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(list, (Coefficients{0, 0, 0, 3.5, 0}));

        DynoSettingsLossModelEditor dyno;
        dyno.setLossModel({});
        QSignalSpy dynoChanged(&dyno, &AbstractLossModelEditor::signal_lossModelChanged);
        dyno.field(3)->setValue(2.5);
        // Still zero directly after the edit: this editor delays field edits too, in contrast to
        // its setLossModel() and paste.
        QCOMPARE(dynoChanged.count(), 0);
        QVERIFY(dynoChanged.wait(int(TestUtil::hangBoundMs(20 * 600))));
        QCOMPARE(dynoChanged.takeFirst().at(0).value<Coefficients>(), (Coefficients{0, 0, 0, 2.5, 0}));
    }

    void zeroKeepsLength_data()
    {
        QTest::addColumn<Coefficients>("list");
        QTest::newRow("empty stays empty") << Coefficients{};
        QTest::newRow("three stay three") << Coefficients{1, 2, 3};
        QTest::newRow("five") << Coefficients{0, 1, 2, 3, 4};
    }

    void zeroKeepsLength()
    {
        QFETCH(Coefficients, list);
        Coefficients edited = list;
        LossModelEditor editor(&edited);
        editor.updateEditors();
        QSignalSpy changed(&editor, &LossModelEditor::signal_lossModelChanged);
        editor.slot_lossModelZero();
        // Round brackets choose the constructor taking a size and a fill value; braces would be
        // read as a list of elements.
        QCOMPARE(edited, Coefficients(list.size(), 0.0));
        for (int i = 0; i < 5; ++i)
            QCOMPARE(editor.field(i)->value(), 0.0);
        // The signal is expected in every row, even for the empty list, where zeroing leaves the
        // list as it was.
        QVERIFY(changed.wait(int(TestUtil::hangBoundMs(20 * 600))));
    }

    // The stored list is kept as given: an empty "lossModel" stays empty, and
    // setLossModel announces at once.
    void dynoEditorKeepsList_data()
    {
        QTest::addColumn<Coefficients>("list");
        QTest::newRow("empty") << Coefficients{};
        QTest::newRow("three") << Coefficients{0, 1, 2};
        QTest::newRow("seven") << Coefficients{0, 1, 2, 3, 4, 5, 6};
    }

    void dynoEditorKeepsList()
    {
        QFETCH(Coefficients, list);
        DynoSettingsLossModelEditor dyno;
        QSignalSpy changed(&dyno, &AbstractLossModelEditor::signal_lossModelChanged);
        dyno.setLossModel(list);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).value<Coefficients>(), list);
        QCOMPARE(dyno.getLossModel(), list);
        QCOMPARE(dyno.property("lossModel").value<Coefficients>(), list);
        // Five fields stand for a list of any length: missing entries show 0, and the sixth and
        // seventh have no field yet stay in the list.
        for (int i = 0; i < 5; ++i)
            QCOMPARE(dyno.field(i)->value(), i < list.size() ? list.at(i) : 0.0);
        QVERIFY(!dyno.field(0)->isEnabled());
        // isHidden() tells that the field was hidden on purpose. The editor is never shown here,
        // so isVisible() would be false for its other fields as well.
        QVERIFY(dyno.field(0)->isHidden());
    }

    void argumentName_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::newRow("road speed") << QStringLiteral("v");
        QTest::newRow("roller") << QStringLiteral(u"ω");
    }

    void argumentName()
    {
        QFETCH(QString, argument);
        DynoSettingsLossModelEditor dyno;
        dyno.setArgumentName(argument);
        QCOMPARE(dyno.equationLabel()->text(), QStringLiteral("Loss(") + argument + QStringLiteral(")="));
        const QStringList terms = {QStringLiteral("*") + argument + QStringLiteral("+"),
                                   QStringLiteral("*") + argument + QStringLiteral(u"²+"),
                                   QStringLiteral("*") + argument + QStringLiteral(u"³+"),
                                   QStringLiteral("*") + argument + QStringLiteral("<sup>4</sup>")};
        // Term labels are numbered by power, from 1 to 4, while the list of texts starts at 0. The
        // fourth term ends without a plus sign.
        for (int i = 1; i <= 4; ++i)
            QCOMPARE(dyno.termLabel(i)->text(), terms.at(i - 1));
    }

    // "Load from run file" takes the other run's list unchanged or says why not.
    void loadFromRunFile_data()
    {
        // An invalid "stored" means that no loss model is written to the run. "error" is the
        // beginning of the expected message, and an empty one means that loading must succeed.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("error");
        QTest::addColumn<Coefficients>("expected");
        const Coefficients previous{0, 9, 9, 9, 9};
        QTest::newRow("three entries") << QStringLiteral("three.h5") << QVariant::fromValue(Coefficients{0, 4, 5})
                                       << QString() << Coefficients{0, 4, 5};
        QTest::newRow("seven entries") << QStringLiteral("seven.h5")
                                       << QVariant::fromValue(Coefficients{0, 1, 2, 3, 4, 5, 6}) << QString()
                                       << Coefficients{0, 1, 2, 3, 4, 5, 6};
        QTest::newRow("no model") << QStringLiteral("none.h5") << QVariant()
                                  << QStringLiteral("No loss model present in selected run") << previous;
        QTest::newRow("not a run file") << QStringLiteral("text.h5") << QVariant() << QStringLiteral("Can't open file ")
                                        << previous;
    }

    void loadFromRunFile()
    {
        QFETCH(QString, file);
        QFETCH(QVariant, stored);
        QFETCH(QString, error);
        QFETCH(Coefficients, expected);
        RecalcTestSchema schema;
        const QString path = dir.filePath(file);
        if (file == QStringLiteral("text.h5")) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("not a run");
        } else {
            RecalcRunSpec_t spec = RecalcRunWriter::rollerPull(2.0);
            // Any model that the ready-made pull brings along is removed first, so the run holds
            // either exactly the row's list or none.
            spec.settings.removeIf([](const QPair<QByteArray, QVariant>& s) { return s.first == "lossModel"; });
            if (stored.isValid())
                spec.settings.append({"lossModel", stored});
            QVERIFY(RecalcRunWriter::write(path, spec));
        }
        Coefficients list{0, 9, 9, 9, 9};
        LossModelEditor editor(&list);
        editor.updateEditors();
        QString caption;
        // Stands in for the file dialog: it notes the title, selects the prepared file and reports
        // acceptance, so no user is needed.
        const PathSaver::FileDialogRunner previous = PathSaver::setFileDialogRunner([&](QFileDialog& dialog) {
            caption = dialog.windowTitle();
            dialog.selectFile(path);
            return int(QDialog::Accepted);
        });
        MessageCapture boxes;
        QSignalSpy changed(&editor, &LossModelEditor::signal_lossModelChanged);
        editor.slot_loadModelFromAnotherRun();
        // Put back before the first check, because a failing QCOMPARE leaves the method at once
        // and the replaced runner refers to local variables that would then be gone.
        PathSaver::setFileDialogRunner(previous);
        QCOMPARE(caption, QStringLiteral("Select run log file for Loss Model creation"));
        QCOMPARE(list, expected);
        if (error.isEmpty()) {
            QCOMPARE(boxes.count(), 0);
            // wait() reports only signals sent while it is waiting, so the announcement has to
            // come after the slot has returned.
            QVERIFY(changed.wait(int(TestUtil::hangBoundMs(20 * 600))));
            for (int i = 1; i < 5; ++i)
                QCOMPARE(editor.field(i)->value(), i < expected.size() ? expected.at(i) : 0.0);
        } else {
            QCOMPARE(boxes.count(), 1);
            QVERIFY2(boxes.lastText().startsWith(error), qPrintable(boxes.lastText()));
            QCOMPARE(changed.count(), 0);
        }
    }

    // The editor dialog: the copy brought to five, the model curve over 0 to 83.25 m/s,
    // an edit redraws it and "Apply Loss Model changes" accepts with the edited copy.
    void editorDialog()
    {
        const Coefficients given{0.0, 10.0, 1.0};
        QString title;
        QSize size;
        Coefficients copied;
        int points = 0;
        double lastKey = 0.0;
        QString xLabel;
        bool redrawn = false;
        double lastValue = 0.0;
        // Set up before the dialog is built, because the constructor below does not return until
        // the dialog is closed. The lambda runs inside that modal loop, gathers what it sees in
        // the locals and leaves the checks for later.
        QTimer::singleShot(50, [&] {
            auto* dialog = qobject_cast<LossModelEditorDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            title = dialog->windowTitle();
            size = dialog->size();
            copied = dialog->lossModel();
            QCPCurve* curve = dialog->comparisonPlot()->curve(1);
            points = curve->dataCount();
            lastKey = points > 0 ? (curve->data()->constEnd() - 1)->key : 0.0;
            xLabel = dialog->comparisonPlot()->xAxis->label();
            QSignalSpy changed(dialog->editor(), &LossModelEditor::signal_lossModelChanged);
            dialog->editor()->field(4)->setValue(0.5);
            // Runs a nested event loop until the delayed signal arrives; the curve is read only
            // afterwards, when it should reflect the edit.
            redrawn = changed.wait(int(TestUtil::hangBoundMs(20 * 600)));
            lastValue = curve->dataCount() > 0 ? (curve->data()->constEnd() - 1)->value : 0.0;
            for (QPushButton* button : dialog->findChildren<QPushButton*>())
                if (button->text() == QStringLiteral("Apply Loss Model changes"))
                    button->click();
            // If the button was not found or did not close the dialog, this ends the modal loop so
            // that the checks below can run and report it.
            if (dialog->isVisible())
                dialog->reject();
        });
        LossModelEditorDialog dialog(nullptr, given);
        QCOMPARE(title, QStringLiteral("Loss Model Editor"));
        // 700 x 700, wider when the coefficient row needs it.
        QCOMPARE(size.height(), 700);
        QVERIFY(size.width() >= 700);
        QCOMPARE(copied, (Coefficients{0, 10, 1, 0, 0}));
        QCOMPARE(points, 1000);
        const Unit* speedUnit = Units::defaultUnit(QuantitySpeed);
        // The curve has 1000 points with 12 steps per m/s, so the last one, index 999, lies at 999
        // / 12 = 83.25 m/s.
        const double lastSpeed = 999.0 / 12.0;
        QVERIFY(std::abs(lastKey - speedUnit->fromSI(lastSpeed)) < 1e-9 * speedUnit->fromSI(lastSpeed));
        QCOMPARE(xLabel, QStringLiteral("Speed [") + speedUnit->name + QStringLiteral("]"));
        QVERIFY(redrawn);
        const Unit* powerUnit = Units::defaultUnit(QuantityPower);
        // With c4 set to 0.5 this is 10·83.25 + 83.25² + 0.5·83.25⁴, about 2.4E+07 before
        // conversion to the display unit. The comparison is relative, so it holds for whichever
        // unit is the default.
        const double expected = powerUnit->fromSI(lossModelValue({0, 10, 1, 0, 0.5}, lastSpeed));
        QVERIFY(std::abs(lastValue - expected) < 1e-9 * std::abs(expected));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.lossModel(), (Coefficients{0, 10, 1, 0, 0.5}));
    }

    // The stored list survives a restart of the settings store through the binding.
    void settingsBindingAcrossRestart()
    {
        // The key is "UserSetting/" followed by the editor's object name, so the name must be set
        // before the editor is bound.
        const QString key = QStringLiteral("UserSetting/DynoSetting/testLossModel");
        {
            DynoSettingsLossModelEditor dyno;
            dyno.setObjectName(QStringLiteral("DynoSetting/testLossModel"));
            MySettings::instance().bindLossModelEditor(&dyno);
            dyno.field(2)->setValue(1.25);
            QSignalSpy changed(&dyno, &AbstractLossModelEditor::signal_lossModelChanged);
            // The edit is announced only after the delay, so the test waits for it before sync()
            // writes the store to disk. The spy may be created after setValue() for the same
            // reason.
            QVERIFY(changed.wait(int(TestUtil::hangBoundMs(20 * 600))));
            MySettings::instance().sync();
        }
        // A second store reads the file as a restarted program does.
        QSettings file(MySettings::instance().fileName(), QSettings::IniFormat);
        QCOMPARE(file.value(key).value<Coefficients>(), (Coefficients{0, 0, 1.25, 0, 0}));
        DynoSettingsLossModelEditor restored;
        restored.setObjectName(QStringLiteral("DynoSetting/testLossModel"));
        // Emptied before binding, so that the 1.25 checked below can come only from the store.
        restored.setLossModel({});
        MySettings::instance().bindLossModelEditor(&restored);
        QCOMPARE(restored.getLossModel(), (Coefficients{0, 0, 1.25, 0, 0}));
        QCOMPARE(restored.field(2)->value(), 1.25);
    }
};

// The Q_OBJECT class is defined in a source file, so its moc output has to be included below,
// after the class.
VARNIX_TEST_MAIN(TestLossModelEditors)
#include "tst_lossmodeleditors.moc"
