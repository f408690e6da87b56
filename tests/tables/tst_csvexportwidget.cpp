/*
 * Exercises the CSV export options form and the dialog that hosts it, comparing what the controls
 * show, what the accessors return and what is stored in the settings. A typical test seeds
 * settings or changes a control, then reads the result from the same widget, from a newly built
 * one on the same group, or from the store itself. The settings singleton is shared by all tests,
 * so both option groups are emptied before each run. Units and the temporary home must be set up
 * before the first widget is built.
 */
#include "TestMain.h"
#include "TestUtil.h"

#include "app/MySettings.h"
#include "lib/Units.h"
#include "tables/CsvExportDialog.h"
#include "tables/CsvExportWidget.h"
#include "widgets/numbers/SpinBoxWithUnit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QSpinBox>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

// Builds the full settings path, so csvKey("autoCsvExport", "numberPrecision") gives
// "UserSetting/autoCsvExport/numberPrecision". It has to match the path the widget uses, otherwise
// seeded values would never reach the form.
QString csvKey(const QString& group, const char* option)
{
    return QStringLiteral("UserSetting/") + group + QLatin1Char('/') + QLatin1String(option);
}

} // namespace

class TestCsvExportWidget : public QObject
{
    Q_OBJECT

private:
    // Held as a member so that the temporary home outlives initTestCase() and stays in place for
    // every test.
    std::unique_ptr<TestUtil::TemporaryHome> home;

    // Drops every stored option of both groups.
    void forgetOptions()
    {
        MySettings& settings = MySettings::instance();
        for (const char* group : {"csvExportDialog", "autoCsvExport"}) {
            // The open group limits what the removal below deletes. Each beginGroup() needs its
            // endGroup(), because a group left open would be prefixed to the full paths from
            // csvKey() and to the next group in this loop.
            settings.beginGroup(QStringLiteral("UserSetting/") + QLatin1String(group));
            settings.remove(QString());
            settings.endGroup();
        }
    }

private slots:
    void initTestCase()
    {
        // The home comes first, so that the settings singleton requested below is reached only
        // once the temporary home exists.
        home = std::make_unique<TestUtil::TemporaryHome>();
        Units::init();
        MySettings::instance();
    }

    // Qt Test calls this before each test function and again before each data row, so values
    // stored by one row cannot leak into the next.
    void init() { forgetOptions(); }

    void defaultsAndRows()
    {
        CsvExportWidget widget(nullptr, QStringLiteral("csvExportDialog"));
        QCOMPARE(widget.presetComboBox->currentText(), QStringLiteral("none"));
        QCOMPARE(widget.presetComboBox->itemText(1), QStringLiteral("rarov"));
        QCOMPARE(widget.sampleSelectionComboBox->currentText(), QStringLiteral("all"));
        QCOMPARE(widget.sampleSelectionComboBox->count(), 3);
        // The default period is 0.01 in SI seconds, which is why the unit shown must be "s" as
        // well.
        QCOMPARE(widget.samplingPeriod(), 0.01);
        QCOMPARE(widget.samplingPeriodSpinBox->unitName(), QStringLiteral("s"));
        QVERIFY(widget.samplingPeriodSpinBox->isEnabled());
        QCOMPARE(widget.numberPrecision(), 5);
        QVERIFY(!widget.visibleChannelsOnly());
        QVERIFY(widget.removeIntermediateChannels());
        QVERIFY(widget.removeIntermediateChannelsCheckBox->isEnabled());
        QVERIFY(!widget.addInfoHeader());
        QCOMPARE(widget.samplingPeriodSpinBox->objectName(), QStringLiteral("csvExportDialog/samplingPeriod"));

        auto* form = qobject_cast<QFormLayout*>(widget.layout());
        QVERIFY(form);
        QStringList labels;
        // Collects the label column from top to bottom. The comparison below is exact, so adding,
        // renaming or reordering a form row means updating the list.
        for (int row = 0; row < form->rowCount(); ++row)
            labels << qobject_cast<QLabel*>(form->itemAt(row, QFormLayout::LabelRole)->widget())->text();
        QCOMPARE(
            labels,
            (QStringList{"Preset", "Samples to export", "Export only visible channels", "Remove intermediate channels",
                         "Add info header", "Sampling period", "Number precision"}));
    }

    void storedRarovForcesSelection_data()
    {
        // Neither seeded value is 1, the index of "selection", so a pass shows that the preset
        // replaced the stored choice and did not merely load it.
        QTest::addColumn<int>("storedSamples");
        QTest::newRow("stored all") << 0;
        QTest::newRow("stored markers") << 2;
    }

    void storedRarovForcesSelection()
    {
        QFETCH(int, storedSamples);
        MySettings& settings = MySettings::instance();
        // Both values must be stored before the widget is built, because this test checks what
        // construction makes of them. Index 1 is "rarov", as defaultsAndRows() confirms.
        settings.setValue(csvKey("csvExportDialog", "preset"), 1);
        settings.setValue(csvKey("csvExportDialog", "sampleSelection"), storedSamples);
        CsvExportWidget widget(nullptr, QStringLiteral("csvExportDialog"));
        QCOMPARE(widget.preset(), int(CsvExportPresetRarov));
        QCOMPARE(widget.sampleSelection(), int(CsvSampleSelectionSelection));
        QVERIFY(!widget.sampleSelectionComboBox->isEnabled());
        QVERIFY(widget.samplingPeriodSpinBox->isEnabled());
        // The forced choice is stored too.
        QCOMPARE(settings.value(csvKey("csvExportDialog", "sampleSelection")).toInt(), 1);

        // Back to "none": enabled again, "selection" kept.
        widget.presetComboBox->setCurrentIndex(CsvExportPresetNone);
        QVERIFY(widget.sampleSelectionComboBox->isEnabled());
        QCOMPARE(widget.sampleSelection(), int(CsvSampleSelectionSelection));
    }

    void markersDisableThePeriod()
    {
        CsvExportWidget widget(nullptr, QStringLiteral("csvExportDialog"));
        widget.samplingPeriodSpinBox->slot_setValueSI(0.25);
        // Choosing markers disables the period but must not reset it: 0.25 is still returned while
        // disabled and after switching back.
        widget.sampleSelectionComboBox->setCurrentIndex(CsvSampleSelectionMarkers);
        QVERIFY(!widget.samplingPeriodSpinBox->isEnabled());
        QCOMPARE(widget.samplingPeriod(), 0.25);
        widget.sampleSelectionComboBox->setCurrentIndex(CsvSampleSelectionAll);
        QVERIFY(widget.samplingPeriodSpinBox->isEnabled());
        QCOMPARE(widget.samplingPeriod(), 0.25);
        // A stored "markers" opens disabled.
        CsvExportWidget next(nullptr, QStringLiteral("csvExportDialog"));
        // The last choice made in the first widget was "all", so that is what this one loads. It
        // then stores "markers" for the third widget to open with.
        QCOMPARE(next.sampleSelection(), int(CsvSampleSelectionAll));
        next.sampleSelectionComboBox->setCurrentIndex(CsvSampleSelectionMarkers);
        CsvExportWidget third(nullptr, QStringLiteral("csvExportDialog"));
        QVERIFY(!third.samplingPeriodSpinBox->isEnabled());
    }

    void visibleOnlyClearsRemoveIntermediate()
    {
        CsvExportWidget widget(nullptr, QStringLiteral("csvExportDialog"));
        widget.visibleChannelsOnlyCheckBox->setChecked(true);
        QVERIFY(!widget.removeIntermediateChannels());
        QVERIFY(!widget.removeIntermediateChannelsCheckBox->isEnabled());
        // The forced uncheck is written to the store too, not just shown.
        QCOMPARE(MySettings::instance().value(csvKey("csvExportDialog", "removeIntermediateChannels")).toBool(), false);
        widget.visibleChannelsOnlyCheckBox->setChecked(false);
        QVERIFY(widget.removeIntermediateChannelsCheckBox->isEnabled());
        // Clearing "visible only" unlocks the other box but does not bring back its earlier
        // checked state, so the user has to tick it again.
        QVERIFY(!widget.removeIntermediateChannels());
    }

    void storedVisibleOnlyWinsOverStoredRemove()
    {
        MySettings& settings = MySettings::instance();
        // Stores a pair that the form itself does not allow, to check that loading applies the
        // same rule as clicking.
        settings.setValue(csvKey("csvExportDialog", "visibleChannelsOnly"), true);
        settings.setValue(csvKey("csvExportDialog", "removeIntermediateChannels"), true);
        CsvExportWidget widget(nullptr, QStringLiteral("csvExportDialog"));
        QVERIFY(widget.visibleChannelsOnly());
        QVERIFY(!widget.removeIntermediateChannels());
        QVERIFY(!widget.removeIntermediateChannelsCheckBox->isEnabled());
    }

    void groupsKeepSeparateValues()
    {
        {
            // The inner scope destroys both widgets before the next pair is built, so the values
            // checked later can only have come from the settings.
            CsvExportWidget dialogOptions(nullptr, QStringLiteral("csvExportDialog"));
            CsvExportWidget autoOptions(nullptr, QStringLiteral("autoCsvExport"));
            dialogOptions.numberPrecisionSpinBox->setValue(8);
            dialogOptions.addInfoHeaderCheckBox->setChecked(true);
            autoOptions.numberPrecisionSpinBox->setValue(3);
        }
        CsvExportWidget dialogOptions(nullptr, QStringLiteral("csvExportDialog"));
        CsvExportWidget autoOptions(nullptr, QStringLiteral("autoCsvExport"));
        QCOMPARE(dialogOptions.numberPrecision(), 8);
        QVERIFY(dialogOptions.addInfoHeader());
        QCOMPARE(autoOptions.numberPrecision(), 3);
        QVERIFY(!autoOptions.addInfoHeader());
        QCOMPARE(MySettings::instance().value(csvKey("autoCsvExport", "numberPrecision")).toInt(), 3);
    }

    // The period comes back in the unit it was shown in.
    void periodKeepsItsUnit()
    {
        {
            CsvExportWidget widget(nullptr, QStringLiteral("csvExportDialog"));
            widget.samplingPeriodSpinBox->setUnitByName(QStringLiteral("ms"));
            // The slot takes seconds whatever unit is shown, so 0.05 s must appear as 50 in ms,
            // while samplingPeriod() still returns 0.05 after reloading.
            widget.samplingPeriodSpinBox->slot_setValueSI(0.05);
            QCOMPARE(widget.samplingPeriodSpinBox->value(), 50.0);
        }
        CsvExportWidget widget(nullptr, QStringLiteral("csvExportDialog"));
        QCOMPARE(widget.samplingPeriodSpinBox->unitName(), QStringLiteral("ms"));
        QCOMPARE(widget.samplingPeriod(), 0.05);
    }

    void olderNumberReadsAsSeconds()
    {
        // Seeds a bare number with no unit. It must be read as 0.2 s, the same unit as the
        // default.
        MySettings::instance().setValue(csvKey("csvExportDialog", "samplingPeriod"), 0.2);
        CsvExportWidget widget(nullptr, QStringLiteral("csvExportDialog"));
        QCOMPARE(widget.samplingPeriod(), 0.2);
        QCOMPARE(widget.samplingPeriodSpinBox->unitName(), QStringLiteral("s"));
    }

    void storedValuesOutOfRangeAreClamped_data()
    {
        QTest::addColumn<double>("period");
        QTest::addColumn<int>("precision");
        QTest::addColumn<double>("expectedPeriod");
        QTest::addColumn<int>("expectedPrecision");
        // Each row breaks both limits at once. The period is held to 0.001 to 86400 seconds and
        // the precision to 2 to 10, so 1e6 loads as 86400 and a precision of 0 loads as 2.
        QTest::newRow("above") << 1e6 << 20 << 86400.0 << 10;
        QTest::newRow("below") << 1e-6 << 0 << 0.001 << 2;
    }

    void storedValuesOutOfRangeAreClamped()
    {
        QFETCH(double, period);
        QFETCH(int, precision);
        QFETCH(double, expectedPeriod);
        QFETCH(int, expectedPrecision);
        MySettings& settings = MySettings::instance();
        settings.setValue(csvKey("csvExportDialog", "samplingPeriod"), period);
        settings.setValue(csvKey("csvExportDialog", "numberPrecision"), precision);
        CsvExportWidget widget(nullptr, QStringLiteral("csvExportDialog"));
        QCOMPARE(widget.samplingPeriod(), expectedPeriod);
        QCOMPARE(widget.numberPrecision(), expectedPrecision);
    }

    void dialogRunsWhileBuilt_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("accepted") << true;
        QTest::newRow("cancelled") << false;
    }

    void dialogRunsWhileBuilt()
    {
        QFETCH(bool, accept);
        QString title;
        QString group;
        // The timer has to be queued before the dialog is constructed, because the constructor
        // runs the modal loop and returns only after the dialog closes. The callback fires inside
        // that loop. Capturing by reference works because these locals outlive the constructor
        // call.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<CsvExportDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            title = dialog->windowTitle();
            group = dialog->csvExportWidget->settingsGroup();
            // A change made before cancelling stays stored.
            dialog->csvExportWidget->numberPrecisionSpinBox->setValue(7);
            accept ? dialog->accept() : dialog->reject();
        });
        // By the time this line completes the dialog has been answered, so its result and its
        // child widget can be read directly. The precision of 7 differs from the default of 5,
        // which proves the change survived both accepting and cancelling.
        CsvExportDialog dialog(nullptr);
        QCOMPARE(dialog.result(), accept ? int(QDialog::Accepted) : int(QDialog::Rejected));
        QCOMPARE(title, QStringLiteral("CSV Export"));
        QCOMPARE(group, QStringLiteral("csvExportDialog"));
        QCOMPARE(dialog.csvExportWidget->numberPrecision(), 7);
        QCOMPARE(MySettings::instance().value(csvKey("csvExportDialog", "numberPrecision")).toInt(), 7);
    }
};

// The moc include that follows is needed because the Q_OBJECT class is defined in this .cpp and
// not in a header.
VARNIX_TEST_MAIN(TestCsvExportWidget)
#include "tst_csvexportwidget.moc"
