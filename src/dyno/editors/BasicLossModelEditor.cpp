/*
 * Shows a polynomial loss formula above a row of spin boxes, one per coefficient. The boxes are
 * the only store of the values: an edit sends out the whole list read back from them, and setting
 * a list fills them silently before one signal goes out. The argument name affects only the
 * formula.
 */
#include "dyno/editors/BasicLossModelEditor.h"

#include "widgets/numbers/SciNotDoubleSpinBox.h"

#include <QGridLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <limits>

BasicLossModelEditor::BasicLossModelEditor(QWidget* parent)
    : AbstractLossModelEditor(parent)
{
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setHorizontalSpacing(4);
    layout->setVerticalSpacing(1);

    equation = new QLabel(this);
    equation->setTextFormat(Qt::PlainText);
    equation->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(equation, 0, 0, 1, CoefficientCount);

    // A double spin box starts with the range 0 to 99.99 and would clamp negative or large
    // coefficients.
    const double huge = std::numeric_limits<double>::max();
    for (int n = 0; n < CoefficientCount; ++n) {
        auto* name = new QLabel(QStringLiteral("c%1").arg(n), this);
        name->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
        SciNotDoubleSpinBox* box = new SciNotDoubleSpinBox(this);
        box->setObjectName(QStringLiteral("c%1").arg(n));
        box->setRange(-huge, huge);
        box->setPrecision(6);
        box->setValue(0.0);
        // Typing is reported when the entry is finished, not at each digit.
        box->setKeyboardTracking(false);
        // Connected after the initial value is set, because getLossModel reads all five boxes and
        // the later ones do not exist yet.
        connect(box, &QDoubleSpinBox::valueChanged, this, [this] { emit signal_lossModelChanged(getLossModel()); });
        boxes[n] = box;
        layout->addWidget(name, 1, n);
        layout->addWidget(box, 2, n);
    }
    updateEquation();
}

QList<double> BasicLossModelEditor::getLossModel() const
{
    QList<double> coefficients;
    coefficients.reserve(CoefficientCount);
    for (const SciNotDoubleSpinBox* box : boxes)
        coefficients.append(box->value());
    return coefficients;
}

void BasicLossModelEditor::setLossModel(const QList<double>& coefficients)
{
    for (int n = 0; n < CoefficientCount; ++n) {
        // Without this, each box would announce a mix of old and new coefficients. A list of 1 and
        // 2 fills the boxes with 1, 2, 0, 0, 0.
        const QSignalBlocker blocker(boxes[n]);
        boxes[n]->setValue(n < coefficients.size() ? coefficients[n] : 0.0);
    }
    emit signal_lossModelChanged(getLossModel());
}

void BasicLossModelEditor::setArgumentName(const QString& name)
{
    argument = name;
    updateEquation();
}

QString BasicLossModelEditor::equationText() const
{
    return equation->text();
}

SciNotDoubleSpinBox* BasicLossModelEditor::coefficientBox(int n) const
{
    return n >= 0 && n < CoefficientCount ? boxes[n] : nullptr;
}

void BasicLossModelEditor::updateEquation()
{
    // With the argument v the line ends as c0 + c1·v + c2·v² + c3·v³ + c4·v⁴.
    static const QString powers[CoefficientCount]
        = {QString(), QString(), QStringLiteral("²"), QStringLiteral("³"), QStringLiteral("⁴")};
    QString text = tr("loss") + QStringLiteral(" = c0");
    for (int n = 1; n < CoefficientCount; ++n)
        text += QStringLiteral(" + c%1·").arg(n) + argument + powers[n];
    equation->setText(text);
}
