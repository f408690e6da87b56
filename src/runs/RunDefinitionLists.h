#pragma once
// Where the definition tables of later subsystems plug in the loaders of a run's
// own copies of their lists. A run reads the "/files" texts in load order and
// hands each to the loader registered under its element name; the loader builds
// the list with its analysis flag set, fills it from the text without undo and
// returns it (the run takes ownership), or returns null when the text cannot be
// loaded. The run keeps every raw text either way.

#include "lib/Hook.h"

#include <QObject>
#include <QString>
#include <QStringList>

class RunData;

class RunDefinitionLists
{
public:
    // "canParserSetup", "functionsSetup", "inputChannelsSetup",
    // "serialInputDevicesSetup", "modbusSetup", "udsChannelSetup".
    static const QStringList& elementNames();

    using LoaderHook = Hook<QObject*(const QString& xmlText, RunData* run)>;
    using Loader = LoaderHook::Function;
    // The loader installed under an element name; empty until one is. GUI thread only.
    static LoaderHook& loader(const QString& elementName);
};
