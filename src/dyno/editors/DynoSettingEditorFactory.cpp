// Placeholder until this area is built.
#include "dyno/editors/DynoSettingEditorFactory.h"
#include "dyno/editors/AbstractArgumentWidget.h"
#include "dyno/editors/AbstractLossModelEditor.h"
#include "dyno/editors/AbstractPointVectorEditor.h"

AbstractPointVectorEditor* DynoSettingEditorFactory::createPointVectorEditor(QWidget*, const QString&, const QString&)
{
    return nullptr;
}
AbstractLossModelEditor* DynoSettingEditorFactory::createLossModelEditor(QWidget*) { return nullptr; }
AbstractArgumentWidget* DynoSettingEditorFactory::createArgumentWidget(QWidget*) { return nullptr; }
DynoSettingEditorFactory::PointVectorFactory DynoSettingEditorFactory::setPointVectorFactory(PointVectorFactory) { return {}; }
DynoSettingEditorFactory::LossModelFactory DynoSettingEditorFactory::setLossModelFactory(LossModelFactory) { return {}; }
DynoSettingEditorFactory::ArgumentFactory DynoSettingEditorFactory::setArgumentFactory(ArgumentFactory) { return {}; }
void AbstractPointVectorEditor::synchronizeWith(AbstractPointVectorEditor*, AbstractPointVectorEditor*) {}
