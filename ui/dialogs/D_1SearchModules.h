#pragma once
// The module search dialog ("Initialization"), run modally at start-up: which modules the
// program works with, online or offline. A thin view over ModuleSearch: it shows the tree, the
// status line and the controls' state the search reports, and forwards the operator's clicks.
//
// Threads: the search reports from its workers (connect sequence, discovery) as well as from
// this thread; reports from a worker are queued to this thread, those from this thread are
// shown at once. The widgets are touched on this thread only.

#include <QDialog>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "shell/module_search.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;
class QMenu;

namespace tessaly {

// How the operator left the search.
enum class SearchDialogOutcome {
    Ok,          // the module table is built; start-up goes on
    Quit,        // the operator quit: the program ends without error
    EndProgram,  // a failure was shown to the operator: the program ends with an error
};

class D_1SearchModules : public QDialog, private ModuleSearchObserver {
    Q_OBJECT
  public:
    D_1SearchModules(Program& program, Operator& op, ModuleSearchEnvironment environment,
                     QWidget* parent = nullptr);
    ~D_1SearchModules() override;

    // Modal; opens the search when shown.
    static SearchDialogOutcome Run(Program& program, Operator& op, ModuleSearchEnvironment environment,
                                   QWidget* parent);

    SearchDialogOutcome outcome() const { return outcome_; }
    ModuleSearch& search() { return *search_; }

    // The controls, for tests and screenshots.
    QTreeWidget* tree() const { return tree_; }
    QTreeWidgetItem* rootItem() const { return root_; }
    QLabel* statusLine() const { return status_; }
    QPushButton* connectButton() const { return connect_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* insertModuleButton() const { return insertModule_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* quitButton() const { return quit_; }
    QRadioButton* onlineButton() const { return online_; }
    QRadioButton* offlineButton() const { return offline_; }
    QCheckBox* autoDiscoveryBox() const { return autoDiscovery_; }
    QCheckBox* retrieveOnBox() const { return retrieveOn_; }
    QCheckBox* retrieveOsdBox() const { return retrieveOsd_; }
    QCheckBox* retrievePresetBox() const { return retrievePreset_; }
    // The tree's context menu as it would open now.
    std::unique_ptr<QMenu> makeContextMenu();

  protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;  // Escape and the close box: as "Quit"

  private:
    // ModuleSearchObserver; any thread.
    void statusChanged(const std::string& text) override;
    void treeChanged(const std::vector<SearchTreeLine>& lines, int selectedEntry) override;
    void controlsChanged(const SearchControls& controls) override;
    void sequenceFinished() override;

    // Runs fn on this dialog's thread: at once when already there, else queued.
    template <typename Fn>
    void onDialogThread(Fn&& fn);
    // Runs the calls queued from other threads, in the order they came.
    Q_INVOKABLE void runQueuedCalls();

    void showTree(const std::vector<SearchTreeLine>& lines, int selectedEntry);
    void showControls(const SearchControls& controls);
    void onSelectionChanged();
    void onModeClicked(bool offline);
    void addAddress();
    void insertModule();
    void changeAddress();
    void removeAddress();
    void pressOk();
    void pressQuit();
    void finish(SearchClose close);

    Program& program_;
    Operator& op_;
    // Calls from the search's threads wait here for runQueuedCalls. The hand-over goes through
    // this mutex rather than in the queued event alone, so that what a call carries (texts,
    // tree lines) is ordered by a lock that every checker of the program's threads sees.
    std::mutex queuedMutex_;
    std::vector<std::function<void()>> queuedCalls_;
    bool opened_ = false;
    bool showingState_ = false;  // true while the view sets its controls from the search's state
    SearchControls controls_;
    SearchDialogOutcome outcome_ = SearchDialogOutcome::Quit;

    QTreeWidget* tree_ = nullptr;
    QTreeWidgetItem* root_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* insertModule_ = nullptr;
    QRadioButton* online_ = nullptr;
    QRadioButton* offline_ = nullptr;
    QPushButton* connect_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QCheckBox* autoDiscovery_ = nullptr;
    QCheckBox* retrieveOn_ = nullptr;
    QCheckBox* retrieveOsd_ = nullptr;
    QCheckBox* retrievePreset_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* quit_ = nullptr;

    // Last member: destroyed first, so its workers are joined while the view still stands.
    std::unique_ptr<ModuleSearch> search_;
};

}  // namespace tessaly
