// Copying the dyno settings stored in a run file back into the configuration.
#include "dyno/DynoSettings.h"
#include "dyno/LockedEditor.h"

#include "app/access/AccessControlManager.h"
#include "lib/Tools.h"

#include <QDebug>
#include <QWidget>

namespace {

// True when the editor sits on a page (or inside a tab) that the lock guards.
bool onProtectedPage(const QWidget* editor)
{
    for (const QWidget* w = editor; w; w = w->parentWidget()) {
        const QString key = w->property("acmKey").toString();
        if (!key.isEmpty() && accessControlManager.isProtected(key))
            return true;
    }
    return false;
}

} // namespace

bool isEditorLocked(const QWidget* editor)
{
    return accessControlManager.locked && onProtectedPage(editor);
}

bool DynoSettings::copySettingsFromRun(const QMap<QString, QVariant>& runSettings)
{
    QList<QPair<DynoSetting*, QVariant>> writes;
    bool blocked = false;
    for (const QList<DynoSetting*>& instances : std::as_const(settings)) {
        for (DynoSetting* s : instances) {
            if (!s)
                continue;
            auto it = runSettings.constFind(s->key);
            if (it == runSettings.constEnd())
                continue;
            if (isEditorLocked(s->widget))
                blocked = true;
            writes.append({s, it.value()});
        }
    }
    if (blocked) {
        qDebug() << Q_FUNC_INFO << "refused: configuration locked";
        showInfo(tr("Configuration protected"));
        return false;
    }
    // Id order: a reaction of an earlier setting (a mode forcing a source, say)
    // is overwritten by the run's own value of the later one.
    for (const auto& w : std::as_const(writes))
        w.first->setValue(w.second);
    return true;
}
