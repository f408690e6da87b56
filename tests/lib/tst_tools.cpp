/*
 * Checks free helper functions for message boxes, text formatting, hex dumps, unique names,
 * parsing and shell commands. Most tests are table-driven: a _data slot fills rows and its partner
 * compares the helper's result with each one. Message and log tests create their capture objects
 * first, call the helper, then read what was caught. Some helpers depend on process-wide state,
 * namely the main window pointer, the default locale and the shell launcher. Tests that change it
 * put it back before they end, since all slots run in one process.
 */
#include "TestMain.h"
#include "LogCapture.h"
#include "lib/Globals.h"
#include "lib/MessageCapture.h"
#include "lib/Tools.h"
#include "lib/UniqueNameSet.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <limits>

class TestTools : public QObject
{
    Q_OBJECT

private slots:
    void showError_masksMakerWordInBoxOnly_data();
    void showError_masksMakerWordInBoxOnly();
    void showInfo_titleAndNoLog();
    void messages_nullParentMeansMainWindow();
    void messages_defaultPresenterDoesNotBlockOffscreen();

    void formatNumber_data();
    void formatNumber();
    void timestampToString_data();
    void timestampToString();
    void bytesToHex_data();
    void bytesToHex();
    void hexDump_splitsIntoLinesOf16();
    void dumpBuffer_arrayInitialiser();

    void makeUniqueName_data();
    void makeUniqueName();
    void uniqueNameSetFollowsMakeUniqueName();
    void sanitizeFileName_data();
    void sanitizeFileName();
    void truncateWithEllipsis_data();
    void truncateWithEllipsis();
    void argIfPlaceholder_data();
    void argIfPlaceholder();
    void splitQuoted_data();
    void splitQuoted();
    void appendTextChunk_reassemblesText();
    void parseImageSize_data();
    void parseImageSize();

    void runShellCommand_passesTextToBash_data();
    void runShellCommand_passesTextToBash();
    void runShellCommand_failedStartIsLogged();
    void runShellCommand_defaultLauncherRunsBash();
};

void TestTools::showError_masksMakerWordInBoxOnly_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain") << "Cannot open file"
                           << "Cannot open file";
    QTest::newRow("lower-case word") << "ostrel server down, ask ostrel"
                                     << "X server down, ask X";
    // The word is replaced wherever the letters occur, even between dots in a longer name.
    QTest::newRow("inside a word") << "www.ostrel.com"
                                   << "www.X.com";
    // The search is case-sensitive, so other spellings reach the box unchanged.
    QTest::newRow("capitalised stays") << "Ostrel and OSTREL"
                                       << "Ostrel and OSTREL";
    QTest::newRow("empty") << ""
                           << "";
}

void TestTools::showError_masksMakerWordInBoxOnly()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    MessageCapture capture;
    // Must exist before showError is called, as it can only collect lines logged while it is
    // alive.
    LogCapture log;
    showError(text);
    QCOMPARE(capture.count(), 1);
    QCOMPARE(capture.messages().at(0).kind, MessageKind::Error);
    QCOMPARE(capture.messages().at(0).title, QStringLiteral("Error"));
    QCOMPARE(capture.lastText(), shown);
    // The log keeps the text as passed, quoted by the debug stream.
    QCOMPARE(log.lines().size(), 1);
    QCOMPARE(log.types().at(0), QtDebugMsg);
    // The unmasked text is expected here, so the replacement has to work on what the box shows and
    // not on what is logged.
    QCOMPARE(log.lines().at(0), QStringLiteral("showError: \"%1\"").arg(text));
}

void TestTools::showInfo_titleAndNoLog()
{
    MessageCapture capture;
    LogCapture log;
    showInfo(QStringLiteral("Saved ostrel"));
    QCOMPARE(capture.count(), 1);
    QCOMPARE(capture.errorCount(), 0);
    QCOMPARE(capture.messages().at(0).title, QStringLiteral("Info"));
    // Unlike showError, showInfo shows the word unmasked and writes nothing to the log.
    QCOMPARE(capture.lastText(), QStringLiteral("Saved ostrel"));
    QVERIFY(log.lines().isEmpty());
}

void TestTools::messages_nullParentMeansMainWindow()
{
    MessageCapture capture;
    {
        QMainWindow window;
        QWidget child;
        // The global is read when a message is shown, so setting it just before the call is
        // enough. An explicit parent, as in the second call, takes precedence over it.
        mainWindow = &window;
        showInfo(QStringLiteral("a"));
        showInfo(QStringLiteral("b"), &child);
        // Cleared before the window is destroyed at the end of the block; otherwise the global
        // would point to a dead object in later calls and tests.
        mainWindow = nullptr;
        QCOMPARE(capture.messages().at(0).parent.data(), static_cast<QWidget*>(&window));
        QCOMPARE(capture.messages().at(1).parent.data(), &child);
    }
    // With neither a parent nor a main window, the message has no parent at all.
    showInfo(QStringLiteral("c"));
    QCOMPARE(capture.messages().at(2).parent.data(), nullptr);
}

void TestTools::messages_defaultPresenterDoesNotBlockOffscreen()
{
    // On a platform with a real display the default presenter could wait for someone to close the
    // box, which would hang the test run.
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        QSKIP("only meaningful on the offscreen platform");
    // No capture installed: the default must log and return instead of exec().
    LogCapture log;
    showError(QStringLiteral("boom"));
    showInfo(QStringLiteral("fine"));
    // showError logs one line of its own, and the default presenter adds one for each message: 1 +
    // 2 = 3. That is why "boom" is looked for at index 1 and "fine" at index 2.
    QCOMPARE(log.lines().size(), 3);
    QVERIFY(log.lines().at(1).contains(QStringLiteral("boom")));
    QVERIFY(log.lines().at(2).contains(QStringLiteral("fine")));

    // A capture restores the previous presenter when it ends, nested ones too.
    {
        MessageCapture outer;
        {
            MessageCapture inner;
            showInfo(QStringLiteral("x"));
            QCOMPARE(inner.count(), 1);
        }
        showInfo(QStringLiteral("y"));
        // A count of one also proves that "x" went to the inner capture alone and was not passed
        // on to the outer one.
        QCOMPARE(outer.count(), 1);
        QCOMPARE(outer.lastText(), QStringLiteral("y"));
    }
}

void TestTools::formatNumber_data()
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    QTest::addColumn<double>("value");
    // The sign picks the notation: zero or more means fixed with that many decimals, a negative
    // number means exponent form with its absolute value as the count.
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("expected");
    QTest::newRow("nan 2") << nan << 2 << "?";
    QTest::newRow("nan 0") << nan << 0 << "?";
    // NaN is handled ahead of the notation, so it gives "?" for negative counts too.
    QTest::newRow("nan -3") << nan << -3 << "?";
    QTest::newRow("fixed 2") << 3.14159 << 2 << "3.14";
    // Slightly above 2.5, so the result does not depend on how an exact tie is rounded.
    QTest::newRow("fixed 0 rounds") << 2.5001 << 0 << "3";
    QTest::newRow("fixed negative") << -0.125 << 1 << "-0.1";
    QTest::newRow("exponent 2") << 12345.678 << -2 << "1.23e+04";
    QTest::newRow("exponent 1 small") << 0.000456 << -1 << "4.6e-04";
    QTest::newRow("inf") << inf << 2 << "inf";
    QTest::newRow("-inf") << -inf << 2 << "-inf";
    // Counts from broken files: bounded text, no overflow of -INT_MIN.
    QTest::newRow("huge fixed") << 1.5 << 2000000000 << "1.500000000000000000000000000000";
    QTest::newRow("INT_MIN exponent") << 1.5 << std::numeric_limits<int>::min()
                                      << "1.500000000000000000000000000000e+00";
}

void TestTools::formatNumber()
{
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(QString, expected);
    QCOMPARE(::formatNumber(value, decimals), expected);
}

void TestTools::timestampToString_data()
{
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("expected");
    QTest::newRow("zero is no date") << qint64(0) << "0";
    // Built from local date and time because the function prints local time; a fixed millisecond
    // count would only match in one time zone. The 999 ms check that the fraction is cut off,
    // since rounding would show 23:05:10.
    const QDateTime local(QDate(2024, 2, 29), QTime(23, 5, 9, 999));
    QTest::newRow("local time, ms dropped") << local.toMSecsSinceEpoch() << "2024-02-29 23:05:09";
    const QDateTime morning(QDate(2001, 1, 2), QTime(7, 8, 9));
    QTest::newRow("24-hour, padded") << morning.toMSecsSinceEpoch() << "2001-01-02 07:08:09";
    // Noon on that day is -43200000 ms in UTC. Negative values are real dates; only exactly 0
    // stands for no date.
    const QDateTime before(QDate(1969, 12, 31), QTime(12, 0, 0));
    QTest::newRow("before 1970") << before.toMSecsSinceEpoch() << "1969-12-31 12:00:00";
}

void TestTools::timestampToString()
{
    QFETCH(qint64, ms);
    QFETCH(QString, expected);
    // The :: is needed, because inside the class the plain name finds the test slot, which hides
    // the free function. The same holds for the other slots named after their helper.
    QCOMPARE(::timestampToString(ms), expected);
    // Digits stay ASCII whatever the user's locale.
    const QLocale old;
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
    const QString arabic = ::timestampToString(ms);
    // Restored before the comparison, because a failing QCOMPARE returns from the function at once
    // and would leave the Arabic locale set for the tests that follow.
    QLocale::setDefault(old);
    QCOMPARE(arabic, expected);
}

void TestTools::bytesToHex_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty") << QByteArray() << "";
    // Each byte brings its own space on both sides, so two spaces stand between neighbours and one
    // at either end.
    QTest::newRow("two bytes") << QByteArray("\x41\x0A", 2) << " 41  0A ";
    // The length is given explicitly because the data begin with a zero byte, where a plain C
    // string would end.
    QTest::newRow("upper-case, zero and ff") << QByteArray("\x00\xab\xff", 3) << " 00  AB  FF ";
}

void TestTools::bytesToHex()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    QCOMPARE(::bytesToHex(bytes), expected);
}

void TestTools::hexDump_splitsIntoLinesOf16()
{
    QByteArray data;
    for (int i = 0; i < 20; ++i)
        data.append(char(0x3E + i)); // '>' ... 'Q'
    // Replaces '?' and '@' with a value just above and one just below the printable ASCII range.
    // Both must show as a dot in the text column while the hex column keeps their real values.
    data[1] = '\x7F';                // not printable
    data[2] = '\x1F';                // not printable
    LogCapture log;
    hexDump(data.constData(), data.size());
    // 20 bytes make one full line of 16 and a second one of 4. The short line is not padded.
    QCOMPARE(log.lines().size(), 2);
    QCOMPARE(log.lines().at(0),
             QStringLiteral("\"3e 7f 1f 41 42 43 44 45 46 47 48 49 4a 4b 4c 4d \" \">..ABCDEFGHIJKLM\""));
    QCOMPARE(log.lines().at(1), QStringLiteral("\"4e 4f 50 51 \" \"NOPQ\""));

    log.clear();
    // Exactly 16 bytes must not produce an empty second line.
    hexDump(data.constData(), 16);
    QCOMPARE(log.lines().size(), 1);
    log.clear();
    hexDump(data.constData(), 0);
    QCOMPARE(log.lines().size(), 0);
}

void TestTools::dumpBuffer_arrayInitialiser()
{
    // One byte more than a row holds, so the last one goes on a row of its own. With the opening
    // and closing lines that makes four.
    QByteArray data(17, '\x01');
    // Where char is signed this byte is negative. It must still print as two digits and not be
    // sign-extended to something like 0xfffffffe.
    data[16] = '\xfe';
    LogCapture log;
    dumpBuffer(data.constData(), data.size());
    QCOMPARE(log.lines().size(), 4);
    QCOMPARE(log.lines().at(0), QStringLiteral("buffer={"));
    // The separator follows every value, including the last in a row and the last of all.
    QCOMPARE(log.lines().at(1), QStringLiteral("0x01, ").repeated(16));
    QCOMPARE(log.lines().at(2), QStringLiteral("0xfe, "));
    QCOMPARE(log.lines().at(3), QStringLiteral("}"));
}

void TestTools::makeUniqueName_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("free") << QStringList{"Run", "Run 1"} << "Other"
                          << "Other";
    // Names are compared with case, so "run" does not block "Run".
    QTest::newRow("free, case differs") << QStringList{"run"} << "Run"
                                        << "Run";
    QTest::newRow("empty list") << QStringList{} << "Run"
                                << "Run";
    QTest::newRow("no number starts at 1") << QStringList{"Run"} << "Run"
                                           << "Run 1";
    QTest::newRow("skips taken") << QStringList{"Run", "Run 1", "Run 2"} << "Run"
                                 << "Run 3";
    // A number as last word is replaced by the next free one, so the result is "Run 4" and not
    // "Run 3 1".
    QTest::newRow("counts on from number") << QStringList{"Run 3"} << "Run 3"
                                           << "Run 4";
    // Counting starts after the name's own number and only goes up: 4 is taken, so 5 is used,
    // although 2 is free.
    QTest::newRow("counts on, gaps filled later") << QStringList{"Run 3", "Run 4", "Run 1"} << "Run 3"
                                                  << "Run 5";
    // A last word too large for 32 bits counts as ordinary text, so a new number is appended,
    // starting at 1.
    QTest::newRow("number beyond 32 bits") << QStringList{"Run 99999999999"} << "Run 99999999999"
                                           << "Run 99999999999 1";
    // A name that is only a number has no text in front to keep. It stays whole as the base and
    // its value is counted on: "7 8", not "8".
    QTest::newRow("bare number") << QStringList{"7", "7 7"} << "7"
                                 << "7 8";
    QTest::newRow("last word only") << QStringList{"a 2 b"} << "a 2 b"
                                    << "a 2 b 1";
    // The number still fits in 32 bits when read, but the next one does not, so the counting needs
    // a wider type.
    QTest::newRow("from INT_MAX") << QStringList{"Run 2147483647"} << "Run 2147483647"
                                  << "Run 2147483648";
}

void TestTools::makeUniqueName()
{
    QFETCH(QStringList, names);
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(::makeUniqueName(names, name), expected);
    // A set started from the same names must pick the same name as the function, and must then
    // count it as taken.
    UniqueNameSet set(names);
    QCOMPARE(set.take(name), expected);
    QVERIFY(set.contains(expected));
}

// Many names in a row, many of them alike: the same names as makeUniqueName over
// the names taken so far.
void TestTools::uniqueNameSetFollowsMakeUniqueName()
{
    QStringList inputs;
    // The remainder gives "Sig 0" to "Sig 6" over and over, so these inputs keep colliding with
    // numbers already handed out for "Sig" and "Sig 3".
    for (int i = 0; i < 60; ++i)
        inputs << QStringLiteral("Sig") << QStringLiteral("Sig 3") << QStringLiteral("Sig %1").arg(i % 7)
               << QStringLiteral("7") << QStringLiteral("Other");
    // Begins with gaps in the numbering, so both ways of choosing must step over names that were
    // there before.
    QStringList taken{QStringLiteral("Sig 2"), QStringLiteral("Sig 5 1"), QStringLiteral("Sig 9")};
    UniqueNameSet set(taken);
    for (const QString& name : std::as_const(inputs)) {
        // The reference answer comes from the plain list, and the result is added to it
        // afterwards. List and set thus hold the same names before each round.
        const QString expected = ::makeUniqueName(taken, name);
        QCOMPARE(set.take(name), expected);
        taken.append(expected);
    }
    // Thousands of one name: each copy counts on where the last one stopped.
    UniqueNameSet many;
    for (int i = 0; i < 20000; ++i)
        many.take(QStringLiteral("Speed"));
    // The first take returned plain "Speed" and the other 19999 returned "Speed 1" to "Speed
    // 19999", so this one gets 20000.
    QCOMPARE(many.take(QStringLiteral("Speed")), QStringLiteral("Speed 20000"));
}

void TestTools::sanitizeFileName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("colon and slash") << "a:b/c"
                                     << "a_b_c";
    // Nine characters give nine underscores: each is replaced on its own, and runs are not merged.
    QTest::newRow("all forbidden") << "\\/:*?\"<>|"
                                   << "_________";
    // These characters mean something in a regular expression but are allowed in file names, so
    // they must survive.
    QTest::newRow("regex-special kept") << "a.b[c]^$(d)+e-f"
                                        << "a.b[c]^$(d)+e-f";
    QTest::newRow("unicode kept") << "Prüfstand °C"
                                  << "Prüfstand °C";
    QTest::newRow("empty") << ""
                           << "";
}

void TestTools::sanitizeFileName()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    // The const copy selects the overload that returns a new string. The non-const name below
    // selects the one that edits its argument and returns a reference to that same object.
    const QString original = name;
    QCOMPARE(::sanitizeFileName(original), expected); // copy form
    QCOMPARE(original, name);
    QString& same = ::sanitizeFileName(name); // in-place form
    QCOMPARE(name, expected);
    QCOMPARE(&same, &name);
}

void TestTools::truncateWithEllipsis_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("max");
    QTest::addColumn<QString>("expected");
    // The limit counts the characters kept, and the ellipsis comes on top: a limit of 4 gives 5
    // characters. Text of exactly 4 is left alone.
    QTest::newRow("longer") << "abcdefghij" << 4 << QStringLiteral("abcd\u2026");
    QTest::newRow("exactly n") << "abcd" << 4 << "abcd";
    QTest::newRow("shorter") << "ab" << 4 << "ab";
    QTest::newRow("zero") << "ab" << 0 << QStringLiteral("\u2026");
}

void TestTools::truncateWithEllipsis()
{
    QFETCH(QString, text);
    QFETCH(int, max);
    QFETCH(QString, expected);
    QCOMPARE(::truncateWithEllipsis(text, max), expected);
    // The function edits its argument as well as returning the result, so the variable itself must
    // hold the shortened text.
    QCOMPARE(text, expected);
}

void TestTools::argIfPlaceholder_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("expected");
    QTest::newRow("%1") << "roller_%1_speed" << 2 << "roller_2_speed";
    QTest::newRow("none") << "engine_speed" << 2 << "engine_speed";
    QTest::newRow("only %3") << "load cell %3" << 12 << "load cell 12";
    // The placeholder with the lowest number is replaced, not the first in the text, and the other
    // one stays for a later call.
    QTest::newRow("lowest of two") << "%2 of %1" << 5 << "%2 of 5";
    QTest::newRow("negative") << "x%1" << -1 << "x-1";
    QTest::newRow("percent sign alone") << "100 %" << 3 << "100 %";
    QTest::newRow("%0 is no placeholder") << "a%0" << 3 << "a%0";
    // The lone percent sign is followed by a space and is skipped; the search has to go on to the
    // real placeholder behind it.
    QTest::newRow("%9, after a lone percent sign") << "5 % of %9" << 4 << "5 % of 4";
    QTest::newRow("percent sign last") << "load 5%" << 4 << "load 5%";
}

void TestTools::argIfPlaceholder()
{
    QFETCH(QString, pattern);
    QFETCH(int, index);
    QFETCH(QString, expected);
    QCOMPARE(::argIfPlaceholder(pattern, index), expected);
}

void TestTools::splitQuoted_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<QStringList>("expected");
    // Quotes protect the separator and are then dropped. The space after the closing quote is
    // trimmed.
    QTest::newRow("quoted separator") << "a,\"b,c\" ,d" << QChar(',') << QStringList{"a", "b,c", "d"};
    // An empty line is one empty field, not an empty list.
    QTest::newRow("empty line") << "" << QChar(',') << QStringList{""};
    QTest::newRow("trailing separator") << "a;b;" << QChar(';') << QStringList{"a", "b", ""};
    QTest::newRow("trimmed") << "  a \t;  b " << QChar(';') << QStringList{"a", "b"};
    // Each quote merely switches the quoted state on or off. Two in a row cancel out, so a doubled
    // quote does not yield a literal one.
    QTest::newRow("doubled quote vanishes") << "say \"\"hi\"\",x" << QChar(',') << QStringList{"say hi", "x"};
    QTest::newRow("quote mid-field toggles") << "ab\"c,d\"e,f" << QChar(',') << QStringList{"abc,de", "f"};
    QTest::newRow("tab separator") << "1\t2\t3" << QChar('\t') << QStringList{"1", "2", "3"};
    // Without a closing quote the quoted state lasts to the end of the line, so the second comma
    // does not split.
    QTest::newRow("unclosed quote") << "a,\"b,c" << QChar(',') << QStringList{"a", "b,c"};
}

void TestTools::splitQuoted()
{
    QFETCH(QString, line);
    QFETCH(QChar, separator);
    QFETCH(QStringList, expected);
    QCOMPARE(::splitQuoted(line, separator), expected);
}

void TestTools::appendTextChunk_reassemblesText()
{
    QString pending;
    const quint8 a[4] = {'H', 'e', 'l', 'l'};
    const quint8 b[4] = {'o', 0, 'Z', 'Z'};
    const quint8 c[4] = {0, 'x', 'y', 'z'};
    const quint8 d[4] = {0xE4, 0, 0, 0};
    // No zero byte in this chunk, so the text is unfinished: the result is empty and the
    // characters wait in pending for the next call.
    QCOMPARE(appendTextChunk(pending, a), QString());
    QCOMPARE(pending, QStringLiteral("Hell"));
    QCOMPARE(appendTextChunk(pending, b), QStringLiteral("Hello"));
    QCOMPARE(pending, QString());                                    // bytes after the zero are dropped
    QCOMPARE(appendTextChunk(pending, c), QString());                // empty text ends at once
    // The result has no "xyz" in front, so the bytes behind the zero in the previous chunk were
    // dropped. 0xE4 becomes U+00E4 directly, as in Latin-1; in UTF-8 it would only begin a longer
    // sequence.
    QCOMPARE(appendTextChunk(pending, d), QStringLiteral("\u00e4")); // one byte, one character
}

void TestTools::parseImageSize_data()
{
    QTest::addColumn<QString>("text");
    // Height divided by width. A star for the width gives 100 / 0.5 = 200, a star for the height
    // gives 120 * 0.5 = 60.
    QTest::addColumn<float>("ratio");
    QTest::addColumn<QSize>("expected");
    const QSize bad(-1, -1);
    QTest::newRow("star width") << "*,100" << 0.5f << QSize(200, 100);
    QTest::newRow("star height") << "120,*" << 0.5f << QSize(120, 60);
    QTest::newRow("both stars") << "*,*" << 0.5f << bad;
    QTest::newRow("no comma") << "100" << 0.5f << bad;
    QTest::newRow("three parts") << "1,2,3" << 0.5f << bad;
    QTest::newRow("two numbers") << "640,480" << 0.5f << QSize(640, 480);
    // The ratio matters only when there is a star, so zero is accepted here and refused in the
    // next row.
    QTest::newRow("two numbers, no ratio") << "640,480" << 0.0f << QSize(640, 480);
    QTest::newRow("star without ratio") << "*,100" << 0.0f << bad;
    QTest::newRow("star negative ratio") << "*,100" << -1.0f << bad;
    QTest::newRow("no number") << "abc,100" << 0.5f << bad;
    QTest::newRow("star and no number") << "*,abc" << 0.5f << bad;
    QTest::newRow("beyond 32 bits") << "99999999999,1" << 0.5f << bad;
    // 100 * 0.333 is 33.3 and the fraction is cut off. The next row does the same with 10 / 3.
    QTest::newRow("truncates") << "100,*" << 0.333f << QSize(100, 33);
    QTest::newRow("truncates width") << "*,10" << 3.0f << QSize(3, 10);
    // 2000000000 / 1e-9 is about 2e18, far beyond int, so the size must be rejected before it is
    // converted.
    QTest::newRow("huge derived") << "*,2000000000" << 1e-9f << bad;
}

void TestTools::parseImageSize()
{
    QFETCH(QString, text);
    QFETCH(float, ratio);
    QFETCH(QSize, expected);
    QCOMPARE(::parseImageSize(text, ratio), expected);
}

void TestTools::runShellCommand_passesTextToBash_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("starts");
    QTest::newRow("empty starts nothing") << "" << 0;
    QTest::newRow("plain") << "echo hi" << 1;
    QTest::newRow("quotes and semicolons untouched") << "echo 'a b'; ls \"$HOME\"" << 1;
}

void TestTools::runShellCommand_passesTextToBash()
{
    QFETCH(QString, command);
    QFETCH(int, starts);
    QList<QStringList> calls;
    const ShellLauncher old = setShellLauncher([&](const QString& program, const QStringList& args) {
        calls.append(QStringList{program} + args);
        return true;
    });
    runShellCommand(command);
    setShellLauncher(old);
    QCOMPARE(calls.size(), starts);
    // An empty command never reaches the launcher, so there is no first call to look at. Otherwise
    // the whole text must arrive as the single argument after -c, with quotes and $HOME left for
    // bash to interpret.
    if (starts)
        QCOMPARE(calls.at(0), (QStringList{"/bin/bash", "-c", command}));
}

void TestTools::runShellCommand_failedStartIsLogged()
{
    // Returning false stands for a program that could not be started. runShellCommand has to turn
    // that into one warning that names itself and the command.
    const ShellLauncher old = setShellLauncher([](const QString&, const QStringList&) { return false; });
    LogCapture log;
    runShellCommand(QStringLiteral("does-not-matter"));
    setShellLauncher(old);
    QCOMPARE(log.lines().size(), 1);
    QCOMPARE(log.types().at(0), QtWarningMsg);
    QVERIFY(log.lines().at(0).contains(QStringLiteral("runShellCommand")));
    QVERIFY(log.lines().at(0).contains(QStringLiteral("does-not-matter")));
}

void TestTools::runShellCommand_defaultLauncherRunsBash()
{
    if (!QFileInfo::exists(QStringLiteral("/bin/bash")))
        QSKIP("no /bin/bash");
    // The directory and the marker in it are removed when this object goes out of scope, so it
    // must outlive the wait below.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString marker = dir.filePath(QStringLiteral("ran"));
    // Bash syntax on purpose: [[ ]] fails under a plain sh.
    runShellCommand(QStringLiteral("[[ 1 == 1 ]] && touch '%1'").arg(marker));
    // Polls for up to ten seconds, because bash runs as a separate process and the marker may not
    // exist yet when runShellCommand returns.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(marker), 10000);
}

VARNIX_TEST_MAIN(TestTools)
#include "tst_tools.moc"
