/*
 * Feeds OBDAnalyzer batches of CAN frames written as short texts and checks what it makes of them:
 * decoded entries, detected service 22 data, the views and the log file. frameOf and framesOf turn
 * the texts into frames, which go in through slot_newCanFrameBatch; results are read from
 * entries(), detected() and the two text views. Entries and detected data are available as soon as
 * the slot returns, while the entry view is refreshed later from the event loop. Logging needs the
 * folder .varnix/log to exist in the current home.
 */
#include "TestMain.h"
#include "TestUtil.h"

#include "can/OBDAnalyzer.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest>

#include <memory>

namespace {

// "7E8:03 41 0D 32 AA AA AA AA"; a leading "1|" puts the frame on interface 1.
canFrame_t frameOf(const QString& text)
{
    // The text has an identifier and data bytes, both hexadecimal, separated by a colon; exactly
    // one colon is expected.
    QString spec = text;
    quint32 channel = 0;
    if (spec.startsWith(QLatin1String("1|"))) {
        // The interface is carried in bit 31 of the identifier word, above the 29 bits an extended
        // identifier can use. "1|7E8" therefore becomes 0x800007E8.
        channel = 1u << 31;
        spec = spec.mid(2);
    }
    const QStringList parts = spec.split(QLatin1Char(':'));
    const quint32 id = parts.at(0).toUInt(nullptr, 16);
    // fromHex skips the spaces between the bytes.
    const QByteArray bytes = QByteArray::fromHex(parts.at(1).toLatin1());
    quint64 data = 0;
    // The first byte ends up in the most significant position, so "03 41 0D 32 AA AA AA AA" gives
    // 0x03410D32AAAAAAAA. Missing bytes are filled with zeros. The quint8 cast matters because a
    // byte such as AA may be negative as a char and would otherwise set all the higher bits.
    for (int i = 0; i < 8; ++i)
        data = (data << 8) | quint8(i < bytes.size() ? bytes.at(i) : 0);
    return canFrame_t{data, channel | id, 0};
}

QList<canFrame_t> framesOf(const QStringList& texts)
{
    QList<canFrame_t> frames;
    for (const QString& text : texts)
        frames << frameOf(text);
    return frames;
}

// Matches the whole button text and returns null when no button has it.
QPushButton* buttonNamed(QWidget& widget, const QString& text)
{
    for (QPushButton* button : widget.findChildren<QPushButton*>())
        if (button->text() == text)
            return button;
    return nullptr;
}

} // namespace

class TestObdAnalyzer : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestUtil::TemporaryHome> home;

private slots:
    void initTestCase()
    {
        home = std::make_unique<TestUtil::TemporaryHome>();
        // The analyzer does not create this folder itself, as worksWithoutLogFolder shows.
        QVERIFY(QDir(home->path()).mkpath(QStringLiteral(".varnix/log")));
    }

    void entries_data()
    {
        QTest::addColumn<QStringList>("frames");
        QTest::addColumn<QStringList>("lastEntry"); // the lines after the leading line break; empty: no entry
        QTest::addColumn<int>("count");

        // The length 03 covers 41 0D 32, so the AA bytes are padding and stay out of DATA. The
        // service is the answer byte less 0x40: 0x41 gives 01.
        QTest::newRow("mode 01 answer") << QStringList{"7E8:03 41 0D 32 AA AA AA AA"}
                                        << QStringList{"Response 7E8 03 41 0D 32 AA AA AA AA ", "ECU ID: 0",
                                                       "Service: 01 Show current data", "PID: 0D", "DATA: 32 "}
                                        << 1;
        // 7DF addresses all ECUs, so there is no single number to print as the ECU ID.
        QTest::newRow("broadcast request")
            << QStringList{"7DF:02 01 0C 00 00 00 00 00"}
            << QStringList{"Broadcast request 7DF 02 01 0C 00 00 00 00 00 ", "ECU ID: Broadcast",
                           "Service: 01 Show current data", "PID: 0C"}
            << 1;
        // 7F marks a refusal; the next byte is the rejected service, 22, and the one after it the
        // reason, 31.
        QTest::newRow("negative answer") << QStringList{"7E8:03 7F 22 31 00 00 00 00"}
                                         << QStringList{"Response 7E8 03 7F 22 31 00 00 00 00 ", "ECU ID: 0",
                                                        "Negative response",
                                                        "Rejected service: Read Data By Identifier",
                                                        "Reason: Neg Response - Request Out Of Range"}
                                         << 1;
        // 0xC5 less 0x40 is 0x85. The byte 01 that follows is shown in the raw line only, without
        // a PID or DATA line.
        QTest::newRow("answer of service 85")
            << QStringList{"7E9:02 C5 01 00 00 00 00 00"}
            << QStringList{"Response 7E9 02 C5 01 00 00 00 00 00 ", "ECU ID: 1", "Service: 85 Control DTC Settings"}
            << 1;
        // Nothing can be subtracted from an answer byte below 0x40, so it is printed as it is and
        // called unknown, although 0x10 is a service with a name in ObdServiceNameTable.
        QTest::newRow("answer byte below 0x40")
            << QStringList{"7E8:02 10 01 00 00 00 00 00"}
            << QStringList{"Response 7E8 02 10 01 00 00 00 00 00 ", "ECU ID: 0", "Service: 10 unknown"} << 1;
        // The identifier holds the target and then the source address, here 10 and F1. The ECU is
        // the target 0x10, printed in decimal as 16. Service 22 has a PID of two bytes.
        QTest::newRow("29-bit request") << QStringList{"18DA10F1:03 22 F1 90 00 00 00 00"}
                                        << QStringList{"Request 18DA10F1 03 22 F1 90 00 00 00 00 ", "ECU ID: 16",
                                                       "Service: 22 Read Data By Identifier", "PID: F190"}
                                        << 1;
        // The addresses are swapped in an answer, so the same ECU 16 is now found in the last
        // byte. Length 5 less the three bytes 62 F1 90 leaves two data bytes.
        QTest::newRow("29-bit answer") << QStringList{"18DAF110:05 62 F1 90 AB CD 00 00"}
                                       << QStringList{"Response 18DAF110 05 62 F1 90 AB CD 00 00 ", "ECU ID: 16",
                                                      "Service: 22 Read Data By Identifier", "PID: F190",
                                                      "DATA: AB CD "}
                                       << 1;
        QTest::newRow("29-bit broadcast") << QStringList{"18DB33F1:02 09 02 00 00 00 00 00"}
                                          << QStringList{"Broadcast request 18DB33F1 02 09 02 00 00 00 00 00 ",
                                                         "ECU ID: Broadcast", "Service: 09 Request vehicle information"}
                                          << 1;
        QTest::newRow("other identifier") << QStringList{"123:02 01 0C 00 00 00 00 00"} << QStringList() << 0;
        // Same identifier and data as the first row, but with bit 31 set, which an analyzer for
        // interface 0 must skip.
        QTest::newRow("other interface") << QStringList{"1|7E8:03 41 0D 32 AA AA AA AA"} << QStringList() << 0;
        // A single frame has room for at most seven bytes after its length, so a length of 8 is
        // not decoded; the raw line and the ECU ID still appear.
        QTest::newRow("single frame of 8 bytes")
            << QStringList{"7E8:08 41 0D 32 AA AA AA AA"}
            << QStringList{"Response 7E8 08 41 0D 32 AA AA AA AA ", "ECU ID: 0"} << 1;
        // 10 0A announces ten bytes: six in the first frame and four in the consecutive one, whose
        // last three zeros are padding. Each of the three frames makes an entry, flow control
        // included, and the assembled message is decoded in the entry of the last one.
        QTest::newRow("multi-frame answer")
            << QStringList{"7E8:10 0A 62 F1 90 01 02 03", "7E0:30 00 00 00 00 00 00 00", "7E8:21 04 05 06 07 00 00 00"}
            << QStringList{"Response 7E8 21 04 05 06 07 00 00 00 ", "ECU ID: 0", "Service: 22 Read Data By Identifier",
                           "PID: F190", "DATA: 01 02 03 04 05 06 07 "}
            << 3;
        // The frame before is a complete single frame, so there is no open message to continue and
        // the bytes are not decoded.
        QTest::newRow("stray consecutive frame")
            << QStringList{"7E8:03 41 0D 32 AA AA AA AA", "7E8:21 01 02 03 04 05 06 07"}
            << QStringList{"Response 7E8 21 01 02 03 04 05 06 07 ", "ECU ID: 0"} << 2;
    }

    void entries()
    {
        QFETCH(QStringList, frames);
        QFETCH(QStringList, lastEntry);
        QFETCH(int, count);
        OBDAnalyzer analyzer(nullptr, 0);
        analyzer.slot_newCanFrameBatch(framesOf(frames));
        QCOMPARE(analyzer.entries().size(), count);
        // Every expected entry begins with a line break. The check is skipped for rows without
        // entries because last() needs a non-empty list.
        if (count > 0)
            QCOMPARE(analyzer.entries().last(), QLatin1Char('\n') + lastEntry.join(QLatin1Char('\n')));
    }

    void interfaceOne()
    {
        OBDAnalyzer analyzer(nullptr, 1);
        // The same frame on both interfaces, so the identifier alone cannot decide which one is
        // kept.
        analyzer.slot_newCanFrameBatch(framesOf({"7E8:03 41 0D 32 AA AA AA AA", "1|7E8:03 41 0D 32 AA AA AA AA"}));
        QCOMPARE(analyzer.entries().size(), 1);
    }

    void entriesAreCapped()
    {
        OBDAnalyzer analyzer(nullptr, 0);
        QList<canFrame_t> frames;
        for (int i = 0; i < 1001; ++i)
            frames << frameOf(QStringLiteral("7E8:03 41 0D %1 00 00 00 00").arg(i % 256, 2, 16, QLatin1Char('0')));
        // One frame more than the limit of 1000. The data byte counts up from 00, so a first entry
        // with 01 proves that the oldest was dropped rather than the newest.
        analyzer.slot_newCanFrameBatch(frames);
        QCOMPARE(analyzer.entries().size(), 1000);
        QVERIFY(analyzer.entries().first().startsWith(QLatin1String("\nResponse 7E8 03 41 0D 01 ")));
    }

    void detection_data()
    {
        QTest::addColumn<QStringList>("frames");
        QTest::addColumn<QString>("detected");
        // The answer identifier is the request's plus 8. Length 7 less the three bytes 62 F1 90
        // leaves four data bytes, listed under the request's identifier.
        QTest::newRow("single frame") << QStringList{"7E0:03 22 F1 90 00 00 00 00", "7E8:07 62 F1 90 01 02 03 04"}
                                      << "7E0 22F190 : 01 02 03 04 \n";
        // A PID already detected for the same request identifier keeps its line and its first
        // values; the 09 bytes are ignored.
        QTest::newRow("twice") << QStringList{"7E0:03 22 F1 90 00 00 00 00", "7E8:07 62 F1 90 01 02 03 04",
                                              "7E0:03 22 F1 90 00 00 00 00", "7E8:07 62 F1 90 09 09 09 09"}
                               << "7E0 22F190 : 01 02 03 04 \n";
        // 0x14 announces 20 bytes: 62 F1 90 and 17 of data, which arrive as 3, 7 and 7. The flow
        // control frame from the tester in between must not disturb the assembly or replace the
        // remembered request.
        QTest::newRow("multi-frame with flow control")
            << QStringList{"7E0:03 22 F1 90 00 00 00 00", "7E8:10 14 62 F1 90 01 02 03", "7E0:30 00 00 00 00 00 00 00",
                           "7E8:21 04 05 06 07 08 09 0A", "7E8:22 0B 0C 0D 0E 0F 10 11"}
            << "7E0 22F190 : 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 \n";
        // The PID in the answer must equal the one requested; F191 does not answer F190.
        QTest::newRow("other identifier answered")
            << QStringList{"7E0:03 22 F1 90 00 00 00 00", "7E8:07 62 F1 91 01 02 03 04"} << QString();
        // 0x61 answers service 21, not 22.
        QTest::newRow("other service") << QStringList{"7E0:03 22 F1 90 00 00 00 00", "7E8:07 61 F1 90 01 02 03 04"}
                                       << QString();
        QTest::newRow("29-bit") << QStringList{"18DA10F1:03 22 F1 90 00 00 00 00", "18DAF110:05 62 F1 90 AB CD 00 00"}
                                << "18DA10F1 22F190 : AB CD \n";
        // Any ECU may answer a broadcast, so 7EA is accepted although it is not 7DF plus 8, and
        // the line names the request's identifier.
        QTest::newRow("broadcast") << QStringList{"7DF:03 22 01 02 00 00 00 00", "7EA:04 62 01 02 FF 00 00 00"}
                                   << "7DF 220102 : FF \n";
    }

    void detection()
    {
        QFETCH(QStringList, frames);
        QFETCH(QString, detected);
        OBDAnalyzer analyzer(nullptr, 0);
        analyzer.slot_newCanFrameBatch(framesOf(frames));
        // The first text view holds the entries, the second the detected data; the order of the
        // child widgets matters here.
        auto* view = analyzer.findChildren<QPlainTextEdit*>().value(1);
        QCOMPARE(view->toPlainText(), detected);
        // Generating channels is left out of this edition: the button stays disabled.
        QVERIFY(!buttonNamed(analyzer, "Generate UDS channels")->isEnabled());
        // Of the rows above, just "single frame" meets all three conditions, and its data is the
        // four bytes 01 02 03 04.
        if (frames.size() == 2 && !detected.isEmpty() && frames.first().startsWith(QLatin1String("7E0")))
            QCOMPARE(analyzer.detected().first().dataLength, 4);
    }

    void clearForgetsDetectedData()
    {
        OBDAnalyzer analyzer(nullptr, 0);
        analyzer.slot_newCanFrameBatch(framesOf({"7E0:03 22 F1 90 00 00 00 00", "7E8:07 62 F1 90 01 02 03 04"}));
        buttonNamed(analyzer, "Clear")->click();
        const QList<QPlainTextEdit*> views = analyzer.findChildren<QPlainTextEdit*>();
        QCOMPARE(views.at(0)->toPlainText(), QString());
        QCOMPARE(views.at(1)->toPlainText(), QString());
        QVERIFY(!buttonNamed(analyzer, "Generate UDS channels")->isEnabled());
        // No new request is sent: Clear drops the views and the detected values but not the last
        // request, so a lone answer is still matched to 7E0 and listed with its new values.
        analyzer.slot_newCanFrameBatch(framesOf({"7E8:07 62 F1 90 05 06 07 08"}));
        QCOMPARE(views.at(1)->toPlainText(), QStringLiteral("7E0 22F190 : 05 06 07 08 \n"));
    }

    void refreshesOnceAndFollowsTheEnd()
    {
        OBDAnalyzer analyzer(nullptr, 0);
        analyzer.show();
        QPlainTextEdit* view = analyzer.findChildren<QPlainTextEdit*>().first();
        int refreshes = 0;
        connect(view, &QPlainTextEdit::textChanged, this, [&refreshes] { ++refreshes; });
        analyzer.slot_newCanFrameBatch(framesOf({"7E8:03 41 0D 32 AA AA AA AA"}));
        analyzer.slot_newCanFrameBatch(framesOf({"7E8:03 41 0C 32 AA AA AA AA"}));
        // Two batches have arrived but the view is untouched, because the refresh waits for the
        // event loop. QTRY_COMPARE then runs the loop, and both batches end up in one refresh.
        QCOMPARE(refreshes, 0);
        QTRY_COMPARE(refreshes, 1);
        QCOMPARE(view->toPlainText(), analyzer.entries().join(QLatin1Char('\n')));

        QList<canFrame_t> many;
        // Enough entries to overflow the view, so that there is a scroll range to test.
        for (int i = 0; i < 200; ++i)
            many << frameOf(QStringLiteral("7E8:03 41 0D 32 AA AA AA AA"));
        analyzer.slot_newCanFrameBatch(many);
        QTRY_COMPARE(refreshes, 2);
        QScrollBar* bar = view->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        QCOMPARE(bar->value(), bar->maximum());
        // Once the user has scrolled away from the end, a refresh must keep the position instead
        // of jumping back down.
        bar->setValue(0);
        analyzer.slot_newCanFrameBatch(many);
        QTRY_COMPARE(refreshes, 3);
        QCOMPARE(bar->value(), 0);
    }

    void logFile()
    {
        // A home of its own: analysers made within the same second append to one file.
        TestUtil::TemporaryHome own;
        QVERIFY(QDir(own.path()).mkpath(QStringLiteral(".varnix/log")));
        QString name;
        {
            // The inner scope destroys the analyzer before its log is read; the name is kept
            // outside because it is needed afterwards.
            OBDAnalyzer analyzer(nullptr, 0);
            name = analyzer.logFileName();
            // The second frame has an identifier that is not OBD and must leave no trace in the
            // log.
            analyzer.slot_newCanFrameBatch(framesOf({"7E8:03 41 0D 32 AA AA AA AA", "123:00 00 00 00 00 00 00 00"}));
        }
        const QFileInfo info(name);
        // Canonical paths are compared because a temporary folder may be reached through a
        // symbolic link.
        QCOMPARE(QFileInfo(info.absolutePath()).canonicalFilePath(),
                 QFileInfo(QDir(own.path()).filePath(".varnix/log")).canonicalFilePath());
        // Group 1 captures the time in the file name, which the first line of the log must repeat
        // exactly.
        const QRegularExpression pattern(
            QStringLiteral("^CAN_OBD_Analyze_(\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d)\\.txt$"));
        const QRegularExpressionMatch match = pattern.match(info.fileName());
        QVERIFY2(match.hasMatch(), qPrintable(info.fileName()));
        QFile file(name);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        // The blank line after the heading comes from the line break each entry starts with.
        QCOMPARE(text,
                 QStringLiteral("CAN OBD Analyzer log start ") + match.captured(1)
                     + QStringLiteral("\n\nResponse 7E8 03 41 0D 32 AA AA AA AA \nECU ID: 0\nService: 01 Show "
                                      "current data\nPID: 0D\nDATA: 32 \n"));
    }

    void worksWithoutLogFolder()
    {
        // A home without .varnix/log: frames are still decoded, and neither the folder nor the log
        // file is created.
        TestUtil::TemporaryHome bare;
        OBDAnalyzer analyzer(nullptr, 0);
        analyzer.slot_newCanFrameBatch(framesOf({"7E8:03 41 0D 32 AA AA AA AA"}));
        QCOMPARE(analyzer.entries().size(), 1);
        QVERIFY(!QFile::exists(analyzer.logFileName()));
    }

    void window()
    {
        OBDAnalyzer analyzer(nullptr, 0);
        QCOMPARE(analyzer.windowTitle(), QStringLiteral("OBD / UDS Analyzer"));
        QCOMPARE(analyzer.size(), QSize(800, 600));
        QVERIFY(analyzer.findChild<QLabel*>()->text() == QStringLiteral("Detected service 22 data"));
        // Both views are for reading only, unlike the editable text of DTCDialog.
        for (QPlainTextEdit* view : analyzer.findChildren<QPlainTextEdit*>())
            QVERIFY(view->isReadOnly());
    }
};

VARNIX_TEST_MAIN(TestObdAnalyzer)
#include "tst_obdanalyzer.moc"
