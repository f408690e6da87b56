#pragma once
// The dyno settings' loss-model editor: owns its coefficient list, shows the
// equation with its argument (v, or ω for a roller) and fields c1..c4. A
// field edit is announced 500 ms after the last one, setLossModel at once.

#include "dyno/editors/AbstractLossModelEditor.h"

#include <QList>
#include <QTimer>

class QHBoxLayout;
class QLabel;
class SciNotDoubleSpinBox;

class DynoSettingsLossModelEditor : public AbstractLossModelEditor
{
    Q_OBJECT

public:
    static constexpr int ChangeDelayMs = 500;

    explicit DynoSettingsLossModelEditor(QWidget* parent = nullptr);

    QList<double> getLossModel() const override { return lossModel; }
    // Keeps the list as given, whatever its length (an empty one stays empty).
    void setLossModel(const QList<double>& coefficients) override;
    void setArgumentName(const QString& arg) override;

    QLabel* equationLabel() const { return equation; }
    QLabel* termLabel(int index) const { return terms.value(index); }
    SciNotDoubleSpinBox* field(int index) const { return fields.value(index); }

public slots:
    void slot_lossModelChanged();
    void slot_modelEdited(double coefValue);
    void slot_copyToClipboard();
    void slot_pasteFromClipboard();

private:
    void updateFields();

    QTimer changeTimer;
    QList<double> lossModel;
    QHBoxLayout* layout = nullptr;
    QLabel* equation = nullptr;
    QList<SciNotDoubleSpinBox*> fields;
    QList<QLabel*> terms;
};
