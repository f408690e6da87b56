#include "TestMain.h"

#include "reports/LongWords.h"

#include <QTest>
#include <QTextDocument>

namespace {
const QChar zeroWidthSpace(0x200B);
}

class TestLongWords : public QObject
{
    Q_OBJECT

private slots:
    // Words longer than the limit get breaks, between characters as the user
    // sees them; nothing else of the text changes, and no word is left too long.
    void breakUp_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<int>("longest"); // 0: nothing to break
        QTest::addColumn<int>("breaks");
        QTest::addColumn<bool>("wholeClusters"); // no break before a combining mark
        const int limit = LongWords::maxLength;
        QTest::newRow("words and blanks") << QStringLiteral("Brake torque ").repeated(1000) << 0 << 0 << true;
        QTest::newRow("a word at the limit") << QStringLiteral("a").repeated(limit) << 0 << 0 << true;
        QTest::newRow("a word one beyond") << QStringLiteral("a").repeated(limit + 1) << limit + 1 << 1 << true;
        QTest::newRow("a word of two and a half limits")
            << QStringLiteral("x ") + QStringLiteral("a").repeated(limit * 5 / 2) + QStringLiteral(" y")
            << limit * 5 / 2 + 1 << 2 << true;
        // Formats do not end a word; the parser's references spell letters.
        QTest::newRow("a word across formats and references")
            << QStringLiteral("<b>%1</b>%1&#97;").arg(QStringLiteral("a").repeated(limit)) << 2 * limit + 1 << 2
            << true;
        QTest::newRow("a word in a table cell")
            << QStringLiteral("<table><tr><td>%1</td></tr></table>").arg(QStringLiteral("a").repeated(2 * limit))
            << 2 * limit << 2 << true;
        // Direction marks are no break opportunity.
        QTest::newRow("letters and direction marks")
            << QStringLiteral("a\u200f").repeated(limit) << 2 * limit << 2 << true;
        // A letter outside the basic plane is two code units; a break never parts them.
        QTest::newRow("letters of two code units")
            << QString::fromUcs4(U"\U0001D400").repeated(limit) << 2 * limit << 2 << true;
        QTest::newRow("letters with combining marks")
            << QStringLiteral("a\u0301").repeated(limit) << 2 * limit << 2 << true;
        // A line break ends a run whatever stands before it (the boundary
        // finder sees none after a digit).
        QString lines, digits;
        for (int i = 0; i < 200; ++i) {
            lines += QStringLiteral("line%1<br>").arg(i, 3, 10, QLatin1Char('0'));
            digits += QStringLiteral("%1<br>").arg(1000000 + i);
        }
        QTest::newRow("200 short lines broken by <br>") << lines << 0 << 0 << true;
        QTest::newRow("200 numbers broken by <br>") << digits << 0 << 0 << true;
        QTest::newRow("a long word after lines broken by <br>")
            << lines + QStringLiteral("a").repeated(limit + 1) << limit + 1 << 1 << true;
        QTest::newRow("a long word before lines broken by <br>")
            << QStringLiteral("a").repeated(limit + 1) + QStringLiteral("<br>") + lines << limit + 2 << 1 << true;
        // One letter with endless marks still gets its breaks.
        QTest::newRow("one endless cluster")
            << QStringLiteral("a") + QStringLiteral("\u0301").repeated(3 * limit) << 3 * limit + 1 << 3 << false;
    }

    void breakUp()
    {
        QFETCH(QString, html);
        QFETCH(int, longest);
        QFETCH(int, breaks);
        QFETCH(bool, wholeClusters);
        QTextDocument document;
        document.setHtml(html);
        const QString before = document.toPlainText();
        QCOMPARE(LongWords::breakUp(&document), longest);
        QString after = document.toPlainText();
        QCOMPARE(after.count(zeroWidthSpace), breaks);
        QVERIFY(after.isValidUtf16());
        if (wholeClusters)
            QVERIFY(!after.contains(QStringLiteral("\u200b\u0301")));
        QCOMPARE(after.remove(zeroWidthSpace), before);
        QCOMPARE(LongWords::breakUp(&document), 0);
    }
};

VARNIX_TEST_MAIN(TestLongWords)
#include "tst_longwords.moc"
