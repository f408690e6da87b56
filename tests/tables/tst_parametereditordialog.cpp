/*
 * Checks how a parameter editor dialog ends: Ok validates first and closes when validation passes,
 * Cancel puts the edited values back, and Escape closes without putting them back.
 * DefinitionDialog edits a Definition_t in place through pointers, so the tests compare the
 * struct's fields with the dialog's visibility and result after a click. Its counters record when
 * validation ran relative to the setup's change signal. That signal follows an edit with a delay,
 * and two tests pin that Ok and Cancel send a pending one before they go on.
 */
#include "TestMain.h"
#include "TestUtil.h"

#include "app/MySettings.h"
#include "channels/ChannelSetup.h"
#include "lib/MessageCapture.h"
#include "lib/Units.h"
#include "tables/AbstractParameterEditorDialog.h"
#include "tables/ChannelSetupWidget.h"
#include "tables/ParameterEditorManager.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

namespace {

// A definition with a name, a number and a channel setup, and its dialog.
struct Definition_t
{
    // cancelRestoresEscapeDoesNot expects "Speed" and 3 back after Cancel, so these defaults and
    // that test must change together.
    QString name = QStringLiteral("Speed");
    int count = 3;
    ChannelSetup setup;
};

class DefinitionDialog : public AbstractParameterEditorDialog
{
    Q_OBJECT
public:
    // The editors write through d while the dialog is open, so the definition must outlive the
    // dialog. The tests declare it first, which destroys it last.
    DefinitionDialog(Definition_t* d, bool withSetup)
        : AbstractParameterEditorDialog(nullptr)
        , definition(d)
    {
        setWindowTitle(QStringLiteral("Definition"));
        auto* box = new QVBoxLayout(this);
        auto* form = new QFormLayout;
        box->addLayout(form);
        // Set before the first add call, because a row is placed in the layout when its editor is
        // added.
        editorManager->formLayout = form;
        nameEdit = qobject_cast<QLineEdit*>(editorManager->addLineEditor(QStringLiteral("Name"), &d->name));
        countBox = editorManager->addIntEditor(QStringLiteral("Count"), &d->count, 0, 100);
        if (withSetup)
            setupWidget = editorManager->addEditor(&d->setup, true, true);
        box->addWidget(buttonBox);
    }

    // Returns true to refuse the input and keep the dialog open, false to let Ok close it.
    // checkName() follows the same sense, so its result is passed on unchanged.
    bool validateInput() override
    {
        ++validations;
        // A snapshot, so that a test can tell an announcement made before validation from one made
        // after it.
        setupAnnouncementsAtValidation = announcements;
        if (!useNameCheck)
            return refuse;
        return checkName();
    }

    Definition_t* definition;
    QSpinBox* countBox = nullptr;
    ChannelSetupWidget* setupWidget = nullptr;
    bool refuse = false;
    bool useNameCheck = false;
    int validations = 0;
    int announcements = 0;
    // -1 stands for "never validated", which 0 could not tell apart from a validation without an
    // earlier announcement.
    int setupAnnouncementsAtValidation = -1;
};

// A dialog that keeps the base validation.
class PlainDialog : public AbstractParameterEditorDialog
{
    Q_OBJECT
public:
    using AbstractParameterEditorDialog::AbstractParameterEditorDialog;
};

void clickButton(QDialog& dialog, QDialogButtonBox::StandardButton which)
{
    // Clicks the real button, so the dialog's own connections run rather than a direct accept() or
    // reject().
    dialog.findChild<QDialogButtonBox*>()->button(which)->click();
}

} // namespace

class TestParameterEditorDialog : public QObject
{
    Q_OBJECT

private:
    // Held by the fixture so that the temporary home lasts through all test functions.
    std::unique_ptr<TestUtil::TemporaryHome> home;

private slots:
    void initTestCase()
    {
        home = std::make_unique<TestUtil::TemporaryHome>();
        // The C locale keeps number texts in the editors independent of the machine's settings.
        QLocale::setDefault(QLocale::c());
        MySettings::instance();
        Units::init();
    }

    void checkName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("used");
        QTest::addColumn<QString>("error");
        QTest::newRow("empty") << QString() << QStringList{} << "Name cannot be empty";
        QTest::newRow("in use") << "Speed" << QStringList{"Torque", "Speed"}
                                << "Channel with name Speed already exists";
        QTest::newRow("other case") << "speed" << QStringList{"Speed"} << QString();
        QTest::newRow("blanks only") << "  " << QStringList{"Speed"} << QString();
        // The name is inserted untrimmed: one space before it, its own two blanks and one space
        // after it give the four blanks in the expected text.
        QTest::newRow("blanks in use") << "  " << QStringList{"  "} << "Channel with name    already exists";
        QTest::newRow("own name left out") << "Speed" << QStringList{"Torque"} << QString();
    }

    void checkName()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, used);
        QFETCH(QString, error);
        Definition_t d;
        d.name = name;
        DefinitionDialog dialog(&d, false);
        dialog.usedNames = used;
        MessageCapture capture;
        // True means the name was rejected. A rejected name must also raise exactly one error
        // message, and an accepted one none.
        QCOMPARE(dialog.checkName(), !error.isEmpty());
        QCOMPARE(capture.errorCount(), error.isEmpty() ? 0 : 1);
        if (!error.isEmpty())
            QCOMPARE(capture.lastText(), error);
    }

    void okClosesOnlyWhenValidationPasses()
    {
        Definition_t d;
        DefinitionDialog dialog(&d, false);
        dialog.show();
        dialog.refuse = true;
        dialog.countBox->setValue(9);
        clickButton(dialog, QDialogButtonBox::Ok);
        QCOMPARE(dialog.validations, 1);
        QVERIFY(dialog.isVisible());
        // Edits reach the definition as they are made, so a refused Ok neither delays nor undoes
        // them.
        QCOMPARE(d.count, 9);
        dialog.refuse = false;
        clickButton(dialog, QDialogButtonBox::Ok);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(d.count, 9);
    }

    void okWithTheNameCheckKeepsEdits()
    {
        Definition_t d;
        DefinitionDialog dialog(&d, false);
        dialog.useNameCheck = true;
        dialog.usedNames = QStringList{"Torque"};
        dialog.show();
        MessageCapture capture;
        // "Torque" is in usedNames, so checkName() reports one error and returns true, which keeps
        // the dialog open while the edit stays in d.
        dialog.nameEdit->setText(QStringLiteral("Torque"));
        clickButton(dialog, QDialogButtonBox::Ok);
        QVERIFY(dialog.isVisible());
        QCOMPARE(d.name, QStringLiteral("Torque"));
        QCOMPARE(capture.errorCount(), 1);
    }

    void baseDialogClosesOnOk()
    {
        // Without an override of validateInput() the base result must let Ok through, even for a
        // dialog that has no rows.
        PlainDialog dialog(nullptr);
        dialog.show();
        clickButton(dialog, QDialogButtonBox::Ok);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(!dialog.isVisible());
    }

    void cancelRestoresEscapeDoesNot_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("cancel") << false;
        QTest::newRow("escape") << true;
    }

    void cancelRestoresEscapeDoesNot()
    {
        QFETCH(bool, escape);
        Definition_t d;
        DefinitionDialog dialog(&d, false);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.nameEdit->setText(QStringLiteral("Other"));
        dialog.countBox->setValue(10);
        // A second edit of the same field: Cancel must go back to the 3 from build time, not to
        // the 10 in between.
        dialog.countBox->setValue(11);
        if (escape)
            QTest::keyClick(&dialog, Qt::Key_Escape);
        else
            clickButton(dialog, QDialogButtonBox::Cancel);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        // Both ways give Rejected, so the result alone does not tell a caller whether the edits
        // were undone.
        QCOMPARE(d.name, escape ? QStringLiteral("Other") : QStringLiteral("Speed"));
        QCOMPARE(d.count, escape ? 11 : 3);
    }

    void okAnnouncesPendingSetupChangeBeforeValidating()
    {
        Definition_t d;
        d.setup.key = QStringLiteral("F_test");
        DefinitionDialog dialog(&d, true);
        connect(&d.setup, &ChannelSetup::signal_setupChanged, &dialog, [&dialog]() { ++dialog.announcements; });
        dialog.show();
        dialog.setupWidget->displayNameEditor()->setText(QStringLiteral("Shown"));
        // The edit has not been announced yet; the signal waits for the widget's change delay.
        QCOMPARE(dialog.announcements, 0);
        clickButton(dialog, QDialogButtonBox::Ok);
        // Ok must send the waiting signal before validateInput() runs, so the count was already 1
        // at that point.
        QCOMPARE(dialog.setupAnnouncementsAtValidation, 1);
        QCOMPARE(d.setup.displayName, QStringLiteral("Shown"));
        // Waits past the delay to show that the early announcement replaced the delayed one
        // instead of adding a second.
        QTest::qWait(ChannelSetupWidget::ChangeDelayMs + 100);
        QCOMPARE(dialog.announcements, 1);
    }

    void cancelAnnouncesBeforeRestoring()
    {
        Definition_t d;
        d.setup.key = QStringLiteral("F_test");
        d.setup.displayName = QStringLiteral("Before");
        DefinitionDialog dialog(&d, true);
        // Collects the name as it stood at each signal, which reveals whether the announcement
        // came before or after the restore.
        QStringList namesAtAnnouncement;
        connect(&d.setup, &ChannelSetup::signal_setupChanged, &dialog,
                [&]() { namesAtAnnouncement << d.setup.displayName; });
        dialog.show();
        dialog.setupWidget->displayNameEditor()->setText(QStringLiteral("Edited"));
        clickButton(dialog, QDialogButtonBox::Cancel);
        QCOMPARE(d.setup.displayName, QStringLiteral("Before"));
        QTest::qWait(ChannelSetupWidget::ChangeDelayMs + 100);
        // The one entry is "Edited": the pending change went out first, and putting "Before" back
        // brought no further signal within the wait.
        QCOMPARE(namesAtAnnouncement, QStringList{"Edited"});
    }
};

// The generated moc file has to be included after the Q_OBJECT classes, because they are defined
// in this source file and not in a header.
VARNIX_TEST_MAIN(TestParameterEditorDialog)
#include "tst_parametereditordialog.moc"
