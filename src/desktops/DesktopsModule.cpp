/*
 * Registers a factory that makes the manager a child of the tab and loads its desktops.
 */
#include "desktops/DesktopsModule.h"

#include "analysis/AnalyzeWidget.h"
#include "desktops/MdiManager.h"

void DesktopsModule::install()
{
    AnalyzeWidget::desktopManagerFactory().set([](AnalyzeWidget* tab) -> QWidget* {
        auto* manager = new MdiManager(tab, 1);
        manager->loadDesktops();
        return manager;
    });
}
