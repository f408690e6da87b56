/*
 * Feeds XML as bytes, text and devices to XmlInput and checks what it reads, what it refuses and
 * what its messages say. Refusals cover entity declarations, internal subsets, deep nesting, too
 * many attributes on an element, content above a size cap and bytes that do not decode. Many tests
 * put one question to several entry points, such as a single scan, isRefused, check, refusal,
 * parse and readText, and demand the same answer. Where the result should match Qt's own reader,
 * QDomDocument is given the same input as a yardstick.
 */
#include "TestMain.h"
#include "TestUtil.h"
#include "lib/XmlInput.h"

#include <QBuffer>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QHash>
#include <QStringEncoder>
#include <QtTest>

// Names such as desk.xml are labels that the tests look for in the messages. Apart from
// unopenableNamesSource, the XML comes from memory.
class TestXmlInput : public QObject
{
    Q_OBJECT

private slots:
    // The two answers are kept apart because an internal subset is refused even without an entity
    // in it: some rows expect declares false and refused true.
    void declaresEntities_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("declares");
        QTest::addColumn<bool>("refused");
        // A complete declaration that would be refused by itself. The rows wrap it in other markup
        // to see whether the scan still takes it for one.
        const QByteArray declaration = "<!DOCTYPE x [<!ENTITY y \"z\">]>";
        QTest::newRow("plain") << QByteArray("<variables key=\"run\"><variable key=\"a\"/></variables>") << false
                               << false;
        QTest::newRow("declaration only") << QByteArray("<?xml version=\"1.0\"?><a/>") << false << false;
        QTest::newRow("doctype without entities") << QByteArray("<!DOCTYPE a><a/>") << false << false;
        QTest::newRow("internal entity") << QByteArray("<!DOCTYPE a [<!ENTITY x \"xxxxxxxx\">]><a>&x;</a>") << true
                                         << true;
        QTest::newRow("external entity") << QByteArray(
            "<!DOCTYPE a [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><a>&x;</a>")
                                         << true << true;
        // The % form is used inside the declaration and not in the content, yet it counts as an
        // entity all the same.
        QTest::newRow("parameter entity") << QByteArray("<!DOCTYPE a [<!ENTITY % p \"x\">]><a/>") << true << true;
        // What a comment, a CDATA section or a processing instruction holds is text, not a declaration.
        QTest::newRow("in a comment") << "<!-- " + declaration + " --><a/>" << false << false;
        QTest::newRow("in a CDATA section") << "<a><![CDATA[" + declaration + "]]></a>" << false << false;
        QTest::newRow("in a processing instruction") << "<?note " + declaration + "?><a/>" << false << false;
        QTest::newRow("in a comment after a declaration without a subset")
            << QByteArray("<!DOCTYPE a><a><!-- <!ENTITY y \"z\"> --></a>") << false << false;
        // The quoted default value holds the characters "<!ENTITY", which declare nothing there.
        // The row is refused for its subset alone.
        QTest::newRow("in a literal of the subset")
            << QByteArray("<!DOCTYPE a [<!ATTLIST a x CDATA \"<!ENTITY\">]><a/>") << false << true;
        QTest::newRow("in a comment of the subset")
            << QByteArray("<!DOCTYPE a [<!-- <!ENTITY y \"z\"> -->]><a/>") << false << true;
        // The scan must go on behind the comment: the first declaration is text, the second is
        // real.
        QTest::newRow("after a comment that holds one")
            << "<!-- " + declaration + " -->" + declaration + "<a/>" << true << true;
        // "]>" inside the comment must not be taken for the end of the subset, or the entity
        // behind it would be missed. The next row asks the same of a quoted literal.
        QTest::newRow("after a comment in the subset that holds ']>'")
            << QByteArray("<!DOCTYPE a [<!-- ]> --><!ENTITY x \"y\">]><a>&x;</a>") << true << true;
        QTest::newRow("after a literal in the subset that holds ']>'")
            << QByteArray("<!DOCTYPE a [<!ATTLIST a x CDATA \"]>\"><!ENTITY x \"y\">]><a>&x;</a>") << true << true;
    }
    // Runs each row as UTF-8 bytes, as decoded text and as UTF-16 bytes, then through parse, whose
    // message must fit the reason.
    void declaresEntities()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, declares);
        QFETCH(bool, refused);
        const QString decoded = QString::fromUtf8(text);
        QCOMPARE(XmlInput::declaresEntities(text), declares);
        QCOMPARE(XmlInput::declaresEntities(decoded), declares);
        // Bytes are checked as the reader decodes them.
        QStringEncoder utf16(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
        // In UTF-16 a zero byte follows each ASCII character, so a search of the raw bytes for
        // "<!ENTITY" would find nothing.
        QCOMPARE(XmlInput::declaresEntities(QByteArray(utf16(decoded))), declares);
        QCOMPARE(XmlInput::isRefused(text), refused);

        QDomDocument document;
        QString error;
        const bool parsed = XmlInput::parse(document, decoded, "preset.xml", &error);
        QCOMPARE(parsed, !refused);
        // Asked first because a text that declares entities also has an internal subset, and then
        // the message about entities is the one expected.
        if (declares) {
            QVERIFY2(error.contains("preset.xml") && error.contains("entities"), qPrintable(error));
            // A refusal must leave the document empty, so a caller that ignores the result has no
            // half-read tree.
            QVERIFY(document.documentElement().isNull());
        } else if (refused) {
            QVERIFY2(error.contains("preset.xml") && error.contains("internal subset"), qPrintable(error));
        } else {
            QVERIFY2(error.isEmpty(), qPrintable(error));
            QVERIFY(!document.documentElement().isNull());
        }
    }

    void nesting_data()
    {
        QTest::addColumn<int>("depth");
        QTest::addColumn<bool>("refused");
        // The limit is inclusive: maxDepth levels still read, and one more is refused.
        QTest::newRow("at the limit") << XmlInput::maxDepth << false;
        QTest::newRow("one deeper") << XmlInput::maxDepth + 1 << true;
        // A 1.4 MB file of this kind kept the document model busy for minutes.
        QTest::newRow("200000 deep") << 200000 << true;
    }
    void nesting()
    {
        QFETCH(int, depth);
        QFETCH(bool, refused);
        // Depth 2 gives <n><n></n></n>. The text is well-formed at each depth, so a refusal can
        // come from the nesting alone.
        const QByteArray text
            = "<?xml version=\"1.0\"?>\n" + QByteArray("<n>").repeated(depth) + QByteArray("</n>").repeated(depth);
        QCOMPARE(XmlInput::nestsTooDeep(text), refused);
        QCOMPARE(XmlInput::isRefused(QString::fromUtf8(text)), refused);
        const XmlInput::Check_t check = XmlInput::check(QString::fromUtf8(text));
        QCOMPARE(check.refused, refused);
        // A refused text is reported as not well-formed even though its tags match, since the
        // check does not vouch for what it declines to read.
        QCOMPARE(check.wellFormed, !refused);
        QDomDocument document;
        QString error;
        QCOMPARE(XmlInput::parse(document, QString::fromUtf8(text), "functions.xml", &error), !refused);
        if (refused) {
            QVERIFY2(error.contains("functions.xml") && error.contains("deeper"), qPrintable(error));
            // refusal takes the bytes and parse the text, yet the user sees the same message from
            // both.
            QCOMPARE(XmlInput::refusal(text, "functions.xml"), error);
        } else {
            QVERIFY(XmlInput::refusal(text, "functions.xml").isEmpty());
        }
        // Comments, text and empty elements do not count; a syntax error ends the scan.
        QVERIFY(!XmlInput::nestsTooDeep(QByteArray("<a><!-- <b><c> --><d/>text<e></e></a>"), 2));
        // With a limit of 2, a and b fill it and c is the third level, although it is an empty
        // element.
        QVERIFY(XmlInput::nestsTooDeep(QByteArray("<a><b><c/></b></a>"), 2));
        // </b> closes nothing that is open, so the scan ends at depth 1 and the three levels
        // behind it are not counted.
        QVERIFY(!XmlInput::nestsTooDeep(QByteArray("<a></b><c><d><e>"), 2));
    }

    // One pass tells refused, broken and readable texts apart, as the separate checks do.
    void checkInOnePass_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<bool>("wellFormed");
        QTest::newRow("readable") << "<a><b x=\"1\"/><!-- <c> --></a>" << false << true;
        QTest::newRow("broken") << "<a><b></a>" << false << false;
        QTest::newRow("unclosed") << "<a><b/>" << false << false;
        // Correct XML, yet wellFormed is false: refusal takes precedence over the verdict on
        // syntax.
        QTest::newRow("entities") << "<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>" << true << false;
        QTest::newRow("too deep") << "<a><b><c/></b></a>" << true << false;
        // Whichever comes first decides. The stray </b> is met before the third level, so the text
        // is broken and not refused.
        QTest::newRow("broken before too deep") << "<a></b><c><d><e>" << false << false;
        // An undeclared prefix is a name, as for the document model; the depth still counts.
        QTest::newRow("prefix, readable") << "<p:a><b/></p:a>" << false << true;
        QTest::newRow("prefix, too deep") << "<p:a><b><c/></b></p:a>" << true << false;
    }
    // Runs with a limit of 2, so that short texts are enough to go over it.
    void checkInOnePass()
    {
        QFETCH(QString, text);
        QFETCH(bool, refused);
        QFETCH(bool, wellFormed);
        const XmlInput::Check_t check = XmlInput::check(text, 2);
        QCOMPARE(check.refused, refused);
        QCOMPARE(check.wellFormed, wellFormed);
        // The separate scans, joined by "or", must agree with the single pass. A new reason for
        // refusal that one of the rows meets has to be added here as well.
        QCOMPARE(XmlInput::declaresEntities(text) || XmlInput::nestsTooDeep(text, 2), refused);
        // Refused texts are not handed to the document model, because building them is just what
        // the refusal is there to prevent.
        if (!refused) {
            QDomDocument document;
            QCOMPARE(bool(document.setContent(text)), wellFormed);
        }
    }

    void syntaxErrorNamesSource()
    {
        QDomDocument document;
        QString error;
        // </a> arrives while b is still open. The message must give the place as well as the
        // source, so that the user can find it.
        QVERIFY(!XmlInput::parse(document, "<a><b></a>", "desk.xml", &error));
        QVERIFY2(error.contains("desk.xml") && error.contains("line 1"), qPrintable(error));
    }

    void sizeCap_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("sequential");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("at the cap") << 64 << false << true;
        QTest::newRow("above the cap") << 65 << false << false;
        // The column called sequential really decides whether the buffer is left closed, so that
        // read has to open it itself. The cap must hold in that case too.
        QTest::newRow("above the cap, closed device") << 65 << true << false;
    }
    void sizeCap()
    {
        QFETCH(int, size);
        QFETCH(bool, sequential);
        QFETCH(bool, accepted);
        // A run of x is no XML. read still accepts 64 of them, so it judges size and not syntax.
        QByteArray data(size, 'x');
        QBuffer buffer(&data);
        if (!sequential)
            QVERIFY(buffer.open(QIODevice::ReadOnly));
        QByteArray content;
        QString error;
        // The last argument replaces the usual cap with 64 bytes, which spares the test a large
        // buffer.
        QCOMPARE(XmlInput::read(&buffer, "big.xml", &content, &error, 64), accepted);
        // On a refusal nothing is handed over, not even the first 64 bytes.
        QCOMPARE(content.size(), accepted ? size : 0);
        if (!accepted)
            QVERIFY2(error.contains("big.xml") && error.contains("too large"), qPrintable(error));
    }

    // Qt's reader compares each attribute with all before it: 10^5 on one element took a minute.
    void attributes_data()
    {
        // Builds <widgets><w a0="1" a1="1"/></widgets> for a count of 2. The names are numbered
        // because XML forbids the same attribute twice on one element, which would be a syntax
        // error and not a refusal.
        auto element = [](int count, const QByteArray& value) {
            QByteArray text = "<widgets><w";
            for (int i = 0; i < count; ++i)
                text += " a" + QByteArray::number(i) + "=\"" + value + "\"";
            return text + "/></widgets>";
        };
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("refused");
        QTest::newRow("at the limit") << element(XmlInput::maxAttributes, "1") << false;
        QTest::newRow("one more") << element(XmlInput::maxAttributes + 1, "1") << true;
        QTest::newRow("100000 on one element") << element(100000, "1") << true;
        // XML allows either kind of quote around a value, so a scan that knew just the double one
        // would miss these attributes.
        QTest::newRow("single quotes") << element(XmlInput::maxAttributes + 1, "1").replace('"', '\'') << true;
        // Only attributes count: not a '=' in a value, a comment, a CDATA section or text.
        QByteArray equals(5000, '=');
        // Two attributes, but thousands of '=' signs: a scan that counted the signs would refuse
        // this text.
        QTest::newRow("'=' in a value") << element(2, equals) << false;
        // XML allows '>' inside a quoted value. A scan that ended the tag there would lose track
        // of the quotes behind it.
        QTest::newRow("'=' in a value with '>'") << element(2, "x>" + equals) << false;
        QTest::newRow("'=' in a comment") << "<a><!-- <b " + equals + " --></a>" << false;
        QTest::newRow("'=' in CDATA") << "<a><![CDATA[<b " + equals + "]]></a>" << false;
        QTest::newRow("'=' in text") << "<a>" + equals + "</a>" << false;
        // 10000 attributes in all but two on each element: the limit applies to one element, not
        // to the document.
        QTest::newRow("many elements, few each")
            << QByteArray("<a>") + QByteArray("<b x=\"1\" y=\"2\"/>").repeated(5000) + "</a>" << false;
    }
    void attributes()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, refused);
        QElapsedTimer timer;
        // Started before the first scan, so the time of each entry point called below counts
        // against the bound.
        timer.start();
        QCOMPARE(XmlInput::hasTooManyAttributes(text), refused);
        QCOMPARE(XmlInput::isRefused(QString::fromUtf8(text)), refused);
        QCOMPARE(XmlInput::check(QString::fromUtf8(text)).refused, refused);
        QDomDocument document;
        QString error;
        QCOMPARE(XmlInput::parse(document, QString::fromUtf8(text), "desk.xml", &error), !refused);
        // The buffer is left closed, and read opens it.
        QBuffer buffer(&text);
        QByteArray content;
        QString readError;
        QCOMPARE(XmlInput::read(&buffer, "desk.xml", &content, &readError), !refused);
        if (refused) {
            // The number in the message is taken from the constant, so changing the limit does not
            // break the test.
            QVERIFY2(error.contains("desk.xml") && error.contains(QString::number(XmlInput::maxAttributes)),
                     qPrintable(error));
            // The same reason reaches the user in the same words, whether the text came from
            // memory or from a device.
            QCOMPARE(readError, error);
            QVERIFY(content.isEmpty());
        }
        // Only a hang guard: a row takes at most 50 ms alone on two cores, the
        // reader's attribute check over the 100000 took a minute.
        QVERIFY2(timer.elapsed() < TestUtil::hangBoundMs(20 * 50), qPrintable(QString::number(timer.elapsed())));
    }

    // Bytes of UTF-16 or UTF-32 are counted as their text: a '=' in a comment
    // is no attribute there either.
    void wideAttributes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("refused");
        QString many = QStringLiteral("<widgets><w");
        // The <= is meant: counting from 0 gives maxAttributes + 1 attributes, one too many.
        for (int i = 0; i <= XmlInput::maxAttributes; ++i)
            many += QStringLiteral(" a%1=\"1\"").arg(i);
        many += QStringLiteral("/></widgets>");
        const QString comment
            = QStringLiteral("<widgets><!-- <w ") + QString(5000, u'=') + QStringLiteral(" --></widgets>");
        // One encoding with two bytes and one with four for each of these characters, and one for
        // each byte order.
        for (const auto encoding : {QStringConverter::Utf16LE, QStringConverter::Utf32BE}) {
            QStringEncoder encoder(encoding, QStringConverter::Flag::WriteBom);
            const QByteArray name = QStringConverter::nameForEncoding(encoding);
            QTest::newRow(name + ", too many") << QByteArray(encoder(many)) << true;
            QTest::newRow(name + ", '=' in a comment") << QByteArray(encoder(comment)) << false;
        }
    }
    void wideAttributes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, refused);
        QBuffer buffer(&bytes);
        QString text;
        QString error;
        // readText decodes and refuses in one call, so its result must match isRefused on the same
        // bytes.
        QCOMPARE(XmlInput::readText(&buffer, "desk.xml", &text, &error), !refused);
        QCOMPARE(XmlInput::isRefused(bytes), refused);
        if (refused)
            QVERIFY2(error.contains(QString::number(XmlInput::maxAttributes)), qPrintable(error));
    }

    // No format of the program has an internal subset: the reader took minutes
    // over one of 100000 attribute defaults before it reached the first element.
    // However the prolog before it is spelled, it is refused; a declaration
    // naming only an external subset, which the reader does not fetch, reads.
    void internalSubset_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("refused");
        // The smallest subset that matters: a default value that a reader would add to the element
        // although the element does not mention it. Many rows put something else in front of it.
        const QString subset = QStringLiteral("<!DOCTYPE widgets [<!ATTLIST widgets d0 CDATA \"0\">]>");
        const QString root = QStringLiteral("<widgets x=\"1\"/>");
        QString defaults = QStringLiteral("<!DOCTYPE widgets [<!ATTLIST widgets");
        for (int i = 0; i < 100000; ++i)
            defaults += QStringLiteral(" d%1 CDATA \"0\"").arg(i);
        QTest::newRow("100000 attribute defaults") << defaults + QStringLiteral(">]>") + root << true;
        QTest::newRow("one attribute default") << subset + root << true;
        // The brackets alone are enough; the scan does not weigh what stands between them.
        QTest::newRow("empty subset") << QStringLiteral("<!DOCTYPE widgets []>") + root << true;
        QTest::newRow("after the XML declaration")
            << QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") + subset + root << true;
        QTest::newRow("after a byte-order mark") << QChar(0xFEFF) + subset + root << true;
        QTest::newRow("after blanks and line breaks")
            << QStringLiteral(" \r\n\t<!DOCTYPE\r\n\twidgets\r\n[<!ATTLIST widgets d0 CDATA \"0\">]>") + root << true;
        // The comment names a declaration without brackets. Taking it for the real one would end
        // the search before the subset.
        QTest::newRow("after a comment that holds a declaration")
            << QStringLiteral("<!-- <!DOCTYPE widgets> -->") + subset + root << true;
        // Only "?>" ends a processing instruction, so the '>' in "a>b" must be passed over.
        QTest::newRow("after a processing instruction that holds '>'")
            << QStringLiteral("<?xml version=\"1.0\"?><?style a>b?>") + subset + root << true;
        QTest::newRow("after an external subset")
            << QStringLiteral("<!DOCTYPE widgets SYSTEM \"widgets.dtd\" [<!ATTLIST widgets d0 CDATA \"0\">]>") + root
            << true;
        // Either quote may enclose a literal, and a '>' within one does not end the declaration. A
        // scan that stopped there would not reach the bracket.
        QTest::newRow("literals that hold '>'")
            << QStringLiteral("<!DOCTYPE widgets PUBLIC '-//a>b//' \"x>y.dtd\" [<!ATTLIST widgets d0 CDATA \"0\">]>")
                + root
            << true;
        // Two declarations are not well-formed XML, but the text is still refused for the second
        // one and not merely reported as broken.
        QTest::newRow("after a declaration without one")
            << QStringLiteral("<!DOCTYPE widgets>") + subset + root << true;
        // XML keywords are case-sensitive, so this is no valid declaration. It is refused all the
        // same.
        QTest::newRow("lower case") << QStringLiteral("<!doctype widgets [<!ATTLIST widgets d0 CDATA \"0\">]>") + root
                                    << true;
        QTest::newRow("no declaration") << root << false;
        QTest::newRow("name only") << QStringLiteral("<!DOCTYPE widgets>") + root << false;
        QTest::newRow("external subset only")
            << QStringLiteral("<!DOCTYPE widgets PUBLIC \"-//x//\" \"widgets.dtd\">") + root << false;
        // The mirror case: a '[' inside a quoted name opens no subset, so the text must be read.
        QTest::newRow("literal that holds '['")
            << QStringLiteral("<!DOCTYPE widgets SYSTEM \"a[b.dtd\">") + root << false;
        QTest::newRow("in a comment") << QStringLiteral("<!-- ") + subset + QStringLiteral(" -->") + root << false;
        QTest::newRow("in a CDATA section")
            << QStringLiteral("<widgets><![CDATA[") + subset + QStringLiteral("]]></widgets>") << false;
    }
    // Puts each row to the scan as text and as UTF-8, then to isRefused, check and parse, which
    // must agree.
    void internalSubset()
    {
        QFETCH(QString, text);
        QFETCH(bool, refused);
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(XmlInput::hasInternalSubset(text), refused);
        QCOMPARE(XmlInput::hasInternalSubset(text.toUtf8()), refused);
        QCOMPARE(XmlInput::isRefused(text), refused);
        QCOMPARE(XmlInput::check(text).refused, refused);
        QDomDocument document;
        QString error;
        QCOMPARE(XmlInput::parse(document, text, "desktop.xml", &error), !refused);
        if (refused) {
            QVERIFY2(error.contains("desktop.xml") && error.contains("internal subset"), qPrintable(error));
            QCOMPARE(XmlInput::refusal(text.toUtf8(), "desktop.xml"), error);
            // Also shows that no default from the subset has reached the document.
            QVERIFY(document.documentElement().isNull());
        } else {
            QVERIFY2(error.isEmpty(), qPrintable(error));
        }
        // Only a hang guard: a row takes at most 200 ms alone on two cores (the
        // 100000 defaults), the reader took minutes over them.
        QVERIFY2(timer.elapsed() < TestUtil::hangBoundMs(20 * 200), qPrintable(QString::number(timer.elapsed())));
    }

    // Bytes are checked as the reader decodes them: a byte-order mark, the
    // first '<' or a declared encoding can hide the declaration from a look at
    // the bytes. The reader itself, given the bytes, reads the subset's default
    // into the element; given readerText, it reads the same.
    void readerText_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // One character from Latin-1 and one from outside it, so that a wrong decoding changes the
        // attribute's value and is noticed.
        const QString text = QString::fromUtf8("<!DOCTYPE a [<!ATTLIST a x CDATA \"\u00e9\u4e2d\">]><a y=\"1\"/>");
        // Joins an ASCII declaration to a body in the named encoding, because the reader must be
        // able to read the name before it knows the encoding. A null body stands for the shared
        // text.
        const auto declared = [&text](const char* encoding, const QString& body = QString()) {
            const QString declaration = QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>").arg(encoding);
            QStringEncoder encoder(encoding);
            return declaration.toLatin1() + QByteArray(encoder(body.isNull() ? text : body));
        };
        const auto encoded = [](QStringConverter::Encoding encoding, const QString& text, bool bom) {
            QStringEncoder encoder(encoding, bom ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
            return QByteArray(encoder(text));
        };
        QTest::newRow("UTF-8") << text.toUtf8();
        QTest::newRow("UTF-8 with a byte-order mark") << encoded(QStringConverter::Utf8, text, true);
        QTest::newRow("UTF-16LE with a byte-order mark") << encoded(QStringConverter::Utf16LE, text, true);
        QTest::newRow("UTF-16BE with a byte-order mark") << encoded(QStringConverter::Utf16BE, text, true);
        // Without a mark the bytes begin 3C 00, and that pair alone tells the encoding and byte
        // order.
        QTest::newRow("UTF-16LE told by the first '<'") << encoded(QStringConverter::Utf16LE, text, false);
        QTest::newRow("UTF-32LE with a byte-order mark") << encoded(QStringConverter::Utf32LE, text, true);
        QTest::newRow("UTF-16 declared, with a byte-order mark") << encoded(
            QStringConverter::Utf16LE, QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>") + text, true);
        // Latin-1 has no code for the second character of the shared text, so these rows use a
        // body with just the first.
        const QString latin = QString::fromUtf8("<!DOCTYPE a [<!ATTLIST a x CDATA \"\u00e9\">]><a y=\"1\"/>");
        QTest::newRow("ISO-8859-1 declared") << declared("ISO-8859-1", latin);
        QTest::newRow("declared in single quotes")
            << QByteArray("<?xml version='1.0' encoding='ISO-8859-1'?>") + QStringEncoder("ISO-8859-1")(latin);
        QTest::newRow("Shift_JIS declared") << declared("Shift_JIS");
        QTest::newRow("UTF-7 declared") << declared("UTF-7");
        // The declaration in ASCII, all after it in another code: '<' is no longer 0x3C.
        QTest::newRow("EBCDIC after the declaration") << declared("IBM037", latin);
    }
    // Reads each row twice, once from the bytes by Qt's reader and once from readerText, and
    // compares the attributes.
    void readerText()
    {
        QFETCH(QByteArray, bytes);
        QDomDocument fromBytes;
        QVERIFY(bool(fromBytes.setContent(bytes)));
        QDomDocument fromText;
        QVERIFY(bool(fromText.setContent(XmlInput::readerText(bytes))));
        // x is written only as a default in the subset, so its presence proves that the reader has
        // seen the subset in these bytes.
        QVERIFY(fromBytes.documentElement().hasAttribute("x"));
        // The yardstick is what the reader made of the bytes, not a fixed string, so a character
        // that an encoding cannot hold does no harm here.
        QCOMPARE(fromText.documentElement().attribute("x"), fromBytes.documentElement().attribute("x"));
        // y stands in the element itself and shows that the text behind the subset came through as
        // well.
        QCOMPARE(fromText.documentElement().attribute("y"), QStringLiteral("1"));
        // This is the point of decoding before the scan: the refusal must find in the bytes what
        // the reader would find.
        QVERIFY(XmlInput::hasInternalSubset(bytes));
        QVERIFY(XmlInput::isRefused(bytes));
        QVERIFY2(XmlInput::refusal(bytes, "functions.xml").contains("internal subset"),
                 qPrintable(XmlInput::refusal(bytes, "functions.xml")));
    }

    // Every encoding a document may be in gives the text of its UTF-8 copy,
    // also where the reader, given the bytes, takes a declared "UTF-16" or
    // "UTF-32" for the machine's byte order; where the reader reads the bytes
    // well-formed, it reads what the text gives. The refusals look at the text.
    void decodesEveryEncoding_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("refusedBytes");
        const QString document = QString::fromUtf8("<widgets a=\"\u00e9t\u00e9 \u00b0C\"><w b=\"\u00df\"/></widgets>");
        // chopped(10) takes off "</widgets>", which is ten characters long, so that the entity can
        // be used inside the root before it is closed again.
        const QString subset
            = QStringLiteral("<!DOCTYPE widgets [<!ENTITY e \"x\">]>") + document.chopped(10) + "&e;</widgets>";
        const auto cases = TestUtil::xmlEncodings(document);
        const auto refused = TestUtil::xmlEncodings(subset);
        // The two lists are paired by index below, so they must have the same length.
        QCOMPARE(cases.size(), refused.size());
        for (qsizetype i = 0; i < cases.size(); ++i)
            QTest::newRow(cases[i].first.constData()) << cases[i].second << refused[i].second;
    }
    // Decodes a plain text and then one with an entity, both in the row's encoding.
    void decodesEveryEncoding()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, refusedBytes);
        QString text;
        QString error;
        QVERIFY2(XmlInput::decode(bytes, "desk.xml", &text, &error), qPrintable(error));
        QCOMPARE(XmlInput::readerText(bytes), text);
        QDomDocument document;
        QVERIFY(XmlInput::parse(document, text, "desk.xml", &error));
        const QDomElement root = document.documentElement();
        QCOMPARE(root.attribute("a"), QString::fromUtf8("\u00e9t\u00e9 \u00b0C"));
        QCOMPARE(root.firstChildElement("w").attribute("b"), QString::fromUtf8("\u00df"));
        QDomDocument fromBytes;
        // The reader may fail on bytes that decode handles. The comparison is made only where it
        // succeeds.
        if (fromBytes.setContent(bytes))
            QCOMPARE(fromBytes.toString(), document.toString());
        QBuffer buffer(&bytes);
        QString read;
        QVERIFY(XmlInput::readText(&buffer, "desk.xml", &read, &error));
        QCOMPARE(read, text);

        QVERIFY(XmlInput::declaresEntities(refusedBytes));
        QVERIFY(XmlInput::isRefused(refusedBytes));
        // Decoding and refusing are separate steps: decode succeeds on a text with entities, and
        // refusal or parse then turns it down. A caller of decode has to ask one of them.
        QVERIFY(XmlInput::decode(refusedBytes, "desk.xml", &text, &error));
        QVERIFY(XmlInput::refusal(text, "desk.xml").contains("entities"));
        QVERIFY(!XmlInput::parse(document, text, "desk.xml", &error));
    }

    // A declared encoding no decoder knows: no text, and the message names the
    // source and the encoding.
    void unknownEncodingIsNamed()
    {
        QByteArray bytes = TestUtil::xmlInUnknownEncoding("<widgets/>");
        // Filled beforehand, to show that a failed decode clears the text and does not leave the
        // old one to be taken for new.
        QString text = "left over";
        QString error;
        QVERIFY(!XmlInput::decode(bytes, "desk.xml", &text, &error));
        QVERIFY(text.isEmpty());
        QVERIFY2(error.contains("desk.xml") && error.contains(TestUtil::unknownXmlEncoding), qPrintable(error));
        // readerText reports no error, so an empty text is the only sign here that the encoding is
        // unknown.
        QVERIFY(XmlInput::readerText(bytes).isEmpty());
        QBuffer buffer(&bytes);
        QString readError;
        QVERIFY(!XmlInput::readText(&buffer, "desk.xml", &text, &readError));
        // The box a user sees must not depend on whether the bytes or the device were passed in.
        QCOMPARE(readError, error);
        // A name far longer than any encoding has is cut short in the message.
        const QByteArray longName = "<?xml version=\"1.0\" encoding=\"" + QByteArray(100000, 'x') + "\"?><widgets/>";
        QVERIFY(!XmlInput::decode(longName, "desk.xml", &text, &error));
        // The name comes from the file itself. Copied whole, its 100000 characters would fill the
        // message.
        QVERIFY2(error.size() < 200 && error.contains("desk.xml"), qPrintable(error));
    }

    // Bytes not valid in their encoding: refused, as the reader refuses a byte
    // UTF-8 has not, naming the source and the encoding; readerText still
    // gives the scans the text around them.
    void invalidBytesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("encoding");
        // The expected encoding is the first word of the row's name. It may keep a comma, which
        // the test removes before searching.
        for (const auto& [name, bytes] : TestUtil::xmlInvalidBytes("<widgets a=\"x", "y\"/>"))
            QTest::newRow(name.constData()) << bytes << QString::fromLatin1(name.left(name.indexOf(' ')));
        // Bytes not valid in the declared encoding either: the message names the mark's.
        const auto marked = [](QStringConverter::Encoding encoding, const char* declared) {
            QStringEncoder encoder(encoding, QStringConverter::Flag::WriteBom);
            return QByteArray(
                encoder(QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>\n<widgets a=\"x\u00fcy\"/>")
                            .arg(QLatin1String(declared))));
        };
        // The mark settles the encoding before the declaration is read, so the message has to name
        // UTF-8 and not the declared UTF-16.
        QTest::newRow("UTF-8 mark, declared UTF-16") << marked(QStringConverter::Utf8, "UTF-16") << "UTF-8";
        QTest::newRow("UTF-16LE mark, declared UTF-8") << marked(QStringConverter::Utf16LE, "UTF-8") << "UTF-16LE";
    }
    void invalidBytesAreRefused()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, encoding);
        QString text = "left over";
        QString error;
        QVERIFY(!XmlInput::decode(bytes, "desk.xml", &text, &error));
        // No partial text is handed out, even though the part before the bad bytes could be
        // decoded.
        QVERIFY(text.isEmpty());
        QVERIFY2(error.contains("desk.xml") && error.contains("not valid")
                     && error.contains(encoding.remove(','), Qt::CaseInsensitive),
                 qPrintable(error));
        bool invalid = false;
        // Text and error may both be null: the caller can ask just whether the bytes are invalid.
        QVERIFY(!XmlInput::decode(bytes, "desk.xml", nullptr, nullptr, &invalid));
        QVERIFY(invalid);
        // Unlike decode, readerText keeps what surrounds the bad bytes, so the scans still have
        // something to look at.
        QVERIFY(XmlInput::readerText(bytes).contains("<widgets a=\"x"));
        QBuffer buffer(&bytes);
        QString readError;
        QVERIFY(!XmlInput::readText(&buffer, "desk.xml", &text, &readError));
        QCOMPARE(readError, error);
        // An encoding no decoder knows is no invalid byte.
        QVERIFY(
            !XmlInput::decode(TestUtil::xmlInUnknownEncoding("<widgets/>"), "desk.xml", nullptr, nullptr, &invalid));
        // invalid was true from the call before, so this also shows that decode sets it back to
        // false and does not merely leave it alone.
        QVERIFY(!invalid);
    }

    // Byte-order marks before and after the declaration: a file reads where the
    // reader, given its bytes, reads it, and nowhere else. Given the decoded
    // text, the reader skips a second mark at its start, and a decoder drops
    // one at the start of what follows the declaration: neither may hide one.
    // A refused file is refused for its bytes (and set aside as such) or does
    // not parse (and is set aside as broken).
    void marksAsTheReaderReadsThem_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("reads");
        // U+FEFF in UTF-8. The rows place it by hand to control how many marks there are and
        // where.
        const QByteArray mark = "\xef\xbb\xbf";
        const QByteArray declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
        const QByteArray root = "<widgets a=\"x\"/>";
        // The encoder is not asked to write a mark of its own, so the marks in the text are the
        // only ones.
        const auto wide = [](QStringConverter::Encoding encoding, const QString& text) {
            QStringEncoder encoder(encoding);
            return QByteArray(encoder(text));
        };
        QTest::newRow("one mark") << mark + root << true;
        QTest::newRow("one mark, declared") << mark + declaration + root << true;
        // Inside a value the character is ordinary content and must be kept.
        QTest::newRow("a mark in a value") << "<widgets a=\"x" + mark + "y\"/>" << true;
        QTest::newRow("two marks") << mark + mark + root << false;
        QTest::newRow("two marks, declared") << mark + mark + declaration + root << false;
        QTest::newRow("two marks, declared ISO-8859-1")
            << mark + mark + "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + root << false;
        QTest::newRow("three marks") << mark + mark + mark + root << false;
        QTest::newRow("two UTF-16BE marks")
            << wide(QStringConverter::Utf16BE, QStringLiteral("\uFEFF\uFEFF") + QString::fromLatin1(root)) << false;
        QTest::newRow("two UTF-32LE marks, declared UTF-32") << wide(
            QStringConverter::Utf32LE,
            QStringLiteral("\uFEFF\uFEFF<?xml version=\"1.0\" encoding=\"UTF-32\"?>") + QString::fromLatin1(root))
                                                             << false;
        // Behind the UTF-8 mark the rest would have to be UTF-8, but the byte FF of the UTF-16LE
        // mark cannot occur there.
        QTest::newRow("a UTF-16LE mark after a UTF-8 one")
            << mark + wide(QStringConverter::Utf16LE, QStringLiteral("\uFEFF") + QString::fromLatin1(root)) << false;
        // Just white space, comments, processing instructions and a document type may stand
        // between the declaration and the root. U+FEFF is none of these.
        QTest::newRow("a mark after the declaration") << declaration + mark + root << false;
        QTest::newRow("marks before and after the declaration") << mark + declaration + mark + root << false;
        QTest::newRow("a mark after a line break after the declaration") << declaration + "\n" + mark + root << false;
        QTest::newRow("a mark after a UTF-16 declaration") << wide(
            QStringConverter::Utf16LE,
            QStringLiteral("\uFEFF<?xml version=\"1.0\" encoding=\"UTF-16\"?>\uFEFF") + QString::fromLatin1(root))
                                                           << false;
        // In ISO-8859-1 these bytes are three ordinary characters and no mark, and text in front
        // of the root is not well-formed.
        QTest::newRow("the bytes of a UTF-8 mark after an ISO-8859-1 declaration")
            << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + mark + root << false;
    }
    void marksAsTheReaderReadsThem()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, reads);
        QDomDocument fromBytes;
        // Checks the expectation itself against Qt first, so a change in the reader's behaviour is
        // not mistaken for one in XmlInput.
        QCOMPARE(bool(fromBytes.setContent(bytes)), reads);
        QString text;
        QString error;
        bool invalid = false;
        const bool decoded = XmlInput::decode(bytes, "desk.xml", &text, &error, &invalid);
        QDomDocument document;
        // parse runs only on decoded text. When decode fails, its message stays in error for the
        // checks below.
        const bool parsed = decoded && XmlInput::parse(document, text, "desk.xml", &error);
        QVERIFY2(parsed == reads, qPrintable(error));
        if (reads) {
            QCOMPARE(document.documentElement().attribute("a"), fromBytes.documentElement().attribute("a"));
        } else {
            QVERIFY2(error.contains("desk.xml"), qPrintable(error));
            // A file that does not read must fall into just one of two groups: its bytes are
            // invalid, or it decodes and then does not parse.
            QCOMPARE(invalid, !decoded);
        }
    }

    // A mark the declaration contradicts, or one mark too many: the box names
    // what disagrees and what to change, and claims no bytes invalid in an
    // encoding that they are valid in.
    void markConflictsAreNamed_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("said");
        QTest::addColumn<QString>("notSaid");
        // Indexed by row name, so that the lambdas below can pick single cases out of the shared
        // list.
        QHash<QByteArray, QByteArray> invalid;
        for (const auto& [name, bytes] : TestUtil::xmlInvalidBytes("<widgets a=\"x", "y\"/>"))
            invalid.insert(name, bytes);
        // Rebuilds a row name from the two encodings, such as "UTF-8 mark, declared ISO-8859-1".
        // The spelling must match the names given by TestUtil.
        const auto contradicted = [&](const char* mark, const char* declared) {
            const QByteArray row = QByteArray(mark) + " mark, declared " + declared;
            // A failed QVERIFY returns from the lambda alone: the failure is recorded, this row is
            // left out, and the calls after it still run.
            QVERIFY(invalid.contains(row));
            QTest::newRow(row.constData())
                << invalid.value(row)
                << QStringList{QStringLiteral("byte-order mark of %1").arg(QLatin1String(mark)),
                               QStringLiteral("declaration names the encoding \"%1\"").arg(QLatin1String(declared)),
                               QStringLiteral("Save the file in one encoding")}
                << QStringLiteral("not valid %1 text").arg(QLatin1String(declared));
        };
        contradicted("UTF-8", "ISO-8859-1");
        contradicted("UTF-16BE", "UTF-16LE");
        contradicted("UTF-32LE", "UTF-16");
        contradicted("UTF-32BE", "UTF-32LE");
        // The count is passed in so that the message can be checked for the exact number of marks,
        // as in "2 byte-order marks of UTF-8".
        const auto repeated = [&](const char* row, const char* encoding, const QByteArray& bytes, int count) {
            // value() gives an empty array for an unknown name, so a renamed row is caught here.
            QVERIFY(!bytes.isEmpty());
            QTest::newRow(row)
                << bytes
                << QStringList{QStringLiteral("%1 byte-order marks of %2").arg(count).arg(QLatin1String(encoding)),
                               QStringLiteral("one mark or none")}
                << QStringLiteral("not valid %1 text").arg(QLatin1String(encoding));
        };
        repeated("UTF-8, two marks", "UTF-8", invalid.value("UTF-8, two marks, declared UTF-8"), 2);
        repeated("UTF-16LE, two marks", "UTF-16LE", invalid.value("UTF-16LE, two marks, declared UTF-16"), 2);
        repeated("UTF-32BE, two marks", "UTF-32BE", invalid.value("UTF-32BE, two marks, undeclared"), 2);
        // Written out as bytes: the mark three times and then the root.
        repeated("UTF-8, three marks", "UTF-8", "\xef\xbb\xbf\xef\xbb\xbf\xef\xbb\xbf<widgets/>", 3);
    }
    void markConflictsAreNamed()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, said);
        QFETCH(QString, notSaid);
        QString error;
        bool invalid = false;
        QVERIFY(!XmlInput::decode(bytes, "desk.xml", nullptr, &error, &invalid));
        QVERIFY(invalid);
        // The source comes first, so the user sees at once which file is meant.
        QVERIFY2(error.startsWith("desk.xml "), qPrintable(error));
        for (const QString& words : said)
            QVERIFY2(error.contains(words), qPrintable(error + " / " + words));
        // The bytes may well be valid in the encoding named here. Saying otherwise would send the
        // user looking for the wrong trouble.
        QVERIFY2(!error.contains(notSaid), qPrintable(error));
    }

    // A text decode gave, stored with writtenBytes, reads back as it was, for
    // decode and for the reader given the bytes: UTF-8 under a declaration
    // naming another encoding would be misread as that one.
    void writtenBytesReadBack_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("name");
        const QString latin = QString::fromUtf8("Pr\u00fcfstand \u00b0C");
        // The element b holds a fixed degree sign, so there is a character beyond ASCII to check
        // whatever name is filled in.
        const QString document = QStringLiteral("<widgets a=\"%1\"><w b=\"\u00b0\"/></widgets>\n");
        for (const auto& [row, bytes] : TestUtil::xmlEncodings(document.arg(latin)))
            QTest::newRow(row.constData()) << bytes << latin;
        // Encodes the declaration together with the body, so the name in the declaration is true
        // for the whole text.
        const auto declared = [&document](const char* encoding, const QString& declaration, const QString& name) {
            QStringEncoder encoder(encoding);
            return QByteArray(encoder(declaration.arg(QLatin1String(encoding)) + document.arg(name)));
        };
        const QString plain = QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>\n");
        // The dash and the euro sign exist in windows-1252 but not in ISO-8859-1, so the row fails
        // if the two are taken for the same encoding.
        const QString windows = latin + QString::fromUtf8(" \u2013 \u20ac");
        QTest::newRow("windows-1252, declared") << declared("windows-1252", plain, windows) << windows;
        const QString japanese = QString::fromUtf8("\u8a66\u9a13\u53f0");
        QTest::newRow("Shift_JIS, declared") << declared("Shift_JIS", plain, japanese) << japanese;
        // Single quotes and an attribute behind the encoding: replacing the encoding's name must
        // cope with both.
        QTest::newRow("single quotes, standalone after")
            << declared("ISO-8859-1", QStringLiteral("<?xml version='1.0' encoding='%1' standalone='yes'?>"), latin)
            << latin;
    }
    // Follows a file through a whole cycle of decode, writtenBytes and decode, and then has Qt
    // read the written bytes too.
    void writtenBytesReadBack()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, name);
        QString text;
        QVERIFY(XmlInput::decode(bytes, "desk.xml", &text, nullptr));
        const QByteArray written = XmlInput::writtenBytes(text);
        QString again;
        QVERIFY(XmlInput::decode(written, "desk.xml", &again, nullptr));
        // A declaration stays, naming UTF-8; without one the text is all there is.
        if (text.startsWith("<?xml")) {
            // end is the position just behind "?>". The declarations may differ, as the encoding's
            // name is replaced, but from there on the texts must be equal.
            const qsizetype end = text.indexOf("?>") + 2;
            QVERIFY2(again.first(again.indexOf("?>") + 2).contains("encoding=") && again.contains("UTF-8"),
                     qPrintable(again));
            QCOMPARE(again.sliced(again.indexOf("?>") + 2), text.sliced(end));
        } else {
            QCOMPARE(again, text);
        }
        QDomDocument fromBytes;
        QVERIFY(bool(fromBytes.setContent(written)));
        // Checks two documents in one loop: one read from the written bytes, the other from the
        // decoded text by a lambda that is called on the spot.
        for (const QDomDocument& document : {fromBytes, [&again] {
                                                 QDomDocument d;
                                                 d.setContent(again);
                                                 return d;
                                             }()}) {
            QCOMPARE(document.documentElement().attribute("a"), name);
            QCOMPARE(document.documentElement().firstChildElement("w").attribute("b"), QString::fromUtf8("\u00b0"));
        }
    }

    void unopenableNamesSource()
    {
        QFile missing("/nonexistent-folder/preset.xml");
        QString error;
        // No place for content is given. That is enough here, because the device cannot be opened
        // and there is nothing to hand over.
        QVERIFY(!XmlInput::read(&missing, "preset.xml", nullptr, &error));
        QVERIFY2(error.contains("preset.xml"), qPrintable(error));
    }
};

VARNIX_TEST_MAIN(TestXmlInput)
#include "tst_xmlinput.moc"
