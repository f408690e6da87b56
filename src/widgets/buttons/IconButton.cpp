/*
 * Lets the user pick an icon from AppIcons::userIcons and keeps its name. Choosing in the list and
 * clearing from the menu both end in setIconName(), which updates the picture and emits the
 * signals.
 */
#include "widgets/buttons/IconButton.h"

#include "lib/ui/AppIcons.h"
#include "widgets/menu/MyMenu.h"

#include <QDialog>
#include <QListWidget>
#include <QPointer>
#include <QVBoxLayout>

IconButton::IconButton(QWidget* parent)
    : QPushButton(parent)
{
    setIconSize(QSize(128, 128));
    setMinimumHeight(128);
    connect(this, &QPushButton::clicked, this, &IconButton::slot_changeIcon);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &IconButton::slot_contextMenuRequested);
    setAutoDefault(false);
}

void IconButton::setIconName(const QString& name)
{
    m_iconName = name;
    setIcon(AppIcons::userIcons.value(name));
    emit signal_iconNameChanged(name);
    emit signal_iconChanged(icon());
}

void IconButton::slot_changeIcon()
{
    // Lives on the stack and has no parent, since a parent being deleted would try to delete it
    // too.
    QDialog dialog;
    dialog.setModal(true);
    dialog.setWindowTitle(tr("Select icon with double click"));
    dialog.resize(150, 700);
    auto* layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* list = new QListWidget(&dialog);
    list->setIconSize(QSize(128, 128));
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    for (auto it = AppIcons::userIcons.cbegin(); it != AppIcons::userIcons.cend(); ++it)
        list->addItem(new QListWidgetItem(it.value(), it.key()));
    layout->addWidget(list);
    connect(list, &QListWidget::itemDoubleClicked, this, &IconButton::slot_newIconSelected);

    // exec() runs its own event loop, in which this button may be deleted. The guarded pointer
    // then turns null, and the member is not touched.
    QPointer<IconButton> self(this);
    m_iconDialog = &dialog;
    dialog.exec();
    if (self)
        m_iconDialog = nullptr;
}

void IconButton::slot_newIconSelected(QListWidgetItem* iconItem)
{
    if (!iconItem)
        return;
    // The item's text is the key in userIcons, so it serves directly as the icon name.
    setIconName(iconItem->text());
    if (m_iconDialog)
        m_iconDialog->accept();
}

void IconButton::slot_contextMenuRequested(QPoint pos)
{
    MyMenu menu(this);
    QAction* clear = menu.addAction(AppIcons::themeIcon(QStringLiteral("edit-clear")), tr("Clear"));
    connect(clear, &QAction::triggered, this, [this]() { setIconName(QString()); });
    menu.exec(mapToGlobal(pos));
}
