/*
 * Checks that table rows can be exported to an XML file and imported again, using fake device and
 * channel tables. A replacement runner for the file dialog is installed for the whole class: it
 * records what the dialog offers, then picks the path in answer or cancels if that is empty. A
 * test therefore sets answer before it exports or imports. The record is reset before each test,
 * and after each one the fakes' counters must show that no device or channel is still alive.
 */
#include "TestMain.h"
#include "FileSizeLimit.h"

#include "ItemTableFakes.h"
#include "TestUtil.h"
#include "app/paths/PathSaver.h"
#include "lib/MessageCapture.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QtTest>

#include <memory>
#include <optional>

namespace {

// Device i gets name Di, port Pi and one channel ci, and its baud value is 1200 * (i + 1), so D0
// has 1200 and D1 has 2400. Distinct values make swapped or repeated rows visible.
QString exportDevicesText(int count)
{
    QString text = QStringLiteral("<fakeDevices>");
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("<device name=\"D%1\" port=\"P%1\" baud=\"%2\"><channel name=\"c%1\"/></device>")
                    .arg(i)
                    .arg(1200 * (i + 1));
    return text + QStringLiteral("</fakeDevices>");
}

// Entry i is named ki and has the value 10 * i, so k0 holds 0 and k2 holds 20.
QString exportChannelsText(int count)
{
    QString text = QStringLiteral("<fakeChannels>");
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("<fakeChannel name=\"k%1\" value=\"%2\"/>").arg(i).arg(10 * i);
    return text + QStringLiteral("</fakeChannels>");
}

// A channel table that was given no file name.
class UnnamedChannelTable : public FakeChannelTable
{
public:
    UnnamedChannelTable()
        : FakeChannelTable(false)
    {
        // Cleared in the constructor body, after the base class has been set up, so that a name
        // given there does not remain.
        _fileName.clear();
    }
};

QByteArray readAll(const QString& path)
{
    // A file that cannot be opened gives an empty array, the same as an empty file. The tests
    // expect certain content, so both cases fail the comparison.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Problems are returned as marker strings and not reported here, so the caller's comparison fails
// and prints what was wrong. A root element with any attribute counts as bad.
QStringList itemNamesOf(const QByteArray& text, const QString& rootTag, const QString& itemTag)
{
    QDomDocument document;
    if (!document.setContent(text))
        return {QStringLiteral("<unparsable>")};
    const QDomElement root = document.documentElement();
    if (root.tagName() != rootTag || root.attributes().count() != 0)
        return {QStringLiteral("<bad root>")};
    QStringList names;
    // Elements with another tag keep their place as a marker, so a stray element changes the list
    // instead of being skipped.
    for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        names.append(e.tagName() == itemTag ? e.attribute(QStringLiteral("name")) : QStringLiteral("<other>"));
    return names;
}

} // namespace

class TestTableExport : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestUtil::TemporaryHome> home;
    // Kept so that cleanupTestCase can put it back.
    PathSaver::FileDialogRunner previousRunner;
    QString answer; // the file the dialog picks; empty cancels
    QString offeredName;
    QString offeredCaption;
    int dialogs = 0;

    QString pathIn(const QString& name) const { return home->path() + QLatin1Char('/') + name; }

private slots:
    void initTestCase()
    {
        home = std::make_unique<TestUtil::TemporaryHome>();
        // The lambda takes the place of running the dialog, and its return value is the dialog's
        // result. It holds a pointer to this object, so it has to be removed before the object
        // ends.
        previousRunner = PathSaver::setFileDialogRunner([this](QFileDialog& dialog) {
            ++dialogs;
            offeredCaption = dialog.windowTitle();
            // The offered name is read before the answer is selected, which would overwrite it.
            // Only the file name is kept, since the folder is not what the tests compare.
            const QStringList selected = dialog.selectedFiles();
            offeredName = selected.isEmpty() ? QString() : QFileInfo(selected.first()).fileName();
            if (answer.isEmpty())
                return int(QDialog::Rejected);
            // Accepting is not enough: the dialog must also hold the file, because its caller gets
            // just the result code from here.
            dialog.setDirectory(QFileInfo(answer).absolutePath());
            dialog.selectFile(QFileInfo(answer).fileName());
            return int(QDialog::Accepted);
        });
    }
    void cleanupTestCase() { PathSaver::setFileDialogRunner(previousRunner); }
    void init()
    {
        answer.clear();
        offeredName.clear();
        offeredCaption.clear();
        dialogs = 0;
    }
    void cleanup()
    {
        // The tables are local to the tests and already destroyed at this point, so a count above
        // 0 means that a device or channel was not deleted with its table.
        QCOMPARE(fakeDeviceLives.alive(), 0);
        QCOMPARE(fakeChannelLives.alive(), 0);
    }

    void writesTheRowsInTheGivenOrder_data()
    {
        QTest::addColumn<bool>("devices");
        QTest::addColumn<QList<int>>("rows");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("devices 2, 0") << true << QList<int>{2, 0} << QStringList{"D2", "D0"};
        // The row list is taken literally: a row named twice is written twice, and the order is
        // neither sorted nor reversed.
        QTest::newRow("devices repeated row") << true << QList<int>{1, 1} << QStringList{"D1", "D1"};
        QTest::newRow("channels 0, 2, 3") << false << QList<int>{0, 2, 3} << QStringList{"k0", "k2", "k3"};
        QTest::newRow("channels 3, 1") << false << QList<int>{3, 1} << QStringList{"k3", "k1"};
    }

    void writesTheRowsInTheGivenOrder()
    {
        QFETCH(bool, devices);
        QFETCH(QList<int>, rows);
        QFETCH(QStringList, names);
        answer = pathIn(QStringLiteral("out.xml"));
        // The cases share one file name, so output left by the case before could otherwise pass
        // for the new one.
        QFile::remove(answer);
        MessageCapture boxes;
        if (devices) {
            FakeDeviceTable table(false);
            table.loadFromXml(exportDevicesText(3), false);
            table.exportTableToXml(rows);
            QCOMPARE(itemNamesOf(readAll(answer), "fakeDevices", "device"), names);
        } else {
            FakeChannelTable table(false);
            table.loadFromXml(exportChannelsText(4), false);
            table.exportTableToXml(rows);
            QCOMPARE(itemNamesOf(readAll(answer), "fakeChannels", "fakeChannel"), names);
        }
        QCOMPARE(boxes.count(), 0);
        QCOMPARE(offeredCaption, QStringLiteral("Export"));
    }

    void textHasNoDeclarationAndOneSpaceIndent()
    {
        answer = pathIn(QStringLiteral("one.xml"));
        FakeDeviceTable table(false);
        table.loadFromXml(exportDevicesText(1), false);
        table.exportTableToXml({0});
        const QString text = QString::fromUtf8(readAll(answer));
        // Each level is indented by one more space: one for a device and two for its channel. As
        // the text starts with the root tag, nothing can precede it.
        QVERIFY2(text.startsWith(QStringLiteral("<fakeDevices>\n <device ")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("\n  <channel ")));
        QVERIFY(!text.contains(QStringLiteral("<?xml")));
    }

    void offersTheFileNameOrTheRootTag_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("name");
        QTest::newRow("device table") << 0 << "fakeDevices.xml";
        QTest::newRow("channel table") << 1 << "fakeChannels.xml";
        // Without a file name, the offer is built from the root tag of the table's XML plus the
        // .xml ending.
        QTest::newRow("channel table without file name") << 2 << "fakeChannels.xml";
    }

    void offersTheFileNameOrTheRootTag()
    {
        QFETCH(int, kind);
        QFETCH(QString, name);
        // Cancelled: only the offer matters.
        if (kind == 0) {
            FakeDeviceTable table(false);
            table.loadFromXml(exportDevicesText(1), false);
            table.exportTableToXml({0});
        } else if (kind == 1) {
            FakeChannelTable table(false);
            table.loadFromXml(exportChannelsText(1), false);
            table.exportTableToXml({0});
        } else {
            UnnamedChannelTable table;
            QVERIFY(table.fileName().isEmpty());
            table.loadFromXml(exportChannelsText(1), false);
            table.exportTableToXml({0});
        }
        // answer is still empty from init, so the runner cancels, but it has recorded the offered
        // name by then.
        QCOMPARE(dialogs, 1);
        QCOMPARE(offeredName, name);
    }

    void cancelOrFailureLeavesTheFileAlone_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("cause");
        QTest::newRow("cancelled") << "cancel" << QString();
        QTest::newRow("folder is a file") << "folder" << QString();
        // A document larger than the write buffer fails in the write, not only in the commit.
        QTest::newRow("full disk") << "full"
                                   << "File too large";
    }

    void cancelOrFailureLeavesTheFileAlone()
    {
        QFETCH(QString, failure);
        QFETCH(QString, cause);
        const QString existing = pathIn(QStringLiteral("keep.xml"));
        {
            // The inner block closes the file, so the old content is on disk before the export
            // starts.
            QFile file(existing);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("old content");
        }
        // A path below a regular file cannot be created, even as root.
        const QString target = failure == "folder" ? existing + QStringLiteral("/inner.xml") : existing;
        answer = failure == "cancel" ? QString() : target;
        MessageCapture boxes;
        FakeDeviceTable table(false);
        // A device takes about 70 characters, so 250 of them make more than 17000, far above the
        // limit of 1024 set below. Two are enough for the other cases.
        table.loadFromXml(exportDevicesText(failure == "full" ? 250 : 2), false); // under the device cap
        QList<int> rows;
        for (int row = 0; row < table.rowCount(); ++row)
            rows << row;
        {
            // The limit exists only inside this block, so the checks that follow run without it.
            // Its isActive test makes sure that the failure really has the intended cause.
            std::optional<FileSizeLimit> full;
            if (failure == "full")
                QVERIFY(full.emplace(1024).isActive());
            table.exportTableToXml(rows);
        }
        // The old content must survive even a write that breaks off partway, so a failed export
        // may not leave a shortened file in its place.
        QCOMPARE(readAll(existing), QByteArray("old content"));
        if (failure == "cancel") {
            // Cancelling is the user's own choice and is not reported.
            QCOMPARE(boxes.count(), 0);
        } else {
            QCOMPARE(boxes.errorCount(), 1);
            const QStringList lines = boxes.lastText().split(QLatin1Char('\n'));
            // The message has three lines: a heading, the path in the platform's notation, and the
            // reason. The reason's wording is pinned just for the full disk; the folder case gives
            // no cause, so any text passes.
            QCOMPARE(lines.size(), 3);
            QCOMPARE(lines.at(0), QStringLiteral("Error opening output file"));
            QCOMPARE(lines.at(1), QDir::toNativeSeparators(target));
            QVERIFY2(lines.at(2).contains(cause), qPrintable(boxes.lastText()));
            // A failed write must not be presented as a cancelled dialog.
            QVERIFY(!boxes.lastText().contains(QStringLiteral("canceled")));
        }
    }

    void exportThenImportGivesTheSameDefinitions_data()
    {
        QTest::addColumn<bool>("devices");
        QTest::newRow("devices") << true;
        QTest::newRow("channels") << false;
    }

    void exportThenImportGivesTheSameDefinitions()
    {
        QFETCH(bool, devices);
        answer = pathIn(devices ? QStringLiteral("devices.xml") : QStringLiteral("channels.xml"));
        QFile::remove(answer);
        if (devices) {
            FakeDeviceTable source(false);
            source.loadFromXml(exportDevicesText(3), false);
            source.exportTableToXml({0, 1, 2});
            FakeDeviceTable target(false);
            // The import asks for a file too, and the runner still gives the same answer, so it
            // reads the file just written.
            target.importFromFile();
            // Comparing what both tables save, instead of the file's text, leaves indentation out
            // of it and looks at the definitions alone.
            QCOMPARE(target.saveToXml(), source.saveToXml());
            // The three imported devices form a single undo step, so one undo takes back the whole
            // import.
            QCOMPARE(target.undoStack.count(), 1);
        } else {
            FakeChannelTable source(false);
            source.loadFromXml(exportChannelsText(3), false);
            source.exportTableToXml({0, 1, 2});
            FakeChannelTable target(false);
            target.importFromFile();
            QCOMPARE(target.saveToXml(), source.saveToXml());
            QCOMPARE(target.undoStack.count(), 1);
        }
    }

    void rowCountOfAChildTableWithoutParentIsZero()
    {
        FakeChannelTable table(false);
        table.loadFromXml(exportChannelsText(2), false);
        QCOMPARE(table.rowCount(table.index(1, 0)), 2); // the parent index is ignored
        // A null list stands for a child table whose parent has no entry selected. The row count
        // must then be 0 and must not read through the pointer, with or without a parent index.
        table.currentItems = nullptr;
        QCOMPARE(table.rowCount(), 0);
        QCOMPARE(table.rowCount(table.index(0, 0)), 0);
        // Points the table at its own list again, so that it is not destroyed in the detached
        // state.
        table.currentItems = &table.items;
        FakeDeviceTable devices(false);
        devices.loadFromXml(exportDevicesText(3), false);
        // The device table ignores the parent index as well: a cell of row 2 still reports the
        // three rows of the table.
        QCOMPARE(devices.rowCount(devices.index(2, 1)), 3);
    }
};

VARNIX_TEST_MAIN(TestTableExport)
#include "tst_tableexport.moc"
