#pragma once
// Shared helpers for the QtTest suites.

#include <QElapsedTimer>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>
#include <utility>

class QProcess;
class QWidget;

namespace TestUtil {

// Delivers the events posted so far, deferred deletes included, and what those
// post in turn (a few rounds): the queued work a test then checks, with no wait.
void flushEvents();

// How a test of cost asserts, the rule of every suite here:
// - that a step does not repeat work or do unbounded work is asserted on counts
//   the code under test keeps (decodes, layouts, rows or bytes read, lookups),
//   which do not depend on the machine;
// - a clock (wall or CPU) only ends a hang: pass at least 20 times the worst
//   time the step took alone on two cores; the bound is never under 10 s;
// - where no count can be had, the cost is the total CPU of a child process
//   (every thread, `ChildRun_t::cpuMs`) against a bound the fault it guards
//   clearly passes, the margin said where the bound is set.
// The bound a hang guard waits: `ms`, at least 10 s, and many times that in a
// sanitized build, whose instrumented code runs far slower.
constexpr qint64 hangBoundMs(qint64 ms)
{
    if (ms < 10000)
        ms = 10000;
#if defined(__SANITIZE_ADDRESS__)
    return ms * 20;
#else
    return ms;
#endif
}

// A wait for something that comes at once: `ms`, but never shorter than a hang
// guard's least (10 s, more under the sanitizers); a longer one as it is.
constexpr qint64 waitBoundMs(qint64 ms)
{
    return ms > hangBoundMs(0) ? ms : hangBoundMs(0);
}

// Times a burst of changes meant to come closer together than a delay (a save
// or an announcement that waits for the changes to stop). A machine that
// stalled past the delay between two of them let it run out in between, and
// what the test checks after the burst would say nothing about the code:
// VARNIX_SKIP_IF_STALLED leaves the check out then.
class BurstClock
{
public:
    explicit BurstClock(qint64 delayMs);
    // Called right after each change of the burst.
    void changed();
    // Whether some gap between two changes came near the delay (a coarse timer
    // may fire 5 % early).
    bool stalled() const;
    qint64 sinceLastChange() const;

private:
    QElapsedTimer m_clock;
    qint64 m_delayMs;
    qint64 m_lastMs = -1;
    qint64 m_widestGapMs = 0;
};

// Runs the test function `function` of this suite in a child process of the
// same program with the environment variable `variable` set to `value`, and
// returns its output (standard output and error); what went wrong, with the
// end of that output, when it did not finish within `timeoutMs` or did not
// end with exit code 0.
QString runChildFunction(const char* variable, const QString& value, const QString& function, int timeoutMs = 120000);
// Starts that child without waiting for it (its channels as `child` has them set).
void startChildFunction(QProcess& child, const char* variable, const QString& value, const QString& function);

// What a child run under limits ended with.
struct ChildRun_t
{
    QString output;             // standard output and error
    bool finished = false;      // ended by itself within the time given
    bool exitedCleanly = false; // exit code 0, no signal
    int exitCode = -1;
    qint64 cpuMs = -1; // user and system CPU of all its threads
    // Empty when it finished cleanly, else what went wrong with the end of its output.
    QString failure() const;
};
// Limits a child runs under: its address space (RLIMIT_AS, 0: none) and its
// CPU seconds (RLIMIT_CPU, 0: none; past it the kernel ends it). Under
// AddressSanitizer the address space is not limited (the sanitizer's shadow
// needs terabytes of it) and the CPU seconds grow as hangBoundMs does.
struct ChildLimits_t
{
    qint64 addressSpaceBytes = 0;
    int cpuSeconds = 0;
};
// Runs `function` of this suite in a child as runChildFunction does, under
// `limits`, and tells how it ended and what CPU it used. Children are waited
// for one at a time on this thread, as the CPU is read from the children's
// total (RUSAGE_CHILDREN) before and after.
ChildRun_t runLimitedChild(const char* variable, const QString& value, const QString& function,
                           const ChildLimits_t& limits, int timeoutMs = 120000);

// The CPU time all threads of this process have used, the thread pool's and
// the painter's workers included.
qint64 processCpuMs();

// True under CI=true: there a tool a test needs must be installed.
bool missingToolFails();

// A file of the source tree by its path from the tree's root: under
// VARNIX_SOURCE_DIR, else the tree this program was configured from (its
// build folder's CMakeCache.txt); empty when neither has it.
QString sourceFile(const QString& relativePath);

// The CPU time the calling thread has used: a bound on a step's own work
// holds whatever else the machine runs.
qint64 threadCpuMs();

// A "kB" field of /proc/self/status ("VmRSS", "VmHWM"); -1 when unreadable.
qint64 procStatusKb(const char* field);

// The growth of the process's peak resident memory over a step: the peak is
// reset (/proc/self/clear_refs) when the object is made, and `growthKb` is the
// peak since then less the resident memory at that moment; -1 when the kernel
// does not tell.
class PeakMemory
{
public:
    PeakMemory();
    qint64 growthKb() const;

private:
    qint64 m_startKb = -1;
};

// The SHA-256 of a file's bytes; empty when it cannot be read.
QByteArray fileHash(const QString& path);

// NaN equals NaN, infinities compare exactly, finite values within a relative
// (or, near zero, absolute) tolerance.
bool fuzzyEqual(double a, double b, double relTol = 1e-9, double absTol = 1e-12);
bool fuzzyEqual(const QList<double>& a, const QList<double>& b, double relTol = 1e-9, double absTol = 1e-12,
                QString* why = nullptr);
bool fuzzyEqual(const QList<QPointF>& a, const QList<QPointF>& b, double relTol = 1e-9, double absTol = 1e-12,
                QString* why = nullptr);

// Whether every label, read back in the C locale, equals its value within half
// a unit of its last digit ("2.5" stands for 2.45 to 2.55, "1.20e+03" for 1195
// to 1205); `why` names the first that does not.
bool labelsNameValues(const QStringList& labels, const QList<double>& values, QString* why = nullptr);

// The widget shown and grabbed as a user sees it, its plots replotted first,
// then hidden; with VARNIX_SCREENSHOT_DIR set, saved there as <name>.png. Null when
// it was not exposed or could not be saved.
QImage shoot(QWidget* widget, const QString& name);
// Distinct colours of every third pixel in both directions: a blank picture has one.
int sampledColours(const QImage& image);

// Points HOME at a fresh temporary folder for as long as the object lives, so
// ".varnix" of a test never touches the real home.
class TemporaryHome
{
public:
    TemporaryHome();
    ~TemporaryHome();
    QString path() const { return m_dir.path(); }
    bool isValid() const { return m_dir.isValid(); }

private:
    QTemporaryDir m_dir;
    QByteArray m_oldHome;
    bool m_hadHome = false;
};

// The field of the form row labelled `label` in the QFormLayout of `widget`
// (the widget's own layout or one below it); null when there is none.
QWidget* formField(const QWidget* widget, const QString& label);

// The folder the suites write their pictures to: $VARNIX_SCREENSHOT_DIR when
// set (made when missing), else a temporary folder that lives as long as the
// process. Empty when neither can be made.
QString screenshotDir();

// Grabs each widget (a menu is grabbed itself, not through its parent) and
// writes the pictures, placed as on the screen, to <screenshotDir()>/<name>.png.
// Returns what went wrong, empty when nothing: a null picture, one not of its
// widget's size, or a failed write.
QString saveScreenshot(const QString& name, const QList<QWidget*>& widgets);

// Calls `handler` once with the popup (a menu) that is open the next time the
// event loop runs a check, e.g. inside the QMenu::exec of a context menu.
void whenPopupOpens(std::function<void(QWidget* popup)> handler);

// One XML document (given without a declaration, with characters of Latin-1
// beyond ASCII only) in every encoding a reader takes, as (row name, bytes):
// UTF-8, UTF-16LE/BE and UTF-32LE/BE, each with and without a byte-order mark
// and with and without a declaration naming it (for UTF-16 and UTF-32 with or
// without the byte order), and ISO-8859-1 declared. The first is plain UTF-8.
QList<std::pair<QByteArray, QByteArray>> xmlEncodings(const QString& document);
// A document (`before` and `after` without a declaration, ASCII only) with
// bytes between them that are not valid in its encoding, as (row name, bytes):
// a Latin-1 byte or an encoded surrogate in UTF-8 (undeclared and declared), a
// UTF-8 character cut at the end, lone surrogates in UTF-16LE/BE, an odd
// UTF-16 length, a code point above U+10FFFF, a surrogate and a cut unit in
// UTF-32, a Shift_JIS lead byte without its second, and a "ü" after a
// byte-order mark that the declaration contradicts (another encoding, or
// another byte order of UTF-16 and UTF-32), and a "ü" after two marks of UTF-8,
// UTF-16 or UTF-32 (declared and undeclared).
QList<std::pair<QByteArray, QByteArray>> xmlInvalidBytes(const QString& before, const QString& after);
// The document declared in an encoding no decoder knows, in UTF-8 bytes.
QByteArray xmlInUnknownEncoding(const QString& document);
// The name that encoding is declared with.
inline constexpr const char* unknownXmlEncoding = "x-no-such-encoding";

// FIFOs made in place of files a reader must refuse. A reader that opened one
// anyway would wait for a writer for good: after `timeoutMs` the guard opens each
// FIFO for writing and closes it again, so the reader gets an end of file and the
// test fails (`released()`) instead of hanging.
class FifoGuard
{
public:
    explicit FifoGuard(int timeoutMs = 10000);
    ~FifoGuard();
    FifoGuard(const FifoGuard&) = delete;
    FifoGuard& operator=(const FifoGuard&) = delete;
    // Makes a FIFO at `path` (its folder must exist); false when it cannot.
    bool make(const QString& path);
    // Whether some reader was blocked on one of the FIFOs and had to be released.
    bool released() const;

private:
    struct State;
    std::unique_ptr<State> state;
};

} // namespace TestUtil

// QVERIFY of TestUtil::saveScreenshot(name, {widgets...}).
#define VARNIX_VERIFY_SCREENSHOT(name, ...)                                                                            \
    do {                                                                                                               \
        const QString shotError_ = TestUtil::saveScreenshot((name), {__VA_ARGS__});                                    \
        QVERIFY2(shotError_.isEmpty(), qPrintable(shotError_));                                                        \
    } while (false)

// Where an outside tool a test needs (socat, python3 with h5py, pymodbus or
// aiosmtpd, openssl, poppler-utils, h5repack) is missing: the test is skipped,
// but under CI=true it fails, so a package that did not install cannot pass unseen.
#define VARNIX_MISSING_TOOL(message)                                                                                   \
    do {                                                                                                               \
        if (TestUtil::missingToolFails())                                                                              \
            QFAIL(message);                                                                                            \
        QSKIP(message);                                                                                                \
    } while (false)

// A "not yet" check of a delay: it holds only while the delay since `clock`
// started has not run out. On a machine that stalled past it, the check would
// say nothing about the code, so it is left out rather than failing.
#define VARNIX_COMPARE_BEFORE(clock, delayMs, actual, expected)                                                        \
    do {                                                                                                               \
        const auto actual_ = (actual);                                                                                 \
        if ((clock).elapsed() < (delayMs))                                                                             \
            QCOMPARE(actual_, (expected));                                                                             \
    } while (false)

// Skips the rest of a test whose burst of changes (a TestUtil::BurstClock) was
// stretched past its delay by a stalled machine.
#define VARNIX_SKIP_IF_STALLED(burst)                                                                                  \
    do {                                                                                                               \
        if ((burst).stalled())                                                                                         \
            QSKIP("the machine stalled past the delay between two changes of the burst");                              \
    } while (false)

// Every QTRY wait, with a timeout given or QtTest's 5 s, waits at least as
// long as a hang guard: what it waits for comes at once on a quiet machine, and
// a busy one must not fail a wait that would have ended. QtTest's own form,
// but for the floor (a wait that ends between the timeout and twice it still
// fails, saying the timeout was too short).
// clang-format off
#undef QTRY_IMPL
#define QTRY_IMPL(expr, timeout)                                                                                       \
    const int qt_test_step = (timeout) < 350 ? (timeout) / 7 + 1 : 50;                                                 \
    const int qt_test_timeoutValue = int(TestUtil::waitBoundMs(timeout));                                              \
    { QTRY_LOOP_IMPL(expr, qt_test_timeoutValue, qt_test_step) }                                                       \
    QTRY_TIMEOUT_DEBUG_IMPL(expr, qt_test_timeoutValue, qt_test_step)
// clang-format on

// QCOMPARE for doubles and lists that treats NaN == NaN and allows a tolerance.
#define VARNIX_FUZZY_COMPARE(actual, expected, relTol)                                                                 \
    do {                                                                                                               \
        QString why_;                                                                                                  \
        if (!TestUtil::fuzzyEqual((actual), (expected), (relTol), 1e-12, &why_))                                       \
            QFAIL(qPrintable(QStringLiteral("Compared values differ: ") + why_));                                      \
    } while (false)

#define VARNIX_FUZZY_COMPARE_D(actual, expected, relTol)                                                               \
    do {                                                                                                               \
        const double a_ = (actual), e_ = (expected);                                                                   \
        if (!TestUtil::fuzzyEqual(a_, e_, (relTol)))                                                                   \
            QFAIL(qPrintable(QStringLiteral("Compared doubles differ: actual %1, expected %2")                         \
                                 .arg(a_, 0, 'g', 17)                                                                  \
                                 .arg(e_, 0, 'g', 17)));                                                               \
    } while (false)
