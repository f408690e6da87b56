/*
 * Registers creators with the dyno side's factories, so that code there can make operands, their
 * widgets and point vector editors through abstract types without knowing the concrete classes.
 */
#include "functions/FunctionsModule.h"

#include "dyno/editors/DynoSettingEditorFactory.h"
#include "functions/Argument.h"
#include "functions/ArgumentWidget.h"
#include "functions/PointVectorEditor.h"

namespace FunctionsModule {

void install()
{
    AbstractArgument::factory().set([](QObject* parent) -> AbstractArgument* { return new Argument(parent); });
    DynoSettingEditorFactory::argumentFactory().set(
        [](QWidget* parent) -> AbstractArgumentWidget* { return new ArgumentWidget(parent); });
    // Passes the two names on as well, since this editor's constructor takes them.
    DynoSettingEditorFactory::pointVectorFactory().set(
        [](QWidget* parent, const QString& xName, const QString& yName) -> AbstractPointVectorEditor* {
            return new PointVectorEditor(parent, xName, yName);
        });
}

} // namespace FunctionsModule
