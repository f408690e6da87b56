#include "dyno/editors/DynoSettingEditorFactory.h"

#include "dyno/editors/BasicArgumentWidget.h"
#include "dyno/editors/BasicLossModelEditor.h"
#include "dyno/editors/BasicPointVectorEditor.h"

#include <QDebug>
#include <utility>

namespace {

DynoSettingEditorFactory::PointVectorFactory& pointVectorFactory()
{
    static DynoSettingEditorFactory::PointVectorFactory factory;
    return factory;
}

DynoSettingEditorFactory::LossModelFactory& lossModelFactory()
{
    static DynoSettingEditorFactory::LossModelFactory factory;
    return factory;
}

DynoSettingEditorFactory::ArgumentFactory& argumentFactory()
{
    static DynoSettingEditorFactory::ArgumentFactory factory;
    return factory;
}

} // namespace

// A registered factory that returns nothing falls back to the built-in editor, so
// callers always get an editor.

AbstractPointVectorEditor* DynoSettingEditorFactory::createPointVectorEditor(QWidget* parent, const QString& xName,
                                                                             const QString& yName)
{
    if (const PointVectorFactory& factory = pointVectorFactory()) {
        if (AbstractPointVectorEditor* editor = factory(parent, xName, yName))
            return editor;
        qDebug() << Q_FUNC_INFO << "registered factory gave no editor; using the built-in one";
    }
    return new BasicPointVectorEditor(parent, xName, yName);
}

AbstractLossModelEditor* DynoSettingEditorFactory::createLossModelEditor(QWidget* parent)
{
    if (const LossModelFactory& factory = lossModelFactory()) {
        if (AbstractLossModelEditor* editor = factory(parent))
            return editor;
        qDebug() << Q_FUNC_INFO << "registered factory gave no editor; using the built-in one";
    }
    return new BasicLossModelEditor(parent);
}

AbstractArgumentWidget* DynoSettingEditorFactory::createArgumentWidget(QWidget* parent)
{
    if (const ArgumentFactory& factory = argumentFactory()) {
        if (AbstractArgumentWidget* editor = factory(parent))
            return editor;
        qDebug() << Q_FUNC_INFO << "registered factory gave no editor; using the built-in one";
    }
    return new BasicArgumentWidget(parent);
}

DynoSettingEditorFactory::PointVectorFactory DynoSettingEditorFactory::setPointVectorFactory(PointVectorFactory factory)
{
    return std::exchange(pointVectorFactory(), std::move(factory));
}

DynoSettingEditorFactory::LossModelFactory DynoSettingEditorFactory::setLossModelFactory(LossModelFactory factory)
{
    return std::exchange(lossModelFactory(), std::move(factory));
}

DynoSettingEditorFactory::ArgumentFactory DynoSettingEditorFactory::setArgumentFactory(ArgumentFactory factory)
{
    return std::exchange(argumentFactory(), std::move(factory));
}
