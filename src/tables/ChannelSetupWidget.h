#pragma once
// The form that edits one channel setup in place: name, quantity and unit,
// labels, decimals, colour, range, limits, alarm gate, filter, sampling and
// comment. Every editor writes its field at once; the setup announces the
// change (signal_setupChanged) 500 ms after the last edit, so a burst of
// edits reaches channels, plots and tables as one change.
//
// The setup should outlive the widget; when it goes first the widget only
// logs. The key, time offset, bins and colour steps are not edited here.

#include "lib/Quantity.h"

#include <QFrame>
#include <QPointer>

class AbstractArgumentWidget;
class ChannelSetup;
class ColorButton;
class ParameterEditorManager;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFormLayout;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class QTimer;
class QuantityComboBox;
class SpinBoxWithUnit;
class Unit;
class UnitComboBox;

class ChannelSetupWidget : public QFrame
{
    Q_OBJECT
public:
    static constexpr int ChangeDelayMs = 500;

    // hideEditable enables "Hide in lists"; analyzeMode hides the rows only
    // live channels use (colour, alarm delay, alarm gate, sampling).
    ChannelSetupWidget(ChannelSetup* setup, QWidget* parent, bool hideEditable, bool analyzeMode);
    ~ChannelSetupWidget() override;

    // Switches the quantity selector and the labels editor; both start disabled.
    void setQuantityEditable(bool editable);
    // Announces a change still waiting in the delay now.
    void applyPendingChanges();

    ParameterEditorManager* parameterEditorManager() const { return editorManager; }
    ChannelSetup* channelSetup() const;
    bool isChangePending() const;

    // The editors, for the owners that adjust one of them.
    QLineEdit* displayNameEditor() const { return displayNameEdit; }
    QuantityComboBox* quantityEditor() const { return quantityBox; }
    UnitComboBox* unitEditor() const { return unitBox; }
    QPlainTextEdit* labelsEditor() const { return labelsEdit; }
    QSpinBox* groupIdEditor() const { return groupIdBox; }
    QCheckBox* hideEditor() const { return hideBox; }
    QSpinBox* decimalsEditor() const { return decimalsBox; }
    ColorButton* colorEditor() const { return colorButton; }
    SpinBoxWithUnit* rangeMinEditor() const { return rangeMinBox; }
    SpinBoxWithUnit* rangeMaxEditor() const { return rangeMaxBox; }
    QCheckBox* autorangeMinEditor() const { return autoMinBox; }
    QCheckBox* autorangeMaxEditor() const { return autoMaxBox; }
    SpinBoxWithUnit* minSpanEditor() const { return minSpanBox; }
    SpinBoxWithUnit* warningLowEditor() const { return warningLowBox; }
    SpinBoxWithUnit* warningHighEditor() const { return warningHighBox; }
    SpinBoxWithUnit* alarmLowEditor() const { return alarmLowBox; }
    SpinBoxWithUnit* alarmHighEditor() const { return alarmHighBox; }
    QDoubleSpinBox* alarmDelayEditor() const { return alarmDelayBox; }
    AbstractArgumentWidget* alarmGateEditor() const { return alarmGateWidget; }
    QDoubleSpinBox* filterEditor() const { return filterBox; }
    QComboBox* samplingEditor() const { return samplingBox; }
    QPlainTextEdit* commentEditor() const { return commentEdit; }
    // Whether the row of the editor (label and editor) is shown.
    bool isRowShown(QWidget* editor) const;

public slots:
    void slot_updateRangeMaxRange();
    void slot_updateRangeMinRange();
    void slot_emitSetupChanged();
    void slot_autoscale();
    void slot_decimals(int decimals);
    void slot_quantity(Quantity quantity);
    void slot_quantityAutosetup(Quantity quantity);
    void slot_unit(const Unit* unit);
    void slot_sampling(int sampling);

private:
    // Channels whose owner forbids filtering (the time channels) keep the filter editor disabled.
    bool filterAllowed() const;
    void setRowShown(QWidget* editor, bool shown);
    QList<SpinBoxWithUnit*> valueEditors() const;

    QPointer<ChannelSetup> setup;
    QTimer* changeTimer = nullptr;
    QFormLayout* layout = nullptr;
    ParameterEditorManager* editorManager = nullptr;
    bool rowsHiddenForAnalysis = false;

    QLineEdit* displayNameEdit = nullptr;
    QuantityComboBox* quantityBox = nullptr;
    UnitComboBox* unitBox = nullptr;
    QPlainTextEdit* labelsEdit = nullptr;
    QSpinBox* groupIdBox = nullptr;
    QCheckBox* hideBox = nullptr;
    QSpinBox* decimalsBox = nullptr;
    ColorButton* colorButton = nullptr;
    SpinBoxWithUnit* rangeMinBox = nullptr;
    QCheckBox* autoMinBox = nullptr;
    SpinBoxWithUnit* rangeMaxBox = nullptr;
    QCheckBox* autoMaxBox = nullptr;
    SpinBoxWithUnit* minSpanBox = nullptr;
    SpinBoxWithUnit* warningLowBox = nullptr;
    SpinBoxWithUnit* warningHighBox = nullptr;
    SpinBoxWithUnit* alarmLowBox = nullptr;
    SpinBoxWithUnit* alarmHighBox = nullptr;
    QDoubleSpinBox* alarmDelayBox = nullptr;
    AbstractArgumentWidget* alarmGateWidget = nullptr;
    QDoubleSpinBox* filterBox = nullptr;
    QComboBox* samplingBox = nullptr;
    QPlainTextEdit* commentEdit = nullptr;
};
