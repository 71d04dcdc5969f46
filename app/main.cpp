// tessaly: the desktop program.
//
//   tessaly [--workdir DIR] [--discover A.B.C ...] [--debug-viewer HOST:PORT|off] [Qt options...]
//
// The program works in its current folder; --workdir changes into DIR before anything else.
// Auto Discovery sweeps the /24 networks of the host's own addresses; --discover (repeatable)
// names the networks to sweep instead (demos give 127.0.0, so nothing leaves the machine).
// Exit status: 0 normal end, also when the operator chose "Quit" in the module search (a
// deliberate end, not a failure); 1 start-up aborted (the operator was told why); 2 usage.
//
// Screenshot hook for developers (the README picture, visual checks on machines without a
// display): with TESSALY_SCREENSHOT=path.png in the environment, the window in front is
// grabbed into that PNG file 500 ms (TESSALY_SCREENSHOT_DELAY_MS: another delay) after start:
// the module search dialog while it is open, else the main window. With TESSALY_SCREENSHOT_QUIT=1 as well, the program
// then ends at once, without the quit dialog and without writing its settings. Example:
//   QT_QPA_PLATFORM=offscreen TESSALY_SCREENSHOT=/tmp/frame.png TESSALY_SCREENSHOT_QUIT=1
//   tessaly --workdir demo-work   (both on one command line)
// Two more developer aids run a start-up to its end without anyone at the keyboard:
// TESSALY_AUTO_OK=1 presses OK in the module search once its connect sequence has finished with
// modules to work with; TESSALY_AUTO_DONE=1 presses OK in the "Done." box that ends start-up
// (without it the box stays up, as the operator sees it). With scripts/screenshot:
//   TESSALY_AUTO_OK=1 SCREENSHOT_DELAY=30 scripts/screenshot /tmp/main.png --workdir demo-work
// TESSALY_AUTO_ACTION=NAME runs the menu command whose action has that object name once start-up
// has ended (e.g. PresetSave: the preset dialog, for a screenshot of it).
// TESSALY_AUTO_MENU=KIND makes a right press on the canvas once start-up has ended, as the
// operator would, on the first shown object of that kind of the display shown: window, label,
// lamp, clock, tag, meter or logo; "selection" first Ctrl-clicks two windows, "display" presses
// beside every object. The screenshot hook draws an open context menu over the frame.

#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "common/ipv4.h"
#include "layout/hit_test.h"
#include "link/discovery.h"
#include "shell/program.h"
#include "shell/search_inputs.h"
#include "ui/dialogs/D_1SearchModules.h"
#include "ui/canvas/CChildView.h"
#include "ui/frame/CMainFrame.h"
#include "ui/ports/QtOperator.h"
#include "ui/version.h"

namespace {

constexpr int kExitStartupAborted = 1;
constexpr int kExitUsage = 2;
constexpr int kScreenshotDelayMs = 500;

void PrintUsage(std::FILE* to) {
    std::fprintf(to,
                 "Usage: tessaly [--workdir DIR] [--discover A.B.C ...] [--debug-viewer HOST:PORT|off] [Qt options]\n"
                 "\n"
                 "Configures and operates multiviewer modules. The program works in its current folder,\n"
                 "which must hold eModuleSave/default.\n"
                 "\n"
                 "  --workdir DIR       change into DIR before anything else\n"
                 "  --discover A.B.C    Auto Discovery sweeps the network A.B.C.0/24 (repeatable)\n"
                 "  --debug-viewer HOST:PORT|off\n"
                 "                      where start-up looks for the debug viewer (127.0.0.1:4480),\n"
                 "                      or off: no viewer is looked for\n"
                 "                      instead of the networks of this computer's own addresses\n"
                 "  --help              show this text\n"
                 "  --version           show the program version\n");
}

int UsageError(const std::string& text) {
    std::fprintf(stderr, "tessaly: %s\n", text.c_str());
    std::fprintf(stderr, "Try 'tessaly --help'.\n");
    return kExitUsage;
}

bool g_screenshotQuit = false;

// Armed before the frame is created: start-up runs the modal module search inside create().
void ScheduleScreenshot(QWidget* window) {
    const char* target = std::getenv("TESSALY_SCREENSHOT");
    if (target == nullptr || *target == '\0') return;
    const char* quit = std::getenv("TESSALY_SCREENSHOT_QUIT");
    const bool quitAfter = quit != nullptr && std::string_view(quit) == "1";
    const QString path = QString::fromLocal8Bit(target);
    // TESSALY_SCREENSHOT_DELAY_MS: a later picture (a module search that has had time to connect).
    int delayMs = kScreenshotDelayMs;
    if (const char* delay = std::getenv("TESSALY_SCREENSHOT_DELAY_MS"); delay != nullptr && *delay != '\0')
        delayMs = std::max(0, std::atoi(delay));
    QTimer::singleShot(delayMs, window, [window, path, quitAfter] {
        QWidget* front = QApplication::activeModalWidget();
        if (front == nullptr) front = window;
        QPixmap picture = front->grab();
        // A context menu is a window of its own: drawn where it opened over the frame.
        if (QWidget* popup = QApplication::activePopupWidget(); popup != nullptr && front == window) {
            QPainter painter(&picture);
            painter.drawPixmap(window->mapFromGlobal(popup->mapToGlobal(QPoint(0, 0))), popup->grab());
        }
        if (!picture.save(path, "PNG"))
            std::fprintf(stderr, "tessaly: cannot write the screenshot %s\n", qPrintable(path));
        // exit() rather than quit(): quit() would ask the windows to close and run the quit dialog.
        // It also ends a modal dialog's loop; start-up then ends without running on.
        if (quitAfter) {
            g_screenshotQuit = true;
            QCoreApplication::exit(0);
        }
    });
}

// The right press of TESSALY_AUTO_MENU: false when the display shows no object of that kind.
bool PressForContextMenu(tessaly::CMainFrame& frame, std::string_view kind) {
    using tessaly::ItemKind;
    tessaly::CChildView* canvas = frame.canvas();
    tessaly::CanvasEditor* editor = canvas != nullptr ? canvas->editor() : nullptr;
    tessaly::DisplayLayout* display = editor != nullptr ? editor->display() : nullptr;
    if (display == nullptr) return false;
    const auto matches = [kind](const tessaly::LayoutItem& item) {
        switch (item.kind) {
            case ItemKind::Window: return kind == "window" || kind == "selection";
            case ItemKind::ShortLabel:
            case ItemKind::LongLabel: return kind == "label";
            case ItemKind::Indicator: return kind == (item.isLamp ? "lamp" : "tag");
            case ItemKind::DigitalClock:
            case ItemKind::AnalogClock: return kind == "clock";
            case ItemKind::Temperature: return kind == "tag";
            case ItemKind::AudioMeter: return kind == "meter";
            case ItemKind::Logo: return kind == "logo";
        }
        return false;
    };
    const tessaly::Point origin = editor->session().origin;
    const auto centreOf = [&](const tessaly::LayoutItem& item) {
        const tessaly::Rect& r = item.canvasRect;
        return QPointF(origin.x + (r.left + r.right) / 2, origin.y + (r.top + r.bottom) / 2);
    };
    const auto press = [canvas](QPointF at, Qt::MouseButton button, Qt::KeyboardModifiers mods) {
        const QPointF global = canvas->mapToGlobal(at);
        QMouseEvent down(QEvent::MouseButtonPress, at, global, button, button, mods);
        QApplication::sendEvent(canvas, &down);
        QMouseEvent up(QEvent::MouseButtonRelease, at, global, button, Qt::NoButton, mods);
        QApplication::sendEvent(canvas, &up);
    };
    if (kind == "display") {
        // The first spot of the display, on a grid of 16 canvas pixels from its middle, that no
        // object covers.
        const tessaly::Rect& area = display->canvasRect;
        for (int y = area.height() / 2; y < area.height(); y += 16)
            for (int x = area.width() / 2; x > 0; x -= 16)
                if (!tessaly::ItemAt(*display, tessaly::Point{x, y}).item) {
                    press(QPointF(origin.x + x, origin.y + y), Qt::RightButton, Qt::NoModifier);
                    return true;
                }
        return false;
    }
    std::vector<const tessaly::LayoutItem*> found;
    for (int i = 0; i < display->itemCount(); ++i)
        if (display->item(i).shown && matches(display->item(i))) found.push_back(&display->item(i));
    if (found.empty() || (kind == "selection" && found.size() < 2)) return false;
    if (kind == "selection") {
        press(centreOf(*found[0]), Qt::LeftButton, Qt::ControlModifier);
        press(centreOf(*found[1]), Qt::LeftButton, Qt::ControlModifier);
    }
    press(centreOf(*found[0]), Qt::RightButton, Qt::NoModifier);
    return true;
}

bool EnvironmentFlag(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && std::string_view(value) == "1";
}

// Polls the window in front every 100 ms and clicks the button `find` gives, once: the timer
// stops before the click, since the click may run long and keep the event loop turning.
void PressOnceWhenReady(std::function<QAbstractButton*(QWidget* front)> find) {
    constexpr int kPollMs = 100;
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, find = std::move(find)] {
        QWidget* front = QApplication::activeModalWidget();
        if (front == nullptr) return;
        QAbstractButton* button = find(front);
        if (button == nullptr) return;
        poll->stop();
        poll->deleteLater();
        button->click();
    });
    poll->start(kPollMs);
}

// Armed before the frame is created: the module search and "Done." both come inside create().
void ArmAutoPresses() {
    if (EnvironmentFlag("TESSALY_AUTO_OK")) {
        PressOnceWhenReady([](QWidget* front) -> QAbstractButton* {
            auto* search = qobject_cast<tessaly::D_1SearchModules*>(front);
            // The sequence has ended when Cancel is off and the button beside it reads
            // "Connect" again; OK is on only when it found units.
            if (search == nullptr || search->cancelButton()->isEnabled() ||
                !search->connectButton()->isEnabled() ||
                search->connectButton()->text() != QStringLiteral("Connect") ||
                !search->okButton()->isEnabled())
                return nullptr;
            return search->okButton();
        });
    }
    if (EnvironmentFlag("TESSALY_AUTO_DONE")) {
        PressOnceWhenReady([](QWidget* front) -> QAbstractButton* {
            auto* box = qobject_cast<QMessageBox*>(front);
            if (box == nullptr || box->text() != QStringLiteral("Done.")) return nullptr;
            return box->button(QMessageBox::Ok);
        });
    }
}

}  // namespace

int main(int argc, char* argv[]) {
    // Our own options are taken out before Qt sees the rest (-platform and the like).
    std::vector<char*> qtArgs{argv[0]};
    std::vector<tessaly::LocalNetwork> discoverNetworks;
    bool discoverGiven = false;
    tessaly::DebugViewerAddress debugViewer;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            PrintUsage(stdout);
            return 0;
        }
        if (arg == "--version") {
            std::printf("tessaly %.*s\n", static_cast<int>(tessaly::kProgramVersion.size()),
                        tessaly::kProgramVersion.data());
            return 0;
        }
        if (arg == "--discover") {
            if (i + 1 >= argc) return UsageError("--discover needs a network (A.B.C)");
            const auto network = tessaly::ParseLocalNetwork(argv[++i]);
            if (!network) return UsageError(std::string("--discover: not a network A.B.C: ") + argv[i]);
            discoverNetworks.push_back(*network);
            discoverGiven = true;
            continue;
        }
        if (arg == "--debug-viewer") {
            if (i + 1 >= argc) return UsageError("--debug-viewer needs HOST:PORT or off");
            const std::string value = argv[++i];
            if (value == "off") {
                debugViewer.enabled = false;
                continue;
            }
            const auto colon = value.rfind(':');
            const auto host = colon == std::string::npos ? std::nullopt
                                                         : tessaly::ParseIpv4Address(value.substr(0, colon));
            const auto port = colon == std::string::npos ? std::nullopt : tessaly::ParsePort(value.substr(colon + 1));
            if (!host || !port) return UsageError("--debug-viewer: not HOST:PORT or off: " + value);
            debugViewer.address = host->text();
            debugViewer.port = *port;
            continue;
        }
        std::string workdir;
        if (arg == "--workdir") {
            if (i + 1 >= argc) return UsageError("--workdir needs a folder");
            workdir = argv[++i];
        } else if (arg.rfind("--workdir=", 0) == 0) {
            workdir = std::string(arg.substr(std::strlen("--workdir=")));
        } else {
            qtArgs.push_back(argv[i]);
            continue;
        }
        std::error_code ec;
        if (workdir.empty() || !std::filesystem::is_directory(workdir, ec))
            return UsageError("--workdir: no such folder: " + workdir);
        std::filesystem::current_path(workdir, ec);
        if (ec) return UsageError("--workdir: cannot change into " + workdir + ": " + ec.message());
    }
    qtArgs.push_back(nullptr);
    int qtArgc = static_cast<int>(qtArgs.size()) - 1;

    QApplication app(qtArgc, qtArgs.data());
    QApplication::setApplicationName(QStringLiteral("tessaly"));
    QApplication::setApplicationVersion(QString::fromLatin1(
        tessaly::kProgramVersion.data(), static_cast<qsizetype>(tessaly::kProgramVersion.size())));
    // Whatever Qt left over is not an option of this program.
    const QStringList rest = QApplication::arguments().mid(1);
    if (!rest.isEmpty()) return UsageError("unknown argument: " + rest.first().toStdString());

    tessaly::Program program;
    program.debugViewer = debugViewer;
    tessaly::SystemClock clock;
    tessaly::QtOperator op;
    tessaly::CMainFrame frame(program, op, clock);
    op.setParentWindow(&frame);
    tessaly::ModuleSearchEnvironment search;
    search.discovery.networks = discoverGiven ? discoverNetworks : tessaly::LocalNetworksFromInterfaces();
    frame.setSearchEnvironment(std::move(search));

    std::error_code ec;
    const std::filesystem::path workingFolder = std::filesystem::current_path(ec);
    if (ec) {
        std::fprintf(stderr, "tessaly: cannot read the current folder: %s\n", ec.message().c_str());
        return kExitStartupAborted;
    }
    ScheduleScreenshot(&frame);
    ArmAutoPresses();
    if (frame.create(workingFolder) != 0) {
        if (frame.operatorQuit() || g_screenshotQuit) return 0;
        return kExitStartupAborted;
    }
    if (g_screenshotQuit) return 0;
    if (const char* action = std::getenv("TESSALY_AUTO_ACTION"); action != nullptr && *action != '\0') {
        const QString name = QString::fromLocal8Bit(action);
        QTimer::singleShot(0, &frame, [&frame, name] {
            if (auto* command = frame.findChild<QAction*>(name)) command->trigger();
            else std::fprintf(stderr, "tessaly: no menu command named %s\n", qPrintable(name));
        });
    }
    if (const char* kind = std::getenv("TESSALY_AUTO_MENU"); kind != nullptr && *kind != '\0') {
        QTimer::singleShot(0, &frame, [&frame, kind = std::string(kind)] {
            if (!PressForContextMenu(frame, kind))
                std::fprintf(stderr, "tessaly: no object for the %s menu on this display\n", kind.c_str());
        });
    }
    return QApplication::exec();
}
