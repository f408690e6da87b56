/*
 * Drives the CSV import dialog without a person at the screen. A replaced file dialog runner
 * answers with the path in nextFile, stored settings supply the header row and the separator, and
 * the checks read the parsed values, the previews, the message boxes and the channels. The
 * importer takes both inputs while it is constructed, so a test sets nextFile and calls
 * storeChoices before it creates one. Channels start with the single value -1.0, so a list still
 * equal to that shows that nothing was written, while slot_accept stands for a click on OK. Slots
 * with the suffix _data feed the slot of the same name, one run per row.
 */
#include "TestMain.h"
#include "TestUtil.h"

#include "app/MySettings.h"
#include "app/paths/PathSaver.h"
#include "channels/ChannelSetup.h"
#include "lib/MessageCapture.h"
#include "lib/Units.h"
#include "runs/VectorChannel.h"
#include "tables/CsvVectorImporter.h"
#include "widgets/numbers/UnitComboBox.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QtTest>

#include <memory>

namespace {

// Recipe for one channel built by makeChannels. The quantity decides which units fit: here 1 takes
// units of time such as day, 9 temperatures such as °C, 15 lengths such as m and km, and 0 serves
// the tests in which no unit matters.
struct ImportChannel_t
{
    QString key;
    QString name;
    int quantity;
};

} // namespace

class TestCsvVectorImporter : public QObject
{
    Q_OBJECT

private:
    // Held by pointer because it is created in initTestCase, not with the test object; it then
    // lives until the test object is destroyed.
    std::unique_ptr<TestUtil::TemporaryHome> home;
    // Removed with its contents when the test object goes; initTestCase checks that it could be
    // created, since every CSV path lies in it.
    QTemporaryDir dir;
    // Kept so that cleanupTestCase can put it back; the runner installed in between captures this
    // object and must not outlive it.
    PathSaver::FileDialogRunner previousRunner;
    QString nextFile; // empty: the file dialog is cancelled
    // Owns the channels of all tests. The lists that makeChannels returns hold plain pointers into
    // it, and nothing is removed before the end, so these stay valid while an importer uses them.
    std::vector<std::unique_ptr<VectorChannel>> channelStore;

    // Returns the path of the new file, or an empty string if it cannot be opened. An empty
    // nextFile then acts like a cancelled dialog, and the checks on the values fail.
    QString writeCsv(const QByteArray& text)
    {
        // Counts over all calls, so each file gets a name of its own (import1.csv, import2.csv)
        // and no data row can read what an earlier one left behind.
        static int counter = 0;
        const QString path = dir.filePath(QStringLiteral("import%1.csv").arg(++counter));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write(text);
        // The file object closes as it goes out of scope here, which flushes the text, so the
        // importer later finds the complete file.
        return path;
    }

    // Channels with a private setup of their own (quantity, name), each holding one old value.
    QList<VectorChannel*> makeChannels(const QList<ImportChannel_t>& specs)
    {
        QList<VectorChannel*> list;
        for (const ImportChannel_t& spec : specs) {
            auto channel = std::make_unique<VectorChannel>(100.0, QString(), spec.name, spec.quantity, 1, nullptr);
            channel->setup->key = spec.key;
            channel->setup->displayName = spec.name;
            channel->setup->unitType = Quantity(spec.quantity);
            channel->setup->unit = Units::defaultUnit(spec.quantity);
            // None of the imports in these tests yields -1, so finding this value again means that
            // the channel was left alone.
            channel->getRawValuesForWrite() = {-1.0};
            // The plain pointer has to be taken before the next line, because the move leaves
            // channel empty.
            list << channel.get();
            channelStore.push_back(std::move(channel));
        }
        return list;
    }

    // fromRow and separator are stored before the dialog opens, as a user left them.
    void storeChoices(int fromRow, int separatorIndex)
    {
        // The row counts from 1, so 3 means that the header is the third line. The separator is an
        // index into its combo box: 0 comma, 1 semicolon, 2 tab. Values from an earlier test stay
        // stored, hence each test that reads a file sets both.
        MySettings::instance().setValue(QStringLiteral("UserSetting/CsvVectorImporter_fromRow"), fromRow);
        MySettings::instance().setValue(QStringLiteral("UserSetting/CsvVectorImporter_separator"), separatorIndex);
    }

private slots:
    void initTestCase()
    {
        home = std::make_unique<TestUtil::TemporaryHome>();
        QVERIFY(dir.isValid());
        Units::init();
        MySettings::instance();
        // The runner replaces the modal wait for every file dialog that PathSaver opens. It reads
        // nextFile at the time of the call, so one installation serves all tests.
        previousRunner = PathSaver::setFileDialogRunner([this](QFileDialog& dialog) {
            if (nextFile.isEmpty())
                return int(QDialog::Rejected);
            // Selecting the file and returning Accepted leaves the dialog in the state a person's
            // choice would, and the caller can ask it for the selected file.
            dialog.selectFile(nextFile);
            return int(QDialog::Accepted);
        });
    }

    void cleanupTestCase() { PathSaver::setFileDialogRunner(previousRunner); }

    // With nextFile empty the runner rejects at once, and exec must then return Rejected by itself
    // instead of showing an import dialog that nobody closes.
    void cancelledFileDialogRejects()
    {
        nextFile.clear();
        const QList<VectorChannel*> list = makeChannels({{"a", "A", 0}});
        CsvVectorImporter importer(nullptr, list, {{"a"}});
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(importer.exec(), int(QDialog::Rejected));
        // Only a dialog waiting for a person would take long.
        QVERIFY2(timer.elapsed() < TestUtil::hangBoundMs(20 * 300), qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(list.first()->getRawValues(), QList<double>{-1.0});
    }

    void parse_data()
    {
        QTest::addColumn<QByteArray>("csv");
        QTest::addColumn<int>("fromRow");
        QTest::addColumn<int>("separator");
        QTest::addColumn<QList<QStringList>>("aliases");
        QTest::addColumn<QList<QList<double>>>("values");
        const QList<QStringList> xy = {{"x"}, {"y"}};
        QTest::newRow("header on row 1") << QByteArray("x,y\n1,2\n3,4\n") << 1 << 0 << xy
                                         << QList<QList<double>>{{1, 3}, {2, 4}};
        // The two lines above the header are skipped for the values, yet the raw preview must
        // still show them, as parse compares it with the whole file.
        QTest::newRow("header on row 3") << QByteArray("title\nnotes\nx,y\n1,2\n3,4\n") << 3 << 0 << xy
                                         << QList<QList<double>>{{1, 3}, {2, 4}};
        QTest::newRow("blank line ends the data")
            << QByteArray("x,y\n1,2\n\n3,4\n") << 1 << 0 << xy << QList<QList<double>>{{1}, {2}};
        QTest::newRow("CR LF lines") << QByteArray("x,y\r\n1,2\r\n3,4\r\n") << 1 << 0 << xy
                                     << QList<QList<double>>{{1, 3}, {2, 4}};
        QTest::newRow("missing field reads 0")
            << QByteArray("x,y\n1\n2,3\n") << 1 << 0 << xy << QList<QList<double>>{{1, 2}, {0, 3}};
        QTest::newRow("empty field reads 0")
            << QByteArray("x,y\n,2\n") << 1 << 0 << xy << QList<QList<double>>{{0}, {2}};
        // The header is reversed on purpose: x must follow its name to the second field and read
        // 2, not take the first field by position.
        QTest::newRow("semicolon") << QByteArray("y;x\n1;2\n") << 1 << 1 << xy << QList<QList<double>>{{2}, {1}};
        // Also covers a decimal point and an exponent: -2e2 is -200.
        QTest::newRow("tab") << QByteArray("x\ty\n1.5\t-2e2\n") << 1 << 2 << xy << QList<QList<double>>{{1.5}, {-200}};
        // A channel without a column still gets one 0 for each data line, here two, so both lists
        // keep the same length.
        QTest::newRow("no matching column gives 0 per line")
            << QByteArray("p,q\n1,2\n3,4\n") << 1 << 0 << xy << QList<QList<double>>{{0, 0}, {0, 0}};
        // The first channel's aliases fit both fields, "time" the first and "speed" the second.
        // The order of the fields decides, not that of the aliases, so it reads 1 and not 2. The
        // second channel's alias fits neither field and gives 0.
        QTest::newRow("aliases ignore case, first field wins")
            << QByteArray("Time,SPEED x\n1,2\n") << 1 << 0 << QList<QStringList>{{"speed", "time"}, {"nothing"}}
            << QList<QList<double>>{{1}, {0}};
        // An alias need only occur within a field: both x and y are found in "xy", and a column
        // may serve several channels, so both read 5.
        QTest::newRow("two channels on one column")
            << QByteArray("xy,z\n5,6\n") << 1 << 0 << xy << QList<QList<double>>{{5}, {5}};
        QTest::newRow("empty alias takes the first field")
            << QByteArray("a,b\n8,9\n") << 1 << 0 << QList<QStringList>{{""}, {"b"}} << QList<QList<double>>{{8}, {9}};
        // The alias list may be shorter than the channel list; the second channel has no entry,
        // matches nothing and reads 0.
        QTest::newRow("channel without aliases")
            << QByteArray("x,y\n1,2\n") << 1 << 0 << QList<QStringList>{{"y"}} << QList<QList<double>>{{2}, {0}};
    }

    void parse()
    {
        QFETCH(QByteArray, csv);
        QFETCH(int, fromRow);
        QFETCH(int, separator);
        QFETCH(QList<QStringList>, aliases);
        QFETCH(QList<QList<double>>, values);
        nextFile = writeCsv(csv);
        storeChoices(fromRow, separator);
        const QList<VectorChannel*> list = makeChannels({{"x", "X", 0}, {"y", "Y", 0}});
        CsvVectorImporter importer(nullptr, list, aliases);
        QCOMPARE(importer.windowTitle(), QStringLiteral("CSV Import"));
        // The values are ready as soon as the constructor returns, before any OK.
        QCOMPARE(importer.values(), values);
        // The table has one column per channel, whatever the number of fields in the file, and one
        // row per data line.
        auto* preview = importer.findChild<QTableWidget*>();
        QCOMPARE(preview->columnCount(), 2);
        QCOMPARE(preview->rowCount(), int(values.first().size()));
        // The raw view holds the full text, including lines above the header and after a blank
        // line. Only the carriage returns are gone, as the text widget keeps plain line breaks.
        QCOMPARE(importer.findChild<QPlainTextEdit*>()->toPlainText(),
                 QString::fromUtf8(csv).remove(QLatin1Char('\r')));
        // Only OK writes.
        QCOMPARE(list.at(0)->getRawValues(), QList<double>{-1.0});
        // Calling the slot directly runs the OK path without exec, so no event loop starts and
        // result() can be read right after it.
        importer.slot_accept();
        QCOMPARE(importer.result(), int(QDialog::Accepted));
        QCOMPARE(list.at(0)->getRawValues(), values.at(0));
        QCOMPARE(list.at(1)->getRawValues(), values.at(1));
    }

    // A cell that is no finite number must not slip in as 0: OK names its row
    // and column and imports nothing.
    void noNumberIsRefused_data()
    {
        QTest::addColumn<QByteArray>("csv");
        QTest::addColumn<int>("quantity");
        QTest::addColumn<QString>("unit"); // chosen for both columns; empty: the preset
        // The place as the message gives it. Rows count lines of the file from 1, so with the
        // header in row 1 the first data line is row 2; columns count from 1 as well.
        QTest::addColumn<QString>("cell");
        QTest::newRow("text") << QByteArray("x,y\nabc,2\n") << 0 << ""
                              << "row 2, column 1 (\"abc\")";
        // Without regard to the quotes the line would split into 1, 5 and 7 and import wrong
        // numbers. As one field, 1,5 is no number with a decimal point and is refused.
        QTest::newRow("quoted comma is one field") << QByteArray("x,y\n\"1,5\",7\n") << 0 << ""
                                                   << "row 2, column 1 (\"1,5\")";
        // Qt's text conversion accepts nan and inf as valid doubles, so a successful conversion is
        // not enough and the result must be tested for being finite.
        QTest::newRow("nan") << QByteArray("x,y\n1,2\n3,nan\n") << 0 << ""
                             << "row 3, column 2 (\"nan\")";
        QTest::newRow("inf") << QByteArray("x,y\ninf,2\n") << 0 << ""
                             << "row 2, column 1 (\"inf\")";
        QTest::newRow("-inf") << QByteArray("x,y\n1,-inf\n") << 0 << ""
                              << "row 2, column 2 (\"-inf\")";
        // Beyond the largest double, about 1.8e308, though it is written like a number.
        QTest::newRow("overflow") << QByteArray("x,y\n1e999,2\n") << 0 << ""
                                  << "row 2, column 1 (\"1e999\")";
        // Both data lines are bad in column 1; the message names only the first of them.
        QTest::newRow("first of two") << QByteArray("x,y\nno,2\nalso,3\n") << 0 << ""
                                      << "row 2, column 1 (\"no\")";
        // Finite in the file, infinite in seconds (a day is 86400 s).
        QTest::newRow("overflow in days") << QByteArray("x,y\n1,2\n3,1e305\n") << 1 << "day"
                                          << "row 3, column 2 (\"1e305\")";
        // -1e305 days times 86400 is -8.64e309 s, below the lowest double of about -1.8e308. The
        // check must therefore look at the converted value, not only at the one in the file.
        QTest::newRow("negative overflow in days") << QByteArray("x,y\n-1e305,2\n") << 1 << "day"
                                                   << "row 2, column 1 (\"-1e305\")";
    }

    void noNumberIsRefused()
    {
        QFETCH(QByteArray, csv);
        QFETCH(int, quantity);
        QFETCH(QString, unit);
        QFETCH(QString, cell);
        nextFile = writeCsv(csv);
        storeChoices(1, 0);
        const QList<VectorChannel*> list = makeChannels({{"x", "X", quantity}, {"y", "Y", quantity}});
        CsvVectorImporter importer(nullptr, list, {{"x"}, {"y"}});
        if (!unit.isEmpty())
            for (UnitComboBox* unitBox : importer.findChildren<UnitComboBox*>()) {
                unitBox->setUnitByName(unit);
                // Read back so that a name the box does not know cannot let the row run with the
                // preset unit unnoticed.
                QCOMPARE(unitBox->unitName(), unit);
            }
        // Set up after the importer, so it counts just the boxes that OK brings up.
        MessageCapture boxes;
        importer.slot_accept();
        QCOMPARE(boxes.errorCount(), 1);
        QCOMPARE(boxes.lastText(),
                 QStringLiteral("The file %1 holds no number in %2; nothing was imported.")
                     .arg(QDir::toNativeSeparators(nextFile), cell));
        // Rejected is also the result a QDialog starts with, so this shows that OK did not accept
        // the dialog, not that the dialog was closed.
        QCOMPARE(importer.result(), int(QDialog::Rejected));
        QCOMPARE(list.at(0)->getRawValues(), QList<double>{-1.0});
        QCOMPARE(list.at(1)->getRawValues(), QList<double>{-1.0});
    }

    // Ten million columns ended the program: a file past the size cap, or a
    // header line past the column cap, is said and read as empty.
    void oversizedFileIsRefused_data()
    {
        QTest::addColumn<QByteArray>("csv");
        QTest::addColumn<QString>("message"); // empty: no box
        QTest::addColumn<int>("columns");     // header fields offered (an unread file has one empty one)
        // Ten million times two bytes is 20 MB, well above the 4 MiB limit, so the size check
        // answers before any header is looked at. The unread file counts as one empty header
        // field.
        QTest::newRow("ten million columns")
            << QByteArray("1,").repeated(10000000) << QStringLiteral("files of at most 4 MiB are read") << 1;
        // maxColumns repeats of "c," and a last "c" make maxColumns + 1 fields, one too many. No
        // columns are offered then, and the message names the count found as well as the limit.
        QTest::newRow("one column too many")
            << QByteArray("c,").repeated(CsvVectorImporter::maxColumns) + "c\n1\n"
            << QStringLiteral("has %1 columns in its header line 1; at most %2 columns are read.")
                   .arg(CsvVectorImporter::maxColumns + 1)
                   .arg(CsvVectorImporter::maxColumns)
            << 0;
        // One repeat fewer gives exactly maxColumns fields, which must be accepted without a box:
        // the limit itself is still allowed.
        QTest::newRow("at the column cap") << QByteArray("c,").repeated(CsvVectorImporter::maxColumns - 1) + "c\n1\n"
                                           << QString() << CsvVectorImporter::maxColumns;
        // Separators inside quotes are no columns.
        QTest::newRow("quoted separators") << "\"" + QByteArray(",").repeated(5000) + "\",b\n1,2\n" << QString() << 2;
    }

    void oversizedFileIsRefused()
    {
        QFETCH(QByteArray, csv);
        QFETCH(QString, message);
        QFETCH(int, columns);
        nextFile = writeCsv(csv);
        csv.clear();
        storeChoices(1, 0);
        const QList<VectorChannel*> list = makeChannels({{"x", "X", 0}});
        QElapsedTimer timer;
        timer.start();
        // Must exist before the importer, because the refusal is told while the constructor reads
        // the file.
        MessageCapture boxes;
        CsvVectorImporter importer(nullptr, list, {{"x"}});
        QVERIFY2(timer.elapsed() < TestUtil::hangBoundMs(20 * 100), qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(boxes.errorCount(), message.isEmpty() ? 0 : 1);
        if (!message.isEmpty()) {
            QVERIFY2(boxes.lastText().contains(QDir::toNativeSeparators(nextFile)), qPrintable(boxes.lastText()));
            QVERIFY2(boxes.lastText().contains(message), qPrintable(boxes.lastText()));
        }
        // Unit boxes are combo boxes too, and the separator box has an object name; what remains
        // without a name is the column box of the single channel.
        QComboBox* column = nullptr;
        for (QComboBox* box : importer.findChildren<QComboBox*>())
            if (!qobject_cast<UnitComboBox*>(box) && box->objectName().isEmpty())
                column = box;
        QVERIFY(column);
        // The box has one entry more than the header has fields, as index 0 stands for no column
        // of the file. A header with no fields offered thus still leaves one entry.
        QCOMPARE(column->count(), columns + 1);
    }

    // A file at the size cap held every row in the previews: 1 M rows took
    // seconds and 750 MB to open. The previews show the first rows and say how many the
    // file has; OK still reads and checks every row.
    void largeFile_data()
    {
        QTest::addColumn<int>("rows");   // data lines; 0: as many as fit in the size cap
        QTest::addColumn<int>("badRow"); // file row (the header is row 1) whose y is badText; 0: none
        QTest::addColumn<QByteArray>("badText");
        QTest::addColumn<QString>("cell"); // the refused cell; empty: the file imports
        const int bound = CsvVectorImporter::maxPreviewRows;
        QTest::newRow("1 M rows") << 0 << 0 << QByteArray() << QString();
        // Lies far behind the previewed rows, so only the full pass at OK can find it.
        QTest::newRow("text in row 900 000") << 0 << 900000 << QByteArray("a") << "row 900000, column 2 (\"a\")";
        // The -1 asks largeFile to use the last row of the file, and %1 is filled in there once
        // that row is known. With y in days 1e305 overflows, although it is finite in the file.
        QTest::newRow("infinite in days in the last row")
            << bound + 1 << -1 << QByteArray("1e305") << "row %1, column 2 (\"1e305\")";
        // The header is row 1, so file row bound + 2 is data line bound + 1, the first one that
        // the preview leaves out.
        QTest::newRow("text in the first row past the preview")
            << bound + 1 << bound + 2 << QByteArray("b") << QStringLiteral("row %1, column 2 (\"b\")").arg(bound + 2);
        // This row and the next enclose the limit: with exactly maxPreviewRows lines all are shown
        // and both notes stay hidden, with one more line both must appear.
        QTest::newRow("at the preview bound") << bound << 0 << QByteArray() << QString();
        QTest::newRow("one row past the preview bound") << bound + 1 << 0 << QByteArray() << QString();
    }

    void largeFile()
    {
        QFETCH(int, rows);
        QFETCH(int, badRow);
        QFETCH(QByteArray, badText);
        QFETCH(QString, cell);
        // Rows "x,y" of one digit each: 4 bytes, so 1 M of them fill the size cap.
        const QByteArray header("x km,y\n");
        // The header takes 7 bytes. With a cap of 4 MiB, 4194304 bytes, that gives (4194304 - 7) /
        // 4 = 1048574 rows. One byte of the bad text is already counted in its row's four, so only
        // its further bytes are taken off; qMax keeps an empty text from adding one.
        if (rows == 0)
            rows = int((CsvVectorImporter::maxFileBytes - header.size() - qMax(0, int(badText.size()) - 1)) / 4);
        // The rows data lines follow the header in row 1, so the last one is file row rows + 1.
        if (badRow < 0)
            badRow = rows + 1;
        // Tested first, because arg on a text without a place marker only prints a warning.
        if (cell.contains(QLatin1String("%1")))
            cell = cell.arg(badRow);
        QByteArray csv = header;
        csv.reserve(CsvVectorImporter::maxFileBytes);
        QList<double> x, y;
        for (int i = 0; i < rows; ++i) {
            // x repeats every 10 rows and y changes every 7, so swapped columns or a lost row
            // would show up in the comparison. For i = 15 the line is 5,2.
            const int xDigit = i % 10, yDigit = (i / 7) % 10;
            csv += char('0' + xDigit);
            csv += ',';
            // Index i counts data lines from 0, so i = 0 is file row 2.
            csv += i + 2 == badRow ? badText : QByteArray(1, char('0' + yDigit));
            csv += '\n';
            // The expected values are in SI units: x is read in km and y in days, so the digit 3
            // means 3000 m and 259200 s.
            x << xDigit * 1000.0;
            y << yDigit * 86400.0;
        }
        // A slip in the size sum above would get the file refused for its size, and the test would
        // check the wrong thing.
        QVERIFY(csv.size() <= CsvVectorImporter::maxFileBytes);
        nextFile = writeCsv(csv);
        // Drops the test's own copy of the text before time and memory are measured.
        csv.clear();
        storeChoices(1, 0);
        const QList<VectorChannel*> list = makeChannels({{"x", "X", 15}, {"y", "Y", 1}});

        QElapsedTimer timer;
        timer.start();
        const TestUtil::PeakMemory memory;
        CsvVectorImporter importer(nullptr, list, {{"x"}, {"y"}});
        // The header presets km for x; y is chosen in days, which reparses.
        const QList<UnitComboBox*> unitBoxes = importer.findChildren<UnitComboBox*>();
        QCOMPARE(unitBoxes.size(), 2);
        QCOMPARE(unitBoxes.at(0)->unitName(), QStringLiteral("km"));
        // Changing the unit is part of the measured span, so the limits cover a second parse as
        // well as the opening.
        unitBoxes.at(1)->setUnitByName(QStringLiteral("day"));
        QCOMPARE(unitBoxes.at(1)->unitName(), QStringLiteral("day"));
        const qint64 openMs = timer.elapsed();
        const qint64 growthKb = memory.growthKb();
        QVERIFY2(openMs < TestUtil::hangBoundMs(20 * 1300), qPrintable(QStringLiteral("opened in %1 ms").arg(openMs)));
        // A negative growth is not judged. Otherwise the limit is 200 * 1024 kB, which is 200 MiB.
        if (growthKb >= 0)
            QVERIFY2(growthKb < 200 * 1024, qPrintable(QStringLiteral("peak memory grew by %1 kB").arg(growthKb)));

        // The previews: the first rows, and how many the file has.
        const int shown = qMin(rows, CsvVectorImporter::maxPreviewRows);
        auto* preview = importer.findChild<QTableWidget*>();
        QCOMPARE(preview->rowCount(), shown);
        auto* previewNote = importer.findChild<QLabel*>(QStringLiteral("CsvVectorImporter_previewNote"));
        QVERIFY(previewNote);
        // isHidden asks for the label's own state and gives a useful answer even while its dialog
        // is not on the screen, where isVisible would be false in either case.
        QCOMPARE(previewNote->isHidden(), shown == rows);
        if (shown < rows)
            QCOMPARE(previewNote->text(),
                     QStringLiteral("The first %1 of the %2 data lines are shown; OK imports all of them.")
                         .arg(shown)
                         .arg(rows));
        auto* raw = importer.findChild<QPlainTextEdit*>();
        // The header and the data lines the table shows (and an empty line after a whole file's last newline).
        QVERIFY2(raw->blockCount() <= shown + 2, qPrintable(QString::number(raw->blockCount())));
        // Block 0 is the header, so block number shown is the last previewed data line, the one
        // with index shown - 1. Its digits follow the same rule as in the loop above: index 999
        // would read 9,2.
        QCOMPARE(raw->document()->findBlockByNumber(shown).text(),
                 QStringLiteral("%1,%2").arg((shown - 1) % 10).arg((shown - 1) / 7 % 10));
        auto* rawNote = importer.findChild<QLabel*>(QStringLiteral("CsvVectorImporter_rawNote"));
        QVERIFY(rawNote);
        QCOMPARE(rawNote->isHidden(), shown == rows);
        // This note counts file lines rather than data lines, hence the 1 added to both numbers
        // for the header.
        if (shown < rows)
            QCOMPARE(rawNote->text(), QStringLiteral("Lines 1 to %1 of %2 are shown.").arg(shown + 1).arg(rows + 1));
        // Spaces in the row name become underscores, so "1 M rows" gives
        // csvVectorImporter_1_M_rows.
        QVERIFY(!TestUtil::shoot(&importer,
                                 QStringLiteral("csvVectorImporter_%1")
                                     .arg(QTest::currentDataTag())
                                     .replace(QLatin1Char(' '), QLatin1Char('_')))
                     .isNull());

        // OK reads every row with the same checks.
        MessageCapture boxes;
        importer.slot_accept();
        if (cell.isEmpty()) {
            QCOMPARE(boxes.count(), 0);
            QCOMPARE(importer.result(), int(QDialog::Accepted));
            QString why;
            // A small tolerance is allowed because the unit conversion may round.
            QVERIFY2(TestUtil::fuzzyEqual(list.at(0)->getRawValues(), x, 1e-12, 1e-12, &why), qPrintable(why));
            QVERIFY2(TestUtil::fuzzyEqual(list.at(1)->getRawValues(), y, 1e-12, 1e-12, &why), qPrintable(why));
        } else {
            QCOMPARE(boxes.errorCount(), 1);
            QCOMPARE(boxes.lastText(),
                     QStringLiteral("The file %1 holds no number in %2; nothing was imported.")
                         .arg(QDir::toNativeSeparators(nextFile), cell));
            QCOMPARE(importer.result(), int(QDialog::Rejected));
            // Even when the bad cell comes late in the file, the rows before it must not have
            // reached either channel: an import writes all or nothing.
            QCOMPARE(list.at(0)->getRawValues(), QList<double>{-1.0});
            QCOMPARE(list.at(1)->getRawValues(), QList<double>{-1.0});
        }
    }

    void unitsConvertToSI_data()
    {
        QTest::addColumn<QByteArray>("csv");
        QTest::addColumn<int>("quantity");
        QTest::addColumn<QString>("presetUnit");
        QTest::addColumn<QString>("chosenUnit"); // empty: keep the preset
        QTest::addColumn<double>("value");
        // 20 °C is 20 + 273.15 = 293.15 K. The unit is found in the header text after the name.
        QTest::newRow("header presets deg C (offset -273.15)") << QByteArray("temperature degC\n20\n") << 9 << "°C"
                                                               << "" << 293.15;
        // 32 °F is the freezing point of water: (32 - 32) / 1.8 + 273.15 = 273.15 K, so both the
        // scale and the offset have to be right.
        QTest::newRow("header presets deg F") << QByteArray("temperature °F\n32\n") << 9 << "°F"
                                              << "" << 273.15;
        QTest::newRow("no unit in the header: default unit") << QByteArray("distance\n2\n") << 15 << "m"
                                                             << "" << 2.0;
        // The factor leads from SI to the unit, so reading divides by it: 2 / 0.001 = 2000 m.
        QTest::newRow("chosen km (factor 0.001)") << QByteArray("distance\n2\n") << 15 << "m"
                                                  << "km" << 2000.0;
        // The choice replaces the unit in the header and is not applied on top of it: 20 stays 20
        // K and does not become 293.15.
        QTest::newRow("chosen K over the header's deg C") << QByteArray("temperature degC\n20\n") << 9 << "°C"
                                                          << "K" << 20.0;
    }

    void unitsConvertToSI()
    {
        QFETCH(QByteArray, csv);
        QFETCH(int, quantity);
        QFETCH(QString, presetUnit);
        QFETCH(QString, chosenUnit);
        QFETCH(double, value);
        nextFile = writeCsv(csv);
        storeChoices(1, 0);
        const QList<VectorChannel*> list = makeChannels({{"v", "Value", quantity}});
        // One alias list serves all rows, since each header holds either "distance" or
        // "temperature".
        CsvVectorImporter importer(nullptr, list, {{"distance", "temperature"}});
        auto* unitBox = importer.findChild<UnitComboBox*>();
        QCOMPARE(unitBox->unitName(), presetUnit);
        if (!chosenUnit.isEmpty())
            unitBox->setUnitByName(chosenUnit);
        QVERIFY2(qAbs(importer.values().at(0).at(0) - value) < 1e-9,
                 qPrintable(QString::number(importer.values().at(0).at(0))));
        // Checked again after OK, so the channel receives the converted value that values() showed
        // and not the number from the file.
        importer.slot_accept();
        QVERIFY(qAbs(list.first()->getRawValues().at(0) - value) < 1e-9);
    }

    // The unit box decides; the file is not read again for it.
    void unitAndColumnChangesReparseKeptLines()
    {
        nextFile = writeCsv("a,b\n2,3\n");
        storeChoices(1, 0);
        const QList<VectorChannel*> list = makeChannels({{"d", "Distance", 15}});
        CsvVectorImporter importer(nullptr, list, {{"a"}});
        QFile file(nextFile);
        // The file gets other numbers after the importer has read it. A second read would turn up
        // as 100000 or 200000 below instead of 2000 and 3000.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("a,b\n100,200\n");
        file.close();
        auto* unitBox = importer.findChild<UnitComboBox*>();
        unitBox->setUnitByName(QStringLiteral("km"));
        QCOMPARE(importer.values(), (QList<QList<double>>{{2000.0}}));
        // The channel's column box: the combo box that is neither a unit box nor a named one.
        QComboBox* column = nullptr;
        for (QComboBox* box : importer.findChildren<QComboBox*>())
            if (!qobject_cast<UnitComboBox*>(box) && box->objectName().isEmpty())
                column = box;
        QVERIFY(column);
        QCOMPARE(column->count(), 3);
        // Index 2 is the second field, b, as index 0 is no column. Its kept value 3 is read in the
        // km chosen before, so the unit survives a change of column.
        column->setCurrentIndex(2);
        QCOMPARE(importer.values(), (QList<QList<double>>{{3000.0}}));
    }

    void separatorChangeRestoresAutomaticChoice()
    {
        nextFile = writeCsv("a;b\n1;2\n");
        storeChoices(1, 1);
        const QList<VectorChannel*> list = makeChannels({{"x", "X", 0}});
        CsvVectorImporter importer(nullptr, list, {{"b"}});
        QCOMPARE(importer.values(), (QList<QList<double>>{{2}}));
        QComboBox* separatorBox = importer.findChild<QComboBox*>(QStringLiteral("CsvVectorImporter_separator"));
        QVERIFY(separatorBox);
        QCOMPARE(separatorBox->itemText(0), QStringLiteral("comma"));
        // Looks the box up anew on each call, so no pointer is held across a change of separator,
        // in case the boxes are rebuilt.
        auto findColumnBox = [&importer]() -> QComboBox* {
            for (QComboBox* box : importer.findChildren<QComboBox*>())
                if (!qobject_cast<UnitComboBox*>(box) && box->objectName().isEmpty())
                    return box;
            return nullptr;
        };
        // Picks column a by hand, against the automatic choice of b, to have something that the
        // separator change must undo.
        findColumnBox()->setCurrentIndex(1);
        QCOMPARE(importer.values(), (QList<QList<double>>{{1}}));
        // Split at commas the header is the single field "a;b", so the hand-made choice no longer
        // refers to the same columns. Going back to the semicolon must choose b by its alias
        // again, at index 2.
        separatorBox->setCurrentIndex(0);
        separatorBox->setCurrentIndex(1);
        QCOMPARE(findColumnBox()->currentIndex(), 2);
        QCOMPARE(importer.values(), (QList<QList<double>>{{2}}));
        // The choices are remembered for the next import.
        QCOMPARE(MySettings::instance().value(QStringLiteral("UserSetting/CsvVectorImporter_separator")).toInt(), 1);
    }

    // OK on a file that gives no data line would empty the channels: it says why
    // and leaves them and the dialog as they are.
    void nothingToImportIsTold_data()
    {
        QTest::addColumn<QByteArray>("csv"); // empty with "missing": no file at all
        QTest::addColumn<bool>("missing");
        QTest::addColumn<int>("fromRow");
        QTest::addColumn<QString>("message");
        // The number is the header line asked for, not the length of the file, so a person sees
        // which setting to change.
        const QString noData = QStringLiteral("holds no data line below its header line %1");
        QTest::newRow("empty file") << QByteArray() << false << 1 << noData.arg(1);
        QTest::newRow("header only") << QByteArray("x,y\n") << false << 1 << noData.arg(1);
        QTest::newRow("cut off in the header") << QByteArray("x,") << false << 1 << noData.arg(1);
        QTest::newRow("blank line after the header") << QByteArray("x,y\n\n1,2\n") << false << 1 << noData.arg(1);
        QTest::newRow("header beyond the file") << QByteArray("x,y\n1,2\n") << false << 5 << noData.arg(5);
        // The text is cut at the bracket, as the reason that follows is not fixed here.
        QTest::newRow("file missing") << QByteArray() << true << 1 << QStringLiteral("cannot be read (");
    }

    void nothingToImportIsTold()
    {
        QFETCH(QByteArray, csv);
        QFETCH(bool, missing);
        QFETCH(int, fromRow);
        QFETCH(QString, message);
        // The missing file is never written, but the runner still reports it as chosen, as if it
        // had vanished after the choice.
        nextFile = missing ? dir.filePath(QStringLiteral("missing.csv")) : writeCsv(csv);
        storeChoices(fromRow, 0);
        const QList<VectorChannel*> list = makeChannels({{"x", "X", 0}, {"y", "Y", 0}});
        CsvVectorImporter importer(nullptr, list, {{"x"}, {"y"}});
        // One empty list per channel, not an empty outer list.
        QCOMPARE(importer.values(), (QList<QList<double>>{{}, {}}));
        QCOMPARE(importer.findChild<QTableWidget*>()->rowCount(), 0);
        // Opening such a file is not what is counted here; the single box expected below has to
        // come from OK.
        MessageCapture boxes;
        importer.slot_accept();
        QCOMPARE(boxes.errorCount(), 1);
        QVERIFY2(boxes.lastText().startsWith(QStringLiteral("The file ") + QDir::toNativeSeparators(nextFile)),
                 qPrintable(boxes.lastText()));
        QVERIFY2(boxes.lastText().contains(message), qPrintable(boxes.lastText()));
        QVERIFY2(boxes.lastText().endsWith(QStringLiteral("nothing was imported.")), qPrintable(boxes.lastText()));
        QCOMPARE(importer.result(), int(QDialog::Rejected));
        QCOMPARE(list.at(0)->getRawValues(), QList<double>{-1.0});
        QCOMPARE(list.at(1)->getRawValues(), QList<double>{-1.0});
    }

    // With no channels there is nothing to write and nothing to lose, so OK accepts quietly,
    // unlike the case of a file without data lines.
    void noChannels()
    {
        nextFile = writeCsv("a,b\n1,2\n");
        storeChoices(1, 0);
        CsvVectorImporter importer(nullptr, {}, {});
        auto* preview = importer.findChild<QTableWidget*>();
        QCOMPARE(preview->columnCount(), 0);
        QCOMPARE(preview->rowCount(), 0);
        importer.slot_accept();
        QCOMPARE(importer.result(), int(QDialog::Accepted));
    }
};

// The moc include has to follow the class, because a class with Q_OBJECT that is defined in a
// source file needs its generated code in the same file.
VARNIX_TEST_MAIN(TestCsvVectorImporter)
#include "tst_csvvectorimporter.moc"
