/*
 * Turns a list of doubles into editable text and back. The constructor fills the text from the
 * caller's list, slot_generate replaces the whole text with a series, and slot_buttonBox_accept
 * parses and checks the text before writing the list. The text is the only working state between
 * these steps, so generated values can be edited by hand and pass through the same checks as typed
 * ones.
 */
#include "tables/BinsEditorDialog.h"

#include "lib/Tools.h"
#include "widgets/numbers/BinsEditorHook.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QPushButton>
#include <QTextEdit>

#include <cmath>
#include <limits>

namespace {

QString binText(double value)
{
    // Six significant digits: 1234.5678 is shown as 1234.57, and OK stores what the text says.
    return QString::number(value, 'g', 6) + QLatin1Char('\n');
}

constexpr int maxGeneratedBins = 100;

} // namespace

BinsEditorDialog::BinsEditorDialog(QList<double>* binList, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(tr("Bins Editor"));
    auto* form = new QFormLayout(this);
    form->setLabelAlignment(Qt::AlignRight);
    const double infinity = std::numeric_limits<double>::infinity();
    auto makeBox = [this](double minimum, double maximum, double value) {
        auto* box = new QDoubleSpinBox(this);
        box->setDecimals(3);
        box->setRange(minimum, maximum);
        box->setValue(value);
        return box;
    };
    startBox = makeBox(-infinity, infinity, 0.0);
    // The minimum of 0.001 matches the three decimals, so the smallest step the box can show is
    // still positive.
    stepBox = makeBox(0.001, infinity, 10.0);
    endBox = makeBox(-infinity, infinity, 100.0);
    form->addRow(QStringLiteral("Start"), startBox);
    form->addRow(QStringLiteral("Step"), stepBox);
    form->addRow(QStringLiteral("End"), endBox);
    auto* generateButton = new QPushButton(tr("Generate"), this);
    connect(generateButton, &QPushButton::clicked, this, &BinsEditorDialog::slot_generate);
    form->addRow(generateButton);
    binsEdit = new QTextEdit(this);
    binsEdit->setAcceptRichText(false);
    binsEdit->setPlaceholderText(QStringLiteral("Example:\n1\n2\n5\n10"));
    form->addRow(binsEdit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &BinsEditorDialog::slot_buttonBox_accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);

    bins = binList;
    QString text;
    if (bins)
        for (double value : std::as_const(*bins))
            text += binText(value);
    binsEdit->setPlainText(text);
    resize(600, 800);
}

void BinsEditorDialog::registerAsEditor()
{
    BinsEditorHook::editor().set([](QList<double>& binList, QWidget* parent) {
        BinsEditorDialog dialog(&binList, parent);
        return dialog.exec() == QDialog::Accepted;
    });
}

void BinsEditorDialog::slot_generate()
{
    const double start = startBox->value();
    const double step = stepBox->value();
    const double end = endBox->value();
    // The box ranges include infinity, and from a start of minus infinity adding a step would
    // never move the value.
    if (!std::isfinite(start) || !std::isfinite(step) || !std::isfinite(end)) {
        showError(tr("Only finite values can be used for bins generation"), this);
        return;
    }
    if (!(step > 0.0)) {
        showError(tr("Step must be positive"), this);
        return;
    }
    QString text;
    int count = 0;
    // Repeated addition, as the series has always been built.
    for (double value = start; !(value > end); value += step) {
        text += binText(value);
        // The defaults 0, 10 and 100 give 11 lines, the end included. With step 1 the series stops
        // at 99, its hundredth value.
        if (++count == maxGeneratedBins) {
            showInfo(QStringLiteral("Bins generation stopped at 100 elements"), this);
            break;
        }
    }
    binsEdit->setPlainText(text);
}

void BinsEditorDialog::slot_buttonBox_accept()
{
    // Empty lines are dropped, so the newline binText puts after the last value adds nothing. An
    // empty text gives an empty list, which passes the checks below.
    const QStringList lines = binsEdit->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QList<double> values;
    values.reserve(lines.size());
    for (const QString& line : lines) {
        bool ok = false;
        const double value = line.toDouble(&ok);
        if (!ok) {
            showError(tr("Error converting line to number"), this);
            return;
        }
        if (!std::isfinite(value)) {
            showError(tr("Only finite numbers can be used"), this);
            return;
        }
        values.append(value);
    }
    // Starting at minus infinity lets any finite first value pass. Equal neighbours fail: 1, 2, 2
    // is refused at the third value.
    double previous = -std::numeric_limits<double>::infinity();
    for (double value : std::as_const(values)) {
        if (!(value > previous)) {
            showError(tr("Bins must be monotonically rising"), this);
            return;
        }
        previous = value;
    }
    if (bins)
        *bins = values;
    accept();
}
