// A walk over every entry a user can reach in the real main window, on the
// example runs: every tab and settings page, and every entry of every context
// menu, collected from the menus themselves while they show. Each entry is
// triggered; a dialog it opens is answered with Cancel and, once more, with OK.
// An entry after which nothing a user can see changed (no dialog, no box, no
// window, no file, no model or picture change) fails the walk under its menu
// path, and so does any stand-in text on the screen or in the log.

#include "TestMain.h"
#include "TestUtil.h"

#include "BrowserDriver.h"
#include "HttpsTestServer.h"
#include "MailTestServer.h"

#include "analysis/AbstractAMdiWidget.h"
#include "analysis/AnalyzeWidget.h"
#include "analysis/LoadedRunListField.h"
#include "analysis/LoadedRunListModel.h"
#include "app/DynoApplication.h"
#include "app/MySettings.h"
#include "app/mainwindow/MainUI.h"
#include "app/mainwindow/Ui_UI.h"
#include "app/paths/PathSaver.h"
#include "desktops/MdiManager.h"
#include "desktops/base/AbstractMdi.h"
#include "dyno/Settings.h"
#include "lib/MessageCapture.h"
#include "online/HttpsFetcher.h"
#include "online/NetworkFileBrowser.h"
#include "reports/OnlineServices.h"
#include "projects/ProjectListModel.h"
#include "projects/Projects.h"
#include "projects/RunListModel.h"
#include "projects/TableEditor.h"
#include "runs/RunData.h"
#include "runs/RunFieldCatalogue.h"
#include "widgets/sqlview/MySQLTableView.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCryptographicHash>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QSpinBox>
#include <QSslCertificate>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMimeData>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDirIterator>
#include <QDomDocument>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMutex>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Texts of a stand-in: none may reach the screen or the log.
const char* const standInTexts[]
    = {"not available in this build", "not built yet", "not implemented", "placeholder", "stand-in", "coming soon"};

// Gives the first listed text found anywhere in `text`, whatever its case, or an empty string when
// there is none. Callers test the result for emptiness, and quote it in the fault.
QString standInIn(const QString& text)
{
    for (const char* s : standInTexts)
        if (text.contains(QLatin1String(s), Qt::CaseInsensitive))
            return QLatin1String(s);
    return QString();
}

// Guards walkLogLines, because Qt calls the message handler on whichever thread logs.
QMutex walkLogMutex;
QStringList walkLogLines;
QtMessageHandler walkPreviousHandler = nullptr;

// The walk's own lines are not the program's log.
bool walkOwnLine = false;

// Recording and passing on are decided apart. Everything but the walk's own notes and one platform
// plugin message is recorded for checkLog(). What is passed on depends on the enum's values:
// QtInfoMsg is 4 and QtWarningMsg is 1, so info lines pass the comparison too and debug lines are
// the ones held back.
void walkRecordLine(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (!walkOwnLine && !text.startsWith(QLatin1String("This plugin does not support"))) {
        QMutexLocker lock(&walkLogMutex);
        walkLogLines << text;
    }
    if (walkPreviousHandler && (type >= QtWarningMsg || walkOwnLine)
        && !text.startsWith(QLatin1String("This plugin does not support")))
        walkPreviousHandler(type, context, text);
}

void walkNote(const QString& text)
{
    walkOwnLine = true;
    qInfo().noquote() << text;
    walkOwnLine = false;
}

// The count serves as a mark: taken before a trigger and handed to walkLogSince() afterwards, it
// picks out the lines logged in between.
int walkLogCount()
{
    QMutexLocker lock(&walkLogMutex);
    return int(walkLogLines.size());
}

// Returns a copy, so the caller can go through the lines without holding the lock. Mark 0 gives
// the whole log, and a mark at the end gives an empty list.
QStringList walkLogSince(int mark)
{
    QMutexLocker lock(&walkLogMutex);
    return walkLogLines.mid(mark);
}

// Brings a menu text to the form used in paths and comparisons: the shortcut after the tab and the
// mnemonic ampersands go, and runs of white space shrink to one blank. "&Copy\tCtrl+C" becomes
// "Copy".
QString cleanText(QString text)
{
    text = text.section(QLatin1Char('\t'), 0, 0);
    text.remove(QLatin1Char('&'));
    return text.simplified();
}

// Texts of the visible widgets below `root`, as a user reads them.
QStringList visibleTexts(QWidget* root)
{
    // A missing or hidden root gives an empty list, so callers need no check of their own.
    QStringList texts;
    if (!root || !root->isVisible())
        return texts;
    texts << root->windowTitle();
    // findChildren() leaves out the root itself, which may be a label or button too, so it is put
    // in front.
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* w : std::as_const(widgets)) {
        // A child of a hidden page counts as invisible, so of a tab widget just the page in front
        // is read. The tab titles themselves come from the tab bar.
        if (!w->isVisible())
            continue;
        if (auto* label = qobject_cast<QLabel*>(w))
            texts << label->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            texts << button->text();
        else if (auto* group = qobject_cast<QGroupBox*>(w))
            texts << group->title();
        else if (auto* line = qobject_cast<QLineEdit*>(w))
            texts << line->text();
        else if (auto* plain = qobject_cast<QPlainTextEdit*>(w))
            texts << plain->toPlainText().left(20000);
        else if (auto* rich = qobject_cast<QTextEdit*>(w))
            texts << rich->toPlainText().left(20000);
        else if (auto* combo = qobject_cast<QComboBox*>(w))
            for (int i = 0; i < combo->count(); ++i)
                texts << combo->itemText(i);
        else if (auto* bar = qobject_cast<QTabBar*>(w))
            for (int i = 0; i < bar->count(); ++i)
                texts << bar->tabText(i);
    }
    // Read from the box itself as well, because the detailed text need not be on the screen while
    // the box is up.
    if (auto* box = qobject_cast<QMessageBox*>(root))
        texts << box->text() << box->informativeText() << box->detailedText();
    return texts;
}

// Tells real windows and dialogs from what comes and goes with the mouse. A menu, popup or tooltip
// that counted as a window would make nearly any entry look as if it had opened something.
bool isOrdinaryWindow(QWidget* w)
{
    if (!w->isVisible() || qobject_cast<QMenu*>(w))
        return false;
    const Qt::WindowType type = w->windowType();
    return type != Qt::Popup && type != Qt::ToolTip && type != Qt::Desktop;
}

// What a user can see and what the entry may have written, cheaply.
struct WalkSnapshot_t
{
    // Hash of the main tab widget's pixels and of those of the other open windows.
    QByteArray picture;
    QByteArray models;
    QStringList windows;
    // Path to a hash of size, time of change and, for small files, content. A file rewritten with
    // the same bytes therefore still counts as changed.
    QMap<QString, QByteArray> files;

    // Compares all four members, so a difference in a single one is enough for an entry to count
    // as having done something.
    bool operator==(const WalkSnapshot_t&) const = default;
};

QByteArray hashModel(const QAbstractItemModel* model, const QHeaderView* header)
{
    // Hashes what the model would show in its cells and horizontal header. At most 400 rows and 80
    // columns are read to keep a snapshot quick, but the full counts go in first, so a row added
    // as number 401 still changes the result.
    QCryptographicHash hash(QCryptographicHash::Md5);
    const int rows = qMin(model->rowCount(), 400);
    const int columns = qMin(model->columnCount(), 80);
    hash.addData(QByteArray::number(model->rowCount()) + ',' + QByteArray::number(model->columnCount()));
    const int roles[] = {Qt::DisplayRole,    Qt::DecorationRole, Qt::BackgroundRole,
                         Qt::ForegroundRole, Qt::CheckStateRole, Qt::FontRole};
    // An icon has no text form and would hash like an empty value, so its cache key stands in for
    // it. Other values go in as their text.
    auto add = [&hash](const QVariant& value) {
        if (value.canConvert<QIcon>() && value.userType() == QMetaType::QIcon)
            hash.addData(QByteArray::number(value.value<QIcon>().cacheKey()));
        else
            hash.addData(value.toString().toUtf8());
        // The separator keeps neighbouring values apart: without it "ab" followed by "c" would
        // hash like "a" followed by "bc".
        hash.addData("|");
    };
    for (int c = 0; c < columns; ++c)
        for (int role : roles)
            add(model->headerData(c, Qt::Horizontal, role));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            for (int role : roles)
                add(model->data(model->index(r, c), role));
    // Hiding a column leaves the model as it is, so the header's state is added for the entries
    // that show and hide columns.
    if (header)
        for (int c = 0; c < header->count(); ++c)
            hash.addData(header->isSectionHidden(c) ? "h" : "v");
    return hash.result();
}

// One menu entry as the menu showed it.
struct WalkEntry_t
{
    QStringList parts; // texts from the top menu down, each "text" or "text#n" for the n-th of that text
    bool enabled = true;
    bool submenu = false;
    bool checked = false;
};

// The "#n" marks are cut off for reading: area "Print" with parts "Colour" and "Red#1" gives
// "Print > Colour > Red". Two entries with the same text therefore share one path in the reports,
// while their parts still tell them apart.
QString pathText(const QString& area, const QStringList& parts)
{
    QStringList shown;
    for (const QString& p : parts)
        shown << p.section(QLatin1Char('#'), 0, 0);
    return area + QStringLiteral(" > ") + shown.join(QStringLiteral(" > "));
}

// The entries of a shown menu, its submenus opened by the keyboard.
void collectMenu(QMenu* menu, const QStringList& prefix, QList<WalkEntry_t>& out)
{
    // Counts equal texts within this one menu. The first "Copy" stays "Copy" and the second
    // becomes "Copy#1"; findPart() reads the same numbering back, so both must skip the same
    // actions and count in the same order.
    QMap<QString, int> seen;
    const QList<QAction*> actions = menu->actions();
    for (QAction* action : actions) {
        if (action->isSeparator() || !action->isVisible() || action->text().isEmpty())
            continue;
        const QString text = cleanText(action->text());
        const int n = seen[text]++;
        WalkEntry_t entry;
        entry.parts = prefix;
        entry.parts << (n ? text + QLatin1Char('#') + QString::number(n) : text);
        entry.enabled = action->isEnabled();
        entry.submenu = action->menu() != nullptr;
        // Needed for the order in walkMenu(), which leaves ticked entries until after the unticked
        // ones.
        entry.checked = action->isCheckable() && action->isChecked();
        out << entry;
        if (entry.submenu && entry.enabled) {
            // The submenu is really opened, not just read through its pointer, so a menu that
            // fills itself when about to show has its entries by the time the recursion reads
            // them. It is hidden again afterwards so that the next sibling can open.
            menu->setActiveAction(action);
            QTest::keyClick(menu, Qt::Key_Right);
            collectMenu(action->menu(), entry.parts, out);
            action->menu()->hide();
        }
    }
}

// Turns a part back into an action: "Copy#1" looks for the second visible action with the text
// "Copy", and a part without a mark for the first. The counter moves on a text match alone, since
// the && before it cuts the test short. Null when the menu no longer offers it.
QAction* findPart(QMenu* menu, const QString& part)
{
    const QString text = part.section(QLatin1Char('#'), 0, 0);
    const int wanted = part.contains(QLatin1Char('#')) ? part.section(QLatin1Char('#'), 1).toInt() : 0;
    int n = 0;
    for (QAction* action : menu->actions())
        if (!action->isSeparator() && action->isVisible() && cleanText(action->text()) == text && n++ == wanted)
            return action;
    return nullptr;
}

// Closing the innermost popup brings the one below it to the front, hence the loop. The limit of
// ten keeps a popup that refuses to close from hanging the walk.
void closePopups()
{
    for (int i = 0; i < 10 && QApplication::activePopupWidget(); ++i)
        QApplication::activePopupWidget()->close();
}

// Digits vary with values and times; an entry is the same entry without them.
QString entryKey(const QStringList& parts)
{
    // "Run 12" and "Run 7" both become "Run #", so of entries that differ just in their numbers
    // one stands for the rest. The same holds for the marks of equal texts: "Copy" and "Copy#1"
    // have different keys, "Copy#1" and "Copy#2" share one.
    QString key = parts.join(QLatin1Char('>'));
    key.replace(QRegularExpression(QStringLiteral("\\d+")), QStringLiteral("#"));
    return key;
}

// Entries that show nothing in the state the walk reaches them in, and why; each
// is still triggered, and one that shows something passes as any other.
const struct
{
    // A regular expression matched against the result of pathText(), area included, so it has to
    // follow that function's " > " separators.
    const char* path;
    const char* reason;
} quietHere[] = {
    {"^.* > Rescale$", "the ranges already fit the data"},
    {"^AMdiResultTable .* > Copy$", "no cell of the table is selected"},
};

// An empty result means that no excuse is on the list, and the callers then record the silent
// entry as a fault.
QString quietReason(const QString& path)
{
    for (const auto& q : quietHere)
        if (QRegularExpression(QLatin1String(q.path)).match(path).hasMatch())
            return QLatin1String(q.reason);
    return QString();
}

// Judged by the beginning of the last part alone: "Close invisible runs" counts, while a submenu
// called "Delete" does not make its entries count. `parts` must not be empty.
bool isDestructive(const QStringList& parts)
{
    static const QRegularExpression pattern(QStringLiteral("^(Delete|Close|Remove|Move to new window|Quit|Restart)"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern.match(parts.last()).hasMatch();
}

} // namespace

class TstMainWindowWalk : public QObject
{
    Q_OBJECT

    enum class Answer {
        Cancel,
        Accept
    };

    // What one trigger of an entry showed.
    struct Outcome_t
    {
        QStringList dialogs;     // class: title of each modal dialog answered
        QStringList files;       // file and print dialogs: what was asked
        QStringList written;     // files the OK answers named
        QStringList windows;     // new windows
        QStringList boxes;       // showError / showInfo texts
        bool acceptable = false; // a dialog offered an OK worth pressing
        bool changed = false;
        bool menuShown = false;
        // Tells an entry that was triggered and stayed silent from one that was no longer in the
        // menu; runEntry() returns false for the latter without judging it.
        bool found = false;
    };

    // Declared first and so destroyed last, after the window and servers below it.
    std::unique_ptr<TestUtil::TemporaryHome> home;
    std::unique_ptr<MainUI> window;
    HttpsTestServer server;
    bool serverUp = false;
    MailTestServer mailServer;
    bool mailUp = false;
    QString mailCert;
    QTemporaryDir folder;
    QStringList runPaths;
    QString imagePath;
    QMap<QString, QString> lastWritten; // suffix -> file an OK answer wrote
    // One counter for saved files, run copies and prints, so a name is not used twice in the walk
    // and checkWritten() cannot mistake an older file for a new one.
    int fileCounter = 0;

    // `answer` and `outcome` are how runOnce() talks to the dialog code: it sets both before a
    // trigger, and the poll timer and the two dialog runners read them. With no outcome set, as
    // during start-up, dialogs are refused.
    Answer answer = Answer::Cancel;
    Outcome_t* outcome = nullptr;
    QTimer dialogPoll;
    // Dialogs already handled, so that the poll 10 ms later does not answer them again. The
    // QPointer turns null when a dialog is deleted, so a new dialog at the same address is not
    // taken for the old one.
    QList<QPointer<QWidget>> answered;
    std::unique_ptr<BrowserDriver> browser;

    // Collected instead of failing on the spot, so one bad entry does not end the walk of its
    // menu. reportFaults() at the end of a test slot turns them into the failure.
    QStringList faults;  // silent entries and stand-in texts, by path
    QStringList summary; // per area: counts
    // Paths and buttons found greyed out. zz_closing() turns each of them into a fault.
    QStringList disabledSeen;
    QStringList quiet;    // entries of quietHere met
    QStringList allPaths; // every entry met, by its path

    Ui_UI* ui() const { return window->form(); }
    LoadedRunListModel* loaded() const { return ui()->analyze->loadedRuns(); }
    Projects* projects() const { return ui()->projects; }
    MdiManager* manager() const { return window->findChild<MdiManager*>(); }

    QString outFolder() const { return folder.filePath(QStringLiteral("out")); }

    // ---- answering dialogs -------------------------------------------------

    QString suffixOf(const QFileDialog& dialog) const
    {
        // The first "*.x" of the filters decides: "Images (*.png *.jpg)" gives "png". A filter
        // such as "All files (*)" has no such pattern, and then the dialog's default suffix is
        // used, which may be empty.
        const QString filters = dialog.nameFilters().join(QLatin1Char(' ')) + dialog.defaultSuffix();
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("\\*\\.(\\w+)")).match(filters);
        if (m.hasMatch())
            return m.captured(1).toLower();
        return dialog.defaultSuffix().toLower();
    }

    // Stands in for showing the dialog: PathSaver calls it through the runner set in
    // initTestCase() and gets back a dialog result code. The request is noted before the answer is
    // chosen, so a cancelled dialog still counts as something the entry showed.
    int answerFileDialog(QFileDialog& dialog)
    {
        const bool save = dialog.acceptMode() == QFileDialog::AcceptSave;
        const QString suffix = suffixOf(dialog);
        if (outcome)
            outcome->files << (save ? QStringLiteral("save ") : QStringLiteral("open ")) + dialog.windowTitle()
                    + QStringLiteral(" (") + suffix + QLatin1Char(')');
        checkTexts(QStringLiteral("file dialog ") + dialog.windowTitle(), {dialog.windowTitle()});
        // A refusal marks the outcome as acceptable, which is what makes runEntry() trigger the
        // entry a second time with OK answers.
        if (answer == Answer::Cancel || !outcome) {
            if (outcome)
                outcome->acceptable = true;
            return int(QDialog::Rejected);
        }
        QString path;
        if (save) {
            QDir().mkpath(outFolder());
            path = QDir(outFolder())
                       .filePath(QStringLiteral("walk_%1.%2")
                                     .arg(++fileCounter)
                                     .arg(suffix.isEmpty() ? QStringLiteral("out") : suffix));
            // `written` is what checkWritten() examines after the trigger. `lastWritten` keeps the
            // path for later open dialogs with the same suffix, so an import is given what an
            // earlier export saved.
            outcome->written << path;
            lastWritten[suffix] = path;
        } else if (suffix == QLatin1String("h5")) {
            // A fresh copy, so a project or ANALYZE takes it as a new run.
            path = folder.filePath(QStringLiteral("copy_%1.h5").arg(++fileCounter));
            QFile::copy(runPaths.first(), path);
        } else if (suffix == QLatin1String("png") || suffix == QLatin1String("jpg") || suffix == QLatin1String("bmp")
                   || dialog.nameFilters().join(' ').contains(QLatin1String("*.png"))) {
            // The filter list is searched as well, because suffixOf() sees the first pattern alone
            // and a picture dialog may begin with another format.
            path = imagePath;
        } else {
            path = lastWritten.value(suffix);
        }
        // Happens when a file is asked for that no earlier OK answer has saved. The dialog is
        // refused, and the note explains why in the walk's output.
        if (path.isEmpty()) {
            outcome->files << QStringLiteral("(no %1 file to give)").arg(suffix);
            return int(QDialog::Rejected);
        }
        // The folder is set before the name, because selectFile() is given a bare file name and
        // looks for it in the dialog's current folder.
        dialog.setDirectory(QFileInfo(path).absolutePath());
        dialog.selectFile(QFileInfo(path).fileName());
        return int(QDialog::Accepted);
    }

    // Like the file dialog's answer, but an OK turns the printer into a PDF writer. The walk needs
    // no printer that way, and checkWritten() gets a file whose beginning it can test.
    int answerPrintDialog(QPrintDialog& dialog)
    {
        if (outcome)
            outcome->files << QStringLiteral("print");
        if (answer == Answer::Cancel || !outcome) {
            if (outcome)
                outcome->acceptable = true;
            return int(QDialog::Rejected);
        }
        QDir().mkpath(outFolder());
        const QString path = QDir(outFolder()).filePath(QStringLiteral("print_%1.pdf").arg(++fileCounter));
        dialog.printer()->setOutputFormat(QPrinter::PdfFormat);
        dialog.printer()->setOutputFileName(path);
        outcome->written << path;
        return int(QDialog::Accepted);
    }

    // Finds the button by its role and not by its text, so wording and language do not matter.
    // Null means that the dialog has no such button, and pollDialogs() then goes on without one.
    QAbstractButton* buttonOf(QWidget* dialog, bool accept)
    {
        if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
            for (QAbstractButton* b : box->buttons()) {
                const QMessageBox::ButtonRole role = box->buttonRole(b);
                if (accept ? (role == QMessageBox::AcceptRole || role == QMessageBox::YesRole)
                           : (role == QMessageBox::RejectRole || role == QMessageBox::NoRole))
                    return b;
            }
            // With no refusing role among the buttons, the escape button is the last choice, and
            // that may be null too. For an OK answer there is no such substitute.
            return accept ? nullptr : box->escapeButton();
        }
        for (QDialogButtonBox* buttons : dialog->findChildren<QDialogButtonBox*>()) {
            // A dialog can hold several button boxes, for instance on pages not in front. Those a
            // user cannot reach are left out.
            if (!buttons->isVisible())
                continue;
            for (QAbstractButton* b : buttons->buttons()) {
                const QDialogButtonBox::ButtonRole role = buttons->buttonRole(b);
                if (accept ? (role == QDialogButtonBox::AcceptRole || role == QDialogButtonBox::YesRole)
                           : (role == QDialogButtonBox::RejectRole || role == QDialogButtonBox::NoRole))
                    return b;
            }
        }
        return nullptr;
    }

    void pollDialogs()
    {
        // Dialogs that have closed leave the list, so one object shown a second time is answered
        // again. Going backwards keeps removeAt() from shifting entries not looked at yet.
        for (qsizetype i = answered.size() - 1; i >= 0; --i)
            if (!answered[i] || !answered[i]->isVisible())
                answered.removeAt(i);
        QWidget* modal = QApplication::activeModalWidget();
        // A dialog already answered may stay in front for a few ticks while it closes, and is left
        // alone meanwhile.
        if (!modal || !modal->isVisible() || answered.contains(modal))
            return;
        const QString name
            = QString::fromLatin1(modal->metaObject()->className()) + QStringLiteral(": ") + modal->windowTitle();
        if (auto* networkBrowser = qobject_cast<NetworkFileBrowser*>(modal)) {
            // Its list comes from the local server; answer once it is there.
            if (answer == Answer::Accept && BrowserDriver::visibleNames(networkBrowser).isEmpty())
                return;
            // Noted after the wait above: by returning early without an entry in the list, the
            // poll comes back to the same browser at the next tick until names have arrived. For a
            // Cancel answer there is nothing to wait for.
            answered << modal;
            if (outcome) {
                outcome->dialogs << name;
                outcome->acceptable = true;
            }
            if (answer == Answer::Accept)
                BrowserDriver::typeAndEnter(BrowserDriver::visibleNames(networkBrowser).first())(networkBrowser);
            else
                networkBrowser->reject();
            return;
        }
        // Noted before a button is pressed, since the dialog may stay visible beyond this call.
        answered << modal;
        checkTexts(QStringLiteral("dialog ") + name, visibleTexts(modal));
        if (outcome) {
            // Added before the answer is decided below, so the count includes this dialog: the
            // fifth of a chain is still accepted, and the sixth finds a size of 6 and is refused.
            outcome->dialogs << name;
            if (buttonOf(modal, true) || qobject_cast<QInputDialog*>(modal))
                outcome->acceptable = true;
        }
        // A chain of dialogs ends with the fifth.
        const bool accept = answer == Answer::Accept && outcome && outcome->dialogs.size() <= 5;
        // What a user types where a text is asked for and none is offered.
        if (auto* input = qobject_cast<QInputDialog*>(modal);
            input && accept && input->inputMode() == QInputDialog::TextInput && input->textValue().isEmpty())
            input->setTextValue(input->labelText().contains(QLatin1String("mail"), Qt::CaseInsensitive)
                                    ? QStringLiteral("walk@example.com")
                                    : QStringLiteral("walk"));
        // From here the means get stronger until the dialog is gone: the button, then accept(),
        // then reject(), then close(). A form that refuses to be accepted with its present input
        // is thus still closed, and the blocked call that opened it returns.
        if (QAbstractButton* b = buttonOf(modal, accept)) {
            b->click();
            if (!modal->isVisible())
                return;
        }
        if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            if (accept)
                dialog->accept();
            if (dialog->isVisible())
                dialog->reject();
        }
        // Reached by a modal widget that is no QDialog, or by a dialog that stayed visible even
        // after reject().
        if (modal->isVisible())
            modal->close();
    }

    // ---- what a user sees ------------------------------------------------

    void checkTexts(const QString& where, const QStringList& texts)
    {
        // The fault quotes at most 200 characters, enough to find the text without flooding the
        // report when a log view holds it.
        for (const QString& text : texts) {
            const QString hit = standInIn(text);
            if (!hit.isEmpty())
                faults << QStringLiteral("stand-in text \"%1\" in %2: %3").arg(hit, where, text.left(200));
        }
    }

    void checkLog(const QString& where, int mark)
    {
        for (const QString& line : walkLogSince(mark)) {
            const QString hit = standInIn(line);
            if (!hit.isEmpty())
                faults
                    << QStringLiteral("stand-in text \"%1\" in the log after %2: %3").arg(hit, where, line.left(200));
        }
    }

    QStringList ordinaryWindows() const
    {
        QStringList names;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != window.get() && isOrdinaryWindow(w))
                names << QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(':') + w->windowTitle();
        // topLevelWidgets() promises no order. Sorted, the lists of two snapshots are equal
        // whenever the same windows are open.
        names.sort();
        return names;
    }

    WalkSnapshot_t snapshot()
    {
        WalkSnapshot_t s;
        QCryptographicHash picture(QCryptographicHash::Md5);
        // Rendered from the widgets and not read off the screen, so another program's window in
        // front does not matter. initTestCase() turns off the blinking of the text cursor, which
        // would otherwise change the picture on its own.
        const QImage shown = ui()->tabWidget_main->grab().toImage();
        picture.addData(QByteArrayView(shown.constBits(), shown.sizeInBytes()));
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != window.get() && isOrdinaryWindow(w)) {
                const QImage other = w->grab().toImage();
                picture.addData(QByteArrayView(other.constBits(), other.sizeInBytes()));
            }
        s.picture = picture.result();
        QCryptographicHash models(QCryptographicHash::Md5);
        QList<QAbstractItemView*> views = window->findChildren<QAbstractItemView*>();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != window.get() && isOrdinaryWindow(w))
                views << w->findChildren<QAbstractItemView*>();
        // Hashed whether or not their views are in front: an entry chosen in ANALYZE may change
        // the projects, and that would otherwise go unnoticed.
        const QList<const QAbstractItemModel*> always = {loaded(), projects()->runModel, projects()->projectModel};
        for (const QAbstractItemModel* model : always)
            models.addData(hashModel(model, nullptr));
        // The remaining views count while they are visible. The three models above are skipped as
        // already hashed, and so are lists that sit directly in a combo box.
        for (QAbstractItemView* view : std::as_const(views)) {
            if (!view->model() || !view->isVisible() || always.contains(view->model())
                || qobject_cast<QComboBox*>(view->parentWidget()))
                continue;
            auto* table = qobject_cast<QTableView*>(view);
            models.addData(hashModel(view->model(), table ? table->horizontalHeader() : nullptr));
        }
        // Renaming, adding or removing a tab shows up here, also in tab widgets that are not in
        // front.
        for (QTabWidget* tabs : window->findChildren<QTabWidget*>())
            for (int i = 0; i < tabs->count(); ++i)
                models.addData(tabs->tabText(i).toUtf8());
        // Goes through all desktops, also those behind the current tab, so a widget added, moved
        // or resized on one of them is seen.
        if (MdiManager* m = manager())
            for (int i = 0; i < m->count(); ++i)
                if (AbstractMdi* mdi = m->desktopAt(i))
                    for (AbstractMdiWidget* w : mdi->getWidgets()) {
                        const QRect g = w->geometry();
                        models.addData(QStringLiteral("%1 %2 %3 %4 %5;")
                                           .arg(w->metaObject()->className())
                                           .arg(g.x())
                                           .arg(g.y())
                                           .arg(g.width())
                                           .arg(g.height())
                                           .toUtf8());
                    }
        // Copying changes nothing in the window; the clipboard is the one place where its effect
        // can be found.
        if (const QMimeData* clip = QApplication::clipboard()->mimeData()) {
            for (const QString& format : clip->formats())
                models.addData(format.toUtf8() + clip->data(format));
        }
        s.models = models.result();
        s.windows = ordinaryWindows();
        // The store writes its file a while after a change; an entry's change shows in it now.
        MySettings::instance().sync();
        for (const QString& root : {home->path(), folder.path()}) {
            QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                const QFileInfo info(path);
                QCryptographicHash h(QCryptographicHash::Md5);
                // Size and time of change are enough to notice most writes. The content is added
                // below 256 KiB, where reading it costs little, so that a change within the
                // resolution of the clock shows too.
                h.addData(QByteArray::number(info.size()) + ' '
                          + QByteArray::number(info.lastModified().toMSecsSinceEpoch()));
                QFile f(path);
                if (info.size() < 256 * 1024 && f.open(QIODevice::ReadOnly))
                    h.addData(&f);
                s.files.insert(path, h.result());
            }
        }
        return s;
    }

    // Waits until nothing more changes on its own (queued replots, delayed saves).
    // A single-shot timer running below a window is work still to come (a delayed save).
    bool workPending() const
    {
        // Timers count when they are children of the main window or of another top-level widget.
        // Repeating timers are left out since they never run down, and so are single shots above
        // five seconds, which would keep settle() waiting for its whole limit.
        QList<QTimer*> timers = window->findChildren<QTimer*>();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != window.get())
                timers << w->findChildren<QTimer*>();
        for (QTimer* t : std::as_const(timers))
            if (t->isActive() && t->isSingleShot() && t->interval() <= 5000)
                return true;
        return false;
    }

    WalkSnapshot_t settle()
    {
        (void)QTest::qWaitFor([this] { return !workPending(); }, 8000);
        // Calm means two equal snapshots at least 20 ms apart with no pending timer in between.
        // After 60 rounds the last one is returned as it is, so something that keeps moving slows
        // the walk down but does not stop it.
        WalkSnapshot_t last = snapshot();
        for (int i = 0; i < 60; ++i) {
            QTest::qWait(20);
            (void)QTest::qWaitFor([this] { return !workPending(); }, 8000);
            WalkSnapshot_t now = snapshot();
            if (now == last)
                return now;
            last = now;
        }
        return last;
    }

    QString describeChange(const WalkSnapshot_t& a, const WalkSnapshot_t& b) const
    {
        // For the log: "picture; files walk_3.png,-old.xml" means new pixels, a new or altered
        // walk_3.png and a removed old.xml.
        QStringList what;
        if (a.picture != b.picture)
            what << QStringLiteral("picture");
        if (a.models != b.models)
            what << QStringLiteral("models");
        if (a.windows != b.windows)
            what << QStringLiteral("windows");
        if (a.files != b.files) {
            // value() gives an empty array for a path the first snapshot lacks. That differs from
            // any hash, so new files are listed along with altered ones.
            QStringList names;
            for (auto it = b.files.begin(); it != b.files.end(); ++it)
                if (a.files.value(it.key()) != it.value())
                    names << QFileInfo(it.key()).fileName();
            for (auto it = a.files.begin(); it != a.files.end(); ++it)
                if (!b.files.contains(it.key()))
                    names << QStringLiteral("-") + QFileInfo(it.key()).fileName();
            what << QStringLiteral("files ") + names.join(QLatin1Char(','));
        }
        return what.join(QStringLiteral("; "));
    }

    // ---- menus -----------------------------------------------------------

    // Runs `request` (which makes a menu show, modally or not) and `act` on the menu once it shows.
    bool withMenu(const std::function<void()>& request, const std::function<void(QMenu*)>& act)
    {
        // The poll must run before the request is made, because a menu shown modally does not let
        // the request return until it closes. A menu that shows without blocking is caught by the
        // wait after the request. False when no menu came up within three seconds.
        bool seen = false;
        QTimer poll;
        poll.setInterval(5);
        connect(&poll, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (seen || !menu || !menu->isVisible())
                return;
            // Set before `act`, which opens submenus and may open dialogs, so a later tick does
            // not run it on the same menu again.
            seen = true;
            act(menu);
        });
        poll.start();
        request();
        (void)QTest::qWaitFor([&] { return seen; }, 3000);
        poll.stop();
        // Needed when `act` left a menu open, since a popup still up would take the input meant
        // for the next request.
        closePopups();
        // A dialog the entry opened runs inside the request or the poll; wait for all to close.
        (void)QTest::qWaitFor([] { return !QApplication::activeModalWidget() && !QApplication::activePopupWidget(); },
                              20000);
        return seen;
    }

    QList<WalkEntry_t> collect(const std::function<void()>& request)
    {
        // Stays empty when no menu shows, and walkMenu() reports that. Closing the popups inside
        // the callback is what lets a request blocked by a modal menu return.
        QList<WalkEntry_t> entries;
        withMenu(request, [&](QMenu* menu) {
            collectMenu(menu, {}, entries);
            closePopups();
        });
        return entries;
    }

    // Shows the menu and chooses the entry by the keyboard; false when it is not there (any more).
    bool triggerEntry(const std::function<void()>& request, const QStringList& parts)
    {
        bool found = false;
        withMenu(request, [&](QMenu* menu) {
            // Goes down by text, one menu per part. Actions from an earlier showing are not kept,
            // because a menu may be built anew each time it is requested and old pointers would
            // dangle.
            QMenu* current = menu;
            for (int i = 0; i < parts.size(); ++i) {
                QAction* action = findPart(current, parts[i]);
                // The entry has gone or been greyed out since it was collected. The menus are
                // closed so that the request can return, and `found` stays false.
                if (!action || !action->isEnabled()) {
                    closePopups();
                    return;
                }
                current->setActiveAction(action);
                if (i + 1 < parts.size()) {
                    QTest::keyClick(current, Qt::Key_Right);
                    current = action->menu();
                    if (!current) {
                        closePopups();
                        return;
                    }
                } else {
                    // Set before the key goes out, because Return may run the entry's whole
                    // action, dialogs included, before keyClick() comes back.
                    found = true;
                    QTest::keyClick(current, Qt::Key_Return);
                }
            }
        });
        return found;
    }

    // One trigger with dialogs answered by `mode`; new windows are closed after.
    Outcome_t runOnce(const QString& path, const std::function<bool()>& fire, Answer mode)
    {
        // Taken after everything has calmed down, so that a delayed save or replot of the previous
        // entry is not credited to this one.
        const WalkSnapshot_t before = settle();
        Outcome_t result;
        // Points at a local, so it has to be cleared again before this function returns.
        outcome = &result;
        answer = mode;
        const int mark = walkLogCount();
        {
            // Captures the message boxes of this trigger alone. It lives until the state has
            // settled again, because a box may come some time after the entry has returned.
            MessageCapture boxes;
            result.found = fire();
            (void)QTest::qWaitFor([] { return !QApplication::activeModalWidget(); }, 20000);
            for (const auto& m : boxes.messages()) {
                result.boxes << m.text;
                checkTexts(path + QStringLiteral(" (box)"), {m.title, m.text});
            }
            const WalkSnapshot_t after = settle();
            result.changed = !(after == before);
            // Windows are told apart by class and title, so one counts as new when that name was
            // not in the list before. The closing loop below uses the same name and leaves windows
            // that were already open alone.
            for (const QString& w : after.windows)
                if (!before.windows.contains(w))
                    result.windows << w;
            if (result.changed)
                walkNote(QStringLiteral("  %1%2 changed: %3")
                             .arg(path, mode == Answer::Accept ? QStringLiteral(" [OK]") : QString(),
                                  describeChange(before, after)));
            // What appeared in other windows is checked before they close.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w != window.get() && isOrdinaryWindow(w))
                    checkTexts(path + QStringLiteral(" (window)"), visibleTexts(w));
            // Closed so that the next entry starts from the same set of windows, and its snapshot
            // does not grab this one's picture again.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w != window.get() && isOrdinaryWindow(w)
                    && !before.windows.contains(QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(':')
                                                + w->windowTitle()))
                    w->close();
            // Closed windows (and dialogs) that delete themselves go now.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        checkTexts(path, visibleTexts(window.get()));
        checkLog(path, mark);
        // Back to the resting state: a dialog that turns up between two triggers is refused and
        // recorded nowhere.
        outcome = nullptr;
        answer = Answer::Cancel;
        return result;
    }

    // Triggers an entry with Cancel answers, and once more with OK answers where a
    // dialog offered one; records a silent entry. False when the entry was not there.
    // With `silent`, a silent entry is only reported there, for the caller to try again later.
    bool runEntry(const QString& path, const std::function<bool()>& fire, bool* changedState = nullptr,
                  bool* silent = nullptr)
    {
        const int mark = walkLogCount();
        // Cancel comes first because it shows what the entry asks for while changing as little as
        // possible. It also tells, through `acceptable`, whether a second trigger with OK is worth
        // its time.
        Outcome_t first = runOnce(path, fire, Answer::Cancel);
        if (!first.found)
            return false;
        // One sign of five is enough: a dialog, a file or print request, a new window, a message
        // box, or a difference between the two snapshots.
        const bool seenSomething = !first.dialogs.isEmpty() || !first.files.isEmpty() || !first.windows.isEmpty()
            || !first.boxes.isEmpty() || first.changed;
        walkNote(QStringLiteral("  %1 -> %2 %3 %4 %5")
                     .arg(path, first.dialogs.join(", "), first.files.join(", "), first.windows.join(", "),
                          first.boxes.join(" / ").left(200)));
        if (silent)
            *silent = !seenSomething;
        // Without the `silent` pointer the verdict is final: a path with a listed reason goes to
        // the quiet ones, and any other becomes a fault with what was logged meanwhile.
        if (!seenSomething && !silent) {
            const QString reason = quietReason(path);
            if (reason.isEmpty())
                faults << QStringLiteral("silent entry: %1 (log: %2)")
                              .arg(path, walkLogSince(mark).join(QStringLiteral(" | ")).left(400));
            else
                quiet << path + QStringLiteral(": ") + reason;
        }
        bool changed = first.changed;
        if (first.acceptable) {
            // The second run is not judged for silence, as the first already showed a dialog. What
            // counts is whether it wrote the files it named and whether it changed the state.
            Outcome_t second = runOnce(path, fire, Answer::Accept);
            checkWritten(path, second);
            changed = changed || second.changed;
        }
        if (changedState)
            *changedState = changed;
        return true;
    }

    // Every entry of the menu `request` shows: collected, then each triggered
    // (destructive ones last), with entries that appear on the way.
    // Menus that offer the same entries share `sharedDone`; without `destructive`
    // the entries that delete or close wait for a later walk of the same menu.
    void walkMenu(const QString& area, const std::function<void()>& request, const std::function<void()>& reset = {},
                  QSet<QString>* sharedDone = nullptr, bool destructive = true)
    {
        // Runs before the first look at the menu and again after an entry has been triggered, so
        // entries meet the state the caller prepared and not what the previous one left.
        if (reset)
            reset();
        QList<WalkEntry_t> queue = collect(request);
        if (queue.isEmpty()) {
            faults << area + QStringLiteral(": no menu shows");
            return;
        }
        QElapsedTimer clock;
        clock.start();
        QSet<QString> ownDone;
        // Entries that showed nothing get one more try once the others changed the state
        // (a rescale after a cut, the first choice after the last).
        QList<WalkEntry_t> again;
        // With a shared set, an entry that another menu has already offered is not triggered
        // again. Keys carry no area, so equal texts at equal depth are one entry for all walks
        // that share the set.
        QSet<QString>& done = sharedDone ? *sharedDone : ownDone;
        int triggered = 0, disabled = 0;
        auto order = [](QList<WalkEntry_t>& list) {
            std::stable_sort(list.begin(), list.end(), [](const WalkEntry_t& a, const WalkEntry_t& b) {
                // The key is 0 for plain entries, 1 for ticked ones, 2 for destructive ones and 3
                // for both. Ticked ones wait because choosing them again changes nothing until
                // another choice has been made. The stable sort keeps the menu's own order within
                // a group.
                const int ka = (isDestructive(a.parts) ? 2 : 0) + (a.checked ? 1 : 0);
                const int kb = (isDestructive(b.parts) ? 2 : 0) + (b.checked ? 1 : 0);
                return ka < kb;
            });
        };
        order(queue);
        while (!queue.isEmpty()) {
            const WalkEntry_t entry = queue.takeFirst();
            const QString key = entryKey(entry.parts);
            // A destructive entry that is postponed is not put in `done`, so a later walk with the
            // same set still finds it to do.
            if (done.contains(key) || (!destructive && isDestructive(entry.parts)))
                continue;
            // Marked before the trigger, which also makes the loop end: each turn that gets this
            // far adds a key, and the two texts of a toggle are met once each instead of calling
            // each other up for ever.
            done.insert(key);
            const QString path = pathText(area, entry.parts);
            allPaths << path;
            // Counts as done from here on, so it is not tried again should a later entry enable
            // it.
            if (!entry.enabled) {
                ++disabled;
                disabledSeen << path;
                continue;
            }
            // A submenu has nothing to trigger itself; its entries stand in the queue on their
            // own.
            if (entry.submenu)
                continue;
            ++triggered;
            const QStringList parts = entry.parts;
            bool changed = true;
            bool silent = false;
            // `request` and the parts are captured by value and resolved anew at each call, since
            // runEntry() may fire the entry twice with a different menu object.
            if (!runEntry(
                    path, [this, request, parts] { return triggerEntry(request, parts); }, &changed, &silent)) {
                // Gone since the menu was collected: an earlier entry changed it.
                walkNote(QStringLiteral("  %1 gone before its turn").arg(path));
                --triggered;
                continue;
            }
            // Left for the second try after the queue is empty, by which time other entries may
            // have changed the state it depends on.
            if (silent)
                again << entry;
            if (reset)
                reset();
            // A menu is built from the state: when nothing changed, it offers what it offered.
            if (!changed)
                continue;
            // Entries the trigger made appear (a restored column, the other state of a toggle).
            QList<WalkEntry_t> fresh;
            for (const WalkEntry_t& e : collect(request))
                if (!done.contains(entryKey(e.parts)) && (destructive || !isDestructive(e.parts)))
                    fresh << e;
            // The new list replaces the old queue instead of extending it. Entries still to do are
            // in it as well, because the menu still offers them, and those that have vanished drop
            // out without being tried.
            queue = fresh;
            order(queue);
        }
        // This time no `silent` pointer is passed, so runEntry() itself records an entry that
        // shows nothing again.
        for (const WalkEntry_t& entry : std::as_const(again)) {
            const QString path = pathText(area, entry.parts);
            const QStringList parts = entry.parts;
            if (!runEntry(path, [this, request, parts] { return triggerEntry(request, parts); })) {
                // An entry that showed nothing the first time and cannot be found now has used up
                // its tries, so it needs a listed reason as well.
                const QString reason = quietReason(path);
                if (reason.isEmpty())
                    faults << QStringLiteral("silent entry: %1 (and gone when tried again)").arg(path);
                else
                    quiet << path + QStringLiteral(": ") + reason;
            }
            if (reset)
                reset();
        }
        summary << QStringLiteral("%1: %2 entries triggered, %3 disabled (%4 s)")
                       .arg(area)
                       .arg(triggered)
                       .arg(disabled)
                       .arg(clock.elapsed() / 1000.0, 0, 'f', 1);
    }

    // The files an OK answer named hold what their suffix says.
    void checkWritten(const QString& path, const Outcome_t& result)
    {
        for (const QString& file : result.written) {
            QFile f(file);
            // A missing file is accepted when a message box came up in the same run, since the
            // program then told the user something about it.
            if (!f.exists()) {
                // A print or save the user confirmed writes something; a refused one shows why.
                if (result.boxes.isEmpty())
                    faults << QStringLiteral("%1: OK named %2 but nothing was written").arg(path, file);
                continue;
            }
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QByteArray bytes = f.readAll();
            const QString suffix = QFileInfo(file).suffix();
            // Having content is the least asked of any suffix. Pictures must also decode, a PDF
            // must begin with its signature, XML must parse, and a CSV needs two line ends, which
            // means a heading and at least one row.
            bool good = !bytes.isEmpty();
            if (suffix == QLatin1String("png") || suffix == QLatin1String("jpg"))
                good = good && !QImage(file).isNull();
            else if (suffix == QLatin1String("pdf"))
                good = good && bytes.startsWith("%PDF");
            else if (suffix == QLatin1String("xml"))
                good = good && bool(QDomDocument().setContent(bytes));
            else if (suffix == QLatin1String("csv"))
                good = good && bytes.count('\n') >= 2;
            if (!good)
                faults
                    << QStringLiteral("%1: %2 does not hold a %3 file").arg(path, QFileInfo(file).fileName(), suffix);
        }
    }

    // For lambdas that do not capture `this`. The event goes straight to the target, so the mouse
    // pointer stays where it is. sendEvent() returns after the handler has, which for a modal menu
    // means after the menu has closed.
    static void sendContextMenuStatic(QWidget* target, const QPoint& local)
    {
        QContextMenuEvent event(QContextMenuEvent::Mouse, local, target->mapToGlobal(local));
        QApplication::sendEvent(target, &event);
    }

    void sendContextMenu(QWidget* target, const QPoint& local)
    {
        QContextMenuEvent event(QContextMenuEvent::Mouse, local, target->mapToGlobal(local));
        QApplication::sendEvent(target, &event);
    }

    void ensureRunsLoaded()
    {
        // Brings back example runs that an entry has closed. Runs are recognised by file name, and
        // one that is still open is not loaded a second time; rows without a run are passed over.
        for (const QString& path : std::as_const(runPaths)) {
            bool open = false;
            for (int row = 0; row < loaded()->rowCount(); ++row)
                open = open || (loaded()->runAt(row) && loaded()->runAt(row)->getFileName() == path);
            if (!open)
                loaded()->loadRun(path, false);
        }
    }

    // Null without a manager. It is asked anew at each use, because entries may switch or close
    // desktops.
    AbstractMdi* currentDesktop() const
    {
        MdiManager* m = manager();
        return m ? m->desktopAt(m->currentIndex()) : nullptr;
    }

    // A point of the desktop no widget covers, near its bottom right corner.
    static QPoint emptyPoint(AbstractMdi* mdi)
    {
        // Searches in steps of 20 pixels from the bottom right, the corner that arrangeDesktop()
        // fills last. When everything is covered it falls back to a point 5 pixels from that
        // corner, and the menu is then whatever lies there.
        QWidget* viewport = mdi->viewport();
        for (int y = viewport->height() - 15; y > 0; y -= 20)
            for (int x = viewport->width() - 15; x > 0; x -= 20)
                if (!viewport->childAt(QPoint(x, y)))
                    return QPoint(x, y);
        return QPoint(viewport->width() - 5, viewport->height() - 5);
    }

    // Small widgets in rows from the top left, so the desktop keeps free room.
    static void arrangeDesktop(AbstractMdi* mdi)
    {
        if (!mdi)
            return;
        int i = 0;
        // Cells are 240 by 180 and frames 230 by 170, which leaves gaps of 10 pixels. A viewport
        // 1400 wide takes (1400 - 100) / 240 = 5 per row, so the widget with index 7 lands at x
        // 480, y 180. At least one per row, however narrow the desktop is.
        const int perRow = qMax(1, (mdi->viewport()->width() - 100) / 240);
        for (AbstractMdiWidget* w : mdi->getWidgets()) {
            // The widget's parent is what gets moved where there is one, as that is the frame it
            // sits in; otherwise the widget itself is moved.
            QWidget* frame = w->parentWidget() ? w->parentWidget() : w;
            frame->setGeometry((i % perRow) * 240, (i / perRow) * 180, 230, 170);
            ++i;
        }
    }

    void reportFaults(const QString& area)
    {
        // The list is emptied before the check, because a failing QVERIFY2 returns at once and the
        // faults would then be blamed on the next slot as well. The return leaves just this
        // function, so callers use it as their last statement.
        const QStringList found = faults;
        faults.clear();
        for (const QString& fault : found)
            walkNote(QStringLiteral("FAULT ") + fault);
        QVERIFY2(found.isEmpty(), qPrintable(area + QStringLiteral(":\n") + found.join(QLatin1Char('\n'))));
    }

private slots:
    void initTestCase()
    {
        home = std::make_unique<TestUtil::TemporaryHome>();
        QVERIFY(folder.isValid());
        walkPreviousHandler = qInstallMessageHandler(walkRecordLine);
        QApplication::setCursorFlashTime(0);

        const QString failure = server.start();
        // The server is optional: without it the set-up logs a warning and goes on, unlike the
        // vehicle database test, which fails or skips.
        serverUp = failure.isEmpty();
        if (serverUp) {
            // The index holds the names, and for each name the folder "files" holds an XML file
            // called the same, so "walk desk" must be spelled alike in both places.
            QVERIFY(server.writeSiteFile("desktops_analyze/index.html", "walk desk\r\n"));
            QVERIFY(server.writeSiteFile("desktops_analyze/files/walk desk.xml",
                                         "<widgets lockedEditing=\"0\" lockedClosing=\"0\" standalone=\"0\">"
                                         "<mainGraph x=\"0\" y=\"0\" w=\"600\" h=\"400\"><setup printId=\"0\"/>"
                                         "</mainGraph></widgets>\n"));
            QVERIFY(server.writeSiteFile("channelsettings_analyze/index.html", "walk preset\n"));
            QVERIFY(server.writeSiteFile("channelsettings_analyze/files/walk preset.xml",
                                         "<variables key=\"analyze\">\n <variable key=\"walk_key\" "
                                         "displayName=\"From the server\"/>\n</variables>\n"));
            HttpsFetcher::setExtraCaCertificates(server.ca());
            MySettings::instance().setValue(QStringLiteral("OnlineServices/host"), server.root());
        } else {
            qWarning().noquote() << "local https server:" << failure;
        }

        const QString writer = QCoreApplication::applicationDirPath() + QStringLiteral("/varnix-example-run");
        // The example runs come from a helper program built next to the test, so a missing build
        // is reported by name here and not as an odd failure later.
        QVERIFY2(QFileInfo(writer).isExecutable(), qPrintable(writer + " is missing: build varnix-example-run"));
        for (int i = 0; i < 3; ++i)
            runPaths << folder.filePath(QStringLiteral("example_%1.h5").arg(i + 1));
        QProcess process;
        process.start(writer, runPaths);
        QVERIFY(process.waitForFinished(120000));
        QCOMPARE(process.exitCode(), 0);
        imagePath = folder.filePath(QStringLiteral("picture.png"));
        // A small valid picture for the open dialogs that ask for one; answerFileDialog() hands
        // out its path.
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(QColor(200, 40, 40));
        QVERIFY(picture.save(imagePath));

        // The three runs answer the first file dialog (the project's runs); the walk's answers follow.
        bool initialRuns = true;
        // The flag is captured by value and the lambda is mutable, so the state "first call" lives
        // in the runner itself and outlasts this function.
        PathSaver::setFileDialogRunner([this, initialRuns](QFileDialog& dialog) mutable {
            if (initialRuns) {
                initialRuns = false;
                QStringList quoted;
                // Several names in quotes with blanks between them is the form in which a file
                // dialog takes a multiple selection. They are bare names, relative to the folder
                // set below.
                for (const QString& path : std::as_const(runPaths))
                    quoted << QLatin1Char('"') + QFileInfo(path).fileName() + QLatin1Char('"');
                dialog.setDirectory(folder.path());
                dialog.selectFile(quoted.join(QLatin1Char(' ')));
                return int(QDialog::Accepted);
            }
            return answerFileDialog(dialog);
        });
        PathSaver::setPrintDialogRunner([this](QPrintDialog& dialog) { return answerPrintDialog(dialog); });
        // Runs from before the window exists, so a dialog that shows up during start-up is refused
        // instead of blocking the set-up.
        dialogPoll.setInterval(10);
        connect(&dialogPoll, &QTimer::timeout, this, &TstMainWindowWalk::pollDialogs);
        dialogPoll.start();

        window = std::make_unique<MainUI>();
        window->resize(1400, 900);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QTRY_VERIFY_WITH_TIMEOUT(window->isDelayedStageDone(), 10000);

        // E-mail through the local SMTP server (implicit TLS, its test-made certificate trusted).
        QString mailKey;
        // The && chain makes each step depend on the one before: no certificate without the Python
        // tool, no server without a certificate. The server is started in "tls" mode, which the
        // third field below has to match.
        if (!MailTestServer::python().isEmpty() && MailTestServer::makeCertificate(folder.path(), &mailCert, &mailKey)
            && mailServer.start(QStringLiteral("tls"), mailCert, mailKey) && OnlineServices::instance()) {
            OnlineServices* page = OnlineServices::instance();
            page->findChild<QLineEdit*>(QStringLiteral("lineEdit_mail_serverName"))->setText("127.0.0.1");
            page->findChild<QSpinBox*>(QStringLiteral("spinBox_mail_port"))->setValue(mailServer.port());
            page->findChild<QComboBox*>(QStringLiteral("comboBox_mail_security"))->setCurrentIndex(1);
            page->findChild<QLineEdit*>(QStringLiteral("lineEdit_mail_userName"))->setText(QStringLiteral("tester"));
            page->findChild<QLineEdit*>(QStringLiteral("lineEdit_mail_password"))->setText(QStringLiteral("secret"));
            page->findChild<QLineEdit*>(QStringLiteral("lineEdit_mail_yourEmail"))->setText("walk@example.org");
            page->addCaCertificates(QSslCertificate::fromPath(mailCert));
            // Asked of the page itself after all fields are set. It decides later whether
            // loadedRunsMenus() expects a message to have arrived.
            mailUp = page->isMailConfigured();
        }
        if (!mailUp)
            qWarning("local SMTP server not started (%s, certificate %s, page %s): the e-mail entry stays hidden",
                     MailTestServer::python().isEmpty() ? "no aiosmtpd" : "aiosmtpd", qPrintable(mailCert),
                     OnlineServices::instance() ? "found" : "missing");

        // A project with the three runs, opened in ANALYZE.
        ui()->tabWidget_main->setCurrentIndex(Ui_UI::ProjectsTab);
        projects()->projectsView->tableView->setFocus();
        QTest::keyClick(projects()->projectsView->tableView, Qt::Key_N);
        QTRY_COMPARE(projects()->projectModel->rowCount(), 1);
        projects()->runsView->tableView->setFocus();
        // Opens the project's file dialog, which the runner answers with the three runs. The
        // project has to exist first, hence the wait for its row above.
        QTest::keyClick(projects()->runsView->tableView, Qt::Key_L);
        QTRY_COMPARE(projects()->runModel->rowCount(), 3);
        QTableView* runs = projects()->runsView->tableView;
        runs->setFocus();
        runs->selectAll();
        // Return on the selected rows loads them into ANALYZE. Reading three files takes a while,
        // so the limit is a minute.
        QTest::keyClick(runs, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(loaded()->rowCount(), 3, 60000);
    }

    void cleanupTestCase()
    {
        // Stopped first, because its slot works on windows and members that go away below.
        dialogPoll.stop();
        walkNote(QStringLiteral("Walk summary:\n") + summary.join(QLatin1Char('\n')));
        walkNote(QStringLiteral("Disabled entries:\n") + disabledSeen.join(QLatin1Char('\n')));
        walkNote(QStringLiteral("Quiet in their state:\n") + quiet.join(QLatin1Char('\n')));
        // The window goes while the dialog runners, the message handler, the server and the
        // settings are still in place, since closing it may use them. The temporary home comes
        // last.
        window.reset();
        PathSaver::setFileDialogRunner({});
        PathSaver::setPrintDialogRunner({});
        qInstallMessageHandler(walkPreviousHandler);
        HttpsFetcher::setExtraCaCertificates({});
        server.stop();
        MySettings::destroyInstance();
        Q_UNUSED(mailUp);
        home.reset();
    }

    // Every tab and every pane of PROJECTS shows content and no stand-in text.
    void tabsAndPanes()
    {
        QTabWidget* tabs = ui()->tabWidget_main;
        int visited = 0;
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            // The page comes to the front through the event loop, so its visibility is waited for
            // before the texts are read; those of a page still hidden would be left out.
            QTRY_VERIFY(tabs->widget(i)->isVisible());
            checkTexts(QStringLiteral("tab ") + tabs->tabText(i), visibleTexts(window.get()));
            ++visited;
        }
        tabs->setCurrentIndex(Ui_UI::ProjectsTab);
        QTabWidget* panes = projects()->tabs;
        QStringList names;
        for (int i = 0; i < panes->count(); ++i) {
            names << panes->tabText(i);
            panes->setCurrentIndex(i);
            QWidget* page = panes->widget(i);
            QTRY_VERIFY(page->isVisible());
            int shown = 0;
            for (QWidget* w : page->findChildren<QWidget*>())
                shown += w->isVisible() ? 1 : 0;
            QVERIFY2(shown > 0, qPrintable(QStringLiteral("PROJECTS > %1 shows nothing").arg(panes->tabText(i))));
            checkTexts(QStringLiteral("PROJECTS > ") + panes->tabText(i), visibleTexts(window.get()));
            ++visited;
        }
        // Fixes names and order, as later slots choose these panes by number: 0 for the runs and 1
        // for the project data.
        QCOMPARE(names, QStringList({"RUNS", "PROJECT DATA", "PROJECT PICTURE"}));
        panes->setCurrentIndex(0);
        summary << QStringLiteral("Tabs and PROJECTS panes: %1 visited").arg(visited);
        reportFaults(QStringLiteral("tabs"));
    }

    // Every page of SETTINGS, nested pages included.
    void settingsPages()
    {
        ui()->tabWidget_main->setCurrentIndex(Ui_UI::SettingsTab);
        int visited = 0;
        // Written as a std::function because it calls itself for nested tab widgets, which a
        // lambda held in an `auto` variable cannot do by its own name. It is captured by reference
        // and used within this slot alone.
        std::function<void(QTabWidget*, const QString&)> visit = [&](QTabWidget* tabs, const QString& prefix) {
            for (int i = 0; i < tabs->count(); ++i) {
                if (!tabs->isTabVisible(i))
                    continue;
                const QString path = prefix + QStringLiteral(" > ") + tabs->tabText(i);
                tabs->setCurrentIndex(i);
                QWidget* page = tabs->widget(i);
                (void)QTest::qWaitFor([page] { return page->isVisible(); }, int(TestUtil::hangBoundMs(10000)));
                QVERIFY2(page->isVisible(), qPrintable(path));
                int shown = 0;
                for (QWidget* w : page->findChildren<QWidget*>())
                    shown += w->isVisible() ? 1 : 0;
                // Noted as a fault and not failed at once, so the remaining pages are still
                // visited.
                if (shown == 0)
                    faults << path + QStringLiteral(": an empty page");
                checkTexts(path, visibleTexts(page));
                ++visited;
                // Tab widgets directly on the page are visited here, and the loop after it takes
                // those one container deeper, such as inside a group box. The two conditions
                // exclude each other, so no tab widget is visited twice from the same page.
                for (QTabWidget* inner : page->findChildren<QTabWidget*>(Qt::FindDirectChildrenOnly))
                    visit(inner, path);
                for (QTabWidget* inner : page->findChildren<QTabWidget*>())
                    if (inner->parentWidget() != page && inner->isVisible()
                        && inner->parentWidget()->parentWidget() == page)
                        visit(inner, path);
            }
            tabs->setCurrentIndex(0);
        };
        visit(ui()->settings, QStringLiteral("SETTINGS"));
        // Keeps the slot from passing with hardly a page seen, should the tab widget turn out
        // nearly empty.
        QVERIFY(visited > 3);
        summary << QStringLiteral("SETTINGS: %1 pages visited").arg(visited);
        reportFaults(QStringLiteral("settings"));
    }

    // The loaded-runs table: the cell menus of a curve cell and a run cell, and the header menus.
    void loadedRunsMenus()
    {
        ui()->tabWidget_main->setCurrentIndex(Ui_UI::AnalyzeTab);
        QTableView* view = ui()->analyze->runTable();
        QTRY_VERIFY(view->isVisible());
        const int runNameColumn = int(LoadedRunListField::RunName);
        for (int column : {4, runNameColumn}) {
            const QString title = loaded()->headerData(column, Qt::Horizontal).toString();
            // The runs are loaded first, since row 0 must exist for the index to be valid.
            // Scrolling comes before visualRect(), because that rectangle is in viewport
            // coordinates and lies outside the view for a column out of sight.
            auto cellRequest = [this, view, column] {
                ensureRunsLoaded();
                const QModelIndex index = loaded()->index(0, column);
                view->scrollTo(index);
                view->clearSelection();
                view->setCurrentIndex(index);
                sendContextMenu(view->viewport(), view->visualRect(index).center());
            };
            // One run hidden, as a user unticks it, so that closing the invisible ones has one to close.
            auto reset = [this] {
                ensureRunsLoaded();
                // Column 0 carries the visible tick. With a single run loaded nothing is hidden,
                // so that one stays visible for the entries that need it.
                const int last = loaded()->rowCount() - 1;
                if (last > 0 && loaded()->isRunVisible(last))
                    loaded()->setData(loaded()->index(last, 0), false, Qt::EditRole);
            };
            walkMenu(QStringLiteral("Loaded runs cell (%1)").arg(title.isEmpty() ? QString::number(column) : title),
                     cellRequest, reset);
            auto headerRequest = [this, view, column] {
                QHeaderView* header = view->horizontalHeader();
                view->scrollTo(loaded()->index(0, column));
                // The middle of the column's header section in viewport coordinates, hence the
                // scrolling before it.
                const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                                header->height() / 2);
                sendContextMenu(header->viewport(), at);
            };
            walkMenu(QStringLiteral("Loaded runs header (%1)").arg(title.isEmpty() ? QString::number(column) : title),
                     headerRequest);
        }
        // The walks may have closed runs and the reset hides one, so the slots that follow get all
        // runs back, loaded and visible.
        ensureRunsLoaded();
        for (int row = 0; row < loaded()->rowCount(); ++row)
            loaded()->setData(loaded()->index(row, 0), true, Qt::EditRole);
        if (mailUp) {
            // The OK answers sent a run file to the address typed.
            QTRY_VERIFY_WITH_TIMEOUT(!mailServer.message(1).isEmpty(), 30000);
            const QJsonObject sent = mailServer.message(1);
            // The recipient is the text that pollDialogs() types into an input dialog whose label
            // mentions mail, so this ties the message on the server to the dialog the walk
            // answered.
            QCOMPARE(sent["envelope_to"].toArray().toVariantList(), QVariantList({"walk@example.com"}));
            const QJsonArray attachments = sent["attachments"].toArray();
            QCOMPARE(attachments.size(), 1);
            QVERIFY(attachments.first()["name"].toString().endsWith(QLatin1String(".h5")));
        }
        reportFaults(QStringLiteral("loaded runs"));
    }
    // The desktop area's menu (a new widget of every kind), then each widget's menus at its
    // middle and its edges (the axes), the menu of a selection, and the area once more (paste).
    void desktopAndWidgetMenus()
    {
        ui()->tabWidget_main->setCurrentIndex(Ui_UI::AnalyzeTab);
        QVERIFY(manager());
        QTRY_VERIFY(currentDesktop() && currentDesktop()->isVisible());
        arrangeDesktop(currentDesktop());
        // Shared by the two walks of the desktop area, so the second one, at the end, triggers
        // just what the first did not meet.
        QSet<QString> areaDone;
        auto areaRequest = [this] {
            AbstractMdi* mdi = currentDesktop();
            if (!mdi)
                return;
            // Clears what an earlier entry left selected, so the menu asked for is that of the
            // free area.
            mdi->slot_clearSelection();
            sendContextMenu(mdi->viewport(), emptyPoint(mdi));
        };
        walkMenu(
            QStringLiteral("Desktop area"), areaRequest, [this] { arrangeDesktop(currentDesktop()); }, &areaDone);
        // The menu of the area has just been walked and should have added widgets; with too few of
        // them the loops below would check next to nothing.
        QVERIFY(currentDesktop()->getWidgets().size() > 2);

        // Copied before the walks start, because entries add and close widgets while the loop
        // runs. A QPointer turns null when its widget is deleted, and the loop passes over it.
        QList<QPointer<AbstractMdiWidget>> widgets;
        for (AbstractMdiWidget* w : currentDesktop()->getWidgets())
            widgets << w;
        QSet<QString> kindsWalked;
        for (const QPointer<AbstractMdiWidget>& widget : std::as_const(widgets)) {
            if (!widget)
                continue;
            const QString kind = QString::fromLatin1(widget->metaObject()->className());
            // One widget of each kind; the default desktop's are walked first.
            if (kindsWalked.contains(kind))
                continue;
            kindsWalked.insert(kind);
            // One set for the four spots, so an entry that the middle already offered is not
            // triggered again at an edge.
            QSet<QString> done;
            // A value from 0 to 1 is a fraction of the size. -8 and -9 are marks for a place near
            // an edge, which the request below turns into pixels.
            const QList<QPair<QString, QPointF>> spots = {{QStringLiteral("middle"), {0.5, 0.5}},
                                                          {QStringLiteral("bottom edge"), {0.5, -8}},
                                                          {QStringLiteral("left edge"), {-8, 0.5}},
                                                          {QStringLiteral("right edge"), {-9, 0.5}}};
            for (int i = 0; i < spots.size(); ++i) {
                const QPointF spot = spots[i].second;
                auto request = [this, widget, spot] {
                    if (!widget)
                        return;
                    currentDesktop()->slot_clearSelection();
                    // For a widget 230 wide and 170 high the results are: middle 115, 85; bottom
                    // edge 115, 162; left edge 8, 85; right edge 222, 85. In x the marks first
                    // give the opposite side, and the two setX() calls then set the final value.
                    const auto at = [](double f, int size) {
                        if (f == -8)
                            return size - 8;
                        if (f == -9)
                            return 8;
                        return int(f * size);
                    };
                    QPoint p(at(spot.x(), widget->width()), at(spot.y(), widget->height()));
                    if (spot.x() == -9)
                        p.setX(widget->width() - 8);
                    if (spot.x() == -8)
                        p.setX(8);
                    // A real click would reach the innermost child under the pointer, so the event
                    // is sent there with the point converted to that child's coordinates. The
                    // widget itself takes it where no child lies.
                    QWidget* target = widget->childAt(p);
                    if (!target)
                        target = widget;
                    sendContextMenu(target, target->mapFrom(widget.data(), p));
                };
                // Destructive entries wait for the last spot, since closing the widget earlier
                // would leave the other edges without a target.
                walkMenu(
                    QStringLiteral("%1 (%2)").arg(kind, spots[i].first), request,
                    [this] {
                        ensureRunsLoaded();
                        arrangeDesktop(currentDesktop());
                    },
                    &done, i == spots.size() - 1);
                if (!widget)
                    break;
            }
        }

        // A selection of two widgets.
        auto selectionRequest = [this] {
            AbstractMdi* mdi = currentDesktop();
            // Returns without a menu when there are fewer than two widgets to select.
            if (!mdi || mdi->getWidgets().size() < 2)
                return;
            mdi->slot_clearSelection();
            for (int i = 0; i < 2; ++i) {
                // Set directly instead of by clicks, so the indicator has to be updated by hand to
                // show the selection.
                mdi->getWidgets().at(i)->setSelected(true);
                mdi->getWidgets().at(i)->updateSelectionIndicator();
            }
            AbstractMdiWidget* first = mdi->getWidgets().first();
            first->showSelectionContextMenu(first->mapToGlobal(first->rect().center()));
        };
        // The walks above may have closed nearly everything, and a selection needs two widgets.
        // The new ones lie side by side at x 10 and 260.
        if (currentDesktop()->getWidgets().size() < 2)
            for (int i = 0; i < 2; ++i)
                currentDesktop()->createWidget(0, QRect(QPoint(10 + 250 * i, 400), QSize(-1, -1)), false);
        walkMenu(QStringLiteral("Desktop selection"), selectionRequest, [this] { arrangeDesktop(currentDesktop()); });
        walkMenu(
            QStringLiteral("Desktop area"), areaRequest, [this] { arrangeDesktop(currentDesktop()); }, &areaDone);
        reportFaults(QStringLiteral("desktops and widgets"));
    }

    // The desktops' tab bar: a tab's menu and the free strip's.
    void desktopTabMenus()
    {
        ui()->tabWidget_main->setCurrentIndex(Ui_UI::AnalyzeTab);
        MdiManager* tabs = manager();
        QVERIFY(tabs);
        QSet<QString> done;
        auto tabRequest = [this] {
            MdiManager* m = manager();
            m->setCurrentIndex(0);
            sendContextMenu(m->tabBar(), m->tabBar()->tabRect(0).center());
        };
        // The last argument holds back the destructive entries, so the first desktop survives for
        // the slots that follow. They stay out of `done` and are taken up by the walk of the last
        // tab.
        walkMenu(QStringLiteral("Desktop tab"), tabRequest, {}, &done, false);
        auto stripRequest = [this] {
            MdiManager* m = manager();
            const QRect last = m->tabBar()->tabRect(m->count() - 1);
            // A point 40 pixels to the right of the last tab, converted to the manager's
            // coordinates, because the event goes to the manager and not to the tab bar.
            const QPoint strip = m->tabBar()->mapTo(m, QPoint(last.right() + 40, last.center().y()));
            sendContextMenu(m, strip);
        };
        walkMenu(QStringLiteral("Desktop tab bar"), stripRequest, {}, &done);
        // The destructive entries of a tab, on a copy of the first desktop.
        auto copyRequest = [this] {
            // Asked anew each time, since entries that add or close a desktop move the last
            // position.
            MdiManager* m = manager();
            const int last = m->count() - 1;
            m->setCurrentIndex(last);
            sendContextMenu(m->tabBar(), m->tabBar()->tabRect(last).center());
        };
        walkMenu(QStringLiteral("Desktop tab (last)"), copyRequest, {}, &done);
        QVERIFY(manager()->count() >= 1);
        manager()->setCurrentIndex(0);
        reportFaults(QStringLiteral("desktop tabs"));
    }

    // The menus of the PROJECT DATA fields that have one.
    void projectDataFieldMenus()
    {
        ui()->tabWidget_main->setCurrentIndex(Ui_UI::ProjectsTab);
        projects()->projectsView->tableView->selectRow(0);
        projects()->tabs->setCurrentIndex(1);
        TableEditor* editor = projects()->editor;
        QTRY_VERIFY(!editor->getFieldEditors().isEmpty());
        QList<int> fields;
        // With the actions policy the widget builds its menu from its own action list, so a field
        // without actions would show none and is left out here.
        for (auto it = editor->getFieldEditors().begin(); it != editor->getFieldEditors().end(); ++it)
            if (it.value()->contextMenuPolicy() == Qt::ActionsContextMenu && !it.value()->actions().isEmpty())
                fields << it.key();
        QVERIFY(!fields.isEmpty());
        for (int fieldId : std::as_const(fields)) {
            const QString title = projects()->projectModel->headerData(fieldId, Qt::Horizontal).toString();
            auto request = [this, fieldId] {
                projects()->tabs->setCurrentIndex(1);
                // Looked up by id at each request and not kept as a pointer, as the editor may
                // have rebuilt its fields since. Without a field no menu shows, and the walk
                // reports that.
                QWidget* field = projects()->editor->fieldEditor(fieldId);
                if (!field)
                    return;
                projects()->editor->ensureWidgetVisible(field);
                sendContextMenu(field, field->rect().center());
            };
            // A value the user typed, which an estimate then replaces.
            auto reset = [this, fieldId] { projects()->projectModel->setDataRawByRowAndId(0, fieldId, 0.5); };
            walkMenu(QStringLiteral("PROJECT DATA field %1").arg(title.simplified()), request, reset);
        }
        reportFaults(QStringLiteral("project data"));
    }

    // The buttons of the PROJECTS panes.
    void projectButtons()
    {
        ui()->tabWidget_main->setCurrentIndex(Ui_UI::ProjectsTab);
        projects()->projectsView->tableView->selectRow(0);
        int clicked = 0;
        // Button texts met on any pane. Buttons that stand outside the panes are visible on all of
        // them and are clicked just once this way.
        QStringList done;
        for (int pane = 0; pane < projects()->tabs->count(); ++pane) {
            ui()->tabWidget_main->setCurrentIndex(Ui_UI::ProjectsTab);
            projects()->tabs->setCurrentIndex(pane);
            QTRY_VERIFY(projects()->tabs->widget(pane)->isVisible());
            // Texts are gathered first and the buttons searched again when fired, because a click
            // may rebuild the pane and leave collected pointers dangling.
            QStringList names;
            for (QPushButton* b : projects()->findChildren<QPushButton*>())
                if (b->isVisible() && !b->text().isEmpty() && !names.contains(b->text()) && !done.contains(b->text()))
                    names << b->text();
            done << names;
            for (const QString& name : std::as_const(names)) {
                const QString path
                    = QStringLiteral("PROJECTS > %1 > button %2").arg(projects()->tabs->tabText(pane), cleanText(name));
                // Goes back to the tab and pane each time, since an earlier button may have
                // switched to another one.
                auto fire = [this, pane, name] {
                    ui()->tabWidget_main->setCurrentIndex(Ui_UI::ProjectsTab);
                    projects()->tabs->setCurrentIndex(pane);
                    for (QPushButton* b : projects()->findChildren<QPushButton*>())
                        if (b->isVisible() && b->text() == name) {
                            // Returning false makes runEntry() treat the button as not there, so
                            // it is not counted as clicked; being greyed out is recorded instead.
                            if (!b->isEnabled()) {
                                disabledSeen << QStringLiteral("button ") + name;
                                return false;
                            }
                            b->click();
                            return true;
                        }
                    return false;
                };
                if (runEntry(path, fire))
                    ++clicked;
            }
        }
        summary << QStringLiteral("PROJECTS buttons: %1 clicked").arg(clicked);
        reportFaults(QStringLiteral("project buttons"));
    }

    // The runs table's cell and header menus; deleting goes to a run added on the way.
    void runsTableMenus()
    {
        ui()->tabWidget_main->setCurrentIndex(Ui_UI::ProjectsTab);
        projects()->projectsView->tableView->selectRow(0);
        projects()->tabs->setCurrentIndex(0);
        QTableView* view = projects()->runsView->tableView;
        QTRY_VERIFY(view->isVisible());
        auto cellRequest = [this, view] {
            projects()->tabs->setCurrentIndex(0);
            RunListModel* runs = projects()->runModel;
            // The last row not among the example runs, else the first row.
            int row = 0;
            // The search runs to the end and keeps the last match, so with several added runs the
            // newest row is used and the example runs stay for later slots.
            for (int r = 0; r < runs->rowCount(); ++r)
                if (!runPaths.contains(runs->dataRawByRowAndId(r, RunField_filename).toString()))
                    row = r;
            const QModelIndex index = view->model()->index(row, 1);
            view->clearSelection();
            view->selectRow(row);
            view->scrollTo(index);
            sendContextMenu(view->viewport(), view->visualRect(index).center());
        };
        walkMenu(QStringLiteral("Runs table cell"), cellRequest);
        auto headerRequest = [view] {
            QHeaderView* header = view->horizontalHeader();
            // Takes the column that lies a third of the way across the header, whichever that is
            // after earlier entries have hidden or moved some, and points 5 pixels inside its left
            // edge.
            const int column = header->logicalIndexAt(header->width() / 3);
            sendContextMenuStatic(header->viewport(),
                                  QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
        };
        walkMenu(QStringLiteral("Runs table header"), headerRequest);
        reportFaults(QStringLiteral("runs table"));
    }

    // The projects table's menus; deleting goes to a project added on the way.
    void projectsTableMenus()
    {
        ui()->tabWidget_main->setCurrentIndex(Ui_UI::ProjectsTab);
        QTableView* view = projects()->projectsView->tableView;
        auto cellRequest = [this, view] {
            // The last row is where an added project is expected. On an empty table it is -1, and
            // qMax() turns that into 0.
            const int row = view->model()->rowCount() - 1;
            const QModelIndex index = view->model()->index(qMax(0, row), 1);
            view->clearSelection();
            view->selectRow(qMax(0, row));
            view->scrollTo(index);
            sendContextMenu(view->viewport(), view->visualRect(index).center());
        };
        walkMenu(QStringLiteral("Projects table cell"), cellRequest);
        auto headerRequest = [view] {
            QHeaderView* header = view->horizontalHeader();
            const int column = header->logicalIndexAt(header->width() / 3);
            sendContextMenuStatic(header->viewport(),
                                  QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
        };
        walkMenu(QStringLiteral("Projects table header"), headerRequest);
        // The walk deletes projects, and one has to be left for whatever still works with row 0.
        QVERIFY(projects()->projectModel->rowCount() >= 1);
        reportFaults(QStringLiteral("projects table"));
    }

    // The print button's menu: each report template, previewed.
    void printMenu()
    {
        ui()->tabWidget_main->setCurrentIndex(Ui_UI::AnalyzeTab);
        ensureRunsLoaded();
        QTRY_VERIFY(ui()->printButton->isVisible());
        // The menu comes from a real click on the button. If it shows modally, the click blocks
        // until the menu closes, which withMenu() allows for.
        walkMenu(
            QStringLiteral("Print"), [this] { ui()->printButton->click(); }, [this] { ensureRunsLoaded(); });
        reportFaults(QStringLiteral("print menu"));
    }

    // Disabled entries are only those whose state asks for it, and the log held no stand-in.
    void zz_closing()
    {
        // Mark 0 covers the log from the beginning, including lines from start-up and from between
        // two triggers. This slot must stay the last one: QtTest runs slots in the order of their
        // declaration, and the lists read here are filled by the others.
        checkLog(QStringLiteral("the walk"), 0);
        // Every subsystem is linked and every hook installed: nothing may be greyed out for lack of one.
        for (const QString& path : std::as_const(disabledSeen))
            faults << QStringLiteral("disabled entry: ") + path;
        // The developer's entries stay hidden in a normal start.
        if (!DynoApplication::devMode)
            for (const QString& path : std::as_const(allPaths))
                if (path.contains(QLatin1String("dyno settings")) && !path.contains(QLatin1String("Configure")))
                    faults << QStringLiteral("developer entry shown: ") + path;
        // Guards against a walk that passes because its menus hardly offered anything; with all
        // slots run, far more entries than this are expected to be met.
        QVERIFY(allPaths.size() > 200);
        reportFaults(QStringLiteral("closing"));
    }
};

VARNIX_TEST_MAIN(TstMainWindowWalk)
#include "tst_mainwindow_walk.moc"
