/*
 * Checks BrandingImagePreview by calling its slots, sending it events and comparing the signals it
 * emits. The pictures are single-coloured files written into a temporary home that is new for each
 * test function, so one pixel tells which file was loaded. Name changes are checked right after
 * the call, whereas the redrawn pixmap comes later from the event loop and is awaited with
 * QTRY_COMPARE. The context menu blocks its caller, so the choice is queued before the menu is
 * opened.
 */
#include "TestMain.h"
#include "app/MySettings.h"
#include "app/paths/PathSaver.h"
#include "lib/MessageCapture.h"
#include "lib/ui/AppColors.h"
#include "widgets/branding/BrandingImagePreview.h"

#include "TestUtil.h"

#include <QFileDialog>
#include <QImageWriter>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QtTest>
#include <functional>
#include <memory>

namespace {

// The file suffix decides the format, and an existing file is overwritten, which the reload test
// relies on. The path is returned even when writing fails, so calls can be nested and only the
// warning tells. The transformation is stored as metadata where the format supports it.
QString writeImage(const QString& path, QColor color, QSize size = QSize(8, 4),
                   QImageIOHandler::Transformations transformation = QImageIOHandler::TransformationNone)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QImageWriter writer(path);
    writer.setTransformation(transformation);
    if (!writer.write(image))
        qWarning() << "cannot write" << path << writer.errorString();
    return path;
}

// Picks the action with the given text from the context menu once it is open.
void chooseFromMenuSoon(const QString& text)
{
    // The zero timer fires in the next event loop that runs, which is the menu's own once the
    // caller opens it.
    QTimer::singleShot(0, [text] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) {
            qWarning() << "no menu open";
            return;
        }
        for (QAction* a : menu->actions()) {
            if (a->text() == text) {
                menu->setActiveAction(a);
                QTest::keyClick(menu, Qt::Key_Return);
                return;
            }
        }
        // Without a match the menu must still be closed, or its loop would keep the test waiting.
        qWarning() << "no action" << text;
        menu->close();
    });
}

} // namespace

class TstBranding : public QObject
{
    Q_OBJECT

private:
    // Set by init() and released by cleanup(), so path() can be used only inside a test function.
    std::unique_ptr<TestUtil::TemporaryHome> m_home;

    QString path(const QString& name) const { return m_home->path() + "/" + name; }

private slots:
    // Runs once, before the first widget is made; construction() compares the axis colours with
    // AppColors::windowTextColor.
    void initTestCase() { AppColors::init(false); }
    void init() { m_home = std::make_unique<TestUtil::TemporaryHome>(); }
    // Qt Test runs this after a failed test too. The dialog runner is static and may hold
    // references to locals of contextMenu(), so it must not outlive that test. The settings
    // instance is destroyed while the temporary home still exists.
    void cleanup()
    {
        PathSaver::setFileDialogRunner({});
        MySettings::destroyInstance();
        m_home.reset();
    }

    void construction()
    {
        BrandingImagePreview p;
        QVERIFY(p.picture().isNull());
        QVERIFY(p.imageFile().isEmpty());
        QCOMPARE(p.opacityValue(), 255);
        // The scale mode is a Qt::AspectRatioMode held as an int; 1 is KeepAspectRatio.
        QCOMPARE(p.shownBackground().scaleMode, 1);
        QCOMPARE(p.shownBackground().scale, 100);
        QCOMPARE(p.shownBackground().horizontalPosition, 50);
        QCOMPARE(p.shownBackground().verticalPosition, 50);
        QCOMPARE(p.sizePolicy().horizontalPolicy(), QSizePolicy::Ignored);
        QCOMPARE(p.sizePolicy().verticalPolicy(), QSizePolicy::Ignored);
        QVERIFY(p.acceptDrops());
        QCOMPARE(p.contextMenuPolicy(), Qt::CustomContextMenu);
        QCOMPARE(p.xAxis->basePen().color(), AppColors::windowTextColor);
        QCOMPARE(p.yAxis->tickLabelColor(), AppColors::windowTextColor);
    }

    void loadingSameNameTwiceReadsAgain()
    {
        BrandingImagePreview p;
        QSignalSpy names(&p, &BrandingImagePreview::signal_imageChanged);
        const QString file = writeImage(path("logo.png"), Qt::red);
        p.setImageFile(file);
        QCOMPARE(names.count(), 1);
        QCOMPARE(names.at(0).at(0).toString(), file);
        QCOMPARE(p.picture().toImage().pixelColor(0, 0), QColor(Qt::red));

        writeImage(file, Qt::blue);
        // Same name, new content: the name signal stays at one, but the file is read again and the
        // pixel turns blue.
        p.setImageFile(file);
        QCOMPARE(names.count(), 1);
        QCOMPARE(p.picture().toImage().pixelColor(0, 0), QColor(Qt::blue));
        QCOMPARE(p.imageFile(), file);
    }

    void orientationFromMetadata()
    {
        if (!QImageWriter(path("x.jpg")).supportsOption(QImageIOHandler::ImageTransformation))
            QSKIP("this JPEG writer keeps no orientation");
        BrandingImagePreview p;
        // The file holds 8 x 4 pixels plus a quarter turn, so a reader that applies the
        // orientation yields 4 x 8. JPEG is lossy, so only the size is compared.
        p.setImageFile(writeImage(path("turned.jpg"), Qt::green, QSize(8, 4), QImageIOHandler::TransformationRotate90));
        QCOMPARE(p.picture().size(), QSize(4, 8));
    }

    void unreadableFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content"); // empty: no file at all
        QTest::newRow("missing") << "missing.png" << QByteArray();
        QTest::newRow("garbage") << "broken.png" << QByteArray("not a picture at all");
    }
    void unreadableFile()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        const QString file = path(name);
        // Leaving this block closes the file, which flushes the content to disk before it is
        // loaded.
        if (!content.isEmpty()) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        BrandingImagePreview p;
        p.setObjectName("brandingPreview");
        // A good picture is loaded first, to show that a failed load drops it rather than keeps
        // it. The name spy and the message capture start afterwards and so count only the failing
        // call.
        p.setImageFile(writeImage(path("good.png"), Qt::red));
        QSignalSpy names(&p, &BrandingImagePreview::signal_imageChanged);
        QSignalSpy pixmaps(&p, &BrandingImagePreview::signal_pixmapChanged);
        MessageCapture messages;
        p.setImageFile(file);

        QCOMPARE(messages.errorCount(), 1);
        QVERIFY2(
            messages.lastText().startsWith("brandingPreview: cannot load " + QDir::toNativeSeparators(file) + ": "),
            qPrintable(messages.lastText()));
        // The start of the message was compared above. More than the 31 fixed characters plus the
        // path means that a reason follows.
        QVERIFY(messages.lastText().size() > QString("brandingPreview: cannot load : ").size() + file.size());
        // The setting follows: first the new name, then cleared.
        QCOMPARE(names.count(), 2);
        QCOMPARE(names.at(0).at(0).toString(), file);
        QCOMPARE(names.at(1).at(0).toString(), QString());
        QVERIFY(p.imageFile().isEmpty());
        QVERIFY(p.picture().isNull());
        QTRY_COMPARE(pixmaps.count(), 1);
        QVERIFY(pixmaps.at(0).at(0).value<EnhancedPixmap>().isNull());
    }

    void settingsChangesRedrawOnce()
    {
        BrandingImagePreview p;
        p.setImageFile(writeImage(path("logo.png"), Qt::black));
        QSignalSpy pixmaps(&p, &BrandingImagePreview::signal_pixmapChanged);
        // Loading brings a redraw of its own. It is awaited and cleared, so that the next count
        // covers only the setters.
        QTRY_COMPARE(pixmaps.count(), 1);
        pixmaps.clear();

        p.slot_setOpacity(128);
        p.slot_setScaleMode(Qt::IgnoreAspectRatio);
        p.slot_setScale(40);
        p.slot_setHorizontalPosition(10);
        p.slot_setVerticalPosition(90);
        p.slot_brandingScopeChanged();
        // Still zero straight after the six calls, then one: the changes are gathered into a
        // single redraw on the event loop.
        QCOMPARE(pixmaps.count(), 0);
        QTRY_COMPARE(pixmaps.count(), 1);

        const EnhancedPixmap shown = pixmaps.at(0).at(0).value<EnhancedPixmap>();
        QCOMPARE(shown.scaleMode, int(Qt::IgnoreAspectRatio));
        QCOMPARE(shown.scale, 40);
        QCOMPARE(shown.horizontalPosition, 10);
        QCOMPARE(shown.verticalPosition, 90);
        // The plot draws what it hands on.
        QCOMPARE(p.enhancedBackground().scale, 40);
        QCOMPARE(p.enhancedBackground().toImage(), shown.toImage());
    }

    void opacityFades_data()
    {
        QTest::addColumn<int>("opacity");
        QTest::addColumn<int>("expectedGray");
        QTest::newRow("opaque leaves picture") << 255 << 0;
        // Black fades towards white, so the expected gray is 255 - opacity: 128 gives 127. An
        // opacity of 300 is capped at 255 and leaves black.
        QTest::newRow("half") << 128 << 127;
        QTest::newRow("transparent is white") << 0 << 255;
        QTest::newRow("above range is opaque") << 300 << 0;
    }
    void opacityFades()
    {
        QFETCH(int, opacity);
        QFETCH(int, expectedGray);
        BrandingImagePreview p;
        p.setImageFile(writeImage(path("black.png"), Qt::black));
        QSignalSpy pixmaps(&p, &BrandingImagePreview::signal_pixmapChanged);
        p.slot_setOpacity(opacity);
        QTRY_COMPARE(pixmaps.count(), 1);
        const QColor c = pixmaps.at(0).at(0).value<EnhancedPixmap>().toImage().pixelColor(3, 2);
        // One step of tolerance covers rounding in the blend; equal channels show that no tint
        // came in.
        QVERIFY2(qAbs(c.red() - expectedGray) <= 1 && c.red() == c.green() && c.green() == c.blue(),
                 qPrintable(c.name()));
        // The loaded picture itself stays as read.
        QCOMPARE(p.picture().toImage().pixelColor(3, 2), QColor(Qt::black));
    }

    void noPictureStillAnnounced()
    {
        BrandingImagePreview p;
        QSignalSpy pixmaps(&p, &BrandingImagePreview::signal_pixmapChanged);
        p.slot_setScale(50);
        // A changed setting is announced even without a picture. The null pixmap still carries the
        // new scale, so a receiver has to test isNull() separately.
        QTRY_COMPARE(pixmaps.count(), 1);
        const EnhancedPixmap shown = pixmaps.at(0).at(0).value<EnhancedPixmap>();
        QVERIFY(shown.isNull());
        QCOMPARE(shown.scale, 50);
    }

    void dropLoadsFirstFile()
    {
        BrandingImagePreview p;
        const QString first = writeImage(path("first.png"), Qt::red);
        const QString second = writeImage(path("second.png"), Qt::blue);
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(first), QUrl::fromLocalFile(second)});

        // The events are sent directly, so neither a real drag nor a shown window is needed. They
        // keep only a pointer to the mime data, which must outlive them.
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&p, &enter);
        QVERIFY(enter.isAccepted());

        QSignalSpy names(&p, &BrandingImagePreview::signal_imageChanged);
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&p, &drop);
        QVERIFY(drop.isAccepted());
        QCOMPARE(names.count(), 1);
        QCOMPARE(p.imageFile(), first);
        QCOMPARE(p.picture().toImage().pixelColor(0, 0), QColor(Qt::red));

        // Something that is no local file leaves the picture alone.
        QMimeData web;
        web.setUrls({QUrl("https://example.invalid/logo.png")});
        QDropEvent webDrop(QPointF(5, 5), Qt::CopyAction, &web, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&p, &webDrop);
        QCOMPARE(p.imageFile(), first);
        QVERIFY(!p.picture().isNull());
    }

    void contextMenu()
    {
        BrandingImagePreview p;
        p.resize(200, 100);
        p.show();
        QVERIFY(QTest::qWaitForWindowExposed(&p));
        QSignalSpy names(&p, &BrandingImagePreview::signal_imageChanged);
        QSignalSpy defaults(&p, &BrandingImagePreview::signal_requestDefaultImage);

        // "Restore default" without a picture still asks for the default.
        chooseFromMenuSoon("Restore default");
        // Returns only after the queued choice has closed the menu, so the counts below are final.
        p.slot_contextMenu(QPoint(10, 10));
        QCOMPARE(defaults.count(), 1);
        QCOMPARE(names.count(), 0);

        // "Load image" goes through the remembered branding folder.
        QDir().mkpath(path("pics"));
        const QString file = writeImage(path("pics/logo.png"), Qt::red);
        QString caption;
        QStringList filters;
        // Takes the place of running the file dialog. It captures locals by reference and stays
        // installed until it is replaced, here by the rejecting runner further down.
        PathSaver::setFileDialogRunner([&](QFileDialog& dialog) {
            caption = dialog.windowTitle();
            filters = dialog.nameFilters();
            dialog.selectFile(file);
            return int(QDialog::Accepted);
        });
        chooseFromMenuSoon("Load image");
        p.slot_contextMenu(QPoint(10, 10));
        QCOMPARE(caption, QString("Select branding image"));
        QCOMPARE(filters, QStringList{"Images (*.bmp *.gif *.jpg *.jpeg *.png)"});
        QCOMPARE(p.imageFile(), file);
        QVERIFY(!p.picture().isNull());
        // The folder remembered is the one that holds the chosen file.
        QCOMPARE(pathSaver.folder(PathSaver::OpenBranding), path("pics"));

        // A cancelled dialog keeps the picture.
        PathSaver::setFileDialogRunner([](QFileDialog&) { return int(QDialog::Rejected); });
        chooseFromMenuSoon("Load image");
        p.slot_contextMenu(QPoint(10, 10));
        QCOMPARE(p.imageFile(), file);

        // "Delete" forgets it.
        chooseFromMenuSoon("Delete");
        p.slot_contextMenu(QPoint(10, 10));
        QVERIFY(p.imageFile().isEmpty());
        QVERIFY(p.picture().isNull());
        // One name change came from loading and one from deleting; "Restore default" and the
        // cancelled dialog added none.
        QCOMPARE(names.count(), 2);
        QCOMPARE(names.last().at(0).toString(), QString());
        QCOMPARE(defaults.count(), 1);
    }
};

VARNIX_TEST_MAIN(TstBranding)
#include "tst_branding.moc"
