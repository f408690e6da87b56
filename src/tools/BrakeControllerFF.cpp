/*
 * Computes the feed-forward share of a brake controller from operator settings and live channels.
 * The constructor builds the enable row and the modal set-up dialog and binds the inputs to the
 * settings store. computeFeedForward reads those widgets on each call, so there is no second copy
 * of the settings to keep in step. A timer sends the same computation to the dialog's labels, so
 * preview and controller value differ only in the enable box and the check for finite values.
 */
#include "tools/BrakeControllerFF.h"

#include "app/MySettings.h"
#include "channels/ChannelId.h"
#include "channels/Channels.h"
#include "channels/RunChannel.h"
#include "dyno/editors/AbstractPointVectorEditorAxis.h"
#include "functions/CustomCorrectionWidget.h"
#include "lib/Quantity.h"
#include "lib/ui/AppColors.h"
#include "lib/ui/AppFonts.h"
#include "lib/ui/StyleSheetHelpers.h"
#include "widgets/numbers/SpinBoxWithUnit.h"

#include <QCheckBox>
#include <QDebug>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

BrakeControllerFF::BrakeControllerFF(QWidget* parent, const QString& keyPrefix, const QString& setupTitle,
                                     const QString& buttonSuffix, const QList<RunChannel*>& multiplierArguments,
                                     const QList<QList<QPointF>>& multiplierCurves)
    : QWidget(parent)
{
    // A null channel is allowed for: both places that read the pointer test it and use NaN
    // instead.
    speedRatio = channels.getChannel(ChannelId::engineRollerSpeedRatio, 0);
    MySettings& store = MySettings::instance();

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    enableFF = new QCheckBox(tr("FF"), this);
    // The bind calls receive nothing but the widget, so the name with the key prefix has to be set
    // before them.
    enableFF->setObjectName(keyPrefix + QStringLiteral("/enableFF"));
    enableFF->setToolTip(tr("Enable controller Feed Forward"));
    row->addWidget(enableFF);
    setup = new QPushButton(tr("Setup FF ") + buttonSuffix, this);
    setup->setToolTip(setupTitle);
    row->addWidget(setup, 1);

    dialog = new QDialog(this);
    dialog->setWindowTitle(setupTitle);
    dialog->setMinimumWidth(450);
    auto* form = new QFormLayout(dialog);
    form->setContentsMargins(10, 10, 10, 10);
    form->setSpacing(5);

    baseValue = new SpinBoxWithUnit(dialog, QuantityFraction);
    baseValue->setObjectName(keyPrefix + QStringLiteral("/baseValue"));
    baseValue->setRangeSI(0.0, 1.0);
    // The full fraction is the default, set ahead of the binding so that it cannot overwrite a
    // stored value.
    baseValue->slot_setValueSI(1.0);
    form->addRow(tr("Base value"), baseValue);
    store.bindSpinBoxWithUnit(baseValue);

    auto* ratioRow = new QWidget(dialog);
    auto* ratioLayout = new QHBoxLayout(ratioRow);
    ratioLayout->setContentsMargins(0, 0, 0, 0);
    multiplyBySpeedRatio = new QCheckBox(ratioRow);
    multiplyBySpeedRatio->setObjectName(keyPrefix + QStringLiteral("/multiplyBySpeedRatio"));
    speedRatioText = new QLabel(ratioRow);
    ratioLayout->addWidget(multiplyBySpeedRatio);
    ratioLayout->addWidget(speedRatioText, 1);
    form->addRow(tr("Multiply by speed ratio"), ratioRow);
    store.bindCheckBox(multiplyBySpeedRatio);

    auto* scroll = new QScrollArea(dialog);
    scroll->setWidgetResizable(true);
    auto* groups = new QWidget(scroll);
    auto* groupsLayout = new QVBoxLayout(groups);
    for (int i = 0; i < MultiplierCount; ++i) {
        auto* head = new QHBoxLayout;
        multiplierEnabled[i] = new QCheckBox(tr("Enable multiplier ") + QString::number(i + 1), groups);
        multiplierEnabled[i]->setObjectName(keyPrefix + QStringLiteral("/enableMultiplier") + QString::number(i));
        multiplierText[i] = new QLabel(groups);
        head->addWidget(multiplierEnabled[i]);
        head->addWidget(multiplierText[i], 1);
        groupsLayout->addLayout(head);
        // QList::value gives a null argument or an empty curve when the caller's lists are shorter
        // than MultiplierCount, so short lists do not read out of bounds.
        multipliers[i]
            = new CustomCorrectionWidget(groups, keyPrefix + QStringLiteral("/multiplier") + QString::number(i),
                                         multiplierArguments.value(i), multiplierCurves.value(i));
        if (AbstractPointVectorEditorAxis* axis = multipliers[i]->valueAxis()) {
            axis->slot_setLabel(tr("Multiplier ") + QString::number(i + 1));
            axis->slot_setQuantity(QuantityFraction);
            // A multiplier may amplify, so there is no upper limit, but it cannot turn the sign of
            // the term.
            axis->slot_setRangeSI(0.0, std::numeric_limits<double>::infinity());
        }
        groupsLayout->addWidget(multipliers[i]);
        // The lambda below captures this pointer by value; the loop index would have moved on by
        // the time the box is toggled.
        CustomCorrectionWidget* editor = multipliers[i];
        connect(multiplierEnabled[i], &QCheckBox::stateChanged, editor,
                [editor](int state) { editor->setVisible(state != Qt::Unchecked); });
        // The stored state applies at once (the binding announces it).
        editor->setVisible(false);
        store.bindCheckBox(multiplierEnabled[i]);
        editor->setVisible(multiplierEnabled[i]->isChecked());
    }
    groupsLayout->addStretch();
    scroll->setWidget(groups);
    form->addRow(scroll);

    preview = new QLabel(dialog);
    preview->setFont(AppFonts::size16Font);
    form->addRow(tr("FF value preview"), preview);

    // The dialog runs its own event loop, in which the preview timer keeps firing.
    connect(setup, &QPushButton::clicked, dialog, &QDialog::exec);
    connect(enableFF, &QCheckBox::stateChanged, this, &BrakeControllerFF::slot_enableChanged);
    store.bindCheckBox(enableFF);
    // stateChanged is not emitted when the stored state equals the present one, so the button
    // colour is set here once by hand.
    slot_enableChanged(enableFF->checkState());

    previewTimer.setInterval(PreviewIntervalMs);
    connect(&previewTimer, &QTimer::timeout, this, &BrakeControllerFF::slot_updatePreviews);
    previewTimer.start();
}

double BrakeControllerFF::computeFeedForward(bool forPreview)
{
    // Example: base 0.5, speed ratio 2 and one enabled multiplier of 0.8 give 0.5 * 2 * 0.8 = 0.8.
    // The product is not limited to 1.
    double v = baseValue->getValueSI();
    // Unlike a multiplier, a missing ratio is not skipped: NaN spoils the whole product and is
    // dealt with at the end.
    if (multiplyBySpeedRatio->isChecked())
        v *= speedRatio ? speedRatio->getValue() : std::numeric_limits<double>::quiet_NaN();
    for (int i = 0; i < MultiplierCount; ++i) {
        if (!multiplierEnabled[i]->isChecked())
            continue;
        const double m = multipliers[i]->currentValue();
        // A curve without a finite value counts as factor 1, so the other factors still apply.
        if (std::isfinite(m))
            v *= m;
    }
    // The preview leaves here, before the enable box is looked at, so a set-up can be judged while
    // FF is off; it may therefore be NaN.
    if (forPreview)
        return v;
    if (!enableFF->isChecked())
        return 0.0;
    if (!std::isfinite(v)) {
        // A stale speed ratio: the controller gets no term rather than NaN.
        if (!notFiniteLogged)
            qDebug().noquote() << Q_FUNC_INFO << "feed forward not finite, 0 used" << v;
        notFiniteLogged = true;
        return 0.0;
    }
    // A finite value arms the log again for the next failure.
    notFiniteLogged = false;
    return v;
}

void BrakeControllerFF::slot_enableChanged(int state)
{
    if (state != Qt::Unchecked)
        setButtonColor(setup, AppColors::amberAccent);
    else
        resetButtonColor(setup);
}

void BrakeControllerFF::slot_updatePreviews()
{
    // The timer is never stopped, so the ticks while the dialog is closed end here.
    if (!dialog->isVisible())
        return;
    speedRatioText->setText(QString::asprintf("%.1f", speedRatio ? speedRatio->getValue() : std::nan("")));
    // Each curve's value is shown even when its box is unchecked; only the total below leaves it
    // out.
    for (int i = 0; i < MultiplierCount; ++i)
        multiplierText[i]->setText(QString::asprintf("%.1f %%", multipliers[i]->currentValue() * 100.0));
    preview->setText(QString::asprintf("%.1f %%", computeFeedForward(true) * 100.0));
}

void BrakeControllerFF::disableAndHide()
{
    // Unchecking is what forces the term to 0; hiding alone would leave a checked box in effect
    // with no way to reach it.
    enableFF->setChecked(false);
    enableFF->setVisible(false);
    setup->setVisible(false);
}

void BrakeControllerFF::disable()
{
    enableFF->setChecked(false);
}
