/*
 * Fills the CAN output editor and the trouble-code dialog with known data, waits until the window
 * is exposed, takes a named screenshot and then reads the values back from the child widgets. The
 * one-time setup provides the home, units, settings, channels and functions before either test
 * runs. Each test builds its own objects, so neither relies on what the other left behind.
 */
#include "TestMain.h"
#include "TestUtil.h"

#include "app/MySettings.h"
#include "can/CanOutputChannel.h"
#include "can/CanOutputChannelDialog.h"
#include "can/DTCDialog.h"
#include "channels/Channels.h"
#include "channels/RunChannel.h"
#include "functions/Argument.h"
#include "functions/ArgumentLineEdit.h"
#include "functions/ArgumentWidget.h"
#include "functions/FunctionsModule.h"
#include "lib/Units.h"
#include "widgets/numbers/SpinBoxWithUnit.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QtTest>

#include <memory>

// Pictures of the CAN output editor and the trouble-code dialog, each showing
// what it was given. The pictures go to $VARNIX_SCREENSHOT_DIR for a look by
// eye, e.g.
//   VARNIX_SCREENSHOT_DIR=/tmp/shots QT_QPA_PLATFORM=offscreen tests_can tst_canoutputshots
class TestCanOutputShots : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestUtil::TemporaryHome> home;

    // A widget of another class comes back as null from qobject_cast, so replacing the control
    // behind a label shows up here as a null pointer.
    template<class Field> static Field* field(QWidget& dialog, const QString& label)
    {
        return qobject_cast<Field*>(TestUtil::formField(&dialog, label));
    }

private slots:
    void initTestCase()
    {
        home = std::make_unique<TestUtil::TemporaryHome>();
        Units::init();
        MySettings::instance();
        channels.initChannels();
        FunctionsModule::install();
    }

    void canOutputOnChannel()
    {
        // Declared before the channel and the dialog because locals are destroyed in reverse
        // order: the dialog goes first, then the channel, and the source they point to last.
        RunChannel source(0, QStringLiteral("rpm"), 0, QStringLiteral("Engine speed"), QuantityTemperature);
        CanOutputChannel channel;
        channel.argument->quantity = QuantityTemperature;
        channel.argument->setChannelSource(&source, false);
        channel.outputUnit = Units::getUnit(QuantityTemperature, QStringLiteral("K"));
        channel.fallback = {293.15, Units::defaultUnit(QuantityTemperature)};
        channel.bitCount = 16;
        channel.byteOffset = 2;
        channel.comment = QStringLiteral("coolant to gauge");
        CanOutputChannelDialog dialog(nullptr, &channel);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        VARNIX_VERIFY_SCREENSHOT(QStringLiteral("canoutput"), &dialog);

        auto* operand = dialog.findChild<ArgumentWidget*>();
        QVERIFY(operand);
        QCOMPARE(operand->typeSelector->currentText(), QStringLiteral("channel"));
        // The operand shows the short channel name "rpm", not the long one, "Engine speed".
        QCOMPARE(operand->valueField->text(), QStringLiteral("rpm"));
        auto* fallback = field<SpinBoxWithUnit>(dialog, QStringLiteral("Fallback value"));
        QVERIFY(fallback);
        // Compared in SI, so the check does not depend on the unit the spin box displays; 293.15 K
        // is 20 °C.
        QCOMPARE(fallback->getValueSI(), 293.15);
        auto* unit = field<QComboBox>(dialog, QStringLiteral("Output unit"));
        QVERIFY(unit);
        QCOMPARE(unit->currentText(), QStringLiteral("K"));
        QCOMPARE(field<QSpinBox>(dialog, QStringLiteral("Bit count"))->value(), 16);
        QCOMPARE(field<QSpinBox>(dialog, QStringLiteral("Byte offset"))->value(), 2);
        QCOMPARE(field<QLineEdit>(dialog, QStringLiteral("Comment"))->text(), QStringLiteral("coolant to gauge"));
    }

    // One block per code in the order given, the invalid ones said so.
    void troubleCodes()
    {
        // Three valid codes, one of four characters and one with an unknown letter. X1234 has to
        // stay last: its empty description leaves three line breaks, so a block after it would
        // start with a line break and its first word would no longer equal the code.
        const QStringList codes{"P0301", "C0035", "U0100", "P030", "X1234"};
        DTCDialog dialog(codes, nullptr);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        VARNIX_VERIFY_SCREENSHOT(QStringLiteral("dtc"), &dialog);
        auto* view = dialog.findChild<QPlainTextEdit*>();
        QVERIFY(view);
        QStringList shown;
        // Blocks are separated by a blank line and start with their code, so the first word of
        // each is enough to check the order. The leftover line break after X1234 forms a blank
        // piece, which the trim test drops.
        for (const QString& block : view->toPlainText().split(QStringLiteral("\n\n")))
            if (!block.trimmed().isEmpty())
                shown << block.section(QLatin1Char(' '), 0, 0);
        QCOMPARE(shown, codes);
        QVERIFY(view->toPlainText().contains(QStringLiteral("P030 invalid code length")));
    }
};

// The Q_OBJECT class is defined in a .cpp file, so the moc output included below must carry this
// file's base name.
VARNIX_TEST_MAIN(TestCanOutputShots)
#include "tst_canoutputshots.moc"
