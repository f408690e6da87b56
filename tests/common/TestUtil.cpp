/*
 * Supplies what the suites share: child runs of the test program, time and memory readings,
 * tolerant comparisons, widget pictures, XML test data and a guard for FIFO readers. A child run
 * goes through startChildFunction(), which passes a value in the environment; the callers then
 * wait, kill on timeout and collect the output. Pictures that are saved go to the folder
 * screenshotDir() picks. Many helpers report trouble by value, as -1, an empty result or a text
 * with the reason, so callers have to look at what they get.
 */
#include "TestUtil.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QIODevice>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPixmap>
#include <QProcess>
#include <QSet>
#include <QStringEncoder>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <qcustomplot.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace TestUtil {

void flushEvents()
{
    // Handling an event may post another or schedule a deletion, so one pass can leave work
    // behind; three rounds cover short chains, not endless ones.
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::sendPostedEvents();
        // Deferred deletions are asked for by type, because processEvents() alone may leave them
        // waiting for an outer event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// The child is this same program with the function name as its first argument. The suite name
// reaches it through the copied environment, which main() has set.
void startChildFunction(QProcess& child, const char* variable, const QString& value, const QString& function)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QLatin1String(variable), value);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {function});
}

// Output and failure texts come back in the same string, so a caller tells them apart by content.
// A failure text keeps the last 4000 characters, where the cause of a crash tends to stand.
QString runChildFunction(const char* variable, const QString& value, const QString& function, int timeoutMs)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    startChildFunction(child, variable, value, function);
    if (!child.waitForFinished(timeoutMs)) {
        child.kill();
        child.waitForFinished();
        return QStringLiteral("child did not finish");
    }
    const QString out = QString::fromUtf8(child.readAll());
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return QStringLiteral("child failed (exit %1, status %2):\n%3")
            .arg(child.exitCode())
            .arg(int(child.exitStatus()))
            .arg(out.right(4000));
    return out;
}

BurstClock::BurstClock(qint64 delayMs)
    : m_delayMs(delayMs)
{
    m_clock.start();
}

// Measures from one change to the next. The first change has no predecessor and adds no gap.
void BurstClock::changed()
{
    const qint64 now = m_clock.elapsed();
    if (m_lastMs >= 0)
        m_widestGapMs = std::max(m_widestGapMs, now - m_lastMs);
    m_lastMs = now;
}

bool BurstClock::stalled() const
{
    // True once the widest gap reaches 95 % of the delay, in whole numbers: for a delay of 100 ms,
    // a gap of 95 gives 1900 >= 1900 and counts, 94 gives 1880 and does not.
    return m_widestGapMs * 20 >= m_delayMs * 19;
}

// Returns -1 as long as nothing has changed, which keeps that case apart from a change just now
// (0).
qint64 BurstClock::sinceLastChange() const
{
    return m_lastMs < 0 ? -1 : m_clock.elapsed() - m_lastMs;
}

// An empty string means success. The timeout is tested first, since a killed child has also not
// exited cleanly and would otherwise be reported as a plain failure.
QString ChildRun_t::failure() const
{
    if (!finished)
        return QStringLiteral("child did not finish:\n%1").arg(output.right(4000));
    if (!exitedCleanly)
        return QStringLiteral("child failed (exit %1):\n%2").arg(exitCode).arg(output.right(4000));
    return {};
}

namespace {

// The system counts a child here once it has ended and been waited for, so a running child adds
// nothing. Seconds and microseconds are summed apart: 1.7 s user and 0.6 s system give 1000 + 1300
// = 2300 ms.
qint64 childrenCpuMs()
{
    rusage usage{};
    if (getrusage(RUSAGE_CHILDREN, &usage) != 0)
        return -1;
    return (qint64(usage.ru_utime.tv_sec) + usage.ru_stime.tv_sec) * 1000
        + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
}

} // namespace

// Runs the function in a child under resource limits. The CPU time is the difference of two totals
// over all children, so another child reaped in between would be counted as well.
ChildRun_t runLimitedChild(const char* variable, const QString& value, const QString& function,
                           const ChildLimits_t& limits, int timeoutMs)
{
    ChildRun_t run;
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer reserves terabytes of address space for its shadow before
    // main: under an address-space limit the child could not start at all. Its
    // instrumented code takes as many times longer as a hang guard allows.
    const qint64 addressSpaceBytes = 0;
    // The division comes first and yields a whole factor: if the bound for 10000 were 30000, a
    // limit of 10 s would become 30 s. A limit of 0 stays 0 and so stays off.
    const qint64 cpuSeconds = qint64(limits.cpuSeconds) * (hangBoundMs(10000) / 10000);
#else
    const qint64 addressSpaceBytes = limits.addressSpaceBytes;
    const qint64 cpuSeconds = limits.cpuSeconds;
#endif
    // Set between fork and exec: only async-signal-safe calls.
    child.setChildProcessModifier([addressSpaceBytes, cpuSeconds] {
        // A child ended by a limit leaves no core file behind.
        const rlimit noCore{0, 0};
        // Limits set here survive the exec and bind the child alone, not the test process.
        setrlimit(RLIMIT_CORE, &noCore);
        if (addressSpaceBytes > 0) {
            const rlimit as{rlim_t(addressSpaceBytes), rlim_t(addressSpaceBytes)};
            setrlimit(RLIMIT_AS, &as);
        }
        if (cpuSeconds > 0) {
            // The soft limit raises SIGXCPU; a child that outlives that signal is killed at the
            // hard limit one second of CPU time later.
            const rlimit cpu{rlim_t(cpuSeconds), rlim_t(cpuSeconds) + 1};
            setrlimit(RLIMIT_CPU, &cpu);
        }
    });
    const qint64 cpuBefore = childrenCpuMs();
    startChildFunction(child, variable, value, function);
    run.finished = child.waitForFinished(timeoutMs);
    if (!run.finished) {
        // The second wait matters as much as the kill: it reaps the child, without which its CPU
        // time would be absent from the total read next.
        child.kill();
        child.waitForFinished();
    }
    const qint64 cpuAfter = childrenCpuMs();
    // If either reading failed, the difference would be meaningless, so cpuMs keeps its initial
    // value.
    if (cpuBefore >= 0 && cpuAfter >= 0)
        run.cpuMs = cpuAfter - cpuBefore;
    run.output = QString::fromUtf8(child.readAll());
    run.exitCode = child.exitCode();
    run.exitedCleanly = run.finished && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
    return run;
}

// Counts the CPU time of all threads together; threadCpuMs() counts the calling thread alone.
qint64 processCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Compares exactly: "1" or "TRUE" does not count.
bool missingToolFails()
{
    return qEnvironmentVariable("CI") == QLatin1String("true");
}

// Looks under the folder from the environment first, then under the source folder recorded in the
// CMake cache beside the program. The first root that holds the file wins; an empty string means
// none does.
QString sourceFile(const QString& relativePath)
{
    QStringList roots;
    const QString env = qEnvironmentVariable("VARNIX_SOURCE_DIR");
    if (!env.isEmpty())
        roots << env;
    QFile cache(QCoreApplication::applicationDirPath() + QStringLiteral("/CMakeCache.txt"));
    if (cache.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> lines = cache.readAll().split('\n');
        // The prefix is 30 characters long, so mid(30) leaves the path, and trimming drops a stray
        // line end.
        for (const QByteArray& line : lines)
            if (line.startsWith("CMAKE_HOME_DIRECTORY:INTERNAL="))
                roots << QString::fromUtf8(line.mid(30).trimmed());
    }
    for (const QString& root : std::as_const(roots)) {
        const QString path = root + QLatin1Char('/') + relativePath;
        if (QFile::exists(path))
            return path;
    }
    return {};
}

// An empty result means the file could not be opened; an empty file still gives a 32-byte hash.
QByteArray fileHash(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&f);
    return hash.result();
}

// Passes when either tolerance is met. The absolute one serves values near zero, where the
// relative one shrinks to nothing; with relTol 1e-3, 1000 and 1001 pass because 1 <= 1.001. Two
// NaNs count as equal.
bool fuzzyEqual(double a, double b, double relTol, double absTol)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    // Infinities must match in sign. Left to the formula below, an infinity and a finite number
    // would pass for a positive relTol, as the difference and the bound are both infinite.
    if (std::isinf(a) || std::isinf(b))
        return a == b;
    const double diff = std::fabs(a - b);
    if (diff <= absTol)
        return true;
    return diff <= relTol * std::max(std::fabs(a), std::fabs(b));
}

// Shows the widget, draws it and hides it again. A null image stands for a window that was not
// exposed in time, and also for a picture that was asked for on disk but could not be saved.
QImage shoot(QWidget* widget, const QString& name)
{
    widget->show();
    if (!QTest::qWaitForWindowExposed(widget))
        return QImage();
    QCoreApplication::processEvents();
    // The replot the first resize queued.
    QList<QCustomPlot*> plots = widget->findChildren<QCustomPlot*>();
    // findChildren() does not return the widget itself, so a plot passed in directly is added by
    // hand.
    if (auto* plot = qobject_cast<QCustomPlot*>(widget))
        plots.append(plot);
    for (QCustomPlot* plot : plots)
        plot->replot(QCustomPlot::rpImmediateRefresh);
    QImage image = widget->grab().toImage();
    widget->hide();
    // Tested here because screenshotDir() falls back to a temporary folder, and without the
    // variable nothing is to be written.
    if (!image.isNull() && !qEnvironmentVariableIsEmpty("VARNIX_SCREENSHOT_DIR")) {
        const QString folder = screenshotDir();
        if (folder.isEmpty() || !image.save(QDir(folder).filePath(name + QStringLiteral(".png"))))
            return QImage();
    }
    return image;
}

// Looks at every third pixel in both directions, so the result is a lower bound: details one or
// two pixels wide can be missed.
int sampledColours(const QImage& image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            colours.insert(image.pixel(x, y));
    return int(colours.size());
}

// Checks that each label is its value rounded to the digits the label shows. The tolerance is half
// a unit of the last digit: "1.5e3" has exponent 3 and one decimal, so half is 0.5 * 10^(3-1) = 50
// and values from 1450 to 1550 fit.
bool labelsNameValues(const QStringList& labels, const QList<double>& values, QString* why)
{
    const auto fail = [why](const QString& text) {
        if (why)
            *why = text;
        return false;
    };
    if (labels.size() != values.size())
        return fail(QStringLiteral("%1 labels for %2 values").arg(labels.size()).arg(values.size()));
    for (qsizetype i = 0; i < labels.size(); ++i) {
        const QString& label = labels.at(i);
        bool ok = false;
        const double read = QLocale::c().toDouble(label, &ok);
        if (!ok)
            return fail(QStringLiteral("label \"%1\" is no number").arg(label));
        const qsizetype e = label.indexOf(QLatin1Char('e'), 0, Qt::CaseInsensitive);
        const QString mantissa = e < 0 ? label : label.left(e);
        const int exponent = e < 0 ? 0 : label.mid(e + 1).toInt();
        const qsizetype point = mantissa.indexOf(QLatin1Char('.'));
        const int decimals = point < 0 ? 0 : int(mantissa.size() - point - 1);
        const double half = 0.5 * std::pow(10.0, exponent - decimals);
        const double value = values.at(i);
        // Written as a negated <= so that a NaN value fails too. The tiny extra terms absorb
        // binary rounding when a value lies right on the edge.
        if (!(std::fabs(read - value) <= half * (1 + 1e-9) + 1e-12 * std::fabs(value)))
            return fail(QStringLiteral("label \"%1\" for %2").arg(label).arg(value, 0, 'g', 17));
    }
    return true;
}

// Stops at the first pair that differs and names its index with 17 digits, enough to tell two
// unequal doubles apart. Two empty lists are equal.
bool fuzzyEqual(const QList<double>& a, const QList<double>& b, double relTol, double absTol, QString* why)
{
    if (a.size() != b.size()) {
        if (why)
            *why = QStringLiteral("size %1 != %2").arg(a.size()).arg(b.size());
        return false;
    }
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (!fuzzyEqual(a[i], b[i], relTol, absTol)) {
            if (why)
                *why = QStringLiteral("at %1: %2 != %3").arg(i).arg(a[i], 0, 'g', 17).arg(b[i], 0, 'g', 17);
            return false;
        }
    }
    return true;
}

// Compares x and y separately under the same tolerances, so a large x does not excuse an error in
// a small y.
bool fuzzyEqual(const QList<QPointF>& a, const QList<QPointF>& b, double relTol, double absTol, QString* why)
{
    if (a.size() != b.size()) {
        if (why)
            *why = QStringLiteral("size %1 != %2").arg(a.size()).arg(b.size());
        return false;
    }
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (!fuzzyEqual(a[i].x(), b[i].x(), relTol, absTol) || !fuzzyEqual(a[i].y(), b[i].y(), relTol, absTol)) {
            if (why)
                *why = QStringLiteral("at %1: (%2, %3) != (%4, %5)")
                           .arg(i)
                           .arg(a[i].x(), 0, 'g', 17)
                           .arg(a[i].y(), 0, 'g', 17)
                           .arg(b[i].x(), 0, 'g', 17)
                           .arg(b[i].y(), 0, 'g', 17);
            return false;
        }
    }
    return true;
}

TemporaryHome::TemporaryHome()
{
    // Kept apart from the value, since qgetenv() returns an empty array both for an unset and for
    // an empty variable, and the destructor has to restore the right one.
    m_hadHome = qEnvironmentVariableIsSet("HOME");
    m_oldHome = qgetenv("HOME");
    qputenv("HOME", m_dir.path().toLocal8Bit());
}

TemporaryHome::~TemporaryHome()
{
    if (m_hadHome)
        qputenv("HOME", m_oldHome);
    else
        qunsetenv("HOME");
}

qint64 threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Reads one line of the status file: for "VmRSS:   1234 kB" it cuts the name, trims and takes
// 1234. The colon in the prefix keeps a field from matching a longer name. Returns -1 if the file
// or the field is absent.
qint64 procStatusKb(const char* field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

PeakMemory::PeakMemory()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    // "5" resets the peak resident size to the current one.
    if (refs.open(QIODevice::WriteOnly) && refs.write("5") == 1) {
        // The write may still sit in the file's buffer; closing hands it to the kernel, so the
        // peak is reset before the starting size is read.
        refs.close();
        m_startKb = procStatusKb("VmRSS");
    }
}

// Growth is the peak since construction minus the size at that time, or -1 if either is unknown.
// It stops at 0, as the two figures are separate counters and may differ slightly.
qint64 PeakMemory::growthKb() const
{
    const qint64 peak = procStatusKb("VmHWM");
    if (m_startKb < 0 || peak < 0)
        return -1;
    return std::max<qint64>(0, peak - m_startKb);
}

QWidget* formField(const QWidget* widget, const QString& label)
{
    QList<QFormLayout*> forms = widget->findChildren<QFormLayout*>();
    // Put in front so that the widget's own row wins over a nested form with the same label.
    if (auto* own = qobject_cast<QFormLayout*>(widget->layout()))
        forms.prepend(own);
    for (const QFormLayout* form : std::as_const(forms)) {
        for (int row = 0; row < form->rowCount(); ++row) {
            const QLayoutItem* labelItem = form->itemAt(row, QFormLayout::LabelRole);
            const auto* text = labelItem ? qobject_cast<QLabel*>(labelItem->widget()) : nullptr;
            const QLayoutItem* field = form->itemAt(row, QFormLayout::FieldRole);
            // The text has to match in full, including a colon or a shortcut mark. A field that is
            // a layout rather than a widget gives null, just like a label not found.
            if (text && field && text->text() == label)
                return field->widget();
        }
    }
    return nullptr;
}

QString screenshotDir()
{
    const QString asked = qEnvironmentVariable("VARNIX_SCREENSHOT_DIR");
    if (!asked.isEmpty())
        return QDir().mkpath(asked) ? asked : QString();
    // Static, so all pictures of one process share the folder and it lasts until the process ends,
    // when it is removed with its content.
    static QTemporaryDir temporary;
    return temporary.isValid() ? temporary.path() : QString();
}

// Returns an empty string on success, else the reason. Several widgets are joined into one picture
// laid out as they stand on the screen.
QString saveScreenshot(const QString& name, const QList<QWidget*>& widgets)
{
    if (widgets.isEmpty())
        return QStringLiteral("no widget to picture for %1").arg(name);
    QList<QPixmap> pictures;
    QRect area;
    for (QWidget* widget : widgets) {
        const QPixmap picture = widget->grab();
        if (picture.isNull())
            return QStringLiteral("%1: the picture of %2 is null").arg(name, widget->metaObject()->className());
        // A picture on a high-density screen has more pixels than the widget has units, so the
        // size is compared after dividing by the pixel ratio.
        if (picture.deviceIndependentSize().toSize() != widget->size())
            return QStringLiteral("%1: the picture of %2 is %3x%4, the widget %5x%6")
                .arg(name, widget->metaObject()->className())
                .arg(picture.deviceIndependentSize().width())
                .arg(picture.deviceIndependentSize().height())
                .arg(widget->width())
                .arg(widget->height());
        pictures << picture;
        // Grows to the smallest rectangle around all widgets, in screen coordinates. One at
        // (100,100) of 200x100 and one at (150,180) of 100x50 give a 200x130 area, in which the
        // second is drawn at (50,80).
        area |= QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    }
    QPixmap picture = pictures.first();
    if (pictures.size() > 1) {
        const qreal ratio = pictures.first().devicePixelRatio();
        picture = QPixmap(area.size() * ratio);
        picture.setDevicePixelRatio(ratio);
        picture.fill(Qt::darkGray);
        QPainter painter(&picture);
        // Painted in list order, so where widgets overlap the later one covers the earlier; a
        // popup belongs after its window.
        for (int i = 0; i < widgets.size(); ++i)
            painter.drawPixmap(widgets.at(i)->mapToGlobal(QPoint(0, 0)) - area.topLeft(), pictures.at(i));
    }
    const QString folder = screenshotDir();
    if (folder.isEmpty())
        return QStringLiteral("no folder for the pictures");
    const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
    if (!picture.save(path))
        return QStringLiteral("cannot write %1").arg(path);
    return {};
}

// Returns at once; the handler runs later from the event loop, at most once. If no popup opens,
// the timer keeps polling for as long as the application object, its parent, lives.
void whenPopupOpens(std::function<void(QWidget* popup)> handler)
{
    auto* poll = new QTimer(qApp);
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, handler = std::move(handler)] {
        QWidget* popup = QApplication::activePopupWidget();
        if (!popup || !popup->isVisible())
            return;
        // Stopped before the handler runs, because a handler may spin the event loop. The deletion
        // is deferred since this code runs inside the timer's own signal.
        poll->stop();
        poll->deleteLater();
        handler(popup);
    });
    poll->start();
}

namespace {

QByteArray xmlDeclaration(const char* encoding)
{
    return QByteArray("<?xml version=\"1.0\" encoding=\"") + encoding + "\"?>\n";
}

} // namespace

// Gives the same document as pairs of a case name and bytes, across encodings, with and without a
// byte order mark and a declaration: 4 cases in UTF-8, 4 * 2 * 3 = 24 in the wide encodings and
// one in Latin-1, 29 in all.
QList<std::pair<QByteArray, QByteArray>> xmlEncodings(const QString& document)
{
    QList<std::pair<QByteArray, QByteArray>> cases;
    const auto add = [&](QStringConverter::Encoding encoding, const char* declared, bool bom) {
        // The declaration is joined to the text before encoding, so in a wide encoding it is wide
        // as well.
        const QString text = declared ? QString::fromLatin1(xmlDeclaration(declared)) + document : document;
        QStringEncoder encoder(encoding, bom ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
        const QByteArray name = QByteArray(QStringConverter::nameForEncoding(encoding)) + (bom ? ", mark" : ", no mark")
            + (declared ? QByteArray(", declared ") + declared : QByteArray(", undeclared"));
        cases.append({name, encoder(text)});
    };
    for (const bool bom : {false, true}) {
        add(QStringConverter::Utf8, nullptr, bom);
        add(QStringConverter::Utf8, "UTF-8", bom);
    }
    const struct
    {
        QStringConverter::Encoding encoding;
        const char* family;
    } wide[] = {{QStringConverter::Utf16LE, "UTF-16"},
                {QStringConverter::Utf16BE, "UTF-16"},
                {QStringConverter::Utf32LE, "UTF-32"},
                {QStringConverter::Utf32BE, "UTF-32"}};
    for (const auto& w : wide) {
        for (const bool bom : {false, true}) {
            // Three forms: undeclared, declared by the family name, which leaves the byte order
            // open, and declared by the name that includes the order.
            add(w.encoding, nullptr, bom);
            add(w.encoding, w.family, bom);
            add(w.encoding, QStringConverter::nameForEncoding(w.encoding), bom);
        }
    }
    // A document with characters beyond U+00FF would lose them here, so this case suits texts that
    // stay within Latin-1.
    QStringEncoder latin1(QStringConverter::Latin1);
    cases.append({"ISO-8859-1, declared", xmlDeclaration("ISO-8859-1") + QByteArray(latin1(document))});
    return cases;
}

// Builds named byte sequences that break their encoding or contradict their declaration. Where bad
// bytes go in the middle, they stand between the two texts, which should be valid themselves so
// that the named defect is the one met.
QList<std::pair<QByteArray, QByteArray>> xmlInvalidBytes(const QString& before, const QString& after)
{
    // The encoder writes no mark by default, so the cases that want one put U+FEFF into the text.
    const auto in = [](QStringConverter::Encoding encoding, const QString& text) {
        QStringEncoder encoder(encoding);
        return QByteArray(encoder(text));
    };
    const auto wide = [&](QStringConverter::Encoding encoding, const QByteArray& bad, bool mark) {
        return (mark ? in(encoding, QStringLiteral("\uFEFF")) : QByteArray()) + in(encoding, before) + bad
            + in(encoding, after);
    };
    const QByteArray utf8Before = before.toUtf8();
    const QByteArray utf8After = after.toUtf8();
    using C = QStringConverter;
    // Characters valid in both encodings between them: only the mark contradicts the declaration.
    const auto marked = [&](QStringConverter::Encoding encoding, const char* declared) {
        return in(encoding,
                  QStringLiteral("\uFEFF") + QString::fromLatin1(xmlDeclaration(declared)) + before
                      + QStringLiteral("\u00fc") + after);
    };
    // A second mark: the reader refuses the bytes, though given their text it skips it.
    const auto twice = [&](QStringConverter::Encoding encoding, const char* declared) {
        const QString declaration = declared ? QString::fromLatin1(xmlDeclaration(declared)) : QString();
        return in(encoding, QStringLiteral("\uFEFF\uFEFF") + declaration + before + QStringLiteral("\u00fc") + after);
    };
    // Sequences with zero bytes carry an explicit length, as a plain literal would end at the
    // first zero. Example: 00 D8 read low byte first is the unit D800, a high surrogate, and what
    // follows it is no low one as long as the second text is valid.
    return {
        {"UTF-8, a Latin-1 byte, undeclared", utf8Before + "\xe9" + utf8After},
        {"UTF-8 declared, a Latin-1 byte", xmlDeclaration("UTF-8") + utf8Before + "\xe9" + utf8After},
        {"UTF-8, an encoded surrogate", utf8Before + "\xed\xa0\x80" + utf8After},
        {"UTF-8, a character cut at the end", utf8Before + utf8After + "\n\xe2\x82"},
        {"UTF-16LE, mark, a lone high surrogate", wide(C::Utf16LE, QByteArray("\x00\xd8", 2), true)},
        {"UTF-16BE, no mark, a lone low surrogate", wide(C::Utf16BE, QByteArray("\xdc\x00", 2), false)},
        {"UTF-16LE, mark, an odd length", wide(C::Utf16LE, QByteArray(), true) + '\n'},
        {"UTF-16BE declared, an odd length",
         in(C::Utf16BE, QString::fromLatin1(xmlDeclaration("UTF-16BE")) + before + after) + '\n'},
        {"UTF-32LE, mark, above U+10FFFF", wide(C::Utf32LE, QByteArray("\x00\x00\x11\x00", 4), true)},
        {"UTF-32BE, no mark, a surrogate", wide(C::Utf32BE, QByteArray("\x00\x00\xd8\x00", 4), false)},
        {"UTF-32LE, mark, a cut last unit", wide(C::Utf32LE, QByteArray(), true) + QByteArray("\n\0", 2)},
        {"Shift_JIS declared, a lead byte alone", xmlDeclaration("Shift_JIS") + utf8Before + "\x81 " + utf8After},
        {"UTF-8 mark, declared ISO-8859-1", marked(C::Utf8, "ISO-8859-1")},
        {"UTF-16BE mark, declared UTF-16LE", marked(C::Utf16BE, "UTF-16LE")},
        {"UTF-32LE mark, declared UTF-16", marked(C::Utf32LE, "UTF-16")},
        {"UTF-32BE mark, declared UTF-32LE", marked(C::Utf32BE, "UTF-32LE")},
        {"UTF-8, two marks, undeclared", twice(C::Utf8, nullptr)},
        {"UTF-8, two marks, declared UTF-8", twice(C::Utf8, "UTF-8")},
        {"UTF-16LE, two marks, declared UTF-16", twice(C::Utf16LE, "UTF-16")},
        {"UTF-32BE, two marks, undeclared", twice(C::Utf32BE, nullptr)},
    };
}

// The bytes after the declaration are UTF-8 whatever name is declared.
QByteArray xmlInUnknownEncoding(const QString& document)
{
    return xmlDeclaration(unknownXmlEncoding) + document.toUtf8();
}

} // namespace TestUtil

namespace TestUtil {

// The mutex guards finished and paths, which the watcher and the guard's methods share. The
// released flag is atomic so that it can be read without waiting for the watcher.
struct FifoGuard::State
{
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::atomic<bool> released{false};
    QList<QByteArray> paths;
    std::thread watcher;
};

// Starts a watchdog for a test that may hang reading a FIFO. After timeoutMs the watcher begins to
// release readers, and the timeout counts from construction, not from make(). The raw pointer
// stays valid because the destructor joins the thread before the state goes.
FifoGuard::FifoGuard(int timeoutMs)
    : state(std::make_unique<State>())
{
    State* s = state.get();
    s->watcher = std::thread([s, timeoutMs] {
        std::unique_lock<std::mutex> lock(s->mutex);
        std::chrono::milliseconds wait(timeoutMs);
        // Until the guard ends: a reader released once may open a FIFO again.
        while (!s->done.wait_for(lock, wait, [s] { return s->finished; })) {
            // Opening for writing without blocking succeeds only while a reader has it open.
            for (const QByteArray& path : std::as_const(s->paths)) {
                // Opening the write end lets a reader stuck in open() go on, and closing it at
                // once gives that reader end of file if no other writer is there.
                const int fd = ::open(path.constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    s->released = true;
                    ::close(fd);
                }
            }
            // The long first wait is over; from here each FIFO is tried about every 100 ms.
            wait = std::chrono::milliseconds(100);
        }
    });
}

FifoGuard::~FifoGuard()
{
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        // Set under the mutex, so the change cannot fall between the watcher's check and its going
        // to sleep, where the notification would be lost and the join would wait for the timeout.
        state->finished = true;
    }
    state->done.notify_all();
    state->watcher.join();
}

// Creates the FIFO, readable and writable by its owner at most, and puts it under watch. False
// means mkfifo() failed, for example because the path exists, and then nothing is watched.
bool FifoGuard::make(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    if (::mkfifo(name.constData(), 0600) != 0)
        return false;
    // The watcher may be walking the list at this moment.
    std::lock_guard<std::mutex> lock(state->mutex);
    state->paths.append(name);
    return true;
}

// Stays true once a reader had to be released, so a test can ask after the read whether it ended
// by itself.
bool FifoGuard::released() const
{
    return state->released;
}

} // namespace TestUtil
