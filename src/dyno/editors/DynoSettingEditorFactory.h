#pragma once
// Creates the editors of the setting kinds that later subsystems own (characteristic,
// loss model, operand). Until those register their editors, simple built-in ones stand in.

#include <QString>
#include <functional>

class QWidget;
class AbstractPointVectorEditor;
class AbstractLossModelEditor;
class AbstractArgumentWidget;

class DynoSettingEditorFactory
{
public:
    using PointVectorFactory
        = std::function<AbstractPointVectorEditor*(QWidget* parent, const QString& xName, const QString& yName)>;
    using LossModelFactory = std::function<AbstractLossModelEditor*(QWidget* parent)>;
    using ArgumentFactory = std::function<AbstractArgumentWidget*(QWidget* parent)>;

    static AbstractPointVectorEditor* createPointVectorEditor(QWidget* parent, const QString& xName,
                                                              const QString& yName);
    static AbstractLossModelEditor* createLossModelEditor(QWidget* parent);
    static AbstractArgumentWidget* createArgumentWidget(QWidget* parent);

    // Each returns the previous factory; an empty one restores the built-in editor.
    static PointVectorFactory setPointVectorFactory(PointVectorFactory factory);
    static LossModelFactory setLossModelFactory(LossModelFactory factory);
    static ArgumentFactory setArgumentFactory(ArgumentFactory factory);
};
