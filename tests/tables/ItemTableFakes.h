/*
 * Supplies a channel, a device, an editor dialog and two tables built on the real table templates,
 * so that a test can drive the templates with no user at the screen. The templates work on the
 * items, and the items note in public flags and counters what was done to them. Both item kinds
 * answer editorDialog() with a FakeEditorDialog, whose exec() reads and updates the global
 * fakeEditorScript. That script and the two life counters are shared by the whole test program and
 * are not reset here, so a test should set its own script and compare counts with a baseline.
 */
#pragma once
// Small channel kind and device for the table template tests. They count
// their lives and the table's calls; the editor dialog answers without
// showing, with what the test put into FakeEditorScript.

#include "channels/AbstractChannelArgument.h"
#include "channels/ChannelSetup.h"
#include "channels/RunChannel.h"
#include "lib/Tools.h"
#include "tables/AbstractChannelTableModelTemplate.h"
#include "tables/AbstractParameterEditorDialog.h"
#include "tables/AbstractParentItem.h"
#include "tables/AbstractParentTableModelTemplate.h"

#include <QDialog>
#include <QDomElement>
#include <QStringList>
#include <functional>

struct FakeEditorScript_t
{
    // False makes editorDialog() of both item kinds return nullptr, which plays an item without an
    // editor.
    bool hasDialog = true;
    // exec() returns this unchanged. With a value other than Accepted, edit is not run and the
    // object stays as it was.
    int result = QDialog::Accepted;
    std::function<void(QObject* edited)> edit; // applied to the edited object on Accepted
    QStringList lastUsedNames;
    // Counts exec() calls, not dialogs created, and rises for a rejected dialog too.
    int shown = 0;
};
// Being inline, this is one object even when several source files include the header.
inline FakeEditorScript_t fakeEditorScript;

struct FakeLives_t
{
    int created = 0;
    int destroyed = 0;
    // With 3 created and 1 destroyed this gives 2. A return to an earlier level shows that as many
    // items were destroyed as were made in between.
    int alive() const { return created - destroyed; }
};
inline FakeLives_t fakeChannelLives;
inline FakeLives_t fakeDeviceLives;

class FakeEditorDialog : public AbstractParameterEditorDialog
{
public:
    explicit FakeEditorDialog(QObject* edited)
        : edited(edited)
    { }
    // Starts no event loop: the edit has already been applied when exec() returns. The function is
    // tested first because calling an empty std::function throws.
    int exec() override
    {
        ++fakeEditorScript.shown;
        fakeEditorScript.lastUsedNames = usedNames;
        if (fakeEditorScript.result == QDialog::Accepted && fakeEditorScript.edit)
            fakeEditorScript.edit(edited);
        return fakeEditorScript.result;
    }
    QObject* edited;
};

// A function operand bound to a channel.
class FakeChannelArgument : public AbstractChannelArgument
{
public:
    bool isNull() const override { return !channel; }
    double getValue() const override { return 0.0; }
    void writeDomElement(QDomElement&) const override { }
    void parseDomElement(const QDomElement&) override { }
    void clearChannel() override { channel = nullptr; }
    void setChannel(RunChannel* bound) override { channel = bound; }
    // Only pointed at, not owned. isNull() depends on this pointer alone.
    RunChannel* channel = nullptr;
};

class FakeTableChannel : public RunChannel
{
public:
    FakeTableChannel()
        : RunChannel(0, QString(), 0, QString(), QuantityUnitless)
    {
        ++fakeChannelLives.created;
    }
    // Delegating to the default constructor counts the copy as created. Without that, its
    // destructor would still count and alive() would end up one too low.
    FakeTableChannel(const FakeTableChannel& other)
        : FakeTableChannel()
    {
        copy(other);
    }
    ~FakeTableChannel() override { ++fakeChannelLives.destroyed; }

    QString name() const override { return channelName; }
    // The key is derived from the name, so "a" gives "F_a", and a rename changes both.
    void setName(const QString& name) override
    {
        channelName = name;
        if (setup)
            setup->key = QStringLiteral("F_") + name;
    }
    // Goes through setName() so that the key is rebuilt to match the name. The call counters and
    // parsedInAnalysis are not taken over; they describe what happened to this object.
    void copy(const FakeTableChannel& other)
    {
        setName(other.channelName);
        value = other.value;
        manufacturerLock = other.manufacturerLock;
        setup->unitType = other.setup->unitType;
        setup->hide = other.setup->hide;
    }
    void parseDomElement(const QDomElement& element, bool analysisMode) override
    {
        parsedInAnalysis = analysisMode;
        // A missing or non-numeric attribute gives 0, since toInt() returns 0 on failure.
        value = element.attribute(QStringLiteral("value")).toInt();
    }
    void writeDomElement(QDomElement& element) const override
    {
        element.setAttribute(QStringLiteral("name"), channelName);
        element.setAttribute(QStringLiteral("value"), value);
    }
    void addedToTable() override { ++addedCalls; }
    void removedFromTable() override { ++removedCalls; }
    QDialog* editorDialog() override { return fakeEditorScript.hasDialog ? new FakeEditorDialog(this) : nullptr; }

    QString channelName;
    int value = 0;
    bool parsedInAnalysis = false;
    int addedCalls = 0;
    int removedCalls = 0;
};

class FakeChannelTable : public AbstractChannelTableModelTemplate<FakeTableChannel>
{
public:
    explicit FakeChannelTable(bool analyze)
        : AbstractChannelTableModelTemplate(analyze, QStringLiteral("fakeChannels.xml"), QStringLiteral("fakeChannels"),
                                            QStringLiteral("fakeChannel"))
    { }
    int columnCount(const QModelIndex& = QModelIndex()) const override { return 2; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // The table may have no current list, so the pointer is tested before the row is compared
        // with the size.
        if (!index.isValid() || !currentItems || index.row() >= currentItems->size())
            return {};
        const FakeTableChannel* channel = currentItems->at(index.row());
        if (role == Qt::DisplayRole)
            return index.column() == 0 ? QVariant(channel->name()) : QVariant(channel->value);
        if (role == Qt::UserRole)
            return channel->value;
        return {};
    }
    void beginItemsChange() override { ++changeDepth; }
    void endItemsChange() override { --changeDepth; }
    // Back at 0 once each begin has had its end; another value after an operation shows unbalanced
    // calls.
    int changeDepth = 0;
};

class FakeTableDevice : public AbstractParentItem
{
public:
    FakeTableDevice() { ++fakeDeviceLives.created; }
    // Settings only, no channels.
    FakeTableDevice(const FakeTableDevice& other)
        : FakeTableDevice()
    {
        copySettings(other);
    }
    ~FakeTableDevice() override { ++fakeDeviceLives.destroyed; }

    // Channels, counters and service state stay untouched, so copying settings onto a device in
    // service does not stop it.
    void copySettings(const FakeTableDevice& other)
    {
        name = other.name;
        port = other.port;
        baud = other.baud;
        _locked = other._locked;
    }
    void parseDomElement(const QDomElement& element, const QStringList& namesInUse, bool analysisMode)
    {
        parsedInAnalysis = analysisMode;
        name = element.attribute(QStringLiteral("name"));
        port = element.attribute(QStringLiteral("port"));
        baud = element.attribute(QStringLiteral("baud")).toInt();
        // A local copy that grows with each channel, so two children of the same name inside one
        // device are told apart as well. The caller's list does not change.
        QStringList names = namesInUse;
        for (QDomElement e = element.firstChildElement(QStringLiteral("channel")); !e.isNull();
             e = e.nextSiblingElement(QStringLiteral("channel"))) {
            const QString unique = makeUniqueName(names, e.attribute(QStringLiteral("name")));
            names.append(unique);
            channels.append(unique);
        }
    }
    void writeDomElement(QDomElement& element) const
    {
        element.setAttribute(QStringLiteral("name"), name);
        element.setAttribute(QStringLiteral("port"), port);
        element.setAttribute(QStringLiteral("baud"), baud);
        for (const QString& channel : channels) {
            QDomElement e = element.ownerDocument().createElement(QStringLiteral("channel"));
            e.setAttribute(QStringLiteral("name"), channel);
            element.appendChild(e);
        }
    }
    // Unlike parsing, this extends the caller's list, so the next device activated with it avoids
    // these names. The device's own names must not be in the list beforehand, or they would count
    // as taken.
    void activate(QStringList& namesInUse)
    {
        ++activateCalls;
        inService = true;
        for (QString& channel : channels) {
            channel = makeUniqueName(namesInUse, channel);
            namesInUse.append(channel);
        }
    }
    void deactivate()
    {
        ++deactivateCalls;
        inService = false;
        polling = false;
    }
    QString connectionDescription() const { return name + QStringLiteral(": ") + port; }
    AbstractParameterEditorDialog* editorDialog() override
    {
        return fakeEditorScript.hasDialog ? new FakeEditorDialog(this) : nullptr;
    }
    bool confirmRemoval() override { return refuseRemoval; }

    QString name;
    QString port;
    int baud = 0;
    QStringList channels;
    // Starts true, so initialiseItem() leaves polling off until this has been cleared.
    bool updatingSettings = true;
    bool refuseRemoval = false;
    bool parsedInAnalysis = false;
    bool inService = false;
    bool polling = false;
    int activateCalls = 0;
    int deactivateCalls = 0;
    int initCalls = 0;
    QString initialisedPort; // the port the last initialisation opened
};

class FakeDeviceTable : public AbstractParentTableModelTemplate<FakeTableDevice>
{
public:
    explicit FakeDeviceTable(bool analyze)
        : AbstractParentTableModelTemplate(analyze, QStringLiteral("fakeDevices.xml"), QStringLiteral("fakeDevices"),
                                           QStringLiteral("device"))
    { }
    int columnCount(const QModelIndex& = QModelIndex()) const override { return 2; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid() || index.row() >= items.size())
            return {};
        return index.column() == 0 ? QVariant(items.at(index.row())->name) : QVariant(items.at(index.row())->port);
    }
    QStringList childChannelNames() override
    {
        QStringList names;
        for (FakeTableDevice* device : std::as_const(items))
            names += device->channels;
        return names;
    }
    // Reads the flags at the moment of the call: with inService and updatingSettings both true,
    // polling becomes false, and clearing updatingSettings later changes nothing until the device
    // is initialised again.
    void initialiseItem(FakeTableDevice* device) override
    {
        ++device->initCalls;
        // A device whose hold flag is still set would start half-configured.
        device->polling = device->inService && !device->updatingSettings;
        device->initialisedPort = device->port;
    }
    // Normally records the question and gives the scripted answer. With realQuestion set, the
    // template's own version decides and askedAbout keeps its old content.
    bool confirmImportedDevices(const QList<FakeTableDevice*>& devices) override
    {
        if (realQuestion)
            return AbstractParentTableModelTemplate::confirmImportedDevices(devices);
        askedAbout.clear();
        for (FakeTableDevice* device : devices)
            askedAbout.append(device->connectionDescription());
        return answerImport;
    }
    // Holds the last question only; a device named "d" on port "p" appears as "d: p".
    QStringList askedAbout;
    bool answerImport = true;
    bool realQuestion = false;
};
