// The theme elements manager as the operator meets it: its lines with and without units, the
// "Write" button's file dialog and the element reaching the unit's EOD file, what closing tells
// the caller, and its menu entry.
// Runs on the offscreen platform; leaves a picture of the dialog beside the test program
// (theme_manager.png) for a look.

#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QtTest>
#include <filesystem>
#include <memory>

#include "common/paths.h"
#include "layout/module_record.h"
#include "link/loopback_peer.h"
#include "shell/load_module_data.h"
#include "theme/module_theme.h"
#include "support/scripted_operator.h"
#include "support/temp_dir.h"
#include "theme/eod_file.h"
#include "theme/vtf_font.h"
#include "ui/dialogs/D_ModuleOSD_Manager.h"
#include "ui/dialogs/D_1SearchModules.h"
#include "ui/frame/CMainFrame.h"

namespace fs = std::filesystem;
using tessaly::D_ModuleOSD_Manager;

namespace {

class FixedClock : public tessaly::Clock {
  public:
    std::chrono::system_clock::time_point now() const override {
        return std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000));
    }
};

// A working folder whose factory folder holds the drawn factory files (or nothing).
struct Workplace {
    tessaly::testing::TempDir dir;
    const tessaly::testing::RefusingLoopbackPort noViewer;  // start-up's debug viewer: none listens
    tessaly::Program program;
    tessaly::testing::ScriptedOperator op;

    explicit Workplace(bool withFactoryFiles) {
        program.debugViewer.port = noViewer.port();
        program.workingFolder = dir.path();
        program.modeFolder = "a_online";
        const fs::path factory = tessaly::DefaultElementFolder(dir.path());
        fs::create_directories(factory);
        if (withFactoryFiles) fs::copy(TESSALY_FACTORY_FOLDER, factory, fs::copy_options::recursive);
    }
};

QStringList lines(const D_ModuleOSD_Manager& dialog) {
    QStringList out;
    for (int i = 0; i < dialog.elementList()->count(); ++i) out << dialog.elementList()->item(i)->text();
    return out;
}

}  // namespace

class ThemeManagerUiTest : public QObject {
    Q_OBJECT
  private slots:
    void listsTheFactoryElementsWithoutUnits();
    void listsAbsentElementsOfAnEmptyFactoryFolder();
    void writeOffersTheKindsFileAndAsksFirst();
    void writeReplacesTheElementOfEveryUnit();
    void mainFrameMenuOpensTheManager();
};

void ThemeManagerUiTest::listsTheFactoryElementsWithoutUnits() {
    Workplace w(true);
    D_ModuleOSD_Manager dialog(w.program, w.op);
    const QStringList expected = {
        "1: Border SKIN - OK",   "2: Border SKIN - OK",   "3: Border SKIN - OK",   "4: Border SKIN - OK",
        "5: Border SKIN - OK",   "6: Border SKIN - OK",   "1: Label SKIN - OK",    "2: Label SKIN - OK",
        "3: Label SKIN - OK",    "4: Label SKIN - OK",    "5: Label SKIN - OK",    "6: Label SKIN - OK",
        "1: FONT (95 Chars)- OK", "2: FONT (95 Chars)- OK", "3: FONT (95 Chars)- OK", "4: FONT (95 Chars)- OK",
        "1: Analog Clock Skin",  "2: Analog Clock Skin",  "3: Analog Clock Skin",  "1:    Logo    "};
    QCOMPARE(lines(dialog), expected);
    QVERIFY(!dialog.writeButton()->isEnabled());  // nothing selected yet
    QVERIFY(!dialog.logoButton()->isEnabled());   // no display, no module to send a logo to
    dialog.elementList()->setCurrentRow(12);
    QVERIFY(dialog.writeButton()->isEnabled());
    QVERIFY(w.op.messages.empty());  // looking at the factory files tells the operator nothing

    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QString shot = QCoreApplication::applicationDirPath() + "/theme_manager.png";
    QVERIFY(dialog.grab().save(shot, "PNG"));
}

void ThemeManagerUiTest::listsAbsentElementsOfAnEmptyFactoryFolder() {
    Workplace w(false);
    D_ModuleOSD_Manager dialog(w.program, w.op);
    const QStringList shown = lines(dialog);
    QCOMPARE(shown.size(), 20);
    QCOMPARE(shown.at(0), QStringLiteral("1: Border SKIN - None"));
    QCOMPARE(shown.at(11), QStringLiteral("6: Label SKIN - None"));
    QCOMPARE(shown.at(15), QStringLiteral("4: FONT (0 Chars)- None"));
    QCOMPARE(shown.at(19), QStringLiteral("1:    Logo    "));
}

void ThemeManagerUiTest::writeOffersTheKindsFileAndAsksFirst() {
    Workplace w(true);
    D_ModuleOSD_Manager dialog(w.program, w.op);
    QString offered;
    QStringList filters;
    int asked = 0;
    dialog.setFileChooser([&](const QString&, const QString& name, const QStringList& f) -> std::optional<fs::path> {
        ++asked;
        offered = name;
        filters = f;
        return tessaly::DefaultElementFolder(w.dir.path()) / "label_skin_3.osd";
    });
    dialog.elementList()->setCurrentRow(7);  // "2: Label SKIN - OK"
    dialog.writeSelected();
    QCOMPARE(asked, 1);
    QCOMPARE(offered, QStringLiteral("label_skin.OSD"));
    QCOMPARE(filters, QStringList{QStringLiteral("Skin OSD Database (*.OSD)")});
    // The long write is confirmed first; the scripted operator declines it.
    QCOMPARE(w.op.questions.size(), std::size_t{1});
    QCOMPARE(QString::fromStdString(w.op.questions.front().text),
             QStringLiteral("Write OSD to All Module need long time , Continue ?"));
    QCOMPARE(QString::fromStdString(w.op.questions.front().caption), QStringLiteral("Warnning"));

    // Cancel in the file dialog: nothing is asked, nothing written.
    dialog.setFileChooser([](const QString&, const QString&, const QStringList&) { return std::nullopt; });
    dialog.elementList()->setCurrentRow(0);
    dialog.writeSelected();
    QCOMPARE(w.op.questions.size(), std::size_t{1});

    // Nothing was written: closing gives the caller nothing to send.
    QVERIFY(!dialog.elementsWritten());
    dialog.reject();
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
}

void ThemeManagerUiTest::writeReplacesTheElementOfEveryUnit() {
    Workplace w(true);
    // Two units of one connection as start-up leaves them: their element files built from the
    // factory files and what the program keeps of them loaded.
    for (int unit : {0, 1}) {
        auto module = tessaly::NewModuleRecord(tessaly::ConnectionKey::forUnit(0, unit));
        const fs::path unitFolder = tessaly::ModuleFilePath(w.program.mirror(), module->key);
        fs::create_directories(unitFolder);
        tessaly::BuildEodFiles(tessaly::DefaultElementFolder(w.dir.path()), unitFolder, w.op);
        module->theme = tessaly::LoadModuleThemeData(unitFolder);
        w.program.modules.add(std::move(module));
    }

    // A font of two glyphs goes over font 3.
    tessaly::VtfGlyph a{65, 2, 3, std::vector<tessaly::Byte>(6, 200)};
    tessaly::VtfGlyph b{66, 2, 3, std::vector<tessaly::Byte>(6, 100)};
    const std::vector<tessaly::Byte> font = tessaly::BuildVtfFont({a, b});
    const fs::path chosen = w.dir.path() / "font.vtf";
    QVERIFY(tessaly::WriteFileAtomically(chosen, font.data(), font.size()));

    // Each unit behind its heading: rows 0 and 21 name the units, font 3 is row 15 and row 36.
    D_ModuleOSD_Manager dialog(w.program, w.op);
    QCOMPARE(dialog.elementList()->count(), 42);
    QCOMPARE(dialog.elementList()->item(0)->text(), QStringLiteral("Module 1  ( NET:1 - 0)"));
    QCOMPARE(dialog.elementList()->item(21)->text(), QStringLiteral("Module 2  ( NET:1 - 1)"));
    QCOMPARE(dialog.elementList()->item(15)->text(), QStringLiteral("3: FONT (95 Chars)- OK"));
    QCOMPARE(dialog.elementList()->item(36)->text(), QStringLiteral("3: FONT (95 Chars)- OK"));
    // A heading cannot be chosen for "Write".
    dialog.elementList()->setCurrentRow(21);
    QVERIFY(dialog.elementList()->selectedItems().isEmpty());
    QVERIFY(!dialog.writeButton()->isEnabled());

    dialog.setFileChooser([&](const QString&, const QString& name, const QStringList&) -> std::optional<fs::path> {
        if (name != QStringLiteral("font.vtf")) return std::nullopt;
        return chosen;
    });
    w.op.answers.push_back(true);
    dialog.elementList()->setCurrentRow(15);
    QVERIFY(dialog.writeButton()->isEnabled());
    dialog.writeSelected();
    // The units are not connected: their EOD files are rebuilt, nothing is sent, and what the
    // program keeps of each unit follows its file.
    QCOMPARE(dialog.elementList()->item(15)->text(), QStringLiteral("3: FONT (2 Chars)- OK"));
    QCOMPARE(dialog.elementList()->item(14)->text(), QStringLiteral("2: FONT (95 Chars)- OK"));
    QCOMPARE(dialog.elementList()->item(36)->text(), QStringLiteral("3: FONT (2 Chars)- OK"));
    QCOMPARE(w.program.modules.at(1).theme.fonts[2].characters, 2);
    QVERIFY(!w.op.messages.empty());
    QCOMPARE(QString::fromStdString(w.op.messages.back().text), QStringLiteral("Done."));

    // The units' files changed: closing tells the caller to send the elements to every unit.
    QVERIFY(dialog.elementsWritten());
    dialog.reject();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

void ThemeManagerUiTest::mainFrameMenuOpensTheManager() {
    Workplace w(true);
    FixedClock clock;
    tessaly::CMainFrame frame(w.program, w.op, clock);
    // The operator leaves the module search with OK and no module; the search has its own tests.
    frame.setSearchDialogRunner(
        [](const tessaly::ModuleSearchEnvironment&) { return tessaly::SearchDialogOutcome::Ok; });
    QCOMPARE(frame.create(w.dir.path()), 0);
    QAction* action = frame.findChild<QAction*>(QStringLiteral("ThemeElementsManager"));
    QVERIFY(action != nullptr);
    QCOMPARE(action->text(), QStringLiteral("Theme elements manager..."));
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<D_ModuleOSD_Manager*>(QApplication::activeModalWidget());
        seen = dialog != nullptr && dialog->elementList()->count() == 20;
        if (dialog != nullptr) dialog->reject();
    });
    action->trigger();
    QVERIFY(seen);
}

QTEST_MAIN(ThemeManagerUiTest)
#include "theme_manager_ui_test.moc"
