// Controller pages of the dyno settings schema: torque, speed, acceleration and
// analog-input controllers, and the pass's adjustments of them.
#include "dyno/DynoSettings.h"

#include "app/MySettings.h"
#include "dyno/editors/AbstractPointVectorEditor.h"
#include "dyno/editors/AbstractPointVectorEditorAxis.h"
#include "lib/Quantity.h"

#include <QComboBox>
#include <QImageReader>
#include <QLabel>
#include <QListView>
#include <QPixmap>
#include <QShowEvent>
#include <QtDebug>

#include <limits>

namespace {

// Holds the same text as prefixGeneral in DynoSettingsSchema.cpp. Both constants are local to
// their files, so a change to one has to be repeated in the other for the tab titles to keep
// matching.
const QString controllerPrefix = QStringLiteral("<%> ");

// Hidden rows stay in the combo box (indexes do not shift) but leave its drop-down.
void hideComboOption(DynoSetting* setting, int option)
{
    auto* combo = setting ? setting->getWidget<QComboBox>(WidgetComboBox) : nullptr;
    // An option outside the list is ignored, so a caller may ask for more options than the combo
    // box holds.
    if (!combo || option < 0 || option >= combo->count())
        return;
    // Only the row in the drop-down disappears. The current index stays as it is, even if it is
    // the hidden option, so a caller that needs another value has to set it itself.
    if (auto* view = qobject_cast<QListView*>(combo->view()))
        view->setRowHidden(option, true);
}

// A help picture decoded when first shown (most starts never open a Help page);
// until then it takes the size the picture will have, read from the file's header.
class HelpPictureLabel : public QLabel
{
public:
    // Reads just the size of the picture and remembers the resource for later. A non-empty
    // pendingResource is the mark that the picture is still to be loaded.
    explicit HelpPictureLabel(const QString& resource)
    {
        const QSize size = QImageReader(resource).size();
        if (size.isValid()) {
            pendingResource = resource;
            pendingSize = size;
        } else {
            // No size could be read, because the resource is missing or its format does not tell.
            // The picture is then loaded at once, so a missing file is reported on creation
            // instead of when the page is first opened.
            load(resource);
        }
    }

    // As long as the picture is pending, QLabel has no content to measure and would ask for next
    // to no space. The computed hint lets the layout reserve the room early, so the page does not
    // jump when the picture arrives.
    QSize sizeHint() const override { return pendingResource.isEmpty() ? QLabel::sizeHint() : pendingHint(); }
    QSize minimumSizeHint() const override
    {
        return pendingResource.isEmpty() ? QLabel::minimumSizeHint() : pendingHint();
    }

protected:
    void showEvent(QShowEvent* event) override
    {
        // std::exchange() empties pendingResource before load() runs. When setPixmap() then makes
        // the layout ask for a size, the hints already come from QLabel and its real content. It
        // also means that later show events load nothing.
        if (!pendingResource.isEmpty())
            load(std::exchange(pendingResource, QString()));
        QLabel::showEvent(event);
    }

private:
    void load(const QString& resource)
    {
        const QPixmap picture(resource);
        // A failure is only logged. The null pixmap is still set, so the label stays blank and the
        // page remains usable.
        if (picture.isNull())
            qWarning() << "QLabel* helpPicture(const QString&)"
                       << "help picture missing:" << resource;
        setPixmap(picture);
    }
    // What a label holding the picture asks for: the picture, its margin and the contents margins.
    QSize pendingHint() const
    {
        // Example: a picture of 800 x 600 with a margin of 4 and contents margins of 1 on each
        // side gives 800 + 8 + 2 = 810 by 600 + 8 + 2 = 610. expandedTo() then raises either side
        // to the label's minimum size if that is larger.
        const QMargins m = contentsMargins();
        return (pendingSize + QSize(2 * margin() + m.left() + m.right(), 2 * margin() + m.top() + m.bottom()))
            .expandedTo(minimumSize());
    }

    // Empty once the picture has been loaded, or when it was loaded directly by the constructor.
    // pendingSize has a meaning only while this is set.
    QString pendingResource;
    QSize pendingSize;
};

// The label is created without a parent, unlike the help texts of the setups and roller pages.
// Each caller hands it straight to addGroup().
QLabel* helpPicture(const QString& resource)
{
    return new HelpPictureLabel(resource);
}

// A controller may copy its settings only from a controller with a lower number:
// options j = 5 .. own number + 1 of "Copy settings from channel" leave the list.
void hideLaterCopySources(DynoSetting* setting, int controller)
{
    // Controller numbers are zero-based and option 0 is not a controller, so option j stands for
    // controller j - 1. Controller 1 loses options 5 to 2 and keeps 0 and 1; controller 4 loses
    // only option 5. As copying can only go towards lower numbers, two controllers cannot be
    // chosen as each other's source.
    for (int option = 5; option >= controller + 1; --option)
        hideComboOption(setting, option);
}

} // namespace

// Declares one torque controller per load cell, so the instance number here is a load cell number,
// while the speed and acceleration pages count rollers.
void DynoSettings::declareTorqueControlPage()
{
    const int n = loadCellCount;
    addSetting(138, "torquePID_%1_relayAmplitude", QString(), QString(), n, WidgetDoubleSpinBox, 0.0, 0.0, 1.0, 0, true,
               true);
    // The list is cut down per controller in adjustTorqueControllerLoadCell(), and a change of
    // choice is handled by slot_torquePIDSyncChChanged().
    addSetting(139, "torquePID_%1_syncSettingsCh", tr("Copy settings from channel"), QString(), n, WidgetComboBox, 0);
    addSetting(140, "torquePID_%1_spRange", tr("Setpoint range"), tr("Set to torque available from the absorber"), n,
               WidgetSpinBoxWithUnit, 1000.0, 0.0, NoMaximum, QuantityTorque);
    // One source for each of the five setups. The options depend on the device code through the
    // entries for 141 to 145 in fillOptionFilter(), and all five report to the same slot.
    addSetting(141, "torquePID_%1_spSource_1", tr("Setpoint source in setup 1"), QString(), n, WidgetComboBox, 0);
    addSetting(142, "torquePID_%1_spSource_2", tr("Setpoint source in setup 2"), QString(), n, WidgetComboBox, 0);
    addSetting(143, "torquePID_%1_spSource_3", tr("Setpoint source in setup 3"), QString(), n, WidgetComboBox, 0);
    addSetting(144, "torquePID_%1_spSource_4", tr("Setpoint source in setup 4"), QString(), n, WidgetComboBox, 0);
    addSetting(145, "torquePID_%1_spSource_5", tr("Setpoint source in setup 5"), QString(), n, WidgetComboBox, 0);
    // The default is an invalid QVariant, meaning that no channel has been chosen yet.
    addSetting(146, "torquePID_%1_spArgument", tr("Setpoint channel"), QString(), n, WidgetArgumentWidget, QVariant(),
               NoMinimum, NoMaximum, QuantityFraction);
    // The options for load cells begin at 2, which adjustTorqueControllerLoadCell() relies on when
    // it removes the controller's own cell.
    addSetting(147, "torquePID_%1_spSubtrahend", tr("Setpoint subtrahend"),
               tr("Reduce controller setpoint by this value"), n, WidgetComboBox, 0);
    addSetting(148, "torquePID_%1_spSubtrahendConstant", tr("Subtrahend constant"), QString(), n, WidgetSpinBoxWithUnit,
               0.0, 0.0, NoMaximum, QuantityTorque);
    addSetting(149, "torquePID_%1_kFF", tr("kFF"), tr("Feed forward gain"), n, WidgetDoubleSpinBox, 0.0, 0.0,
               NoMaximum);
    addSetting(150, "torquePID_%1_kP", tr("kP"), tr("Proportional term gain"), n, WidgetDoubleSpinBox, 0.0, 0.0,
               NoMaximum);
    addSetting(151, "torquePID_%1_kI", tr("kI"), tr("Integral term gain"), n, WidgetDoubleSpinBox, 0.0, 0.0, NoMaximum);
    addSetting(152, "torquePID_%1_kDFast", tr("kD Fast"), tr("Derivative term gain (after only error filter)"), n,
               WidgetDoubleSpinBox, 0.0, 0.0, NoMaximum);
    addSetting(153, "torquePID_%1_kD", tr("kD Slow"),
               tr("Derivative term gain filtered (after error derivative filter)"), n, WidgetDoubleSpinBox, 0.0, 0.0,
               NoMaximum);
    addSetting(154, "torquePID_%1_kFilter", tr("Input filter frequency"), tr("Error filter"), n, WidgetSpinBoxWithUnit,
               20.0, 1.0, 1000.0, QuantityFrequency);
    addSetting(155, "torquePID_%1_kDFilter", tr("kD filter frequency"), tr("Error derivative filter"), n,
               WidgetSpinBoxWithUnit, 10.0, 0.5, 200.0, QuantityFrequency);
    // 157 is declared ahead of 156 on purpose of order alone: the ids name the settings and do not
    // have to rise within a page.
    addSetting(157, "torquePID_%1_disableFBInSpeedAndAcc", tr("Disable feedback in speed and acc modes"), QString(), n,
               WidgetCheckBox, false);
    addSetting(156, "torquePID_%1_zeroOutputOn0SP", tr("Zero output when SP==0"),
               tr("This will speed up total torque removal"), n, WidgetCheckBox, true);
    addSetting(158, "torquePID_%1_linearization", tr("Linearization function"),
               tr("Select x^(4/5) for eddy current brakes and Torvi3"), n, WidgetComboBox, 0);
    // No default is given here. The axes and the starting curve are set in
    // adjustSpeedCorrectionCharacteristics(), once the editor exists.
    addSetting(159, "torquePID_%1_speedCorrection", tr("Speed correction"), QString(), n, WidgetPointVectorEditor);

    QLabel* help = helpPicture(QStringLiteral(":/resources/help/Vexo1 control systems-Torque controller.png"));
    addGroup(controllerPrefix + tr("Torque control"), "torqueControl", loadCellCount, 4, help);
}

// Declares one speed controller per roller. The feed forward gain starts at 1 and the other gains
// at 0, so an untuned controller has no feedback action.
void DynoSettings::declareSpeedControlPage()
{
    const int n = rollerCount;
    addSetting(107, "pid_%1_relayAmplitude", QString(), QString(), n, WidgetDoubleSpinBox, 0.0, 0.0, 1.0, 0, true,
               true);
    addSetting(108, "pid_%1_syncSettingsCh", tr("Copy settings from channel"), QString(), n, WidgetComboBox, 0);
    addSetting(109, "pid_%1_kFF", tr("kFF"), tr("Feed forward gain"), n, WidgetDoubleSpinBox, 1.0, 0.0, NoMaximum);
    addSetting(110, "pid_%1_kP", tr("kP"), tr("Proportional term gain"), n, WidgetDoubleSpinBox, 0.0, 0.0, NoMaximum);
    addSetting(111, "pid_%1_kI", tr("kI"), tr("Integral term gain"), n, WidgetDoubleSpinBox, 0.0, 0.0, NoMaximum);
    addSetting(112, "pid_%1_kDFast", tr("kD Fast"), tr("Derivative term gain (after only error filter)"), n,
               WidgetDoubleSpinBox, 0.0, 0.0, NoMaximum);
    addSetting(113, "pid_%1_kD", tr("kD Slow"), tr("Derivative term gain filtered (after error derivative filter)"), n,
               WidgetDoubleSpinBox, 0.0, 0.0, NoMaximum);
    addSetting(114, "pid_%1_kDD", tr("kDD"), tr("Second derivative term gain"), n, WidgetDoubleSpinBox, 0.0, 0.0,
               NoMaximum);
    // The lower limits of the three filter frequencies are above zero, so a filter cannot be set
    // to 0 Hz.
    addSetting(115, "pid_%1_kFilter", tr("Input filter frequency"), tr("Error filter"), n, WidgetSpinBoxWithUnit, 20.0,
               1.0, 1000.0, QuantityFrequency);
    addSetting(116, "pid_%1_kDFilter", tr("kD filter frequency"), tr("Error derivative filter"), n,
               WidgetSpinBoxWithUnit, 5.0, 0.5, 200.0, QuantityFrequency);
    addSetting(117, "pid_%1_kDDFilter", tr("kDD filter frequency"), tr("Error second derivative filter"), n,
               WidgetSpinBoxWithUnit, 5.0, 0.5, 200.0, QuantityFrequency);
    addSetting(121, "pid_%1_notchEnable", tr("Enable adaptive notch filter"), QString(), n, WidgetCheckBox, true);
    addSetting(122, "pid_%1_notchWidth", tr("Adaptive notch filter width"), QString(), n, WidgetDoubleSpinBox, 0.2,
               0.01, 1.0);
    addSetting(123, "pid_%1_fixedNotch1Enable", tr("Enable fixed notch filter 1"), QString(), n, WidgetCheckBox, false);
    addSetting(125, "pid_%1_fixedNotch1Width", tr("Fixed notch filter 1 width"), QString(), n, WidgetDoubleSpinBox, 0.8,
               0.01, 1.0);
    addSetting(124, "pid_%1_fixedNotch1Freq", tr("Fixed notch filter 1 frequency"), QString(), n, WidgetSpinBoxWithUnit,
               3.0, 0.1, 200.0, QuantityFrequency);
    // The default is in rad/s²: 100 rpm per second times 2π / 60 gives 10.47197551. The same value
    // is used for the acceleration controller.
    addSetting(118, "pid_%1_rampLimit", tr("Deceleration limit"),
               tr("Deceleration ramp limit to reduce mechanical load on drivetrain"), n, WidgetSpinBoxWithUnit,
               10.471975511965978, 0.0, NoMaximum, QuantityRotationalAcceleration);
    // With a slip of 0.2 and a fastest target of 100, the lowest target is 100 * (1 - 0.2) = 80.
    // The default of 1.0 gives 100 * 0 = 0 and so sets no lower bound.
    addSetting(119, "pid_%1_brakingSlip", tr("Max roller speed slip"),
               tr("This controller min target = fastest target * (1 - slip)"), n, WidgetSpinBoxWithUnit, 1.0, 0.001,
               1.0, QuantityFraction);
    addSetting(120, "pid_%1_speedCorrectionSens", tr("Speed sensitivity correction"), QString(), n,
               WidgetPointVectorEditor);

    QLabel* help = helpPicture(QStringLiteral(":/resources/help/Vexo1 control systems-Speed controller.png"));
    addGroup(controllerPrefix + tr("Speed control"), "speedControl", rollerCount, 4, help);
}

// Follows the speed control page in most settings and is also counted per roller, but it has a
// synchronization gain, a second fixed notch filter and no second derivative term. The error
// filter ends at 200 here instead of 1000.
void DynoSettings::declareAccelerationControlPage()
{
    const int n = rollerCount;
    addSetting(87, "accPID_%1_relayAmplitude", QString(), QString(), n, WidgetDoubleSpinBox, 0.0, 0.0, 1.0, 0, true,
               true);
    addSetting(88, "accPID_%1_syncSettingsCh", tr("Copy settings from channel"), QString(), n, WidgetComboBox, 0);
    addSetting(89, "accPID_%1_kFF", tr("kFF"), tr("Feed forward gain (from RUN setup)"), n, WidgetDoubleSpinBox, 1.0,
               0.0, NoMaximum);
    addSetting(90, "accPID_%1_kP", tr("kP"), tr("Proportional term gain"), n, WidgetDoubleSpinBox, 0.0, 0.0, NoMaximum);
    addSetting(91, "accPID_%1_kI", tr("kI"), tr("Integral term gain"), n, WidgetDoubleSpinBox, 0.0, 0.0, NoMaximum);
    addSetting(92, "accPID_%1_kDFast", tr("kD Fast"), tr("Derivative term gain (after only error filter)"), n,
               WidgetDoubleSpinBox, 0.0, 0.0, NoMaximum);
    addSetting(93, "accPID_%1_kD", tr("kD Slow"), tr("Derivative term gain filtered (after error derivative filter)"),
               n, WidgetDoubleSpinBox, 0.0, 0.0, NoMaximum);
    addSetting(94, "accPID_%1_kFilter", tr("Input filter frequency"), tr("Error filter"), n, WidgetSpinBoxWithUnit,
               20.0, 1.0, 200.0, QuantityFrequency);
    addSetting(95, "accPID_%1_kDFilter", tr("kD filter frequency"), tr("Error derivative filter"), n,
               WidgetSpinBoxWithUnit, 5.0, 0.5, 200.0, QuantityFrequency);
    // The "(0.01)" is appended outside tr(), so translations of the tooltip do not contain it. The
    // default of 0 leaves synchronization off.
    addSetting(96, "accPID_%1_syncGain", tr("Synchronization gain"), tr("Speed synchronization gain") + " (0.01)", n,
               WidgetDoubleSpinBox, 0.0, 0.0, NoMaximum);
    addSetting(99, "accPID_%1_notchEnable", tr("Enable adaptive notch filter"), QString(), n, WidgetCheckBox, true);
    addSetting(100, "accPID_%1_notchWidth", tr("Adaptive notch filter width"), QString(), n, WidgetDoubleSpinBox, 0.2,
               0.01, 1.0);
    // Fixed notch 1 is narrow here, 0.02 at 50 Hz. The wide one, 0.8 at 3 Hz, is number 2 on this
    // page but number 1 on the speed control page, so equal numbers on the two pages do not mean
    // equal defaults.
    addSetting(101, "accPID_%1_fixedNotch1Enable", tr("Enable fixed notch filter 1"), QString(), n, WidgetCheckBox,
               false);
    addSetting(103, "accPID_%1_fixedNotch1Width", tr("Fixed notch filter 1 width"), QString(), n, WidgetDoubleSpinBox,
               0.02, 0.01, 1.0);
    addSetting(102, "accPID_%1_fixedNotch1Freq", tr("Fixed notch filter 1 frequency"), QString(), n,
               WidgetSpinBoxWithUnit, 50.0, 0.1, 200.0, QuantityFrequency);
    addSetting(104, "accPID_%1_fixedNotch2Enable", tr("Enable fixed notch filter 2"), QString(), n, WidgetCheckBox,
               false);
    addSetting(106, "accPID_%1_fixedNotch2Width", tr("Fixed notch filter 2 width"), QString(), n, WidgetDoubleSpinBox,
               0.8, 0.01, 1.0);
    addSetting(105, "accPID_%1_fixedNotch2Freq", tr("Fixed notch filter 2 frequency"), QString(), n,
               WidgetSpinBoxWithUnit, 3.0, 0.1, 200.0, QuantityFrequency);
    addSetting(97, "accPID_%1_rampLimit", tr("Deceleration limit"),
               tr("Deceleration limit to reduce mechanical load on drivetrain"), n, WidgetSpinBoxWithUnit,
               10.471975511965978, 0.0, NoMaximum, QuantityRotationalAcceleration);
    addSetting(98, "accPID_%1_speedCorrectionSens", tr("Speed sensitivity correction"), QString(), n,
               WidgetPointVectorEditor);

    QLabel* help = helpPicture(QStringLiteral(":/resources/help/Vexo1 control systems-Acceleration controller.png"));
    addGroup(controllerPrefix + tr("Acceleration control"), "accelerationControl", rollerCount, 4, help);
}

// The number of controllers comes from the device profile and depends on neither rollers nor load
// cells.
void DynoSettings::declareAnalogInControlPage()
{
    const int n = analogInControllerCount;
    addSetting(126, "ainPID_%1_relayAmplitude", QString(), QString(), n, WidgetDoubleSpinBox, 0.0, 0.0, 1.0, 0, true,
               true);
    // The options are limited by fillOptionFilter() for device codes 2 and 4 only.
    addSetting(127, "ainPID_%1_spSource", tr("Setpoint source"), QString(), n, WidgetComboBox, 0);
    addSetting(128, "ainPID_%1_spArgument", tr("Setpoint channel"), QString(), n, WidgetArgumentWidget, QVariant(),
               NoMinimum, NoMaximum, QuantityFraction);
    // Minimum and maximum each have the full range of 0 to 5 V, and the defaults span all of it.
    addSetting(129, "ainPID_%1_spMin", tr("Setpoint min voltage"), QString(), n, WidgetSpinBoxWithUnit, 0.0, 0.0, 5.0,
               QuantityVoltage);
    addSetting(130, "ainPID_%1_spMax", tr("Setpoint max voltage"), QString(), n, WidgetSpinBoxWithUnit, 5.0, 0.0, 5.0,
               QuantityVoltage);
    addSetting(131, "ainPID_%1_kFF", tr("kFF"), tr("Feed forward gain"), n, WidgetDoubleSpinBox, 0.0, 0.0, NoMaximum);
    addSetting(132, "ainPID_%1_kP", tr("kP"), tr("Proportional term gain"), n, WidgetDoubleSpinBox, 0.0, 0.0,
               NoMaximum);
    addSetting(133, "ainPID_%1_kI", tr("kI"), tr("Integral term gain"), n, WidgetDoubleSpinBox, 0.0, 0.0, NoMaximum);
    addSetting(134, "ainPID_%1_kDFast", tr("kD Fast"), tr("Derivative term gain (after only error filter)"), n,
               WidgetDoubleSpinBox, 0.0, 0.0, NoMaximum);
    addSetting(135, "ainPID_%1_kD", tr("kD Slow"), tr("Derivative term gain filtered (after error derivative filter)"),
               n, WidgetDoubleSpinBox, 0.0, 0.0, NoMaximum);
    addSetting(136, "ainPID_%1_kFilter", tr("Input filter frequency"), tr("Error filter"), n, WidgetSpinBoxWithUnit,
               100.0, 1.0, 1000.0, QuantityFrequency);
    addSetting(137, "ainPID_%1_kDFilter", tr("kD filter frequency"), tr("Error derivative filter"), n,
               WidgetSpinBoxWithUnit, 10.0, 0.1, 200.0, QuantityFrequency);

    QLabel* help = helpPicture(QStringLiteral(":/resources/help/Vexo1 control systems-Analog in controller.png"));
    addGroup(controllerPrefix + tr("Analog in control"), "analogInControl", analogInControllerCount, 6, help);
}

// Limits the copy sources of the acceleration and speed controllers of one roller, which share the
// same numbering. Rollers above 4 need no change, since their first forbidden option would be 6 or
// higher and the list of options to hide ends at 5.
void DynoSettings::adjustRollerControllers(int roller)
{
    if (roller == 0) {
        // The first controllers have nothing to copy from.
        for (DynoSettingId id : {88, 108}) {
            // 88 and 108 are the copy settings of the acceleration and speed controllers. Their
            // value goes back to 0 before they are hidden, because a stored choice would otherwise
            // stay in force with no way to see it.
            if (DynoSetting* setting = getSetting(id, 0))
                setting->setValue(0);
        }
        setSettingVisible(IdAccPidSyncSettingsCh, false, 0);
        setSettingVisible(IdPidSyncSettingsCh, false, 0);
    } else if (roller <= 4) {
        hideLaterCopySources(getSetting(IdAccPidSyncSettingsCh, roller), roller);
        hideLaterCopySources(getSetting(IdPidSyncSettingsCh, roller), roller);
    }
}

// The torque counterpart of adjustRollerControllers(), called once per load cell. It also removes
// the cell's own entry from the subtrahend list: load cell 0 loses option 2 and load cell 1 loses
// option 3.
void DynoSettings::adjustTorqueControllerLoadCell(int loadCell)
{
    // A controller's own load cell makes no sense as its subtrahend.
    hideComboOption(getSetting(IdTorquePidSpSubtrahend, loadCell), loadCell + 2);
    if (loadCell == 0) {
        // As with the rollers, the first controller is set to copy from nothing before the choice
        // is hidden.
        if (DynoSetting* setting = getSetting(IdTorquePidSyncSettingsCh, 0))
            setting->setValue(0);
        setSettingVisible(IdTorquePidSyncSettingsCh, false, 0);
    } else if (loadCell <= 4) {
        hideLaterCopySources(getSetting(IdTorquePidSyncSettingsCh, loadCell), loadCell);
    }
}

// Prepares the correction curves of the three controller types in one loop: axes first, then the
// binding to the application settings, then a starting curve where there is none.
void DynoSettings::adjustSpeedCorrectionCharacteristics()
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    // Two points with the factor 1.0, so the correction changes nothing. The second lies at
    // 1047.1975511965977 rad/s, which is 10000 rpm times 2π / 60.
    const QList<QPointF> flat = {{0.0, 1.0}, {1047.1975511965977, 1.0}};

    struct Characteristic
    {
        // 120 belongs to speed control, 98 to acceleration control and 159 to torque control.
        DynoSettingId id;
        // The number of instances differs by type: rollers for the first two, load cells for the
        // third. It has to match the count used by the page method that declared the setting.
        int count;
        QString yLabel;
    };
    const Characteristic characteristics[] = {
        {120, rollerCount, tr("Sensitivity correction")},
        {98, rollerCount, tr("Sensitivity correction")},
        {159, loadCellCount, tr("Output correction")},
    };
    for (const Characteristic& c : characteristics) {
        for (int i = 0; i < c.count; ++i) {
            DynoSetting* setting = getSetting(c.id, i);
            auto* editor = setting ? setting->getWidget<AbstractPointVectorEditor>(WidgetPointVectorEditor) : nullptr;
            if (!editor)
                continue;
            if (AbstractPointVectorEditorAxis* x = editor->argumentAxis()) {
                x->slot_setLabel(tr("Absorber speed"));
                x->slot_setQuantity(QuantityRotationalSpeed);
                // Speed has no upper end, but negative values are outside the axis.
                x->slot_setRangeSI(0.0, inf);
            }
            if (AbstractPointVectorEditorAxis* y = editor->valueAxis()) {
                y->slot_setLabel(c.yLabel);
                y->slot_setQuantity(QuantityFraction);
                // The correction is a factor, not a percentage: 1.0 leaves the value as it is and
                // the upper limit allows a hundredfold.
                y->slot_setRangeSI(0.0, 100.0);
            }
            MySettings::instance().bindPointVectorEditor(editor);
            // Checked after the binding, so points the editor holds by then are kept and only an
            // empty editor gets the flat curve. Setting the curve without this test would
            // overwrite them at each start.
            if (editor->getVector().isEmpty())
                editor->slot_setVector(flat);
        }
    }
}

// Called for reduced models only, after the loops over rollers. Each setting gets a neutral value
// first and is hidden second, as a hidden setting still holds its value.
void DynoSettings::adjustReducedModelControllers()
{
    // The reduced models have a single roller: nothing to synchronize with or slip against.
    if (DynoSetting* syncGain = getSetting(IdAccPidSyncGain, 0))
        syncGain->setValue(0.0);
    setSettingVisible(IdAccPidSyncGain, false, 0);
    // A slip of 1.0 makes the lowest target fastest * (1 - 1) = 0, so the limit has no effect.
    if (DynoSetting* brakingSlip = getSetting(IdPidBrakingSlip, 0))
        brakingSlip->setValue(1.0);
    setSettingVisible(IdPidBrakingSlip, false, 0);
}

// For device code 4 the subtrahend choice is fixed at option 0 and taken off the page. Only
// instance 0 is touched, and the call comes after adjustTorqueControllerLoadCell() has already
// removed option 2 from its list.
void DynoSettings::adjustTorqueSubtrahendCode4()
{
    if (DynoSetting* subtrahend = getSetting(IdTorquePidSpSubtrahend, 0))
        subtrahend->setValue(0);
    setSettingVisible(IdTorquePidSpSubtrahend, false, 0);
}
