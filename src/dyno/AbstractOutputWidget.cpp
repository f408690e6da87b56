/*
 * A framed icon and text with a configuration dialog and three setup controls that a settings page
 * can take over. The show box drives the widget's visibility, and the protect box blocks the
 * dialog. Opening the configuration runs the dialog, then updates the appearance and validates the
 * arguments. The dialog normally runs modally, but a replaceable runner shared by all these
 * widgets can take its place.
 */
#include "dyno/AbstractOutputWidget.h"

#include "dyno/Settings.h"
#include "lib/Globals.h"
#include "lib/Tools.h"

#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPixmap>

namespace abstractOutputWidget {

// A local static is built on first use, so a runner can be set at any time. It starts empty, which
// means exec().
AbstractOutputWidget::DialogRunner& runner()
{
    static AbstractOutputWidget::DialogRunner current;
    return current;
}

} // namespace abstractOutputWidget

// Returns the former runner so that the caller can put it back.
AbstractOutputWidget::DialogRunner AbstractOutputWidget::setDialogRunner(DialogRunner runner)
{
    DialogRunner previous = abstractOutputWidget::runner();
    abstractOutputWidget::runner() = std::move(runner);
    return previous;
}

AbstractOutputWidget::AbstractOutputWidget(QWidget* parent)
    : QFrame(parent)
{
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);

    iconLabel = new QLabel(this);
    iconLabel->setScaledContents(true);
    textLabel = new QLabel(this);

    setupLabel = new QLabel(this);
    showCheckBox = new QCheckBox(this);
    protectCheckBox = new QCheckBox(this);
    // Until a settings page takes them they would sit on top of the icon.
    setupLabel->hide();
    showCheckBox->hide();
    protectCheckBox->hide();

    configDialog = new QDialog(this);
    configDialog->setMinimumWidth(500);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(5);
    layout->setAlignment(Qt::AlignCenter);
    layout->addWidget(iconLabel, 0, Qt::AlignVCenter);
    layout->addWidget(textLabel, 1, Qt::AlignLeft);

    // stateChanged fires only on a real change, so setting the box to the state it already has
    // leaves the visibility alone.
    connect(showCheckBox, &QCheckBox::stateChanged, this, [this](int state) { setVisible(state != Qt::Unchecked); });
}

void AbstractOutputWidget::setIconSize(int size)
{
    iconLabel->setFixedSize(size, size);
}

bool AbstractOutputWidget::isShown() const
{
    return showCheckBox->isChecked();
}

void AbstractOutputWidget::removeFromUse()
{
    setupLabel->hide();
    // Unchecking also hides the widget itself, through the connection made in the constructor.
    showCheckBox->setChecked(false);
    showCheckBox->hide();
    protectCheckBox->hide();
}

void AbstractOutputWidget::openConfiguration()
{
    if (protectCheckBox->isChecked()) {
        showInfo(tr("Configuration protected"), this);
        return;
    }
    // The style sheet is copied at each opening, so the dialog follows later changes to the main
    // window's.
    if (mainWindow)
        configDialog->setStyleSheet(mainWindow->styleSheet());
    if (abstractOutputWidget::runner())
        abstractOutputWidget::runner()(*configDialog);
    else
        configDialog->exec();
    // The bindings stored every change already; the result does not matter.
    updateAppearance();
    validateArguments();
}

void AbstractOutputWidget::updateAppearance() { }

void AbstractOutputWidget::refresh()
{
    // The hook gets the controls together with the name; the appearance is updated after it, so it
    // can reflect what the hook changed.
    Settings::outputSetupHook(setupLabel, showCheckBox, protectCheckBox, name);
    updateAppearance();
}

void AbstractOutputWidget::setMultiLine(bool) { }

void AbstractOutputWidget::slot_iconChanged(QIcon icon)
{
    // Asks for up to 256 pixels and lets the label scale the pixmap, so setIconSize() can change
    // the size without a new icon.
    iconLabel->setPixmap(icon.pixmap(256, 256, QIcon::Normal, QIcon::Off));
}
