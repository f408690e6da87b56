#pragma once

#include <QPoint>
#include <QTabWidget>

// Tab widget whose pages may carry an access-control key (property "acmKey").
// Protected pages are disabled while the configuration is locked; after the
// first unlock the tabs offer Protect / Unprotect in their context menu.
class ACMTabWidget : public QTabWidget
{
    Q_OBJECT
public:
    explicit ACMTabWidget(QWidget* parent = nullptr);

    void addProtectedTab(QWidget* page, const QString& label, const QString& key);

    static QIcon warningIcon();

public slots:
    void slot_tabContextMenu(QPoint pos);
    void slot_manufacturerModeEnabled();
    void slot_unlock();

private:
    QString pageKey(int index) const;

    bool contextMenuConnected = false;
};
