#pragma once
// Where the definition tables of later subsystems plug in the loaders of a run's
// own copies of their lists. A run reads the "/files" texts in load order and
// hands each to the loader registered under its element name; the loader builds
// the list with its analysis flag set, fills it from the text without undo and
// returns it (the run takes ownership), or returns null when the text cannot be
// loaded. The run keeps every raw text either way.

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class RunData;

class RunDefinitionLists
{
public:
    // "canParserSetup", "functionsSetup", "inputChannelsSetup",
    // "serialInputDevicesSetup", "modbusSetup", "udsChannelSetup".
    static const QStringList& elementNames();

    using Loader = std::function<QObject*(const QString& xmlText, RunData* run)>;
    // Returns the previous loader; an empty function removes it. GUI thread only.
    static Loader setLoader(const QString& elementName, Loader loader);
    // Empty when none is registered.
    static Loader loader(const QString& elementName);
};
