// Sensor characteristics of the input pages (name, quantity and curve tied to
// the sensor's live channel) and the analog-input sensor preset files.
#include "dyno/DynoSettings.h"

#include "app/MySettings.h"
#include "app/paths/PathSaver.h"
#include "channels/ChannelSetup.h"
#include "channels/Channels.h"
#include "channels/DeviceProfile.h"
#include "channels/RunChannel.h"
#include "dyno/editors/AbstractPointVectorEditor.h"
#include "lib/Tools.h"
#include "lib/ui/FreqInputIndex.h"
#include "widgets/numbers/QuantityComboBox.h"
#include "widgets/numbers/SpinBoxWithUnit.h"
#include "lib/XmlInput.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QDomDocument>
#include <QDomElement>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QTextStream>

namespace {

// Links the name, quantity and curve editors of the analog and frequency inputs to the sensor's
// live channel, and saves or loads an analog input's settings as an XML preset. The setup methods
// fetch the editors through editorOf and hand them to tieSensorRows, which connects them and sends
// the present name and quantity through once. The settings must be declared by then, and the
// channel registry initialised if the channel is to be linked. Export reads the editors and the
// channel's setup, and import writes back to both, with one id table serving the two input kinds
// in either direction.
constexpr int EngineSpeedFreqInput = 2;

// Export writes this as the root tag and import ignores a document with any other, so changing it
// shuts out presets already saved.
const QString PresetRoot = QStringLiteral("analogInputPreset");

// Settings of one analog-input kind that a preset covers.
struct PresetIds_t
{
    // Selects the live channel. The notesGroup below is the key under which addGroup stored the
    // notes editors; if the two differ, no notes editor is found.
    ChannelId family;
    QString notesGroup;
    DynoSettingId name, vehicleParameter, quantity, characteristic, filter, calibration;
};

// The braces fill the fields by position. The six ids share one type, so a swapped pair would
// still compile and save one editor's content under another's name; a field moved in the struct
// must be moved in both returns.
PresetIds_t presetIds(bool highPrecision)
{
    if (highPrecision)
        return {ChannelId::hpAin, QStringLiteral("highPrecisionAnalogInput"),
                IdHpAinName,      IdHpAinVehicleParameter,
                IdHpAinUnitType,  IdHpAinCharacteristic,
                IdHpAinFilter,    IdHpAinCalibration};
    return {ChannelId::ain, QStringLiteral("analogInput"), IdAinName,   IdAinVehicleParameter,
            IdAinUnitType,  IdAinCharacteristic,           IdAinFilter, IdAinCalibration};
}

// Tests isDeclared first because getSetting ends the program for an undeclared id. A missing id or
// instance gives null, which callers treat as an absent row.
template<typename T> T* editorOf(DynoSettings* registry, DynoSettingId id, int instance, DynoSettingWidgetType type)
{
    if (!registry->isDeclared(id))
        return nullptr;
    DynoSetting* s = registry->getSetting(id, instance);
    return s ? s->getWidget<T>(type) : nullptr;
}

struct InputAxis_t
{
    QPointF firstDefault;
    QPointF secondDefault;
    QString label;
    Quantity quantity;
    double minimumSI;
    double maximumSI;
};

// Ties a sensor's name, quantity and characteristic to its channel and to the
// characteristic's output axis, then binds the characteristic.
void tieSensorRows(AbstractPointVectorEditor* characteristic, QuantityComboBox* quantity, QLineEdit* name,
                   RunChannel* channel, const InputAxis_t& input)
{
    // All three editors are required. Only the channel may be null, and then the rows are tied to
    // the curve's axes alone.
    if (!characteristic || !quantity || !name) {
        qDebug() << Q_FUNC_INFO << "sensor rows incomplete, characteristic not tied";
        return;
    }
    // An empty curve gets two points whose output equals the input, such as (0, 0) and (15000,
    // 15000) for a frequency input; a curve that already has points is kept.
    if (characteristic->getVector().isEmpty())
        characteristic->slot_setVector({input.firstDefault, input.secondDefault});

    AbstractPointVectorEditorAxis* output = characteristic->valueAxis();
    if (AbstractPointVectorEditorAxis* in = characteristic->argumentAxis()) {
        in->slot_setLabel(input.label);
        in->slot_setQuantity(input.quantity);
        in->slot_setRangeSI(input.minimumSI, input.maximumSI);
    }

    // The channel's setup is read at call time: the channel may be given another setup later.
    if (output)
        QObject::connect(name, &QLineEdit::textChanged, output, &AbstractPointVectorEditorAxis::slot_setLabel);
    if (channel) {
        QObject::connect(name, &QLineEdit::textChanged, channel, [channel](const QString& text) {
            if (channel->setup)
                channel->setup->slot_customDisplayNameChanged(text);
        });
    }
    // The signal fires by itself only when the text changes, so the present name is sent by hand
    // to the axis and the setup connected above. The way back from channel to name is connected
    // afterwards, so this first push runs from the editor to the channel.
    emit name->textChanged(name->text());

    if (channel) {
        // Equal texts are left alone, which ends the round trip through the name row.
        QObject::connect(channel, &AbstractChannel::signal_setupChanged, name, [channel, name] {
            if (channel->setup && name->text() != channel->setup->displayName)
                name->setText(channel->setup->displayName);
        });
    }

    if (output)
        QObject::connect(quantity, &QuantityComboBox::signal_quantityChanged, output,
                         &AbstractPointVectorEditorAxis::slot_setQuantity);
    if (channel) {
        QObject::connect(quantity, &QuantityComboBox::signal_quantityChanged, channel, [channel](Quantity q) {
            if (channel->setup)
                channel->setup->slot_setQuantity(q);
        });
    }
    // The same first push for the quantity; without it the axis and the setup would keep their own
    // quantity until another was picked.
    emit quantity->signal_quantityChanged(quantity->quantity());

    MySettings::instance().bindPointVectorEditor(characteristic);
}

// A missing attribute reads as empty text and gives the fallback, as do "2.5" and "abc"; " 3 "
// gives 3.
int attributeInt(const QDomElement& element, const QString& name, int fallback)
{
    bool ok = false;
    const int value = element.attribute(name).trimmed().toInt(&ok);
    return ok ? value : fallback;
}

} // namespace

// ---- characteristic set-up ----------------------------------------------------

void DynoSettings::setupAnalogInputCharacteristics(ChannelId family, DynoSettingId nameId, DynoSettingId quantityId,
                                                   DynoSettingId characteristicId, int count, double lowestInputVoltage)
{
    // With a lowest voltage of 0 the default curve runs from (0, 0) to (5, 5) and the argument
    // axis from 0 to 5 V. The upper end is fixed, and only the lower one depends on the caller.
    const InputAxis_t input{QPointF(lowestInputVoltage, lowestInputVoltage),
                            QPointF(5.0, 5.0),
                            tr("Input voltage"),
                            QuantityVoltage,
                            lowestInputVoltage,
                            5.0};
    for (int i = 0; i < count; ++i) {
        // The registry is asked only once it is initialised. Before that the channel is null and
        // the name and quantity reach just the curve's axis, so this has to run after the channels
        // exist.
        RunChannel* channel = channels.isInitialized() ? channels.getChannel(family, i) : nullptr;
        tieSensorRows(editorOf<AbstractPointVectorEditor>(this, characteristicId, i, WidgetPointVectorEditor),
                      editorOf<QuantityComboBox>(this, quantityId, i, WidgetQuantityComboBox),
                      editorOf<QLineEdit>(this, nameId, i, WidgetLineEdit), channel, input);
    }
}

void DynoSettings::setupFrequencyInputCharacteristics(int count)
{
    const InputAxis_t input{QPointF(0.0, 0.0), QPointF(15000.0, 15000.0), tr("Input frequency"), QuantityFrequency, 0.0,
                            10000000.0};
    for (int i = 0; i < count; ++i) {
        if (i == EngineSpeedFreqInput) {
            // The engine-speed input always measures a shaft.
            if (auto* sensor = editorOf<QComboBox>(this, IdFreqInputSensor, i, WidgetComboBox)) {
                // The choice is fixed at entry 0 and its row hidden, label included. The loop then
                // moves on, so this input's characteristic is not tied.
                sensor->setCurrentIndex(0);
                setSettingVisible(IdFreqInputSensor, false, i);
            }
            continue;
        }
        // Editors are found by the input number i, the channel by the converted index c, and the
        // two must not be swapped. An index at or past the profile's channel count leaves that
        // input untied.
        const int c = freqInputToIndex(uint8_t(i));
        if (c >= deviceProfile.frequencyInputChannels)
            continue;
        RunChannel* channel
            = channels.isInitialized() ? channels.getChannel(ChannelId::freqInputSensorValue, c) : nullptr;
        tieSensorRows(
            editorOf<AbstractPointVectorEditor>(this, IdFreqInputSensorCharacteristic, i, WidgetPointVectorEditor),
            editorOf<QuantityComboBox>(this, IdFreqInputSensorQuantity, i, WidgetQuantityComboBox),
            editorOf<QLineEdit>(this, IdFreqInputSensorName, i, WidgetLineEdit), channel, input);
    }
}

// ---- presets ------------------------------------------------------------------

void DynoSettings::exportAnalogInputPreset(int n)
{
    writeAnalogInputPreset(n, false);
}

void DynoSettings::exportHpAnalogInputPreset(int n)
{
    writeAnalogInputPreset(n, true);
}

void DynoSettings::importAnalogInputPreset(const QString& text, int n)
{
    readAnalogInputPreset(text, n, false);
}

void DynoSettings::importHpAnalogInputPreset(const QString& text, int n)
{
    readAnalogInputPreset(text, n, true);
}

// The document is built in memory from the editors and the channel's setup before any text goes to
// the file. A missing editor still yields its element or attribute, empty or with a default value,
// so presets of one input kind share the same outline.
void DynoSettings::writeAnalogInputPreset(int n, bool highPrecision)
{
    const PresetIds_t ids = presetIds(highPrecision);
    RunChannel* channel = channels.isInitialized() ? channels.getChannel(ids.family, n) : nullptr;

    // A sensor displayed as MAP is offered as sensor_MAP.xml, one without a name as sensor.xml.
    QString defaultName = QStringLiteral("sensor");
    if (channel && channel->setup && !channel->setup->displayName.isEmpty())
        defaultName += QStringLiteral("_") + channel->setup->displayName;
    defaultName += QStringLiteral(".xml");

    const QString fileName = pathSaver.getSaveFileName(PathSaver::SaveXml, tr("Export Sensor Preset"), defaultName);
    if (fileName.isEmpty())
        return;

    // QSaveFile collects the output apart from the target and replaces it only on commit, so the
    // early returns below leave an older preset as it was.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        qDebug() << Q_FUNC_INFO << fileName << file.errorString();
        showError(tr("Error opening output file"));
        return;
    }

    QDomDocument doc;
    QDomElement root = doc.createElement(PresetRoot);
    doc.appendChild(root);

    QDomElement characteristicElement = doc.createElement(QStringLiteral("characteristic"));
    if (auto* e = editorOf<AbstractPointVectorEditor>(this, ids.characteristic, n, WidgetPointVectorEditor))
        e->saveToElement(characteristicElement);
    root.appendChild(characteristicElement);

    QPlainTextEdit* notes = notesEditors.value(ids.notesGroup).value(n, nullptr);
    root.setAttribute(QStringLiteral("notes"), notes ? notes->toPlainText() : QString());

    QDomElement filterElement = doc.createElement(QStringLiteral("filter"));
    if (auto* e = editorOf<SpinBoxWithUnit>(this, ids.filter, n, WidgetSpinBoxWithUnit))
        e->saveToElement(filterElement);
    root.appendChild(filterElement);

    QDomElement calibrationElement = doc.createElement(QStringLiteral("calibration"));
    if (auto* e = editorOf<SpinBoxWithUnit>(this, ids.calibration, n, WidgetSpinBoxWithUnit))
        e->saveToElement(calibrationElement);
    root.appendChild(calibrationElement);

    auto* vehicleParameter = editorOf<QComboBox>(this, ids.vehicleParameter, n, WidgetComboBox);
    // Entry 0 of the combo is "-", so the file holds the index less one: entry 3 is saved as 2 and
    // "-" as -1. Import adds the one back.
    root.setAttribute(QStringLiteral("vehicleParameter"),
                      QString::number(vehicleParameter ? vehicleParameter->currentIndex() - 1 : -1));

    auto flag = [](QCheckBox* box) { return QString::number(box && box->isChecked() ? 1 : 0); };
    if (highPrecision) {
        auto* mode = editorOf<QComboBox>(this, IdHpAinMode, n, WidgetComboBox);
        root.setAttribute(QStringLiteral("inputMode"), QString::number(mode ? mode->currentIndex() : 0));
        root.setAttribute(QStringLiteral("differentialMode"),
                          flag(editorOf<QCheckBox>(this, IdHpAinDifferential, n, WidgetCheckBox)));
    } else {
        root.setAttribute(QStringLiteral("ratiometric"),
                          flag(editorOf<QCheckBox>(this, IdAinRatiometric, n, WidgetCheckBox)));
    }

    QDomElement setupElement = doc.createElement(QStringLiteral("variableSetup"));
    if (channel && channel->setup)
        channel->setup->writeXml(setupElement);
    root.appendChild(setupElement);

    {
        QTextStream stream(&file);
        stream.setEncoding(QStringConverter::Utf8);
        stream << doc.toString(1);
        // Flushing makes a failed write show in the stream's status while the save can still be
        // cancelled. The enclosing scope then destroys the stream before the file is committed.
        stream.flush();
        if (stream.status() != QTextStream::Ok) {
            qDebug() << Q_FUNC_INFO << fileName << file.errorString();
            file.cancelWriting();
            showError(tr("Error writing output file") + QStringLiteral("\n") + file.errorString());
            return;
        }
    }
    if (!file.commit()) {
        qDebug() << Q_FUNC_INFO << fileName << file.errorString();
        showError(tr("Error writing output file") + QStringLiteral("\n") + file.errorString());
    }
}

// Nothing changes until the text has parsed and the root tag matches. After that the parts are
// applied one by one, and an absent child element leaves its editors as they are.
void DynoSettings::readAnalogInputPreset(const QString& text, int n, bool highPrecision)
{
    QDomDocument doc;
    QString error;
    if (!XmlInput::parse(doc, text, tr("The sensor preset"), &error)) {
        qDebug().noquote() << "void DynoSettings::readAnalogInputPreset(const QString&, int, bool)" << error;
        // Parse failures are logged in either case, but only a refused text brings up a message.
        if (XmlInput::isRefused(text))
            showError(error);
        return;
    }
    const QDomElement root = doc.documentElement();
    if (root.isNull() || root.tagName() != PresetRoot)
        return;

    const PresetIds_t ids = presetIds(highPrecision);
    RunChannel* channel = channels.isInitialized() ? channels.getChannel(ids.family, n) : nullptr;

    // Unlike the mode and the check boxes below, an absent attribute leaves the selection alone.
    if (root.hasAttribute(QStringLiteral("vehicleParameter"))) {
        if (auto* box = editorOf<QComboBox>(this, ids.vehicleParameter, n, WidgetComboBox)) {
            // Anything that names no vehicle parameter selects "-".
            int index = attributeInt(root, QStringLiteral("vehicleParameter"), -1) + 1;
            // A saved 2 has become index 3 here; a saved 50 in a list of ten has become 51 and
            // falls back to 0.
            if (index < 0 || index >= box->count())
                index = 0;
            box->setCurrentIndex(index);
        }
    }

    if (highPrecision) {
        if (auto* mode = editorOf<QComboBox>(this, IdHpAinMode, n, WidgetComboBox)) {
            // The fallback also covers a missing attribute: a preset exported from an ordinary
            // analog input has no inputMode or differentialMode, so importing it here selects mode
            // 0 and clears the differential box.
            int index = attributeInt(root, QStringLiteral("inputMode"), 0);
            if (index < 0 || index >= mode->count())
                index = 0;
            mode->setCurrentIndex(index);
        }
        if (auto* box = editorOf<QCheckBox>(this, IdHpAinDifferential, n, WidgetCheckBox))
            box->setChecked(attributeInt(root, QStringLiteral("differentialMode"), 0) != 0);
    } else {
        if (auto* box = editorOf<QCheckBox>(this, IdAinRatiometric, n, WidgetCheckBox))
            box->setChecked(attributeInt(root, QStringLiteral("ratiometric"), 0) != 0);
    }

    const QDomElement setupElement = root.firstChildElement(QStringLiteral("variableSetup"));
    if (!setupElement.isNull()) {
        // A changed name travels on to the axis and the channel's setup through the links made by
        // tieSensorRows; readXml then loads the element into the setup itself. A missing
        // displayName clears the name row, and a missing unitType selects quantity 0.
        if (auto* name = editorOf<QLineEdit>(this, ids.name, n, WidgetLineEdit))
            name->setText(setupElement.attribute(QStringLiteral("displayName")));
        if (auto* quantity = editorOf<QuantityComboBox>(this, ids.quantity, n, WidgetQuantityComboBox))
            quantity->setQuantity(attributeInt(setupElement, QStringLiteral("unitType"), 0));
        if (channel && channel->setup)
            channel->setup->readXml(setupElement);
    }

    const QDomElement characteristicElement = root.firstChildElement(QStringLiteral("characteristic"));
    if (!characteristicElement.isNull()) {
        if (auto* e = editorOf<AbstractPointVectorEditor>(this, ids.characteristic, n, WidgetPointVectorEditor))
            e->loadFromElement(characteristicElement);
    }

    // Replaced even when the preset has no notes attribute, which empties the editor.
    if (QPlainTextEdit* notes = notesEditors.value(ids.notesGroup).value(n, nullptr))
        notes->setPlainText(root.attribute(QStringLiteral("notes")));

    const QDomElement filterElement = root.firstChildElement(QStringLiteral("filter"));
    // Filter and calibration are looked up separately, so a preset that holds only one of them
    // changes that number and leaves the other in place.
    if (!filterElement.isNull()) {
        if (auto* e = editorOf<SpinBoxWithUnit>(this, ids.filter, n, WidgetSpinBoxWithUnit))
            e->loadFromElement(filterElement);
    }
    const QDomElement calibrationElement = root.firstChildElement(QStringLiteral("calibration"));
    if (!calibrationElement.isNull()) {
        if (auto* e = editorOf<SpinBoxWithUnit>(this, ids.calibration, n, WidgetSpinBoxWithUnit))
            e->loadFromElement(calibrationElement);
    }
}
