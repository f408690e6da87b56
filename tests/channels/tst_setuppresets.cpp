/*
 * Tests how channel setups are exported to and imported from preset files through
 * ChannelSetupModel. A replacement for the file dialog, installed once for the whole class,
 * answers from the member "answer" and records what the dialog showed, so no window needs a user.
 * A test writes its files to a temporary directory, loads a model, sets the answer, runs the
 * action, and then compares files, rows and captured message boxes. The last test works on the
 * global channels and the live model, so it puts the lock state back when it is done.
 */
#include "TestMain.h"
#include "TestUtil.h"

#include "app/MySettings.h"
#include "app/access/AccessControlManager.h"
#include "app/paths/PathSaver.h"
#include "channels/ChannelSetup.h"
#include "channels/ChannelSetupDescriptor.h"
#include "channels/ChannelSetupModel.h"
#include "channels/ChannelSetupTables.h"
#include "channels/Channels.h"
#include "channels/DeviceProfile.h"
#include "channels/RunChannel.h"
#include "lib/MessageCapture.h"
#include "lib/Units.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// A file that cannot be opened gives an empty array, the same as an empty file, so tests that care
// about the difference check for existence separately.
QByteArray presetsReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A short write counts as a failure too. The QFile closes when it goes out of scope, so the
// content is on disk by the time the caller reads the file.
bool presetsWriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The key "run" marks this as the table of the Live model; importAll shows that a table marked
// "analyze" is refused by it.
const QByteArray presetsTable = "<variables key=\"run\">\n <variable key=\"p_one\" displayName=\"One\"/>\n"
                                " <variable key=\"p_two\" displayName=\"Two\"/>\n</variables>\n";

} // namespace

class TestSetupPresets : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestUtil::TemporaryHome> home;
    // Kept so that cleanupTestCase can put it back. The replacement captures this object and must
    // not stay installed after it is gone.
    PathSaver::FileDialogRunner previousRunner;
    // What the next file dialog answers: a path, or empty to cancel.
    QString answer;
    // Both are recorded before the answer is applied, so they hold what the program proposed and
    // not what the test chose, and they are filled for a cancelled dialog as well.
    QString caption;
    QString proposed;

private slots:
    void initTestCase()
    {
        home = std::make_unique<TestUtil::TemporaryHome>();
        Units::init();
        ChannelSetupDescriptor::init();
        MySettings::instance();
        previousRunner = PathSaver::setFileDialogRunner([this](QFileDialog& dialog) {
            caption = dialog.windowTitle();
            proposed = QFileInfo(dialog.selectedFiles().value(0)).fileName();
            if (answer.isEmpty())
                return int(QDialog::Rejected);
            // The directory is set first because the file is then selected by its bare name, which
            // is resolved against the dialog's current directory.
            dialog.setDirectory(QFileInfo(answer).absolutePath());
            dialog.selectFile(QFileInfo(answer).fileName());
            return int(QDialog::Accepted);
        });
    }

    void cleanupTestCase() { PathSaver::setFileDialogRunner(previousRunner); }

    // "Export all": the table is saved first; the chosen file gets the current content.
    void exportAll_data()
    {
        QTest::addColumn<QString>("target"); // "own", "new", "existing" or "" (cancel)
        QTest::newRow("new file") << "new";
        QTest::newRow("existing file replaced") << "existing";
        QTest::newRow("own file only saves") << "own";
        QTest::newRow("cancelled") << "";
    }

    void exportAll()
    {
        QFETCH(QString, target);
        QTemporaryDir dir;
        const QString own = dir.filePath("runVariables.xml");
        QVERIFY(presetsWriteFile(own, presetsTable));
        ChannelSetupModel model(ChannelSetupModel::Live);
        model.loadFromFile(own, QString());
        // This edit and the new channel exist only in memory, so the file still has the old table
        // until savePreset writes it. That makes the early save visible in the comparison below.
        model.getSetup("p_two")->displayName = "Changed";
        model.getSetup("p_new", "New", QuantityPower);

        const QString other = dir.filePath("exported.xml");
        if (target == "existing")
            QVERIFY(presetsWriteFile(other, "<old/>"));
        // Three outcomes are covered: the model's own file, an empty answer that cancels, and
        // otherwise a second file, which may already exist.
        answer = target == "own" ? own : target.isEmpty() ? QString() : other;
        MessageCapture boxes;
        model.savePreset();

        QCOMPARE(caption, QStringLiteral("Save channels preset"));
        QVERIFY2(proposed.startsWith("channelsPreset"), qPrintable(proposed));
        QCOMPARE(boxes.count(), 0);
        const QByteArray current = model.toXml().toUtf8();
        // This holds for a cancelled dialog too: cancelling stops the export but does not undo the
        // save of the table.
        QCOMPARE(presetsReadFile(own), current); // saved before the dialog
        QVERIFY(current.contains("Changed") && current.contains("p_new"));
        if (target == "new" || target == "existing")
            QCOMPARE(presetsReadFile(other), current);
        else
            QVERIFY(!QFileInfo::exists(other));
        // Counting the files shows that nothing else, such as a temporary or backup file, is left
        // next to the table.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), QFileInfo::exists(other) ? 2 : 1);
    }

    // "Import all": merges a preset of the same table; refuses the other table's and
    // unreadable files without changing anything.
    void importAll_data()
    {
        QTest::addColumn<QByteArray>("content"); // null: no such file
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("keys");

        const QStringList before{"p_one", "p_two"};
        // The preset changes p_two and adds p_three at the end. p_one is missing from it and must
        // survive, since an import merges and does not replace the table.
        QTest::newRow("live preset") << QByteArray("<variables key=\"run\"><variable key=\"p_two\" displayName=\"New "
                                                   "two\"/><variable key=\"p_three\"/></variables>")
                                     << "" << QStringList{"p_one", "p_two", "p_three"};
        QTest::newRow("analysis preset") << QByteArray(
            "<variables key=\"analyze\"><variable key=\"p_three\"/></variables>")
                                         << "Invalid channel preset format" << before;
        QTest::newRow("not XML") << QByteArray("variables") << "Invalid channel preset format" << before;
        // A null array differs from an empty one: it tells importAll not to create the file. The
        // %1 in the message is filled in later, because the path is not known until the temporary
        // directory exists.
        QTest::newRow("missing file") << QByteArray() << "Can't open file %1 for import." << before;
    }

    void importAll()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        QFETCH(QStringList, keys);
        QTemporaryDir dir;
        const QString own = dir.filePath("runVariables.xml");
        QVERIFY(presetsWriteFile(own, presetsTable));
        ChannelSetupModel model(ChannelSetupModel::Live);
        model.loadFromFile(own, QString());

        const QString preset = dir.filePath("preset.xml");
        if (!content.isNull())
            QVERIFY(presetsWriteFile(preset, content));
        answer = preset;
        MessageCapture boxes;
        model.loadPreset();

        QCOMPARE(caption, QStringLiteral("Load channels preset"));
        QCOMPARE(model.rowKeys(), keys);
        // An empty message marks the successful row. In the refused rows the old name proves that
        // nothing was merged before the error was found.
        QCOMPARE(model.getSetup("p_two")->displayName, message.isEmpty() ? QString("New two") : QString("Two"));
        if (message.isEmpty()) {
            QCOMPARE(boxes.count(), 0);
        } else {
            QCOMPARE(boxes.count(), 1);
            QCOMPARE(boxes.lastText(), message.contains("%1") ? message.arg(preset) : message);
        }
    }

    // While access control is locked, user imports leave manufacturer-locked channels
    // alone and say which were skipped; the start-up load is not checked.
    void importSkipsLockedChannels()
    {
        // The device code is set before the channels are created from it. The channel looked up
        // below must exist with its setup, as the rest of the test writes to it.
        deviceProfile.setDeviceCode(1);
        channels.initChannels();
        RunChannel* speed = channels.getChannelByKey("engine_speed");
        QVERIFY(speed && speed->setup);
        const bool wasLocked = accessControlManager.locked;
        // Two conditions together protect a channel: its own manufacturer lock and the global
        // locked state. p_free lacks the first and is imported even while access is locked.
        speed->manufacturerLock = true;
        accessControlManager.locked = true;
        const QString before = speed->setup->displayName;
        const QString doc = "<variables key=\"run\"><variable key=\"engine_speed\" displayName=\"Hacked\"/>"
                            "<variable key=\"p_free\" displayName=\"Free\"/></variables>";

        MessageCapture boxes;
        // Skipping a locked channel is not a failure: the import still returns true and applies
        // the other rows. The skipped one is reported in a single information box.
        QVERIFY(liveSetupModel->importXml(doc, true));
        QCOMPARE(speed->setup->displayName, before);
        QCOMPARE(liveSetupModel->getSetup("p_free")->displayName, QString("Free"));
        QCOMPARE(boxes.count(), 1);
        QVERIFY(boxes.messages().first().kind == MessageKind::Info);
        QVERIFY(boxes.lastText().contains("engine_speed"));
        QVERIFY(boxes.lastText().contains("This channel is locked"));

        // Unlocked, the same import goes through.
        accessControlManager.locked = false;
        QVERIFY(liveSetupModel->importXml(doc, true));
        QCOMPARE(speed->setup->displayName, QString("Hacked"));

        // The start-up load (no key check) is not held by the lock.
        accessControlManager.locked = true;
        QTemporaryDir dir;
        const QString file = dir.filePath("runVariables.xml");
        // replace() changes the string in place, so it works on a copy. The new name differs from
        // "Hacked", otherwise the load could not be told apart from the import before it.
        QVERIFY(presetsWriteFile(file, QString(doc).replace("Hacked", "From file").toUtf8()));
        // The box from the first import is discarded, so the count of 0 below speaks for the file
        // load alone.
        boxes.clear();
        liveSetupModel->loadFromFile(file, QString());
        QCOMPARE(speed->setup->displayName, QString("From file"));
        QCOMPARE(boxes.count(), 0);

        // These are global objects that outlive the test, so a lock left on would affect whatever
        // uses them afterwards.
        accessControlManager.locked = wasLocked;
        speed->manufacturerLock = false;
    }
};

VARNIX_TEST_MAIN(TestSetupPresets)
#include "tst_setuppresets.moc"
