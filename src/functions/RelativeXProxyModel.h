#pragma once
// Identity proxy over a PointVectorModel that, once switched to relative mode,
// shows and takes the x row as the step from the previous point ("+10"). An
// entered step moves the edited point and every later one by the same amount.

#include <QIdentityProxyModel>

class PointVectorModel;

class RelativeXProxyModel : public QIdentityProxyModel
{
    Q_OBJECT
public:
    explicit RelativeXProxyModel(QObject* parent);

    // There is no way back to absolute x.
    void setRelativeMode() { relativeMode = true; }
    bool isRelativeMode() const { return relativeMode; }

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

private:
    PointVectorModel* pointModel() const;
    bool isRelativeX(const QModelIndex& index) const;

    bool relativeMode = false;
};
