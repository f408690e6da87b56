#include "channels/ChannelSetupTables.h"

#include "app/MySettings.h"
#include "channels/ChannelSetupDescriptor.h"
#include "channels/ChannelSetupModel.h"

#include <QFileInfo>

ChannelSetupModel* const liveSetupModel = new ChannelSetupModel(ChannelSetupModel::Live);
ChannelSetupModel* const analyzeSetupModel = new ChannelSetupModel(ChannelSetupModel::Analyze);

namespace ChannelSetupTables {

QString builtInDefault(const QString& givenDefault, const QString& fileName)
{
    if (!givenDefault.isEmpty() && QFileInfo::exists(givenDefault))
        return givenDefault;
    return QStringLiteral(":/resources/channels/") + fileName;
}

void installSettingsHooks()
{
    MySettings::ChannelSetupHooks hooks;
    hooks.initDescriptor = [] { ChannelSetupDescriptor::init(); };
    hooks.loadLive = [](const QString& path, const QString& defaultPath) {
        liveSetupModel->loadFromFile(path, builtInDefault(defaultPath, QStringLiteral("runVariables.xml")));
    };
    hooks.loadAnalyze = [](const QString& path, const QString& defaultPath) {
        analyzeSetupModel->loadFromFile(path, builtInDefault(defaultPath, QStringLiteral("analyzeVariables.xml")));
    };
    MySettings::setChannelSetupHooks(hooks);
}

} // namespace ChannelSetupTables

namespace {
const bool hooksInstalled = (ChannelSetupTables::installSettingsHooks(), true);
}
