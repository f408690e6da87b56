/*
 * Sets up and takes down the settings store, tab widget and dyno registry that a test works on,
 * all inside a temporary home. The constructor and restart() share build(), and the destructor and
 * restart() share tearDown(), so a restart meets the same files with fresh objects. Stored values
 * travel through the settings file, which lets a test see what a later session would read.
 */
#include "DynoTestFixture.h"

#include "app/MySettings.h"
#include "app/access/ACMTabWidget.h"
#include "channels/DeviceProfile.h"
#include "lib/Units.h"

#include <QSettings>

DynoTestFixture::DynoTestFixture(quint8 deviceCode, RegistryMaker makeRegistry)
    : m_makeRegistry(std::move(makeRegistry))
{
    // A store left by an earlier test would still point at another home.
    if (MySettings::hasInstance())
        MySettings::destroyInstance();
    // Units and the device code are set before build(), so the registry is created with both in
    // place.
    Units::init();
    deviceProfile.setDeviceCode(deviceCode);
    build();
}

DynoTestFixture::~DynoTestFixture()
{
    // The widgets go first, so none of them is left when the former editor factories return.
    tearDown();
    if (m_fakeEditors) {
        DynoSettingEditorFactory::pointVectorFactory().set(m_oldPointVector);
        DynoSettingEditorFactory::lossModelFactory().set(m_oldLossModel);
        DynoSettingEditorFactory::argumentFactory().set(m_oldArgument);
    }
}

void DynoTestFixture::useFakeEditors()
{
    // set() returns the factory it replaces, which is kept for the destructor.
    auto pointVector = DynoSettingEditorFactory::pointVectorFactory().set(
        [](QWidget* parent, const QString&, const QString&) -> AbstractPointVectorEditor* {
            return new FakePointVectorEditor(parent);
        });
    auto lossModel = DynoSettingEditorFactory::lossModelFactory().set(
        [](QWidget* parent) -> AbstractLossModelEditor* { return new FakeLossModelEditor(parent); });
    auto argument = DynoSettingEditorFactory::argumentFactory().set(
        [](QWidget* parent) -> AbstractArgumentWidget* { return new FakeArgumentWidget(parent); });
    // On a second call the replaced factories are already the fakes, so only the first call may
    // save them.
    if (!m_fakeEditors) {
        m_oldPointVector = pointVector;
        m_oldLossModel = lossModel;
        m_oldArgument = argument;
        m_fakeEditors = true;
    }
}

MySettings& DynoTestFixture::store()
{
    return MySettings::instance();
}

void DynoTestFixture::build()
{
    // Creates the store before the registry that reads from it.
    MySettings::instance();
    m_tabs = new ACMTabWidget;
    m_registry = m_makeRegistry ? m_makeRegistry(m_tabs) : new DynoSettings(m_tabs);
}

void DynoTestFixture::tearDown()
{
    // The store is destroyed last, so it is still there while the registry is being deleted.
    delete m_tabs; // the registry is its child
    m_tabs = nullptr;
    m_registry = nullptr;
    MySettings::destroyInstance();
}

void DynoTestFixture::restart()
{
    tearDown();
    build();
}

QString DynoTestFixture::settingsFilePath() const
{
    return MySettings::instance().settingsFilePath();
}

QVariant DynoTestFixture::storedValue(const QString& key)
{
    // A separate QSettings reads the file, so pending changes must be on disk first.
    MySettings::instance().sync();
    QSettings file(settingsFilePath(), QSettings::IniFormat);
    return file.value(QStringLiteral("UserSetting/") + key);
}

void DynoTestFixture::storeValue(const QString& key, const QVariant& value)
{
    MySettings::instance().setValue(QStringLiteral("UserSetting/") + key, value);
    MySettings::instance().sync();
}

void DynoTestFixture::setOptionList(DynoSettingId id, const QStringList& options)
{
    DynoSettingsTestAccess::optionLists(*m_registry)[id] = options;
}

void DynoTestFixture::setOptionFilter(DynoSettingId id, const QList<int>& visible)
{
    DynoSettingsTestAccess::optionFilter(*m_registry)[id] = visible;
}

FakePointVectorEditor::FakePointVectorEditor(QWidget* parent)
    : AbstractPointVectorEditor(parent)
{
    axes[0] = new FakePointVectorAxis(this);
    axes[1] = new FakePointVectorAxis(this);
}

void FakePointVectorEditor::slot_setVector(const QList<QPointF>& list)
{
    // An unchanged list sends no signal, which keeps two connected editors from calling each other
    // endlessly.
    if (list == points)
        return;
    points = list;
    emit signal_vectorChanged(points);
}

void FakeLossModelEditor::setLossModel(const QList<double>& list)
{
    coefficients = list;
    emit signal_lossModelChanged(coefficients);
}
