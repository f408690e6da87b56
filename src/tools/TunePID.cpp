/*
 * Builds a window whose boxes are linked to a controller's own editors, so a change made here
 * reaches the controller's page at once and Save only moves the point that Reset and closing
 * return to. Process values arrive sample by sample in slot_newPVData, which times the oscillation
 * around the set point and, in relay or manual mode, averages the ultimate gain and period. Once
 * the averages settle, computeTuningRows fills four proposals and enables their load buttons. A
 * locked editor turns the coefficients into a display. The set point channel is read on each
 * process value, so without a finite set point nothing is measured.
 */
#include "tools/TunePID.h"

#include "channels/ChannelSetup.h"
#include "channels/RunChannel.h"
#include "dyno/DynoSettingId.h"
#include "dyno/DynoSettings.h"
#include "dyno/LockedEditor.h"
#include "lib/MainWindowHooks.h"
#include "lib/Quantity.h"
#include "lib/ui/AppColors.h"
#include "lib/ui/EditorLinks.h"
#include "lib/ui/StyleSheetHelpers.h"
#include "widgets/numbers/LayoutLine.h"
#include "widgets/numbers/SafeSpinBox.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDebug>
#include <QFormLayout>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// One coefficient box of the window: where its value sits in a PidCoefficientSet, what the form
// shows, and its name in clipboard text.
struct CoefficientRow_t
{
    int index;
    const char* label;
    const char* toolTip;
    // Written by the copy slot, matched by the paste slot and by box(); changing a key makes text
    // copied earlier lose that value.
    const char* key;
};

// The order here is the order of the form rows and of the copied lines. The texts are only marked
// for translation and pass through tr() when the rows are built; E1 and E2 take their labels from
// the constructor's arguments.
const CoefficientRow_t coefficientRows[] = {
    {PidCoefficientSet::KFF, QT_TRANSLATE_NOOP("TunePID", "kFF"), QT_TRANSLATE_NOOP("TunePID", "Feed forward gain"),
     "kFF"},
    {PidCoefficientSet::KP, QT_TRANSLATE_NOOP("TunePID", "kP"), QT_TRANSLATE_NOOP("TunePID", "Proportional term"),
     "kP"},
    {PidCoefficientSet::KI, QT_TRANSLATE_NOOP("TunePID", "kI"), QT_TRANSLATE_NOOP("TunePID", "Integral term"), "kI"},
    {PidCoefficientSet::KDFast, QT_TRANSLATE_NOOP("TunePID", "kD Fast"),
     QT_TRANSLATE_NOOP("TunePID", "Derivative term"), "kDFast"},
    {PidCoefficientSet::KDSlow, QT_TRANSLATE_NOOP("TunePID", "kD Slow"),
     QT_TRANSLATE_NOOP("TunePID", "Derivative term filtered"), "kDSlow"},
    {PidCoefficientSet::KDD, QT_TRANSLATE_NOOP("TunePID", "kDD"),
     QT_TRANSLATE_NOOP("TunePID", "Second derivative term"), "kDD"},
    {PidCoefficientSet::KF, QT_TRANSLATE_NOOP("TunePID", "k Filter [Hz]"), QT_TRANSLATE_NOOP("TunePID", "Input filter"),
     "kF"},
    {PidCoefficientSet::KDF, QT_TRANSLATE_NOOP("TunePID", "kD Filter [Hz]"),
     QT_TRANSLATE_NOOP("TunePID", "Derivative filter"), "kDF"},
    {PidCoefficientSet::KDDF, QT_TRANSLATE_NOOP("TunePID", "kDD Filter [Hz]"),
     QT_TRANSLATE_NOOP("TunePID", "Second derivative filter"), "kDDF"},
    {PidCoefficientSet::E1, "", "", "e1"},
    {PidCoefficientSet::E2, "", "", "e2"},
};

// Without a focus policy, clicking a button leaves the keyboard focus in the box being edited.
QPushButton* pidButton(const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// Changes the unit of the controller's own editor, not of the dialog's box. A null editor or one
// without units makes the cast give null and is left alone.
void toHz(QDoubleSpinBox* editor)
{
    if (auto* withUnit = qobject_cast<SpinBoxWithUnit*>(editor))
        withUnit->setUnitByName(QStringLiteral("Hz"));
}

// Six decimals whatever the size of the value: 0.5 gives "0.500000".
QString pidFixed(double value)
{
    return QString::asprintf("%f", value);
}

} // namespace

TunePID::TunePID(QWidget* parent, RunChannel* setPointChannel, RunChannel* processValueChannel,
                 QDoubleSpinBox* pvFilterEditor, QDoubleSpinBox* relayAmplitudeEditor, QDoubleSpinBox* kFFEditor,
                 QDoubleSpinBox* kPEditor, QDoubleSpinBox* kIEditor, QDoubleSpinBox* kDFastEditor,
                 QDoubleSpinBox* kDSlowEditor, QDoubleSpinBox* kDDEditor, QDoubleSpinBox* kFilterEditor,
                 QDoubleSpinBox* kDFilterEditor, QDoubleSpinBox* kDDFilterEditor, const QString& title,
                 const QString& processValueName, const QString& e1Label, QDoubleSpinBox* e1Editor,
                 const QString& e2Label, QDoubleSpinBox* e2Editor)
    : QDialog(parent)
    , setPoint(setPointChannel)
    , processValue(processValueChannel)
{
    setWindowFlags(windowFlags() | Qt::Window | Qt::WindowStaysOnTopHint);
    setWindowTitle(title);
    resize(364, 506);
    editors[PidCoefficientSet::RelayAmplitude] = relayAmplitudeEditor;
    editors[PidCoefficientSet::KFF] = kFFEditor;
    editors[PidCoefficientSet::KP] = kPEditor;
    editors[PidCoefficientSet::KI] = kIEditor;
    editors[PidCoefficientSet::KDFast] = kDFastEditor;
    editors[PidCoefficientSet::KDSlow] = kDSlowEditor;
    editors[PidCoefficientSet::KDD] = kDDEditor;
    editors[PidCoefficientSet::KF] = kFilterEditor;
    editors[PidCoefficientSet::KDF] = kDFilterEditor;
    editors[PidCoefficientSet::KDDF] = kDDFilterEditor;
    editors[PidCoefficientSet::E1] = e1Editor;
    editors[PidCoefficientSet::E2] = e2Editor;
    // A single locked editor locks the whole window. Controllers that lack a coefficient pass null
    // for it, which is skipped.
    for (QDoubleSpinBox* editor : editors)
        locked = locked || (editor && isEditorLocked(editor));

    auto* form = new QFormLayout(this);
    form->setContentsMargins(4, 4, 4, 4);

    pidDetails = new QComboBox(this);
    // Every step may fail to find the setting; the combo box then simply stays empty and unlinked.
    if (dynoSettings) {
        dynoSettings->declareIfNeeded();
        if (dynoSettings->isDeclared(IdPidDetails))
            if (DynoSetting* setting = dynoSettings->getSetting(IdPidDetails, 0))
                if (auto* combo = setting->getWidget<QComboBox>(WidgetComboBox))
                    linkComboBoxes(combo, pidDetails, true);
    }
    form->addRow(tr("PID details"), pidDetails);

    // Decimals before the link: the link gives the box the editor's decimals, and
    // fewer set afterwards would round the value and write it back into the editor.
    pvFilter = new SafeSpinBox(this);
    pvFilter->setDecimals(2);
    toHz(pvFilterEditor);
    if (pvFilterEditor)
        linkDoubleSpinBoxes(pvFilterEditor, pvFilter);
    pvFilter->setToolTip(processValueName + QStringLiteral(" filter"));
    pvFilterText = new QLabel(tr("PV display filter [Hz]"), this);
    form->addRow(pvFilterText, pvFilter);
    pvValue = new QLabel(this);
    spValue = new QLabel(this);
    // Both labels stay hidden, but the data slots keep writing the latest values into them.
    pvValue->setVisible(false);
    spValue->setVisible(false);
    form->addRow(pvValue, spValue);

    form->addRow(new LayoutLine(this));
    armingValue = new QLabel(QStringLiteral("0.000"), this);
    form->addRow(tr("Arming threshold: "), armingValue);

    form->addRow(new LayoutLine(this));
    relayAmplitude = new SafeSpinBox(this);
    relayAmplitude->setDecimals(2);
    if (relayAmplitudeEditor)
        linkDoubleSpinBoxes(relayAmplitudeEditor, relayAmplitude);
    relayAmplitude->setToolTip(tr("Relay tuning amplitude"));
    relay = pidButton(tr("Calculate kU, tU from relay method"), this);
    // The checked state is the running experiment: toggling on starts it, and slot_newPVData
    // unchecks the button when it finishes or times out.
    relay->setCheckable(true);
    relay->setToolTip(tr("Click to get model parameters by using relay-based control"));
    auto* relayRow = new QHBoxLayout;
    relayRow->addWidget(new QLabel(tr("Relay amp."), this));
    relayRow->addWidget(relayAmplitude);
    relayRow->addWidget(relay, 1);
    form->addRow(relayRow);
    manual = pidButton(tr("Calculate tU with kP tuned manually to ultimate gain"), this);
    manual->setCheckable(true);
    manual->setToolTip(
        tr("Set kD, kDD and kI to 0. Increase kP until the output starts to oscillate.\nIf the oscillations are not "
           "around SP, add some minimal kI to bring these around SP.\nWith stable oscillations around SP, click to "
           "measure tU and calculate suggested coefficients"));
    // Hidden but wired like the relay button, so code that gets it through manualButton() can show
    // or toggle it.
    manual->setVisible(false);
    form->addRow(manual);
    kUText = new QLabel(QStringLiteral("kU:\t0"), this);
    kUText->setToolTip(tr("Ultimate gain"));
    tUText = new QLabel(QStringLiteral("tU:\t0"), this);
    tUText->setToolTip(tr("Oscillation period"));
    form->addRow(kUText);
    form->addRow(tUText);

    form->addRow(new LayoutLine(this));
    auto* grid = new QGridLayout;
    const QStringList heads = {tr("Overshoot"), tr("No"), tr("Little"), tr("Z-N"), tr("Z-N (PI)")};
    // Column 0 holds the row names, so proposal c stands in grid column c + 1. The headings, the
    // load tips and the list from pidTuningRows must keep the same order.
    for (int c = 0; c < heads.size(); ++c)
        grid->addWidget(new QLabel(heads.at(c), this), 0, c);
    const QStringList names = {tr("kP"), tr("kI"), tr("kD Fast")};
    for (int r = 0; r < 3; ++r) {
        grid->addWidget(new QLabel(names.at(r), this), r + 1, 0);
        for (int c = 0; c < 4; ++c) {
            rowValues[r][c] = new QLabel(QStringLiteral("0"), this);
            grid->addWidget(rowValues[r][c], r + 1, c + 1);
        }
    }
    grid->addWidget(new QLabel(tr("Load"), this), 4, 0);
    const QStringList loadTips
        = {tr("Load parameters for no overshoot control"), tr("Load parameters for little overshoot control"),
           tr("Load parameters for Zeigler-Nichols method"), tr("Load parameters for Zeigler-Nichols method PI only")};
    for (int c = 0; c < 4; ++c) {
        loadButtons[c] = pidButton(QStringLiteral("▼"), this);
        // Stays disabled until computeTuningRows has put something into the row it loads.
        loadButtons[c]->setEnabled(false);
        loadButtons[c]->setToolTip(loadTips.at(c));
        grid->addWidget(loadButtons[c], 4, c + 1);
    }
    form->addRow(grid);

    form->addRow(new LayoutLine(this));
    copy = pidButton(tr("Copy to clipboard"), this);
    paste = pidButton(tr("Paste from clipboard"), this);
    form->addRow(copy, paste);

    // A box is made for every row, even one without an editor, so the clipboard and read functions
    // can use coefficients[row.index] without a null check. The relay amplitude has its own box
    // and no entry in that array.
    for (const CoefficientRow_t& row : coefficientRows) {
        auto* box = new SafeSpinBox(this);
        coefficients[row.index] = box;
        QDoubleSpinBox* editor = editors[row.index];
        // Relies on KF, KDF and KDDF being neighbours in the index order; these three are the
        // frequencies.
        if (row.index >= PidCoefficientSet::KF && row.index <= PidCoefficientSet::KDDF)
            toHz(editor);
        if (editor)
            linkDoubleSpinBoxes(editor, box);
        QString label = tr(row.label);
        if (row.index == PidCoefficientSet::E1)
            label = e1Label;
        else if (row.index == PidCoefficientSet::E2)
            label = e2Label;
        box->setToolTip(tr(row.toolTip));
        box->setProperty("clipboardKey", QString::fromLatin1(row.key));
        form->addRow(label, box);
        // Hides the label together with the box.
        if (!editor)
            form->setRowVisible(box, false);
        if (locked)
            box->setReadOnly(true);
        // Connected last: the slot uses the reset and save buttons, which do not exist until after
        // this loop, and a signal sent while the box is being linked must not reach it.
        connect(box, &SpinBoxWithUnit::signal_valueChangedSI, this, &TunePID::slot_highlightSaveButton);
    }

    form->addRow(new LayoutLine(this));
    reset = pidButton(tr("Reset"), this);
    save = pidButton(tr("Save"), this);
    form->addRow(reset, save);

    // Taken after all boxes are linked, so it holds the values the controller had when the window
    // opened. Reset and closeEvent go back to this set until Save replaces it.
    saved = readCoefficients();

    connect(relay, &QPushButton::toggled, this, &TunePID::slot_pushButton_relayTuning_toggled);
    connect(manual, &QPushButton::toggled, this, &TunePID::slot_pushButton_manualKu_toggled);
    connect(loadButtons[0], &QPushButton::clicked, this, &TunePID::slot_pushButton_load_no_clicked);
    connect(loadButtons[1], &QPushButton::clicked, this, &TunePID::slot_pushButton_load_little_clicked);
    connect(loadButtons[2], &QPushButton::clicked, this, &TunePID::slot_pushButton_load_zn_clicked);
    connect(loadButtons[3], &QPushButton::clicked, this, &TunePID::slot_pushButton_load_znPI_clicked);
    connect(copy, &QPushButton::clicked, this, &TunePID::slot_pushButton_saveToClipboard);
    connect(paste, &QPushButton::clicked, this, &TunePID::slot_pushButton_loadFromClipboard);
    connect(reset, &QPushButton::clicked, this, &TunePID::slot_pushButton_reset_clicked);
    connect(save, &QPushButton::clicked, this, &TunePID::slot_pushButton_save_clicked);
    connect(relayAmplitude, &SpinBoxWithUnit::signal_valueChangedSI, this, &TunePID::slot_relayAmplitudeChanged);
    if (setPoint)
        connect(setPoint, &RunChannel::signal_newData, this, &TunePID::slot_newSPData);
    if (processValue)
        connect(processValue, &RunChannel::signal_newData, this, &TunePID::slot_newPVData);
    if (QTabWidget* tabs = MainWindowHooks::mainTabs()())
        connect(tabs, &QTabWidget::currentChanged, this, &TunePID::slot_mainTabChanged);
    // Copying stays possible, since it only reads the boxes.
    if (locked) {
        paste->setEnabled(false);
        reset->setEnabled(false);
        save->setEnabled(false);
        relayAmplitude->setReadOnly(true);
    }
    // The amplitude was set before the signal was connected, so the filter warning is brought up
    // to date by hand.
    slot_relayAmplitudeChanged(relayAmplitude->getValueSI());
}

// Returns null for an unknown key. A row hidden for lack of an editor still returns its box.
SafeSpinBox* TunePID::box(const QString& key) const
{
    if (key == QLatin1String("relay"))
        return relayAmplitude;
    if (key == QLatin1String("pvFilter"))
        return pvFilter;
    for (const CoefficientRow_t& row : coefficientRows)
        if (key == QLatin1String(row.key))
            return coefficients[row.index];
    return nullptr;
}

// Writes a set into the boxes, and through the links into the controller's editors. With all false
// only the kP, kI and kD terms change, and feed forward, filters, e1 and e2 keep their values.
void TunePID::setCoefficients(const PidCoefficientSet& set, bool all)
{
    // Written first and whatever "all" says. Sets from readCoefficients and loadTuningRow carry 0
    // here, so applying them also ends the relay drive.
    relayAmplitude->slot_setValueSI(set[PidCoefficientSet::RelayAmplitude]);
    for (int i = PidCoefficientSet::KFF; i < PidCoefficientSet::Count; ++i) {
        const bool part = i == PidCoefficientSet::KP || i == PidCoefficientSet::KI || i == PidCoefficientSet::KDFast
            || i == PidCoefficientSet::KDSlow || i == PidCoefficientSet::KDD;
        // A value the set does not hold (NaN) leaves the box alone.
        if ((part || all) && editors[i] && std::isfinite(set[i]))
            coefficients[i]->slot_setValueSI(set[i]);
    }
}

// Collects the box values of the coefficients that have an editor; the others keep what a new set
// starts with. Values are narrowed to float, so 0.1 comes back from Reset as about 0.1000000015.
PidCoefficientSet TunePID::readCoefficients() const
{
    PidCoefficientSet set;
    for (int i = PidCoefficientSet::KFF; i < PidCoefficientSet::Count; ++i)
        if (editors[i])
            set[i] = float(coefficients[i]->getValueSI());
    // The relay amplitude is never remembered, so restoring a set cannot switch the relay drive on
    // again.
    set[PidCoefficientSet::RelayAmplitude] = 0.0f;
    return set;
}

// Turns an ultimate gain and period into the four proposals and shows them. Nothing reaches the
// controller until a load button is clicked, and those stay disabled while locked. pidTuningRows
// has to deliver at least four sets.
void TunePID::computeTuningRows(double kU, double tU)
{
    const QList<PidCoefficientSet> proposals = pidTuningRows(kU, tU);
    for (int c = 0; c < 4; ++c) {
        rows[c] = proposals.at(c);
        rowValues[0][c]->setText(pidFixed(rows[c][PidCoefficientSet::KP]));
        rowValues[1][c]->setText(pidFixed(rows[c][PidCoefficientSet::KI]));
        rowValues[2][c]->setText(pidFixed(rows[c][PidCoefficientSet::KDFast]));
        loadButtons[c]->setEnabled(!locked);
    }
}

// Clears only what a run averages. The arming state, elapsed time and extremes stay, because
// slot_newPVData maintains them in Idle as well.
void TunePID::resetMeasurement()
{
    cycles = 0;
    kUAverage.reset();
    tUAverage.reset();
}

// Runs on each toggle of the two buttons, including the unchecking done by slot_newPVData, so that
// is also how a finished measurement returns to Idle. The other button is disabled meanwhile,
// which keeps the two modes from overlapping.
void TunePID::startMode(int newMode, bool checked)
{
    if (checked) {
        resetMeasurement();
        tuningMode = newMode;
    } else {
        tuningMode = Idle;
    }
    (newMode == Relay ? manual : relay)->setEnabled(!checked);
}

void TunePID::slot_pushButton_relayTuning_toggled(bool checked)
{
    startMode(Relay, checked);
}

void TunePID::slot_pushButton_manualKu_toggled(bool checked)
{
    startMode(Manual, checked);
}

void TunePID::slot_newSPData(double data, qint64)
{
    spValue->setText(QString::number(data));
}

// Follows the oscillation one sample at a time. The value must first fall clearly below the set
// point, which arms the detector, and then cross it upwards, which closes one period. Noise around
// the set point causes crossings without arming, and these do not split a period. This goes on in
// every mode; only the use of the period depends on the mode.
void TunePID::slot_newPVData(double data, qint64 timestamp)
{
    // Torque is taken by magnitude, so -50 counts as 50.
    const bool torque = processValue && processValue->setup && processValue->setup->unitType == QuantityTorque;
    const double r = torque ? std::abs(data) : data;
    pvValue->setText(QString::number(r));
    lowest = std::min(lowest, r);
    highest = std::max(highest, r);
    // Divides by 1000, so timestamps in milliseconds give dt, the period and tU in seconds.
    const double dt = double(timestamp - lastTimestamp) / 1000.0;
    lastTimestamp = timestamp;
    elapsed += dt;
    const double sp = setPoint ? setPoint->getValue() : std::nan("");
    // Without a usable set point no crossing can be judged. previous still follows the value, so
    // the next crossing is tested against the latest sample and not an old one.
    if (!std::isfinite(sp)) {
        previous = r;
        return;
    }
    // With a set point of 100 and a threshold of 0.2, the value must drop below 80 to arm.
    if ((1.0 - threshold) * sp > r) {
        armed = true;
        setBackgroundColor(armingValue, AppColors::amberAccent);
    }
    // Only upward crossings count, one per oscillation. The strict test on previous also keeps r -
    // previous above 0 for the division below. The threshold shrinks by a fifth even at unarmed
    // crossings, so one that is too deep for the present swing relaxes until arming works again.
    if (r >= sp && previous < sp) {
        threshold *= 0.8;
        // The new threshold is about a third of the last dip. With a set point of 100, a lowest
        // value of 40 and a threshold of 0.25, the line above gives 0.2, and the larger of 0.16
        // and 0.198 is 0.198, so the next arming level is 80.2.
        if (armed) {
            // The ratio term needs a set point above 0; without it u only falls.
            if (sp > 0.0)
                threshold = std::max(0.8 * threshold, 0.33 * (sp - lowest) / sp);
            else
                threshold = 0.8 * threshold;
            // A dip far below zero can push the ratio past 1: a set point of 10 and a lowest value
            // of -40 give 1.65, held at 1, which means arming below 0.
            threshold = threshold > 0.0 ? std::min(threshold, 1.0) : 0.0;
            armed = false;
            resetBackgroundColor(armingValue);
            // Time since the true crossing, interpolated linearly between the two samples. From 90
            // to 110 around a set point of 100 with dt 0.1, h is 0.05, so the period ends 0.05
            // before this sample. Without it, periods would be rounded to the sample interval.
            const double h = (r - sp) * dt / (r - previous);
            const double period = elapsed - h;
            const double avgT = tUAverage.add(period);
            // Relative distance between the average and the newest period: an average of 0.50
            // against 0.52 gives about 0.038, shown as 3.8 %.
            const double dT = std::abs(1.0 - avgT / period);
            if (tuningMode == Relay) {
                const double o = relayAmplitude->getValueSI();
                // The relay formula kU = 4d / (pi a), where a is half the peak-to-peak swing,
                // hence the 8. An amplitude of 10 and a swing of 20 give about 1.27. It needs the
                // extremes of the period just ended, so it must come before they are restarted
                // below.
                const double kU = 8.0 * o / (std::numbers::pi * (highest - lowest));
                const double avgK = kUAverage.add(kU);
                const double dK = std::abs(1.0 - avgK / kU);
                tUText->setText(QString::asprintf("tU:\t%f\tavg:%f\tdiff:%f%%", period, avgT, dT * 100.0));
                kUText->setText(QString::asprintf("kU:\t%f\tavg:%f\tdiff:%f%%", kU, avgK, dK * 100.0));
                ++cycles;
                if (cycles > TimeoutCycles) {
                    // Unchecking emits toggled, which calls startMode and sets the mode to Idle
                    // before this call returns.
                    relay->setChecked(false);
                    qDebug().noquote() << Q_FUNC_INFO << "Tune timeout";
                } else if (cycles > AverageCycles && dT < 0.1 && dK < 0.1) {
                    computeTuningRows(avgK, avgT);
                    relay->setChecked(false);
                }
            } else if (tuningMode == Manual) {
                // Here the gain is the one set by hand at the stability limit, so only the period
                // has to settle.
                const double kP = coefficients[PidCoefficientSet::KP]->getValueSI();
                tUText->setText(QString::asprintf("%f\tavg:%f\tdiff:%f%%", period, avgT, dT * 100.0));
                kUText->setText(QString::asprintf("%f", kP));
                ++cycles;
                if (cycles > TimeoutCycles) {
                    manual->setChecked(false);
                    qDebug().noquote() << Q_FUNC_INFO << "Tune timeout";
                } else if (cycles > AverageCycles && dT < 0.1) {
                    computeTuningRows(kP, avgT);
                    manual->setChecked(false);
                }
            }
            // The next period starts at the interpolated crossing, not at this sample, so the h
            // already past is carried over. The extremes restart from the current value.
            elapsed = h;
            lowest = r;
            highest = r;
        }
        armingValue->setText(QString::asprintf("%1.3f", threshold));
    }
    previous = r;
}

// Keeps the window in view only while main tab 2 is current. A minimised window still counts as
// visible in Qt, so it is restored on return, while one that was closed stays closed.
void TunePID::slot_mainTabChanged(int index)
{
    if (!isVisible())
        return;
    if (index == 2) {
        showNormal();
        raise();
        activateWindow();
    } else {
        showMinimized();
    }
}

// Applies one proposal. The row is copied first, so the stored proposal stays as calculated. The
// zeros are real values and get written: they stop the relay drive and clear kD Slow and kDD,
// leaving kD Fast as the only derivative term.
void TunePID::loadTuningRow(int row)
{
    if (locked)
        return;
    PidCoefficientSet set = rows[row];
    set[PidCoefficientSet::RelayAmplitude] = 0.0f;
    set[PidCoefficientSet::KDSlow] = 0.0f;
    set[PidCoefficientSet::KDD] = 0.0f;
    setCoefficients(set, false);
}

void TunePID::slot_pushButton_load_no_clicked()
{
    loadTuningRow(0);
}

void TunePID::slot_pushButton_load_little_clicked()
{
    loadTuningRow(1);
}

void TunePID::slot_pushButton_load_zn_clicked()
{
    loadTuningRow(2);
}

void TunePID::slot_pushButton_load_znPI_clicked()
{
    loadTuningRow(3);
}

void TunePID::slot_pushButton_saveToClipboard()
{
    QStringList lines;
    for (const CoefficientRow_t& row : coefficientRows)
        lines << QString::fromLatin1(row.key) + QLatin1Char(' ')
                + QString::number(coefficients[row.index]->getValueSI(), 'f', 7);
    QGuiApplication::clipboard()->setText(lines.join(QLatin1Char('\n')));
}

// Applies copied coefficients line by line. Lines that do not have exactly two parts, or whose key
// is unknown, are skipped, and boxes without a line keep their value. The changes take effect at
// once through the links; Save is needed only to keep them past Reset or closing.
void TunePID::slot_pushButton_loadFromClipboard()
{
    if (locked)
        return;
    const QString text = QGuiApplication::clipboard()->text();
    // The feed forward key serves as the mark of a coefficient list, so unrelated clipboard text
    // is ignored as a whole.
    if (!text.contains(QLatin1String("kFF")))
        return;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const QStringList parts = line.split(QLatin1Char(' '));
        if (parts.size() != 2)
            continue;
        bool ok = false;
        const double value = parts.at(1).toDouble(&ok);
        // "nan" and "inf" read as numbers, but would go straight to the controller.
        if (!ok || !std::isfinite(value))
            continue;
        for (const CoefficientRow_t& row : coefficientRows)
            if (parts.at(0) == QLatin1String(row.key))
                coefficients[row.index]->slot_setValueSI(value);
    }
}

void TunePID::clearSaveHighlight()
{
    resetButtonColor(save);
    reset->setToolTip(QString());
}

void TunePID::slot_pushButton_reset_clicked()
{
    if (locked)
        return;
    setCoefficients(saved, true);
    // Must come after setCoefficients, because writing the boxes emits the change signal that
    // colours the Save button again.
    clearSaveHighlight();
}

// Writes nothing to the editors, as the links have already done that; it replaces the set that
// Reset and closeEvent restore.
void TunePID::slot_pushButton_save_clicked()
{
    if (locked)
        return;
    saved = readCoefficients();
    clearSaveHighlight();
}

// Marks that the boxes were changed and lists on the Reset button the values it would bring back.
void TunePID::slot_highlightSaveButton()
{
    setButtonColor(save, AppColors::amberAccent);
    // Must follow the index order from KFF to KDDF, since the loop adds i to KFF. e1 and e2 are
    // not listed.
    const char* const names[] = {"kFF\t\t",   "\nkP\t\t", "\nkI\t\t",  "\nkDFast  ", "\nkDSlow  ",
                                 "\nkDD\t\t", "\nkF\t\t", "\nkDF\t\t", "\nkDDF\t"};
    QString tip;
    for (int i = 0; i < 9; ++i)
        tip += QLatin1String(names[i]) + QString::number(saved[PidCoefficientSet::KFF + i], 'g', 6);
    reset->setToolTip(tip);
}

// An amplitude above 0 means the relay drive is on, and the filter label then warns about its
// effect on kU.
void TunePID::slot_relayAmplitudeChanged(double amplitude)
{
    if (amplitude > 0.0) {
        setBackgroundColor(pvFilterText, AppColors::amberBackground);
        pvFilterText->setToolTip(
            tr("Too high PV filter lowers plant amplitude in relay tuning resulting in too high kU "
               "calculation.\nSet PV filter as high as possible."));
    } else {
        resetBackgroundColor(pvFilterText);
        pvFilterText->setToolTip(QString());
    }
}

// Leaves the controller with the last saved set and the relay drive off. The amplitude is cleared
// separately because a locked window skips setCoefficients, yet must not leave the relay running.
void TunePID::closeEvent(QCloseEvent* event)
{
    // Unsaved changes are undone.
    relayAmplitude->slot_setValueSI(0.0);
    if (!locked)
        setCoefficients(saved, true);
    event->accept();
}
