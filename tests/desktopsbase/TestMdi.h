#pragma once
// A small desktop for the desktop-base tests: type 0 "testWidget" builds a
// TestMdiWidget, type 1 "noClass" has no widget class, the host supplies the
// type tables the way the desktop manager does.

#include "desktops/base/AbstractMdi.h"
#include "desktops/base/AbstractMdiTypeTables.h"
#include "desktops/base/AbstractMdiWidget.h"

#include <QDir>
#include <QWidget>

class QTableView;

class TestMdiHost : public QWidget, public AbstractMdiTypeTables
{
    Q_OBJECT
public:
    explicit TestMdiHost(QWidget* parent = nullptr)
        : QWidget(parent)
    { }
    QStringList mdiTypeNames() const override { return {QStringLiteral("test widget"), QStringLiteral("no class")}; }
    QStringList mdiTypeKeys() const override { return {QStringLiteral("testWidget"), QStringLiteral("noClass")}; }
};

class TestMdiWidget : public AbstractMdiWidget
{
    Q_OBJECT
public:
    explicit TestMdiWidget(AbstractMdi* mdi);

    void loadSetup(const QDomElement& setup) override;
    void saveSetup(QDomElement& setup) override;
    QSize sizeHint() const override { return QSize(200, 150); }

    QString label;
    // Attribute names of the element last given to loadSetup.
    QStringList loadedAttributes;
    QTableView* table = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

class TestMdi : public AbstractMdi
{
    Q_OBJECT
public:
    TestMdi(QWidget* parent, int mdiType, const QDir& folder);

    AbstractMdiWidget* createWidget(int type, const QRect& rect, bool stayOnTop) override;
    bool setDesktopName(const QString& name) override;

    QDir folder;
};

// A shown desktop filling its host window, files in `folder`.
struct TestDesktop
{
    explicit TestDesktop(const QString& folder, int mdiType = 1, QSize size = QSize(800, 600));
    TestMdiWidget* add(const QRect& rect, const QString& label = QString());

    TestMdiHost host;
    TestMdi* mdi = nullptr;
};
