/*
 * Lets the user edit a list of bins, through the registered editor if one is set and otherwise
 * through a text box. The fallback turns the list into lines and parseBins() turns them back,
 * replacing the caller's list only once every line has passed. A refused text goes back into the
 * box, so the loop ends on acceptance or cancel.
 */
#include "widgets/numbers/BinsEditorHook.h"

#include "lib/Tools.h"

#include <QCoreApplication>
#include <QInputDialog>

#include <cmath>
#include <limits>

namespace BinsEditorHook {

namespace {
QString tr(const char* text)
{
    return QCoreApplication::translate("BinsEditorHook", text);
}
} // namespace

EditorHook& editor()
{
    // Built on first use, so it is ready even for code that registers during static
    // initialisation.
    static EditorHook hook;
    return hook;
}

bool edit(QList<double>& bins, QWidget* parent)
{
    if (editor().isSet())
        return editor()(bins, parent);
    return editWithFallback(bins, parent);
}

QString parseBins(const QString& text, QList<double>& values)
{
    QList<double> parsed;
    // Empty lines drop out here, including the one after the final newline, so an empty text
    // passes as an empty list.
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        bool ok = false;
        const double v = line.toDouble(&ok);
        if (!ok)
            return tr("Error converting line to number");
        if (!std::isfinite(v))
            return tr("Only finite numbers can be used");
        parsed.append(v);
    }
    double previous = -std::numeric_limits<double>::infinity();
    for (double v : parsed) {
        // Equal neighbours fail too: 1, 2, 2 stops at the second 2. Starting from minus infinity
        // lets any finite first value pass.
        if (!(v > previous))
            return tr("Bins must be monotonically rising");
        previous = v;
    }
    values = parsed;
    return {};
}

bool editWithFallback(QList<double>& bins, QWidget* parent)
{
    QString text;
    for (double v : bins)
        text += QString::number(v, 'g', 6) + QLatin1Char('\n');
    for (;;) {
        bool ok = false;
        text = QInputDialog::getMultiLineText(parent, tr("Bins Editor"), tr("Bins, one per line"), text, &ok);
        if (!ok)
            return false;
        const QString error = parseBins(text, bins);
        if (error.isEmpty())
            return true;
        showError(error, parent);
    }
}

} // namespace BinsEditorHook
