// The progress window and the module search as the operator meets them: heartbeat texts and
// hiding, calls from a worker, STOP during a wait; the search dialog against virtual modules on
// loopback, its mode switch and its address dialogs. Runs on the offscreen platform.
//
// With TESSALY_UI_SHOTS=folder in the environment the search dialog after a connect is saved as
// folder/search.png, for a look at what the operator sees.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <system_error>
#include <thread>

#include "layout/layout_model.h"
#include "link/layout_record.h"
#include "link/link.h"
#include "shell/program.h"
#include "sim/virtual_module.h"
#include "support/layout_record_builder.h"
#include "support/loopback_module.h"
#include "support/scripted_operator.h"
#include "support/temp_dir.h"
#include "ui/dialogs/D_1SearchModules.h"
#include "ui/dialogs/D_Add_Module.h"
#include "ui/dialogs/D_Change_IP_Address.h"
#include "ui/dialogs/D_Process_Information.h"
#include "ui/ports/QtOperator.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using tessaly::D_1SearchModules;
using tessaly::D_Process_Information;

namespace {

// A main window with its progress window, driven through the Operator port as the program does.
struct ProgressFixture {
    QWidget mainWindow;
    D_Process_Information* window;
    tessaly::QtOperator op;
    QString status;
    bool suppressed = false;
    std::vector<Qt::HANDLE> livenessThreads;

    ProgressFixture() : window(new D_Process_Information(&mainWindow)), op(&mainWindow) {
        mainWindow.setGeometry(100, 100, 800, 600);
        mainWindow.show();
        window->setStatusSink([this](const QString& text) { status = text; });
        window->setSuppression([this] { return suppressed; });
        window->setLivenessCheck([this] { livenessThreads.push_back(QThread::currentThreadId()); });
    }
};

// Presses a button the way a click arrives from the window system: posted, not sent.
void PostClick(QWidget* widget) {
    const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
    const QPointF global = widget->mapToGlobal(at);
    QCoreApplication::postEvent(widget, new QMouseEvent(QEvent::MouseButtonPress, at, global, Qt::LeftButton,
                                                        Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(widget, new QMouseEvent(QEvent::MouseButtonRelease, at, global, Qt::LeftButton,
                                                        Qt::NoButton, Qt::NoModifier));
}

// Runs `act` on the next modal dialog of type T that the code under test opens.
template <typename T>
void OnNextModal(std::function<void(T*)> act) {
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act] {
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        if (dialog == nullptr) return;
        poll->stop();
        poll->deleteLater();
        act(dialog);
    });
    poll->start(10);
}

// The latest layout a unit keeps ("_L_A_T_E_S_T_"), one display per module.
std::vector<tessaly::Byte> LatestLayoutFile(tessaly::Byte lastOfDisplay) {
    using namespace tessaly;
    tessaly::testing::LayoutRecordParts parts;
    parts.module.assign(layout_record::kModuleBlockSize, 0);
    parts.module[layout_image::kLastOfDisplay] = lastOfDisplay;
    setLe16(parts.module, layout_image::kOutputWidth, 1920);
    setLe16(parts.module, layout_image::kOutputHeight, 1080);
    return tessaly::testing::BuildLayoutRecord(parts);
}

// Short bounds: a reply gets about half a second, a connect two.
tessaly::LinkTiming SearchTiming() {
    tessaly::LinkTiming t = tessaly::LinkTiming::fast();
    t.replyPoll = 2ms;
    t.replyPolls = 250;
    t.replyRest = 100ms;
    t.headerPoll = 1ms;
    return t;
}

// Virtual modules on 127.0.0.2 and 127.0.0.3 sharing one ephemeral port, and a working folder
// whose address file lists them.
struct SearchFixture {
    tessaly::testing::TempDir dir;
    std::unique_ptr<tessaly::sim::VirtualModule> first;
    std::unique_ptr<tessaly::sim::VirtualModule> second;
    std::unique_ptr<tessaly::Program> program;
    tessaly::testing::ScriptedOperator op;

    // Empty: no address file.
    explicit SearchFixture(const std::vector<std::string>& addressFile) {
        fs::create_directories(dir.path() / "eModuleSave" / "default");
        fs::create_directories(dir.path() / "eModuleSave" / "a_online");
        if (!addressFile.empty()) {
            std::ofstream ini(dir.path() / "QX_MvIP_ADDRESS.ini", std::ios::binary);
            for (const std::string& a : addressFile) ini << a << "\r\n";
        }
    }

    // False when the loopback addresses cannot be bound here. Every unit keeps a latest layout;
    // the last unit of each module ends a display.
    bool startModules(bool withLatestLayouts) {
        try {
            std::tie(first, second) = tessaly::testing::startLoopbackModulePair(2, 1);
        } catch (const std::system_error&) {
            return false;
        }
        if (!withLatestLayouts) return true;
        first->putFile(0, "_L_A_T_E_S_T_", LatestLayoutFile(0));
        first->putFile(1, "_L_A_T_E_S_T_", LatestLayoutFile(1));
        second->putFile(0, "_L_A_T_E_S_T_", LatestLayoutFile(1));
        return true;
    }

    void makeProgram(std::uint16_t port) {
        program = std::make_unique<tessaly::Program>(tessaly::LinkOptions{SearchTiming(), port});
        program->workingFolder = dir.path();
        program->modeFolder = "a_online";
    }

    tessaly::ModuleSearchEnvironment environment() const {
        tessaly::ModuleSearchEnvironment env;
        // Loopback modules always answer the echo; the connect itself decides.
        env.ping = [](std::string_view) { return true; };
        env.discovery.timing = SearchTiming();
        return env;
    }
};

QStringList ChildTexts(const QTreeWidgetItem* item) {
    QStringList texts;
    for (int i = 0; i < item->childCount(); ++i) texts << item->child(i)->text(0);
    return texts;
}

}  // namespace

class SearchUiTest : public QObject {
    Q_OBJECT

  private slots:
    void heartbeatAnimatesAndCountsInTheStatusBar();
    void longWaitShowsTheWindowWithTheTimeOutCount_data();
    void longWaitShowsTheWindowWithTheTimeOutCount();
    void endOfLongWaitHidesTheWindowOnTheTimer();
    void suppressedHeartbeatChangesNothing();
    void workerCallsCrossToTheUiThreadWithoutWaiting();
    void stepsTextsAndBar();
    void stopDuringAWaitOnTheUiThreadAbortsTheLink();
    void addressDialogsJudgeTheirFields();
    void searchWithoutModulesStaysOnlineWhenTheOperatorSaysNo();
    void addIpAddressShowsTheDefaultAndAppends();
    void searchConnectsVirtualModules_data();
    void searchConnectsVirtualModules();
};

void SearchUiTest::heartbeatAnimatesAndCountsInTheStatusBar() {
    ProgressFixture f;
    f.op.heartbeat(0, 7);
    QCOMPARE(f.window->animation(), QStringLiteral("*"));
    QCOMPARE(f.status, QStringLiteral("Wait Process Count: 7"));
    QVERIFY(!f.window->isVisible());  // a short wait is not shown

    for (int i = 1; i < 60; ++i) f.op.heartbeat(0, 10);
    QCOMPARE(f.window->animation(), QString(60, QLatin1Char('*')));
    f.op.heartbeat(0, 50);
    QCOMPARE(f.window->animation(), QStringLiteral("*"));  // cleared after 60
    QCOMPARE(f.status, QStringLiteral("Wait Process Count: 50"));
    QVERIFY(!f.window->isVisible());
    // The liveness check ran on every heartbeat, on the UI thread.
    QCOMPARE(f.livenessThreads.size(), std::size_t{61});
    QCOMPARE(f.livenessThreads.back(), QThread::currentThreadId());
}

void SearchUiTest::longWaitShowsTheWindowWithTheTimeOutCount_data() {
    QTest::addColumn<int>("poll");
    QTest::addColumn<QString>("text");
    QTest::newRow("51") << 51 << "Wait module data send back.....(TimeOut Count: 449)";
    QTest::newRow("250") << 250 << "Wait module data send back.....(TimeOut Count: 250)";
    QTest::newRow("499") << 499 << "Wait module data send back.....(TimeOut Count: 1)";
}

void SearchUiTest::longWaitShowsTheWindowWithTheTimeOutCount() {
    QFETCH(int, poll);
    QFETCH(QString, text);
    ProgressFixture f;
    f.op.heartbeat(0, poll);
    QVERIFY(f.window->isVisible());
    QVERIFY(f.window->needed());
    QCOMPARE(f.window->text(), text);
    QCOMPARE(f.status, QStringLiteral("Wait Process Count: %1").arg(poll));
    QVERIFY(f.window->windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(!f.window->isModal());
}

void SearchUiTest::endOfLongWaitHidesTheWindowOnTheTimer() {
    ProgressFixture f;
    f.op.heartbeat(0, 60);
    QVERIFY(f.window->isVisible());
    // Still needed: a tick of the hide timer leaves it. The spy, connected after the window's
    // own handler, sees the tick once the window has judged it.
    QTimer* hideTimer = nullptr;
    for (QTimer* t : f.window->findChildren<QTimer*>())
        if (t->interval() == D_Process_Information::kHideTimerMs) hideTimer = t;
    QVERIFY(hideTimer != nullptr);
    QSignalSpy ticks(hideTimer, &QTimer::timeout);
    QVERIFY(ticks.wait(10 * D_Process_Information::kHideTimerMs));
    QVERIFY(f.window->isVisible());

    f.op.heartbeat(1, 0);
    QVERIFY(!f.window->needed());
    QVERIFY(f.window->isVisible());  // until the next tick
    QTRY_VERIFY_WITH_TIMEOUT(!f.window->isVisible(), 10 * D_Process_Information::kHideTimerMs);
}

void SearchUiTest::suppressedHeartbeatChangesNothing() {
    ProgressFixture f;
    f.suppressed = true;
    f.op.heartbeat(0, 120);
    QVERIFY(!f.window->isVisible());
    QCOMPARE(f.window->animation(), QString());
    QCOMPARE(f.status, QString());
    QVERIFY(f.livenessThreads.empty());
}

void SearchUiTest::workerCallsCrossToTheUiThreadWithoutWaiting() {
    ProgressFixture f;
    // The worker's calls return at once, without the UI thread turning its event loop: a worker
    // never waits for the window (the UI thread may be waiting for the worker).
    std::thread worker([&] {
        f.op.progressSetSteps(4);
        f.op.progressText("Try Connect to 1: IP: 127.0.0.2 (2009)");
        f.op.heartbeat(0, 75);
    });
    worker.join();
    QVERIFY(!f.window->isVisible());
    QVERIFY(f.livenessThreads.empty());

    QTRY_VERIFY(!f.livenessThreads.empty());
    QVERIFY(f.window->isVisible());
    QCOMPARE(f.window->steps(), 4);
    QCOMPARE(f.window->text(), QStringLiteral("Wait module data send back.....(TimeOut Count: 425)"));
    QCOMPARE(f.status, QStringLiteral("Wait Process Count: 75"));
    QCOMPARE(f.livenessThreads.front(), QThread::currentThreadId());
}

void SearchUiTest::stepsTextsAndBar() {
    ProgressFixture f;
    f.op.progressSetSteps(3);
    QVERIFY(f.window->isVisible());
    QCOMPARE(f.window->steps(), 3);
    QCOMPARE(f.window->position(), 0);
    // Centred over the main window.
    const QPoint offCentre = f.window->frameGeometry().center() - f.mainWindow.frameGeometry().center();
    QVERIFY(qAbs(offCentre.x()) <= 2 && qAbs(offCentre.y()) <= 2);

    for (const char* text : {"Init Module System (1/2)", "Init Module System (2/2)", "Init Module Object (1)",
                             "Init Module Object (2)"})
        f.op.progressText(text);
    QCOMPARE(f.window->text(), QStringLiteral("Init Module Object (2)"));
    QCOMPARE(f.window->position(), 3);  // clamped to the range

    QVERIFY(!f.window->stopButton()->isVisible());
    f.op.progressShowStop(true);
    QVERIFY(f.window->stopButton()->isVisible());
    f.op.progressShowStop(false);
    QVERIFY(!f.window->stopButton()->isVisible());

    f.op.progressHide();
    QVERIFY(!f.window->isVisible());
    QVERIFY(!f.window->needed());

    // Showing again starts the bar afresh.
    f.op.progressSetSteps(8);
    QCOMPARE(f.window->position(), 0);
    QCOMPARE(f.window->steps(), 8);
}

void SearchUiTest::stopDuringAWaitOnTheUiThreadAbortsTheLink() {
    ProgressFixture f;
    tessaly::Link link;
    f.window->setStopAction([&] { link.buffer().requestAbort(); });
    auto* elsewhere = new QPushButton(QStringLiteral("Canvas command"), &f.mainWindow);
    elsewhere->setGeometry(10, 10, 120, 30);
    elsewhere->show();
    int elsewhereClicks = 0;
    QObject::connect(elsewhere, &QPushButton::clicked, [&] { ++elsewhereClicks; });

    f.op.progressSetSteps(2);
    f.op.progressShowStop(true);
    QVERIFY(QTest::qWaitForWindowExposed(f.window));

    // The operator clicks both while a wait on the UI thread pumps its events: only the
    // progress window's STOP gets through.
    PostClick(elsewhere);
    PostClick(f.window->stopButton());
    f.op.heartbeat(0, 3);
    QVERIFY(link.buffer().abortRequested.load());
    QVERIFY(f.window->stopRequested());
    QCOMPARE(elsewhereClicks, 0);

    // After the wait the same click works again.
    PostClick(elsewhere);
    QCoreApplication::processEvents();
    QCOMPARE(elsewhereClicks, 1);

    // Hiding STOP ends its operation and its stop request.
    f.op.progressShowStop(false);
    QVERIFY(!f.window->stopRequested());
}

void SearchUiTest::addressDialogsJudgeTheirFields() {
    tessaly::D_Change_IP_Address viewer(QStringLiteral("Connect to remote debug viewer"),
                                        QStringLiteral("127.0.0.1"), std::uint16_t{4480});
    QCOMPARE(viewer.addressField()->text(), QStringLiteral("127.0.0.1"));
    QCOMPARE(viewer.portField()->text(), QStringLiteral("4480"));
    QVERIFY(viewer.okButton()->isEnabled());
    viewer.portField()->setText(QStringLiteral("70000"));
    QVERIFY(!viewer.okButton()->isEnabled());
    viewer.portField()->setText(QStringLiteral("4481"));
    viewer.addressField()->setText(QStringLiteral("127.0.0"));
    QVERIFY(!viewer.okButton()->isEnabled());
    viewer.addressField()->setText(QStringLiteral(" 127.0.0.9"));
    QVERIFY(viewer.okButton()->isEnabled());
    QCOMPARE(viewer.value()->address, std::string("127.0.0.9"));
    QCOMPARE(viewer.value()->port, std::uint16_t{4481});

    tessaly::D_Change_IP_Address add(QStringLiteral("Add IP Address"), QStringLiteral("192.168.1.151"),
                                     std::nullopt);
    QVERIFY(add.portField() == nullptr);
    QVERIFY(add.okButton()->isEnabled());

    tessaly::D_Add_Module module(QStringLiteral("127.0.0.7"));
    QCOMPARE(module.unitsField()->minimum(), 1);
    QCOMPARE(module.unitsField()->maximum(), 8);
    QCOMPARE(module.modelField()->count(), 5);
    module.unitsField()->setValue(4);
    module.modelField()->setCurrentIndex(4);  // RE
    const auto moduleSpec = module.moduleSpec();
    QVERIFY(moduleSpec.has_value());
    QCOMPARE(moduleSpec->address, std::string("127.0.0.7"));
    QCOMPARE(moduleSpec->units, 4);
    QCOMPARE(int(moduleSpec->variantRule5), 1);
    module.addressField()->setText(QStringLiteral("127.0.0.7.1"));
    QVERIFY(!module.okButton()->isEnabled());
}

void SearchUiTest::searchWithoutModulesStaysOnlineWhenTheOperatorSaysNo() {
    SearchFixture f({});
    f.makeProgram(2009);  // nothing is listed, so nothing is contacted
    D_1SearchModules dialog(*f.program, f.op, f.environment());
    dialog.show();
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Initialization"));
    QTRY_COMPARE(dialog.statusLine()->text(), QStringLiteral("Done."));
    QCOMPARE(dialog.rootItem()->text(0), QStringLiteral("PC"));
    QCOMPARE(dialog.rootItem()->childCount(), 0);
    QVERIFY(!dialog.okButton()->isEnabled());
    QVERIFY(dialog.onlineButton()->isChecked());
    QVERIFY(dialog.offlineButton()->isEnabled());
    QVERIFY(!dialog.insertModuleButton()->isEnabled());
    QVERIFY(!dialog.retrieveOsdBox()->isEnabled());

    f.op.answers = {false};
    QTest::mouseClick(dialog.offlineButton(), Qt::LeftButton);
    QCOMPARE(f.op.questions.size(), std::size_t{1});
    QCOMPARE(f.op.questions[0].text, std::string("Warning! Changing to Offline Mode"));
    QCOMPARE(f.op.questions[0].caption, std::string("Change Configuration Mode"));
    QVERIFY(dialog.onlineButton()->isChecked());
    QVERIFY(!dialog.offlineButton()->isChecked());

    // Quit with nothing changed asks nothing and ends the program without error.
    QTest::mouseClick(dialog.quitButton(), Qt::LeftButton);
    QCOMPARE(dialog.outcome(), tessaly::SearchDialogOutcome::Quit);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(f.op.questions.size(), std::size_t{1});
}

void SearchUiTest::addIpAddressShowsTheDefaultAndAppends() {
    SearchFixture f({});
    f.makeProgram(2009);
    D_1SearchModules dialog(*f.program, f.op, f.environment());
    dialog.show();
    QTRY_COMPARE(dialog.statusLine()->text(), QStringLiteral("Done."));

    std::unique_ptr<QMenu> menu = dialog.makeContextMenu();
    QStringList items;
    for (QAction* a : menu->actions()) items << a->text() + (a->isEnabled() ? "" : " (off)");
    QCOMPARE(items, (QStringList{"Add IP Address...", "Change IP Address... (off)", "Remove IP (off)"}));

    // The address dialog starts with the default text; the operator types a loopback address.
    QString shown;
    OnNextModal<tessaly::D_Change_IP_Address>([&](tessaly::D_Change_IP_Address* d) {
        shown = d->addressField()->text();
        d->addressField()->setText(QStringLiteral("127.0.0.5"));
        d->okButton()->click();
    });
    menu->actions().at(0)->trigger();
    QCOMPARE(shown, QStringLiteral("192.168.1.151"));
    QCOMPARE(ChildTexts(dialog.rootItem()), QStringList{"1: 127.0.0.5 - Not Connected"});
    QVERIFY(dialog.connectButton()->isEnabled());
    QVERIFY(!dialog.okButton()->isEnabled());

    // Selecting the line offers Change and Remove; Remove empties the list again.
    dialog.tree()->setCurrentItem(dialog.rootItem()->child(0));
    menu = dialog.makeContextMenu();
    QVERIFY(menu->actions().at(2)->isEnabled());
    menu->actions().at(2)->trigger();
    QCOMPARE(dialog.rootItem()->childCount(), 0);

    // A changed list is offered for saving on Quit; Cancel leaves the files alone.
    f.op.answers = {false};
    QTest::mouseClick(dialog.quitButton(), Qt::LeftButton);
    QCOMPARE(dialog.outcome(), tessaly::SearchDialogOutcome::Quit);
    QVERIFY(!f.op.questions.empty());
    QCOMPARE(f.op.questions.back().caption, std::string("SAVE"));
    QVERIFY(!fs::exists(f.dir.path() / "QX_MvIP_ADDRESS.ini"));
}

void SearchUiTest::searchConnectsVirtualModules_data() {
    QTest::addColumn<bool>("retrieve");
    // The default: the latest layouts are read into the mirror on OK.
    QTest::newRow("retrieve ON") << true;
    // Modules without stored layouts: the operator unticks ON, nothing is read.
    QTest::newRow("retrieve off") << false;
}

void SearchUiTest::searchConnectsVirtualModules() {
    QFETCH(bool, retrieve);
    SearchFixture f({"127.0.0.2", "127.0.0.3"});
    if (!f.startModules(retrieve)) QSKIP("127.0.0.2 and 127.0.0.3 cannot be bound here");
    f.makeProgram(f.first->port());
    D_1SearchModules dialog(*f.program, f.op, f.environment());
    dialog.show();

    // The connect sequence starts at once (online, no Auto Discovery) and ends with OK enabled.
    QTRY_VERIFY_WITH_TIMEOUT(dialog.okButton()->isEnabled(), 15000);
    QTRY_COMPARE(dialog.statusLine()->text(), QStringLiteral("Done."));
    QCOMPARE(dialog.connectButton()->text(), QStringLiteral("Connect"));
    QVERIFY(dialog.connectButton()->isEnabled());
    QVERIFY(!dialog.cancelButton()->isEnabled());
    QVERIFY(!dialog.offlineButton()->isEnabled());  // modules with units: no switching to offline

    const QTreeWidgetItem* root = dialog.rootItem();
    QCOMPARE(root->childCount(), 2);
    QVERIFY2(root->child(0)->text(0).startsWith(QStringLiteral(" 127.0.0.2 - ")), qPrintable(root->child(0)->text(0)));
    QVERIFY2(root->child(1)->text(0).startsWith(QStringLiteral(" 127.0.0.3 - ")), qPrintable(root->child(1)->text(0)));
    // Unit lines and the total under each module.
    const QStringList firstLines = ChildTexts(root->child(0));
    QVERIFY2(firstLines.size() >= 3, qPrintable(firstLines.join('|')));
    QCOMPARE(firstLines.last(), QStringLiteral("Total QSB: 2"));
    QCOMPARE(ChildTexts(root->child(1)).last(), QStringLiteral("Total QSB: 1"));
    QVERIFY(f.program->link.connections().connected(0));
    QVERIFY(f.program->link.connections().connected(1));

    if (const QByteArray shots = qgetenv("TESSALY_UI_SHOTS"); !shots.isEmpty() && retrieve)
        QVERIFY(dialog.grab().save(QString::fromLocal8Bit(shots) + QStringLiteral("/search.png")));

    // The heartbeat handling stays suppressed while the dialog is open.
    QVERIFY(f.program->heartbeatSuppressed);

    // OK retrieves the latest layouts (when ON), builds the module table, saves the list and closes.
    QVERIFY(dialog.retrieveOnBox()->isChecked());
    if (!retrieve) dialog.retrieveOnBox()->click();
    QCOMPARE(dialog.retrieveOnBox()->isChecked(), retrieve);
    QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
    QCOMPARE(dialog.outcome(), tessaly::SearchDialogOutcome::Ok);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(f.program->modules.count(), 3);
    QVERIFY(!f.program->heartbeatSuppressed);
    QVERIFY(f.op.messages.empty());
    QVERIFY(fs::exists(f.dir.path() / "IP_Module_System.set"));
    QCOMPARE(fs::exists(f.dir.path() / "eModuleSave" / "a_online" / "SM_01_0" / "LAST_LAYOUT.pt"), retrieve);
}

QTEST_MAIN(SearchUiTest)
#include "search_ui_tests.moc"
