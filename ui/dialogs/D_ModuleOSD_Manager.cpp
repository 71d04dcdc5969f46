/*
 * Lists the replaceable theme elements and writes a chosen file over one of them. The lines come
 * from every unit in the module table or, with no unit, from the factory files of the working
 * folder. writeSelected parses the selected line back into an element kind and item and asks
 * chooser_ for a file. It then gathers every unit with its folder, theme data and current memory
 * base, and passes them all to ReplaceThemeElement. A unit whose file was rewritten sets
 * elementsWritten_, which reject turns into an Accepted result. chooser_ is the Qt open dialog
 * unless setFileChooser replaces it, and the Logo button hands the same chooser to LogoTool.
 */
#include "ui/dialogs/D_ModuleOSD_Manager.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFont>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <vector>

#include "common/paths.h"
#include "theme/eod_file.h"
#include "theme/logo.h"
#include "theme/theme_manager.h"
#include "theme/theme_replace.h"
#include "ui/dialogs/LogoTool.h"

namespace tessaly {

namespace {

// The size is passed explicitly, so the view needs no terminating null.
QString toQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QStringList nameFilters(std::string_view filter) {
    QStringList out;
    // Each entry has the form "Description (pattern)"; the Qt chooser joins them with ";;".
    for (const std::string& f : FileDialogNameFilters(filter)) out << toQString(f);
    return out;
}

// Every unit of the module table, with the application memory base it reports now (0 when its
// connection is down or it does not answer: its EOD file is still rebuilt), and the theme data
// the write refreshes.
std::vector<ThemeUnit> unitsOf(Program& program) {
    // Each unit's theme points at its own module record, so the write updates the theme data the
    // program keeps.
    std::vector<ThemeUnit> units;
    for (int i = 0; i < program.modules.count(); ++i) {
        ModuleRecord& module = program.modules.at(i);
        const ConnectionKey& key = module.key;
        ThemeUnit unit;
        unit.key = key;
        unit.folder = ModuleFilePath(program.mirror(), key);
        unit.theme = &module.theme;
        // Only connected slots are asked; a failed read counts as base 0, and an unasked unit
        // keeps the base ThemeUnit starts with.
        if (program.link.connections().slot(key.slot()).connected())
            unit.appMemoryBase = ReadAppMemoryBase(key, program.link).value_or(0);
        units.push_back(unit);
    }
    return units;
}

}  // namespace

OpenFileChooser QtOpenFileChooser(QWidget* parent, const std::filesystem::path& folder) {
    return [parent, folder](const QString& caption, const QString& offeredName,
                            const QStringList& filters) -> std::optional<std::filesystem::path> {
        // Joining the folder with the offered name opens the dialog in that folder with the name
        // filled in.
        const QString start = QString::fromStdString((folder / offeredName.toStdString()).string());
        const QString chosen = QFileDialog::getOpenFileName(parent, caption, start, filters.join(QStringLiteral(";;")));
        // Cancelling the Qt dialog returns an empty string, reported here as nothing.
        if (chosen.isEmpty()) return std::nullopt;
        return std::filesystem::path(chosen.toStdString());
    };
}

D_ModuleOSD_Manager::D_ModuleOSD_Manager(Program& program, Operator& op, QWidget* parent)
    : QDialog(parent), program_(program), op_(op), chooser_(QtOpenFileChooser(this, program.workingFolder)) {
    setObjectName(QStringLiteral("D_ModuleOSD_Manager"));
    setWindowTitle(QStringLiteral("Theme elements manager"));

    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("ElementList"));
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setMinimumSize(260, 360);

    write_ = new QPushButton(QStringLiteral("Write"), this);
    logo_ = new QPushButton(QStringLiteral("Logo..."), this);
    auto* close = new QDialogButtonBox(QDialogButtonBox::Close, this);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(write_);
    buttons->addWidget(logo_);
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(list_);
    layout->addLayout(buttons);

    connect(write_, &QPushButton::clicked, this, &D_ModuleOSD_Manager::writeSelected);
    connect(logo_, &QPushButton::clicked, this, &D_ModuleOSD_Manager::downloadLogo);
    connect(close, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Only an element line can be written; a unit's heading is not selectable.
    connect(list_, &QListWidget::itemSelectionChanged, this,
            [this] { write_->setEnabled(!list_->selectedItems().isEmpty()); });

    // The logo goes to the main module of the display on the canvas.
    const DisplayLayout* display = program_.displays.count() > 0 ? program_.displays.current() : nullptr;
    // Testing the count first keeps current() from being asked when there are no displays.
    logo_->setEnabled(display != nullptr && display->mainModule() != nullptr);
    refreshLines();
}

void D_ModuleOSD_Manager::setFileChooser(OpenFileChooser chooser) {
    chooser_ = std::move(chooser);
}

void D_ModuleOSD_Manager::refreshLines() {
    std::vector<ThemeManagerLine> lines;
    if (program_.modules.empty()) {
        lines = ThemeManagerLinesOfDefaults(DefaultElementFolder(program_.workingFolder));
    } else {
        std::vector<ThemeManagerUnit> units;
        for (int i = 0; i < program_.modules.count(); ++i)
            units.push_back({program_.modules.at(i).key, &program_.modules.at(i).theme});
        lines = ThemeManagerLinesOfUnits(units);
    }
    list_->clear();
    for (const ThemeManagerLine& line : lines) {
        auto* item = new QListWidgetItem(toQString(line.text), list_);
        if (line.heading) {
            // A heading is enabled but not selectable, so the selection, and with it Write, never
            // lands on one.
            item->setFlags(Qt::ItemIsEnabled);
            QFont bold = item->font();
            bold.setBold(true);
            item->setFont(bold);
        }
    }
    // Rebuilding drops the selection, so Write stays disabled until a line is picked again.
    write_->setEnabled(false);
}

void D_ModuleOSD_Manager::writeSelected() {
    const QList<QListWidgetItem*> selected = list_->selectedItems();
    if (selected.isEmpty()) return;
    EodKind kind{};
    int item = 0;
    // A line that does not parse back into a kind and item does nothing.
    if (!ParseThemeManagerLine(selected.front()->text().toStdString(), kind, item)) return;
    const EodKindInfo& info = EodInfo(kind);
    const auto file = chooser_(QStringLiteral("Open"), toQString(info.offeredFile), nameFilters(info.fileFilter));
    if (!file) return;
    const std::vector<ThemeUnit> units = unitsOf(program_);
    const ReplaceResult result = ReplaceThemeElement(kind, item, *file, units, program_.link, op_);
    // DownloadFailed counts too: the file was rewritten even though the unit did not take it.
    for (const ThemeUnitResult unit : result.units) {
        // A unit whose rebuilt file was written has a new element, whether or not it took it now.
        if (unit == ThemeUnitResult::Written || unit == ThemeUnitResult::FileOnly ||
            unit == ThemeUnitResult::DownloadFailed)
            elementsWritten_ = true;
    }
    // The row is kept across the rebuild so the same element stays selected while the line order
    // is unchanged.
    const int row = list_->currentRow();
    refreshLines();
    list_->setCurrentRow(row);
}

void D_ModuleOSD_Manager::reject() {
    // Close, Escape and the close box all arrive here, so every way out reports whether some file
    // changed.
    done(elementsWritten_ ? QDialog::Accepted : QDialog::Rejected);
}

void D_ModuleOSD_Manager::downloadLogo() {
    // The logo tool gets the same chooser, so a chooser set through setFileChooser also answers
    // the tool.
    LogoTool::run(program_, op_, chooser_);
}

}  // namespace tessaly
