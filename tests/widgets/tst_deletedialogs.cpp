/*
 * Runs the project and the run delete dialog through one set of checks: layout, plain-text
 * message, and a checkbox whose state outlives the dialog object. makeDeleteDialog() hides the
 * concrete class behind a struct, so each check is a data row that picks the dialog by a bool.
 * answerDeleteDialog() has to be called before exec(), because exec() blocks until a button has
 * been clicked. Each row runs in a fresh temporary home, so a choice stored by one row is not seen
 * by the next.
 */
#include "TestMain.h"
#include "app/MySettings.h"
#include "widgets/dialogs/ProjectDeleteDialog.h"
#include "widgets/dialogs/RunDeleteDialog.h"

#include "TestUtil.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>
#include <functional>
#include <memory>

namespace {

struct DeleteDialogParts_t
{
    // Owns the dialog. The label and checkbox pointers refer to widgets inside it and dangle once
    // it is destroyed.
    std::unique_ptr<QDialog> dialog;
    QLabel* label = nullptr;
    QCheckBox* box = nullptr;
    // Wraps setMessage() of the concrete class, which QDialog does not have. It captures a raw
    // pointer, so it may be called only while dialog is alive.
    std::function<void(const QString&)> setMessage;
};

DeleteDialogParts_t makeDeleteDialog(bool project)
{
    DeleteDialogParts_t parts;
    if (project) {
        auto* d = new ProjectDeleteDialog(nullptr);
        parts.dialog.reset(d);
        parts.label = d->messageLabel;
        parts.box = d->deleteFilesCheckBox;
        parts.setMessage = [d](const QString& text) { d->setMessage(text); };
    } else {
        auto* d = new RunDeleteDialog(nullptr);
        parts.dialog.reset(d);
        parts.label = d->messageLabel;
        parts.box = d->deleteFilesCheckBox;
        parts.setMessage = [d](const QString& text) { d->setMessage(text); };
    }
    return parts;
}

// Answers the next modal dialog with the given button once it is shown.
void answerDeleteDialog(QDialog* dialog, QDialogButtonBox::StandardButton which)
{
    // A zero timer fires once an event loop runs, which here is the loop inside exec(). With the
    // dialog as context object, the call is dropped if the dialog dies first.
    QTimer::singleShot(0, dialog, [dialog, which] {
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        // If the button is missing, reject() still ends exec(), so a row expecting Accepted fails
        // on its comparison instead of hanging.
        if (buttons && buttons->button(which))
            buttons->button(which)->click();
        else
            dialog->reject();
    });
}

} // namespace

class TestDeleteDialogs : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestUtil::TemporaryHome> m_home;

private slots:
    void init() { m_home = std::make_unique<TestUtil::TemporaryHome>(); }
    void cleanup()
    {
        // The settings instance goes first, while the temporary home still exists.
        MySettings::destroyInstance();
        m_home.reset();
    }

    void layout_data()
    {
        QTest::addColumn<bool>("project");
        QTest::addColumn<QString>("objectName");
        QTest::addColumn<QString>("text");
        QTest::newRow("project") << true << "checkbox_deleteFilesOnProjectDelete"
                                 << "Also delete run files";
        QTest::newRow("run") << false << "checkbox_deleteFileOnRunDelete"
                             << "Also delete run file";
    }
    void layout()
    {
        QFETCH(bool, project);
        QFETCH(QString, objectName);
        QFETCH(QString, text);
        DeleteDialogParts_t parts = makeDeleteDialog(project);
        QCOMPARE(parts.box->objectName(), objectName);
        QCOMPARE(parts.box->text(), text);
        QCOMPARE(parts.label->text(), QStringLiteral("message"));
        QVERIFY(parts.dialog->windowTitle().isEmpty());
        auto* layout = qobject_cast<QVBoxLayout*>(parts.dialog->layout());
        QVERIFY(layout);
        QCOMPARE(layout->count(), 3);
        QCOMPARE(layout->itemAt(0)->widget(), parts.label);
        QCOMPARE(layout->itemAt(1)->widget(), parts.box);
        auto* buttons = qobject_cast<QDialogButtonBox*>(layout->itemAt(2)->widget());
        QVERIFY(buttons);
        QCOMPARE(buttons->standardButtons(), QDialogButtonBox::Yes | QDialogButtonBox::No);
        // The caller's names are shown as they are, never as markup.
        parts.setMessage(QStringLiteral("Delete <b>run</b>?"));
        QCOMPARE(parts.label->text(), QStringLiteral("Delete <b>run</b>?"));
        QCOMPARE(parts.label->textFormat(), Qt::PlainText);
    }

    void choiceSurvivesNoAndRestart_data()
    {
        QTest::addColumn<bool>("project");
        QTest::newRow("project") << true;
        QTest::newRow("run") << false;
    }
    void choiceSurvivesNoAndRestart()
    {
        QFETCH(bool, project);
        {
            DeleteDialogParts_t parts = makeDeleteDialog(project);
            QVERIFY(!parts.box->isChecked());
            parts.box->setChecked(true);
            answerDeleteDialog(parts.dialog.get(), QDialogButtonBox::No);
            // No rejects the dialog, yet the tick set above must survive it, as the checks after
            // the second exec() and on a new dialog show.
            QCOMPARE(parts.dialog->exec(), int(QDialog::Rejected));
            // The same object, reused for the next deletion.
            answerDeleteDialog(parts.dialog.get(), QDialogButtonBox::Yes);
            QCOMPARE(parts.dialog->exec(), int(QDialog::Accepted));
            QVERIFY(parts.box->isChecked());
        }
        {
            DeleteDialogParts_t again = makeDeleteDialog(project);
            QVERIFY(again.box->isChecked());
        }
        MySettings::destroyInstance(); // read back from the settings file
        DeleteDialogParts_t afterRestart = makeDeleteDialog(project);
        QVERIFY(afterRestart.box->isChecked());
        // The opposite direction is stored too. Without this step, settings that could only ever
        // switch the choice on would pass.
        afterRestart.box->setChecked(false);
        MySettings::destroyInstance();
        QVERIFY(!makeDeleteDialog(project).box->isChecked());
    }
};

VARNIX_TEST_MAIN(TestDeleteDialogs)
#include "tst_deletedialogs.moc"
