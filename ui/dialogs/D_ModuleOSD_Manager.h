#pragma once
// The theme elements manager (System > "Theme elements manager..."): lists the elements the
// operator can replace and writes a chosen file over one of them in every unit. A thin view:
// the lines come from the theme core (ThemeManagerLines), the write is ReplaceThemeElement.
//
// The list shows every unit of the module table: a heading ("Module %d  ( NET:%d - %d)") and the
// unit's lines, read from the theme data the program keeps of it (filled by the unit's data load
// and refreshed by every "Write"). With no unit yet it shows the factory files of the working
// folder. A heading names no element: it cannot be chosen for "Write".
//
// Closing (the Close button, Escape, the close box) ends the dialog with Accepted when a "Write"
// changed some unit's element file, so the caller goes on to send every unit its elements again;
// otherwise with Rejected.

#include <QDialog>
#include <filesystem>
#include <functional>
#include <optional>

#include "common/ports.h"
#include "shell/program.h"

class QListWidget;
class QPushButton;

namespace tessaly {

// Asks for a file to open: caption, offered file name, name filters ("Description (pattern)").
// Nothing when the operator cancels.
using OpenFileChooser = std::function<std::optional<std::filesystem::path>(
    const QString& caption, const QString& offeredName, const QStringList& nameFilters)>;

// The open-file dialog of Qt, over `parent`, starting in `folder`.
OpenFileChooser QtOpenFileChooser(QWidget* parent, const std::filesystem::path& folder);

class D_ModuleOSD_Manager : public QDialog {
    Q_OBJECT
  public:
    D_ModuleOSD_Manager(Program& program, Operator& op, QWidget* parent = nullptr);

    QListWidget* elementList() const { return list_; }
    QPushButton* writeButton() const { return write_; }
    QPushButton* logoButton() const { return logo_; }

    // Replaces the open-file dialog (tests answer it without a window).
    void setFileChooser(OpenFileChooser chooser);

    // Reads the lines again (after a write).
    void refreshLines();
    // The "Write" button: the selected line's element from a chosen file, to every unit.
    void writeSelected();
    // The "Logo..." button: the logo tool for the current display's main module.
    void downloadLogo();

    // True once a "Write" changed the element file of at least one unit.
    bool elementsWritten() const { return elementsWritten_; }

  public slots:
    void reject() override;

  private:
    Program& program_;
    Operator& op_;
    OpenFileChooser chooser_;
    QListWidget* list_ = nullptr;
    QPushButton* write_ = nullptr;
    QPushButton* logo_ = nullptr;
    bool elementsWritten_ = false;
};

}  // namespace tessaly
