#pragma once
// The program's QApplication: opens the day's debug log, guards against a second
// instance and re-publishes every key press and release of every window.

#include <QApplication>
#include <QFuture>
#include <QString>
#include <QStringList>

class QKeyEvent;
class QNetworkAccessManager;
class QSharedMemory;

class DynoApplication : public QApplication
{
    Q_OBJECT

public:
    static constexpr const char* defaultInstanceKey = "ULAJUZ-PeugnbKcqqofXguWwkxQhnWqflxisx";

    // Command-line words, each given with two dashes (--dev, --test, --nofan, --midi).
    struct Options
    {
        bool dev = false;
        bool test = false;
        bool noFan = false;
        bool midi = false;
    };
    // Parses the arguments (argv[0] first). False with errorText set on an unknown option.
    static bool parseCommandLine(const QStringList& arguments, Options* options, QString* errorText);
    // Sets the mode flags from `options` and logs the modes that are on.
    static void applyOptions(const Options& options);
    // The program's colours (dark mode as stored), default font and named fonts;
    // once the application object and the settings store exist.
    static void applyLookAndFeel();

    // The constructor ends the process with status 1 on an unknown option.
    // `instanceKey` lets tests use a segment of their own.
    DynoApplication(int& argc, char** argv, const QString& instanceKey = QString::fromLatin1(defaultInstanceKey));
    ~DynoApplication() override;

    enum class InstanceCheck {
        OnlyInstance,
        OtherInstanceRunning,
        Failed
    };
    // Attaches the single-instance segment (releasing a stale one first).
    // On Failed, singleInstanceError() holds the reason; that is not a second instance.
    InstanceCheck checkSingleInstance();
    // True only for InstanceCheck::OnlyInstance.
    bool isOnlyInstance();
    QString singleInstanceError() const { return m_singleInstanceError; }

    bool eventFilter(QObject* watched, QEvent* event) override;

    static bool devMode;
    static bool testMode;
    static bool noFanMode;
    static bool midiPlayerMode;

signals:
    void signal_globalKeyPress(QKeyEvent* event);
    void signal_globalKeyRelease(QKeyEvent* event);

private:
    QSharedMemory* singleInstanceMemory = nullptr;
    quint64 lastKeyTimestamp = 0;
    int lastKeyCombination = 0x01FFFFFF;
    QString m_singleInstanceError;
    QFuture<void> fontDatabaseFill;
};

// The application object; null before it exists and after it is gone.
extern DynoApplication* dynoApplication;
// Shared by the online services; a child of the application.
extern QNetworkAccessManager* networkAccessManager;
