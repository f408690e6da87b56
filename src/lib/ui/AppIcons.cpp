#include "lib/ui/AppIcons.h"

#include "lib/ui/AppColors.h"
#include "lib/ui/SvgIconEngine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPixmap>

namespace {

const QString kIconDir = QStringLiteral(":/resources/icons/");
const QString kUserIconDir = QStringLiteral(":/resources/icons/user");
const QString kThemeFallbackDir = QStringLiteral(":/resources/icons/theme");

// The icons hold pixmaps, which must go before the application object does.
void clearIcons()
{
    AppIcons::eye = QIcon();
    AppIcons::eyeHighRes = QIcon();
    AppIcons::gears = QIcon();
    AppIcons::lineStyle = QIcon();
    AppIcons::lossModel = QIcon();
    AppIcons::productIcon = QIcon();
    AppIcons::video = QIcon();
    AppIcons::videoHighRes = QIcon();
    AppIcons::userIcons.clear();
}

bool usable(const QIcon& icon)
{
    return !icon.isNull() && !icon.pixmap(QSize(32, 32)).isNull();
}

} // namespace

QIcon AppIcons::loadIcon(const QString& path)
{
    if (!QFileInfo::exists(path))
        return QIcon();
    QIcon icon(path);
    if (!path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive))
        return icon;
    // Whether Qt draws SVG icons itself is one fact of the installation: drawing
    // the first one tells, so start-up does not draw every icon of the library.
    static const bool qtDrawsSvg = usable(icon);
    if (qtDrawsSvg)
        return icon;
    // No SVG plugin at run time: draw the file ourselves.
    auto* engine = new SvgIconEngine(path);
    if (!engine->isValid()) {
        delete engine;
        qWarning() << Q_FUNC_INFO << "cannot read icon" << path;
        return QIcon();
    }
    return QIcon(engine);
}

QIcon AppIcons::loadNamedIcon(const QString& basePath)
{
    for (const char* ext : {".png", ".svg"}) {
        const QString path = basePath + QLatin1String(ext);
        if (QFileInfo::exists(path))
            return loadIcon(path);
    }
    qWarning() << Q_FUNC_INFO << "missing icon" << basePath;
    return QIcon();
}

QIcon AppIcons::invertedIcon(const QIcon& icon)
{
    if (icon.isNull())
        return icon;
    QImage image = icon.pixmap(QSize(256, 256), QIcon::Normal, QIcon::Off).toImage();
    image.invertPixels(QImage::InvertRgb);
    return QIcon(QPixmap::fromImage(image));
}

void AppIcons::installThemeFallbacks()
{
    // Qt consults the fallback folder only while some theme is named; without
    // a desktop theme, name the freedesktop base theme every theme inherits.
    if (QIcon::themeName().isEmpty())
        QIcon::setThemeName(QStringLiteral("hicolor"));
    QStringList paths = QIcon::fallbackSearchPaths();
    if (!paths.contains(kThemeFallbackDir)) {
        paths.append(kThemeFallbackDir);
        QIcon::setFallbackSearchPaths(paths);
    }
}

QIcon AppIcons::themeIcon(const QString& name)
{
    QIcon icon = QIcon::fromTheme(name);
    if (!icon.isNull())
        return icon;
    return loadNamedIcon(kThemeFallbackDir + QLatin1Char('/') + name);
}

QIcon AppIcons::userIcon(const QString& name)
{
    return userIcons.value(name);
}

void AppIcons::load()
{
    static bool cleanupRegistered = false;
    if (!cleanupRegistered && QCoreApplication::instance()) {
        qAddPostRoutine(clearIcons);
        cleanupRegistered = true;
    }
    installThemeFallbacks();

    eye = loadNamedIcon(kIconDir + QStringLiteral("eye"));
    eyeHighRes = loadNamedIcon(kIconDir + QStringLiteral("eyeHighRes"));
    gears = loadNamedIcon(kIconDir + QStringLiteral("gears"));
    lineStyle = loadNamedIcon(kIconDir + QStringLiteral("lineStyle"));
    lossModel = loadNamedIcon(kIconDir + QStringLiteral("loss-model"));
    productIcon = loadNamedIcon(kIconDir + QStringLiteral("VX_32"));
    video = loadNamedIcon(kIconDir + QStringLiteral("video"));
    videoHighRes = loadNamedIcon(kIconDir + QStringLiteral("videoHighRes"));

    // Keyed by the file name without its extension; ".png" and ".svg" both
    // have four characters, and a later equal name replaces the earlier one.
    userIcons.clear();
    const QDir dir(kUserIconDir);
    const QStringList files
        = dir.entryList({QStringLiteral("*.png"), QStringLiteral("*.svg")}, QDir::Files, QDir::Name);
    for (const QString& file : files) {
        const QIcon icon = loadIcon(dir.filePath(file));
        if (!icon.isNull())
            userIcons.insert(file.left(file.size() - 4), icon);
    }

    if (AppColors::darkTheme) {
        for (QIcon* icon : {&eye, &eyeHighRes, &gears, &lineStyle, &lossModel, &video, &videoHighRes})
            *icon = invertedIcon(*icon);
        for (auto it = userIcons.begin(); it != userIcons.end(); ++it)
            it.value() = invertedIcon(it.value());
    }
}
