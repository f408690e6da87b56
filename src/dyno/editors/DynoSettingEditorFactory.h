#pragma once
// Creates the editors of the setting kinds that later subsystems own (characteristic,
// loss model, operand). Until those install their factories, simple built-in ones stand in.

#include "lib/Hook.h"

#include <QString>

class QWidget;
class AbstractPointVectorEditor;
class AbstractLossModelEditor;
class AbstractArgumentWidget;

class DynoSettingEditorFactory
{
public:
    using PointVectorHook
        = Hook<AbstractPointVectorEditor*(QWidget* parent, const QString& xName, const QString& yName)>;
    using LossModelHook = Hook<AbstractLossModelEditor*(QWidget* parent)>;
    using ArgumentHook = Hook<AbstractArgumentWidget*(QWidget* parent)>;
    using PointVectorFactory = PointVectorHook::Function;
    using LossModelFactory = LossModelHook::Function;
    using ArgumentFactory = ArgumentHook::Function;

    // Always an editor: the installed factory's, or the built-in one when none is
    // installed or it gives none.
    static AbstractPointVectorEditor* createPointVectorEditor(QWidget* parent, const QString& xName,
                                                              const QString& yName);
    static AbstractLossModelEditor* createLossModelEditor(QWidget* parent);
    static AbstractArgumentWidget* createArgumentWidget(QWidget* parent);

    // The factories of later subsystems; empty means the built-in editor.
    static PointVectorHook& pointVectorFactory();
    static LossModelHook& lossModelFactory();
    static ArgumentHook& argumentFactory();
};
