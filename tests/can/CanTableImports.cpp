#include "CanTableImports.h"

#include "app/paths/PathSaver.h"
#include "can/CanInputsModel.h"

#include <QDialog>
#include <QFile>
#include <QFileDialog>

namespace {

bool runWithFile(CanInputsModel& model, void (CanInputsModel::*action)(), const QString& path, const QByteArray& text)
{
    QFile file(path);
    // A short write fails like a refused open, and both return before the dialog runner is
    // touched.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        return false;
    // Closing flushes the text, so the action reads the whole file.
    file.close();
    const PathSaver::FileDialogRunner previous = PathSaver::setFileDialogRunner([&path](QFileDialog& dialog) {
        dialog.selectFile(path);
        return int(QDialog::Accepted);
    });
    (model.*action)();
    // The lambda holds path by reference, so it must not stay installed after this call.
    PathSaver::setFileDialogRunner(previous);
    return true;
}

} // namespace

namespace CanTableImports {

bool importDbc(CanInputsModel& model, const QString& path, const QByteArray& text)
{
    return runWithFile(model, &CanInputsModel::action_importDBC, path, text);
}

bool importCanx(CanInputsModel& model, const QString& path, const QByteArray& text)
{
    return runWithFile(model, &CanInputsModel::action_importCanx, path, text);
}

bool simulateTrace(CanInputsModel& model, const QString& path, const QByteArray& text)
{
    return runWithFile(model, &CanInputsModel::action_simulateTrace, path, text);
}

} // namespace CanTableImports
