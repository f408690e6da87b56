#include "runs/RunDefinitionLists.h"

#include <QMap>

namespace {

QMap<QString, RunDefinitionLists::Loader>& loaders()
{
    static QMap<QString, RunDefinitionLists::Loader> map;
    return map;
}

} // namespace

const QStringList& RunDefinitionLists::elementNames()
{
    static const QStringList names = {
        QStringLiteral("canParserSetup"),     QStringLiteral("functionsSetup"),
        QStringLiteral("inputChannelsSetup"), QStringLiteral("serialInputDevicesSetup"),
        QStringLiteral("modbusSetup"),        QStringLiteral("udsChannelSetup"),
    };
    return names;
}

RunDefinitionLists::Loader RunDefinitionLists::setLoader(const QString& elementName, Loader loader)
{
    Loader previous = loaders().value(elementName);
    if (loader)
        loaders().insert(elementName, std::move(loader));
    else
        loaders().remove(elementName);
    return previous;
}

RunDefinitionLists::Loader RunDefinitionLists::loader(const QString& elementName)
{
    return loaders().value(elementName);
}
