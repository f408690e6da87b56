#pragma once
// Base of a definition that owns channels (a device), with its edit lock.

#include "lib/Tools.h"
#include "lib/UniqueNameSet.h"

#include <QList>
#include <QObject>
#include <QStringList>

class AbstractParameterEditorDialog;

class AbstractParentItem : public QObject
{
    Q_OBJECT
public:
    explicit AbstractParentItem(QObject* parent = nullptr);

    // The item's editor dialog, or none.
    virtual AbstractParameterEditorDialog* editorDialog() = 0;
    // True when the item must not be removed.
    virtual bool confirmRemoval() = 0;

    // True while the access control is locked and the item is marked locked;
    // with showMessage the user is told "This item is locked" first.
    bool isLocked(bool showMessage) const;
    void setLocked(bool locked) { _locked = locked; }

signals:
    void signal_setupChanged();

protected:
    // A device's channels refuse its removal when one of them does.
    template<class C> static bool channelRefusesRemoval(const QList<C*>& channels)
    {
        for (C* channel : channels)
            if (channel->confirmRemoval())
                return true;
        return false;
    }
    // Into service: names unique against the table's (noted in namesInUse), operands bound again.
    template<class C> static void channelsIntoService(const QList<C*>& channels, QStringList& namesInUse)
    {
        UniqueNameSet taken(namesInUse);
        for (C* channel : channels) {
            const QString unique = taken.take(channel->name());
            channel->setName(unique);
            namesInUse.append(unique);
            channel->restoreArguments();
        }
    }
    // Out of service: the operands that use the channels let go of them.
    template<class C> static void channelsOutOfService(const QList<C*>& channels)
    {
        for (C* channel : channels)
            channel->clearArguments();
    }

    bool _locked = false;
};
