/*
 * Shows the images of a path list one at a time in a label that fills the widget. A loaded setup
 * or the configuration dialog replaces the paths, loadPixmaps decodes them into a parallel list of
 * pixmaps, and slot_swapTick puts one of these, scaled, into the label. Two timers lead to that
 * tick: the repeating one moves on to the next picture, the single-shot one redraws the current
 * picture after a resize. After a change of the paths loadPixmaps has to run before the next tick,
 * because the tick draws from the decoded list.
 */
#include "analysis/AMdiImage.h"

#include "app/paths/PathSaver.h"
#include "lib/RegularFile.h"
#include "lib/Tools.h"
#include "widgets/menu/MyMenu.h"

#include <QContextMenuEvent>
#include <QDialog>
#include <QDomElement>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Lower limit for a stored interval as well as for the dialog, whose spin box starts at the same
// 0.5 s.
constexpr int minimumSwapMs = 500;

} // namespace

AMdiImage::AMdiImage(AbstractMdi* mdi)
    : AbstractAMdiWidget(mdi)
{
    swapTimer = new QTimer(this);
    swapTimer->setInterval(2000);
    connect(swapTimer, &QTimer::timeout, this, [this]() { slot_swapTick(true); });
    refreshTimer = new QTimer(this);
    refreshTimer->setSingleShot(true);
    connect(refreshTimer, &QTimer::timeout, this, [this]() { slot_swapTick(false); });

    label = new QLabel(tr("Select images"), contentFrame());
    label->setAlignment(Qt::AlignCenter);
    // The desktop moves and resizes the widget through the frame below.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The picture follows the label's size, never the other way round.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    label->setMinimumSize(1, 1);
    auto* layout = new QVBoxLayout(contentFrame());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(label);

    setMinimumSize(100, 40);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setAttribute(Qt::WA_TranslucentBackground, false);
    slot_swapTick(true);
}

void AMdiImage::slot_swapTick(bool incrementId)
{
    // A hidden desktop keeps its place in the list.
    if (!isVisible())
        return;
    if (pictures.isEmpty()) {
        label->setText(tr("Select images"));
        return;
    }
    if (incrementId)
        ++currentIndex;
    // Wraps at the end and also catches the -1 that loadPixmaps leaves: with three pictures 2
    // becomes 3 and then 0, while a plain redraw at -1 shows picture 0.
    if (currentIndex < 0 || currentIndex >= pictures.size())
        currentIndex = 0;
    const QPixmap& picture = pictures.at(currentIndex);
    if (picture.isNull())
        label->setText(tr("Invalid image"));
    else
        label->setPixmap(picture.scaled(label->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    // A single picture has nothing to change to, so the timer stops once it has been drawn. A
    // stopped QTimer keeps its interval, which saveWidgetSetup still writes.
    if (imagePaths.size() < 2)
        swapTimer->stop();
}

// Decodes the whole list in advance, so that a tick only has to scale. The originals stay at full
// size, and repeated resizing does not wear the picture down.
void AMdiImage::loadPixmaps()
{
    pictures.clear();
    pictures.reserve(imagePaths.size());
    for (const QString& path : std::as_const(imagePaths)) {
        // A FIFO, socket or device named there is no picture: said once, and the path is kept.
        QString error;
        const QImage image = RegularFile::readImage(path, &error);
        // A missing path or a regular file that cannot be decoded gives no message here, only the
        // text in the label when its turn comes.
        if (image.isNull() && QFileInfo::exists(path) && !RegularFile::isRegular(path) && !toldPaths.contains(path)) {
            toldPaths.insert(path);
            showError(error, this);
        }
        // A failed image still gets an entry, a null pixmap, so that both lists keep the same
        // length and order.
        pictures.append(image.isNull() ? QPixmap() : QPixmap::fromImage(image));
    }
    currentIndex = -1;
}

void AMdiImage::resizeEvent(QResizeEvent* event)
{
    // Each further resize event restarts the 50 ms, so dragging an edge costs one smooth scaling
    // after the movement pauses, not one per event.
    refreshTimer->start(50);
    AbstractAMdiWidget::resizeEvent(event);
}

void AMdiImage::contextMenuEvent(QContextMenuEvent* event)
{
    if (isSelected()) {
        showSelectionContextMenu(event->globalPos());
        return;
    }
    MyMenu menu(this);
    QAction* configure = menu.addAction(QIcon::fromTheme(QStringLiteral("preferences-system")), tr("Configure widget"));
    connect(configure, &QAction::triggered, this, &AMdiImage::slot_configureWidget);
    menu.addAction(copyAction());
    menu.addSeparator();
    menu.addAction(closeAction());
    menu.exec(event->globalPos());
}

void AMdiImage::slot_configureWidget()
{
    QDialog dialog(this);
    dialog.setWindowTitle(tr("Widget Configuration"));
    dialog.setMinimumSize(600, 400);
    auto* form = new QFormLayout(&dialog);

    auto* add = new QPushButton(tr("Add images"), &dialog);
    form->addRow(add);
    auto* paths = new QPlainTextEdit(&dialog);
    paths->setPlainText(imagePaths.join(QLatin1Char('\n')));
    form->addRow(paths);
    auto* interval = new QDoubleSpinBox(&dialog);
    interval->setDecimals(1);
    interval->setRange(0.5, 2147483.647);
    interval->setSingleStep(0.1);
    interval->setSuffix(QStringLiteral("s"));
    interval->setValue(swapTimer->interval() / 1000.0);
    form->addRow(tr("Change image every"), interval);

    connect(add, &QPushButton::clicked, &dialog, [paths]() {
        const QStringList chosen = pathSaver.getOpenFileNames(PathSaver::OpenImage, tr("Select images"));
        if (!chosen.isEmpty())
            paths->appendPlainText(chosen.join(QLatin1Char('\n')));
    });
    // No OK or Cancel: closing the dialog in any way applies it.
    dialog.exec();

    QStringList lines = paths->toPlainText().split(QLatin1Char('\n'));
    // Only entirely empty lines are dropped; a line of spaces stays in the list as a path.
    lines.removeAll(QString());
    imagePaths = lines;
    loadPixmaps();
    // The shown tenths of a second, without the binary fraction below them.
    const qint64 ms = qint64(std::trunc(interval->value() * 1000.0 + 1e-6));
    // The clamp works on 64 bits before the cast, so the result fits the timer's int. A shown 2.5
    // s becomes 2500 ms.
    swapTimer->start(int(std::clamp<qint64>(ms, minimumSwapMs, INT_MAX)));
    // Shows the first picture at once instead of after a full interval.
    slot_swapTick(true);
    emit signal_requestSetupSave();
}

void AMdiImage::loadWidgetSetup(const QDomElement& setup)
{
    imagePaths.clear();
    for (QDomElement image = setup.firstChildElement(QStringLiteral("image")); !image.isNull();
         image = image.nextSiblingElement(QStringLiteral("image")))
        imagePaths.append(image.attribute(QStringLiteral("src")));
    loadPixmaps();
    bool ok = false;
    const int stored = setup.attribute(QStringLiteral("swapTime")).toInt(&ok, 10);
    // A missing or unreadable number and one that is too small all end at the minimum: "300" gives
    // 500 ms, "2000" stays 2000 ms.
    swapTimer->start(ok && stored >= minimumSwapMs ? stored : minimumSwapMs);
    slot_swapTick(true);
}

void AMdiImage::saveWidgetSetup(QDomElement& setup)
{
    QDomDocument document = setup.ownerDocument();
    for (const QString& path : std::as_const(imagePaths)) {
        QDomElement image = document.createElement(QStringLiteral("image"));
        image.setAttribute(QStringLiteral("src"), path);
        setup.appendChild(image);
    }
    setup.setAttribute(QStringLiteral("swapTime"), QString::number(swapTimer->interval()));
}
