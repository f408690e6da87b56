#pragma once
// Test support for the dyno configuration: a temporary home with its settings
// store, a SETTINGS tab widget and one DynoSettings registry over them, plus
// access to the registry's private tables.

#include "TestUtil.h"
#include "dyno/DynoSettings.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

#include "dyno/editors/AbstractArgumentWidget.h"
#include "dyno/editors/AbstractLossModelEditor.h"
#include "dyno/editors/AbstractPointVectorEditor.h"
#include "dyno/editors/DynoSettingEditorFactory.h"

class ACMTabWidget;
class MySettings;
class QPlainTextEdit;

// Reaches the registry's private tables, e.g. to give a combo-box setting an
// option list or a filter before it is declared.
class DynoSettingsTestAccess
{
public:
    static QHash<DynoSettingId, QStringList>& optionLists(DynoSettings& s) { return s.optionLists; }
    static QHash<DynoSettingId, QList<int>>& optionFilter(DynoSettings& s) { return s.optionFilter; }
    static QHash<DynoSettingId, int>& controllerOffsets(DynoSettings& s) { return s.controllerOffsets; }
    static QHash<QString, QList<QPlainTextEdit*>>& notesEditors(DynoSettings& s) { return s.notesEditors; }
    static QMap<int, QString>& sectionTitles(DynoSettings& s) { return s.sectionTitles; }
    static QList<int>& pendingIds(DynoSettings& s) { return s.pendingIds; }
    static QList<QList<DynoSetting*>>& settings(DynoSettings& s) { return s.settings; }
    static void setInitialized(DynoSettings& s, bool on) { s.initialized = on; }
    static bool slipEstimationFlag(const DynoSettings& s) { return s.slipEstimationFlag; }
};

// Lifetime: the home comes first, so the settings store of the fixture never
// sees the real HOME. The registry is a child of the tab widget, as in the program.
class DynoTestFixture
{
public:
    // Builds the registry of a test (a subclass, say); the default builds a DynoSettings.
    using RegistryMaker = std::function<DynoSettings*(ACMTabWidget* tabs)>;

    // deviceCode is applied to the global deviceProfile (0..4).
    explicit DynoTestFixture(quint8 deviceCode = 1, RegistryMaker makeRegistry = {});
    ~DynoTestFixture();
    DynoTestFixture(const DynoTestFixture&) = delete;
    DynoTestFixture& operator=(const DynoTestFixture&) = delete;

    MySettings& store();
    ACMTabWidget* tabs() const { return m_tabs; }
    DynoSettings& registry() const { return *m_registry; }

    // A program restart: drops the registry, the tab widget and the settings
    // store (written to disk), then builds them again over the same home.
    void restart();
    // Writes the store and reads the value kept under "UserSetting/" + key
    // straight from the settings file (invalid when absent).
    QVariant storedValue(const QString& key);
    // Writes a value under "UserSetting/" + key, as a former session would have.
    void storeValue(const QString& key, const QVariant& value);
    QString settingsFilePath() const;

    // Makes the editor factory hand out the Fake editors below until the
    // fixture ends (the factories in place before are put back then).
    void useFakeEditors();

    // Shorthand for the registry's private option tables.
    void setOptionList(DynoSettingId id, const QStringList& options);
    void setOptionFilter(DynoSettingId id, const QList<int>& visible);

private:
    void build();
    void tearDown();

    TestUtil::TemporaryHome m_home;
    RegistryMaker m_makeRegistry;
    bool m_fakeEditors = false;
    DynoSettingEditorFactory::PointVectorFactory m_oldPointVector;
    DynoSettingEditorFactory::LossModelFactory m_oldLossModel;
    DynoSettingEditorFactory::ArgumentFactory m_oldArgument;
    ACMTabWidget* m_tabs = nullptr;
    DynoSettings* m_registry = nullptr;
};

// Plain editors of the three kinds that later subsystems own, for tests that
// need a known editor behind a setting (no check of their own behaviour).
class FakePointVectorAxis : public AbstractPointVectorEditorAxis
{
public:
    using AbstractPointVectorEditorAxis::AbstractPointVectorEditorAxis;
    QString label() const override { return m_label; }
    Quantity quantity() const override { return m_quantity; }
    double rangeMinSI() const override { return m_min; }
    double rangeMaxSI() const override { return m_max; }
    QString channelKey() const override { return m_channelKey; }
    void setChannelKey(const QString& key) override { m_channelKey = key; }
    QString unitName() const override { return m_unitName; }
    void setUnitName(const QString& name) override { m_unitName = name; }
    int decimals() const override { return m_decimals; }
    void setDecimals(int decimals) override { m_decimals = decimals; }
    void slot_setLabel(const QString& label) override { m_label = label; }
    void slot_setQuantity(Quantity quantity) override { m_quantity = quantity; }
    void slot_setRangeSI(double minimum, double maximum) override
    {
        m_min = minimum;
        m_max = maximum;
    }

    QString m_label, m_channelKey, m_unitName;
    Quantity m_quantity = QuantityUnitless;
    double m_min = 0, m_max = 0;
    int m_decimals = 2;
};

class FakePointVectorEditor : public AbstractPointVectorEditor
{
public:
    explicit FakePointVectorEditor(QWidget* parent = nullptr);
    QList<QPointF> getVector() const override { return points; }
    QObject* getAxis(int axis) const override { return axis == 0 || axis == 1 ? axes[axis] : nullptr; }
    void enableTracker() override { trackerEnabled = true; }
    void saveToElement(QDomElement&) const override { }
    void loadFromElement(const QDomElement&) override { }
    void slot_setVector(const QList<QPointF>& list) override;

    QList<QPointF> points;
    FakePointVectorAxis* axes[2];
    bool trackerEnabled = false;
};

class FakeLossModelEditor : public AbstractLossModelEditor
{
public:
    using AbstractLossModelEditor::AbstractLossModelEditor;
    QList<double> getLossModel() const override { return coefficients; }
    void setLossModel(const QList<double>& list) override;
    void setArgumentName(const QString& name) override { argumentName = name; }

    QList<double> coefficients;
    QString argumentName;
};

class FakeArgumentWidget : public AbstractArgumentWidget
{
public:
    using AbstractArgumentWidget::AbstractArgumentWidget;
    QString getTypeKeyAndSourceString() const override { return text; }
    void setFromTypeKeyAndSourceString(const QString& t) override
    {
        text = t;
        emit signal_argumentChanged();
    }
    void setUnitType(int q) override { unitType = q; }

    QString text = QStringLiteral("null:");
    int unitType = -100;
};
