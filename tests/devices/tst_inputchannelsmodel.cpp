/*
 * Checks the input channel table from stored XML to the screen: recorded lists that sort run
 * frames into channels, the program-wide table with its cells and lookups, the manager that loads
 * and ticks it, and the dialog that edits one channel. Most tests build channels from small XML
 * texts and then compare what the model, run or widgets report. Approved shell commands, settings
 * and the program-wide table live for the whole process, so tests use command texts of their own
 * and remove the rows they add. The main function at the end puts a temporary home around the
 * application and tears the global objects down after the test object is gone.
 */
#include "TestMain.h"
#include "RecalcRunWriter.h"
#include "TestUtil.h"

#include "app/DynoApplication.h"
#include "app/MySettings.h"
#include "channels/ChannelSetup.h"
#include "channels/Channels.h"
#include "channels/DeviceProfile.h"
#include "devices/DevicesModule.h"
#include "devices/InputChannel.h"
#include "devices/InputChannelDialog.h"
#include "devices/InputChannelsManager.h"
#include "devices/InputChannelsModel.h"
#include "functions/ShellCommandApprovals.h"
#include "lib/MessageCapture.h"
#include "lib/ProcessObject.h"
#include "lib/Units.h"
#include "runs/RunData.h"
#include "runs/RunDefinitionLists.h"
#include "runs/RunFrames.h"
#include "runs/VectorChannel.h"
#include "tables/ParameterEditorManager.h"
#include "widgets/capture/GamepadEvent.h"
#include "widgets/capture/GamepadWidget.h"
#include "widgets/capture/ShortcutWidget.h"
#include "widgets/numbers/SpinBoxWithUnit.h"
#include "widgets/numbers/UnitComboBox.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QFile>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <cmath>
#include <memory>

namespace {

// A run's list of channels with the given unique numbers.
QString recordedListText(const QList<quint32>& ids)
{
    // The name comes from the position and the unique number from the list: {5, 7} gives c0 with
    // number 5 and c1 with number 7. An empty list gives a root element without children.
    QString text = QStringLiteral("<inputChannels>");
    for (int i = 0; i < ids.size(); ++i)
        text += QStringLiteral("<inputChannel name=\"c%1\" uniqueId=\"%2\" value=\"1\"/>").arg(i).arg(ids.at(i));
    return text + QStringLiteral("</inputChannels>");
}

// Fetches the loader by its setup key, as a run would, instead of building the model directly. The
// object is created without a parent, so the returned pointer owns it. The result is null when the
// loader returns null or another type.
std::unique_ptr<InputChannelsModel> recordedList(const QList<quint32>& ids)
{
    QObject* list = RunDefinitionLists::loader(QStringLiteral("inputChannelsSetup"))(recordedListText(ids), nullptr);
    return std::unique_ptr<InputChannelsModel>(qobject_cast<InputChannelsModel*>(list));
}

// Every form row label of the dialog, with "----" for a separator line.
QStringList formRows(QFormLayout* form)
{
    QStringList rows;
    // A row may fill the label column, the field column or the full width, so the three roles are
    // tried in turn. A row with no label whose field is not a QLabel adds nothing, so the result
    // can be shorter than rowCount().
    for (int i = 0; i < form->rowCount(); ++i) {
        QLayoutItem* label = form->itemAt(i, QFormLayout::LabelRole);
        QLayoutItem* field = form->itemAt(i, QFormLayout::FieldRole);
        QLayoutItem* span = form->itemAt(i, QFormLayout::SpanningRole);
        if (label && label->widget())
            rows.append(qobject_cast<QLabel*>(label->widget())->text());
        else if (span && qobject_cast<QLabel*>(span->widget()))
            rows.append(qobject_cast<QLabel*>(span->widget())->text());
        else if (span && span->widget())
            rows.append(QStringLiteral("----"));
        else if (field && qobject_cast<QLabel*>(field->widget()))
            rows.append(qobject_cast<QLabel*>(field->widget())->text());
    }
    return rows;
}

} // namespace

// QtTest runs the private slots in the order they are declared, after initTestCase(). The class is
// defined in a source file, which is why the generated moc file is included at the very end.
class TestInputChannelsModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // QtTest calls this slot by its name, once, before the first test. What it sets up is
        // global and is not rebuilt between tests, so a test that changes it affects those after
        // it.
        Units::init();
        deviceProfile.setDeviceCode(1);
        channels.initChannels();
        DevicesModule::install();
    }

    void recordsGoToChannelsByUniqueNumber()
    {
        // 65543 is 65536 + 7, so it shares its low 16 bits with the first channel and both must
        // receive the same records.
        auto list = recordedList({7, 8, 65543});
        QVERIFY(list);
        QVERIFY(list->isAnalyzeMode());
        QCOMPARE(list->rowCount(), 3);
        QCOMPARE(list->channelAt(2)->uniqueNumericId(), 65543);
        // A record holds value, channel number and time in milliseconds; the times come out in
        // seconds, so 1500 becomes 1.5. Number 9 matches no channel and its record is dropped. The
        // time 4000000000 is above the signed 32-bit limit of 2147483647 and must still come out
        // as 4000000.0.
        const QList<channelFrame_t> records = {{1.0, 7, 1500}, {2.0, 9, 1600}, {3.0, 7, 4000000000u}};
        QList<QList<double>> times;
        QList<QList<double>> values;
        list->vectorsFromFrames(records, times, values);
        QCOMPARE(times.size(), 3);
        QCOMPARE(times.at(0), (QList<double>{1.5, 4000000.0}));
        QCOMPARE(values.at(0), (QList<double>{1.0, 3.0}));
        // Channel 8 has no records but keeps an empty entry, so positions in the results stay
        // equal to positions in the list.
        QVERIFY(times.at(1).isEmpty());
        QVERIFY(values.at(1).isEmpty());
        QCOMPARE(values.at(2), values.at(0)); // low 16 bits of 65543 are 7

        // The run interface has to give the same series as the direct call, with run channel
        // indexes equal to list indexes and null for an index past the end.
        RunFrames frames;
        frames.channel = records;
        const QList<RunRawSeries_t> series = list->buildRunVectors(frames);
        QCOMPARE(series.size(), 3);
        QCOMPARE(series.at(0).times, times.at(0));
        QCOMPARE(list->runChannelCount(), 3);
        QCOMPARE(list->runChannelAt(1), list->channelAt(1));
        QVERIFY(!list->runChannelAt(3));
        QCOMPARE(list->runChannelVehicleParameter(0), -1);

        // A text with another root element gives no list at all, unlike a valid list without
        // channels, which gives an empty model.
        QVERIFY(!RunDefinitionLists::loader(QStringLiteral("inputChannelsSetup"))(QStringLiteral("<other/>"), nullptr));
        auto empty = recordedList({});
        // The lists are filled first on purpose: the empty model must then clear them, which shows
        // that old contents are replaced and not appended to.
        list->vectorsFromFrames(records, times, values);
        empty->vectorsFromFrames(records, times, values);
        QVERIFY(times.isEmpty());
    }

    // The whole way: a run file's list text and records become a vector channel.
    void runBuildsVectorsFromItsOwnList()
    {
        QTemporaryDir dir;
        RecalcTestSchema schema;
        MySettings::instance().setValue(QStringLiteral("UserSetting/spinBox_settings_resampleFrequency"), 2);
        RecalcRunSpec_t spec;
        spec.runLength = 2.5;
        // Adds the list and its records to the run file while it is being written, so the load and
        // the recalculation read them from the file.
        spec.extra = [](RunFileFixture& f) {
            f.writeText("/files", "inputChannelsSetup", recordedListText({5, 7}).toUtf8());
            const QList<channelFrame_t> records = {{1.0, 7, 500}, {3.0, 7, 2000}};
            f.writeFrames("channel", records, 2, 0);
        };
        auto run = RecalcRunWriter::writeAndLoad(dir.filePath(QStringLiteral("inputs.h5")), spec);
        QVERIFY(run);
        MessageCapture boxes;
        QCOMPARE(run->recalculate(false), 0);
        // Only number 7 has records, so the one vector at index 0 belongs to c1, the second entry
        // of the list. Number 5 yields no vector and index 1 stays empty.
        VectorChannel* channel = run->getVectorChannel(102, 0);
        QVERIFY(channel);
        QVERIFY(!run->getVectorChannel(102, 1));
        QVERIFY(channel->setup->key.startsWith(QLatin1String("I_c1_")));
        const QList<double>& v = channel->getRawValues();
        // A run of 2.5 s at 2 samples a second gives 5 values, 0.5 s apart. The records lie at 0.5
        // s and 2.0 s, so samples 1 to 3 (0.5, 1.0 and 1.5 s) all hold the first value, 1.0, until
        // the next record arrives.
        QCOMPARE(v.size(), 5);
        QCOMPARE(v.mid(1, 3), (QList<double>{1.0, 1.0, 1.0}));
    }

    void cellsAndLookups()
    {
        InputChannelsModel* table = InputChannelsModel::programWide();
        QCOMPARE(table, InputChannelsModel::programWide());
        QCOMPARE(table->columnCount(), 8);
        QCOMPARE(table->headerData(0, Qt::Horizontal).toString(), QStringLiteral("ON/UP"));
        QCOMPARE(table->headerData(7, Qt::Horizontal).toString(), QStringLiteral("Name"));
        // Both channels are called "lever" so that the load has to rename the second one. A
        // gamepad text is kind:number:direction, where "1:3:+" shows as "Button 3 +" and "2:1:+"
        // as "Axis 1 +".
        table->loadFromXml(QStringLiteral("<inputChannels>"
                                          "<inputChannel name=\"lever\" onUp=\"Ctrl+U\" gamepadOnUp=\"1:3:+\" "
                                          "gamepadEvent=\"2:1:+\" step=\"0.5\" value=\"2\" command=\"echo 1 #x\"/>"
                                          "<inputChannel name=\"lever\"><variableSetup unitType=\"30\"/>"
                                          "</inputChannel></inputChannels>"),
                           false);
        QCOMPARE(table->rowCount(), 2);
        // The first column joins the keyboard shortcut and the gamepad key of the same action with
        // a space.
        QCOMPARE(table->data(table->index(0, 0), Qt::DisplayRole).toString(), QStringLiteral("Ctrl+U Button 3 +"));
        QCOMPARE(table->data(table->index(0, 0), Qt::EditRole), table->data(table->index(0, 0), Qt::DisplayRole));
        QCOMPARE(table->data(table->index(0, 4), Qt::DisplayRole).toString(), QStringLiteral("Axis 1 +"));
        QCOMPARE(table->data(table->index(0, 5), Qt::DisplayRole).toString(),
                 table->channelAt(0)->setup->formatValueWithUnit(0.5));
        QCOMPARE(table->data(table->index(0, 6), Qt::DisplayRole).toString(),
                 table->channelAt(0)->getValueTextWithUnit());
        QCOMPARE(table->data(table->index(0, 7), Qt::DisplayRole).toString(), QStringLiteral("lever"));
        QCOMPARE(table->data(table->index(1, 7), Qt::DisplayRole).toString(), QStringLiteral("lever 1"));
        QVERIFY(table->data(table->index(0, 7), Qt::DecorationRole).isNull());
        // The columns run from 0 to 7, so index() returns an invalid index for 8 and data() must
        // answer it with a null value.
        QVERIFY(table->data(table->index(0, 8), Qt::DisplayRole).isNull());
        // The loaded command was never approved: the name cell says so.
        QVERIFY(table->data(table->index(0, 7), Qt::ToolTipRole).toString().contains(QLatin1String("not approved")));
        // The second channel has no command, so there is nothing to approve and no tooltip.
        QVERIFY(table->data(table->index(1, 7), Qt::ToolTipRole).isNull());

        // A new value of any channel announces the value column of every row.
        QSignalSpy changes(table, &QAbstractItemModel::dataChanged);
        table->channelAt(1)->slot_toggle();
        QCOMPARE(changes.size(), 1);
        QCOMPARE(changes.at(0).at(0).toModelIndex(), table->index(0, 6));
        QCOMPARE(changes.at(0).at(1).toModelIndex(), table->index(1, 6));

        UserChannelTable_t& lookups = Channels::userChannelTable(UserChannelKind::InputChannels);
        // Lookup keys are the channel name with "I_" in front, after duplicates were renamed; the
        // bare name finds nothing.
        QCOMPARE(lookups.channelByKey(QStringLiteral("I_lever 1")), table->channelAt(1));
        QVERIFY(!lookups.channelByKey(QStringLiteral("lever")));
        QCOMPARE(lookups.allChannels().size(), 2);
        // The type 30 was set by the unitType of the second channel alone, while -1 matches
        // channels of every type.
        QCOMPARE(lookups.channelsOfType(30).size(), 1);
        QCOMPARE(lookups.channelsOfType(-1).size(), 2);

        // Changing rows holds the commands; the tick starts none meanwhile.
        ShellCommandApprovals::approve(QStringLiteral("echo 1 #x"));
        // The command is approved by now, so the hold is the only thing left that can keep this
        // tick from starting it. The same tick after endItemsChange() does start it.
        table->beginItemsChange();
        QVERIFY(table->channelAt(0)->commandsSuspended);
        table->slot_tickInputs();
        QVERIFY(!table->channelAt(0)->isCommandRunning());
        table->endItemsChange();
        QVERIFY(!table->channelAt(0)->commandsSuspended);
        table->slot_tickInputs();
        QVERIFY(table->channelAt(0)->isCommandRunning());
        // The channel was loaded with the value 2, so 1.0 can only come from the output of the
        // command. The wait runs the event loop, which delivers that output.
        QTRY_COMPARE_WITH_TIMEOUT(table->channelAt(0)->getValue(), 1.0, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!table->channelAt(0)->isCommandRunning(), 5000);
        table->undoStack.clear();
        // Empties the shared table again, after the command has finished, so these rows do not
        // reach the next test.
        table->deleteChannels({0, 1}, nullptr);
        QCOMPARE(table->rowCount(), 0);
        table->slot_channelDataChanged(); // no rows: nothing to announce
    }

    // The manager loads the user's file into the program-wide table and ticks it.
    void managerLoadsAndTicks()
    {
        // The file has to be in the settings directory and its command approved before the manager
        // is set up, as the manager loads the file and then starts ticking by itself.
        const QString path = MySettings::instance().settingsDir.filePath(QStringLiteral("inputChannels.xml"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<inputChannels><inputChannel name=\"ticked\" command=\"echo 3 # managed\"/></inputChannels>");
        file.close();
        ShellCommandApprovals::approve(QStringLiteral("echo 3 # managed"));
        InputChannelsModel* table = InputChannelsModel::programWide();
        // Counted beforehand because the table is shared; the new channel is expected right after
        // whatever rows are there already.
        const int before = table->rowCount();
        InputChannelsManager manager;
        manager.setupView();
        QCOMPARE(table->rowCount(), before + 1);
        QCOMPARE(manager.view()->model(), table);
        QCOMPARE(manager.view()->horizontalHeader()->objectName(), QStringLiteral("inputChannelsManager_header"));
        QVERIFY(manager.view()->horizontalHeader()->stretchLastSection());
        QCOMPARE(manager.tickTimer()->interval(), 10);
        InputChannel* channel = table->channelAt(before);
        // Nothing here calls the tick slot: the wait runs the event loop, in which the manager's
        // own 10 ms timer ticks the channel and starts the command.
        QTRY_COMPARE_WITH_TIMEOUT(channel->getValue(), 3.0, 5000);
        // Both the row and the file outlive the manager, so they are removed by hand.
        table->deleteChannels({before}, nullptr);
        QFile::remove(path);
    }

    // ---- dialog ------------------------------------------------------------------

    void dialogLayout()
    {
        // The dialog edits this object in place through the pointer. Declared first, the channel
        // is destroyed after the dialog.
        InputChannel channel;
        channel.setName(QStringLiteral("knob"));
        InputChannelDialog dialog(nullptr, &channel);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("UI Input Channel"));
        QCOMPARE(dialog.width(), 800);
        // Compares the complete list, so a row that is added, renamed or moved in the dialog fails
        // here until this list follows. The last entry is a hint that spans the form and has no
        // editor.
        QCOMPARE(formRows(dialog.editorManager->formLayout),
                 (QStringList{"Name",
                              "----",
                              "ON/UP shortcut",
                              "OFF/DOWN shortcut",
                              "TOGGLE shortcut",
                              "PULSE shortcut",
                              "ON/UP gamepad key",
                              "OFF/DOWN gamepad key",
                              "TOGGLE gamepad key",
                              "PULSE gamepad key",
                              "----",
                              "Gamepad value event",
                              "Deadzone",
                              "Multiplier",
                              "Offset",
                              "Input unit",
                              "Mode",
                              "----",
                              "Shell command",
                              "Shell command period [s]",
                              "----",
                              "Step",
                              "Value",
                              "To create ON/OFF channel select Quantity: logic"}));
        QVERIFY(dialog.editorManager->setupWidget());
    }

    void dialogFollowsTheQuantity()
    {
        InputChannel channel;
        channel.setName(QStringLiteral("heat"));
        InputChannelDialog dialog(nullptr, &channel);
        // The quantity is changed on the channel's setup and not through a widget, so the dialog
        // must react to the change by itself.
        channel.setup->slot_setQuantity(QuantityTemperature);
        // A step is a difference, so only units that start at absolute zero are offered. A step of
        // 1 °C converted like a reading would turn into 274.15 K.
        QCOMPARE(dialog.stepEditor()->getAllowedUnits(), (QStringList{"K", "°R"}));
        QCOMPARE(dialog.stepEditor()->getUnit()->name, QStringLiteral("K"));
        QVERIFY(dialog.stepEditor()->isEnabled());
        QCOMPARE(dialog.inputUnitEditor()->getQuantity(), QuantityTemperature);
        QCOMPARE(channel.gamepadValueInputUnit->quantity, QuantityTemperature);
        // An on/off channel has no step size, so the editor is disabled and its list of units
        // emptied.
        channel.setup->slot_setQuantity(QuantityLogic);
        QVERIFY(!dialog.stepEditor()->isEnabled());
        QVERIFY(dialog.stepEditor()->getAllowedUnits().isEmpty());

        // The value row shows the channel's value and writes a typed one to it.
        channel.setup->slot_setQuantity(QuantityUnitless);
        channel.setValue(4.0, QDateTime::currentMSecsSinceEpoch());
        QCOMPARE(dialog.valueEditor()->getValueSI(), 4.0);
        // Without a unit the number shown equals the stored one, so a 6.0 entered here must reach
        // the channel unchanged.
        dialog.valueEditor()->setValue(6.0);
        QCOMPARE(channel.getValue(), 6.0);
    }

    void dialogRefusesZeroMultiplierAndApprovesOnOk()
    {
        InputChannel channel;
        channel.setName(QStringLiteral("pot"));
        channel.command = QStringLiteral("echo 5 # from the editor");
        // Approvals go by command text and last for the whole process. The text must therefore be
        // one that no earlier test approved, or the checks below would prove nothing.
        QVERIFY(!ShellCommandApprovals::isApproved(channel.command));
        InputChannelDialog dialog(nullptr, &channel);
        // Names that count as taken; OK compares the edited name against them.
        dialog.usedNames = {QStringLiteral("other")};
        channel.gamepadValueMultiplier = 0.0;
        MessageCapture boxes;
        dialog.show();
        QSignalSpy accepted(&dialog, &QDialog::accepted);
        // A refused OK must leave three things as they were: the dialog stays open, accepted() is
        // not emitted and the command stays unapproved.
        dialog.buttonBox->button(QDialogButtonBox::Ok)->click();
        QCOMPARE(boxes.lastText(), QStringLiteral("Multiplier is set to '0'. Did you mean '1'?"));
        QVERIFY(dialog.isVisible());
        QCOMPARE(accepted.size(), 0);
        QVERIFY(!ShellCommandApprovals::isApproved(channel.command));

        dialog.nameEdit->setText(QStringLiteral("other"));
        // With the multiplier valid again, the duplicate name is the only remaining reason to
        // refuse.
        channel.gamepadValueMultiplier = 1.0;
        dialog.buttonBox->button(QDialogButtonBox::Ok)->click();
        QCOMPARE(accepted.size(), 0);
        QVERIFY(boxes.lastText().contains(QLatin1String("already exists")));

        dialog.nameEdit->setText(QStringLiteral("pot"));
        // The first OK that passes both checks accepts the dialog and, in the same step, approves
        // the command.
        dialog.buttonBox->button(QDialogButtonBox::Ok)->click();
        QCOMPARE(accepted.size(), 1);
        QVERIFY(ShellCommandApprovals::isApproved(channel.command));
    }

    // Importing never approves, even when the user agrees to the import.
    void importedCommandsStayUnapproved()
    {
        InputChannelsModel table(false);
        const QString withCommand
            = QStringLiteral("<inputChannels><inputChannel name=\"x\" command=\"echo imported\"/></inputChannels>");
        // A list without commands is accepted without a question. No timer is armed here to answer
        // a message box.
        QVERIFY(table.acceptImportedXml(QStringLiteral("<inputChannels><inputChannel name=\"y\"/></inputChannels>"),
                                        nullptr));
        for (const auto button : {QMessageBox::No, QMessageBox::Yes}) {
            QString asked;
            // Has to be armed before the import call, which blocks in the message box. The box
            // runs its own event loop, where the timer fires, reads the text and clicks the button
            // so that the call can return. Capturing "asked" by reference works because it lives
            // until after that.
            QTimer::singleShot(50, [&asked, button] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                QVERIFY(box);
                asked = box->text();
                box->button(button)->click();
            });
            // The answer decides the result, and the box must have shown the command text itself
            // for the user to judge.
            QCOMPARE(table.acceptImportedXml(withCommand, nullptr), button == QMessageBox::Yes);
            QVERIFY(asked.contains(QLatin1String("echo imported")));
        }
        table.loadFromXml(QStringLiteral("<inputChannels><inputChannel name=\"x\" command=\"echo imported\"/>"
                                         "</inputChannels>"),
                          true);
        QCOMPARE(table.rowCount(), 1);
        // The last answer above was Yes for this same command, yet the loaded channel still
        // refuses it, and an explicit tick does not start it.
        QVERIFY(table.channelAt(0)->commandRefused());
        table.channelAt(0)->tick(QDateTime::currentMSecsSinceEpoch());
        QVERIFY(!table.channelAt(0)->isCommandRunning());
    }

    // A picture of the editor of a channel with a shortcut, a gamepad key and a
    // command (to $VARNIX_SCREENSHOT_DIR for a look by eye): the rows show them.
    void picture()
    {
        InputChannel channel;
        channel.setName(QStringLiteral("throttle"));
        channel.onUp = QKeySequence(QStringLiteral("Ctrl+U"), QKeySequence::PortableText);
        // The same key that the XML form writes as "1:3:+", here set directly on the channel.
        channel.gamepadOnUp->set(GamepadEventButton, 3, '+');
        channel.command = QStringLiteral("cat /sys/class/thermal/thermal_zone0/temp");
        InputChannelDialog dialog(nullptr, &channel);
        dialog.move(0, 0);
        dialog.show();
        // The window must really be on screen before the picture is taken.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        VARNIX_VERIFY_SCREENSHOT(QStringLiteral("inputchanneldialog"), &dialog);
        QCOMPARE(dialog.nameEdit->text(), QStringLiteral("throttle"));
        // Fields are found by the label of their row, so these texts must match the ones listed in
        // dialogLayout().
        auto* shortcut = qobject_cast<ShortcutWidget*>(TestUtil::formField(&dialog, QStringLiteral("ON/UP shortcut")));
        QVERIFY(shortcut);
        auto* gamepad = qobject_cast<GamepadWidget*>(TestUtil::formField(&dialog, QStringLiteral("ON/UP gamepad key")));
        QVERIFY(gamepad);
        auto* command = qobject_cast<QLineEdit*>(TestUtil::formField(&dialog, QStringLiteral("Shell command")));
        QVERIFY(command);
        QCOMPARE(shortcut->text(), QStringLiteral("Ctrl+U"));
        QCOMPARE(gamepad->text(), QStringLiteral("Button 3 +"));
        QCOMPARE(command->text(), channel.command);
    }
};

namespace {
// Builds the surroundings by hand because their order matters. The temporary home comes first, so
// it is in place before the application starts, and as the first local it is destroyed last.
int inputChannelsModelSuiteMain(int argc, char* argv[])
{
    TestUtil::TemporaryHome home;
    // The application sees just the program name, while the real arguments go to qExec(), which
    // parses the test options. Qt keeps references to these two variables, so they must live as
    // long as the application.
    int appArgc = 1;
    char* appArgv[] = {argv[0], nullptr};
    // The process id makes the name differ between runs at the same time. applicationPid() is
    // static and may be called before the application exists.
    DynoApplication app(appArgc, appArgv,
                        QStringLiteral("tst_inputchannelsmodel_%1").arg(QCoreApplication::applicationPid()));
    int rc = 0;
    {
        // The inner block destroys the test object before the process objects and settings are
        // torn down, while the application is still alive. The result is kept in rc so that the
        // teardown also runs after failed tests.
        TestInputChannelsModel test;
        rc = QTest::qExec(&test, argc, argv);
    }
    ProcessObjects::destroyAll();
    MySettings::destroyInstance();
    return rc;
}
} // namespace

VARNIX_TEST_CUSTOM_MAIN(inputChannelsModelSuiteMain)

#include "tst_inputchannelsmodel.moc"
