/*
 * Checks how the text of an XML attribute becomes an int or a double: a missing attribute gives
 * the caller's default, while a text that is no number gives 0.
 */
#include "TestMain.h"
#include "lib/XmlAttributes.h"

#include <QDomDocument>
#include <QDomElement>
#include <QtTest>

class TestXmlAttributes : public QObject
{
    Q_OBJECT

private slots:
    // A null text stands for an attribute that is not written at all.
    void values_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("intValue");
        QTest::addColumn<double>("doubleValue");
        // No other row expects 7 or 2.5, the defaults passed in values(), so a default returned by
        // mistake is noticed.
        QTest::newRow("absent") << QString() << 7 << 2.5;
        QTest::newRow("number") << "12" << 12 << 12.0;
        QTest::newRow("negative") << "-3" << -3 << -3.0;
        QTest::newRow("empty") << "" << 0 << 0.0;
        QTest::newRow("no number") << "odd" << 0 << 0.0;
        QTest::newRow("fraction") << "1.5" << 0 << 1.5;
        QTest::newRow("exponent") << "1e-3" << 0 << 0.001;
        QTest::newRow("decimal comma") << "1,5" << 0 << 0.0;
        QTest::newRow("hexadecimal") << "0x10" << 0 << 0.0;
        // Above 2147483647, the largest int, so the int result is 0 and neither wrapped nor
        // clamped. A double holds the number exactly.
        QTest::newRow("above int") << "3000000000" << 0 << 3e9;
    }
    void values()
    {
        QFETCH(QString, text);
        QFETCH(int, intValue);
        QFETCH(double, doubleValue);
        QDomDocument document;
        QDomElement element = document.createElement(QStringLiteral("item"));
        if (!text.isNull())
            element.setAttribute(QStringLiteral("value"), text);
        QCOMPARE(XmlAttributes::intValue(element, QStringLiteral("value"), 7), intValue);
        QCOMPARE(XmlAttributes::doubleValue(element, QStringLiteral("value"), 2.5), doubleValue);
    }
};

VARNIX_TEST_MAIN(TestXmlAttributes)
#include "tst_xmlattributes.moc"
