/*
 * Holds the set-up of one table row and pushes unit, decimals and header text into the editor's
 * PointVectorModel. A bound channel acts through its ChannelArgument, whose signal leads to
 * slot_channelSetupChanged; that sets the label, then the quantity, and a new quantity brings in
 * its default unit. These slots reach the model through the editor, so the model has to exist
 * before the first of them runs; the constructor does not touch it.
 */
#include "functions/PointVectorEditorAxis.h"

#include "channels/ChannelSetup.h"
#include "channels/Channels.h"
#include "channels/RunChannel.h"
#include "functions/ChannelArgument.h"
#include "functions/PointVectorEditor.h"
#include "functions/PointVectorModel.h"
#include "lib/Unit.h"
#include "lib/Units.h"

#include <QDomElement>
#include <algorithm>

PointVectorEditorAxis::PointVectorEditorAxis(PointVectorEditor* editor, int row)
    : AbstractPointVectorEditorAxis(editor)
    , editor(editor)
    , axisRow(row)
    , argument(new ChannelArgument(this))
    , axisUnit(Units::unitlessUnit())
{
    connect(argument, &ChannelArgument::signal_channelSetupChanged, this,
            &PointVectorEditorAxis::slot_channelSetupChanged);
}

void PointVectorEditorAxis::bindChannel(RunChannel* channel)
{
    argument->bindChannel(channel);
}

RunChannel* PointVectorEditorAxis::boundChannel() const
{
    return argument->channel;
}

QString PointVectorEditorAxis::channelKey() const
{
    return argument->channel ? argument->key : QString();
}

void PointVectorEditorAxis::setChannelKey(const QString& key)
{
    RunChannel* channel = key.isEmpty() ? nullptr : channels.getChannelByKey(key);
    // Writing what is bound already must not reset the label to "unknown".
    if (channel == argument->channel)
        return;
    bindChannel(channel);
}

QString PointVectorEditorAxis::unitName() const
{
    return axisUnit->name;
}

void PointVectorEditorAxis::setUnitName(const QString& name)
{
    // The name is looked up within the current quantity, so a caller that restores both has to set
    // the quantity first.
    slot_setUnit(Units::getUnit(axisQuantity, name));
}

double PointVectorEditorAxis::rangeMinDisplay() const
{
    return axisUnit->fromSI(rangeMin);
}

double PointVectorEditorAxis::rangeMaxDisplay() const
{
    return axisUnit->fromSI(rangeMax);
}

void PointVectorEditorAxis::writeXml(QDomElement& element) const
{
    element.setAttribute(QStringLiteral("decimals"), QString::number(decimalCount));
    element.setAttribute(QStringLiteral("unit"), axisUnit->name);
}

void PointVectorEditorAxis::readXml(const QDomElement& element)
{
    slot_setUnit(Units::getUnit(axisQuantity, element.attribute(QStringLiteral("unit"))));
    bool ok = false;
    const int read = element.attribute(QStringLiteral("decimals")).toInt(&ok);
    // The slot clamps a readable number: 25 becomes 10, -25 becomes -10.
    slot_setDecimals(ok ? read : 0);
}

void PointVectorEditorAxis::updateHeaderLabel()
{
    editor->pointModel()->setHeaderData(
        axisRow, Qt::Vertical, labelText + QStringLiteral(" [") + axisUnit->name + QStringLiteral("]"), Qt::EditRole);
}

void PointVectorEditorAxis::slot_channelSetupChanged()
{
    const RunChannel* channel = argument->channel;
    const bool bound = channel && channel->setup;
    labelText = bound ? channel->setup->getDisplayName() : tr("unknown");
    // Needed here because slot_setQuantity returns early for an unchanged quantity, and the new
    // label would then not reach the header.
    updateHeaderLabel();
    // A unit the user chose survives only while the channel keeps its quantity.
    slot_setQuantity(bound ? channel->setup->unitType : QuantityUnitless);
    // Goes out even when only the label changed. After a change of quantity it is the third
    // emission, following those of slot_setUnit and slot_setQuantity.
    emit signal_axisSetupChanged();
}

void PointVectorEditorAxis::slot_setQuantity(Quantity quantity)
{
    if (quantity == axisQuantity)
        return;
    // Stored before the unit, because slot_setUnit already emits signal_axisSetupChanged and
    // receivers would otherwise see the new unit with the old quantity.
    axisQuantity = quantity;
    slot_setUnit(Units::defaultUnit(quantity));
    emit signal_axisSetupChanged();
    updateHeaderLabel();
}

void PointVectorEditorAxis::slot_setUnit(const Unit* unit)
{
    axisUnit = unit ? unit : Units::unitlessUnit();
    PointVectorModel* model = editor->pointModel();
    // The model keeps its own unit pointer, which must be new before the announcement makes views
    // read the cells again. The points stay in SI.
    model->units[axisRow] = axisUnit;
    model->announceAllChanged();
    updateHeaderLabel();
    emit signal_axisSetupChanged();
}

void PointVectorEditorAxis::slot_setDecimals(int decimals)
{
    decimalCount = std::clamp(decimals, -MaxDecimals, MaxDecimals);
    editor->pointModel()->setDecimals(axisRow, decimalCount);
    emit signal_axisSetupChanged();
}

void PointVectorEditorAxis::slot_setRangeSI(double minimum, double maximum)
{
    rangeMin = minimum;
    rangeMax = maximum;
    emit signal_axisSetupChanged();
}

void PointVectorEditorAxis::slot_setLabel(const QString& label)
{
    // The label lasts until the next change of the channel's set-up, which overwrites it.
    labelText = label;
    updateHeaderLabel();
}
