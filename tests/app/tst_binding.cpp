/*
 * Checks how MySettings ties editors, splitters, headers, password fields and dialogs to stored
 * values. Most tests follow one path: bind a named widget, change it, destroy the settings object
 * and build a new one in the same home, then bind a fresh widget of the same name and compare. The
 * object name forms the settings key, so both widgets must carry the same one. init() and
 * cleanup() give each test its own home and settings object. Small fake editors and a dialog
 * supply the properties and signals that some bindings need, and a helper set indexed by Kind
 * drives nine editor cases through the same test.
 */
#include "TestMain.h"
#include "app/MySettings.h"
#include "app/binding/FilePasswordStore.h"
#include "app/binding/HeaderStateCheck.h"
#include "TestUtil.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <memory>

// Stand-ins for editors of later subsystems, written to the binding contract.
class FakeAxis : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString unitName MEMBER unitName)
    Q_PROPERTY(int decimals MEMBER decimals)
    Q_PROPERTY(QString channelKey MEMBER channelKey)

public:
    using QObject::QObject;
    // The three values are open to callers as Qt properties through MEMBER, so they can be read
    // and set by name without knowing this class. An empty channelKey means that no channel is
    // chosen.
    QString unitName = "m";
    int decimals = 2;
    QString channelKey;
};

// Offers a point list as its user property and two axes through an invokable method, so a caller
// can work through the meta-object alone. Nothing here emits the signals: the setter only stores,
// and the tests emit by hand. An emission that a spy counts during binding thus comes from the
// binding code.
class FakePointVectorEditor : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QList<QPointF> vector READ getVector WRITE slot_setVector NOTIFY signal_vectorChanged USER true)

public:
    FakePointVectorEditor()
    {
        // The axes are child objects of the editor and are deleted with it.
        axes[0] = new FakeAxis(this);
        axes[1] = new FakeAxis(this);
    }
    QList<QPointF> getVector() const { return points; }
    // Only 0 and 1 are valid; other numbers, negative ones included, give null and never reach
    // past the array.
    Q_INVOKABLE QObject* getAxis(int index) const { return index == 0 || index == 1 ? axes[index] : nullptr; }

    QList<QPointF> points;
    FakeAxis* axes[2];

public slots:
    // Stores without emitting signal_vectorChanged, which is what lets pointVectorEditorContract()
    // count the binding's own announcement.
    void slot_setVector(const QList<QPointF>& list) { points = list; }

signals:
    void signal_vectorChanged(QList<QPointF> vector);
    // Carries no values, so a listener has to read the axes itself to learn what changed.
    void signal_setupChanged();
};

// Holds a list of numbers as its user property, with a silent setter like that of the point
// editor. The two starting numbers let a test tell an untouched editor from one that was given an
// empty list.
class FakeLossModelEditor : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QList<double> lossModel READ getLossModel WRITE setLossModel NOTIFY signal_lossModelChanged USER true)

public:
    QList<double> getLossModel() const { return coefficients; }
    void setLossModel(const QList<double>& list) { coefficients = list; }
    QList<double> coefficients{1.0, 2.0};

signals:
    void signal_lossModelChanged(QList<double> lossModel);
};

// Adds the closing signal that bindDialog() is tested with. The test emits it by hand, so the
// dialog need not be shown or closed.
class ClosingDialog : public QDialog
{
    Q_OBJECT
signals:
    void signal_windowClosed();
};

class TestBinding : public QObject
{
    Q_OBJECT

private:
    // Held by pointer so that each test can get a new home and drop it at a chosen moment in
    // cleanup().
    std::unique_ptr<TestUtil::TemporaryHome> home;

    // Returns the current settings object and gives it a file-based password store if it has none.
    // Tests call this anew each time instead of keeping the reference, which restart() would leave
    // dangling.
    MySettings& store()
    {
        MySettings& s = MySettings::instance();
        // Looks among the child objects, so repeated calls don't replace a password store that is
        // already there.
        if (!s.findChild<FilePasswordStore*>())
            s.setPasswordStore(new FilePasswordStore(s.settingsDir.absolutePath()));
        return s;
    }
    // The next start of the program, same home.
    void restart()
    {
        // Destroying the object ends the old session; the next store() call builds a new one that
        // has to read its values from disk.
        MySettings::destroyInstance();
        store();
    }

    // Names the editor cases. The value travels as an int through the test data, and the same
    // value must go to each helper below, since these cast the widget by it. The two combo cases
    // use the same widget but are bound by different values.
    enum Kind {
        CheckBox,
        Spin,
        DoubleSpin,
        Slider,
        Tabs,
        Line,
        PlainText,
        ComboIndex,
        ComboText
    };

    // Builds an editor of the kind named "editor", with a first value.
    static QWidget* makeEditor(int kind)
    {
        QWidget* w = nullptr;
        switch (kind) {
        case CheckBox:
            w = new QCheckBox;
            break;
        case Spin: {
            auto* s = new QSpinBox;
            // The range is set before the value, because a spin box clamps its value to the range
            // in force. It has room for both the first value 5 and the later 42.
            s->setRange(0, 100);
            s->setValue(5);
            w = s;
            break;
        }
        case DoubleSpin: {
            auto* s = new QDoubleSpinBox;
            s->setRange(0, 100);
            s->setValue(1.5);
            w = s;
            break;
        }
        case Slider: {
            auto* s = new QSlider;
            s->setRange(0, 100);
            s->setValue(10);
            w = s;
            break;
        }
        case Tabs: {
            auto* t = new QTabWidget;
            // Three pages, so that index 2, used as the changed value, exists and differs from the
            // first page.
            t->addTab(new QLabel, "a");
            t->addTab(new QLabel, "b");
            t->addTab(new QLabel, "c");
            w = t;
            break;
        }
        case Line: {
            auto* l = new QLineEdit;
            l->setText("first");
            w = l;
            break;
        }
        case PlainText: {
            auto* p = new QPlainTextEdit;
            p->setPlainText("first");
            w = p;
            break;
        }
        // One widget for both cases, with item 0 selected after filling. Bound by index it stores
        // 0, bound by text it stores "zero".
        case ComboIndex:
        case ComboText: {
            auto* c = new QComboBox;
            c->addItems({"zero", "one", "two"});
            w = c;
            break;
        }
        }
        // The name becomes the last part of the key, "UserSetting/editor". Widgets of all kinds
        // share it, which lets a test bind a second widget to the first one's value.
        w->setObjectName("editor");
        return w;
    }
    // The casts are unchecked, so kind must be the one makeEditor() was called with.
    void bind(int kind, QWidget* w)
    {
        MySettings& s = store();
        switch (kind) {
        case CheckBox:
            s.bindCheckBox(static_cast<QCheckBox*>(w));
            break;
        case Spin:
            s.bindSpinBox(static_cast<QSpinBox*>(w));
            break;
        case DoubleSpin:
            s.bindDoubleSpinBox(static_cast<QDoubleSpinBox*>(w));
            break;
        case Slider:
            s.bindSlider(static_cast<QSlider*>(w));
            break;
        case Tabs:
            s.bindTabWidget(static_cast<QTabWidget*>(w));
            break;
        case Line:
            s.bindLineEdit(static_cast<QLineEdit*>(w));
            break;
        case PlainText:
            s.bindPlainTextEdit(static_cast<QPlainTextEdit*>(w));
            break;
        // Stores the item number, while the next case stores the item's text through another
        // function.
        case ComboIndex:
            s.bindComboBox(static_cast<QComboBox*>(w));
            break;
        case ComboText:
            s.bindComboBoxText(static_cast<QComboBox*>(w));
            break;
        }
    }
    // The signal a screen connects to, and the change a user makes.
    static const char* changeSignal(int kind)
    {
        // Returned as text made by the SIGNAL macro, the form in which QSignalSpy takes a signal
        // chosen at run time. The argument types must match the widget's signal exactly, or the
        // spy would not connect.
        switch (kind) {
        case CheckBox:
            return SIGNAL(stateChanged(int));
        case Spin:
            return SIGNAL(valueChanged(int));
        case DoubleSpin:
            return SIGNAL(valueChanged(double));
        case Slider:
            return SIGNAL(valueChanged(int));
        case Tabs:
            return SIGNAL(currentChanged(int));
        case Line:
            return SIGNAL(textChanged(QString));
        case PlainText:
            return SIGNAL(textChanged());
        case ComboIndex:
            return SIGNAL(currentIndexChanged(int));
        case ComboText:
            return SIGNAL(currentTextChanged(QString));
        }
        return nullptr;
    }
    static void userChange(int kind, QWidget* w)
    {
        // Calls the widget's setter, which emits the change signal as a user's action would. Each
        // value differs from the one in makeEditor(), because these setters stay quiet when
        // nothing changes.
        switch (kind) {
        case CheckBox:
            static_cast<QCheckBox*>(w)->setChecked(true);
            break;
        case Spin:
            static_cast<QSpinBox*>(w)->setValue(42);
            break;
        case DoubleSpin:
            static_cast<QDoubleSpinBox*>(w)->setValue(7.25);
            break;
        case Slider:
            static_cast<QSlider*>(w)->setValue(33);
            break;
        case Tabs:
            static_cast<QTabWidget*>(w)->setCurrentIndex(2);
            break;
        case Line:
            static_cast<QLineEdit*>(w)->setText("changed");
            break;
        case PlainText:
            static_cast<QPlainTextEdit*>(w)->setPlainText("changed");
            break;
        case ComboIndex:
        case ComboText:
            static_cast<QComboBox*>(w)->setCurrentIndex(2);
            break;
        }
    }
    static QVariant shown(int kind, QWidget* w)
    {
        // Returns the value in the form the binding stores, so that it can be compared with the
        // test data.
        switch (kind) {
        case CheckBox:
            // The check state is a number: 0 for unchecked and 2 for checked, which is why the
            // data rows hold 0 and 2 and not a bool.
            return int(static_cast<QCheckBox*>(w)->checkState());
        case Spin:
            return static_cast<QSpinBox*>(w)->value();
        case DoubleSpin:
            return static_cast<QDoubleSpinBox*>(w)->value();
        case Slider:
            return static_cast<QSlider*>(w)->value();
        case Tabs:
            return static_cast<QTabWidget*>(w)->currentIndex();
        case Line:
            return static_cast<QLineEdit*>(w)->text();
        case PlainText:
            return static_cast<QPlainTextEdit*>(w)->toPlainText();
        case ComboIndex:
            return static_cast<QComboBox*>(w)->currentIndex();
        case ComboText:
            return static_cast<QComboBox*>(w)->currentText();
        }
        return {};
    }

private slots:
    void init()
    {
        // The home comes first, since the settings object takes its folder from it.
        home = std::make_unique<TestUtil::TemporaryHome>();
        store();
    }
    void cleanup()
    {
        // The settings are destroyed while the home still exists, so what they write at the end
        // lands in the temporary folder.
        MySettings::destroyInstance();
        home.reset();
    }

    void bindWritesRestoresAndEmitsOnce_data()
    {
        // "first" must equal what makeEditor() sets and "changed" what userChange() sets. A change
        // in one of these helpers needs the same change here.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QVariant>("first");
        QTest::addColumn<QVariant>("changed");
        QTest::newRow("check box") << int(CheckBox) << QVariant(0) << QVariant(2);
        QTest::newRow("spin box") << int(Spin) << QVariant(5) << QVariant(42);
        QTest::newRow("double spin box") << int(DoubleSpin) << QVariant(1.5) << QVariant(7.25);
        QTest::newRow("slider") << int(Slider) << QVariant(10) << QVariant(33);
        QTest::newRow("tab widget") << int(Tabs) << QVariant(0) << QVariant(2);
        QTest::newRow("line edit") << int(Line) << QVariant("first") << QVariant("changed");
        QTest::newRow("plain text") << int(PlainText) << QVariant("first") << QVariant("changed");
        QTest::newRow("combo by index") << int(ComboIndex) << QVariant(0) << QVariant(2);
        QTest::newRow("combo by text") << int(ComboText) << QVariant("zero") << QVariant("two");
    }
    void bindWritesRestoresAndEmitsOnce()
    {
        QFETCH(int, kind);
        QFETCH(QVariant, first);
        QFETCH(QVariant, changed);
        const QString key = "UserSetting/editor";
        {
            // The first widget lives only in this block, so it is gone before the settings object
            // it was bound to is destroyed.
            std::unique_ptr<QWidget> w(makeEditor(kind));
            // Makes sure that the value read after binding was put there by the binding itself.
            QVERIFY(!store().contains(key));
            bind(kind, w.get());
            // Compared as text, because numbers read back from an ini file come as strings: 7.25
            // and "7.25" count as equal.
            QCOMPARE(store().value(key).toString(), first.toString()); // written at once
            userChange(kind, w.get());
            QCOMPARE(store().value(key).toString(), changed.toString());
        }
        restart();
        std::unique_ptr<QWidget> w(makeEditor(kind));
        // Connected before binding: sees one emission, none during the restore.
        QWidget* raw = w.get();
        // The widget is built and has its first value before the spy starts, so only the binding's
        // effects are counted.
        QSignalSpy spy(raw, changeSignal(kind));
        bind(kind, raw);
        QCOMPARE(shown(kind, raw).toString(), changed.toString());
        QCOMPARE(spy.count(), 1);
    }

    // A start binds each editor to what it stored; announcing that value writes nothing,
    // so settings.ini is not rewritten by every start. Changes reach the file.
    void restoredValueNotWrittenBack_data() { bindWritesRestoresAndEmitsOnce_data(); }
    void restoredValueNotWrittenBack()
    {
        QFETCH(int, kind);
        QFETCH(QVariant, changed);
        const QString key = "UserSetting/editor";
        // The path is kept because the settings object is destroyed before the file is read.
        const QString path = store().fileName();
        {
            std::unique_ptr<QWidget> w(makeEditor(kind));
            bind(kind, w.get());
            userChange(kind, w.get());
        }
        MySettings::destroyInstance();
        // A separate object reads the file, which shows that the change reached the disk and not
        // just the memory of the old session.
        QCOMPARE(QSettings(path, QSettings::IniFormat).value(key).toString(), changed.toString());
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::Append));
            // QSettings doesn't keep comments when it writes an ini file. As long as this line is
            // there, the file has not been rewritten.
            file.write("; gone with a rewrite\n");
        }
        std::unique_ptr<QWidget> w(makeEditor(kind));
        bind(kind, w.get());
        QCOMPARE(shown(kind, w.get()).toString(), changed.toString());
        // Forces out a pending write. Without it a value written back by the binding could still
        // be waiting in memory and the check would pass by luck.
        store().sync();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY2(file.readAll().contains("; gone with a rewrite"), "settings.ini rewritten by the restore");
    }

    void wrongStoredTypes()
    {
        store().setValue("UserSetting/editor", "abc");
        std::unique_ptr<QWidget> spin(makeEditor(Spin));
        bind(Spin, spin.get());
        // The text is no number, so the spin box keeps its own 5, and that 5 replaces "abc" in the
        // settings.
        QCOMPARE(static_cast<QSpinBox*>(spin.get())->value(), 5);
        QCOMPARE(store().value("UserSetting/editor").toInt(), 5);

        store().setValue("UserSetting/editor", "abc");
        std::unique_ptr<QWidget> box(makeEditor(CheckBox));
        // Checked beforehand, so the unchecked state below can only come from the restore. Unlike
        // the spin box, the check box doesn't keep its own state on unusable text but falls back
        // to unchecked.
        static_cast<QCheckBox*>(box.get())->setChecked(true);
        bind(CheckBox, box.get());
        QCOMPARE(static_cast<QCheckBox*>(box.get())->checkState(), Qt::Unchecked);
    }

    void comboBoxRestoredByText()
    {
        store().setValue("UserSetting/editor", "two");
        // Lets a combo box that is bound by index accept a stored item text. "two" is found as
        // item 2, and the setting is then replaced by the number 2.
        store().restoreComboBoxesByText = true;
        std::unique_ptr<QWidget> w(makeEditor(ComboIndex));
        bind(ComboIndex, w.get());
        QCOMPARE(static_cast<QComboBox*>(w.get())->currentIndex(), 2);
        QCOMPARE(store().value("UserSetting/editor").toInt(), 2);
    }

    void splitterSizesOnlyWhenCountMatches()
    {
        QSplitter splitter;
        splitter.setObjectName("split");
        for (int i = 0; i < 3; ++i)
            splitter.addWidget(new QLabel("x"));
        splitter.resize(300, 100);
        splitter.show();
        // Sizes are settled only once the splitter is laid out in a shown window; read earlier,
        // they could still change and spoil the comparison.
        QVERIFY(QTest::qWaitForWindowExposed(&splitter));
        const QList<int> before = splitter.sizes();

        // Two sizes for three panes. The list doesn't fit, so the splitter must keep the sizes it
        // had.
        store().setValue("UserSetting/split/splitterSizes", QVariant::fromValue(QList<int>{100, 200}));
        store().bindSplitter(&splitter);
        QCOMPARE(splitter.sizes(), before);

        splitter.setSizes({50, 100, 150});
        // setSizes() doesn't emit this signal; Qt sends it when a handle is dragged. The test
        // emits it to trigger the save.
        emit splitter.splitterMoved(50, 1);
        const QVariant stored = store().value("UserSetting/split/splitterSizes");
        // Compared with sizes() and not with the list passed in, because the splitter may adjust
        // the numbers to the room left by its handles.
        QCOMPARE(stored.value<QList<int>>(), splitter.sizes());

        QSplitter again;
        again.setObjectName("split");
        for (int i = 0; i < 3; ++i)
            again.addWidget(new QLabel("x"));
        // Same width, pane count and shown state as the first splitter, so that the stored sizes
        // can be met exactly.
        again.resize(300, 100);
        again.show();
        QVERIFY(QTest::qWaitForWindowExposed(&again));
        restart();
        store().bindSplitter(&again);
        QCOMPARE(again.sizes(), splitter.sizes());
    }

    void headerStatesSavedOnceAfterBurst()
    {
        QStandardItemModel model(3, 4);
        QTableView a, b;
        a.setModel(&model);
        b.setModel(&model);
        a.horizontalHeader()->setObjectName("a_header");
        b.horizontalHeader()->setObjectName("b_header");
        store().bindHeaderView(a.horizontalHeader());
        store().bindHeaderView(b.horizontalHeader());
        // Binding a header stores nothing at first, unlike the editors, whose value is written at
        // once.
        QVERIFY(!store().contains("UserSetting/a_header"));

        a.horizontalHeader()->resizeSection(0, 120);
        a.horizontalHeader()->resizeSection(1, 130);
        QTest::qWait(300);
        // Started just before the last resize, so the time it shows is never less than the age of
        // that change.
        QElapsedTimer sinceLast;
        sinceLast.start();
        b.horizontalHeader()->resizeSection(2, 140);
        // Both headers wait together. The two resizes of the first header count as one entry.
        QCOMPARE(store().pendingHeaderViews.size(), 2);
        QTest::qWait(300); // 600 ms after the first resize, 300 after the last
        // The first header's change is older than the second's, yet nothing is stored. The later
        // change to another header has thus put off the save for both.
        VARNIX_COMPARE_BEFORE(sinceLast, 450, store().contains("UserSetting/a_header"), false);
        QTRY_VERIFY_WITH_TIMEOUT(store().contains("UserSetting/b_header"), 1000);
        // Checked without more waiting: once the second header is stored the first must be too, as
        // one save handles the whole waiting list.
        QVERIFY(store().contains("UserSetting/a_header"));
        QVERIFY(store().pendingHeaderViews.isEmpty());

        // Next start: the state comes back, sections stay movable.
        restart();
        QTableView c;
        c.setModel(&model);
        c.horizontalHeader()->setObjectName("a_header");
        store().bindHeaderView(c.horizontalHeader());
        QCOMPARE(c.horizontalHeader()->sectionSize(0), 120);
        QCOMPARE(c.horizontalHeader()->sectionSize(1), 130);
        QVERIFY(c.horizontalHeader()->sectionsMovable());
    }

    // A damaged state from settings.ini: the header keeps its defaults instead of
    // allocating gigabytes in restoreState.
    void damagedHeaderStateIsRefused_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("section span of INT_MAX") << "span";
        QTest::newRow("index list longer than the state") << "indices";
        QTest::newRow("index out of range") << "index";
        QTest::newRow("cut off") << "cut";
        QTest::newRow("wrong marker") << "marker";
        QTest::newRow("far too large") << "large";
    }
    void damagedHeaderStateIsRefused()
    {
        QFETCH(QString, damage);
        QStandardItemModel model(3, 4);
        QTableView source;
        source.setModel(&model);
        // Moves a section so that the saved state holds the lists of visual and logical indices;
        // the offsets below count on them.
        source.horizontalHeader()->moveSection(0, 2);
        source.horizontalHeader()->resizeSection(1, 130);
        // A state with a hidden section must pass the check as well, so refusal is not simply the
        // answer to an unusual layout.
        source.horizontalHeader()->hideSection(3);
        QVERIFY(HeaderStateCheck::isSound(source.horizontalHeader()->saveState()));
        // Shown again before the state is saved for damaging, because hidden sections would add
        // entries and shift the offsets computed below.
        source.horizontalHeader()->showSection(3);
        QByteArray state = source.horizontalHeader()->saveState();
        QVERIFY(HeaderStateCheck::isSound(state));

        // The layout saveState writes: 4 sections, visual and logical indices kept.
        auto put = [&state](qsizetype at, quint32 value) {
            // Writes the highest byte first, the order QDataStream uses by default: 0x7ffffff0
            // becomes 7f, ff, ff, f0.
            for (int i = 0; i < 4; ++i)
                state[at + i] = char(value >> (24 - 8 * i));
        };
        const qsizetype visualList = 21;
        // Worked out: 21 + 2 * 20 = 61 after the two index lists, 66 and 70 after the next two
        // parts, then 37 more bytes lead to 107. Each index list is a 4-byte length and four
        // 4-byte entries.
        const qsizetype sectionList = visualList + 2 * (4 + 16) + (4 + 1) + (4 + 0) + 8 + 5 + 16 + 8;
        // With the list at 107, "span" overwrites the four bytes from 115. "indices" changes the
        // length at 21, and "index" the first entry at 25. "cut" leaves 107 + 10 = 117 bytes, so
        // the state ends inside the section list. "large" adds 1048576 bytes behind a state that
        // is otherwise whole.
        if (damage == "span")
            put(sectionList + 4 + 4, 0x7fffffff);
        else if (damage == "indices")
            put(visualList, 0x7fffffff);
        else if (damage == "index")
            put(visualList + 4, 0x7ffffff0);
        else if (damage == "cut")
            state.chop(state.size() - sectionList - 10);
        else if (damage == "marker")
            put(0, 0xfe);
        else if (damage == "large")
            state.append(QByteArray(1 << 20, '\x7f'));
        // The check is tested by itself first. What follows shows that bindHeaderView() acts on a
        // state like this by leaving the header alone.
        QVERIFY(!HeaderStateCheck::isSound(state));

        store().setValue("UserSetting/damaged_header", state);
        QTableView view;
        view.setModel(&model);
        view.horizontalHeader()->setObjectName("damaged_header");
        // Taken before binding, as the reference for a header that was not touched.
        const int defaultSize = view.horizontalHeader()->sectionSize(1);
        store().bindHeaderView(view.horizontalHeader());
        QCOMPARE(view.horizontalHeader()->count(), 4);
        QCOMPARE(view.horizontalHeader()->sectionSize(1), defaultSize);
        // In the saved state section 0 had been moved to place 2, so place 0 here shows that no
        // part of the order was taken over.
        QCOMPARE(view.horizontalHeader()->visualIndex(0), 0);
        QVERIFY(view.horizontalHeader()->sectionsMovable());
        store().remove("UserSetting/damaged_header");
    }

    void deletedHeaderIsSkipped()
    {
        QStandardItemModel model(3, 4);
        auto* gone = new QTableView;
        gone->setModel(&model);
        gone->horizontalHeader()->setObjectName("gone_header");
        store().bindHeaderView(gone->horizontalHeader());
        gone->horizontalHeader()->resizeSection(0, 90);
        // Deletes the header while its save is still waiting. The delayed save must notice this
        // and not use the dead pointer.
        delete gone;
        // Gives the delayed save time to run; the empty waiting list below shows that it did.
        QTest::qWait(700);
        QVERIFY(!store().contains("UserSetting/gone_header"));
        QVERIFY(store().pendingHeaderViews.isEmpty());
    }

    void passwordNeverInSettings()
    {
        {
            QLineEdit edit;
            edit.setObjectName("lineEdit_password");
            store().bindPasswordLineEdit(&edit);
            edit.setText("s3cret!");
        }
        // Ends the session so that its settings are on disk before the file is searched.
        MySettings::destroyInstance();
        QFile ini(QDir(home->path()).absoluteFilePath(".varnix/settings.ini"));
        // With nothing else stored, the file may not exist; then there is nothing to search. The
        // search is for the key name, so even an entry with an encoded password would be found.
        if (ini.open(QIODevice::ReadOnly))
            QVERIFY(!ini.readAll().contains("lineEdit_password"));
        store();
        QVERIFY(!store().contains("UserSetting/lineEdit_password"));

        QLineEdit again;
        again.setObjectName("lineEdit_password");
        QSignalSpy spy(&again, &QLineEdit::textChanged);
        store().bindPasswordLineEdit(&again);
        // The text comes back in a new session although the settings hold no such key, so it must
        // come from the password store.
        QCOMPARE(again.text(), QString("s3cret!"));
        QCOMPARE(spy.count(), 1);
    }

    void legacyPasswordMovedOutOfSettingsAndBackups()
    {
        const QString key = "UserSetting/lineEdit_smtpPassword";
        // Letters outside ASCII show whether the bytes are decoded as UTF-8 on the way back.
        const QString text = QString::fromUtf8("pässwörd");
        // The old form of the entry: the password's UTF-8 bytes in Base64, which is an encoding
        // and no encryption, stored in the ordinary settings.
        store().setValue(key, QString::fromLatin1(text.toUtf8().toBase64()));
        store().setValue("UserSetting/other", 1);
        // Puts both values into the file before the backup of it is made.
        store().sync();
        const QString backup = store().backupSettingsFile(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)));
        QVERIFY(!backup.isEmpty());
        // Confirms that the backup does hold the entry; otherwise its absence later would prove
        // nothing.
        QVERIFY(QSettings(backup, QSettings::IniFormat).contains(key));

        QLineEdit edit;
        edit.setObjectName("lineEdit_smtpPassword");
        // This one call does the whole move: it fills the field, writes the password to the
        // password store and removes the entry from the settings and from the existing backup.
        store().bindPasswordLineEdit(&edit);
        QCOMPARE(edit.text(), text);
        QVERIFY(!store().contains(key));
        QSettings copy(backup, QSettings::IniFormat);
        QVERIFY(!copy.contains(key));
        // The backup is edited and not thrown away, so unrelated values in it must survive.
        QCOMPARE(copy.value("UserSetting/other").toInt(), 1);
        QCOMPARE(QFile::permissions(backup) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
        QCOMPARE(store().passwords()->read(key).value_or(QString()), text);
    }

    void fileStoreIsOwnerOnlyAndAuthenticated()
    {
        const QString dir = store().settingsDir.absolutePath();
        FilePasswordStore files(dir);
        QVERIFY(files.write("UserSetting/p", "plain-text-here"));
        QCOMPARE(files.read("UserSetting/p").value_or(QString()), QString("plain-text-here"));
        const auto ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
        for (const QString& path : {files.dataFilePath(), files.keyFilePath()}) {
            const QFile::Permissions p = QFile::permissions(path);
            // Clears the owner bits from the permissions and expects nothing to remain. Qt can
            // report the current user's rights as ReadUser and WriteUser besides the owner's, so
            // these are allowed too; a group or other bit fails the test.
            QCOMPARE(p & ~(ownerOnly | QFile::ReadUser | QFile::WriteUser), QFile::Permissions());
        }
        QFile data(files.dataFilePath());
        QVERIFY(data.open(QIODevice::ReadOnly));
        QVERIFY(!data.readAll().contains("plain-text-here"));

        // A changed byte or an entry moved to another name is refused.
        const QByteArray key(32, 'k');
        // Key and last argument are fixed bytes, which keeps the test repeatable. The entry name
        // "a" goes into sealing along with the text.
        const QByteArray sealed = FilePasswordStore::seal(key, "a", "hello", QByteArray(16, 'n'));
        QCOMPARE(FilePasswordStore::open(key, "a", sealed).value_or(QByteArray()), QByteArray("hello"));
        // The right key with another name is refused, so an entry copied under a different name in
        // the file can't be read as that entry.
        QVERIFY(!FilePasswordStore::open(key, "b", sealed));
        QByteArray tampered = sealed;
        // Flips one single bit, the smallest change there is, and opening must give no value
        // instead of altered text.
        tampered[17] = char(tampered.at(17) ^ 1);
        QVERIFY(!FilePasswordStore::open(key, "a", tampered));
        QVERIFY(!FilePasswordStore::open(QByteArray(32, 'x'), "a", sealed));
        QVERIFY(files.remove("UserSetting/p"));
        QVERIFY(!files.read("UserSetting/p"));
    }

    void pointVectorEditorContract()
    {
        const QString key = "UserSetting/pve";
        {
            FakePointVectorEditor editor;
            editor.setObjectName("pve");
            editor.points = {{0, 1}, {2, 3}};
            // Only axis 1 gets a channel, so both the written and the left-out case are seen
            // below.
            editor.axes[1]->channelKey = "roller_1_speed";
            store().bindPointVectorEditor(&editor);
            QCOMPARE(store().value(key).value<QList<QPointF>>(), editor.points);
            QCOMPARE(store().value(key + "/1/channel").toString(), QString("roller_1_speed"));
            // An empty channel key leaves no entry at all, not an entry with empty text.
            QVERIFY(!store().contains(key + "/0/channel"));
            editor.axes[0]->unitName = "km";
            editor.axes[0]->decimals = 4;
            // Clearing the channel must remove the entry written at binding, or the next start
            // would bring the old channel back.
            editor.axes[1]->channelKey.clear();
            emit editor.signal_setupChanged();
            QCOMPARE(store().value(key + "/0/unit").toString(), QString("km"));
            QCOMPARE(store().value(key + "/0/decimals").toInt(), 4);
            QVERIFY(!store().contains(key + "/1/channel"));
            // The editor still holds its two old points, as emitting changes nothing in it. The
            // stored list must therefore come from the signal's argument and not from getVector().
            emit editor.signal_vectorChanged({{5, 6}});
            QCOMPARE(store().value(key).value<QList<QPointF>>(), QList<QPointF>({{5, 6}}));
        }
        restart();
        // The channel entry was removed above, so one is put back by hand to have a value for the
        // restore.
        store().setValue(key + "/1/channel", "engine_speed");
        FakePointVectorEditor editor;
        editor.setObjectName("pve");
        QSignalSpy vectorSpy(&editor, &FakePointVectorEditor::signal_vectorChanged);
        QSignalSpy setupSpy(&editor, &FakePointVectorEditor::signal_setupChanged);
        store().bindPointVectorEditor(&editor);
        QCOMPARE(editor.points, QList<QPointF>({{5, 6}}));
        QCOMPARE(editor.axes[0]->unitName, QString("km"));
        QCOMPARE(editor.axes[0]->decimals, 4);
        QCOMPARE(editor.axes[1]->channelKey, QString("engine_speed"));
        QCOMPARE(vectorSpy.count(), 1);
        // One announcement covers the unit, decimals and channel of both axes; it is not sent for
        // each value.
        QCOMPARE(setupSpy.count(), 1);
    }

    void lossModelEditorContract()
    {
        const QString key = "UserSetting/loss";
        {
            FakeLossModelEditor editor;
            editor.setObjectName("loss");
            store().bindLossModelEditor(&editor);
            QCOMPARE(store().value(key).value<QList<double>>(), QList<double>({1.0, 2.0}));
            // As with the point editor, the new list exists only in the signal's argument. The
            // numbers are exact in binary, so the comparison after the restart needs no tolerance.
            emit editor.signal_lossModelChanged({0.5, 0.25, 0.125});
        }
        restart();
        FakeLossModelEditor editor;
        editor.setObjectName("loss");
        QSignalSpy spy(&editor, &FakeLossModelEditor::signal_lossModelChanged);
        store().bindLossModelEditor(&editor);
        QCOMPARE(editor.coefficients, QList<double>({0.5, 0.25, 0.125}));
        QCOMPARE(spy.count(), 1);

        // A value that is no list of numbers gives an empty list.
        store().setValue(key, QVariant::fromValue(QRect(1, 2, 3, 4)));
        FakeLossModelEditor broken;
        broken.setObjectName("loss");
        store().bindLossModelEditor(&broken);
        // The editor started with 1.0 and 2.0, so an empty list means that the unusable value
        // replaced the starting one. A spin box, by contrast, keeps its own value in that case.
        QVERIFY(broken.coefficients.isEmpty());
    }

    void dialogGeometry()
    {
        ClosingDialog dialog;
        dialog.setObjectName("dlg");
        dialog.setGeometry(40, 50, 300, 200);
        store().bindDialog(&dialog);
        // Binding alone stores no geometry; it is written when the closing signal arrives.
        QVERIFY(!store().contains("UserSetting/dlg/geometry"));
        // Differs from the first geometry in all four numbers, so a value taken at binding time
        // could not pass for the one at closing.
        dialog.setGeometry(60, 70, 320, 210);
        emit dialog.signal_windowClosed();
        QCOMPARE(store().value("UserSetting/dlg/geometry").toRect(), QRect(60, 70, 320, 210));

        restart();
        ClosingDialog again;
        again.setObjectName("dlg");
        store().bindDialog(&again);
        // The dialog is never shown, so size and position must already be restored when
        // bindDialog() returns.
        QCOMPARE(again.size(), QSize(320, 210));
        QCOMPARE(again.pos(), QPoint(60, 70));
    }
};

VARNIX_TEST_MAIN(TestBinding)
#include "tst_binding.moc"
