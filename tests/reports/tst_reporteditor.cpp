/*
 * Works the report template editor through its slots and widgets and checks that its combo boxes,
 * its text and the files in the report folder agree. A template is a pair of HTML files, portrait
 * and landscape, and each test starts in a fresh temporary home. The slots open modal dialogs and
 * return only when these close, so a ModalAnswerer with its handlers in the order of the dialogs
 * has to exist before the slot is called. A pending() of 0 afterwards shows that the expected
 * dialogs came. MessageCapture counts the errors told to the user.
 */
#include "ModalAnswerer.h"
#include "PopplerTools.h"
#include "ReportTestSource.h"
#include "RunFileFixture.h"
#include "TestMain.h"
#include "TestUtil.h"

#include "app/MySettings.h"
#include "lib/MessageCapture.h"
#include "lib/Units.h"
#include "reports/PrintDialog.h"
#include "reports/ReportEditor.h"
#include "reports/ReportFieldCatalogue.h"
#include "runs/RunData.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>

#include <memory>

#include <sys/stat.h>

namespace {
// Folders are listed too, so a stray one shows up in a comparison with the expected names.
QStringList folderFiles(const QDir& dir)
{
    return dir.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
}

// A file that cannot be opened reads as an empty string, the same as an empty file. Paths that
// start with ":/" read the built-in resources.
QString readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Keeps the order of the box, which the tests rely on: a new or renamed template stands at the
// end.
QStringList boxItems(QComboBox* box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items.append(box->itemText(i));
    return items;
}

// The text is captured by value, because the handler runs long after this function has returned.
// The accept is queued, so that the dialog closes only after the handler is done with it.
ModalAnswerer::Handler typeText(const QString& text)
{
    return [text](QWidget* dialog) {
        auto* input = qobject_cast<QInputDialog*>(dialog);
        if (input)
            input->setTextValue(text);
        dialog->setProperty("answered", true);
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    };
}

// Changes nothing in the dialog, so it is accepted with its start values.
ModalAnswerer::Handler accept()
{
    return [](QWidget* dialog) { QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection); };
}

// Clicks the button instead of calling accept, so that the box reports that very button as its
// result. A box without the button is left as it is.
ModalAnswerer::Handler pressButton(QMessageBox::StandardButton which)
{
    return [which](QWidget* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        if (box && box->button(which))
            QMetaObject::invokeMethod(box->button(which), "click", Qt::QueuedConnection);
    };
}
} // namespace

class TestReportEditor : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestUtil::TemporaryHome> home;

    // Asks the settings anew on each call, because freshHome replaces their instance and with it
    // the folder.
    QDir reportFolder() const { return QDir(MySettings::instance().settingsDir.filePath(QStringLiteral("report"))); }

    // A fresh data folder for every test.
    void freshHome()
    {
        // The settings belong to the old home, so they go first, and they are made again only when
        // the new home stands.
        MySettings::destroyInstance();
        home.reset(); // puts HOME back before the next one takes it
        home = std::make_unique<TestUtil::TemporaryHome>();
        // Called for its effect: it builds the settings store, and with it the data folders,
        // inside the new home.
        MySettings::instance();
    }

    // Found by object name, so a renamed widget gives a null pointer here.
    QComboBox* templateBox(ReportEditor& editor)
    {
        return editor.findChild<QComboBox*>(QStringLiteral("comboBox_settings_printTemplate"));
    }
    QComboBox* orientationBox(ReportEditor& editor)
    {
        return editor.findChild<QComboBox*>(QStringLiteral("comboBox_settings_printOrientation"));
    }
    // Needs the exact text of the button and gives a null pointer when none has it.
    QPushButton* button(ReportEditor& editor, const QString& text)
    {
        for (QPushButton* b : editor.findChildren<QPushButton*>()) {
            if (b->text() == text)
                return b;
        }
        return nullptr;
    }

private slots:
    void initTestCase() { Units::init(); }
    // QtTest calls this before each test and again before each data row, so no row sees the files
    // of the one before.
    void init() { freshHome(); }
    void cleanupTestCase()
    {
        // Same order as in freshHome: the settings go while their home still exists.
        MySettings::destroyInstance();
        home.reset();
    }

    void freshFolderGetsTheBuiltInFiles()
    {
        ReportEditor editor;
        const QStringList expected = ReportEditor::defaultFiles();
        QStringList files = folderFiles(reportFolder());
        // Both lists are sorted the same way, so the order in which defaultFiles names them does
        // not matter.
        QStringList sorted = expected;
        sorted.sort(Qt::CaseInsensitive);
        files.sort(Qt::CaseInsensitive);
        QCOMPARE(files, sorted);
        QCOMPARE(boxItems(templateBox(editor)), (QStringList{"certificate", "graph", "table"}));
        // Qt resources are read-only and a plain copy takes that over, so the owner's write bit
        // shows that the mode was set on purpose. The group may read, but neither it nor others
        // may write.
        const QFile::Permissions mode = QFile::permissions(reportFolder().filePath(QStringLiteral("your logo.png")));
        QVERIFY(mode & QFile::WriteOwner);
        QVERIFY(mode & QFile::ReadGroup);
        QVERIFY(!(mode & QFile::WriteGroup) && !(mode & QFile::WriteOther));
        QCOMPARE(QImage(reportFolder().filePath(QStringLiteral("your logo.png"))).size(), QSize(921, 300));
        for (int i = 0; i < 2; ++i)
            QCOMPARE(QImage(reportFolder().filePath(QStringLiteral("certificate_background_%1.jpg").arg(i))).size(),
                     QSize(1131, 1600));
        // The editor shows the current file of the pair.
        auto* text = editor.findChild<QTextEdit*>();
        // The file name follows both the template and the orientation box, so this ties the text
        // shown to the two boxes.
        QCOMPARE(text->toPlainText(), readAll(reportFolder().filePath(editor.currentFileName())));
    }

    // A file where the report folder belongs: the program keeps running and says why.
    void unmakeableFolderIsTold()
    {
        // The settings store makes the data folders, "report" among them: put a file in its place.
        QVERIFY(QDir(reportFolder().absolutePath()).removeRecursively());
        QFile blocker(reportFolder().absolutePath());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        MessageCapture capture;
        ReportEditor editor;
        QCOMPARE(capture.errorCount(), 1);
        QVERIFY(capture.lastText().contains(QDir::toNativeSeparators(reportFolder().absolutePath())));
        QVERIFY(editor.templateNames().isEmpty());
        // The file in the way must still be there: the editor may not delete it to make room for
        // its folder.
        QVERIFY(QFileInfo(reportFolder().absolutePath()).isFile());
    }

    void picturesComeBackTemplatesDoNot()
    {
        {
            // Built only to fill the folder. It is gone before files are removed, so the second
            // editor starts from what is on the disk.
            ReportEditor first;
        }
        QVERIFY(QFile::remove(reportFolder().filePath(QStringLiteral("your logo.png"))));
        QVERIFY(QFile::remove(reportFolder().filePath(QStringLiteral("report_table_portrait.html"))));
        QVERIFY(QFile::remove(reportFolder().filePath(QStringLiteral("report_table_landscape.html"))));
        // A lone file of a pair and a foreign HTML file give no template.
        QFile::copy(reportFolder().filePath(QStringLiteral("report_graph_portrait.html")),
                    reportFolder().filePath(QStringLiteral("report_lone_portrait.html")));
        QFile::copy(reportFolder().filePath(QStringLiteral("report_graph_portrait.html")),
                    reportFolder().filePath(QStringLiteral("notes.html")));
        ReportEditor second;
        QVERIFY(QFile::exists(reportFolder().filePath(QStringLiteral("your logo.png"))));
        QVERIFY(!QFile::exists(reportFolder().filePath(QStringLiteral("report_table_portrait.html"))));
        // "lone" has no landscape file and "notes.html" does not fit the report name pattern, so
        // neither is listed, and "table" stays deleted.
        QCOMPARE(second.templateNames(), (QStringList{"certificate", "graph"}));
        QMenu menu;
        second.fillTemplateMenu(&menu);
        QCOMPARE(menu.actions().size(), 2);
        QCOMPARE(menu.actions().at(1)->text(), QStringLiteral("graph"));
    }

    void fileOperations_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("blocked"); // a folder standing where a file must go
        // The expected items in the order of the box, not sorted.
        QTest::addColumn<QStringList>("box");
        QTest::addColumn<QString>("boxCurrent");
        QTest::addColumn<int>("errors");
        QTest::newRow("add copies both files")
            << "graph"
            << "add"
            << ""
            << "" << QStringList{"certificate", "graph", "table", "graph 1"} << "graph 1" << 0;
        // The landscape copy fails on the folder in its place, so the portrait copy must not stay
        // behind either: half a pair would be no template.
        QTest::newRow("add with a blocked copy undoes it")
            << "graph"
            << "add"
            << ""
            << "report_graph 1_landscape.html" << QStringList{"certificate", "graph", "table"} << "graph" << 1;
        // A slash would make the name a path into another folder, so it becomes an underscore.
        QTest::newRow("rename with a slash") << "table"
                                             << "rename"
                                             << "a/b"
                                             << "" << QStringList{"certificate", "graph", "a_b"} << "a_b" << 0;
        // The taken name gets the first free number, so neither template overwrites the other.
        QTest::newRow("rename to a taken name")
            << "table"
            << "rename"
            << "graph"
            << "" << QStringList{"certificate", "graph", "graph 1"} << "graph 1" << 0;
        // A template's own name does not count as taken, so no number is added.
        QTest::newRow("rename to the same name") << "table"
                                                 << "rename"
                                                 << "table"
                                                 << "" << QStringList{"certificate", "graph", "table"} << "table" << 0;
        // Both files must carry the old name again afterwards, or "table" would lose its pair and
        // drop out of the list.
        QTest::newRow("rename with a blocked file undoes it")
            << "table"
            << "rename"
            << "x"
            << "report_x_landscape.html" << QStringList{"certificate", "graph", "table"} << "table" << 1;
        QTest::newRow("delete a built-in after Yes") << "certificate"
                                                     << "delete"
                                                     << "yes"
                                                     << "" << QStringList{"graph", "table"} << "graph" << 0;
        QTest::newRow("delete a built-in, No keeps it")
            << "certificate"
            << "delete"
            << "no"
            << "" << QStringList{"certificate", "graph", "table"} << "certificate" << 0;
    }

    void fileOperations()
    {
        QFETCH(QString, current);
        QFETCH(QString, action);
        QFETCH(QString, answer);
        QFETCH(QString, blocked);
        QFETCH(QStringList, box);
        QFETCH(QString, boxCurrent);
        QFETCH(int, errors);
        ReportEditor editor;
        editor.setCurrentTemplate(current);
        QCOMPARE(editor.currentTemplate(), current);
        // Made after the editor has read the folder. A folder of that name makes the copy or
        // rename fail whoever runs the test, which file permissions would not do for root.
        if (!blocked.isEmpty())
            QVERIFY(reportFolder().mkdir(blocked));
        // Read before the operation, because a rename or delete takes this file away.
        const QString original = readAll(editor.portraitFilePath(current));
        MessageCapture capture;
        QList<ModalAnswerer::Handler> handlers;
        if (action == QLatin1String("rename"))
            handlers.append(typeText(answer));
        if (action == QLatin1String("delete"))
            handlers.append(pressButton(answer == QLatin1String("yes") ? QMessageBox::Yes : QMessageBox::No));
        // Without handlers, as for "add", the expected number of dialogs is none.
        ModalAnswerer answerer(handlers);
        if (action == QLatin1String("add"))
            editor.slot_addNew();
        else if (action == QLatin1String("rename"))
            editor.slot_rename();
        else
            editor.slot_delete();
        QCOMPARE(answerer.pending(), 0);
        QCOMPARE(capture.errorCount(), errors);
        QCOMPARE(boxItems(templateBox(editor)), box);
        QCOMPARE(editor.currentTemplate(), boxCurrent);
        // The box and the folder agree.
        QStringList names = editor.templateNames();
        // Sorted copies are compared, because the box appends new names while only the set of
        // names has to match the folder.
        QStringList shown = box;
        names.sort();
        shown.sort();
        QCOMPARE(names, shown);
        if (box.contains(boxCurrent))
            QCOMPARE(readAll(editor.portraitFilePath(boxCurrent)).isEmpty(), false);
        // After an add the new template holds a copy of the old text, and after a rename the same
        // text under the new name.
        if (action != QLatin1String("delete") && errors == 0)
            QCOMPARE(readAll(editor.portraitFilePath(boxCurrent)), original);
    }

    void addBringsGraphBackToAnEmptyList()
    {
        ReportEditor editor;
        // Both files of each pair go while this editor is still open; the next one finds a folder
        // without templates.
        for (const QString& name : ReportEditor::builtInTemplates()) {
            QFile::remove(editor.portraitFilePath(name));
            QFile::remove(editor.landscapeFilePath(name));
        }
        ReportEditor empty;
        QCOMPARE(templateBox(empty)->count(), 0);
        auto* text = empty.findChild<QTextEdit*>();
        QVERIFY(!text->isEnabled());
        // With no template there is nothing to save, but adding must stay possible, as it is the
        // way out of the empty list.
        QVERIFY(!button(empty, QStringLiteral("Save"))->isEnabled());
        QVERIFY(button(empty, QStringLiteral("Add template"))->isEnabled());
        empty.slot_addNew();
        QCOMPARE(boxItems(templateBox(empty)), QStringList{"graph"});
        QVERIFY(text->isEnabled());
        // This tag stands in the built-in graph template, so the new template is filled and not
        // blank.
        QVERIFY(text->toPlainText().contains(QStringLiteral("${main_graph 190,100 120}")));
    }

    void saveAndUnsavedChanges()
    {
        ReportEditor editor;
        editor.setCurrentTemplate(QStringLiteral("graph"));
        auto* text = editor.findChild<QTextEdit*>();
        QVERIFY(!editor.hasUnsavedChanges());
        text->setPlainText(QStringLiteral("edited <b>report</b>"));
        QVERIFY(editor.hasUnsavedChanges());
        // Refusing to drop the edits keeps the box and the editor.
        {
            // Changing the index opens the question at once and returns after the answer, so the
            // answerer is set up first and lives only for this step.
            ModalAnswerer answerer({pressButton(QMessageBox::No)});
            orientationBox(editor)->setCurrentIndex(1);
            QCOMPARE(answerer.pending(), 0);
        }
        QCOMPARE(orientationBox(editor)->currentIndex(), 0);
        // The refused change must not reach the stored setting either, or the next start would
        // open with the other orientation.
        QCOMPARE(MySettings::instance().value(QStringLiteral("UserSetting/comboBox_settings_printOrientation")).toInt(),
                 0);
        QCOMPARE(text->toPlainText(), QStringLiteral("edited <b>report</b>"));
        // Written beside the template and renamed over it, so a kill leaves the
        // old or the new template, never an empty one: the file is a new one.
        struct stat before
        {
        };
        QCOMPARE(::stat(QFile::encodeName(editor.portraitFilePath(QStringLiteral("graph"))).constData(), &before), 0);
        editor.slot_save();
        QVERIFY(!editor.hasUnsavedChanges());
        QCOMPARE(readAll(editor.portraitFilePath(QStringLiteral("graph"))), QStringLiteral("edited <b>report</b>"));
        struct stat after
        {
        };
        QCOMPARE(::stat(QFile::encodeName(editor.portraitFilePath(QStringLiteral("graph"))).constData(), &after), 0);
        // Writing in place would keep the inode. The new file exists beside the old one until the
        // rename, so the two cannot share a number.
        QVERIFY(after.st_ino != before.st_ino);
        // The name pattern catches a leftover of the file written beside the template.
        QVERIFY(QDir(editor.reportFolder()).entryList({QStringLiteral("*.html.*")}, QDir::Files).isEmpty());
        // Without edits the other file of the pair loads at once.
        orientationBox(editor)->setCurrentIndex(1);
        // No answerer is set up here, because a saved text must bring no question.
        QCOMPARE(text->toPlainText(), readAll(editor.landscapeFilePath(QStringLiteral("graph"))));
    }

    void failedSaveKeepsTheHighlight()
    {
        ReportEditor editor;
        editor.setCurrentTemplate(QStringLiteral("table"));
        auto* text = editor.findChild<QTextEdit*>();
        text->setPlainText(QStringLiteral("x"));
        // A folder in place of the file makes the save fail, even for a user whom permissions
        // would not stop.
        QVERIFY(QFile::remove(editor.portraitFilePath(QStringLiteral("table"))));
        QVERIFY(QDir().mkdir(editor.portraitFilePath(QStringLiteral("table"))));
        MessageCapture capture;
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("error opening report file")));
        editor.slot_save();
        QCOMPARE(capture.errorCount(), 1);
        QVERIFY(capture.lastText().startsWith(QStringLiteral("error opening report file ")));
        QVERIFY(capture.lastText().endsWith(QStringLiteral("report_table_portrait.html")));
        // The text exists only in the editor after a failed save, so it still has to count as
        // unsaved.
        QVERIFY(editor.hasUnsavedChanges());
    }

    void loadDefault()
    {
        ReportEditor editor;
        auto* loadDefaultButton = button(editor, QStringLiteral("Load default"));
        editor.setCurrentTemplate(QStringLiteral("certificate"));
        // Index 1 is landscape, so the default loaded below must come from the landscape resource.
        orientationBox(editor)->setCurrentIndex(1);
        QVERIFY(loadDefaultButton->isEnabled());
        auto* text = editor.findChild<QTextEdit*>();
        text->setPlainText(QStringLiteral("mine"));
        editor.slot_loadDefault();
        QCOMPARE(text->toPlainText(), readAll(QStringLiteral(":/resources/report/report_certificate_landscape.html")));
        // The default goes into the editor alone; the file on the disk changes only with the save
        // that follows.
        QVERIFY(editor.hasUnsavedChanges());
        // Leaves no unsaved edits, so adding a template next has no reason to ask.
        editor.slot_save();

        editor.slot_addNew(); // "certificate 1"
        QCOMPARE(editor.currentTemplate(), QStringLiteral("certificate 1"));
        QVERIFY(!loadDefaultButton->isEnabled());
        MessageCapture capture;
        // The slot is called directly although its button is disabled, to show that it names the
        // resource it did not find.
        editor.slot_loadDefault();
        QCOMPARE(capture.lastText(),
                 QStringLiteral("No default report file available: "
                                ":/resources/report/report_certificate 1_landscape.html"));
    }

    void insertItem_data()
    {
        QTest::addColumn<QString>("item");
        // Counts the dialogs after the choice of the item. A negative count means that many
        // accepted and then one rejected.
        QTest::addColumn<int>("dialogs"); // accepted with their start values
        QTest::addColumn<QString>("inserted");
        // One dialog for each value in the tag: 50, 50, 120 and 0 make four.
        QTest::newRow("graph keeps the start values") << "main_graph" << 4 << "${main_graph 50,50 120 0}";
        QTest::newRow("colour map") << "color_map" << 4 << "${color_map 50,50 120 0}";
        QTest::newRow("legend") << "user_graph_legend" << 1 << "${user_graph_legend 0}";
        QTest::newRow("project picture") << "project_picture" << 3 << "${project_picture 0 50,50}";
        QTest::newRow("page break") << "page_break" << 0 << "${page_break}";
        QTest::newRow("run table") << "run_table" << 0 << "${run_table}";
        // Two values are accepted and the third dialog is rejected: nothing is inserted, not even
        // the part already answered.
        QTest::newRow("cancelled") << "main_graph" << -2 << "";
    }

    void insertItem()
    {
        QFETCH(QString, item);
        QFETCH(int, dialogs);
        QFETCH(QString, inserted);
        ReportEditor editor;
        auto* text = editor.findChild<QTextEdit*>();
        text->clear();
        // The first dialog chooses the item; the handlers added below answer the dialogs for its
        // values.
        QList<ModalAnswerer::Handler> handlers{[item](QWidget* dialog) {
            auto* input = qobject_cast<QInputDialog*>(dialog);
            if (input)
                input->setTextValue(item);
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        }};
        for (int i = 0; i < qAbs(dialogs); ++i)
            handlers.append(accept());
        if (dialogs < 0)
            handlers.append([](QWidget* dialog) { QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection); });
        ModalAnswerer answerer(handlers);
        editor.slot_insertItem();
        QCOMPARE(answerer.pending(), 0);
        QCOMPARE(text->toPlainText(), inserted);
    }

    void insertFieldOffersTheUserKeys()
    {
        ReportEditor editor;
        auto* text = editor.findChild<QTextEdit*>();
        text->clear();
        // Declared before the answerer, whose last handler fills it by reference.
        QStringList offered;
        // Three dialogs in turn: the item, a number left at its start value, and the field. The
        // last handler notes the choices on offer before it picks one, because the dialog is gone
        // when the slot returns.
        ModalAnswerer answerer({typeText(QStringLiteral("project_info")), accept(), [&offered](QWidget* dialog) {
                                    auto* input = qobject_cast<QInputDialog*>(dialog);
                                    offered = input ? input->comboBoxItems() : QStringList();
                                    input->setTextValue(QStringLiteral("brand"));
                                    QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
                                }});
        editor.slot_insertItem();
        QCOMPARE(text->toPlainText(), QStringLiteral("${project_info 0 brand}"));
        QCOMPARE(offered, ReportFieldCatalogue::userFieldKeys(RunFieldTexts::ProjectTable));
        QVERIFY(offered.contains(QStringLiteral("brand")));
        QVERIFY(!offered.contains(QStringLiteral("id"))); // internal
        QStringList sorted = offered;
        std::sort(sorted.begin(), sorted.end(),
                  [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
        QCOMPARE(offered, sorted);
    }

    void previewTakesTheOrientationBack()
    {
        ReportEditor editor;
        editor.setCurrentTemplate(QStringLiteral("graph"));
        QString shown;
        bool painted = false;
        // Runs while slot_print waits in the preview, so the references to the local variables are
        // valid.
        ModalAnswerer answerer({[&](QWidget* dialog) {
            auto* preview = qobject_cast<PrintDialog*>(dialog);
            // A failed check here leaves only the handler. "painted" then stays false, and the
            // check after slot_print ends the test.
            QVERIFY(preview);
            // Copied now, since the preview need not outlive slot_print.
            shown = preview->document()->toPlainText();
            painted = true;
            // Stands for a change made in the preview. The editor takes it over even though the
            // preview is then rejected, and loads the other file of the pair.
            preview->printer()->setPageOrientation(QPageLayout::Landscape);
            QMetaObject::invokeMethod(preview, "reject", Qt::QueuedConnection);
        }});
        MessageCapture capture;
        editor.slot_print();
        QVERIFY(painted);
        QVERIFY(shown.contains(QStringLiteral("Your company name")));
        QCOMPARE(orientationBox(editor)->currentText(), QStringLiteral("Landscape"));
        QCOMPARE(editor.findChild<QTextEdit*>()->toPlainText(),
                 readAll(editor.landscapeFilePath(QStringLiteral("graph"))));
    }

    // A template the report refuses shows its box, and the preview it would
    // have filled never opens (it would show no page, "1 / 0").
    void refusedTemplateOpensNoPreview_data()
    {
        QTest::addColumn<QString>("text");
        // The tag has no closing brace.
        QTest::newRow("does not parse") << QStringLiteral("<p>${main_graph 190,100</p>");
        QTest::newRow("more pages than a report can print") << QStringLiteral("${page_break}").repeated(4900);
    }

    void refusedTemplateOpensNoPreview()
    {
        QFETCH(QString, text);
        // Both files are written before the editor is built, because a lone file would give no
        // template and the folder is read at the start. Each file is closed at the end of its
        // round, so its text is on the disk by then.
        for (const char* orientation : {"portrait", "landscape"}) {
            QFile file(reportFolder().filePath(QStringLiteral("report_refused_%1.html").arg(orientation)));
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QVERIFY(file.write(text.toUtf8()) > 0);
        }
        ReportEditor editor;
        editor.setCurrentTemplate(QStringLiteral("refused"));
        QCOMPARE(editor.currentTemplate(), QStringLiteral("refused"));
        bool opened = false;
        // No dialog is expected. The handler is there so that a preview that does open is noted
        // and closed, and does not block the test.
        ModalAnswerer answerer({[&](QWidget* dialog) {
            opened = true;
            QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
        }});
        MessageCapture capture;
        editor.slot_print();
        QCOMPARE(capture.errorCount(), 1);
        QVERIFY2(!opened, qPrintable(answerer.seen.join(QStringLiteral(", "))));
    }
};

VARNIX_TEST_MAIN(TestReportEditor)
#include "tst_reporteditor.moc"
