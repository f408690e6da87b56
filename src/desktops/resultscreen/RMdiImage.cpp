/*
 * Shows pictures read from files in a label, one at a time and scaled to fit. The paths are what
 * is saved; reloadImages turns them into pixmaps, and slot_swapTick puts one of those on the
 * label. One timer moves on to the next picture, the other redraws the current one after a resize.
 * A change of paths needs reloadImages, then setSwapInterval, then a tick, because the interval
 * call starts the timer and the tick stops it again when there are fewer than two paths.
 */
#include "desktops/resultscreen/RMdiImage.h"

#include "app/paths/PathSaver.h"
#include "lib/RegularFile.h"
#include "lib/Tools.h"

#include <QDialog>
#include <QDomDocument>
#include <QDomElement>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

RMdiImage::RMdiImage(AbstractMdi* mdi)
    : AbstractRMdiWidget(mdi)
{
    setMinimumSize(100, 40);
    enableStandardContextMenu(MenuConfigureWidget);
    setAutoFillBackground(true);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setAttribute(Qt::WA_TranslucentBackground, false);
    // Setting the translucent background (the base does) set this too; a message
    // in place of a picture needs the background painted.
    setAttribute(Qt::WA_NoSystemBackground, false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    label = new QLabel(this);
    label->setAlignment(Qt::AlignCenter);
    label->setFrameStyle(QFrame::Box | QFrame::Plain);
    // Clicks fall through the label to this widget, which handles them.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setMinimumSize(1, 1);
    // With the picture's own size ignored, a large pixmap can neither widen the layout nor stop
    // the widget from being made smaller.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    layout->addWidget(label);

    swap.setInterval(DefaultSwapMs);
    connect(&swap, &QTimer::timeout, this, [this] { slot_swapTick(true); });
    resizeDelay.setSingleShot(true);
    connect(&resizeDelay, &QTimer::timeout, this, [this] { slot_swapTick(false); });
    slot_swapTick(true);
}

void RMdiImage::setImagePaths(const QStringList& paths)
{
    // Only the list changes here; the pictures shown stay the old ones until reloadImages runs.
    imagePaths = paths;
}

void RMdiImage::setSwapInterval(int ms)
{
    // This starts the timer even for one picture or none; the next tick while visible stops it. A
    // request for 200 ms becomes 500 ms.
    swap.start(qMax(MinimumSwapMs, ms));
}

void RMdiImage::reloadImages()
{
    pictures.clear();
    // A path that is no regular picture file shows as an invalid image; one
    // that names a FIFO, socket or device is said once and kept as it is.
    for (const QString& path : imagePaths) {
        QString error;
        const QImage image = RegularFile::readImage(path, &error);
        if (image.isNull() && QFileInfo::exists(path) && !RegularFile::isRegular(path) && !toldPaths.contains(path)) {
            toldPaths.insert(path);
            showError(error, this);
        }
        // Null pixmaps are added too, so a position in pictures is the same position in
        // imagePaths.
        pictures.append(QPixmap::fromImage(image));
    }
}

void RMdiImage::slot_swapTick(bool incrementId)
{
    if (!isVisible())
        return;
    if (pictures.isEmpty()) {
        label->setPixmap(QPixmap());
        label->setText(tr("Select images"));
    } else {
        // With three pictures and index 2, the increment gives 3 and wraps to 0. The second check
        // serves a redraw without increment after the list has become shorter.
        if (incrementId && ++index >= pictures.size())
            index = 0;
        if (index >= pictures.size())
            index = 0;
        const QPixmap& picture = pictures.at(index);
        if (picture.isNull()) {
            label->setPixmap(QPixmap());
            label->setText(tr("Invalid image"));
        } else {
            // Scaling starts from the stored full-size pixmap each time, so repeated resizing does
            // not add blur. A 400x200 picture in a 100x100 label becomes 100x50.
            label->setPixmap(picture.scaled(label->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
        }
    }
    if (imagePaths.size() < 2)
        swap.stop();
}

void RMdiImage::resizeEvent(QResizeEvent* event)
{
    AbstractRMdiWidget::resizeEvent(event);
    // Each resize event restarts the wait, so dragging an edge costs one smooth scaling 50 ms
    // after the last event.
    resizeDelay.start(50);
}

void RMdiImage::selectItem()
{
    configureWidget();
}

void RMdiImage::configureWidget()
{
    // exec() runs a nested event loop in which this widget can be deleted, and its child dialog
    // with it. The pointer then reads null and nothing below is touched.
    QPointer<RMdiImage> self(this);
    auto* dialog = new QDialog(this);
    dialog->setWindowTitle(tr("Widget Configuration"));
    dialog->setMinimumSize(600, 400);
    auto* form = new QFormLayout(dialog);
    auto* addButton = new QPushButton(tr("Add images"), dialog);
    form->addRow(addButton);
    auto* editor = new QTextEdit(dialog);
    editor->setLineWrapMode(QTextEdit::NoWrap);
    editor->setAcceptRichText(false);
    editor->setPlainText(imagePaths.join(QLatin1Char('\n')));
    form->addRow(editor);
    auto* interval = new QDoubleSpinBox(dialog);
    interval->setDecimals(1);
    // The upper end times 1000 is the largest 32-bit int, so the conversion to milliseconds cannot
    // overflow.
    interval->setRange(0.5, 2147483.647);
    interval->setSingleStep(0.1);
    interval->setSuffix(QStringLiteral("s"));
    interval->setValue(swap.interval() / 1000.0);
    form->addRow(tr("Change image every"), interval);
    connect(addButton, &QPushButton::clicked, dialog, [dialog, editor] {
        const QStringList chosen = pathSaver.getOpenFileNames(PathSaver::OpenImage, tr("Select images"));
        if (!chosen.isEmpty())
            editor->append(chosen.join(QLatin1Char('\n')));
        Q_UNUSED(dialog);
    });
    dialog->exec();
    if (!self)
        return;
    // However it was closed, the list and interval apply.
    QStringList paths;
    for (const QString& line : editor->toPlainText().split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty())
            paths.append(line);
    const int ms = int(interval->value() * 1000.0);
    delete dialog;
    imagePaths = paths;
    reloadImages();
    setSwapInterval(ms);
    slot_swapTick(true);
    emit signal_requestSetupSave();
}

void RMdiImage::saveSetup(QDomElement& setup)
{
    QDomDocument doc = setup.ownerDocument();
    for (const QString& path : imagePaths) {
        QDomElement image = doc.createElement(QStringLiteral("image"));
        image.setAttribute(QStringLiteral("src"), path);
        setup.appendChild(image);
    }
    // The interval can be read from a stopped timer too, so a single picture keeps its setting.
    setup.setAttribute(QStringLiteral("swapTime"), swap.interval());
}

void RMdiImage::loadSetup(const QDomElement& setup)
{
    for (QDomElement e = setup.firstChildElement(QStringLiteral("image")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("image")))
        imagePaths.append(e.attribute(QStringLiteral("src")));
    reloadImages();
    // Missing or unreadable: the construction default, not a 0 ms busy loop.
    bool ok = false;
    const int ms = setup.attribute(QStringLiteral("swapTime")).toInt(&ok, 10);
    setSwapInterval(ok ? ms : DefaultSwapMs);
    slot_swapTick(true);
}
