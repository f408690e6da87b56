#pragma once
// The program's named icons and the library of user-selectable icons, loaded
// once from the resources and inverted for the dark theme.

#include <QIcon>
#include <QMap>
#include <QString>

class AppIcons
{
public:
    // Loads every icon; call after AppColors::init (reads AppColors::darkTheme).
    static void load();

    // Icon of a resource file; SVG files are rendered with QSvgRenderer when
    // no SVG image/icon plugin is available. Null icon when the file is missing.
    static QIcon loadIcon(const QString& path);
    // Named resource icon by base path without extension: ".png", then ".svg".
    static QIcon loadNamedIcon(const QString& basePath);
    // The image's RGB inverted, alpha kept, rendered at 256 x 256.
    static QIcon invertedIcon(const QIcon& icon);
    // Makes QIcon::fromTheme find our own copies of "document-print",
    // "dialog-error" and "edit-clear" when the desktop has no icon theme.
    static void installThemeFallbacks();
    // Theme icon with our fallback.
    static QIcon themeIcon(const QString& name);
    // User icon by name; null icon when unknown.
    static QIcon userIcon(const QString& name);

    static inline QIcon eye;
    static inline QIcon eyeHighRes;
    static inline QIcon gears;
    static inline QIcon lineStyle;
    static inline QIcon lossModel;
    static inline QIcon productIcon;
    static inline QIcon video;
    static inline QIcon videoHighRes;
    static inline QMap<QString, QIcon> userIcons;
};

inline AppIcons appIcons;
