/*
 * Chooses and builds the editors for three kinds of setting, each by the same steps. A create call
 * reads the hook of its kind, asks the installed factory first, and builds the Basic widget if the
 * hook is unset or the factory returns null. The hooks are shared by the whole process and handed
 * out by reference, so a factory installed through an accessor serves the create calls made after
 * it, while editors built earlier stay as they are.
 */
#include "dyno/editors/DynoSettingEditorFactory.h"

#include "dyno/editors/BasicArgumentWidget.h"
#include "dyno/editors/BasicLossModelEditor.h"
#include "dyno/editors/BasicPointVectorEditor.h"

#include <QDebug>

// A registered factory that returns nothing falls back to the built-in editor, so
// callers always get an editor.

AbstractPointVectorEditor* DynoSettingEditorFactory::createPointVectorEditor(QWidget* parent, const QString& xName,
                                                                             const QString& yName)
{
    if (const PointVectorHook& factory = pointVectorFactory(); factory.isSet()) {
        if (AbstractPointVectorEditor* editor = factory(parent, xName, yName))
            return editor;
        // A null result is logged but is no error for the caller: control leaves the block and
        // reaches the built-in editor.
        qDebug() << Q_FUNC_INFO << "registered factory gave no editor; using the built-in one";
    }
    return new BasicPointVectorEditor(parent, xName, yName);
}

AbstractLossModelEditor* DynoSettingEditorFactory::createLossModelEditor(QWidget* parent)
{
    if (const LossModelHook& factory = lossModelFactory(); factory.isSet()) {
        if (AbstractLossModelEditor* editor = factory(parent))
            return editor;
        qDebug() << Q_FUNC_INFO << "registered factory gave no editor; using the built-in one";
    }
    return new BasicLossModelEditor(parent);
}

AbstractArgumentWidget* DynoSettingEditorFactory::createArgumentWidget(QWidget* parent)
{
    if (const ArgumentHook& factory = argumentFactory(); factory.isSet()) {
        if (AbstractArgumentWidget* editor = factory(parent))
            return editor;
        qDebug() << Q_FUNC_INFO << "registered factory gave no editor; using the built-in one";
    }
    return new BasicArgumentWidget(parent);
}

DynoSettingEditorFactory::PointVectorHook& DynoSettingEditorFactory::pointVectorFactory()
{
    // Constructed on the first call, so a factory can be installed even from another source file's
    // static initialisation.
    static PointVectorHook hook;
    return hook;
}

DynoSettingEditorFactory::LossModelHook& DynoSettingEditorFactory::lossModelFactory()
{
    static LossModelHook hook;
    return hook;
}

DynoSettingEditorFactory::ArgumentHook& DynoSettingEditorFactory::argumentFactory()
{
    static ArgumentHook hook;
    return hook;
}
