/*
 * Tests how a CAN output channel turns its operand into bits of a 64-bit frame value, how it is
 * saved to and read from XML, and how its dialog edits it. The encoding and refusal tests take
 * their cases from the matching _data slots; the other tests build a channel and check it
 * directly. A value passes through the output unit, offset, multiplier and divider, is limited to
 * the field's range, loses its fraction and is shifted into place. The dialog writes to the
 * channel it was given while the user edits, so its tests read that channel after each step. All
 * of them rely on the units, channels and functions set up once in initTestCase.
 */
#include "TestMain.h"
#include "TestUtil.h"

#include "app/MySettings.h"
#include "can/CanOutputChannel.h"
#include "can/CanOutputChannelDialog.h"
#include "channels/Channels.h"
#include "channels/RunChannel.h"
#include "functions/Argument.h"
#include "functions/ArgumentWidget.h"
#include "functions/FunctionsModule.h"
#include "lib/MessageCapture.h"
#include "lib/Unit.h"
#include "lib/Units.h"
#include "widgets/numbers/QuantityComboBox.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDomDocument>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QtTest>

#include <cmath>
#include <limits>
#include <memory>

namespace {

// Finds the editor by walking the form's rows and comparing label text exactly, so a test names a
// field as the user sees it. Rows without a QLabel in the label role, such as full-width ones, are
// skipped. The result is nullptr when the layout is no form or no label matches.
QWidget* rowEditor(QDialog& dialog, const QString& label)
{
    auto* form = qobject_cast<QFormLayout*>(dialog.layout());
    for (int row = 0; form && row < form->rowCount(); ++row) {
        QLayoutItem* labelItem = form->itemAt(row, QFormLayout::LabelRole);
        auto* text = labelItem ? qobject_cast<QLabel*>(labelItem->widget()) : nullptr;
        if (text && text->text() == label)
            return form->itemAt(row, QFormLayout::FieldRole)->widget();
    }
    return nullptr;
}

// Clicks the real button, so the dialog's own accept and reject handling runs before this returns.
// The dialog must contain a button box that has the asked-for button.
void press(QDialog& dialog, QDialogButtonBox::StandardButton which)
{
    dialog.findChild<QDialogButtonBox*>()->button(which)->click();
}

// Covers the element's own attributes only. Child elements are left out, so the operand's element
// does not add to the count checked in xmlRoundTrip.
QHash<QString, QString> attributesOf(const QDomElement& element)
{
    QHash<QString, QString> result;
    const QDomNamedNodeMap map = element.attributes();
    for (int i = 0; i < map.count(); ++i)
        result.insert(map.item(i).nodeName(), map.item(i).nodeValue());
    return result;
}

} // namespace

// Qt Test calls initTestCase before the other slots and runs a slot once for each row of its _data
// partner. The temporary home is a member so that it lasts through all of them.
class TestCanOutputChannel : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestUtil::TemporaryHome> home;

private slots:
    void initTestCase()
    {
        home = std::make_unique<TestUtil::TemporaryHome>();
        // The C locale fixes the decimal point, so numbers in editors and text don't depend on the
        // machine running the tests.
        QLocale::setDefault(QLocale::c());
        MySettings::instance();
        Units::init();
        channels.initChannels();
        FunctionsModule::install();
    }

    // Each row gives a channel's settings with the shifted field value and the mask it must
    // produce. The position of the lowest bit is byteOffset * 8 + bitOffset.
    void encode_data()
    {
        QTest::addColumn<double>("value"); // NaN: a null operand
        QTest::addColumn<int>("isSigned");
        QTest::addColumn<int>("bitCount");
        QTest::addColumn<int>("byteOffset");
        QTest::addColumn<int>("bitOffset");
        QTest::addColumn<double>("fallback");
        QTest::addColumn<double>("multiplier");
        QTest::addColumn<double>("divider");
        QTest::addColumn<double>("offset");
        QTest::addColumn<quint64>("raw");
        QTest::addColumn<quint64>("mask");

        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("new record") << nan << 1 << 8 << 0 << 0 << 0.0 << 1.0 << 1.0 << 0.0 << quint64(0)
                                    << quint64(0xFF);
        // The fraction is cut, not rounded: 3.7 gives 3.
        QTest::newRow("constant 3.7") << 3.7 << 1 << 8 << 0 << 0 << 0.0 << 1.0 << 1.0 << 0.0 << quint64(3)
                                      << quint64(0xFF);
        // The fallback is scaled like an operand, with the offset added before multiplying: (5 +
        // 1) * 2 / 1 = 12. Multiplying first would give 11.
        QTest::newRow("fallback scaled") << nan << 1 << 8 << 0 << 0 << 5.0 << 2.0 << 1.0 << 1.0 << quint64(12)
                                         << quint64(0xFF);
        // An infinite operand counts as no value, unlike the finite 1e30 below, which is limited
        // to the field's range.
        QTest::newRow("infinite operand takes fallback")
            << inf << 0 << 8 << 0 << 0 << 7.0 << 1.0 << 1.0 << 0.0 << quint64(7) << quint64(0xFF);
        // Out-of-range values stop at the limit instead of wrapping: a signed 8-bit field ends at
        // 127, so 200 gives 0x7F. Wrapping would give 0xC8, which reads back as -56.
        QTest::newRow("signed 200") << 200.0 << 1 << 8 << 0 << 0 << 0.0 << 1.0 << 1.0 << 0.0 << quint64(0x7F)
                                    << quint64(0xFF);
        QTest::newRow("signed -200") << -200.0 << 1 << 8 << 0 << 0 << 0.0 << 1.0 << 1.0 << 0.0 << quint64(0x80)
                                     << quint64(0xFF);
        QTest::newRow("signed -0.5") << -0.5 << 1 << 8 << 0 << 0 << 0.0 << 1.0 << 1.0 << 0.0 << quint64(0)
                                     << quint64(0xFF);
        // Negative values are cut towards zero too: -12.7 becomes -12, which is 256 - 12 = 0xF4 in
        // 8 bits. Rounding down would give 0xF3.
        QTest::newRow("signed -12.7") << -12.7 << 1 << 8 << 0 << 0 << 0.0 << 1.0 << 1.0 << 0.0 << quint64(0xF4)
                                      << quint64(0xFF);
        // An unsigned field has 0 as its lower limit, so a negative value doesn't turn into a
        // large one.
        QTest::newRow("unsigned -3") << -3.0 << 0 << 8 << 0 << 0 << 0.0 << 1.0 << 1.0 << 0.0 << quint64(0)
                                     << quint64(0xFF);
        QTest::newRow("unsigned 300") << 300.0 << 0 << 8 << 0 << 0 << 0.0 << 1.0 << 1.0 << 0.0 << quint64(255)
                                      << quint64(0xFF);
        // Byte 1 and bit 4 make position 12, so 5 becomes 5 << 12 = 0x5000 and the four-bit mask
        // 0xF << 12.
        QTest::newRow("position 12") << 5.0 << 0 << 4 << 1 << 4 << 0.0 << 1.0 << 1.0 << 0.0 << quint64(0x5000)
                                     << quint64(0xF000);
        // The sign bits must stay inside the field: -1 fills bits 8 to 15 and leaves the bits
        // above them clear.
        QTest::newRow("-1 at 8") << -1.0 << 1 << 8 << 1 << 0 << 0.0 << 1.0 << 1.0 << 0.0 << quint64(0xFF00)
                                 << quint64(0xFF00);
        // A double can't hold 2^64 - 1; it would round up to 2^64, which no longer fits. The limit
        // is therefore the largest double below that, 2^64 - 2048.
        QTest::newRow("unsigned 64 bits 1e30")
            << 1e30 << 0 << 64 << 0 << 0 << 0.0 << 1.0 << 1.0 << 0.0 << quint64(18446744073709549568ULL) << ~quint64(0);
        // The same holds for signed 64 bits, where the largest double below 2^63 is 2^63 - 1024.
        QTest::newRow("signed 64 bits 1e30")
            << 1e30 << 1 << 64 << 0 << 0 << 0.0 << 1.0 << 1.0 << 0.0 << quint64(9223372036854774784ULL) << ~quint64(0);
        // The lower limit at this width mirrors the upper one, -(2^63 - 1024), and not -2^63.
        QTest::newRow("signed 64 bits -1e30") << -1e30 << 1 << 64 << 0 << 0 << 0.0 << 1.0 << 1.0 << 0.0
                                              << quint64(-qint64(9223372036854774784LL)) << ~quint64(0);
        // 53 bits is the widest field whose all-ones value a double holds exactly, so here the
        // limit is the true maximum.
        QTest::newRow("unsigned 53 bits top") << 1e30 << 0 << 53 << 0 << 0 << 0.0 << 1.0 << 1.0 << 0.0
                                              << quint64((1ULL << 53) - 1) << quint64((1ULL << 53) - 1);
        // The expected bottom is -(2^53 - 1), one above the lowest value 54 bits can hold, whereas
        // the 8-bit field above reaches its full -128. Masking to 54 bits drops the sign extension
        // and leaves 2^53 + 1.
        QTest::newRow("signed 54 bits bottom")
            << -1e30 << 1 << 54 << 0 << 0 << 0.0 << 1.0 << 1.0 << 0.0
            << (quint64(-qint64((1LL << 53) - 1)) & ((1ULL << 54) - 1)) << quint64((1ULL << 54) - 1);
        // 1 / 0 is infinite in floating point and ends at the upper limit, 127. The infinity
        // arises after the operand was accepted, so the fallback plays no part.
        QTest::newRow("divider 0 gives the limit")
            << 1.0 << 1 << 8 << 0 << 0 << 0.0 << 1.0 << 0.0 << 0.0 << quint64(0x7F) << quint64(0xFF);
        // 0 / 0 is NaN, which no limit can catch by comparison, so it needs a defined result of
        // its own: 0.
        QTest::newRow("0 / 0 gives 0") << 0.0 << 1 << 8 << 0 << 0 << 0.0 << 1.0 << 0.0 << 0.0 << quint64(0)
                                       << quint64(0xFF);
        // Position 8 * 8 + 0 = 64 lies past the last bit, so both value and mask are 0. Shifting a
        // 64-bit integer by 64 or more is undefined in C++, so such positions can't simply be
        // shifted.
        QTest::newRow("position 64") << 1.0 << 1 << 8 << 8 << 0 << 0.0 << 1.0 << 1.0 << 0.0 << quint64(0) << quint64(0);
        QTest::newRow("position 119") << 1.0 << 1 << 8 << 7 << 63 << 0.0 << 1.0 << 1.0 << 0.0 << quint64(0)
                                      << quint64(0);
        // The field starts at 7 * 8 + 4 = 60 and asks for 8 bits, but only bits 60 to 63 exist.
        // Value and mask are both cut to those four.
        QTest::newRow("field past bit 63 is cut") << -1.0 << 1 << 8 << 7 << 4 << 0.0 << 1.0 << 1.0 << 0.0
                                                  << quint64(0xF000000000000000ULL) << quint64(0xF000000000000000ULL);
        // Bit counts outside 1 to 64 and negative positions give an empty field, value 0 and mask
        // 0, so nothing of the frame is claimed.
        QTest::newRow("bit count 0") << 1.0 << 1 << 0 << 0 << 0 << 0.0 << 1.0 << 1.0 << 0.0 << quint64(0) << quint64(0);
        QTest::newRow("bit count 65") << 1.0 << 1 << 65 << 0 << 0 << 0.0 << 1.0 << 1.0 << 0.0 << quint64(0)
                                      << quint64(0);
        QTest::newRow("negative position")
            << 1.0 << 1 << 8 << 0 << -1 << 0.0 << 1.0 << 1.0 << 0.0 << quint64(0) << quint64(0);
    }

    // Runs one row on a fresh channel. The value is compared in its shifted place, together with
    // the mask that marks the bits it owns.
    void encode()
    {
        QFETCH(double, value);
        QFETCH(int, isSigned);
        QFETCH(int, bitCount);
        QFETCH(int, byteOffset);
        QFETCH(int, bitOffset);
        QFETCH(double, fallback);
        QFETCH(double, multiplier);
        QFETCH(double, divider);
        QFETCH(double, offset);
        QFETCH(quint64, raw);
        QFETCH(quint64, mask);

        CanOutputChannel channel;
        // NaN in the table means the operand is left unset, which makes the channel use its
        // fallback. Infinity is set as a constant like any number.
        if (!std::isnan(value))
            channel.argument->setConstant(value, false);
        channel.isSigned = isSigned;
        channel.bitCount = bitCount;
        channel.byteOffset = byteOffset;
        channel.bitOffset = bitOffset;
        // Sets only the number of the value and unit pair; the unit stays as a new channel has it.
        channel.fallback.first = fallback;
        channel.multiplier = multiplier;
        channel.divider = divider;
        channel.offset = offset;
        QCOMPARE(channel.rawFieldValue(), raw);
        QCOMPARE(channel.fieldMask(), mask);
    }

    // The output unit's offset applies before the multiplier, on a live channel's value.
    void channelOperandInOutputUnit()
    {
        // Declared before the channel so that it is destroyed after it, since the channel's
        // operand reads this source live.
        RunChannel source(0, QString(), 0, QString(), QuantityTemperature);
        CanOutputChannel channel;
        channel.argument->setChannelSource(&source, false);
        channel.outputUnit = Units::getUnit(QuantityTemperature, QStringLiteral("°C"));
        channel.multiplier = 2;
        source.slot_setData(300.0);
        QCOMPARE(channel.rawFieldValue(), quint64(53)); // (300 - 273.15) * 2
        // With 26.85 °C the result is 26, yet doubled it was 53, from 53.7. The fraction is
        // therefore cut once, after scaling; cutting first would have given 52.
        channel.multiplier = 1;
        QCOMPARE(channel.rawFieldValue(), quint64(26));
    }

    // Both the copy constructor and assignment must give the new channel an operand of its own,
    // with the same content.
    void copyAndAssignKeepOwnOperands()
    {
        auto first = std::make_unique<CanOutputChannel>();
        first->argument->setConstant(4.0, false);
        first->bitCount = 12;
        first->comment = QStringLiteral("speed");
        CanOutputChannel copy(*first);
        CanOutputChannel assigned;
        assigned = *first;
        QVERIFY(copy.argument != first->argument);
        QVERIFY(assigned.argument != first->argument);
        // Destroying the original before the checks shows that neither copy depends on its
        // operand.
        first.reset();
        for (const CanOutputChannel* c : {&copy, &assigned}) {
            QCOMPARE(c->argument->getValue(), 4.0);
            QCOMPARE(c->bitCount, 12);
            QCOMPARE(c->comment, QStringLiteral("speed"));
            QCOMPARE(c->rawFieldValue(), quint64(4));
        }
    }

    // Uses numbers that a short decimal form would change, two different units of one quantity so
    // that a mix-up shows, and a comment with characters XML must escape.
    void xmlRoundTrip()
    {
        CanOutputChannel channel;
        channel.argument->quantity = QuantityTemperature;
        channel.argument->setConstant(0.1, false);
        channel.fallback = {1.0 / 3.0, Units::getUnit(QuantityTemperature, QStringLiteral("°F"))};
        channel.outputUnit = Units::getUnit(QuantityTemperature, QStringLiteral("K"));
        channel.offset = -0.1;
        channel.multiplier = 1e-7;
        // This is the next double after 3, so one lost digit would read back as plain 3.
        channel.divider = 3.0000000000000004;
        channel.isSigned = 0;
        channel.bitCount = 12;
        channel.byteOffset = 2;
        channel.bitOffset = 3;
        channel.comment = QStringLiteral("a < b & \"c\"");

        QDomDocument document;
        QDomElement element = document.createElement(QStringLiteral("canOutput"));
        channel.writeDomElement(element);
        const QHash<QString, QString> written = attributesOf(element);
        // Seventeen significant digits are enough to restore any double exactly, which the
        // equality checks further down depend on.
        QCOMPARE(written.value(QStringLiteral("offset")), QStringLiteral("-0.10000000000000001"));
        QCOMPARE(written.value(QStringLiteral("bitCount")), QStringLiteral("12"));
        QCOMPARE(written.value(QStringLiteral("outputUnit")), QStringLiteral("K"));
        QCOMPARE(written.size(), 11);
        QCOMPARE(element.elementsByTagName(QStringLiteral("argument")).count(), 1);

        QDomDocument reread;
        // The element must hang in the document before toString, which writes only attached nodes.
        // Going through text also tests the escaping, not just the node tree.
        document.appendChild(element);
        QVERIFY(bool(reread.setContent(document.toString())));
        CanOutputChannel back;
        back.parseDomElement(reread.documentElement());
        QCOMPARE(back.argument->getValue(), 0.1);
        QCOMPARE(back.fallbackValue(), 1.0 / 3.0);
        QCOMPARE(back.fallbackUnit(), channel.fallbackUnit());
        QCOMPARE(back.outputUnit, channel.outputUnit);
        QCOMPARE(back.offset, -0.1);
        QCOMPARE(back.multiplier, 1e-7);
        QCOMPARE(back.divider, 3.0000000000000004);
        QCOMPARE(back.isSigned, 0);
        QCOMPARE(back.bitCount, 12);
        QCOMPARE(back.byteOffset, 2);
        QCOMPARE(back.bitOffset, 3);
        QCOMPARE(back.comment, channel.comment);
    }

    void newRecordWritesEmptyUnits()
    {
        CanOutputChannel channel;
        QDomDocument document;
        QDomElement element = document.createElement(QStringLiteral("canOutput"));
        channel.writeDomElement(element);
        // The default "x" comes back only if the attribute is absent, so an empty result proves it
        // was written with no text.
        QCOMPARE(element.attribute(QStringLiteral("fallbackUnit"), QStringLiteral("x")), QString());
        QCOMPARE(element.attribute(QStringLiteral("outputUnit"), QStringLiteral("x")), QString());
        QCOMPARE(element.attribute(QStringLiteral("multiplier")), QStringLiteral("1"));
    }

    // Covers unknown units, malformed numbers and absent attributes, which don't all end in the
    // same value. Unknown and empty unit names both give the quantity's default unit.
    void readMissingAndBadValues()
    {
        QDomDocument document;
        QVERIFY(bool(document.setContent(QStringLiteral(
            "<canOutput fallbackUnit=\"\" outputUnit=\"furlong\" offset=\"abc\" bitCount=\"99999999999\""
            " multiplier=\"x\"><argument type=\"1\" value=\"2\" unitType=\"9\" unit=\"K\"/></canOutput>"))));
        CanOutputChannel channel;
        channel.parseDomElement(document.documentElement());
        const Unit* celsius = Units::defaultUnit(QuantityTemperature);
        QCOMPARE(channel.outputUnit, celsius);
        QCOMPARE(channel.fallbackUnit(), celsius);
        QCOMPARE(channel.offset, 0.0);
        // Malformed text reads as 0, while an absent scale factor reads as 1. The dialog refuses a
        // 0 here, so a damaged factor is noticed on editing.
        QCOMPARE(channel.multiplier, 0.0); // malformed
        QCOMPARE(channel.divider, 1.0);    // absent
        // 99999999999 doesn't fit an int and counts as malformed, so it becomes 0 and not some
        // cut-off number.
        QCOMPARE(channel.bitCount, 0);
        // Absent signedness reads as 0, although a newly made channel starts with 1.
        QCOMPARE(channel.isSigned, 0);
        QCOMPARE(channel.comment, QString());

        // Without an operand element the operand stays as it was.
        CanOutputChannel other;
        other.argument->setConstant(9.0, false);
        QVERIFY(bool(document.setContent(QStringLiteral("<canOutput/>"))));
        other.parseDomElement(document.documentElement());
        QCOMPARE(other.argument->getValue(), 9.0);
        QCOMPARE(other.multiplier, 1.0);
    }

    // Checks the layout of the form, then that each edit reaches the channel at once and that
    // Cancel takes all of them back.
    void dialogRowsAndCancel()
    {
        CanOutputChannel channel;
        channel.multiplier = 2;
        channel.comment = QStringLiteral("before");
        CanOutputChannelDialog dialog(nullptr, &channel);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("CAN Output"));

        auto* form = qobject_cast<QFormLayout*>(dialog.layout());
        QVERIFY(form);
        QCOMPARE(form->labelAlignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
        QStringList labels;
        int lines = 0;
        for (int row = 0; row < form->rowCount(); ++row) {
            // A full-width row has no label item, so it falls to the other branch, where the
            // separator lines are counted.
            if (QLayoutItem* item = form->itemAt(row, QFormLayout::LabelRole)) {
                if (auto* label = qobject_cast<QLabel*>(item->widget()))
                    labels << label->text();
            } else if (QLayoutItem* span = form->itemAt(row, QFormLayout::SpanningRole)) {
                // The shape has to be checked as well, because other widgets, QLabel among them,
                // also derive from QFrame.
                if (auto* frame = qobject_cast<QFrame*>(span->widget()); frame && frame->frameShape() == QFrame::HLine)
                    ++lines;
            }
        }
        QCOMPARE(labels,
                 (QStringList{"Fallback value", "Output unit", "Offset", "Multiplier", "Divider", "Bit count",
                              "Byte offset", "Bit offset", "Signedness", "Comment"}));
        QCOMPARE(lines, 3);
        QVERIFY(qobject_cast<ArgumentWidget*>(form->itemAt(0, QFormLayout::SpanningRole)->widget()));

        // Attached after the dialog is built, so only the edits below are counted. Each of the
        // four really changes its value, and setting an equal one would send no change signal.
        QSignalSpy preview(&dialog, &CanOutputChannelDialog::signal_updatePreview);
        qobject_cast<QDoubleSpinBox*>(rowEditor(dialog, "Multiplier"))->setValue(5);
        QCOMPARE(channel.multiplier, 5.0);
        qobject_cast<QSpinBox*>(rowEditor(dialog, "Bit count"))->setValue(16);
        QCOMPARE(channel.bitCount, 16);
        qobject_cast<QComboBox*>(rowEditor(dialog, "Signedness"))->setCurrentIndex(0);
        QCOMPARE(channel.isSigned, 0);
        qobject_cast<QLineEdit*>(rowEditor(dialog, "Comment"))->setText(QStringLiteral("after"));
        QCOMPARE(channel.comment, QStringLiteral("after"));
        QCOMPARE(preview.count(), 4);

        press(dialog, QDialogButtonBox::Cancel);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        // Cancel returns to the values at opening, not to those of a new channel: the multiplier
        // goes back to 2, not 1.
        QCOMPARE(channel.multiplier, 2.0);
        QCOMPARE(channel.bitCount, 8);
        QCOMPARE(channel.isSigned, 1);
        QCOMPARE(channel.comment, QStringLiteral("before"));
    }

    // Choosing a quantity for the operand must move the fallback and output units along, or they
    // would belong to another quantity.
    void dialogQuantitySetsBothUnits()
    {
        CanOutputChannel channel;
        CanOutputChannelDialog dialog(nullptr, &channel);
        auto* operand = dialog.findChild<ArgumentWidget*>();
        QVERIFY(operand && operand->quantitySelector);
        QSignalSpy preview(&dialog, &CanOutputChannelDialog::signal_updatePreview);
        operand->quantitySelector->setQuantity(QuantityTemperature);
        QCOMPARE(channel.fallbackUnit(), Units::defaultUnit(QuantityTemperature));
        QCOMPARE(channel.outputUnit, Units::defaultUnit(QuantityTemperature));
        QVERIFY(preview.count() > 0);
    }

    // A field is accepted while byteOffset * 8 + bitOffset + bitCount is at most 64. For example
    // 56 + 4 + 4 = 64 passes and 56 + 7 + 2 = 65 is refused.
    void dialogRefusals_data()
    {
        QTest::addColumn<double>("multiplier");
        QTest::addColumn<double>("divider");
        QTest::addColumn<int>("bitCount");
        QTest::addColumn<int>("byteOffset");
        QTest::addColumn<int>("bitOffset");
        QTest::addColumn<QStringList>("errors");

        const QString mul = QStringLiteral("Multiplier is set to '0'. Did you mean '1'?");
        const QString div = QStringLiteral("Divider can't be set to '0'. Did you mean '1'?");
        const QString range = QStringLiteral("You are trying to extract data out of range. Please check 'Bit "
                                             "count', 'Byte offset', 'Bit offset'.");
        QTest::newRow("valid") << 1.0 << 1.0 << 8 << 0 << 0 << QStringList();
        QTest::newRow("sum 64") << 1.0 << 1.0 << 64 << 0 << 0 << QStringList();
        QTest::newRow("sum 64 at the top") << 1.0 << 1.0 << 4 << 7 << 4 << QStringList();
        QTest::newRow("sum 65") << 1.0 << 1.0 << 2 << 7 << 7 << QStringList{range};
        QTest::newRow("both zero") << 0.0 << 0.0 << 8 << 0 << 0 << QStringList{mul, div};
        // One press reports every problem, in the order multiplier, divider, range. Here the range
        // fails by one bit: 0 + 1 + 64 = 65.
        QTest::newRow("all three") << 0.0 << 0.0 << 64 << 0 << 1 << QStringList{mul, div, range};
        QTest::newRow("divider only") << 3.0 << 0.0 << 8 << 0 << 0 << QStringList{div};
    }

    void dialogRefusals()
    {
        QFETCH(double, multiplier);
        QFETCH(double, divider);
        QFETCH(int, bitCount);
        QFETCH(int, byteOffset);
        QFETCH(int, bitOffset);
        QFETCH(QStringList, errors);

        CanOutputChannel channel;
        channel.multiplier = multiplier;
        channel.divider = divider;
        channel.bitCount = bitCount;
        channel.byteOffset = byteOffset;
        channel.bitOffset = bitOffset;
        CanOutputChannelDialog dialog(nullptr, &channel);
        // The dialog has to be shown first, as its visibility after OK tells a refusal, which
        // keeps it open, from an acceptance.
        dialog.show();
        // Must exist before OK is pressed so that it collects the messages that press causes.
        MessageCapture capture;
        press(dialog, QDialogButtonBox::Ok);
        QStringList shown;
        for (const MessageCapture::Message_t& message : capture.messages()) {
            QCOMPARE(message.kind, MessageKind::Error);
            QCOMPARE(message.parent.data(), &dialog);
            shown << message.text;
        }
        QCOMPARE(shown, errors);
        QCOMPARE(dialog.isVisible(), !errors.isEmpty());
        if (errors.isEmpty())
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    // A file without scale factors reads as unscaled, and the editor takes it as it is.
    void absentScaleFactorsPassTheEditor()
    {
        QDomDocument document;
        QVERIFY(bool(document.setContent(QStringLiteral("<canOutput bitCount=\"8\" isSigned=\"1\"/>"))));
        CanOutputChannel channel;
        channel.parseDomElement(document.documentElement());
        CanOutputChannelDialog dialog(nullptr, &channel);
        MessageCapture capture;
        // False means nothing was found wrong. It rests on both absent factors reading as 1, since
        // a 0 in either would be reported.
        QVERIFY(!dialog.validateInput());
        QCOMPARE(capture.count(), 0);
    }
};

// The moc file is included below because the Q_OBJECT class is defined in this source file;
// without it the class's meta-object code would be missing at link time.
VARNIX_TEST_MAIN(TestCanOutputChannel)
#include "tst_canoutputchannel.moc"
