/*
 * Tests the dialog that turns a loss model over road speed into one over a roller's angular speed.
 * Two tests build it with Opening::Prepare and then read and set its widgets directly. The other
 * two let the constructor run the dialog modally, so their clicks are queued beforehand through
 * answerWizard. Each test gets a new DynoTestFixture, whose registry supplies the roller diameter
 * to the wizard and is where the accepted model is read back.
 */
#include "TestMain.h"
#include "DynoTestFixture.h"
#include "TestUtil.h"

#include "app/access/AccessControlManager.h"
#include "dyno/DynoSettingId.h"
#include "lib/MessageCapture.h"
#include "tools/DynoSettingsLossModelEditor.h"
#include "tools/RollerLossModelWizard.h"
#include "tools/ToolsModule.h"
#include "widgets/numbers/LayoutLine.h"

#include "RecalcRunWriter.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

using Coefficients = QList<double>;

// Runs `answer` on the wizard once it runs modally.
void answerWizard(const std::function<void(RollerLossModelWizard*)>& answer)
{
    // The wizard's constructor blocks while the dialog is modal, so answerWizard has to be called
    // before the wizard is built. If no wizard is the active modal widget after 20 ms, the call
    // queues itself again with its own copy of the answer. There is no limit on the retries.
    QTimer::singleShot(20, [answer] {
        auto* wizard = qobject_cast<RollerLossModelWizard*>(QApplication::activeModalWidget());
        if (!wizard) {
            answerWizard(answer);
            return;
        }
        answer(wizard);
    });
}

// The tolerance follows b, the expected side: 1e-12 relative above 1 and 1e-12 absolute below it.
// For an expected 0.00000000390625 that still allows only about 0.026 % of the value.
bool sameCoefficients(const Coefficients& a, const Coefficients& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (std::abs(a.at(i) - b.at(i)) > 1e-12 * qMax(1.0, std::abs(b.at(i))))
            return false;
    return true;
}

} // namespace

class TestRollerLossModelWizard : public QObject
{
    Q_OBJECT

    std::unique_ptr<DynoTestFixture> fixture;

    // Looks the editor up anew on each call, so no pointer is kept across the fixture restart in
    // okStoresCancelKeeps.
    AbstractLossModelEditor* rollerSetting(int roller)
    {
        return fixture->registry()
            .getSetting(IdRollerInternalLossModel, roller)
            ->getWidget<AbstractLossModelEditor>(WidgetLossModelEditor);
    }

    void setDiameter(int roller, double metres)
    {
        fixture->registry().getSetting(IdRollerDiameter, roller)->setValue(metres);
    }

private slots:
    void initTestCase() { ToolsModule::install(); }

    void init()
    {
        fixture = std::make_unique<DynoTestFixture>(1);
        fixture->registry().declareIfNeeded();
    }

    void cleanup()
    {
        // QtTest calls cleanup after a failed test too, so a lock set by okRefusedWhilePageLocked
        // does not carry over into the next test.
        accessControlManager.unlock();
        fixture.reset();
    }

    void conversion_data()
    {
        QTest::addColumn<double>("diameter");
        QTest::addColumn<double>("multiplier");
        QTest::addColumn<int>("divider");
        QTest::addColumn<Coefficients>("roadSpeedModel");
        QTest::addColumn<Coefficients>("rollerModel");
        const Coefficients model{0, 100, 1, 0.1, 0.001};
        // Since v = ω · r, coefficient k is scaled by r^k · multiplier / divider. With r = 0.25
        // that gives 100 · 0.25 = 25, 1 · 0.0625 = 0.0625, 0.1 · 0.015625 = 0.0015625 and 0.001 ·
        // 0.00390625 = 0.00000390625.
        const Coefficients converted{0, 25, 0.0625, 0.0015625, 0.00000390625};
        QTest::newRow("r 0.25") << 0.5 << 1.0 << 1 << model << converted;
        QTest::newRow("divider 2 halves")
            << 0.5 << 1.0 << 2 << model << Coefficients{0, 12.5, 0.03125, 0.00078125, 0.000001953125};
        QTest::newRow("multiplier 0.001")
            << 0.5 << 0.001 << 1 << model << Coefficients{0, 0.025, 0.0000625, 0.0000015625, 0.00000000390625};
        // From here on the input length varies while the result keeps five coefficients: missing
        // ones become 0, a sixth is dropped.
        QTest::newRow("empty model") << 0.5 << 1.0 << 1 << Coefficients{} << Coefficients(5, 0.0);
        // The radius is 1, so only the divider acts: 4 / 4, 8 / 4 and 2 / 4.
        QTest::newRow("three coefficients padded")
            << 2.0 << 1.0 << 4 << Coefficients{4, 8, 2} << Coefficients{1, 2, 0.5, 0, 0};
        QTest::newRow("six coefficients cut")
            << 1.0 << 3.0 << 1 << Coefficients{1, 1, 1, 1, 1, 7} << Coefficients{3, 1.5, 0.75, 0.375, 0.1875};
    }

    void conversion()
    {
        QFETCH(double, diameter);
        QFETCH(double, multiplier);
        QFETCH(int, divider);
        QFETCH(Coefficients, roadSpeedModel);
        QFETCH(Coefficients, rollerModel);
        setDiameter(1, diameter);
        RollerLossModelWizard wizard(nullptr, 1, RollerLossModelWizard::Opening::Prepare);
        QCOMPARE(wizard.rollerRadius(), diameter / 2);
        wizard.multiplierBox()->setValue(multiplier);
        wizard.dividerBox()->setValue(divider);
        wizard.roadSpeedModelEditor()->setLossModel(roadSpeedModel);
        // Read right after the last setter with no event loop in between, so the conversion has to
        // happen synchronously.
        const Coefficients result = wizard.rollerModelEditor()->getLossModel();
        QString text;
        // 17 significant digits identify a double exactly, so a failure message shows even the
        // smallest difference.
        for (double c : result)
            text += QString::number(c, 'g', 17) + QLatin1Char(' ');
        QVERIFY2(sameCoefficients(result, rollerModel), qPrintable(text));
    }

    void formLayout()
    {
        RollerLossModelWizard wizard(nullptr, 0, RollerLossModelWizard::Opening::Prepare);
        QCOMPARE(wizard.windowTitle(), QStringLiteral("Roller Loss Model Wizard"));
        QCOMPARE(wizard.width(), 600);
        auto* form = qobject_cast<QFormLayout*>(wizard.layout());
        QVERIFY(form);
        QCOMPARE(form->rowCount(), 6);
        // Works for rows with a label only. Rows 3 and 5 span both columns and are therefore
        // fetched through SpanningRole.
        const auto label = [form](int row) {
            auto* l = qobject_cast<QLabel*>(form->itemAt(row, QFormLayout::LabelRole)->widget());
            return l ? l->text() : QString();
        };
        QCOMPARE(label(0), QStringLiteral("Dyno speed loss model"));
        QCOMPARE(label(1), QStringLiteral("Divider"));
        QCOMPARE(label(2), QStringLiteral("Multiplier"));
        QVERIFY(qobject_cast<LayoutLine*>(form->itemAt(3, QFormLayout::SpanningRole)->widget()));
        QCOMPARE(label(4), QStringLiteral("Roller speed loss model"));
        QVERIFY(qobject_cast<QDialogButtonBox*>(form->itemAt(5, QFormLayout::SpanningRole)->widget()));
        QVERIFY(!wizard.rollerModelEditor()->isEnabled());
        QVERIFY(wizard.roadSpeedModelEditor()->getLossModel().isEmpty());
        // A minimum of 1 keeps the division by this value defined.
        QCOMPARE(wizard.dividerBox()->minimum(), 1);
        QCOMPARE(wizard.dividerBox()->maximum(), 4);
        QCOMPARE(wizard.multiplierBox()->decimals(), 3);
        QCOMPARE(wizard.multiplierBox()->minimum(), 0.001);
        QCOMPARE(wizard.multiplierBox()->maximum(), 1000.0);
        QVERIFY(wizard.roadSpeedModelEditor()->equationLabel()->text().contains(QStringLiteral("(v)")));
        QVERIFY(wizard.rollerModelEditor()->equationLabel()->text().contains(QStringLiteral("(ω)")));
    }

    void okStoresCancelKeeps()
    {
        setDiameter(2, 0.5);
        const Coefficients before = rollerSetting(2)->getLossModel();
        // The answer is queued first, then the constructor runs the dialog until the click closes
        // it, so result() is final when it is read.
        const auto run = [](bool ok) {
            answerWizard([ok](RollerLossModelWizard* wizard) {
                wizard->roadSpeedModelEditor()->setLossModel({0, 100, 1, 0.1, 0.001});
                wizard->buttonBox()->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
            });
            RollerLossModelWizard wizard(nullptr, 2);
            return wizard.result();
        };
        // Cancel goes first, while the stored model is still the initial one; after OK there would
        // be nothing unchanged to compare with.
        QCOMPARE(run(false), int(QDialog::Rejected));
        QCOMPARE(rollerSetting(2)->getLossModel(), before);
        QCOMPARE(run(true), int(QDialog::Accepted));
        const Coefficients converted{0, 25, 0.0625, 0.0015625, 0.00000390625};
        QVERIFY(sameCoefficients(rollerSetting(2)->getLossModel(), converted));

        // The restart shows that the accepted model outlives the running fixture and was not just
        // held by the editor.
        fixture->restart();
        fixture->registry().declareIfNeeded();
        QVERIFY(sameCoefficients(rollerSetting(2)->getLossModel(), converted));
        // Roller 1 was never touched. Comparing it with roller 2's earlier model relies on both
        // rollers starting out with the same one.
        QVERIFY(sameCoefficients(rollerSetting(1)->getLossModel(), before));
    }

    void okRefusedWhilePageLocked()
    {
        RecalcTestSchema schema;
        schema.setAccessKeys(IdRollerInternalLossModel, {QStringLiteral("dynoSettings_roller")});
        accessControlManager.protect(QStringLiteral("dynoSettings_roller"));
        accessControlManager.lock();
        const Coefficients before = rollerSetting(0)->getLossModel();
        MessageCapture boxes;
        bool stayedOpen = false;
        // Capturing by reference works because the constructor below does not return before this
        // answer has run.
        answerWizard([&](RollerLossModelWizard* wizard) {
            wizard->roadSpeedModelEditor()->setLossModel({0, 100, 1, 0.1, 0.001});
            wizard->buttonBox()->button(QDialogButtonBox::Ok)->click();
            // Visibility is sampled between the refused OK and reject(); reject() hides the
            // dialog, and without it the modal run would not end.
            stayedOpen = wizard->isVisible();
            wizard->reject();
        });
        RollerLossModelWizard wizard(nullptr, 0);
        QVERIFY(stayedOpen);
        QCOMPARE(boxes.lastText(), QStringLiteral("Dyno settings page is locked"));
        QCOMPARE(rollerSetting(0)->getLossModel(), before);
        accessControlManager.unprotect(QStringLiteral("dynoSettings_roller"));
    }
};

VARNIX_TEST_MAIN(TestRollerLossModelWizard)
#include "tst_rollerlossmodelwizard.moc"
