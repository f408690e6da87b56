// The CAN input table's imports (DBC files, ".canx" exports) and the ".trace" replay.
#include "can/CanInputsModel.h"

#include "app/paths/PathSaver.h"
#include "channels/ChannelSetup.h"
#include "lib/ControlCharacters.h"
#include "lib/Tools.h"
#include "lib/Unit.h"
#include "lib/Units.h"
#include "lib/XmlInput.h"
#include "lib/RegularFile.h"

#include <QDebug>
#include <QDir>
#include <QDomDocument>
#include <QDomElement>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QStringDecoder>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>

namespace caninputsimportimpl {

const char* const DbcSignature = "void CanInputsModel::action_importDBC()";
const char* const ExtractionSignature
    = "int CanInputsModel::parseDBCExtractionString(const QString&, int&, int&, Endianness&, Signedness&)";
constexpr int EnumeratedQuantity = 29;

// The text of a DBC file: UTF-8 when it is valid UTF-8; otherwise the old
// single-byte files, whose superscripts and degree sign are made UTF-8 first.
QString dbcText(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    // Control characters have no place in names: the table's XML could not hold them.
    const QString text = withoutControlCharacters(utf8.decode(bytes));
    if (!utf8.hasError())
        return text;
    QByteArray fixed;
    fixed.reserve(bytes.size() + 16);
    for (char c : bytes) {
        if (c == '\xB2' || c == '\xB3' || c == '\xB0')
            fixed.append('\xC2');
        fixed.append(c);
    }
    return withoutControlCharacters(QString::fromUtf8(fixed));
}

// A message identifier: unsigned decimal within 32 bits, the extended-frame bit 31
// dropped, and bits 29 and 30, which no frame identifier has; `cleared` tells
// whether either of those two was set.
bool dbcIdentifier(const QString& token, quint32& id, bool* cleared = nullptr)
{
    bool ok = false;
    const uint value = token.toUInt(&ok, 10);
    if (!ok)
        return false;
    id = quint32(value) & 0x1FFFFFFFu;
    if (cleared)
        *cleared = (value & 0x60000000u) != 0;
    return true;
}

// A line of an outside file for a message box: long lines cut short.
QString truncatedLine(const QString& line)
{
    constexpr qsizetype shown = 200;
    return line.size() > shown ? line.left(shown) + QStringLiteral("…") : line;
}

// Far above the largest real network descriptions (a few MiB, some ten thousand
// signals); beyond them a crafted file would hold the program for minutes.
constexpr qint64 DbcMaxBytes = qint64(32) << 20;
constexpr int DbcMaxLines = 2000000;
constexpr qsizetype DbcMaxLineLength = qsizetype(1) << 20;
constexpr int DbcMaxSignals = 100000;

// Qt's %n gives no singular without a translation: each count text comes in both forms.
QString dbcCounted(int n, const char* one, const char* many)
{
    return n == 1 ? CanInputsModel::tr(one) : CanInputsModel::tr(many, nullptr, n);
}

// The message and signal lines the import reads; keywords that only begin alike
// (BO_TX_BU_, SG_MUL_VAL_, VAL_TABLE_) belong to sections it skips by design.
bool dbcKeyword(QStringView line, QLatin1String keyword)
{
    return line.startsWith(keyword) && (line.size() == keyword.size() || line.at(keyword.size()).isSpace());
}

// One statement of a DBC file as the import reads it: the physical lines it spans
// (more than one where a quoted text runs on over line ends), the first one's
// number, the first that is longer than the reader's cap (0 when none), and
// whether a quoted text in it is still open where it ends.
struct DbcLine_t
{
    QStringView text;
    int firstLine = 0;
    int lineCount = 0;
    int overlongLine = 0;
    bool textLeftOpen = false;
};

// A line that begins a DBC statement: a keyword of capitals ending in "_" (CM_,
// VAL_, BA_DEF_ ...) or VERSION, then a blank, a colon or the line's end.
bool dbcBeginsStatement(QStringView line)
{
    qsizetype i = 0;
    while (i < line.size() && line.at(i).isSpace())
        ++i;
    const qsizetype wordStart = i;
    const auto keywordChar
        = [](QChar c) { return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || c == QLatin1Char('_'); };
    while (i < line.size() && keywordChar(line.at(i)))
        ++i;
    const QStringView word = line.mid(wordStart, i - wordStart);
    if (word.size() < 3 || (!word.endsWith(QLatin1Char('_')) && word != QLatin1String("VERSION")))
        return false;
    return i == line.size() || line.at(i).isSpace() || line.at(i) == QLatin1Char(':');
}

// The statements of a DBC text, the same for the size checks and the parser. A
// statement is a line (ended by LF, CR LF or CR) unless a quoted text in it (a
// comment, an attribute value, a value table's text) runs on over line ends;
// within a text, \" is a quote of the text. A text left open at a line's end
// stops there when the line ends in a quote and ";" (that stray quote was meant
// to close it), ends in ";" before a new statement, or no quote follows; message
// and signal lines never run on (a unit holds no line end). Else it runs on, but
// only to a line that closes it and ends the statement with ";"; failing that,
// the statement is its first line alone and the lines after it are read as their
// own, so one broken line costs no more than its own statement.
class DbcLineReader
{
public:
    DbcLineReader(QStringView text, qsizetype lengthCap)
        : text(text)
        , lengthCap(lengthCap)
    { }

    bool next(DbcLine_t& line)
    {
        if (pos >= text.size())
            return false;
        line = DbcLine_t{};
        line.firstLine = lineNumber + 1;
        const qsizetype start = pos;
        qsizetype first = pos;
        while (first < text.size() && text.at(first).isSpace() && !isLineEnd(text.at(first)))
            ++first;
        const QStringView head = text.mid(first);
        const bool mayRunOn = !dbcKeyword(head, QLatin1String("BO_")) && !dbcKeyword(head, QLatin1String("SG_"));
        bool quoted = false;
        qsizetype lineStart = pos;
        qsizetype firstEnd = -1;
        qsizetype firstAfter = -1;
        for (;;) {
            const qsizetype end = scanLine(lineStart, quoted);
            const qsizetype after = nextLine(end);
            ++line.lineCount;
            if (line.overlongLine == 0 && end - lineStart > lengthCap)
                line.overlongLine = line.firstLine + line.lineCount - 1;
            if (line.lineCount == 1) {
                firstEnd = end;
                firstAfter = after;
            }
            const QStringView physical = text.mid(lineStart, end - lineStart).trimmed();
            const bool endsStatement = physical.endsWith(QLatin1Char(';'));
            bool stop = !quoted;
            if (quoted)
                stop = !mayRunOn || end == text.size() || endsWithClosingQuote(physical)
                    || (endsStatement && dbcBeginsStatement(nextNonBlank(after))) || quoteFrom(after) < 0;
            if (!stop) {
                lineStart = after;
                continue;
            }
            if (line.lineCount > 1 && (quoted || !endsStatement)) {
                // Cut back to the first line, whose text is the one left open.
                line.lineCount = 1;
                line.overlongLine = firstEnd - start > lengthCap ? line.firstLine : 0;
                line.text = text.mid(start, firstEnd - start);
                line.textLeftOpen = true;
                pos = firstAfter;
                lineNumber = line.firstLine;
                return true;
            }
            line.text = text.mid(start, end - start);
            line.textLeftOpen = quoted;
            pos = after;
            lineNumber += line.lineCount;
            return true;
        }
    }

private:
    static bool isLineEnd(QChar c) { return c == QLatin1Char('\n') || c == QLatin1Char('\r'); }

    // The end of the physical line from `from`, with the quotes in it counted.
    qsizetype scanLine(qsizetype from, bool& quoted) const
    {
        qsizetype i = from;
        for (; i < text.size(); ++i) {
            const QChar c = text.at(i);
            if (isLineEnd(c))
                break;
            if (quoted && c == QLatin1Char('\\') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"'))
                ++i;
            else if (c == QLatin1Char('"'))
                quoted = !quoted;
        }
        return i;
    }

    qsizetype nextLine(qsizetype end) const
    {
        if (end >= text.size())
            return end;
        const bool crLf = text.at(end) == QLatin1Char('\r') && text.mid(end + 1).startsWith(QLatin1Char('\n'));
        return end + (crLf ? 2 : 1);
    }

    // The first line from `from` that holds more than white space.
    QStringView nextNonBlank(qsizetype from) const
    {
        while (from < text.size() && text.at(from).isSpace())
            ++from;
        qsizetype end = from;
        while (end < text.size() && !isLineEnd(text.at(end)))
            ++end;
        return text.mid(from, end - from);
    }

    // A quote, maybe blanks, then ";" at the line's end.
    static bool endsWithClosingQuote(QStringView line)
    {
        if (!line.endsWith(QLatin1Char(';')))
            return false;
        return line.chopped(1).trimmed().endsWith(QLatin1Char('"'));
    }

    // The first quote at or after `from`, -1 when none: reading on, each part of
    // the text is looked through once, however many lines leave a quote open.
    qsizetype quoteFrom(qsizetype from)
    {
        const bool known = searchedFrom >= 0 && from >= searchedFrom && (foundQuote < 0 || foundQuote >= from);
        if (!known) {
            searchedFrom = from;
            foundQuote = text.indexOf(QLatin1Char('"'), from);
        }
        return foundQuote;
    }

    QStringView text;
    qsizetype lengthCap;
    qsizetype pos = 0;
    int lineNumber = 0;
    qsizetype searchedFrom = -1;
    qsizetype foundQuote = -1;
};

// The text of a line, its inner line ends as LF, trimmed.
QString dbcLineText(const DbcLine_t& line)
{
    if (line.lineCount == 1)
        return line.text.trimmed().toString();
    QString text = line.text.toString();
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text.trimmed();
}

// Why messages and signals of a file were left out.
enum DbcLeftOutReason {
    DbcCanFd,
    DbcUnreadable,
    DbcOutsideFrame,
    DbcBeyondDlc,
    DbcMuxValueOutOfRange,
    DbcUnreadableText,
    DbcFloatWidth,
    DbcByteOrder,
    // A comment, value table or value type naming a signal the file defines only after it, or not at all.
    DbcNamesLaterSignal,
    DbcNamesNoSignal,
    // A comment, value table or value type whose statement could not be read.
    DbcUnreadableStatement,
    DbcReasonCount
};

// The reasons whose box part names each line left out; the others name messages.
bool dbcNamesLines(int reason)
{
    return reason != DbcCanFd && reason != DbcUnreadable;
}

struct DbcLeftOut_t
{
    int messages = 0;
    int signalCount = 0;
    QStringList messageNames;
    // "line N (message - signal)" of each signal, comment or value table left out,
    // for the reasons that name them.
    QStringList signalLines;
    // For the others, the first line refused and its text.
    int firstLine = 0;
    QString firstText;
};

// What a signal line gave, before a value table changes the input, and where it stands.
struct DbcSignal_t
{
    double min = 0;
    double max = 0;
    double scale = 1;
    double offset = 0;
    int lineNumber = 0;
    QString line;
    QString messageName;
    QString name;
};

struct DbcFileState_t
{
    qint32 messageId = -1;
    QString messageName;
    int messageDlc = 0;
    // Why the current message was not taken (its signals follow it out); -1: taken or
    // skipped by design (a pseudo-message of DLC 0). Before any message line a signal
    // belongs to nothing that could be read.
    int messageLeftOut = DbcUnreadable;
    qint32 muxBitOffset = -1;
    qint32 muxBitCount = -1;
    int muxEndianness = -1;
    QList<CanInput*> pendingMultiplexed;
    // Multiplexed signals whose message never gave its multiplexer: they keep the default one.
    QStringList withoutMultiplexer;
    QMap<QPair<quint32, QString>, CanInput*> imported;
    // Every signal line of a message that was taken (imported, refused or the
    // multiplexer), the messages that were not taken (refused, or the pseudo-message
    // of DLC 0), and the names of those that were.
    QSet<QPair<quint32, QString>> definedSignals;
    QSet<quint32> messagesNotTaken;
    QHash<quint32, QString> messageNames;
    // Comments, value tables and value types naming no signal defined before them:
    // told at the file's end, when it is known whether the signal comes later.
    struct Unresolved_t
    {
        int lineNumber = 0;
        bool idRead = false;
        quint32 id = 0;
        QString idToken;
        QString name;
    };
    QList<Unresolved_t> unresolved;
    QHash<const CanInput*, DbcSignal_t> signalLines;
    int lineNumber = 0;
    int swappedRanges = 0;
    int firstSwappedLine = 0;
    int refused = 0;
    DbcLeftOut_t leftOut[DbcReasonCount];
    // Inputs made and then refused (a multiplexer came that cannot carry their value,
    // or a value type their length does not fit).
    QSet<const CanInput*> refusedInputs;
};

// Each refused line is told once in the box, under its reason: by its number where
// the reason lists its lines, else the reason's first line with its text (a refusal
// found later than its line still counts by that line).
void dbcRefused(DbcFileState_t& state, int reason, int lineNumber, const QString& line)
{
    ++state.refused;
    DbcLeftOut_t& leftOut = state.leftOut[reason];
    if (!dbcNamesLines(reason) && (leftOut.firstLine == 0 || lineNumber < leftOut.firstLine)) {
        leftOut.firstLine = lineNumber;
        leftOut.firstText = line;
    }
}

// Each message named once, in the order met.
void dbcNameMessage(DbcLeftOut_t& leftOut, const QString& name)
{
    if (!name.isEmpty() && !leftOut.messageNames.contains(name))
        leftOut.messageNames.append(name);
}

void dbcMessageLeftOut(DbcFileState_t& state, int reason, const QString& name, const QString& line)
{
    DbcLeftOut_t& leftOut = state.leftOut[reason];
    ++leftOut.messages;
    dbcNameMessage(leftOut, name);
    state.messageLeftOut = reason;
    dbcRefused(state, reason, state.lineNumber, line);
}

void dbcSignalLeftOutAt(DbcFileState_t& state, int reason, int lineNumber, const QString& message,
                        const QString& signalName, const QString& line)
{
    DbcLeftOut_t& leftOut = state.leftOut[reason];
    ++leftOut.signalCount;
    dbcNameMessage(leftOut, message);
    // The box shows some 200 characters of them: a crafted file's millions are not kept.
    if (dbcNamesLines(reason) && leftOut.signalLines.size() < 64)
        leftOut.signalLines.append(
            CanInputsModel::tr("line %1 (%2)").arg(lineNumber).arg(message + QStringLiteral(" - ") + signalName));
    dbcRefused(state, reason, lineNumber, line);
}

// A comment, value table or value type that names nothing readable: told by its line.
void dbcStatementUnreadable(DbcFileState_t& state, const QString& line)
{
    qDebug() << DbcSignature << "Statement could not be read" << line;
    DbcLeftOut_t& leftOut = state.leftOut[DbcUnreadableStatement];
    ++leftOut.signalCount;
    if (leftOut.signalLines.size() < 64)
        leftOut.signalLines.append(CanInputsModel::tr("line %1").arg(state.lineNumber));
    dbcRefused(state, DbcUnreadableStatement, state.lineNumber, line);
}

void dbcSignalLeftOut(DbcFileState_t& state, int reason, const QString& signalName, const QString& line)
{
    dbcSignalLeftOutAt(state, reason, state.lineNumber, state.messageId == -1 ? QString() : state.messageName,
                       signalName, line);
}

// Whether a multiplexer field of `bitCount` bits can carry `value` (the field is
// unsigned; a value outside it would never select the signal).
bool dbcMuxCarries(int value, int bitCount)
{
    if (bitCount >= 64)
        return true;
    if (value < 0)
        return false;
    return bitCount >= 31 || value < (1 << bitCount);
}

// An input made from an earlier line and refused by what came later, for `reason`,
// told by its signal's line (`lineNumber` 0) or by the given one. Later lines no
// longer reach it.
void dbcRefuseInput(DbcFileState_t& state, CanInput* input, int reason, int lineNumber = 0,
                    const QString& line = QString())
{
    const DbcSignal_t signal = state.signalLines.value(input);
    dbcSignalLeftOutAt(state, reason, lineNumber > 0 ? lineNumber : signal.lineNumber, signal.messageName, signal.name,
                       lineNumber > 0 ? line : signal.line);
    state.refusedInputs.insert(input);
    const auto key = qMakePair(quint32(input->canId), signal.name);
    if (state.imported.value(key, nullptr) == input)
        state.imported.remove(key);
}

// A multiplexed input made before its multiplexer came, which cannot carry its value.
void dbcRefuseMultiplexed(DbcFileState_t& state, CanInput* input)
{
    qDebug() << DbcSignature << "Multiplexer value out of the multiplexer's range"
             << state.signalLines.value(input).line;
    dbcRefuseInput(state, input, DbcMuxValueOutOfRange);
}

// The end of a message: multiplexed signals still waiting for its multiplexer will
// not get one; they keep the default one, 8 bits, unless that cannot carry their value.
void dbcMessageEnd(DbcFileState_t& state)
{
    for (CanInput* input : std::as_const(state.pendingMultiplexed)) {
        if (state.refusedInputs.contains(input))
            continue;
        if (dbcMuxCarries(input->compoundId, input->compoundIdBitCount))
            state.withoutMultiplexer.append(input->name());
        else
            dbcRefuseMultiplexed(state, input);
    }
    state.pendingMultiplexed.clear();
}

void dbcMessageLine(DbcFileState_t& state, const QString& line)
{
    dbcMessageEnd(state);
    state.messageId = -1;
    state.messageLeftOut = -1;
    state.muxBitOffset = -1;
    state.muxBitCount = -1;
    state.muxEndianness = -1;
    const QStringList tokens = CanInputsModel::splitDBCLine(line);
    // The colon may be attached to the name or stand apart: both are DBC.
    QString name;
    int dlcToken = 0;
    if (tokens.size() == 5) {
        name = tokens.at(2).left(tokens.at(2).size() - 1);
        dlcToken = 3;
    } else if (tokens.size() == 6 && tokens.at(3) == QLatin1String(":")) {
        name = tokens.at(2);
        dlcToken = 4;
    } else {
        qDebug() << DbcSignature << "Message definition invalid" << line;
        quint32 id = 0;
        if (dbcIdentifier(tokens.value(1), id))
            state.messagesNotTaken.insert(id);
        QString guess = tokens.value(2);
        if (guess.endsWith(QLatin1Char(':')))
            guess.chop(1);
        dbcMessageLeftOut(state, DbcUnreadable, guess, line);
        return;
    }
    quint32 id = 0;
    bool cleared = false;
    if (!dbcIdentifier(tokens.at(1), id, &cleared)) {
        qDebug() << DbcSignature << "Invalid CAN id" << line << tokens.at(1) << 0;
        dbcMessageLeftOut(state, DbcUnreadable, name, line);
        return;
    }
    // Not taken until it is read whole.
    state.messagesNotTaken.insert(id);
    if (cleared)
        qDebug() << DbcSignature << "Identifier bits 29 and 30 cleared" << line;
    bool ok = false;
    const int dlc = tokens.at(dlcToken).toInt(&ok, 10);
    if (!ok) {
        qDebug() << DbcSignature << "Invalid dlc number" << line;
        dbcMessageLeftOut(state, DbcUnreadable, name, line);
        return;
    }
    if (dlc > 8) {
        qDebug() << DbcSignature << "DLC longer than 8 not supported yet" << line;
        dbcMessageLeftOut(state, DbcCanFd, name, line);
        return;
    }
    if (dlc < 1) {
        qDebug() << DbcSignature << "Invalid DLC" << line;
        // DLC 0 is the pseudo-message of signals that belong to no frame: nothing is lost.
        if (dlc < 0)
            dbcMessageLeftOut(state, DbcUnreadable, name, line);
        return;
    }
    state.messagesNotTaken.remove(id);
    state.messageNames.insert(id, name);
    state.messageId = qint32(id);
    state.messageName = name;
    state.messageDlc = dlc;
}

// The extraction rule of a signal line ("start|size@order sign"), each failure logged.
enum DbcExtraction {
    DbcExtractionRead,
    DbcExtractionUnreadable,
    // Read but for a byte order other than 0 (Motorola) and 1 (Intel).
    DbcExtractionByteOrder
};

DbcExtraction dbcExtraction(const QString& text, int& bitOffset, int& bitCount, Endianness& endianness,
                            Signedness& signedness)
{
    const QStringList parts = text.split(QLatin1Char('|'));
    if (parts.size() != 2) {
        qDebug() << ExtractionSignature << "Invalid signal extraction string. Missing '|'" << text;
        return DbcExtractionUnreadable;
    }
    bool ok = false;
    // Bounded so the bit arithmetic below cannot overflow: a CAN FD frame has 512 bits.
    const int start = parts.at(0).toInt(&ok, 10);
    if (!ok || start < 0 || start > 511) {
        qDebug() << ExtractionSignature << "Invalid starting bit" << text;
        return DbcExtractionUnreadable;
    }
    const QStringList rest = parts.at(1).split(QLatin1Char('@'));
    if (rest.size() != 2) {
        qDebug() << ExtractionSignature << "Invalid signal extraction string. Missing '@'" << text;
        return DbcExtractionUnreadable;
    }
    const int size = rest.at(0).toInt(&ok, 10);
    if (!ok || size < 1 || size > 64) {
        qDebug() << ExtractionSignature << "Invalid bit size" << text;
        return DbcExtractionUnreadable;
    }
    const QString& suffix = rest.at(1);
    if (suffix.size() != 2) {
        qDebug() << ExtractionSignature << "Endianness of signedness invalid" << text;
        return DbcExtractionUnreadable;
    }
    if (suffix.at(0) == QLatin1Char('0')) {
        endianness = EndiannessMotorola;
        bitOffset = 8 * (7 - start / 8) + (start % 8) - size + 1;
    } else if (suffix.at(0) == QLatin1Char('1')) {
        endianness = EndiannessIntel;
        bitOffset = start;
    } else {
        // Read as either order, the signal would decode wrong without a word.
        qDebug() << ExtractionSignature << "Invalid byte order" << text;
        return DbcExtractionByteOrder;
    }
    signedness = suffix.at(1) == QLatin1Char('-') ? SignednessSigned : SignednessUnsigned;
    bitCount = size;
    return DbcExtractionRead;
}

// "(scale,offset)" or "[min|max]" without their brackets, split in two numbers.
bool dbcNumberPair(const QString& token, QChar separator, double& first, double& second, const char* countError,
                   const char* firstError, const char* secondError, const QString& line)
{
    const QStringList parts = token.mid(1, token.size() - 2).split(separator);
    if (parts.size() != 2) {
        qDebug() << DbcSignature << countError << line;
        return false;
    }
    bool ok = false;
    first = parts.at(0).toDouble(&ok);
    if (!ok) {
        qDebug() << DbcSignature << firstError << line;
        return false;
    }
    second = parts.at(1).toDouble(&ok);
    if (!ok) {
        qDebug() << DbcSignature << secondError << line;
        return false;
    }
    return true;
}

// Where a field lies against the message: -1 outside any frame (it can never decode),
// 1 in bytes beyond the message's DLC, 0 within it.
int dbcFieldPlace(int position, int bitCount, Endianness endianness, int dlc)
{
    if (position < 0)
        return -1;
    // The byte of the field's last bit in the frame: for Intel its most significant
    // bit, for Motorola (byte 0 at the top of the word) its least significant one.
    const int lastByte = endianness == EndiannessIntel ? (position + bitCount - 1) / 8 : 7 - position / 8;
    return lastByte < dlc ? 0 : 1;
}

// The name, the multiplexer mark (empty when none) and the first token after the
// colon; false when the line has no colon where one belongs.
bool dbcSignalHead(const QStringList& tokens, QString& name, QString& mark, int& first)
{
    if (tokens.size() < 3)
        return false;
    name = tokens.at(1);
    if (name.size() > 1 && name.endsWith(QLatin1Char(':'))) {
        name.chop(1);
        first = 2;
        return true;
    }
    const QString& next = tokens.at(2);
    if (next == QLatin1String(":")) {
        first = 3;
        return true;
    }
    // The mark with the colon attached ("m1:", "M:") or apart ("m1 :").
    if (next.size() > 1 && next.endsWith(QLatin1Char(':'))) {
        mark = next.left(next.size() - 1);
        first = 3;
        return true;
    }
    if (tokens.size() > 3 && tokens.at(3) == QLatin1String(":")) {
        mark = next;
        first = 4;
        return true;
    }
    return false;
}

void dbcSignalLine(DbcFileState_t& state, const QString& line, QList<CanInput*>& created)
{
    if (state.messageId == -1) {
        qDebug() << DbcSignature << "Signal line dropped due to invalid CAN ID" << line;
        if (state.messageLeftOut >= 0) {
            ++state.leftOut[state.messageLeftOut].signalCount;
            dbcRefused(state, state.messageLeftOut, state.lineNumber, line);
        }
        return;
    }
    const QStringList tokens = CanInputsModel::splitDBCLine(line);
    QString name;
    QString mark;
    int first = 0; // token of the extraction
    // Extraction, scale, range, unit and at least one receiver follow the colon.
    const bool headRead = dbcSignalHead(tokens, name, mark, first);
    if (!headRead) {
        name = tokens.value(1);
        if (name.endsWith(QLatin1Char(':')))
            name.chop(1);
    }
    // Later lines that name it are no news: it is imported, told as refused, or the multiplexer.
    state.definedSignals.insert(qMakePair(quint32(state.messageId), name));
    if (!headRead || tokens.size() - first < 5) {
        qDebug() << DbcSignature << "Invalid signal definition" << line;
        dbcSignalLeftOut(state, DbcUnreadable, tokens.value(1), line);
        return;
    }

    bool multiplexer = false;
    bool multiplexed = false;
    int muxValue = 0;
    if (!mark.isEmpty()) {
        if (mark == QLatin1String("M")) {
            multiplexer = true;
        } else if (!mark.startsWith(QLatin1Char('m'))) {
            qDebug() << DbcSignature << "Invalid signal definition" << line;
            dbcSignalLeftOut(state, DbcUnreadable, name, line);
            return;
        } else {
            bool ok = false;
            muxValue = mark.mid(1).toInt(&ok, 10);
            if (!ok) {
                qDebug() << DbcSignature << "Invalid mux id number" << line;
                dbcSignalLeftOut(state, DbcUnreadable, name, line);
                return;
            }
            multiplexed = true;
        }
    }

    int bitOffset = 0;
    int bitCount = 0;
    Endianness endianness = EndiannessMotorola;
    Signedness signedness = SignednessUnsigned;
    const int extraction = dbcExtraction(tokens.at(first), bitOffset, bitCount, endianness, signedness);
    if (extraction != DbcExtractionRead) {
        qDebug() << DbcSignature << "Error parsing extraction string" << tokens.at(first) << line;
        dbcSignalLeftOut(state, extraction == DbcExtractionByteOrder ? DbcByteOrder : DbcUnreadable, name, line);
        return;
    }
    // A field outside the frame never decodes; one beyond the DLC would read bytes
    // the frame does not carry.
    const int place = dbcFieldPlace(bitOffset, bitCount, endianness, state.messageDlc);
    if (place < 0) {
        qDebug() << DbcSignature << "Signal lies outside the frame" << line;
        dbcSignalLeftOut(state, DbcOutsideFrame, name, line);
        return;
    }
    if (place > 0) {
        qDebug() << DbcSignature << "Signal lies beyond the DLC of its message" << line;
        dbcSignalLeftOut(state, DbcBeyondDlc, name, line);
        return;
    }
    // The multiplexer makes no input: it places the message's multiplexed signals.
    if (multiplexer) {
        state.muxBitOffset = bitOffset;
        state.muxBitCount = bitCount;
        // Its position counts in its own byte order, not in that of the signals it selects.
        state.muxEndianness = endianness;
        for (CanInput* input : std::as_const(state.pendingMultiplexed)) {
            if (state.refusedInputs.contains(input))
                continue;
            input->compoundIdBitOffset = bitOffset;
            input->compoundIdBitCount = bitCount;
            input->compoundIdEndianness = endianness;
            if (!dbcMuxCarries(input->compoundId, bitCount))
                dbcRefuseMultiplexed(state, input);
        }
        state.pendingMultiplexed.clear();
        return;
    }
    double scale = 0;
    double offset = 0;
    if (!dbcNumberPair(tokens.at(first + 1), QLatin1Char(','), scale, offset, "Invalid scale and offset",
                       "Invalid scale", "Invalid offset", line)) {
        dbcSignalLeftOut(state, DbcUnreadable, name, line);
        return;
    }
    double min = 0;
    double max = 0;
    if (!dbcNumberPair(tokens.at(first + 2), QLatin1Char('|'), min, max, "Invalid range", "Invalid min", "Invalid max",
                       line)) {
        dbcSignalLeftOut(state, DbcUnreadable, name, line);
        return;
    }
    // A reversed range would not read back the same after a save; swapped, and told.
    if (min > max) {
        std::swap(min, max);
        if (state.swappedRanges++ == 0)
            state.firstSwappedLine = state.lineNumber;
    }
    if (multiplexed && state.muxBitCount != -1 && !dbcMuxCarries(muxValue, state.muxBitCount)) {
        qDebug() << DbcSignature << "Multiplexer value out of the multiplexer's range" << line;
        dbcSignalLeftOut(state, DbcMuxValueOutOfRange, name, line);
        return;
    }
    const Unit* unit = Units::findUnit(tokens.at(first + 3));
    if (!unit) {
        qDebug() << "Not recognized unit" << line;
        unit = Units::unitlessUnit();
    }

    auto* input = new CanInput();
    input->setName(state.messageName + QStringLiteral(" - ") + name);
    input->setup->displayName = name;
    input->canId = state.messageId;
    if (multiplexed) {
        input->compoundMessage = true;
        input->compoundId = muxValue;
        if (state.muxBitCount != -1) {
            input->compoundIdBitOffset = state.muxBitOffset;
            input->compoundIdBitCount = state.muxBitCount;
            input->compoundIdEndianness = state.muxEndianness;
        } else {
            state.pendingMultiplexed.append(input);
        }
    }
    input->bitCount = bitCount;
    input->byteOffset = bitOffset / 8;
    input->bitOffset = bitOffset % 8;
    input->endianness = endianness;
    input->isSigned = signedness;
    input->multiplier = scale;
    input->divider = 1.0;
    input->offset = offset;
    input->inputUnit = unit;
    input->setup->unitType = unit->quantity;
    input->setup->unit = unit;
    input->setup->rangeMin = unit->toSI(min);
    input->setup->rangeMax = unit->toSI(max);
    input->setup->autorangeMin = min == max;
    input->setup->autorangeMax = min == max;
    input->setup->decimals = input->scaleDecimals();
    created.append(input);
    state.imported.insert(qMakePair(quint32(state.messageId), name), input);
    state.signalLines.insert(input,
                             DbcSignal_t{min, max, scale, offset, state.lineNumber, line, state.messageName, name});
}

// A comment or value table of an imported signal whose text does not end where
// its statement does is left out, and named: what it held is lost.
void dbcTextLeftOut(DbcFileState_t& state, const CanInput* input, const QString& line)
{
    const DbcSignal_t signal = state.signalLines.value(input);
    qDebug() << DbcSignature << "Text not closed where its statement ends" << line;
    dbcSignalLeftOutAt(state, DbcUnreadableText, state.lineNumber, signal.messageName, signal.name, line);
}

// The input this file imported for the message identifier `idToken` and the signal
// `name` that a later statement (comment, value table, value type) names; null for
// none. A statement that names no signal defined before it is noted, to be told.
CanInput* dbcImportedInput(DbcFileState_t& state, const QString& idToken, const QString& name, const QString& line)
{
    quint32 id = 0;
    const bool idRead = dbcIdentifier(idToken, id);
    if (idRead) {
        if (CanInput* input = state.imported.value(qMakePair(id, name), nullptr))
            return input;
        if (state.definedSignals.contains(qMakePair(id, name)))
            return nullptr;
    }
    qDebug() << DbcSignature << "Statement names no signal defined before it" << line;
    state.unresolved.append({state.lineNumber, idRead, id, idToken, name});
    return nullptr;
}

// The file's end: each statement that named no signal defined before it is told,
// by whether the signal came later. One that names a signal of a message not taken
// goes with that message.
void dbcTellUnresolved(DbcFileState_t& state)
{
    for (const DbcFileState_t::Unresolved_t& u : std::as_const(state.unresolved)) {
        if (u.idRead && state.messagesNotTaken.contains(u.id) && !state.messageNames.contains(u.id))
            continue;
        const bool later = u.idRead && state.definedSignals.contains(qMakePair(u.id, u.name));
        const QString message = u.idRead && state.messageNames.contains(u.id)
            ? state.messageNames.value(u.id)
            : CanInputsModel::tr("message %1").arg(u.idToken);
        // Told by their lines: no text is kept.
        dbcSignalLeftOutAt(state, later ? DbcNamesLaterSignal : DbcNamesNoSignal, u.lineNumber, message, u.name,
                           QString());
    }
    state.unresolved.clear();
}

void dbcCommentLine(DbcFileState_t& state, const QString& line)
{
    const QString body = line.endsWith(QLatin1Char(';')) ? line.chopped(1) : line;
    const qsizetype open = body.indexOf(QLatin1Char('"'));
    const QStringList tokens = CanInputsModel::splitDBCLine(open < 0 ? body : body.left(open));
    if (tokens.size() != (open < 0 ? 5 : 4)) {
        dbcStatementUnreadable(state, line);
        return;
    }
    CanInput* input = dbcImportedInput(state, tokens.at(2), tokens.at(3), line);
    if (!input)
        return;
    if (open < 0) {
        input->setup->comment = tokens.at(4);
        return;
    }
    // The text ends at the quote that ends the statement, over all its lines; a
    // quote before it belongs to the text, escaped (\") or not.
    const qsizetype close = body.lastIndexOf(QLatin1Char('"'));
    if (close == open || !body.mid(close + 1).trimmed().isEmpty()) {
        dbcTextLeftOut(state, input, line);
        return;
    }
    input->setup->comment = body.mid(open + 1, close - open - 1).replace(QStringLiteral("\\\""), QStringLiteral("\""));
}

// A value table names its signal by the message's number and the signal's name,
// and an environment variable (EV_) by its name alone, which begins with a letter
// or "_" as a number never does.
bool dbcNamesEnvironmentVariable(const QString& token)
{
    return !token.isEmpty() && (token.front().isLetter() || token.front() == QLatin1Char('_'));
}

// `textLeftOpen`: a text of the line is not closed where the statement ends, so
// its values and texts can't be paired.
void dbcValueLine(DbcFileState_t& state, const QString& line, bool textLeftOpen)
{
    const QStringList tokens = CanInputsModel::splitDBCLine(line.left(line.size() - 1));
    // The keyword alone is an entry of the header's symbol list (NS_); "VAL_ id
    // signal ;" lists no values, which leaves nothing to apply; a value without
    // its text, or no signal, can't be paired.
    if (tokens.size() == 1 || tokens.size() == 3)
        return;
    // An environment variable's states: no channel of this program is one, so
    // there is nothing to apply them to, and nothing the user misses.
    if (dbcNamesEnvironmentVariable(tokens.at(1)))
        return;
    if (tokens.size() < 5) {
        dbcStatementUnreadable(state, line);
        return;
    }
    CanInput* input = dbcImportedInput(state, tokens.at(1), tokens.at(2), line);
    if (!input)
        return;
    if (textLeftOpen) {
        dbcTextLeftOut(state, input, line);
        return;
    }
    if ((tokens.size() - 3) % 2 != 0) {
        dbcStatementUnreadable(state, line);
        return;
    }
    QMap<qint32, QString> labels;
    for (qsizetype i = 3; i + 1 < tokens.size(); i += 2) {
        bool ok = false;
        const int value = tokens.at(i).toInt(&ok, 10);
        if (ok)
            labels.insert(value, tokens.at(i + 1));
    }
    if (labels.isEmpty())
        return;
    const Unit* enumerated = Units::getUnit(EnumeratedQuantity, QString());
    input->setup->unitType = Quantity(EnumeratedQuantity);
    input->inputUnit = enumerated;
    // The signal line's unit may belong to another quantity (a "°C" signal would
    // show its states through the kelvin offset).
    input->setup->unit = enumerated;
    input->setup->sampling = 0;
    // The input keeps the value its signal line defines; the file keys its labels
    // by raw value, and the setup finds the raw value of a shown one through the
    // same scale and offset. Taken from the signal line: the input may have been
    // given another value table before.
    const DbcSignal_t signal = state.signalLines.value(input);
    input->setup->labels = labels;
    // A scale of 0 names no raw value: its labels stay keyed by the value itself.
    const bool scaled = signal.scale != 0 && std::isfinite(signal.scale) && std::isfinite(signal.offset);
    input->setup->labelScale = scaled ? signal.scale : 1.0;
    input->setup->labelOffset = scaled ? signal.offset : 0.0;
    // The range in the numbers the input now shows (the enumerated unit is plain).
    input->setup->rangeMin = enumerated->toSI(signal.min);
    input->setup->rangeMax = enumerated->toSI(signal.max);
}

// "SIG_VALTYPE_ id signal : type;": the signal's bits are an IEEE 754 number, single
// (1, 32 bits) or double precision (2, 64 bits). Like a comment, a line that names
// no signal imported from this file changes nothing (and is told when the file
// defines no such signal before it).
void dbcValueTypeLine(DbcFileState_t& state, const QString& line)
{
    QString body = line.endsWith(QLatin1Char(';')) ? line.chopped(1) : line;
    // The colon may stand apart or be glued to the name or the type; a name holds none.
    body.replace(QLatin1Char(':'), QStringLiteral(" : "));
    const QStringList tokens = CanInputsModel::splitDBCLine(body);
    // The keyword alone is an entry of the header's symbol list (NS_).
    if (tokens.size() == 1)
        return;
    if (tokens.size() != 5 || tokens.at(3) != QLatin1String(":")) {
        dbcStatementUnreadable(state, line);
        return;
    }
    CanInput* input = dbcImportedInput(state, tokens.at(1), tokens.at(2), line);
    if (!input)
        return;
    bool ok = false;
    const int type = tokens.at(4).toInt(&ok, 10);
    if (!ok || type < CanValueInteger || type > CanValueDouble) {
        // Read as an integer, its value would be wrong without a word: left out.
        qDebug() << DbcSignature << "Invalid signal value type" << line;
        dbcRefuseInput(state, input, DbcUnreadable, state.lineNumber, line);
        return;
    }
    const int width = type == CanValueFloat ? 32 : 64;
    if (type != CanValueInteger && input->bitCount != width) {
        qDebug() << DbcSignature << "Floating-point signal of" << input->bitCount << "bits" << line;
        dbcRefuseInput(state, input, DbcFloatWidth);
        return;
    }
    input->valueType = type;
    input->setup->decimals = input->scaleDecimals();
}

// Appends the reasons of what was left out of a file to a box's parts.
void dbcLeftOutParts(const DbcFileState_t& state, QStringList& parts)
{
    const auto names = [](const QStringList& list) { return truncatedLine(list.join(QStringLiteral(", "))); };
    const DbcLeftOut_t& fd = state.leftOut[DbcCanFd];
    if (fd.messages > 0)
        parts << dbcCounted(
                     fd.messages,
                     QT_TRANSLATE_NOOP("CanInputsModel", "1 message with a DLC above 8 (CAN FD) was not imported"),
                     QT_TRANSLATE_NOOP("CanInputsModel", "%n messages with a DLC above 8 (CAN FD) were not imported"))
                + dbcCounted(fd.signalCount, QT_TRANSLATE_NOOP("CanInputsModel", ", with 1 signal:"),
                             QT_TRANSLATE_NOOP("CanInputsModel", ", with %n signals:"))
                + QLatin1Char(' ') + names(fd.messageNames);
    const DbcLeftOut_t& unreadable = state.leftOut[DbcUnreadable];
    if (unreadable.signalCount > 0 || unreadable.messages > 0) {
        QString text = dbcCounted(unreadable.signalCount,
                                  QT_TRANSLATE_NOOP("CanInputsModel",
                                                    "1 signal was not imported because its line or "
                                                    "its message's line could not be read"),
                                  QT_TRANSLATE_NOOP("CanInputsModel",
                                                    "%n signals were not imported because their line "
                                                    "or their message's line could not be read"));
        if (!unreadable.messageNames.isEmpty())
            text += QStringLiteral("; ") + CanInputsModel::tr("messages:") + QLatin1Char(' ')
                + names(unreadable.messageNames);
        if (unreadable.firstLine > 0)
            parts << text + QStringLiteral("; ") + CanInputsModel::tr("the first is line %1:").arg(unreadable.firstLine)
                  << truncatedLine(unreadable.firstText);
        else
            parts << text;
    }
    // The signals of a reason, counted and named by their lines.
    const auto listed = [&](int reason, const char* one, const char* many) {
        const DbcLeftOut_t& leftOut = state.leftOut[reason];
        if (leftOut.signalCount > 0)
            parts << dbcCounted(leftOut.signalCount, one, many) + QLatin1Char(' ') + names(leftOut.signalLines);
    };
    listed(DbcOutsideFrame,
           QT_TRANSLATE_NOOP("CanInputsModel",
                             "1 signal reaches outside the 8 bytes of a CAN frame, can never decode and was not "
                             "imported:"),
           QT_TRANSLATE_NOOP("CanInputsModel",
                             "%n signals reach outside the 8 bytes of a CAN frame, can never decode and were not "
                             "imported:"));
    listed(DbcBeyondDlc,
           QT_TRANSLATE_NOOP("CanInputsModel",
                             "1 signal lies in bytes beyond the DLC of its message and was not imported:"),
           QT_TRANSLATE_NOOP("CanInputsModel",
                             "%n signals lie in bytes beyond the DLC of their message and were not imported:"));
    listed(DbcMuxValueOutOfRange,
           QT_TRANSLATE_NOOP("CanInputsModel",
                             "1 multiplexed signal has a value its multiplexer can never carry and was not "
                             "imported:"),
           QT_TRANSLATE_NOOP("CanInputsModel",
                             "%n multiplexed signals have a value their multiplexer can never carry and were not "
                             "imported:"));
    listed(DbcFloatWidth,
           QT_TRANSLATE_NOOP("CanInputsModel",
                             "1 floating-point signal (SIG_VALTYPE_) is not 32 bits long for single or 64 for double "
                             "precision and was not imported:"),
           QT_TRANSLATE_NOOP("CanInputsModel",
                             "%n floating-point signals (SIG_VALTYPE_) are not 32 bits long for single or 64 for "
                             "double precision and were not imported:"));
    listed(DbcByteOrder,
           QT_TRANSLATE_NOOP("CanInputsModel",
                             "1 signal gives a byte order other than 0 (Motorola) or 1 (Intel) and was not imported:"),
           QT_TRANSLATE_NOOP("CanInputsModel",
                             "%n signals give a byte order other than 0 (Motorola) or 1 (Intel) and were not "
                             "imported:"));
    listed(DbcNamesLaterSignal,
           QT_TRANSLATE_NOOP("CanInputsModel",
                             "1 comment, value table or value type (SIG_VALTYPE_) stands before the signal it names "
                             "and was not applied:"),
           QT_TRANSLATE_NOOP("CanInputsModel",
                             "%n comments, value tables or value types (SIG_VALTYPE_) stand before the signals they "
                             "name and were not applied:"));
    listed(DbcNamesNoSignal,
           QT_TRANSLATE_NOOP("CanInputsModel",
                             "1 comment, value table or value type (SIG_VALTYPE_) names a signal the file does not "
                             "define and was not applied:"),
           QT_TRANSLATE_NOOP("CanInputsModel",
                             "%n comments, value tables or value types (SIG_VALTYPE_) name signals the file does not "
                             "define and were not applied:"));
    listed(DbcUnreadableStatement,
           QT_TRANSLATE_NOOP("CanInputsModel",
                             "1 comment, value table or value type (SIG_VALTYPE_) could not be read and was not "
                             "applied:"),
           QT_TRANSLATE_NOOP("CanInputsModel",
                             "%n comments, value tables or value types (SIG_VALTYPE_) could not be read and were not "
                             "applied:"));
    listed(DbcUnreadableText,
           QT_TRANSLATE_NOOP("CanInputsModel",
                             "1 comment or value table has a text that is not closed where its statement ends and "
                             "was not imported:"),
           QT_TRANSLATE_NOOP("CanInputsModel",
                             "%n comments or value tables have a text that is not closed where their statement "
                             "ends and were not imported:"));
}

// Why a file's text is refused before any of it is read: empty when it is within
// the caps. It sees the lines the parser reads.
QString dbcOverCaps(const QString& text, const QString& shownPath)
{
    int signalLines = 0;
    DbcLineReader reader(text, DbcMaxLineLength);
    DbcLine_t line;
    while (reader.next(line)) {
        if (line.overlongLine > 0 && line.overlongLine <= DbcMaxLines)
            return CanInputsModel::tr("Line %1 of the DBC file %2 is longer than %3 characters; the file was not "
                                      "imported.")
                .arg(line.overlongLine)
                .arg(shownPath)
                .arg(DbcMaxLineLength);
        if (line.firstLine + line.lineCount - 1 > DbcMaxLines)
            return CanInputsModel::tr("The DBC file %1 has more than %2 lines and was not imported.")
                .arg(shownPath)
                .arg(DbcMaxLines);
        if (dbcKeyword(line.text.trimmed(), QLatin1String("SG_")) && ++signalLines > DbcMaxSignals)
            return CanInputsModel::tr("The DBC file %1 has more than %2 signals and was not imported.")
                .arg(shownPath)
                .arg(DbcMaxSignals);
    }
    return QString();
}

// Reads one file's inputs into `created`; a file over the caps gives none and a
// box. `statements` counts the statements parsed.
void dbcFile(const QString& path, QList<CanInput*>& created, qint64& statements)
{
    qDebug() << "Import DBC: " << path;
    const QString shownPath = QDir::toNativeSeparators(path);
    QFile file;
    QString error;
    if (!RegularFile::open(file, path, &error, DbcMaxBytes)) {
        showError("Can't open file " + shownPath + " for import.\n" + error);
        return;
    }
    // Read no further than the cap, should the file have grown since it was looked at.
    const QByteArray bytes = file.read(DbcMaxBytes + 1);
    file.close();
    // Refused before any of it is read: nothing of the file is imported.
    const auto refuseFile = [](const QString& why) {
        qDebug().noquote() << DbcSignature << why;
        showError(why);
    };
    if (bytes.size() > DbcMaxBytes) {
        refuseFile(CanInputsModel::tr("The DBC file %1 is larger than %2 MiB and was not imported.")
                       .arg(shownPath)
                       .arg(DbcMaxBytes >> 20));
        return;
    }
    QString text = dbcText(bytes);
    const QString overCap = dbcOverCaps(text, shownPath);
    if (!overCap.isEmpty()) {
        refuseFile(overCap);
        return;
    }
    const qsizetype before = created.size();
    DbcFileState_t state;
    DbcLineReader reader(text, DbcMaxLineLength);
    DbcLine_t read;
    while (reader.next(read)) {
        ++statements;
        const QString line = dbcLineText(read);
        state.lineNumber = read.firstLine;
        if (dbcKeyword(line, QLatin1String("BO_"))) {
            dbcMessageLine(state, line);
        } else if (dbcKeyword(line, QLatin1String("SG_"))) {
            dbcSignalLine(state, line, created);
        } else if (line.startsWith(QLatin1String("CM_ SG_"))) {
            dbcCommentLine(state, line);
        } else if (dbcKeyword(line, QLatin1String("VAL_"))) {
            dbcValueLine(state, line, read.textLeftOpen);
        } else if (dbcKeyword(line, QLatin1String("SIG_VALTYPE_"))) {
            dbcValueTypeLine(state, line);
        }
        // The rest (nodes, attributes, environment variables (EV_, ENVVAR_DATA_)
        // and the comments of all but signals) holds nothing an input keeps.
    }
    dbcMessageEnd(state);
    dbcTellUnresolved(state);
    if (!state.refusedInputs.isEmpty()) {
        const auto refused = std::remove_if(created.begin() + before, created.end(), [&state](CanInput* input) {
            if (!state.refusedInputs.contains(input))
                return false;
            delete input;
            return true;
        });
        created.erase(refused, created.end());
    }
    const qsizetype imported = created.size() - before;
    if (imported > 0 && state.refused == 0 && state.swappedRanges == 0 && state.withoutMultiplexer.isEmpty())
        return;
    // One box per file: what came of it, and what was left out and why, each line once.
    QStringList parts;
    if (imported == 0)
        parts << CanInputsModel::tr("The DBC file %1 gave no signal.").arg(shownPath);
    else
        parts << dbcCounted(int(imported), QT_TRANSLATE_NOOP("CanInputsModel", "The DBC file %1 gave 1 signal."),
                            QT_TRANSLATE_NOOP("CanInputsModel", "The DBC file %1 gave %n signals."))
                     .arg(shownPath);
    if (state.refused > 0) {
        // Counted here; each line is told under its reason.
        parts << dbcCounted(state.refused, QT_TRANSLATE_NOOP("CanInputsModel", "1 line was refused:"),
                            QT_TRANSLATE_NOOP("CanInputsModel", "%n lines were refused:"));
        dbcLeftOutParts(state, parts);
    }
    if (state.swappedRanges > 0)
        parts << dbcCounted(state.swappedRanges,
                            QT_TRANSLATE_NOOP("CanInputsModel",
                                              "1 signal gave its range as [max|min]; it was swapped (line %1)."),
                            QT_TRANSLATE_NOOP("CanInputsModel",
                                              "%n signals gave their range as [max|min]; it was "
                                              "swapped (first on line %1)."))
                     .arg(state.firstSwappedLine);
    if (!state.withoutMultiplexer.isEmpty())
        parts << dbcCounted(int(state.withoutMultiplexer.size()),
                            QT_TRANSLATE_NOOP("CanInputsModel",
                                              "1 multiplexed signal has no multiplexer (\"M\") in "
                                              "its message and was given the default one, 8 bits at "
                                              "bit 56:"),
                            QT_TRANSLATE_NOOP("CanInputsModel",
                                              "%n multiplexed signals have no multiplexer (\"M\") "
                                              "in their message and were given the default one, 8 "
                                              "bits at bit 56:"))
              << truncatedLine(state.withoutMultiplexer.join(QStringLiteral(", ")));
    qDebug().noquote() << DbcSignature << parts.join(QLatin1Char(' '));
    // An error only when the file gave nothing; else its signals are in, and this is a notice.
    if (imported == 0)
        showError(parts.join(QLatin1Char('\n')));
    else
        showInfo(parts.join(QLatin1Char('\n')));
}

// ---- .canx ----------------------------------------------------------------------------

quint32 canxUInt(const QDomElement& element, const char* name, int base)
{
    bool ok = false;
    const uint value = element.attribute(QLatin1String(name)).toUInt(&ok, base);
    return ok ? quint32(value) : 0u;
}

CanInput* canxChannel(const QString& baseName, const QDomElement& mob, const QDomElement& frame,
                      const QDomElement& channel)
{
    auto* input = new CanInput();
    const quint32 shift = canxUInt(mob, "shift", 10) % 32;
    const quint32 position = canxUInt(frame, "offset", 10) << shift;

    QString id = channel.attribute(QStringLiteral("id"));
    id.remove(QStringLiteral("c_"));
    id.replace(QLatin1Char('_'), QLatin1Char(' '));
    const QString name = baseName + QStringLiteral(" - ") + id;
    input->setName(name);
    input->setup->displayName = name;

    const QString type = channel.attribute(QStringLiteral("type"));
    int width = 0;
    int endianness = EndiannessIntel;
    int byteOffset = int(std::min(canxUInt(channel, "byteOffset", 10), quint32(CanInput::MaxStoredOffset)));
    if (type == QLatin1String("u8") || type == QLatin1String("s8")) {
        width = 8;
    } else if (type == QLatin1String("u16-le") || type == QLatin1String("s16-le")) {
        width = 16;
    } else if (type == QLatin1String("u16-be") || type == QLatin1String("s16-be")) {
        width = 16;
        endianness = EndiannessMotorola;
        byteOffset = 6 - byteOffset;
    }
    const quint32 canbusId = canxUInt(mob, "canbusID", 16);
    if (mob.attribute(QStringLiteral("type")) == QLatin1String("Compound8")) {
        input->canId = qint32(canbusId);
        input->compoundMessage = true;
        input->compoundId = int(position + canxUInt(mob, "compoundOffset", 10));
        input->compoundIdBitCount = 8;
        input->compoundIdBitOffset = endianness == EndiannessMotorola ? 56 : 0;
    } else {
        input->canId = qint32(canbusId + position);
    }
    input->endianness = endianness;
    input->byteOffset = byteOffset;
    input->bitOffset = int(std::min(canxUInt(channel, "bitPosition", 10), quint32(CanInput::MaxStoredOffset)));
    bool ok = false;
    int bitCount = channel.attribute(QStringLiteral("bitCount")).toInt(&ok, 10);
    if (!ok)
        bitCount = -1;
    input->bitCount = bitCount >= 1 ? bitCount : width;
    input->isSigned = type.startsWith(QLatin1Char('s')) ? SignednessSigned : SignednessUnsigned;

    const int decimals = channel.attribute(QStringLiteral("decimalPlaces")).toInt();
    const double p = std::pow(10.0, double(decimals));
    const double multiplier = channel.hasAttribute(QStringLiteral("multiplier"))
        ? channel.attribute(QStringLiteral("multiplier")).toDouble()
        : 1.0;
    input->multiplier = multiplier / p;
    input->offset = channel.attribute(QStringLiteral("offset")).toDouble() / p;
    input->divider = 1.0;
    if (channel.hasAttribute(QStringLiteral("divider"))) {
        const int divider = channel.attribute(QStringLiteral("divider")).toInt(&ok, 10);
        if (ok)
            input->divider = double(divider);
        else
            // 0 would make every value infinite; the neutral divider keeps the signal.
            qDebug() << "void CanInputsModel::action_importCanx()"
                     << "Divider is no integer, 1 used:" << channel.attribute(QStringLiteral("divider")) << name;
    }

    const QString unitText = channel.attribute(QStringLiteral("unit"));
    const Unit* unit = Units::findUnit(unitText);
    if (!unit) {
        qDebug() << "Not recognized unit" << unitText;
        unit = Units::unitlessUnit();
    }
    input->inputUnit = unit;
    input->setup->unit = unit;
    input->setup->unitType = unit->quantity;
    input->setup->decimals = input->scaleDecimals();
    return input;
}

// Far above any real network description (hundreds of channels); a table of
// hundreds of thousands of inputs would take minutes to build.
constexpr int canxMaxChannels = 20000;

void canxFile(const QString& path, QList<CanInput*>& created)
{
    // An outside file: read it like the program's own definition files (size cap, no entities).
    QFile file(path);
    QString text;
    QString error;
    QDomDocument document;
    if (!XmlInput::readText(&file, QDir::toNativeSeparators(path), &text, &error)
        || !XmlInput::parse(document, text, QDir::toNativeSeparators(path), &error)) {
        qDebug() << "void canxFile(const QString&, QList<CanInput*>&)" << error;
        showError(error);
        return;
    }
    const QDomElement root = document.firstChildElement(QStringLiteral("CANbuseXport"));
    if (root.isNull())
        return;
    const QString baseName = QFileInfo(path).completeBaseName();
    const int channelCount = document.elementsByTagName(QStringLiteral("channel")).size();
    if (channelCount > canxMaxChannels) {
        const QString refusal = CanInputsModel::tr("%1 describes %2 channels; at most %3 are imported from one file.")
                                    .arg(QDir::toNativeSeparators(path))
                                    .arg(channelCount)
                                    .arg(canxMaxChannels);
        qDebug().noquote() << "void canxFile(const QString&, QList<CanInput*>&)" << refusal;
        showError(refusal);
        return;
    }
    for (QDomElement mob = root.firstChildElement(QStringLiteral("mob")); !mob.isNull();
         mob = mob.nextSiblingElement(QStringLiteral("mob")))
        for (QDomElement frame = mob.firstChildElement(QStringLiteral("frame")); !frame.isNull();
             frame = frame.nextSiblingElement(QStringLiteral("frame")))
            for (QDomElement channel = frame.firstChildElement(QStringLiteral("channel")); !channel.isNull();
                 channel = channel.nextSiblingElement(QStringLiteral("channel")))
                created.append(canxChannel(baseName, mob, frame, channel));
}

// ---- .trace ---------------------------------------------------------------------------

// The frame of a trace line and its time in whole milliseconds; false for a line
// whose time is no number of a sane size or whose identifier is no hexadecimal number.
bool traceFrame(const QByteArray& line, canFrame_t& frame, qint64& ms)
{
    const QList<QByteArray> fields = line.simplified().split(' ');
    auto field = [&fields](int i) { return i < fields.size() ? fields.at(i) : QByteArray(); };
    bool ok = false;
    const double time = field(1).toDouble(&ok);
    if (!ok || !std::isfinite(time) || std::fabs(time) >= 9.0e15)
        return false;
    ms = qint64(time);
    const uint id = field(3).toUInt(&ok, 16);
    if (!ok)
        return false;
    frame = canFrame_t{0, 0, 0};
    frame.canChannelAndId = quint32(id) & 0x1FFFFFFFu;
    for (int i = 0; i < 8; ++i)
        frame.canData = (frame.canData << 8) | quint64(field(5 + i).toUInt(nullptr, 16) & 0xFFu);
    return true;
}

// Queues the frames of one trace file. Their times count from the file's first frame,
// on from the end of what is queued already; lines that are no frame or go back in
// time are left out and told in one box.
void traceFile(const QString& path, QList<canFrame_t>& queue)
{
    QFile file;
    QString error;
    if (!RegularFile::open(file, path, &error)) {
        showError(CanInputsModel::tr("Can't open file %1 for import.").arg(QDir::toNativeSeparators(path))
                  + QLatin1Char('\n') + error);
        return;
    }
    const qint64 base = queue.isEmpty() ? 0 : qint64(queue.last().timestamp) + 1;
    qint64 first = 0;
    qint64 last = 0;
    qsizetype played = 0;
    int lineNumber = 0;
    int refused = 0;
    int firstRefusedLine = 0;
    QString firstRefused;
    int backwards = 0;
    int firstBackwardsLine = 0;
    while (!file.atEnd()) {
        const QByteArray line = QString::fromUtf8(file.readLine()).toLatin1();
        ++lineNumber;
        // A blank line is no frame.
        if (line.trimmed().isEmpty() || line.startsWith(';'))
            continue;
        canFrame_t frame;
        qint64 ms = 0;
        if (!traceFrame(line, frame, ms)
            || (played > 0 && ms - first + base > qint64(std::numeric_limits<quint32>::max()))) {
            if (refused++ == 0) {
                firstRefusedLine = lineNumber;
                firstRefused = truncatedLine(QString::fromLatin1(line.trimmed()));
            }
            continue;
        }
        if (played == 0) {
            first = ms;
            last = ms;
        }
        if (ms < last) {
            if (backwards++ == 0)
                firstBackwardsLine = lineNumber;
            continue;
        }
        last = ms;
        frame.timestamp = quint32(ms - first + base);
        queue.append(frame);
        ++played;
    }
    if (played > 0 && refused == 0 && backwards == 0)
        return;
    QStringList parts;
    const QString shownPath = QDir::toNativeSeparators(path);
    if (played == 0)
        parts << CanInputsModel::tr("The trace %1 gave no frame to replay.").arg(shownPath);
    else
        parts << CanInputsModel::tr("Of the trace %1, %n frames are replayed.", nullptr, int(played)).arg(shownPath);
    if (refused > 0)
        parts << CanInputsModel::tr("%n lines were no frame; the first is line %1:", nullptr, refused)
                     .arg(firstRefusedLine)
              << firstRefused;
    if (backwards > 0)
        parts << CanInputsModel::tr("The times run backwards in %n lines, which were left out; the first is line %1.",
                                    nullptr, backwards)
                     .arg(firstBackwardsLine);
    qDebug().noquote() << "void CanInputsModel::action_simulateTrace()" << parts.join(QLatin1Char(' '));
    showError(parts.join(QLatin1Char('\n')));
}

} // namespace caninputsimportimpl

QStringList CanInputsModel::splitDBCLine(const QString& line)
{
    QStringList tokens;
    QString token;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (quoted) {
            // \" within a text is a quote of the text.
            if (c == QLatin1Char('\\') && i + 1 < line.size() && line.at(i + 1) == QLatin1Char('"')) {
                token.append(QLatin1Char('"'));
                ++i;
            } else if (c == QLatin1Char('"')) {
                quoted = false;
                tokens.append(token);
                token.clear();
            } else {
                token.append(c);
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c.isSpace()) {
            if (!token.isEmpty())
                tokens.append(token);
            token.clear();
        } else {
            token.append(c);
        }
    }
    if (!token.isEmpty())
        tokens.append(token);
    return tokens;
}

int CanInputsModel::parseDBCExtractionString(const QString& text, int& bitOffset, int& bitCount, Endianness& endianness,
                                             Signedness& signedness)
{
    return caninputsimportimpl::dbcExtraction(text, bitOffset, bitCount, endianness, signedness)
            == caninputsimportimpl::DbcExtractionRead
        ? 0
        : 1;
}

void CanInputsModel::action_importDBC()
{
    const QStringList paths = pathSaver.getOpenFileNames(PathSaver::OpenDbc, tr("Select CAN DBC configuration files"));
    QList<CanInput*> created;
    for (const QString& path : paths)
        caninputsimportimpl::dbcFile(path, created, dbcStatements);
    addChannels(created, true);
}

void CanInputsModel::action_importCanx()
{
    const QStringList paths
        = pathSaver.getOpenFileNames(PathSaver::OpenCanx, tr("Select CAN Input configuration files"));
    QList<CanInput*> created;
    for (const QString& path : paths)
        caninputsimportimpl::canxFile(path, created);
    addChannels(created, true);
}

void CanInputsModel::action_simulateTrace()
{
    const QStringList paths
        = pathSaver.getOpenFileNames(PathSaver::OpenTrace, tr("Select Ecumaster .trace file to simulate"));
    for (const QString& path : paths)
        caninputsimportimpl::traceFile(path, frameSimulationQueue);
    // The replay starts at the first frame's time, not at 0.
    frameSimulationTime = frameSimulationQueue.isEmpty() ? 0 : frameSimulationQueue.first().timestamp;
    frameSimulationTimer->start(1);
}

void CanInputsModel::slot_frameSimulationTick()
{
    if (frameSimulationQueue.isEmpty()) {
        frameSimulationTimer->stop();
        return;
    }
    QList<canFrame_t> batch;
    while (!frameSimulationQueue.isEmpty()) {
        const quint32 t = frameSimulationQueue.first().timestamp;
        if (t < frameSimulationTime) {
            frameSimulationTime = 0;
            break;
        }
        if (t > frameSimulationTime) {
            ++frameSimulationTime;
            break;
        }
        batch.append(frameSimulationQueue.takeFirst());
    }
    // Replayed frames drive the inputs as live ones would.
    if (!batch.isEmpty())
        slot_newCanFrameBatch(batch);
}
