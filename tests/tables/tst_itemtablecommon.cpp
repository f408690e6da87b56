/*
 * Drives the shared behaviour of AbstractItemTableCommon (loading, delayed saving, imports,
 * downloads, keys, menus) and the locking of AbstractParentItem through two very small subclasses.
 * TinyTable keeps its rows in a plain list and records what the base asks of it, so a test can
 * compare both the resulting rows and the calls made. The tests work on real files in the settings
 * directory of a temporary home. File dialogs never wait for a user: a replacement runner picks
 * the paths in nextFiles, or cancels if there are none. What one test leaves in tiny.xml, the host
 * setting or the downloader is cleared before the next one runs.
 */
#include "TestMain.h"
#include "TestUtil.h"

#include "app/MySettings.h"
#include "app/access/AccessControlManager.h"
#include "app/paths/PathSaver.h"
#include "lib/MessageCapture.h"
#include "lib/XmlInput.h"
#include "tables/AbstractItemTableCommon.h"
#include "tables/AbstractParentItem.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTableView>
#include <QTimer>
#include <QUndoStack>
#include <QtTest>

#include <cstdio>
#include <memory>

namespace {

// A definition table of named numbers, as small as the base allows.
class TinyTable : public AbstractItemTableCommon
{
    Q_OBJECT
public:
    struct Item_t
    {
        QString name;
        int value = 0;
    };

    // The two tag names must match what itemsXml() writes, or no test text would yield rows. With
    // analyze set, the table has no file path and never saves, as quitSaveWritesLiveTablesOnly
    // checks.
    explicit TinyTable(bool analyze, const QString& fileName = QStringLiteral("tiny.xml"))
        : AbstractItemTableCommon(analyze, fileName, QStringLiteral("tinyItems"), QStringLiteral("tinyItem"))
    {
        // columnCount() is the length of this list, and the horizontal header is expected to show
        // the same titles.
        _columnTitles = QStringList{QStringLiteral("Name"), QStringLiteral("Value")};
    }

    // Public so that tests can read the rows without the model, and quitChild can add one without
    // any signal or timer.
    QList<Item_t> items;
    QUndoStack undo;
    // Counts calls of saveToXml(), not files written, so a direct call from a test counts too.
    int saves = 0;
    // -2 means no menu was asked for yet; -1 is taken, as it is the row reported for a click on
    // empty space.
    int lastMenuRow = -2;
    QList<int> lastMenuRows;
    // Starts at -2 so that a call with any real row, or with -1, can be told from no call at all.
    int editedRow = -2;
    bool refuseImports = false;
    QStringList checkedTexts;

    int rowCount(const QModelIndex& = QModelIndex()) const override { return int(items.size()); }
    int columnCount(const QModelIndex& = QModelIndex()) const override { return int(_columnTitles.size()); }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // Only the display role has data; other roles get an invalid QVariant and the view falls
        // back to its defaults.
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        const Item_t& item = items.at(index.row());
        return index.column() == 0 ? QVariant(item.name) : QVariant(item.value);
    }

    // Adds rows at the end and starts the delayed save. The list must not be empty, because the
    // announced range would then end before it starts; loadFromXml() returns early in that case.
    void append(const QList<Item_t>& added)
    {
        // The range is inclusive and must be announced before the list changes: adding 3 rows to 2
        // announces rows 2 to 4.
        beginInsertRows(QModelIndex(), rowCount(), rowCount() + int(added.size()) - 1);
        items += added;
        endInsertRows();
        slot_startSaveToFileTimer();
    }
    // Undoes an append() by cutting the last rows, so it relies on the undo stack's reverse order
    // to have the right ones at the end. The count must not exceed the number of rows.
    void removeLast(int count)
    {
        beginResetModel();
        items.resize(items.size() - count);
        endResetModel();
        slot_startSaveToFileTimer();
    }

    // The return value says whether the key was used up. On false the view still gets it, which is
    // how the Down key moves the current row in keysReachTheViewUnlessHandled.
    bool keyEvent(int key, Qt::KeyboardModifiers, int, QList<int> rows, QAbstractItemView*) override
    {
        if (key != Qt::Key_Delete || rows.isEmpty())
            return false;
        beginResetModel();
        // Goes from the highest row down so that a removal does not shift the rows still to be
        // removed: for rows 0 and 2, row 2 goes first and 0 stays valid. This needs the rows in
        // ascending order.
        for (int i = int(rows.size()) - 1; i >= 0; --i)
            items.removeAt(rows.at(i));
        endResetModel();
        return true;
    }
    // The Edit entry depends on the row under the mouse, not on the selected rows, so a click on
    // empty space offers New alone even while a row is selected.
    void fillContextMenu(QMenu* menu, QList<int> rows, int row, QItemSelectionModel*) override
    {
        lastMenuRow = row;
        lastMenuRows = rows;
        if (row >= 0)
            menu->addAction(QStringLiteral("Edit"));
        menu->addAction(QStringLiteral("New"));
    }
    // Parses the text into a separate list first and then adds it in one go, either directly or as
    // one undo command. An item without a value attribute gets 0, since toInt() of an empty string
    // is 0.
    void loadFromXml(const QString& text, bool undoable) override
    {
        QDomDocument document;
        const QDomElement root = rootElementOf(document, text);
        QList<Item_t> added;
        for (const QDomElement& e : itemElementsOf(root))
            added.append({e.attribute(QStringLiteral("name")), e.attribute(QStringLiteral("value")).toInt()});
        // Without items there must be neither an empty undo step nor an empty insert range.
        if (added.isEmpty())
            return;
        // A load that cannot be undone is no change by the user. append() has just started the
        // save timer, so it is stopped again; otherwise every start would rewrite the file it had
        // read.
        if (!undoable) {
            append(added);
            _saveTimer->stop();
            return;
        }
        // Keeps its own copy of the items so that redo works after an undo has removed them from
        // the table. The plain table pointer is enough because the table owns the stack that owns
        // the command.
        struct AddCommand : QUndoCommand
        {
            AddCommand(TinyTable* t, QList<Item_t> a)
                : QUndoCommand(QStringLiteral("Add"))
                , table(t)
                , items(std::move(a))
            { }
            void redo() override { table->append(items); }
            void undo() override { table->removeLast(int(items.size())); }
            TinyTable* table;
            QList<Item_t> items;
        };
        // push() takes ownership and calls redo() at once. That call adds the rows, so appending
        // them here as well would double them.
        undo.push(new AddCommand(this, added));
    }
    // Builds the document from the rows on each call. newDocument() supplies the root element that
    // the items are appended to.
    QString saveToXml() override
    {
        ++saves;
        QDomElement root;
        QDomDocument document = newDocument(&root);
        for (const Item_t& item : std::as_const(items)) {
            QDomElement e = document.createElement(_itemTag);
            e.setAttribute(QStringLiteral("name"), item.name);
            e.setAttribute(QStringLiteral("value"), item.value);
            root.appendChild(e);
        }
        return documentText(document);
    }
    // Only records the row, so a test can see which one a double click led to.
    bool editItem(int row, bool) override
    {
        editedRow = row;
        return true;
    }
    // Records the text before answering, so refused imports are counted in checkedTexts too.
    bool acceptImportedXml(const QString& text, QWidget*) override
    {
        checkedTexts << text;
        return !refuseImports;
    }
};

// Supplies the overrides needed to create an item. parentItemLock uses nothing but the locking
// that comes from the base.
class TinyDevice : public AbstractParentItem
{
    Q_OBJECT
public:
    AbstractParameterEditorDialog* editorDialog() override { return nullptr; }
    bool confirmRemoval() override { return false; }
};

// Names go into the attribute as they are, so they must not contain quotes, ampersands or angle
// brackets. Each item gets the value 1.
QString itemsXml(const QStringList& names)
{
    QString text = QStringLiteral("<tinyItems>\n");
    for (const QString& name : names)
        text += QStringLiteral(" <tinyItem name=\"%1\" value=\"1\"/>\n").arg(name);
    return text + QStringLiteral("</tinyItems>\n");
}

QStringList namesOf(const TinyTable& table)
{
    QStringList names;
    for (const auto& item : table.items)
        names << item.name;
    return names;
}

// A missing file and an empty one both give empty bytes; tests that care about the difference ask
// QFile::exists().
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces any earlier content. A failing QVERIFY marks the running test as failed but returns
// from this helper alone.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Closes the next popup menu after recording its entries.
void closeNextMenu(QStringList* entries)
{
    // Has to be called before the event that opens the menu: the menu blocks the sender in its own
    // event loop, and this timer fires inside that loop. The list must outlive the 50 ms. If no
    // menu is open by then, it stays empty.
    QTimer::singleShot(50, [entries]() {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (QAction* action : menu->actions())
                *entries << action->text();
            menu->close();
        }
    });
}

} // namespace

// Qt Test calls the private slots by name: a slot ending in _data fills the rows for the test of
// the same name, initTestCase() and cleanupTestCase() run once, and cleanup() runs after each test
// and each data row.
class TestItemTableCommon : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestUtil::TemporaryHome> home;
    QString dataDir;
    // The files the next dialog will pick; an empty list makes it cancel. Tests clear it after an
    // import so that a later dialog does not pick them again.
    QStringList nextFiles;
    PathSaver::FileDialogRunner previousRunner;

    QString pathOf(const QString& name) const { return dataDir + QLatin1Char('/') + name; }

private slots:
    void initTestCase()
    {
        // The temporary home comes first, because the settings directory is read right after it
        // and kept in dataDir for all tests.
        home = std::make_unique<TestUtil::TemporaryHome>();
        dataDir = MySettings::instance().settingsDir.absolutePath();
        // The runner captures this object, so cleanupTestCase() puts the previous one back before
        // the object goes away.
        previousRunner = PathSaver::setFileDialogRunner([this](QFileDialog& dialog) {
            if (nextFiles.isEmpty())
                return int(QDialog::Rejected);
            // Several files are handed over the way the dialog's name field takes them, as quoted
            // names with spaces between: "import1.xml" "import2.xml". Just the first file's folder
            // is set, so all files must lie in the same one.
            QStringList quoted;
            for (const QString& f : std::as_const(nextFiles))
                quoted << QLatin1Char('"') + QFileInfo(f).fileName() + QLatin1Char('"');
            dialog.setDirectory(QFileInfo(nextFiles.first()).absolutePath());
            dialog.selectFile(quoted.join(QLatin1Char(' ')));
            return int(QDialog::Accepted);
        });
    }

    void cleanupTestCase() { PathSaver::setFileDialogRunner(previousRunner); }

    // Settings and downloader are shared by the whole process. Without this reset a host or a
    // callback from one test would still act in the next, and the callback may refer to local
    // variables that no longer exist.
    void cleanup()
    {
        QFile::remove(pathOf(QStringLiteral("tiny.xml")));
        MySettings::instance().remove(AbstractItemTableCommon::onlineHostSettingsKey());
        AbstractItemTableCommon::serverDownloader().reset();
    }

    // The column failed is what loadFailed() must say, and copied is whether a copy of the
    // unreadable file is kept. They differ for an unknown encoding, which fails without a copy.
    void load_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<bool>("copied");
        QTest::newRow("two items") << itemsXml({"a", "b"}).toUtf8() << QStringList{"a", "b"} << false << false;
        QTest::newRow("other elements skipped")
            << QByteArray("<tinyItems><other name=\"x\"/><tinyItem name=\"a\"/><x/><tinyItem name=\"b\"/></tinyItems>")
            << QStringList{"a", "b"} << false << false;
        // This is well-formed XML with a matching item inside; the wrong root element alone must
        // make the load fail.
        QTest::newRow("foreign root") << QByteArray("<canInputs><tinyItem name=\"a\"/></canInputs>") << QStringList{}
                                      << true << true;
        QTest::newRow("malformed") << QByteArray("<tinyItems><tinyItem name=\"a\"") << QStringList{} << true << true;
        QTest::newRow("entities") << QByteArray(
            "<!DOCTYPE t [<!ENTITY e \"x\">]><tinyItems><tinyItem name=\"&e;\"/></tinyItems>")
                                  << QStringList{} << true << true;
        // The document type would give the item a default name, yet the load has to fail rather
        // than take a row from it.
        QTest::newRow("internal subset") << QByteArray(
            "<!DOCTYPE tinyItems [<!ATTLIST tinyItem name CDATA \"x\">]><tinyItems><tinyItem/></tinyItems>")
                                         << QStringList{} << true << true;
        // All tags are closed in order, so it is the depth that has to be refused, not the syntax.
        QTest::newRow("nested 200000 deep") << "<tinyItems><tinyItem name=\"a\">" + QByteArray("<x>").repeated(200000)
                + QByteArray("</x>").repeated(200000) + "</tinyItem></tinyItems>"
                                            << QStringList{} << true << true;
        // An empty file counts as an empty table, not as a broken one.
        QTest::newRow("empty file") << QByteArray() << QStringList{} << false << false;
        QTest::newRow("utf-8 name") << QByteArray("<tinyItems><tinyItem name=\"\xc3\xa9t\xc3\xa9\"/></tinyItems>")
                                    << QStringList{QString::fromUtf8("\xc3\xa9t\xc3\xa9")} << false << false;
        // Not decoded, so nothing to copy: the file is left as it is.
        QTest::newRow("unknown encoding")
            << TestUtil::xmlInUnknownEncoding(itemsXml({"a"})) << QStringList{} << true << false;
        // Bytes not valid in their encoding do not parse: copied like a broken file.
        for (const auto& [name, bytes] : TestUtil::xmlInvalidBytes(QStringLiteral("<tinyItems><tinyItem name=\""),
                                                                   QStringLiteral("\"/></tinyItems>")))
            QTest::newRow(("invalid, " + name).constData()) << bytes << QStringList{} << true << true;
    }

    void load()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, names);
        QFETCH(bool, failed);
        QFETCH(bool, copied);
        writeAll(pathOf(QStringLiteral("tiny.xml")), content);
        // Starts capturing before the load, so that the message of a failed load is caught.
        MessageCapture capture;
        TinyTable table(false);
        table.loadFromFile();
        QCOMPARE(namesOf(table), names);
        QCOMPARE(table.loadFailed(), failed);
        QCOMPARE(!table.brokenFileCopy().isEmpty(), copied);
        if (copied) {
            // The copy must hold the original bytes unchanged, and the user is told exactly once.
            QCOMPARE(readAll(table.brokenFileCopy()), content);
            QCOMPARE(capture.errorCount(), 1);
            // The box says what of the bytes disagrees, as the decoder tells it.
            QString decodeError;
            bool invalidBytes = false;
            // Decodes the same bytes again to get the expected wording, so the test does not
            // repeat the decoder's texts.
            XmlInput::decode(content, QStringLiteral("it"), nullptr, &decodeError, &invalidBytes);
            if (invalidBytes) {
                // Drops the last character so that the match does not depend on how the box goes
                // on after the quoted text.
                decodeError.chop(1);
                QVERIFY2(capture.lastText().contains(decodeError), qPrintable(capture.lastText()));
            }
            // cleanup() knows nothing of this copy, so it is removed here.
            QFile::remove(table.brokenFileCopy());
        }
        // Loading is no change, and a broken file is not saved over at quit.
        QVERIFY(!table.isSavePending());
        // Saves directly, without a pending change. After a good load this writes the table's
        // current text; after a failed one the file must keep its bytes.
        table.slot_saveToFile();
        QCOMPARE(readAll(pathOf(QStringLiteral("tiny.xml"))), failed ? content : table.saveToXml().toUtf8());
    }

    void missingFileStartsEmptyAndWritesAfterFirstChange()
    {
        TinyTable table(false);
        table.loadFromFile();
        QCOMPARE(table.rowCount(), 0);
        QVERIFY(!table.loadFailed());
        table.append({{QStringLiteral("a"), 3}});
        // The change has just started the timer, so nothing may be on disk yet.
        QVERIFY(!QFile::exists(pathOf(QStringLiteral("tiny.xml"))));
        // The long bound matters only if the save never comes; the check ends as soon as the file
        // exists.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(pathOf(QStringLiteral("tiny.xml"))), TestUtil::hangBoundMs(20 * 600));

        // The frame: root, one item element per row indented one space, no declaration.
        const QString text = QString::fromUtf8(readAll(pathOf(QStringLiteral("tiny.xml"))));
        QVERIFY(!text.startsWith(QStringLiteral("<?xml")));
        QVERIFY(text.contains(QStringLiteral("\n <tinyItem ")));
        QDomDocument document;
        QVERIFY(document.setContent(text));
        const QDomElement root = document.documentElement();
        QCOMPARE(root.tagName(), QStringLiteral("tinyItems"));
        QCOMPARE(root.attributes().count(), 0);
        QCOMPARE(root.firstChildElement().attribute(QStringLiteral("name")), QStringLiteral("a"));
        QCOMPARE(root.firstChildElement().attribute(QStringLiteral("value")), QStringLiteral("3"));
    }

    // A failed load blocks saving until the user changes something. The first save is therefore
    // refused, the one after append() succeeds, and a second table reads back the new row alone.
    void brokenFileIsWrittenOnceTheTableChanges()
    {
        writeAll(pathOf(QStringLiteral("tiny.xml")), "<tinyItems><broken");
        MessageCapture capture;
        TinyTable table(false);
        table.loadFromFile();
        QFile::remove(table.brokenFileCopy());
        QVERIFY(!table.slot_saveToFile());
        table.append({{QStringLiteral("new"), 1}});
        QVERIFY(table.slot_saveToFile());
        TinyTable reread(false);
        reread.loadFromFile();
        QCOMPARE(namesOf(reread), QStringList{"new"});
    }

    // Each change must restart the delay. Ten changes 40 ms apart take about 360 ms, and the
    // single write may come only after the last of them.
    void burstOfChangesGivesOneWrite()
    {
        TinyTable table(false);
        table.loadFromFile();
        TestUtil::BurstClock burst(AbstractItemTableCommon::SaveDelayMs);
        for (int i = 0; i < 10; ++i) {
            // No wait before the first change, so there are nine gaps for ten changes.
            if (i)
                QTest::qWait(40);
            table.append({{QString::number(i), i}});
            burst.changed();
        }
        // On a stalled machine a gap may outlast the save delay, and an early save would then
        // prove nothing; such a run is skipped.
        VARNIX_SKIP_IF_STALLED(burst);
        QCOMPARE(table.saves, 0);
        QTRY_COMPARE_WITH_TIMEOUT(table.saves, 1, TestUtil::hangBoundMs(20 * 600));
        // Allows 20 ms for the inexactness of timers.
        QVERIFY(burst.sinceLastChange() >= AbstractItemTableCommon::SaveDelayMs - 20);
        // Waits on to show that no second write follows the first.
        QTest::qWait(600);
        QCOMPARE(table.saves, 1);
    }

    void startUpLoadDoesNotRewrite()
    {
        const QByteArray content = itemsXml({"a"}).toUtf8();
        writeAll(pathOf(QStringLiteral("tiny.xml")), content);
        // Equal content would not reveal a rewrite with the same bytes; the modification time
        // does.
        const QDateTime before = QFileInfo(pathOf(QStringLiteral("tiny.xml"))).lastModified();
        TinyTable table(false);
        table.loadFromFile();
        // Gives a save wrongly started by the load time to happen.
        QTest::qWait(700);
        QCOMPARE(table.saves, 0);
        QCOMPARE(readAll(pathOf(QStringLiteral("tiny.xml"))), content);
        QCOMPARE(QFileInfo(pathOf(QStringLiteral("tiny.xml"))).lastModified(), before);
    }

    void quitSaveWritesLiveTablesOnly()
    {
        // aboutToQuit cannot be emitted from a test; the slot it is connected to is called.
        TinyTable live(false);
        live.loadFromFile();
        // The quit slot writes a live table even if nothing was changed since loading.
        QVERIFY(live.slot_saveToFile());
        QCOMPARE(live.saves, 1);
        QVERIFY(QFile::exists(pathOf(QStringLiteral("tiny.xml"))));

        // Removed so that a file found at the end could come from the analysis table alone.
        QFile::remove(pathOf(QStringLiteral("tiny.xml")));
        TinyTable analysis(true);
        analysis.loadFromXml(itemsXml({"a"}), false);
        analysis.loadFromFile();
        QCOMPARE(analysis.filePath(), QString());
        QVERIFY(!analysis.slot_saveToFile());
        // Zero shows that the save stops before the text is even built.
        QCOMPARE(analysis.saves, 0);
        QVERIFY(!QFile::exists(pathOf(QStringLiteral("tiny.xml"))));
    }

    // Run as a child process by quitWritesEveryLiveTable: only a real event loop
    // ending emits aboutToQuit.
    void quitChild()
    {
        // A normal run calls this slot as well, so it skips itself unless the parent test has set
        // the variable.
        if (qEnvironmentVariableIsEmpty("VARNIX_ITEMTABLE_QUIT_CHILD"))
            QSKIP("run as a child process by quitWritesEveryLiveTable");
        TinyTable live(false);
        live.loadFromFile();
        // Bypasses append() on purpose: with no timer running, the save at quit is the one way
        // this row can reach the file.
        live.items.append({QStringLiteral("unsaved"), 1}); // no change signal, no timer
        TinyTable analysis(true, QStringLiteral("analysis.xml"));
        analysis.loadFromXml(itemsXml({"a"}), false);
        analysis.loadFromFile();
        // Queued rather than called, since quit() has no effect before the event loop runs. The
        // timer fires as soon as exec() starts.
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        QCoreApplication::exec();
        // Base64 turns the file, line breaks included, into one word without spaces, which the
        // parent can pick out of the test output with a simple pattern.
        std::printf("LIVE=%s\nANALYSIS=%d\n", readAll(live.filePath()).toBase64().constData(),
                    int(QFile::exists(pathOf(QStringLiteral("analysis.xml")))));
        std::fflush(stdout);
    }

    // Starts this same program with the name of one test function, so that only quitChild runs,
    // and reads the result from its standard output. The live table must have saved its row, and
    // the analysis table must have left no file.
    void quitWritesEveryLiveTable()
    {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VARNIX_ITEMTABLE_QUIT_CHILD"), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("quitChild")});
        QVERIFY(child.waitForFinished(30000));
        const QByteArray output = child.readAllStandardOutput();
        // A Qt Test program returns the number of failed tests, so 0 also covers the checks inside
        // the child.
        QCOMPARE(child.exitCode(), 0);
        const QRegularExpressionMatch live = QRegularExpression(QStringLiteral("LIVE=(\\S*)")).match(output);
        QVERIFY2(live.hasMatch(), output.constData());
        const QByteArray saved = QByteArray::fromBase64(live.captured(1).toLatin1());
        QVERIFY2(saved.contains("name=\"unsaved\""), saved.constData());
        QVERIFY2(output.contains("ANALYSIS=0"), output.constData());
    }

    void unwritableFileIsLoggedAndRetried()
    {
        // Running as root ignores file modes: a regular file in the folder's place blocks the write.
        writeAll(pathOf(QStringLiteral("blocker")), "not a folder");
        MessageCapture capture;
        TinyTable table(false, QStringLiteral("blocker/tiny.xml"));
        table.loadFromFile();
        table.append({{QStringLiteral("a"), 1}});
        // An ignored message is used up by one match and must be announced before the call that
        // logs it, so it is repeated for the second try. If the message does not come, the test
        // fails.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("Error writing blocker/tiny.xml file"));
        QVERIFY(!table.slot_saveToFile());
        QCOMPARE(capture.errorCount(), 1);
        QCOMPARE(table.rowCount(), 1);
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("Error writing blocker/tiny.xml file"));
        QVERIFY(!table.slot_saveToFile());
        // The second try is logged again, but the error count stays at 1: the user is not told
        // twice of the same trouble. The row stays in the table throughout.
        QCOMPARE(capture.errorCount(), 1);
        QFile::remove(pathOf(QStringLiteral("blocker")));
    }

    void headerAndFlags()
    {
        TinyTable table(true);
        table.loadFromXml(itemsXml({"a", "b"}), false);
        // Rows are numbered from 0, unlike Qt's default header, which starts at 1.
        QCOMPARE(table.headerData(0, Qt::Vertical).toString(), QStringLiteral("0"));
        QCOMPARE(table.headerData(1, Qt::Vertical).toString(), QStringLiteral("1"));
        QCOMPARE(table.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Value"));
        QVERIFY(!table.headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());
        const Qt::ItemFlags flags = table.flags(table.index(0, 0));
        QVERIFY(flags & Qt::ItemIsSelectable);
        QVERIFY(flags & Qt::ItemIsEnabled);
        QVERIFY(!(flags & Qt::ItemIsEditable));
        QCOMPARE(table.flags(QModelIndex()), Qt::NoItemFlags);
    }

    void keysReachTheViewUnlessHandled()
    {
        TinyTable table(true);
        table.loadFromXml(itemsXml({"a", "b", "c"}), false);
        QTableView view;
        view.setModel(&table);
        // The table is the event filter of its own view, so it sees each key before the view does.
        view.installEventFilter(&table);
        view.setCurrentIndex(table.index(0, 0));
        QTest::keyClick(&view, Qt::Key_Down);
        QCOMPARE(view.currentIndex().row(), 1);
        // Delete works on the selected rows, so row 1 is selected explicitly; "b" goes and its
        // neighbours stay.
        view.selectRow(1);
        QTest::keyClick(&view, Qt::Key_Delete);
        QCOMPARE(namesOf(table), (QStringList{"a", "c"}));
    }

    void contextMenuGetsTheRowUnderTheMouse_data()
    {
        QTest::addColumn<bool>("onRow");
        QTest::newRow("first row") << true;
        QTest::newRow("empty space below the rows") << false;
    }

    // Selects row 1 but clicks on row 0, so that the row under the mouse and the selected rows
    // cannot be mistaken for one another.
    void contextMenuGetsTheRowUnderTheMouse()
    {
        QFETCH(bool, onRow);
        TinyTable table(true);
        table.loadFromXml(itemsXml({"a", "b"}), false);
        QTableView view;
        view.resize(400, 400);
        view.setModel(&table);
        view.installEventFilter(&table);
        view.show();
        // The window has to be shown and laid out before the row's rectangle and the global
        // position mean anything.
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.selectRow(1);
        // With two rows in a view 400 pixels high, a point at y = 350 lies well below the last
        // row.
        const QPoint local = onRow ? view.visualRect(table.index(0, 0)).center() : QPoint(20, 350);
        QContextMenuEvent event(QContextMenuEvent::Mouse, local, view.viewport()->mapToGlobal(local));
        QStringList entries;
        // Armed before the event is sent, because sendEvent() returns only after the menu has
        // closed.
        closeNextMenu(&entries);
        QApplication::sendEvent(&view, &event);
        QCOMPARE(table.lastMenuRow, onRow ? 0 : -1);
        QCOMPARE(table.lastMenuRows, QList<int>{1});
        QCOMPARE(entries, onRow ? (QStringList{"Edit", "New"}) : QStringList{"New"});
    }

    void doubleClickEdits()
    {
        TinyTable table(true);
        table.loadFromXml(itemsXml({"a", "b"}), false);
        // An invalid index must not reach editItem(), so the row keeps its start value.
        table.slot_doubleClicked(QModelIndex());
        QCOMPARE(table.editedRow, -2);
        table.slot_doubleClicked(table.index(1, 1));
        QCOMPARE(table.editedRow, 1);
    }

    void twoImportedFilesAreTwoUndoableSteps()
    {
        const QString first = pathOf(QStringLiteral("import1.xml"));
        const QString second = pathOf(QStringLiteral("import2.xml"));
        writeAll(first, itemsXml({"x"}).toUtf8());
        writeAll(second, itemsXml({"y", "z"}).toUtf8());
        TinyTable table(false);
        table.loadFromFile();
        // Loaded without undo, so "a" is no step on the stack and must survive both undos below.
        table.loadFromXml(itemsXml({"a"}), false);
        nextFiles = QStringList{first, second};
        table.importFromFile();
        nextFiles.clear();
        QCOMPARE(namesOf(table), (QStringList{"a", "x", "y", "z"}));
        // One command per file, not one per row or one for the whole dialog.
        QCOMPARE(table.undo.count(), 2);
        QCOMPARE(table.undo.text(0), QStringLiteral("Add"));
        QCOMPARE(table.checkedTexts.size(), 2);
        // The four rows lose "y" and "z" in the first undo and "x" in the second, which leaves
        // "a".
        table.undo.undo();
        table.undo.undo();
        QCOMPARE(namesOf(table), QStringList{"a"});

        // The table's own check may refuse the text; a cancelled dialog imports nothing.
        table.refuseImports = true;
        nextFiles = QStringList{first};
        table.importFromFile();
        nextFiles.clear();
        // The list is empty now, so the runner answers Rejected as a user pressing Cancel would.
        table.importFromFile();
        QCOMPARE(namesOf(table), QStringList{"a"});
        QFile::remove(first);
        QFile::remove(second);
    }

    // A chosen file that gives nothing says why in one box naming it.
    void importsThatGiveNothingAreTold_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("reason");
        QTest::newRow("not XML") << QByteArray("<tinyItems><tinyItem") << "is no readable XML document";
        QTest::newRow("entities") << QByteArray("<!DOCTYPE tinyItems [<!ENTITY a \"b\">]><tinyItems/>")
                                  << "declares XML entities";
        QTest::newRow("internal subset") << QByteArray(
            "<!DOCTYPE tinyItems [<!ATTLIST tinyItem name CDATA \"x\">]><tinyItems><tinyItem/></tinyItems>")
                                         << "internal subset";
        QTest::newRow("other table") << QByteArray("<functions><function name=\"f\"/></functions>")
                                     << "its root element is not \"tinyItems\"";
        // Readable and with the right root, so loading it would raise no error; an import still
        // has to say why nothing was added.
        QTest::newRow("no entries") << QByteArray("<tinyItems>\n</tinyItems>\n") << "holds no entries";
        QTest::newRow("unknown encoding")
            << TestUtil::xmlInUnknownEncoding(itemsXml({"a"})) << QString::fromLatin1(TestUtil::unknownXmlEncoding);
        for (const auto& [name, bytes] : TestUtil::xmlInvalidBytes(QStringLiteral("<tinyItems><tinyItem name=\""),
                                                                   QStringLiteral("\"/></tinyItems>")))
            QTest::newRow(("invalid, " + name).constData()) << bytes << QStringLiteral("not valid");
    }
    void importsThatGiveNothingAreTold()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        const QString path = pathOf(QStringLiteral("nothing.xml"));
        writeAll(path, content);
        TinyTable table(false);
        // One existing row shows that a failed import neither clears nor changes the table.
        table.loadFromXml(itemsXml({"a"}), false);
        MessageCapture capture;
        nextFiles = QStringList{path};
        table.importFromFile();
        nextFiles.clear();
        QCOMPARE(namesOf(table), QStringList{"a"});
        QCOMPARE(capture.errorCount(), 1);
        QVERIFY2(capture.lastText().contains(reason), qPrintable(capture.lastText()));
        // The box shows the path in the platform's own notation, so the expected path is converted
        // as well.
        QVERIFY(capture.lastText().contains(QDir::toNativeSeparators(path)));
        QFile::remove(path);
    }

    // A table file or an imported one in any encoding a reader takes reads as its UTF-8 copy.
    void everyEncodingReads_data()
    {
        QTest::addColumn<QByteArray>("content");
        for (const auto& [name, bytes] : TestUtil::xmlEncodings(itemsXml({QString::fromUtf8("\u00e9t\u00e9"), "b"})))
            QTest::newRow(name.constData()) << bytes;
    }
    // Reads the same bytes through both ways in, as the table's own file and as an import, without
    // an error from either.
    void everyEncodingReads()
    {
        QFETCH(QByteArray, content);
        const QStringList names{QString::fromUtf8("\u00e9t\u00e9"), "b"};
        writeAll(pathOf(QStringLiteral("tiny.xml")), content);
        MessageCapture capture;
        TinyTable table(false);
        table.loadFromFile();
        QCOMPARE(namesOf(table), names);
        QVERIFY(!table.loadFailed());
        const QString path = pathOf(QStringLiteral("encoded.xml"));
        writeAll(path, content);
        nextFiles = QStringList{path};
        table.importFromFile();
        nextFiles.clear();
        // The names appear twice, once from the table file and once from the import added behind
        // it.
        QCOMPARE(namesOf(table), names + names);
        QCOMPARE(capture.errorCount(), 0);
        QFile::remove(path);
    }

    // A control character in a name never reaches the file: the next start could not read it.
    void controlCharactersAreNotWritten()
    {
        TinyTable table(false);
        table.loadFromFile();
        // XML 1.0 does not allow the characters 0x01 and 0x1f but does allow the tab. The first
        // two must vanish while the tab stays, which gives "badname", a tab and "x".
        table.append({{QStringLiteral("bad\x01na\x1fme\tx"), 1}});
        QVERIFY(table.slot_saveToFile());
        const QByteArray written = readAll(pathOf(QStringLiteral("tiny.xml")));
        QVERIFY(!written.contains('\x01') && !written.contains('\x1f'));
        TinyTable again(false);
        MessageCapture capture;
        again.loadFromFile();
        QCOMPARE(capture.count(), 0);
        QCOMPARE(namesOf(again), QStringList{QStringLiteral("badname\tx")});
        QFile::remove(pathOf(QStringLiteral("tiny.xml")));
    }

    // An empty list address stands for no download at all. A trailing slash on the host must not
    // show up twice in the result.
    void serverAddresses_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("listUrl");
        QTest::addColumn<QString>("filesUrl");
        QTest::newRow("no host, no download") << QString() << QString() << QString();
        QTest::newRow("https host") << "https://defs.example.org"
                                    << "https://defs.example.org/caninputs/?list=all"
                                    << "https://defs.example.org/caninputs/files/";
        QTest::newRow("bare host gets https") << "defs.example.org/"
                                              << "https://defs.example.org/caninputs/?list=all"
                                              << "https://defs.example.org/caninputs/files/";
        QTest::newRow("plain http refused") << "http://defs.example.org" << QString() << QString();
    }

    void serverAddresses()
    {
        QFETCH(QString, host);
        QFETCH(QString, listUrl);
        QFETCH(QString, filesUrl);
        if (!host.isEmpty())
            MySettings::instance().setValue(AbstractItemTableCommon::onlineHostSettingsKey(), host);
        int calls = 0;
        QStringList asked;
        // The callback stands in for the online browser. It refers to local variables, which is
        // why cleanup() resets it after each row.
        AbstractItemTableCommon::serverDownloader().set(
            [&](const QString& list, const QString& files, const QString& extension, QWidget*) {
                ++calls;
                asked << list << files << extension;
                return itemsXml({"remote"});
            });
        TinyTable table(false);
        // The kind becomes the folder in both addresses.
        table.setServerKind(QStringLiteral("caninputs"));
        QCOMPARE(table.listUrl(), listUrl);
        QCOMPARE(table.filesUrl(), filesUrl);
        QCOMPARE(table.canImportFromServer(), !listUrl.isEmpty());
        // Called even where no import is possible, to show that the callback is then not reached.
        table.importFromServer();
        QCOMPARE(calls, listUrl.isEmpty() ? 0 : 1);
        if (calls) {
            QCOMPARE(asked, (QStringList{listUrl, filesUrl, "xml"}));
            QCOMPARE(namesOf(table), QStringList{"remote"});
            // A download takes the same path as a file import: one check of the text and one
            // undoable step.
            QCOMPARE(table.undo.count(), 1);
            QCOMPARE(table.checkedTexts.size(), 1);
        }
    }

    void downloadWithoutBrowserOrTextChangesNothing()
    {
        TinyTable table(false);
        table.setServerUrls(QStringLiteral("https://h.example/udsinputs/?list=all"),
                            QStringLiteral("https://h.example/udsinputs/files/"));
        // Two https addresses are enough here; being able to import does not depend on a
        // downloader having been set.
        QVERIFY(table.canImportFromServer());
        // No downloader is set at this point, so the call has to return without any effect.
        table.importFromServer();
        // An empty text means nothing was chosen, so neither a row nor an undo step may appear.
        AbstractItemTableCommon::serverDownloader().set(
            [](const QString&, const QString&, const QString&, QWidget*) { return QString(); });
        table.importFromServer();
        QCOMPARE(table.rowCount(), 0);
        QCOMPARE(table.undo.count(), 0);
        // The list address alone rules out the import, although the files address is a valid https
        // one.
        table.setServerUrls(QStringLiteral("ftp://h.example/x"), QStringLiteral("https://h.example/files/"));
        QVERIFY(!table.canImportFromServer());
    }

    // Both locks are needed: an item counts as locked only while access is locked as well.
    void parentItemLock_data()
    {
        QTest::addColumn<bool>("accessLocked");
        QTest::addColumn<bool>("itemLocked");
        QTest::addColumn<bool>("result");
        QTest::newRow("both") << true << true << true;
        QTest::newRow("access only") << true << false << false;
        QTest::newRow("item only") << false << true << false;
    }

    void parentItemLock()
    {
        QFETCH(bool, accessLocked);
        QFETCH(bool, itemLocked);
        QFETCH(bool, result);
        // The manager is shared by the whole process, so its state is kept here and put back at
        // the end.
        const bool previous = accessControlManager.locked;
        accessControlManager.locked = accessLocked;
        TinyDevice device;
        device.setLocked(itemLocked);
        MessageCapture capture;
        // With false the question is silent; with true a locked item also tells the user, and an
        // unlocked one still says nothing.
        QCOMPARE(device.isLocked(false), result);
        QCOMPARE(capture.count(), 0);
        QCOMPARE(device.isLocked(true), result);
        QCOMPARE(capture.count(), result ? 1 : 0);
        if (result)
            QCOMPARE(capture.lastText(), QStringLiteral("This item is locked"));
        accessControlManager.locked = previous;
    }
};

// The moc output is included below because the Q_OBJECT classes are defined in a source file, not
// in a header. It has to follow them, as it needs their full definitions.
VARNIX_TEST_MAIN(TestItemTableCommon)
#include "tst_itemtablecommon.moc"
