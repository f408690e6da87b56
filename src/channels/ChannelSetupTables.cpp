/*
 * Chooses a table's default document: an existing given path wins, otherwise a bundled resource
 * addressed by file name.
 */
#include "channels/ChannelSetupTables.h"

#include <QFileInfo>

namespace ChannelSetupTables {

QString builtInDefault(const QString& givenDefault, const QString& fileName)
{
    if (!givenDefault.isEmpty() && QFileInfo::exists(givenDefault))
        return givenDefault;
    return QStringLiteral(":/resources/channels/") + fileName;
}

} // namespace ChannelSetupTables
