#include "reports/ReportsModule.h"

#include "analysis/AnalysisToolHooks.h"
#include "app/MySettings.h"
#include "reports/OnlineServices.h"
#include "reports/ReportEditor.h"

void ReportsModule::install()
{
    // The report editor's print preview starts from, and remembers, the last print.
    ReportEditor::loadPrinterSettings().set(
        [](QPrinter* printer) { MySettings::instance().loadPrinterSettings(printer); });
    ReportEditor::savePrinterSettings().set(
        [](QPrinter* printer) { MySettings::instance().savePrinterSettings(printer); });
    // The loaded-runs menu mails run files through the e-mail page of SETTINGS, once it is built.
    AnalysisToolHooks::isMailConfigured().set([] {
        const OnlineServices* mail = OnlineServices::instance();
        return mail && mail->isMailConfigured();
    });
    AnalysisToolHooks::sendFileByEmail().set(
        [](const QString& recipients, const QString& filePath, const QString& body) {
            if (OnlineServices* mail = OnlineServices::instance())
                mail->sendFileByEmail(recipients, filePath, body);
        });
}
