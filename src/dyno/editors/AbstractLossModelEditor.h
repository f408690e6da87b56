#pragma once
// Editor of the five loss-model coefficients c0..c4. The engineering-tools code
// registers the full editor through DynoSettingEditorFactory.

#include <QList>
#include <QString>
#include <QWidget>

class AbstractLossModelEditor : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QList<double> lossModel READ getLossModel WRITE setLossModel NOTIFY signal_lossModelChanged USER true)
public:
    explicit AbstractLossModelEditor(QWidget* parent = nullptr)
        : QWidget(parent)
    { }

    virtual QList<double> getLossModel() const = 0;
    // Stores the coefficients and emits signal_lossModelChanged. The tools' editor keeps
    // the list as given (an empty one stays empty); the built-in one pads it to five.
    virtual void setLossModel(const QList<double>& coefficients) = 0;
    // The loss reads as a fourth-degree polynomial of this argument.
    virtual void setArgumentName(const QString& name) = 0;

signals:
    void signal_lossModelChanged(QList<double> coefficients);
};
