/*
 * Shows messages, turns numbers, times and bytes into text, cleans and splits names and lines, and
 * starts shell commands. showError() and showInfo() both end in present(), which logs in
 * unattended mode and otherwise calls the installed presenter or the default box. The presenter,
 * the launcher and the unattended flag are the only state callers can change; they sit in
 * function-local statics behind accessors that return references, so they exist from their first
 * use on. The remaining functions work on their arguments alone.
 */
#include "lib/Tools.h"

#include "lib/Globals.h"
#include "lib/UniqueNames.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

void defaultPresenter(MessageKind kind, const QString& title, const QString& text, QWidget* parent)
{
    // A modal box nobody can see would hang unattended runs: log it instead.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())
        || QGuiApplication::platformName() == QLatin1String("offscreen")) {
        qDebug() << (kind == MessageKind::Error ? "message box (not shown): Error:" : "message box (not shown): Info:")
                 << text;
        return;
    }
    QMessageBox box(parent);
    box.setWindowTitle(title);
    // Texts carry names, file contents and template text: never read as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    box.exec();
}

MessagePresenter& presenter()
{
    static MessagePresenter p;
    return p;
}

bool& unattended()
{
    static bool value = false;
    return value;
}

void present(MessageKind kind, const QString& title, const QString& text, QWidget* parent)
{
    // Ending on a signal: a box would wait for a person who is not there.
    if (unattended()) {
        qWarning().noquote() << (kind == MessageKind::Error ? "message box (not shown, ending): Error:"
                                                            : "message box (not shown, ending): Info:")
                             << text;
        return;
    }
    // The parent is settled here, so an installed presenter and the default box get the same one.
    QWidget* owner = parent ? parent : static_cast<QWidget*>(mainWindow);
    if (presenter())
        presenter()(kind, title, text, owner);
    else
        defaultPresenter(kind, title, text, owner);
}

bool defaultLauncher(const QString& program, const QStringList& arguments)
{
    return QProcess::startDetached(program, arguments);
}

ShellLauncher& launcher()
{
    static ShellLauncher l;
    return l;
}

} // namespace

void showError(const QString& text, QWidget* parent)
{
    // Logs the text as passed in. The replacement below works on a copy, so log and box can
    // differ.
    qDebug() << "showError:" << text;
    QString shown = text;
    shown.replace(QLatin1String("ostrel"), QLatin1String("X"), Qt::CaseSensitive);
    present(MessageKind::Error, QCoreApplication::translate("Tools", "Error"), shown, parent);
}

void showInfo(const QString& text, QWidget* parent)
{
    present(MessageKind::Info, QCoreApplication::translate("Tools", "Info"), text, parent);
}

void setMessagesUnattended(bool on)
{
    unattended() = on;
}

bool messagesUnattended()
{
    return unattended();
}

MessagePresenter setMessagePresenter(MessagePresenter p)
{
    // A moved-from std::function has an unspecified content, so the new value is assigned right
    // away. Passing the returned function back in later restores the earlier presenter.
    MessagePresenter old = std::move(presenter());
    presenter() = std::move(p);
    return old;
}

QString formatNumber(double value, int decimals)
{
    if (std::isnan(value))
        return QStringLiteral("?");
    // Counts beyond 30 either way are taken as 30: far beyond any digit a double
    // holds, and a count from a broken file would build gigabytes of zeros (and
    // -INT_MIN overflows).
    constexpr int maxDecimals = 30;
    decimals = std::clamp(decimals, -maxDecimals, maxDecimals);
    // 1234.5 gives "1234.50" with 2 decimals and "1.23e+03" with -2. Zero counts as fixed
    // notation, so an exponent form without decimals cannot be asked for.
    if (decimals >= 0)
        return QString::number(value, 'f', decimals);
    return QString::number(value, 'e', -decimals);
}

QString timestampToString(qint64 msSinceEpoch)
{
    // Zero is kept apart from real times, so the epoch itself is never shown as a date; negative
    // values still give dates before 1970.
    if (msSinceEpoch == 0)
        return QStringLiteral("0");
    // The format-string overload uses the C locale, so digits are ASCII whatever
    // the user's locale.
    return QDateTime::fromMSecsSinceEpoch(msSinceEpoch).toLocalTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

QString bytesToHex(const QByteArray& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    QString out;
    // Four characters per byte, with a blank on both sides: the bytes 0A FF give " 0A  FF ", two
    // blanks between neighbours.
    out.reserve(bytes.size() * 4);
    for (char c : bytes) {
        // char may be signed; without the cast a byte such as 0xFF could shift to a negative index
        // into digits.
        const auto b = static_cast<quint8>(c);
        out += QLatin1Char(' ');
        out += QLatin1Char(digits[b >> 4]);
        out += QLatin1Char(digits[b & 0x0F]);
        out += QLatin1Char(' ');
    }
    return out;
}

void hexDump(const void* data, qsizetype length)
{
    const auto* bytes = static_cast<const quint8*>(data);
    QString hex;
    QString chars;
    for (qsizetype i = 0; i < length; ++i) {
        const quint8 b = bytes[i];
        hex += QString::asprintf("%02x ", b);
        chars += (b >= 0x20 && b <= 0x7E) ? QChar(b) : QChar('.');
        // Flushes after 16 bytes or at the last one, so 20 bytes give lines of 16 and 4. A length
        // of zero logs nothing.
        if (i % 16 == 15 || i == length - 1) {
            qDebug() << hex << chars;
            hex.clear();
            chars.clear();
        }
    }
}

void dumpBuffer(const void* data, qsizetype length)
{
    const auto* bytes = static_cast<const quint8*>(data);
    qDebug().noquote() << "buffer={";
    QString line;
    for (qsizetype i = 0; i < length; ++i) {
        line += QString::asprintf("0x%02x, ", bytes[i]);
        if (i % 16 == 15 || i == length - 1) {
            qDebug().noquote() << line;
            line.clear();
        }
    }
    qDebug().noquote() << "}";
}

QString makeUniqueName(const QStringList& names, const QString& name)
{
    // Tests the list first, so the set is built only when the name is taken and numbers have to be
    // tried.
    if (!names.contains(name))
        return name;
    return makeUniqueName(QSet<QString>(names.cbegin(), names.cend()), name);
}

QString makeUniqueName(const QSet<QString>& taken, const QString& name)
{
    if (!taken.contains(name))
        return name;

    // With no blank the "tail" is the whole name and left(-1) is the whole name too,
    // so "7" counts on as "7 7", "7 8", ...
    const qsizetype blank = name.lastIndexOf(QLatin1Char(' '));
    bool ok = false;
    const int start = name.mid(blank + 1).toInt(&ok, 10);
    // "Speed 3" splits into "Speed" and 3, so with "Speed 3" taken the next try that can succeed
    // is "Speed 4". "Speed" has no number and starts at "Speed 1". Leading zeros are lost: "Speed
    // 007" goes on as "Speed 7".
    const QString base = ok ? name.left(blank) : name;
    qint64 n = ok ? start : 1; // 64 bits: counting on from INT_MAX must not overflow

    QString candidate;
    // Ends because the set is finite and each round tries a different name.
    for (;; ++n) {
        candidate = base + QLatin1Char(' ') + QString::number(n);
        if (!taken.contains(candidate))
            return candidate;
    }
}

QString& sanitizeFileName(QString& name)
{
    // Built once, on the first call. Each character is escaped because the backslash would
    // otherwise act as an escape inside the class.
    static const QRegularExpression forbidden = [] {
        const QString chars = QStringLiteral("\\/:*?\"<>|");
        QString cls = QStringLiteral("[");
        for (QChar c : chars)
            cls += QRegularExpression::escape(QString(c));
        cls += QLatin1Char(']');
        return QRegularExpression(cls);
    }();
    // Each forbidden character becomes its own underscore, so "a:b" and "a/b" both end up as
    // "a_b"; cleaned names may need making unique again.
    name.replace(forbidden, QStringLiteral("_"));
    return name;
}

QString sanitizeFileName(const QString& name)
{
    QString copy = name;
    // The copy is not const, which selects the in-place overload; a const copy would make this
    // function call itself without end.
    sanitizeFileName(copy);
    return copy;
}

QString& truncateWithEllipsis(QString& text, int maxLength)
{
    if (text.size() > maxLength) {
        // The ellipsis comes on top of the limit: "abcdef" with 3 becomes "abc…", four characters.
        // A negative limit counts as 0.
        text.truncate(qMax(0, maxLength));
        text += QChar(0x2026);
    }
    return text;
}

QString argIfPlaceholder(const QString& pattern, int index)
{
    // One of %1 to %9 anywhere: a single pass, as every channel's key and name come here.
    for (qsizetype at = pattern.indexOf(QLatin1Char('%')); at >= 0 && at + 1 < pattern.size();
         at = pattern.indexOf(QLatin1Char('%'), at + 1)) {
        const QChar next = pattern.at(at + 1);
        if (next >= QLatin1Char('1') && next <= QLatin1Char('9'))
            return pattern.arg(index);
    }
    return pattern;
}

QStringList splitQuoted(const QString& line, QChar separator)
{
    QStringList fields;
    QString field;
    bool quoted = false;
    for (QChar c : line) {
        // Quotes only switch the state and are not copied: with a comma as separator, a,"b,c",d
        // gives the fields a, b,c and d. After an unclosed quote the rest of the line is one
        // field.
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
        } else if (c == separator && !quoted) {
            fields << field.trimmed();
            field.clear();
        } else {
            field += c;
        }
    }
    // The last field has no separator after it. An empty line therefore gives one empty field, and
    // "a," gives two.
    fields << field.trimmed();
    return fields;
}

QString appendTextChunk(QString& pending, const quint8 bytes[4])
{
    for (int i = 0; i < 4; ++i) {
        // The bytes after the zero in the same chunk are dropped; the next text starts with the
        // next chunk.
        if (bytes[i] == 0) {
            QString done = pending;
            pending.clear();
            return done;
        }
        pending += QChar(bytes[i]);
    }
    return QString();
}

QSize parseImageSize(const QString& text, float ratio)
{
    const QSize invalid(-1, -1);
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 2)
        return invalid;

    bool wOk = false, hOk = false;
    const int w = parts[0].toInt(&wOk, 10);
    const int h = parts[1].toInt(&hOk, 10);
    // With two numbers the ratio plays no part.
    if (wOk && hOk)
        return QSize(w, h);

    if (ratio > 0) {
        const bool wStar = parts[0] == QLatin1String("*");
        const bool hStar = parts[1] == QLatin1String("*");
        // With ratio 0.75, "*,480" gives 480 / 0.75 = 640 wide and "640,*" gives 640 * 0.75 = 480
        // high. "*,*" is invalid, as one side must be a number.
        float derived = 0;
        if (wStar && hOk)
            derived = h / ratio;
        else if (hStar && wOk)
            derived = w * ratio;
        else
            return invalid;
        // A tiny ratio can give a size no int holds.
        if (!std::isfinite(derived) || derived >= 2147483648.0f || derived <= -2147483649.0f)
            return invalid;
        const int d = static_cast<int>(derived); // truncates toward zero
        return wStar ? QSize(d, h) : QSize(w, d);
    }
    return invalid;
}

void runShellCommand(const QString& commandLine)
{
    if (commandLine.isEmpty())
        return;
    const QString program = QStringLiteral("/bin/bash");
    const QStringList arguments{QStringLiteral("-c"), commandLine};
    // The result only tells whether the shell started; the exit status of the command itself is
    // not seen here.
    const bool started = launcher() ? launcher()(program, arguments) : defaultLauncher(program, arguments);
    if (!started)
        qWarning() << Q_FUNC_INFO << "could not start" << program << arguments;
}

ShellLauncher setShellLauncher(ShellLauncher l)
{
    ShellLauncher old = std::move(launcher());
    launcher() = std::move(l);
    return old;
}
