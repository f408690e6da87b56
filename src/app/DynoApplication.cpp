/*
 * Brings the process up in a fixed order: font loading on a worker thread, the settings store, the
 * log, then the command-line modes. Messages issued while the store is built are buffered by a
 * temporary handler and replayed once the log is open. A missing data folder or a bad option ends
 * the process from within the constructor, while a log that cannot be opened is only reported. The
 * single-instance check is a separate call that uses the shared memory object prepared here, and
 * the event filter runs on its own from then on.
 */
#include "app/DynoApplication.h"

#include "app/DebugLog.h"
#include "app/MySettings.h"
#include "lib/Tools.h"
#include "lib/ui/AppColors.h"
#include "lib/ui/AppFonts.h"
#include "lib/ui/BandedPaintStyle.h"

#include <QCommandLineParser>
#include <QDateTime>
#include <QDebug>
#include <QFont>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QNetworkAccessManager>
#include <QSharedMemory>
#include <QStyleFactory>
#include <QtConcurrent/QtConcurrentRun>

#include <cstdio>
#include <cstdlib>

DynoApplication* dynoApplication = nullptr;
QNetworkAccessManager* networkAccessManager = nullptr;
bool DynoApplication::devMode = false;
bool DynoApplication::testMode = false;
bool DynoApplication::noFanMode = false;
bool DynoApplication::midiPlayerMode = false;

namespace {

// Only type and text are kept; the message context is passed on at once and not stored.
struct EarlyMessage_t
{
    QtMsgType type;
    QString text;
};

// Messages from before the log opened (the settings store's own); they still reach
// standard error at once and the log once it is open.
QList<EarlyMessage_t>& earlyMessages()
{
    static QList<EarlyMessage_t> messages;
    return messages;
}
QtMessageHandler earlyPreviousHandler = nullptr;

void earlyMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    earlyMessages().append({type, text});
    if (earlyPreviousHandler)
        earlyPreviousHandler(type, context, text);
}

// Goes past Qt's logging on purpose: logMessageHandler() writes to the file and standard output,
// not to standard error.
void tellOnStandardError(const QString& text)
{
    const QByteArray bytes = (text + '\n').toLocal8Bit();
    std::fputs(bytes.constData(), stderr);
    std::fflush(stderr);
}

} // namespace

bool DynoApplication::parseCommandLine(const QStringList& arguments, Options* options, QString* errorText)
{
    QCommandLineParser parser;
    const QCommandLineOption dev(QStringLiteral("dev"), QStringLiteral("developer mode"));
    const QCommandLineOption test(QStringLiteral("test"), QStringLiteral("test mode"));
    const QCommandLineOption noFan(QStringLiteral("nofan"), QStringLiteral("fan disabled"));
    const QCommandLineOption midi(QStringLiteral("midi"), QStringLiteral("midi player enabled"));
    parser.addOption(dev);
    parser.addOption(test);
    parser.addOption(noFan);
    parser.addOption(midi);
    // parse() reports an unknown option to the caller, where QCommandLineParser::process() would
    // end the program itself. On failure `options` stays untouched.
    if (!parser.parse(arguments)) {
        if (errorText)
            *errorText = parser.errorText();
        return false;
    }
    if (options) {
        options->test = parser.isSet(test);
        options->dev = parser.isSet(dev);
        options->noFan = parser.isSet(noFan);
        options->midi = parser.isSet(midi);
    }
    return true;
}

void DynoApplication::applyOptions(const Options& options)
{
    testMode = options.test;
    // Set before the messages below, so that DebugLog::write() already echoes them to standard
    // output in developer mode.
    devMode = options.dev;
    noFanMode = options.noFan;
    midiPlayerMode = options.midi;

    if (devMode)
        qDebug() << "Developer mode enabled. Debug printed to out in release build";
    if (testMode)
        qDebug() << "Test mode enabled. Auto firmware update + auto test";
    if (noFanMode)
        qDebug() << "Fan control disabled";
}

DynoApplication::DynoApplication(int& argc, char** argv, const QString& instanceKey)
    : QApplication(argc, argv)
{
    // Filling the font database (every installed font described through the
    // system's font configuration) is the longest step of a start; it runs beside
    // the settings, channel setups and tables, and the first text measured waits
    // for it under the database's own lock.
    fontDatabaseFill = QtConcurrent::run([] { QFontDatabase::families(); });
    dynoApplication = this;
    networkAccessManager = new QNetworkAccessManager(this);
    // A filter on the application object sees the events of all objects in the main thread, which
    // is how eventFilter() gets the keys of every window.
    installEventFilter(this);

    // The store creates ".varnix/log" and must outlive the log.
    earlyMessages().clear();
    earlyPreviousHandler = qInstallMessageHandler(earlyMessageHandler);
    // The first instance() call builds the store, so it has to stand between the two handler
    // changes for its messages to be caught.
    const QString startupError = MySettings::instance().startupError();
    qInstallMessageHandler(earlyPreviousHandler);
    if (!startupError.isEmpty()) {
        // Without its data folder the program can keep nothing: say why and end.
        const QString text = tr("The program cannot start: %1").arg(startupError);
        tellOnStandardError(applicationName() + QStringLiteral(": ") + text);
        showError(text);
        // std::exit() does not unwind the stack, so the destructor and its wait are skipped; the
        // worker must be finished before static objects are destroyed.
        fontDatabaseFill.waitForFinished();
        std::exit(1);
    }

    const QString logPath = DebugLog::dayFilePath();
    const bool logOpen = DebugLog::open(logPath);
    // Installed even if the open failed: write() then drops the file part, and the developer-mode
    // echo still works.
    qInstallMessageHandler(logMessageHandler);
    qDebug() << "Debug log start" << QDateTime::currentDateTime().toString("yy-MM-dd hh:mm:ss");
    // Written directly rather than through qDebug(), as they were already passed to the previous
    // handler. They carry the time of this replay, not of their origin.
    for (const EarlyMessage_t& message : std::as_const(earlyMessages()))
        DebugLog::write(message.type, message.text);
    earlyMessages().clear();
    if (!logOpen) {
        const QString text = tr("The log file %1 cannot be opened; this session is not logged.").arg(logPath);
        tellOnStandardError(applicationName() + QStringLiteral(": ") + text);
        showError(text);
    }

    // Only prepares the object; no segment is attached or created until checkSingleInstance().
    singleInstanceMemory = new QSharedMemory(instanceKey, this);

    Options options;
    QString errorText;
    if (!parseCommandLine(arguments(), &options, &errorText)) {
        const QByteArray text = (applicationName() + QStringLiteral(": ") + errorText + '\n').toLocal8Bit();
        std::fputs(text.constData(), stderr);
        std::fflush(stderr);
        // The same wait as above, again because std::exit() skips the destructor.
        fontDatabaseFill.waitForFinished();
        std::exit(1);
    }
    applyOptions(options);
}

void DynoApplication::applyLookAndFeel()
{
    // The platform's style, with tall tab panes and scroll bars drawn in bands.
    QApplication::setStyle(new BandedPaintStyle(QStyleFactory::create(QApplication::style()->name())));
    AppColors::init(
        MySettings::instance().value(QStringLiteral("UserSetting/checkBox_settings_darkMode"), false).toBool());
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(10);
    QApplication::setFont(font);
    AppFonts::init();
}

DynoApplication::~DynoApplication()
{
    // The worker uses the font database, so it must end before QApplication is torn down.
    fontDatabaseFill.waitForFinished();
    if (singleInstanceMemory && singleInstanceMemory->isAttached())
        singleInstanceMemory->detach();
    // The manager is a child and is deleted later, in the base destructor; clearing the pointers
    // first lets late code see null instead of a dying object.
    networkAccessManager = nullptr;
    dynoApplication = nullptr;
}

// Tells a live instance from a stale segment by attaching twice. With a running instance the first
// detach leaves its attachment in place, so the second attach succeeds. After a crash the first
// detach is the last one, the segment goes away, the second attach fails and create() makes a new
// one.
DynoApplication::InstanceCheck DynoApplication::checkSingleInstance()
{
    m_singleInstanceError.clear();
    if (singleInstanceMemory->isAttached())
        return InstanceCheck::OnlyInstance; // ours from an earlier check

    // A segment left by a crashed instance goes away with its last detach.
    if (singleInstanceMemory->attach(QSharedMemory::ReadOnly))
        singleInstanceMemory->detach();

    if (singleInstanceMemory->attach(QSharedMemory::ReadOnly)) {
        singleInstanceMemory->detach();
        qDebug() << "Other instance of app is running";
        return InstanceCheck::OtherInstanceRunning;
    }

    // One byte is enough, since only the segment's existence counts. This process stays attached
    // until the destructor, which keeps the segment alive for others to find.
    if (singleInstanceMemory->create(1, QSharedMemory::ReadWrite))
        return InstanceCheck::OnlyInstance;

    if (singleInstanceMemory->error() == QSharedMemory::AlreadyExists) {
        // Another instance created it between our attach and create.
        qDebug() << "Other instance of app is running";
        return InstanceCheck::OtherInstanceRunning;
    }
    m_singleInstanceError = singleInstanceMemory->errorString();
    qDebug() << "Failed to create shared memory for only one instance." << m_singleInstanceError;
    return InstanceCheck::Failed;
}

bool DynoApplication::isOnlyInstance()
{
    // A Failed check also gives false here; callers that must tell it from a second instance use
    // checkSingleInstance().
    return checkSingleInstance() == InstanceCheck::OnlyInstance;
}

bool DynoApplication::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        auto* keyEvent = static_cast<QKeyEvent*>(event);
        const quint64 timestamp = keyEvent->timestamp();
        // Key and modifiers occupy different bits, so one int holds both: Ctrl+S is 0x53 |
        // 0x04000000 = 0x04000053.
        const int combination = keyEvent->key() | int(keyEvent->modifiers());
        // The same event reaches the filter once per receiver while it propagates.
        if (timestamp != lastKeyTimestamp || combination != lastKeyCombination) {
            // The event belongs to the sender and is valid only during the emit, so receivers must
            // be connected directly and not keep the pointer.
            if (event->type() == QEvent::KeyPress)
                emit signal_globalKeyPress(keyEvent);
            else
                emit signal_globalKeyRelease(keyEvent);
            lastKeyTimestamp = timestamp;
            lastKeyCombination = combination;
        }
    }
    // The base filter does not consume the event, so the keys still reach their widgets after
    // being published.
    return QApplication::eventFilter(watched, event);
}
