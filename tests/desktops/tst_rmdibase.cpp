/*
 * FlagWidget supplies the smallest concrete result-screen widget, with counters in its overrides,
 * so the cases can watch the base class at work; the later cases use the desktop's own number
 * widget. Menus and selection dialogs are opened by direct slot calls. The helpers that read or
 * answer them, PopupMenuReader and ModalAnswerer, therefore have to exist before the call, and
 * their records are checked after it. A FlagWidget is created with new and deleted at the end of
 * its case, while its channel and desktop are still alive.
 */
#include "TestMain.h"

// The result-screen widget base on the test desktop: title and tool tip from
// the bound channel, the kept key of a channel not loaded, the standard context
// menu, selecting and cancelling, and the desktop file.

#include "ModalAnswerer.h"
#include "ResultScreenTestDesktop.h"
#include "ResultScreenTestTools.h"
#include "TestUtil.h"

#include "app/MySettings.h"
#include "channels/Channels.h"
#include "desktops/resultscreen/AbstractRMdiWidget.h"
#include "desktops/resultscreen/RMdiNumber.h"
#include "devices/DevicesModule.h"
#include "devices/InputChannel.h"
#include "devices/InputChannelsModel.h"
#include "lib/Units.h"
#include "lib/ui/AppColors.h"
#include "tables/SelectionDialog.h"

#include <QAbstractItemModel>
#include <QDomDocument>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

#include <limits>

using namespace ResultScreenTest;

namespace {

// A result-screen widget with the flags a case asks for.
class FlagWidget : public AbstractRMdiWidget
{
public:
    FlagWidget(AbstractMdi* mdi, int flags)
        : AbstractRMdiWidget(mdi)
    {
        enableStandardContextMenu(flags);
    }
    // The two counters show that a menu entry reached the widget's own override.
    void configureWidget() override { ++configured; }
    void resetAutorange() override { ++autoranged; }
    void slot_channelSetupChanged() override
    {
        // Counts first and then hands over to the base class, so that counting does not replace
        // the base's handling.
        ++overrideCalls;
        AbstractRMdiWidget::slot_channelSetupChanged();
    }
    int configured = 0;
    int autoranged = 0;
    int overrideCalls = 0;
};

// The rows of the "Select Item" list.
QStringList selectionRows(QWidget* dialog)
{
    QStringList rows;
    auto* view = dialog->findChild<QTableView*>();
    const QAbstractItemModel* model = view->model();
    for (int r = 0; r < model->rowCount(); ++r)
        rows.append(model->index(r, 0).data().toString());
    return rows;
}

ModalAnswerer::Handler rejectDialog()
{
    // Cancels the dialog. The cast is unchecked, so the handler must be given a QDialog.
    return [](QWidget* dialog) { static_cast<QDialog*>(dialog)->reject(); };
}

// Narrows the list to `filter` and accepts its first row.
ModalAnswerer::Handler pickFirst(const QString& filter, QStringList* rows = nullptr)
{
    // The lambda runs later, when the dialog is open, so it copies the filter; the list behind
    // `rows` has to live until then.
    return [filter, rows](QWidget* dialog) {
        // The rows are read before the filter is typed, so the caller sees the full offer and not
        // the narrowed list.
        if (rows)
            *rows = selectionRows(dialog);
        dialog->findChild<QLineEdit*>()->setText(filter);
        auto* view = dialog->findChild<QTableView*>();
        // Narrowing may need a turn of the event loop. If no row turns up, the macro leaves this
        // lambda and the dialog is not accepted here.
        QTRY_VERIFY(view->model()->rowCount() >= 1);
        view->setCurrentIndex(view->model()->index(0, 0));
        // The slot is called by name through the meta-object, so renaming it breaks this at run
        // time and not at compile time.
        QMetaObject::invokeMethod(dialog, "slot_acceptDialog");
    };
}

} // namespace

class TestRMdiBase : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        home = std::make_unique<TestUtil::TemporaryHome>();
        Units::init();
        MySettings::instance();
        AppColors::init(false);
        channels.initChannels();
        DevicesModule::install();
        // These two inputs appear in the selection list later as I_knob and I_lever, with a prefix
        // the XML does not have.
        InputChannelsModel::programWide()->loadFromXml(
            QStringLiteral("<inputChannels><inputChannel name=\"knob\"/><inputChannel name=\"lever\"/>"
                           "</inputChannels>"),
            false);
    }

    void titleAndToolTipFollowTheSetup()
    {
        ResultScreenTestDesktop desktop;
        auto* widget = new FlagWidget(desktop.mdi, 0);
        QCOMPARE(widget->titleText.text(), QStringLiteral("-"));
        QVERIFY(widget->toolTip().isEmpty());

        auto channel = makeChannel(QStringLiteral("oil_temp"));
        channel->setup->comment = QStringLiteral("sump sensor");
        const int before = widget->overrideCalls;
        widget->setChannel(channel.get());
        // Binding alone must run the override, before any setup signal is sent.
        QVERIFY(widget->overrideCalls > before);
        // The title shows the display name, while the tool tip starts with the key and adds the
        // comment on a second line.
        QCOMPARE(widget->titleText.text(), QStringLiteral("OIL_TEMP"));
        QCOMPARE(widget->toolTip(), QStringLiteral("oil_temp\nsump sensor"));

        channel->setup->comment.clear();
        // Without a display name the title falls back to the key, and without a comment the tool
        // tip is the key alone, with no trailing line break.
        channel->setup->displayName.clear();
        emit channel->setup->signal_setupChanged();
        QCOMPARE(widget->titleText.text(), QStringLiteral("oil_temp"));
        QCOMPARE(widget->toolTip(), QStringLiteral("oil_temp"));

        widget->setChannel(nullptr);
        QCOMPARE(widget->titleText.text(), QStringLiteral("-"));
        QVERIFY(widget->toolTip().isEmpty());
        // The old channel no longer reaches the widget.
        const int calls = widget->overrideCalls;
        emit channel->setup->signal_setupChanged();
        QCOMPARE(widget->overrideCalls, calls);
        delete widget;
    }

    void keyOfAChannelNotLoadedIsKept()
    {
        ResultScreenTestDesktop desktop;
        auto* widget = new FlagWidget(desktop.mdi, 0);
        QDomDocument doc;

        struct Case_t
        {
            const char* key; // null: no attribute
            bool bindNoneAfter;
            const char* written; // null: no attribute written
        };
        // The cases run in this order on one widget, so each load also has to replace what the
        // case before it left. The second case shows that binding no channel drops a kept key,
        // although merely failing to find the channel does not.
        const QList<Case_t> cases = {
            {"I_not_loaded_yet", false, "I_not_loaded_yet"},
            {"I_not_loaded_yet", true, nullptr},
            {nullptr, false, nullptr},
            {"engine_speed", false, "engine_speed"},
        };
        for (const Case_t& c : cases) {
            QDomElement in = doc.createElement(QStringLiteral("setup"));
            if (c.key)
                in.setAttribute(QStringLiteral("variableKey"), QLatin1String(c.key));
            widget->loadSetup(in);
            if (c.bindNoneAfter)
                widget->setChannel(nullptr);
            const bool resolved = widget->getChannel() != nullptr;
            // Compares two truth values: the title is "-" exactly when no channel was found, which
            // here holds for all cases but engine_speed.
            QCOMPARE(widget->titleText.text() == QLatin1String("-"), !resolved);
            if (!resolved)
                QVERIFY(widget->toolTip().isEmpty());
            QDomElement out = doc.createElement(QStringLiteral("setup"));
            widget->saveSetup(out);
            QCOMPARE(out.hasAttribute(QStringLiteral("variableKey")), c.written != nullptr);
            if (c.written)
                QCOMPARE(out.attribute(QStringLiteral("variableKey")), QLatin1String(c.written));
        }
        delete widget;
    }

    void menuEntries_data()
    {
        QTest::addColumn<int>("flags");
        QTest::addColumn<bool>("bound");
        QTest::addColumn<bool>("autorange");
        QTest::addColumn<QStringList>("entries");
        using W = AbstractRMdiWidget;
        const QString sel = QStringLiteral("Select channel");
        const QString conf = QStringLiteral("Configure channel");
        const QString widget = QStringLiteral("Configure widget");
        const QString reset = QStringLiteral("Reset autorange");
        const QString max = QStringLiteral("Reset max indicator");
        const QString min = QStringLiteral("Reset min indicator");
        const QString bar = QStringLiteral("|");
        const QStringList tail = {bar, QStringLiteral("Copy widget"), bar, QStringLiteral("Close widget")};
        // The flags allow an entry but do not guarantee it. "Configure channel" also needs a bound
        // channel, and "Reset autorange" needs a bound channel with autorange on, as the rows
        // below show.
        const int number = W::MenuSelectChannel | W::MenuConfigureChannel | W::MenuConfigureWidget;
        const int bar_ = number | W::MenuResetAutorange;
        QTest::newRow("number unbound") << number << false << true << (QStringList{sel, bar, widget} + tail);
        QTest::newRow("number bound") << number << true << false << (QStringList{sel, conf, bar, widget} + tail);
        QTest::newRow("bar bound, autorange")
            << bar_ << true << true << (QStringList{sel, conf, bar, widget, reset} + tail);
        QTest::newRow("bar bound, fixed range")
            << bar_ << true << false << (QStringList{sel, conf, bar, widget} + tail);
        QTest::newRow("bar unbound, autorange") << bar_ << false << true << (QStringList{sel, bar, widget} + tail);
        QTest::newRow("gauge") << (bar_ | W::MenuResetIndicators) << true << true
                               << (QStringList{sel, conf, bar, widget, reset, max, min} + tail);
        // Choosing an input channel has the same entry text as choosing a channel. With no widget
        // entries between them, two separators follow each other in the list.
        QTest::newRow("input widget") << (W::MenuSelectInputChannel | W::MenuConfigureChannel) << true << false
                                      << (QStringList{sel, conf, bar} + tail);
        // Even without flags the common tail remains, beginning with its separator.
        QTest::newRow("none") << 0 << true << true << (QStringList{bar} + tail);
    }

    void menuEntries()
    {
        QFETCH(int, flags);
        QFETCH(bool, bound);
        QFETCH(bool, autorange);
        QFETCH(QStringList, entries);
        ResultScreenTestDesktop desktop;
        auto* widget = new FlagWidget(desktop.mdi, flags);
        auto channel = makeChannel(QStringLiteral("x"));
        // The lower end stays fixed in all rows, so autorange at the upper end alone must be
        // enough for the reset entry.
        channel->setup->autorangeMin = false;
        channel->setup->autorangeMax = autorange;
        if (bound)
            widget->setChannel(channel.get());
        PopupMenuReader reader;
        widget->slot_standardMdiContextMenu(QPoint(5, 5));
        // If no menu had opened, the entries would say nothing; this makes that failure plain.
        QVERIFY(reader.seen);
        QCOMPARE(reader.entries, entries);
        delete widget;
    }

    void menuActsOnTheWidget()
    {
        ResultScreenTestDesktop desktop;
        using W = AbstractRMdiWidget;
        auto* widget = new FlagWidget(desktop.mdi, W::MenuConfigureWidget | W::MenuResetAutorange);
        auto channel = makeChannel(QStringLiteral("x"));
        widget->setChannel(channel.get());
        {
            // The braces end the first reader before the second one is made, so a single reader is
            // present for each menu.
            PopupMenuReader reader(QStringLiteral("Configure widget"));
            widget->slot_standardMdiContextMenu(QPoint(5, 5));
        }
        {
            PopupMenuReader reader(QStringLiteral("Reset autorange"));
            widget->slot_standardMdiContextMenu(QPoint(5, 5));
        }
        // One call each also shows that neither entry set off the other's action.
        QCOMPARE(widget->configured, 1);
        QCOMPARE(widget->autoranged, 1);
        delete widget;
    }

    void selectedWidgetShowsTheSelectionMenu()
    {
        ResultScreenTestDesktop desktop;
        auto* widget = new FlagWidget(desktop.mdi, AbstractRMdiWidget::MenuSelectChannel);
        // Selecting swaps the whole menu: the MenuSelectChannel flag is set, yet its entry is gone
        // and the entry for several widgets is there.
        widget->setSelected(true);
        PopupMenuReader reader;
        widget->slot_standardMdiContextMenu(QPoint(5, 5));
        QVERIFY(reader.seen);
        QVERIFY(reader.entries.contains(QStringLiteral("Copy widgets")));
        QVERIFY(!reader.entries.contains(QStringLiteral("Select channel")));
        delete widget;
    }

    void selectChannelFromTheMenu()
    {
        ResultScreenTestDesktop desktop;
        using W = AbstractRMdiWidget;
        // With both flags the menu has two entries called "Select channel", so the reader is also
        // given an index to tell them apart: 0 for the first and 1 for the second.
        auto* widget = new FlagWidget(desktop.mdi, W::MenuSelectChannel | W::MenuSelectInputChannel);

        // Entry 2 offers the visible input channels; the pick is bound.
        QStringList rows;
        {
            ModalAnswerer answerer({pickFirst(QStringLiteral("lever"), &rows)});
            PopupMenuReader reader(QStringLiteral("Select channel"), 1);
            widget->slot_standardMdiContextMenu(QPoint(5, 5));
            // Nothing pending means the dialog did open and its handler was used up.
            QCOMPARE(answerer.pending(), 0);
        }
        // Both inputs are listed because the rows were taken before "lever" was typed; the engine
        // channels are missing from this list.
        QCOMPARE(rows, (QStringList{QStringLiteral("I_knob"), QStringLiteral("I_lever")}));
        QCOMPARE(widget->getChannel(), InputChannelsModel::programWide()->channelByName(QStringLiteral("I_lever")));

        // Entry 1 offers every visible channel; cancelling changes nothing.
        {
            // The handler overwrites `rows` with the longer list and then rejects, which must
            // leave I_lever bound.
            ModalAnswerer answerer({[&rows](QWidget* dialog) {
                rows = selectionRows(dialog);
                static_cast<QDialog*>(dialog)->reject();
            }});
            PopupMenuReader reader(QStringLiteral("Select channel"), 0);
            widget->slot_standardMdiContextMenu(QPoint(5, 5));
            QCOMPARE(answerer.pending(), 0);
        }
        QCOMPARE(rows.size(), channels.getVisibleChannels().size());
        QVERIFY(rows.contains(QStringLiteral("engine_speed")));
        QCOMPARE(widget->getChannel(), InputChannelsModel::programWide()->channelByName(QStringLiteral("I_lever")));
        QCOMPARE(desktop.mdi->getWidgets().size(), 0); // FlagWidget is not on the desktop's list
        delete widget;
    }

    void newWidgetFromTheDesktopMenu()
    {
        ResultScreenTestDesktop desktop;
        // Cancelled "Select Item": the new number closes at once.
        {
            ModalAnswerer answerer({rejectDialog()});
            PopupMenuReader reader(QStringLiteral("New number"));
            desktop.mdi->slot_contextMenu(QPoint(40, 40));
            QCOMPARE(answerer.pending(), 0);
        }
        // The size is retried because the cancelled widget may leave the desktop's list only after
        // the menu call has returned.
        QTRY_COMPARE(desktop.mdi->getWidgets().size(), 0);

        // Accepted: bound to the channel, and the desktop file has it after its save.
        {
            ModalAnswerer answerer({pickFirst(QStringLiteral("engine_speed"))});
            PopupMenuReader reader(QStringLiteral("New number"));
            desktop.mdi->slot_contextMenu(QPoint(40, 40));
            QCOMPARE(answerer.pending(), 0);
        }
        QCOMPARE(desktop.mdi->getWidgets().size(), 1);
        // The cast yields null for another widget type, which the check below catches before the
        // pointer is used.
        auto* number = qobject_cast<RMdiNumber*>(desktop.mdi->getWidgets().at(0));
        QVERIFY(number);
        QCOMPARE(number->getChannel()->setup->key, QStringLiteral("engine_speed"));
        // Waits for the save, so that the at(0) that follows has an element to return.
        QTRY_COMPARE(desktopFileWidgets(desktop.mdi->getFileName()).size(), 1);
        const QDomElement element = desktopFileWidgets(desktop.mdi->getFileName()).at(0);
        QCOMPARE(element.tagName(), QStringLiteral("number"));
        QCOMPARE(element.firstChildElement(QStringLiteral("setup")).attribute(QStringLiteral("variableKey")),
                 QStringLiteral("engine_speed"));
    }

    void typeTablesAreTheProducts()
    {
        ResultScreenTestDesktop desktop;
        QCOMPARE(desktop.mdi->getMdiType(), 0);
        // The position in this list is the type number given to add and createWidget, so 1 is the
        // number widget used by the next case. The key is also the element's tag name in the
        // desktop file, as the case above shows; moving or renaming entries affects both.
        QCOMPARE(desktop.mdi->getTypeKeys().size(), 18);
        QCOMPARE(desktop.mdi->getTypeKeys().at(1), QStringLiteral("number"));
        QCOMPARE(desktop.mdi->getTypeNames().at(0), QStringLiteral("indicator"));
        // These type numbers have a place in the tables, but createWidget must return nothing for
        // them.
        for (int type : {4, 5, 6, 7, 11, 12})
            QVERIFY(!desktop.mdi->createWidget(type, QRect(0, 0, -1, -1), false));
        QVERIFY(desktop.mdi->getFileName().startsWith(MySettings::instance().desktopsDir.absolutePath()));
    }

    void timerUpdatesWhileActive()
    {
        ResultScreenTestDesktop desktop;
        auto* number = static_cast<RMdiNumber*>(desktop.add(1, QRect(0, 0, 250, 70)));
        auto channel = makeChannel(QStringLiteral("rpm"));
        number->setChannel(channel.get());
        channel->setValue(42.0, 1);
        // A pause with updates switched off: the value has been set, and the text must still be
        // empty afterwards.
        QTest::qWait(50);
        QVERIFY(number->getValueText().isEmpty());
        // From here on the case does not call updateDisplay itself; the text has to arrive through
        // the desktop's own updates, hence the retried comparisons.
        desktop.mdi->activateUpdates();
        QTRY_COMPARE(number->getValueText(), QStringLiteral("42"));
        // The clock moves on: later values show too.
        channel->setValue(43.0, 2);
        QTRY_COMPARE(number->getValueText(), QStringLiteral("43"));
        // The clock is monotonic milliseconds, not the wall clock.
        QVERIFY(qAbs(number->lastDisplayUpdateMs - QDateTime::currentMSecsSinceEpoch()) > 1000LL * 3600 * 24);
        // Updates stop before the channel is unbound and released at the end of the case.
        desktop.mdi->deactivateUpdates();
        QVERIFY(!desktop.mdi->updatesActive());
        number->setChannel(nullptr);
    }

private:
    std::unique_ptr<TestUtil::TemporaryHome> home;
};

VARNIX_TEST_MAIN(TestRMdiBase)
#include "tst_rmdibase.moc"
