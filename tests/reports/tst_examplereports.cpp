// The built-in reports printed from the example runs a new user writes, with the
// run table as it comes (every column shown), on A4 with the printer's default
// margins: what a dyno customer takes home. The suites tst_examplereports_*
// print them on other sheets, from other runs (long texts too) and in user
// templates.
#include "ExampleReportsFixture.h"
#include "TestMain.h"

Q_DECLARE_METATYPE(QList<QRectF>)

class TestExampleReports : public QObject, public ExampleReportsFixture
{
    Q_OBJECT

private slots:
    void initTestCase() { openRuns(); }
    void cleanupTestCase() { closeRuns(); }

    // Every page keeps every word inside its frame, the table fits so the
    // report has its own number of pages, and no word of the run table is
    // split over lines: the titles wrap between words, a long text is cut at
    // a word.
    void builtInReportsReadWhole_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QList<QRectF>>("page1");
        QTest::addColumn<QList<QRectF>>("page2");
        QTest::addColumn<int>("pages");
        QTest::newRow("certificate") << QStringLiteral("certificate") << PopplerTools::certificateFrames(1)
                                     << PopplerTools::certificateFrames(2) << 2;
        // The sheet inside the printer's margins.
        QPrinter printer(QPrinter::HighResolution);
        printer.setPageSize(QPageSize(QPageSize::A4));
        MySettings::instance().loadPrinterSettings(&printer);
        const QList<QRectF> printable{printableArea(printer.pageLayout())};
        QTest::newRow("graph") << QStringLiteral("graph") << printable << printable << 2;
        QTest::newRow("table") << QStringLiteral("table") << printable << printable << 1;
    }

    void builtInReportsReadWhole()
    {
        QFETCH(QString, name);
        QFETCH(QList<QRectF>, page1);
        QFETCH(QList<QRectF>, page2);
        QFETCH(int, pages);
        VARNIX_REQUIRE_POPPLER();
        const Fill_t& fill = asWritten(name);
        const QString pdf = fill.pdf;
        QVERIFY(!pdf.isEmpty());
        QCOMPARE(fill.notice, QString());
        const int printed = PopplerTools::pageCount(pdf);
        QStringList outside, pageWords;
        // Kept to be looked at.
        const QString folder = TestUtil::screenshotDir();
        if (!folder.isEmpty())
            QFile::copy(pdf, QDir(folder).filePath(QStringLiteral("example-%1.pdf").arg(name)));
        for (int page = 1; page <= printed; ++page) {
            if (!folder.isEmpty())
                PopplerTools::page(pdf, page, 100)
                    .save(QDir(folder).filePath(QStringLiteral("example-%1-%2.png").arg(name).arg(page)));
            const QList<PopplerTools::Word_t> words = PopplerTools::words(pdf, page);
            for (const PopplerTools::Word_t& word : words)
                pageWords << word.text;
            outside << PopplerTools::wordsOutside(words, page, page == 1 ? page1 : page2);
        }
        const QStringList broken = brokenTexts(tableTexts(), pageWords, runNames());
        QVERIFY2(broken.isEmpty(), qPrintable(QStringLiteral("broken: ") + broken.join(QStringLiteral(", "))));
        QVERIFY2(outside.isEmpty(), qPrintable(outside.join(QStringLiteral(", "))));
        QCOMPARE(printed, pages);
    }

    // Four page-wide graphs at 600 dpi, 30 million pixels each, print the
    // first whole; the others come out at a lower resolution or not at all,
    // and the notice names them. The pictures stay within the budget.
    void pageWideGraphsShareTheBudget()
    {
        QString body;
        QStringList commands;
        for (int i = 0; i < 4; ++i) {
            const QString command = QStringLiteral("${%1 190,%2 600 0}")
                                        .arg(i % 2 ? QStringLiteral("user_graph") : QStringLiteral("main_graph"))
                                        .arg(280 - i);
            body += command + QStringLiteral("${page_break}");
            commands << command;
        }
        QVERIFY(writeTemplate(QStringLiteral("fourgraphs"), body));
        QString notice;
        QList<QImage> pictures;
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!print(QStringLiteral("fourgraphs"), &notice, false, &pictures).isEmpty());
        qInfo("filled in %lld ms; %s", clock.elapsed(), qPrintable(notice));
        qint64 pixels = 0;
        QList<int> wholeOnes;
        for (const QImage& picture : std::as_const(pictures)) {
            pixels += qint64(picture.width()) * picture.height();
            for (int i = 0; i < 4; ++i)
                if (picture.size() == PrintDialog::pixelSize(QSize(190, 280 - i), 600))
                    wholeOnes << i;
        }
        QCOMPARE(wholeOnes, QList<int>({0}));
        QVERIFY(pictures.size() >= 2);
        QVERIFY2(pixels <= PrintDialog::picturePixelBudget, qPrintable(QString::number(pixels)));
        // The second is printed smaller, the others left out; each named.
        for (int i = 0; i < 4; ++i)
            QVERIFY2(notice.contains(commands.at(i)) == (i >= 1), qPrintable(notice));
    }

    // The certificate printed on A4 portrait in place of a landscape set-up
    // keeps saying so on every later paint of the same preview, and the set-up
    // the user asked for is what the preview gives back to be stored. The
    // preview's page set-up shows that set-up (the one the notice names), not
    // the sheet the template prints on; accepted, it stays the one asked for,
    // and the certificate still prints on A4 portrait, saying so.
    void askedPageSetUpStays()
    {
        ReportEditor editor;
        editor.setAnalyzeTab(tab.get());
        editor.setCurrentTemplate(QStringLiteral("certificate"));
        QPrinter printer(QPrinter::HighResolution);
        printer.setPageSize(QPageSize(QPageSize::Letter));
        MySettings::instance().loadPrinterSettings(&printer);
        printer.setPageOrientation(QPageLayout::Landscape);
        printer.setOutputFileName(runDir.filePath(QStringLiteral("asked.pdf")));
        const QPageLayout asked = printer.pageLayout();
        PrintDialog dialog(&printer);
        connect(&dialog, &QPrintPreviewDialog::paintRequested, &editor, &ReportEditor::slot_fillPrinterDialog);
        for (int paint = 0; paint < 2; ++paint) {
            emit dialog.paintRequested(&printer);
            QVERIFY2(dialog.notice().contains(QStringLiteral("A4 portrait")), qPrintable(dialog.notice()));
            QVERIFY(printer.pageLayout().pageSize().isEquivalentTo(QPageSize(QPageSize::A4)));
            QCOMPARE(printer.pageLayout().orientation(), QPageLayout::Portrait);
            QVERIFY(dialog.requestedPageLayout(printer.pageLayout()).isEquivalentTo(asked));
        }
        QVERIFY2(dialog.notice().contains(TemplatePageSetUp::describe(asked)), qPrintable(dialog.notice()));
        QAction* setUp = nullptr;
        for (QAction* action : dialog.findChildren<QAction*>())
            if (action->text() == QPrintPreviewDialog::tr("Page setup"))
                setUp = action;
        QVERIFY(setUp);
        QPageLayout shown;
        ModalAnswerer answerer({[&shown](QWidget* opened) {
            if (auto* pageSetUp = qobject_cast<QPageSetupDialog*>(opened))
                shown = pageSetUp->printer()->pageLayout();
            QMetaObject::invokeMethod(opened, "accept", Qt::QueuedConnection);
        }});
        setUp->trigger();
        QCOMPARE(answerer.pending(), 0);
        QVERIFY2(shown.isEquivalentTo(asked), qPrintable(TemplatePageSetUp::describe(shown)));
        // Painted anew on the template's sheet, the notice naming the set-up accepted.
        const QPageLayout accepted = dialog.requestedPageLayout(printer.pageLayout());
        QVERIFY(accepted.pageSize().isEquivalentTo(QPageSize(QPageSize::Letter)));
        QCOMPARE(accepted.orientation(), QPageLayout::Landscape);
        QVERIFY2(dialog.notice().contains(TemplatePageSetUp::describe(accepted)), qPrintable(dialog.notice()));
        QVERIFY(printer.pageLayout().pageSize().isEquivalentTo(QPageSize(QPageSize::A4)));
        QCOMPARE(printer.pageLayout().orientation(), QPageLayout::Portrait);
        // A set-up the user chooses in the preview is taken as asked.
        printer.setPageOrientation(QPageLayout::Landscape);
        QCOMPARE(dialog.requestedPageLayout(printer.pageLayout()).orientation(), QPageLayout::Landscape);
        QVERIFY(!dialog.requestedPageLayout(printer.pageLayout()).isEquivalentTo(accepted));
    }

    // Every graph of a built-in report is printed whole: its axis titles and
    // tick labels stay inside the picture's own box, so none is cut at an edge
    // or lies under what follows the picture.
    void graphsPrintWhole_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<QList<QSize>>("graphs"); // millimetres at 120 dpi, as the templates ask
        QTest::newRow("graph") << QStringLiteral("graph") << false << QList<QSize>{{190, 100}, {190, 200}};
        QTest::newRow("graph landscape") << QStringLiteral("graph") << true << QList<QSize>{{277, 110}, {277, 180}};
        QTest::newRow("certificate") << QStringLiteral("certificate") << false << QList<QSize>{{160, 100}, {160, 100}};
    }

    void graphsPrintWhole()
    {
        QFETCH(QString, name);
        QFETCH(bool, landscape);
        QFETCH(QList<QSize>, graphs);
        QList<QImage> pictures;
        const QString pdf = print(name, nullptr, landscape, &pictures);
        QVERIFY(!pdf.isEmpty());
        // Kept to be looked at (the portrait ones are kept above).
        const QString folder = TestUtil::screenshotDir();
        if (landscape && !folder.isEmpty())
            QFile::copy(pdf, QDir(folder).filePath(QStringLiteral("example-%1-landscape.pdf").arg(name)));
        const int dpi = 120;
        const int k = PrintDialog::oversampling(dpi);
        QList<QSize> pixels;
        for (const QSize& size : std::as_const(graphs))
            pixels << PrintDialog::pixelSize(size, dpi) * k;
        int found = 0;
        for (const QImage& picture : std::as_const(pictures)) {
            if (!pixels.contains(picture.size()))
                continue;
            ++found;
            // Three pixels of the layout, inside the five the plot keeps clear
            // around its axes.
            const QStringList edges = edgesReached(picture, 3 * k);
            QVERIFY2(edges.isEmpty(),
                     qPrintable(QStringLiteral("graph %1 x %2 reaches its edges: %3")
                                    .arg(picture.width())
                                    .arg(picture.height())
                                    .arg(edges.join(QStringLiteral(", ")))));
        }
        QCOMPARE(found, graphs.size());
    }

    // Every kind of widget the report reads comes up to date when the report
    // finds it, on a desktop not shown: after a change of its setup (which
    // most take in only with their waiting update) the report reads what the
    // widget builds from its setup and runs now, not what it showed before.
    void printWidgetsAreCurrent_data()
    {
        QTest::addColumn<int>("widgetClass");
        QTest::addColumn<bool>("peakLabels"); // the change: peak labels, or the first two channels swapped
        QTest::newRow("main graph") << int(AbstractReportSource::MainGraph) << true;
        QTest::newRow("user graph") << int(AbstractReportSource::UserGraph) << false;
        QTest::newRow("colour map") << int(AbstractReportSource::ColorMap) << false;
        QTest::newRow("result table") << int(AbstractReportSource::ResultTable) << false;
        QTest::newRow("XY table") << int(AbstractReportSource::XYTable) << false;
    }

    void printWidgetsAreCurrent()
    {
        QFETCH(int, widgetClass);
        QFETCH(bool, peakLabels);
        ReportEditor editor;
        editor.setAnalyzeTab(tab.get());
        const AbstractReportSource* source = editor.source();
        const auto kind = AbstractReportSource::WidgetClass(widgetClass);
        QList<QWidget*> widgets = source->printWidgets(kind);
        if (widgets.isEmpty())
            QSKIP("the example desktops hold no such widget");
        // What the report takes of the widget: its plot's picture or its table.
        const auto read = [&](QWidget* widget) -> QVariant {
            if (kind == AbstractReportSource::ResultTable)
                return source->resultTableHtml(widget, {0}, 1, INT_MAX, RunTableFrame_t(), nullptr);
            if (kind == AbstractReportSource::XYTable)
                return source->xyTableHtml(widget);
            auto* plot = widget->findChild<QCustomPlot*>();
            return plot ? QVariant(plot->toPixmap(600, 400).toImage()) : QVariant();
        };
        QList<QDomDocument> setups;
        QList<QVariant> before;
        const auto restore = qScopeGuard([&] {
            for (qsizetype i = 0; i < setups.size(); ++i) {
                auto* widget = qobject_cast<AbstractAMdiWidget*>(widgets.at(i));
                widget->loadSetup(setups.at(i).documentElement());
                widget->updateIfPending();
            }
        });
        for (QWidget* widget : std::as_const(widgets)) {
            auto* analysisWidget = qobject_cast<AbstractAMdiWidget*>(widget);
            QVERIFY(analysisWidget && !analysisWidget->isVisible());
            QDomDocument saved;
            saved.appendChild(saved.createElement(QStringLiteral("setup")));
            QDomElement setup = saved.documentElement();
            analysisWidget->saveSetup(setup);
            setups.append(saved);
            before.append(read(widget));
            QDomElement changed = saved.cloneNode(true).toDocument().documentElement();
            if (peakLabels) {
                changed.setAttribute(QStringLiteral("showPeakLabels"),
                                     changed.attribute(QStringLiteral("showPeakLabels")) == QLatin1String("1") ? 0 : 1);
            } else {
                QList<QDomElement> channels;
                QString key;
                for (QDomElement e = changed.firstChildElement(); !e.isNull() && channels.size() < 2;
                     e = e.nextSiblingElement()) {
                    key = e.hasAttribute(QStringLiteral("channelKey")) ? QStringLiteral("channelKey")
                                                                       : QStringLiteral("key");
                    if (!e.attribute(key).isEmpty()
                        && (channels.isEmpty() || channels.first().attribute(key) != e.attribute(key)))
                        channels.append(e);
                }
                QVERIFY2(channels.size() == 2, qPrintable(saved.toString()));
                const QString first = channels.at(0).attribute(key);
                channels[0].setAttribute(key, channels.at(1).attribute(key));
                channels[1].setAttribute(key, first);
            }
            analysisWidget->loadSetup(changed);
        }
        widgets = source->printWidgets(kind);
        QCOMPARE(widgets.size(), setups.size());
        for (qsizetype i = 0; i < widgets.size(); ++i) {
            auto* analysisWidget = qobject_cast<AbstractAMdiWidget*>(widgets.at(i));
            const char* name = widgets.at(i)->metaObject()->className();
            QVERIFY2(!analysisWidget->isUpdatePending(), name);
            const QVariant found = read(widgets.at(i));
            // Built again from its setup and runs as they are now.
            analysisWidget->updateContent();
            const QVariant now = read(widgets.at(i));
            QVERIFY2(before.at(i) != now, name);
            QVERIFY2(found == now, name);
        }
    }

    void hiddenResultTableIsCurrent()
    {
        ReportEditor editor;
        editor.setAnalyzeTab(tab.get());
        const QList<QWidget*> tables = editor.source()->printWidgets(AbstractReportSource::ResultTable);
        QCOMPARE(tables.size(), 1);
        auto* table = qobject_cast<AMdiResultTable*>(tables.first());
        QVERIFY(table && !table->isVisible());
        AMdiResultTableModel* model = table->getModel();
        const double step = model->currentStep();
        const auto restore = qScopeGuard([&] {
            model->setStep(0, step);
            model->recalculateAll();
        });
        model->setStep(0, step / 4);
        QVERIFY(table->isUpdatePending());
        // Found again, as the report finds a widget before it reads it.
        QCOMPARE(editor.source()->printWidgets(AbstractReportSource::ResultTable), tables);
        const QString read = editor.source()->resultTableHtml(table, {0}, 1, INT_MAX, RunTableFrame_t(), nullptr);
        model->recalculateAll();
        QList<int> sizes{0};
        QCOMPARE(read, model->toHtml(sizes, 1, INT_MAX));
        QVERIFY(model->rowCount() > 4);
    }
};

VARNIX_TEST_MAIN(TestExampleReports)
#include "tst_examplereports.moc"
