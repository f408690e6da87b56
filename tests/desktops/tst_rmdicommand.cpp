/*
 * Drives the desktop widgets the way a user would, through clicks, menus and configuration
 * dialogs, and then checks what they show, what they would launch and what ends up in their setup.
 * Tests build a fresh desktop and add a widget by its type number: 13 for the command button, 16
 * for the image, 17 for the OBD view. Dialogs block the call that opens them, so the handler that
 * answers one has to be in place before that call. Desktops are per test, but approvals and the
 * UDS table belong to the process, so some tests build commands that no earlier one can have
 * approved.
 */
#include "TestMain.h"

// The command button, the image slideshow and the OBD view on the shown test
// desktop: approved and unapproved commands (one run for real), pictures the
// test writes, and UDS channels of the process table.

#include "ModalAnswerer.h"
#include "ResultScreenTestDesktop.h"
#include "ResultScreenTestTools.h"
#include "TestUtil.h"

#include "app/MySettings.h"
#include "app/paths/PathSaver.h"
#include "can/CanModule.h"
#include "can/UDSChannel.h"
#include "can/UDSChannelModel.h"
#include "channels/Channels.h"
#include "desktops/resultscreen/RMdiCommandButton.h"
#include "desktops/resultscreen/RMdiImage.h"
#include "desktops/resultscreen/RMdiOBDView.h"
#include "functions/ShellCommandApprovals.h"
#include "lib/MessageCapture.h"
#include "lib/Tools.h"
#include "lib/Units.h"
#include "lib/proxy/MultipleSortFilterProxyModel.h"
#include "lib/ui/AppColors.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QDomDocument>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using namespace ResultScreenTest;

namespace {

// The element is created by the document but not inserted into it; callers pass it straight to
// loadSetup or append children first. An empty map gives a bare "setup" with no attributes.
QDomElement setupElement(QDomDocument& doc, const QMap<QString, QString>& attributes)
{
    QDomElement e = doc.createElement(QStringLiteral("setup"));
    for (auto it = attributes.cbegin(); it != attributes.cend(); ++it)
        e.setAttribute(it.key(), it.value());
    return e;
}

// Records what would be started instead of starting it.
struct LaunchRecorder
{
    // The lambda keeps a pointer to this object, so a recorder has to stay where it was built and
    // must not be copied or moved while it is installed.
    LaunchRecorder()
    {
        // Program and arguments are joined with single spaces, so "/bin/bash", "-c" and "echo a"
        // become "/bin/bash -c echo a". The borders between arguments are lost, which is enough
        // for comparing whole calls.
        previous = setShellLauncher([this](const QString& program, const QStringList& arguments) {
            calls.append(program + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')));
            return true;
        });
    }
    // Puts the earlier launcher back, or the next launch would call a lambda whose recorder is
    // gone.
    ~LaunchRecorder() { setShellLauncher(previous); }
    QStringList calls;
    ShellLauncher previous;
};

// The handler runs later, inside the modal dialog, so the string behind the text pointer has to
// outlive it. The text is read before the answer, because answering closes the box.
ModalAnswerer::Handler press(QMessageBox::StandardButton which, QString* text = nullptr)
{
    return [which, text](QWidget* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        // A failed check here marks the test as failed but returns from the handler only, not from
        // the test function.
        QVERIFY(box);
        if (text)
            *text = box->text();
        // Escape is a flag in the StandardButton enum and not a real button, so button() has
        // nothing to return for it and the key is sent instead.
        if (which == QMessageBox::Escape)
            QTest::keyClick(box, Qt::Key_Escape);
        else
            box->button(which)->click();
    };
}

// One solid colour makes any pixel enough to tell which picture is shown, even after scaling. The
// file format follows from the suffix of the path.
QString writePicture(const QString& path, const QColor& color)
{
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(color);
    image.save(path);
    return path;
}

// Priority and status are set before the channel is added, so the table never holds it half
// filled. Nothing here takes it out again: the channel stays in the process-wide table after the
// calling test.
UDSChannel* udsChannel(const QString& name, int priority, int status)
{
    auto* channel = new UDSChannel;
    channel->setName(name);
    channel->parameters.priorityGroup = priority;
    channel->status = status;
    UDSChannelModel::processTable().addChannels({channel}, false);
    return channel;
}

} // namespace

// Qt Test runs the private slots in the order they are declared, after initTestCase, and calls a
// slot once per row if a slot of the same name ending in _data exists.
class TestRMdiCommand : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The temporary home is in place before the settings are first asked for. The C locale
        // keeps number formats independent of the machine.
        home = std::make_unique<TestUtil::TemporaryHome>();
        QLocale::setDefault(QLocale::c());
        Units::init();
        MySettings::instance();
        AppColors::init(false);
        channels.initChannels();
    }

    void approvedCommandRunsForReal()
    {
        QTemporaryDir dir;
        // The command creates this file, so its existence shows that a shell really ran. The path
        // is put in single quotes to stay one word even if it holds spaces.
        const QString marker = dir.filePath(QStringLiteral("marker"));
        ResultScreenTestDesktop desktop;
        // The cast is unchecked, so the type number and the class have to match; the same goes for
        // the other calls of add().
        auto* widget = static_cast<RMdiCommandButton*>(desktop.add(13, QRect(20, 20, 200, 60)));
        QCOMPARE(widget->minimumSize(), QSize(100, 40));
        // Configured by the user: OK approves the command.
        const QString command = QStringLiteral("touch '%1'").arg(marker);
        // Typing a label changes the button at once, while the dialog is still open. That is why
        // the text is compared before OK is clicked.
        ModalAnswerer answerer({[&](QWidget* dialog) {
            widget->labelEditor()->setText(QStringLiteral("Go"));
            QCOMPARE(widget->button()->text(), QStringLiteral("Go"));
            widget->commandEditor()->setText(command);
            dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        }});
        widget->configureWidget();
        QVERIFY(ShellCommandApprovals::isApproved(command));
        QTest::mouseClick(widget->button(), Qt::LeftButton);
        // No LaunchRecorder is installed in this test, so the click starts a separate process, and
        // the file appears some time after mouseClick has returned.
        QTRY_VERIFY(QFileInfo::exists(marker));
        // Polls the desktop file until the new setup has been written. While the file lists no
        // widget, value(0) yields an empty default instead of reading out of range, so the
        // comparison just fails and is tried again.
        QTRY_COMPARE(
            attributesOf(
                desktopFileWidgets(desktop.mdi->getFileName()).value(0).firstChildElement(QStringLiteral("setup"))),
            (QMap<QString, QString>{{QStringLiteral("label"), QStringLiteral("Go")},
                                    {QStringLiteral("command"), command}}));
    }

    // Loading a setup fills in label and command but approves nothing; approval comes only with
    // the Yes to the question, and a refusal leaves the command unapproved for the next click.
    void loadedCommandAsksFirst()
    {
        LaunchRecorder recorder;
        ResultScreenTestDesktop desktop;
        auto* widget = static_cast<RMdiCommandButton*>(desktop.add(13, QRect(20, 20, 200, 60)));
        QDomDocument doc;
        // The milliseconds make the command new, so no approval given by an earlier test can match
        // it.
        const QString command = QStringLiteral("echo from-a-file %1").arg(QDateTime::currentMSecsSinceEpoch());
        widget->loadSetup(setupElement(
            doc, {{QStringLiteral("label"), QStringLiteral("Run")}, {QStringLiteral("command"), command}}));
        QCOMPARE(widget->button()->text(), QStringLiteral("Run"));
        QVERIFY(!ShellCommandApprovals::isApproved(command));

        QString asked;
        for (QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Escape}) {
            ModalAnswerer answerer({press(answer, &asked)});
            QTest::mouseClick(widget->button(), Qt::LeftButton);
            // Zero pending handlers means the question really appeared. Without this check, a
            // click that silently did nothing would pass as a refusal.
            QCOMPARE(answerer.pending(), 0);
        }
        // Both rounds write to the same string, so this looks at the text of the second question,
        // the one left with Escape.
        QVERIFY(asked.contains(command));
        QVERIFY(recorder.calls.isEmpty());
        QVERIFY(!ShellCommandApprovals::isApproved(command));
        {
            // The block ends this answerer before the next click, which therefore has nobody to
            // answer a question.
            ModalAnswerer answerer({press(QMessageBox::Yes)});
            QTest::mouseClick(widget->button(), Qt::LeftButton);
            QCOMPARE(answerer.pending(), 0);
        }
        QCOMPARE(recorder.calls, (QStringList{QStringLiteral("/bin/bash -c ") + command}));
        QVERIFY(ShellCommandApprovals::isApproved(command));
        // Approved now: the next click runs without asking.
        QTest::mouseClick(widget->button(), Qt::LeftButton);
        QCOMPARE(recorder.calls.size(), 2);
    }

    // However the configuration is left but by OK, the command is not approved
    // and the earlier setup stays.
    void onlyOkApprovesTheCommand_data()
    {
        // The "how" value picks the way out of the dialog and also becomes part of the command;
        // "approved" decides which command and label are expected afterwards.
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("approved");
        QTest::newRow("OK") << QStringLiteral("ok") << true;
        QTest::newRow("Cancel") << QStringLiteral("cancel") << false;
        QTest::newRow("Escape") << QStringLiteral("escape") << false;
        QTest::newRow("window closed") << QStringLiteral("close") << false;
    }

    void onlyOkApprovesTheCommand()
    {
        QFETCH(QString, how);
        QFETCH(bool, approved);
        ResultScreenTestDesktop desktop;
        auto* widget = static_cast<RMdiCommandButton*>(desktop.add(13, QRect(20, 20, 200, 60)));
        QDomDocument doc;
        widget->loadSetup(setupElement(doc,
                                       {{QStringLiteral("label"), QStringLiteral("Old")},
                                        {QStringLiteral("command"), QStringLiteral("echo old")}}));
        // The row's own word and the time keep the rows apart, so the approval given in the OK row
        // cannot make a later row look approved.
        const QString command = QStringLiteral("echo %1 %2").arg(how).arg(QDateTime::currentMSecsSinceEpoch());
        // Both editors are changed before the dialog is left, so the other three ways out have
        // real changes to discard.
        ModalAnswerer answerer({[&](QWidget* dialog) {
            widget->labelEditor()->setText(QStringLiteral("New"));
            widget->commandEditor()->setText(command);
            auto* buttons = dialog->findChild<QDialogButtonBox*>();
            QVERIFY(buttons);
            if (how == QLatin1String("ok"))
                buttons->button(QDialogButtonBox::Ok)->click();
            else if (how == QLatin1String("cancel"))
                buttons->button(QDialogButtonBox::Cancel)->click();
            else if (how == QLatin1String("escape"))
                QTest::keyClick(dialog, Qt::Key_Escape);
            else
                dialog->close();
        }});
        widget->configureWidget();
        QCOMPARE(answerer.pending(), 0);
        QCOMPARE(ShellCommandApprovals::isApproved(command), approved);
        QCOMPARE(widget->command(), approved ? command : QStringLiteral("echo old"));
        // The label follows the editor while typing, so "Old" here means that leaving without OK
        // also took back what the button already showed.
        QCOMPARE(widget->button()->text(), approved ? QStringLiteral("New") : QStringLiteral("Old"));
    }

    // The question before an unapproved command shows all of it: blank lines
    // around it and what is cut are marked, the whole text is in the details.
    void questionShowsTheWholeCommand_data()
    {
        // The parts are pieces the question must contain, not its full text. If "detailed" is
        // false, the details have to be empty.
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("shownParts");
        QTest::addColumn<bool>("detailed");
        QTest::newRow("plain") << QStringLiteral("echo plain") << QStringList{QStringLiteral("echo plain")} << false;
        // All 60 leading newlines shrink to one marker line, so the command follows directly below
        // it.
        QTest::newRow("60 newlines first")
            << QString(60, QLatin1Char('\n')) + QStringLiteral("rm -rf ~/x")
            << QStringList{QStringLiteral("[60 blank lines before the command]\nrm -rf ~/x")} << true;
        // After "echo a" come a line of two spaces and two empty ones, which makes 3. A line of
        // spaces alone counts as blank.
        QTest::newRow("blank lines after")
            << QStringLiteral("echo a\n  \n\n")
            << QStringList{QStringLiteral("echo a\n[3 blank lines after the command]")} << true;
        QStringList many;
        for (int i = 0; i < 40; ++i)
            many << QStringLiteral("echo line%1").arg(i);
        QTest::newRow("many lines") << many.join(QLatin1Char('\n'))
                                    << QStringList{QStringLiteral("echo line0"), QStringLiteral("echo line11"),
                                                   QStringLiteral("[28 more lines: see the details]")}
                                    << true;
        // The line has 5 + 150 + 3 = 158 characters and is broken into rows of 64, 64 and 30. The
        // last row holds 27 x and ";rm", after an arrow that marks it as a continuation, so the
        // end of the line is not hidden.
        QTest::newRow("long line") << QStringLiteral("echo ") + QString(150, QLatin1Char('x')) + QStringLiteral(";rm")
                                   << QStringList{QStringLiteral("\n\u21AA\u00A0") + QString(27, QLatin1Char('x'))
                                                  + QStringLiteral(";rm\n")}
                                   << true;
        // The limit counts broken rows, not lines: 2000 characters in rows of 64 make 32 rows, 12
        // are shown and 20 are left.
        QTest::newRow("very long line") << QString(2000, QLatin1Char('x'))
                                        << QStringList{QStringLiteral("[20 more lines: see the details]")} << true;
        // The carriage return is shown as a visible symbol, so the two halves cannot pass for
        // separate lines or overwrite each other.
        QTest::newRow("carriage return") << QStringLiteral("rm -rf ~/x\recho harmless")
                                         << QStringList{QStringLiteral("rm -rf ~/x\u240Decho harmless")} << true;
    }

    void questionShowsTheWholeCommand()
    {
        QFETCH(QString, command);
        QFETCH(QStringList, shownParts);
        QFETCH(bool, detailed);
        LaunchRecorder recorder;
        ResultScreenTestDesktop desktop;
        auto* widget = static_cast<RMdiCommandButton*>(desktop.add(13, QRect(20, 20, 200, 60)));
        QDomDocument doc;
        widget->loadSetup(setupElement(doc, {{QStringLiteral("command"), command}}));
        QString text;
        QString details;
        ModalAnswerer answerer({[&](QWidget* dialog) {
            auto* box = qobject_cast<QMessageBox*>(dialog);
            QVERIFY(box);
            text = box->text();
            details = box->detailedText();
            // As plain text, a command that contains tags is shown letter by letter and not
            // rendered as markup.
            QCOMPARE(box->textFormat(), Qt::PlainText);
            box->button(QMessageBox::No)->click();
        }});
        QTest::mouseClick(widget->button(), Qt::LeftButton);
        QCOMPARE(answerer.pending(), 0);
        for (const QString& part : shownParts)
            QVERIFY2(text.contains(part), qPrintable(text));
        // No run of blank lines pushes the command out of the box.
        QVERIFY2(!text.contains(QStringLiteral("\n\n\n")), qPrintable(text));
        // The details hold the text as it is (their view breaks the line at a carriage return).
        QCOMPARE(details, detailed ? QString(command).replace(QLatin1Char('\r'), QLatin1Char('\n')) : QString());
        QVERIFY(recorder.calls.isEmpty());
    }

    // A fresh button has no command, and a click on it neither launches nor asks: no answerer is
    // installed that could close a question.
    void dragAndEmptyCommandRunNothing()
    {
        LaunchRecorder recorder;
        ResultScreenTestDesktop desktop;
        auto* widget = static_cast<RMdiCommandButton*>(desktop.add(13, QRect(20, 20, 200, 60)));
        QTest::mouseClick(widget->button(), Qt::LeftButton);
        QVERIFY(recorder.calls.isEmpty());

        const QString command = QStringLiteral("echo dragged");
        // Approved beforehand, so a drag that ended as a click would launch at once and show up in
        // the recorder instead of stopping at a question.
        ShellCommandApprovals::approve(command);
        widget->commandEditor()->setText(command);
        QPushButton* button = widget->button();
        const QPoint start(100, 30);
        const QPoint windowStart = widget->getSubWindow()->pos();
        QTest::mousePress(button, Qt::LeftButton, {}, start);
        // In a move event the changed button is NoButton, while the held buttons still include the
        // left one. The shift of 40 by 30 is well above Qt's default drag distance of 10 pixels.
        QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(40, 30)),
                         QPointF(button->mapToGlobal(start + QPoint(40, 30))), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(button, &move);
        QVERIFY(widget->getSubWindow()->pos() != windowStart);
        // The release happens at the same screen point, mapped back because the button has moved
        // with its window. If the window followed the whole shift, that is (100, 30) again, inside
        // the button, where a plain QPushButton would report a click.
        QTest::mouseRelease(button, Qt::LeftButton, {}, button->mapFromGlobal(move.globalPosition().toPoint()));
        QVERIFY(recorder.calls.isEmpty());
        // A normal click afterwards launches once, so the drag leaves no state behind that
        // swallows it.
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(recorder.calls.size(), 1);
    }

    void newCommandButtonOpensItsConfiguration()
    {
        ResultScreenTestDesktop desktop;
        QStringList seen;
        ModalAnswerer answerer({[&seen](QWidget* dialog) {
            seen.append(dialog->windowTitle());
            static_cast<QDialog*>(dialog)->reject();
        }});
        // Both helpers exist before slot_contextMenu is called, because choosing the menu entry
        // opens the configuration dialog within that same call.
        PopupMenuReader reader(QStringLiteral("New command button"));
        desktop.mdi->slot_contextMenu(QPoint(40, 40));
        QCOMPARE(seen, QStringList{QStringLiteral("Widget Configuration")});
        // Cancelled: it stays, with an empty label.
        QCOMPARE(desktop.mdi->getWidgets().size(), 1);
        QVERIFY(static_cast<RMdiCommandButton*>(desktop.mdi->getWidgets().at(0))->button()->text().isEmpty());
    }

    void slideshow()
    {
        QTemporaryDir dir;
        const QString red = writePicture(dir.filePath(QStringLiteral("red.png")), Qt::red);
        const QString blue = writePicture(dir.filePath(QStringLiteral("blue.png")), Qt::blue);
        // This path is never written, so it stands for a picture that has been deleted.
        const QString missing = dir.filePath(QStringLiteral("missing.png"));
        ResultScreenTestDesktop desktop;
        auto* widget = static_cast<RMdiImage*>(desktop.add(16, QRect(20, 20, 200, 120)));
        QCOMPARE(widget->minimumSize(), QSize(100, 40));
        QTRY_COMPARE(widget->pictureLabel()->text(), QStringLiteral("Select images"));

        // One picture: shown, and the swap timer stops after the first tick.
        QDomDocument doc;
        QDomElement one = setupElement(doc, {{QStringLiteral("swapTime"), QStringLiteral("700")}});
        QDomElement image = doc.createElement(QStringLiteral("image"));
        image.setAttribute(QStringLiteral("src"), red);
        one.appendChild(image);
        widget->loadSetup(one);
        QVERIFY(!widget->pictureLabel()->pixmap().isNull());
        QVERIFY(!widget->swapTimer()->isActive());

        // Three paths, one missing: "Invalid image" in its turn.
        widget->setImagePaths({red, missing, blue});
        widget->reloadImages();
        // The ticks below are called directly and no event loop runs between them, so the 600 ms
        // timer cannot add one. The index goes 1, 2 and back to 0; the missing file keeps its
        // turn.
        widget->setSwapInterval(600);
        QCOMPARE(widget->swapTimer()->interval(), 600);
        widget->slot_swapTick(true);
        QCOMPARE(widget->currentIndex(), 1);
        QCOMPARE(widget->pictureLabel()->text(), QStringLiteral("Invalid image"));
        widget->slot_swapTick(true);
        QCOMPARE(widget->currentIndex(), 2);
        QCOMPARE(widget->pictureLabel()->pixmap().toImage().pixelColor(2, 2), QColor(Qt::blue));
        widget->slot_swapTick(true);
        QCOMPARE(widget->currentIndex(), 0);

        // A resize rescales 50 ms after the last change, without advancing.
        widget->swapTimer()->stop();
        // The swap timer is stopped first because the wait below runs the event loop, where a tick
        // could change both index and picture.
        const QSize before = widget->pictureLabel()->pixmap().size();
        widget->getSubWindow()->resize(400, 300);
        QVERIFY(widget->resizeTimer()->isActive());
        QTRY_VERIFY(widget->pictureLabel()->pixmap().size() != before);
        QCOMPARE(widget->currentIndex(), 0);

        // The setup: one "image" per path, then "swapTime" in ms.
        QDomElement out = doc.createElement(QStringLiteral("setup"));
        widget->saveSetup(out);
        QStringList sources;
        // Walks over all child elements, so an element of another kind would fail as well. The
        // missing path has to be among the saved ones.
        for (QDomElement e = out.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
            QCOMPARE(e.tagName(), QStringLiteral("image"));
            sources.append(e.attribute(QStringLiteral("src")));
        }
        QCOMPARE(sources, (QStringList{red, missing, blue}));
        QCOMPARE(out.attribute(QStringLiteral("swapTime")), QStringLiteral("600"));
        QVERIFY(!out.hasAttribute(QStringLiteral("variableKey")));
    }

    // A desktop naming a FIFO as a picture would stop every start: it shows as
    // an invalid image, is said once and stays in the setup.
    void fifoIsNoPicture()
    {
        // Created before the desktop, so that a message shown while the setup loads is already
        // counted.
        MessageCapture boxes;
        QTemporaryDir dir;
        TestUtil::FifoGuard guard;
        const QString pipe = dir.filePath(QStringLiteral("pipe.png"));
        QVERIFY(guard.make(pipe));
        const QString red = writePicture(dir.filePath(QStringLiteral("red.png")), Qt::red);
        ResultScreenTestDesktop desktop;
        auto* widget = static_cast<RMdiImage*>(desktop.add(16, QRect(20, 20, 200, 120)));
        QDomDocument doc;
        QDomElement setup = setupElement(doc, {});
        for (const QString& path : {pipe, red}) {
            QDomElement image = doc.createElement(QStringLiteral("image"));
            image.setAttribute(QStringLiteral("src"), path);
            setup.appendChild(image);
        }
        widget->loadSetup(setup);
        QStringList shown;
        for (int i = 0; i < 2; ++i) {
            widget->slot_swapTick(true);
            shown << (widget->pictureLabel()->pixmap().isNull() ? widget->pictureLabel()->text()
                                                                : QStringLiteral("picture"));
        }
        shown.sort();
        QCOMPARE(shown, (QStringList{QStringLiteral("Invalid image"), QStringLiteral("picture")}));
        QCOMPARE(boxes.errorCount(), 1);
        QVERIFY2(boxes.lastText().contains(QDir::toNativeSeparators(pipe)), qPrintable(boxes.lastText()));
        QCOMPARE(widget->getImagePaths(), (QStringList{pipe, red}));
        // Reloading meets the pipe a second time, and the error count still has to be 1.
        widget->reloadImages();
        QCOMPARE(boxes.errorCount(), 1);
        QVERIFY(!guard.released());
    }

    void swapTimeIsNeverABusyLoop_data()
    {
        // A null string means that the attribute is left out. Missing and unreadable values fall
        // back to 2000 ms, while a readable 0 is raised to the minimum of 500 ms.
        QTest::addColumn<QString>("swapTime");
        QTest::addColumn<int>("interval");
        QTest::newRow("missing") << QString() << 2000;
        QTest::newRow("unreadable") << QStringLiteral("fast") << 2000;
        QTest::newRow("zero") << QStringLiteral("0") << 500;
        QTest::newRow("normal") << QStringLiteral("3000") << 3000;
    }

    void swapTimeIsNeverABusyLoop()
    {
        QFETCH(QString, swapTime);
        QFETCH(int, interval);
        ResultScreenTestDesktop desktop;
        auto* widget = static_cast<RMdiImage*>(desktop.add(16, QRect(20, 20, 200, 120)));
        QDomDocument doc;
        QDomElement setup = doc.createElement(QStringLiteral("setup"));
        if (!swapTime.isNull())
            setup.setAttribute(QStringLiteral("swapTime"), swapTime);
        // Two paths are needed, as with a single one the timer stops. The files need not exist,
        // because an invalid image takes its turn too.
        for (const char* path : {"/nonexistent/a.png", "/nonexistent/b.png"}) {
            QDomElement image = doc.createElement(QStringLiteral("image"));
            image.setAttribute(QStringLiteral("src"), QLatin1String(path));
            setup.appendChild(image);
        }
        widget->loadSetup(setup);
        QCOMPARE(widget->swapTimer()->interval(), interval);
        QVERIFY(widget->swapTimer()->isActive());
    }

    void imageDialogAddsPaths()
    {
        QTemporaryDir dir;
        const QString red = writePicture(dir.filePath(QStringLiteral("red.png")), Qt::red);
        ResultScreenTestDesktop desktop;
        auto* widget = static_cast<RMdiImage*>(desktop.add(16, QRect(20, 20, 200, 120)));
        QString caption;
        // Stands in for the file dialog: it picks the red picture and reports acceptance without
        // showing anything. It uses local variables by reference, so it must not stay installed
        // after this test.
        const PathSaver::FileDialogRunner previous = PathSaver::setFileDialogRunner([&](QFileDialog& dialog) {
            caption = dialog.windowTitle();
            dialog.selectFile(red);
            return int(QDialog::Accepted);
        });
        ModalAnswerer answerer({[](QWidget* dialog) {
            // The handler may be called before the dialog is on screen, so it waits before
            // clicking.
            QTRY_VERIFY(dialog->isVisible());
            for (QPushButton* b : dialog->findChildren<QPushButton*>())
                if (b->text() == QLatin1String("Add images"))
                    b->click();
            // Closed by its window: the list still applies.
            static_cast<QDialog*>(dialog)->reject();
        }});
        widget->configureWidget();
        // Restored before the checks, since a failing QCOMPARE returns from the test at once.
        PathSaver::setFileDialogRunner(previous);
        QCOMPARE(caption, QStringLiteral("Select images"));
        QCOMPARE(widget->getImagePaths(), QStringList{red});
        QVERIFY(!widget->pictureLabel()->pixmap().isNull());
        // Every step of this chain gives a null element if the one before it is null, so polling
        // works even before the file holds the image.
        QTRY_VERIFY(!desktopFileWidgets(desktop.mdi->getFileName())
                         .value(0)
                         .firstChildElement(QStringLiteral("setup"))
                         .firstChildElement(QStringLiteral("image"))
                         .isNull());
    }

    void obdViewListsAnsweringTopPriorityChannels()
    {
        CanModule::install();
        // The first two channels belong in the view. "silent" has the same priority as "rpm" but
        // status -1, and "off" has a good status but priority 0, so each of them fails just one
        // condition.
        udsChannel(QStringLiteral("rpm"), 12, 0);
        udsChannel(QStringLiteral("speed"), 11, 0);
        udsChannel(QStringLiteral("silent"), 12, -1);
        udsChannel(QStringLiteral("off"), 0, 0);
        ResultScreenTestDesktop desktop;
        auto* widget = static_cast<RMdiOBDView*>(desktop.add(17, QRect(20, 20, 300, 120)));
        QCOMPARE(widget->minimumSize(), QSize(220, 50));
        QTableView* view = widget->tableView();
        QTRY_COMPARE(view->model()->rowCount(), 2);
        QStringList names;
        // Rows are read through the view's own model, so the names are those that passed the
        // filter, in the order shown.
        for (int r = 0; r < view->model()->rowCount(); ++r)
            names.append(view->model()->index(r, UDSChannelModel::NameColumn).data().toString());
        QCOMPARE(names, (QStringList{QStringLiteral("rpm"), QStringLiteral("speed")}));
        for (int c = 0; c < UDSChannelModel::ColumnCount; ++c)
            QCOMPARE(view->isColumnHidden(c), c != UDSChannelModel::NameColumn && c != UDSChannelModel::ValueColumn);

        // A click selects nothing; a right click opens copy and close only.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(10, 5));
        // The click goes to the viewport, because that is the widget in which a table view
        // receives its mouse events.
        QVERIFY(!view->selectionModel()->hasSelection());
        PopupMenuReader reader;
        widget->slot_standardMdiContextMenu(QPoint(10, 10));
        QCOMPARE(reader.entries,
                 (QStringList{QStringLiteral("|"), QStringLiteral("|"), QStringLiteral("Copy widget"),
                              QStringLiteral("|"), QStringLiteral("Close widget")}));
    }

private:
    // Created in initTestCase and kept until the test object is destroyed, so all tests work in
    // the same temporary home.
    std::unique_ptr<TestUtil::TemporaryHome> home;
};

// The .moc file is included below because a class with Q_OBJECT is defined in this source file and
// not in a header.
VARNIX_TEST_MAIN(TestRMdiCommand)
#include "tst_rmdicommand.moc"
