#pragma once
// How one channel is named, shown, filtered, resampled and checked. Numeric
// fields are SI; only the text and range operations convert to the display unit.

#include "channels/ColorStep.h"
#include "lib/Hook.h"
#include "lib/Quantity.h"

#include <QColor>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QObject>
#include <QString>

// Declared only: the plot library's header pulls in every Qt widget header,
// and this one is read by most of the program and its tests.
class AbstractArgument;
class QCPRange;
class QDomElement;
class QXmlStreamAttributes;
class Unit;

class ChannelSetup : public QObject
{
    Q_OBJECT
public:
    ChannelSetup();
    ChannelSetup(QObject* parent, const ChannelSetup* source);
    ChannelSetup(const ChannelSetup& other);
    ChannelSetup& operator=(const ChannelSetup& other);
    ~ChannelSetup() override;

    QString key;
    QList<double> bins;
    quint32 flags = 0; // ChannelFlag bits of the owning channel; not stored
    qint32 groupId = 0;
    QString displayName;
    bool autorangeMin = true;
    bool autorangeMax = true;
    double rangeMin = 0.0;
    double rangeMax = 0.0;
    double minAutorangeSpan = 0.0;
    qint32 decimals = 0;
    double warningLow;
    double warningHigh;
    double alarmLow;
    double alarmHigh;
    double alarmDelay = 0.0;
    AbstractArgument* alarmGate = nullptr; // owned child, never null
    Quantity unitType = QuantityUnitless;
    const Unit* unit = nullptr;
    QMap<qint32, QString> labels;
    // Enumerated labels keyed by the raw values of a scaled source (a DBC value
    // table): the value k × labelScale + labelOffset has the label of key k. 1 and
    // 0 key the labels by the value itself; only other values are stored.
    double labelScale = 1.0;
    double labelOffset = 0.0;
    double filter = 0.0;
    qint32 sampling = 1;
    QColor color;
    QList<ColorStep> colorSteps;
    bool hide = false;
    double timeOffset = 0.0;
    QString comment;
    bool filterFixed = false; // not copied, not stored

    // Every field but filterFixed; the gate is assigned, the parent kept. Emits nothing.
    void copy(const ChannelSetup& other);

    QString getDisplayName() const;
    QString getDisplayNameWithUnit() const;
    QString getDisplayNameWithUnitMultiline() const;
    // The display name HTML-escaped, "<br>", the unit in brackets.
    QString getDisplayNameWithUnitHtml() const;
    QString formatValue(double si) const;
    QString formatValueWithUnit(double si) const;
    QString getValueText(double value) const;
    QString getSIValueText(double si) const;
    QString getLabelText(double value) const;
    QString getLabelsText() const;
    static QMap<qint32, QString> parseLabelsText(const QString& text);
    QCPRange getAxisRange(double dataMin, double dataMax) const;
    void setUnitByName(const QString& name);
    void editBins();
    void normalize();

    void writeXml(QDomElement& element) const;
    void readXml(const QDomElement& element);
    // An element of attributes alone, as the reader gives them (no document built).
    void readXml(const QXmlStreamAttributes& attributes);

    // The unit's name; empty when there is none.
    QString unitName() const;

    // Autorange padding in percent (0..20). The default reads the stored setting
    // "UserSetting/spinBox_settings_autorangePadding" (2 when absent); the
    // SETTINGS tab may install a reader of its editor instead.
    using PaddingSource = Hook<int()>;
    static PaddingSource& autorangePaddingSource();
    static int autorangePadding();

public slots:
    void slot_setQuantity(Quantity quantity);
    void slot_customDisplayNameChanged(const QString& name);

signals:
    void signal_setupChanged();

private:
    void initDefaults();
    // The element's attributes (the setup's own fields), from a document or the reader.
    template<typename A> void readAttributes(const A& attributes);
};

Q_DECLARE_METATYPE(ChannelSetup)
