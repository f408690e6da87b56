#include "runs/RunDefinitionLists.h"

#include <map>

const QStringList& RunDefinitionLists::elementNames()
{
    static const QStringList names = {
        QStringLiteral("canParserSetup"),     QStringLiteral("functionsSetup"),
        QStringLiteral("inputChannelsSetup"), QStringLiteral("serialInputDevicesSetup"),
        QStringLiteral("modbusSetup"),        QStringLiteral("udsChannelSetup"),
    };
    return names;
}

RunDefinitionLists::LoaderHook& RunDefinitionLists::loader(const QString& elementName)
{
    // Nodes of a std::map stay put, so the references handed out stay valid.
    static std::map<QString, LoaderHook> loaders;
    return loaders[elementName];
}
