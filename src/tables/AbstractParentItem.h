#pragma once
// Base of a definition that owns channels (a device), with its edit lock.

#include <QObject>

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
    bool _locked = false;
};
