/*
 * A modal start-up dialog that builds its tree, buttons and check boxes, forwards each operator
 * action to the ModuleSearch it owns and redraws itself from what that search reports back.
 * Reports may arrive on any thread: onDialogThread runs them at once on the dialog's own thread,
 * otherwise it stores them under queuedMutex_ and wakes runQueuedCalls to run them in arrival
 * order. showTree and showControls rebuild the view from a report while showingState_ is set, so
 * the widget signals this raises are not echoed back into the search. The search is opened once,
 * after the first show, and the dialog closes only when finish is handed a closing SearchClose.
 */
#include "ui/dialogs/D_1SearchModules.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMetaObject>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "ui/dialogs/D_Add_Module.h"
#include "ui/dialogs/D_Change_IP_Address.h"

namespace tessaly {

namespace {

// Copies by explicit length, so the view need not be null-terminated.
QString ToQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The address-list entry a tree line stands for.
constexpr int kEntryRole = Qt::UserRole + 1;
constexpr QSize kTreeMinimumSize{600, 280};

}  // namespace

// The lambdas connected below dereference search_, which is created only at the end; they run on
// user clicks, which cannot arrive before the constructor returns.
D_1SearchModules::D_1SearchModules(Program& program, Operator& op, ModuleSearchEnvironment environment,
                                   QWidget* parent)
    : QDialog(parent), program_(program), op_(op) {
    setObjectName(QStringLiteral("D_1SearchModules"));
    setWindowTitle(ToQString(kSearchDialogCaption));
    // Drops the title bar's help button.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    // Tree 1000 with its root "PC".
    tree_ = new QTreeWidget(this);
    tree_->setObjectName(QStringLiteral("ModuleTree"));
    tree_->setHeaderHidden(true);
    tree_->setColumnCount(1);
    tree_->setMinimumSize(kTreeMinimumSize);
    tree_->setContextMenuPolicy(Qt::CustomContextMenu);
    // The inventory lines are long: the column grows with them and the tree scrolls sideways.
    tree_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // With stretching off, the single column keeps its content width and a horizontal scroll bar
    // appears instead of the text being cut.
    tree_->header()->setStretchLastSection(false);
    root_ = new QTreeWidgetItem(tree_, QStringList{QStringLiteral("PC")});
    // The root stands for no entry: selecting "PC" makes onSelectionChanged pass -1 to select().
    root_->setData(0, kEntryRole, -1);
    root_->setExpanded(true);

    // Mode, connect, discovery.
    online_ = new QRadioButton(QStringLiteral("Online"), this);
    offline_ = new QRadioButton(QStringLiteral("Offline"), this);
    connect_ = new QPushButton(ToQString(kConnectButtonText), this);
    connect_->setObjectName(QStringLiteral("ConnectButton"));
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setObjectName(QStringLiteral("CancelButton"));
    insertModule_ = new QPushButton(QStringLiteral("Insert Module"), this);
    autoDiscovery_ = new QCheckBox(QStringLiteral("Auto Discovery"), this);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("StatusLine"));
    status_->setTextFormat(Qt::PlainText);
    status_->setFrameShape(QFrame::StyledPanel);
    status_->setFrameShadow(QFrame::Sunken);
    // Six pixels above one text line leave room for the sunken frame around it.
    status_->setMinimumHeight(status_->fontMetrics().height() + 6);

    retrieveOn_ = new QCheckBox(QStringLiteral("ON"), this);
    retrieveOsd_ = new QCheckBox(QStringLiteral("OSD"), this);
    retrievePreset_ = new QCheckBox(QStringLiteral("Preset"), this);
    // Retrieving the theme elements takes very long; the option is shown but not offered.
    retrieveOsd_->setEnabled(false);

    ok_ = new QPushButton(QStringLiteral("OK"), this);
    ok_->setObjectName(QStringLiteral("OkButton"));
    quit_ = new QPushButton(QStringLiteral("Quit"), this);
    quit_->setObjectName(QStringLiteral("QuitButton"));
    // Without autoDefault, a focused button does not take Enter; only OK, the default, answers it.
    for (QPushButton* b : {connect_, cancel_, insertModule_, ok_, quit_}) b->setAutoDefault(false);
    ok_->setDefault(true);

    auto* modeBox = new QGroupBox(QStringLiteral("Mode"), this);
    auto* modeLayout = new QVBoxLayout(modeBox);
    modeLayout->addWidget(online_);
    modeLayout->addWidget(offline_);

    auto* retrieveBox = new QGroupBox(QStringLiteral("Retrieve"), this);
    auto* retrieveLayout = new QVBoxLayout(retrieveBox);
    retrieveLayout->addWidget(retrieveOn_);
    retrieveLayout->addWidget(retrieveOsd_);
    retrieveLayout->addWidget(retrievePreset_);

    auto* side = new QVBoxLayout;
    side->addWidget(modeBox);
    side->addWidget(connect_);
    side->addWidget(cancel_);
    side->addWidget(autoDiscovery_);
    side->addSpacing(6);
    side->addWidget(insertModule_);
    side->addSpacing(6);
    side->addWidget(retrieveBox);
    side->addStretch(1);

    auto* top = new QHBoxLayout;
    top->addWidget(tree_, 1);
    top->addLayout(side);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(ok_);
    bottom->addWidget(quit_);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addWidget(status_);
    layout->addLayout(bottom);
    setLayout(layout);

    // Nothing may be pressed before the search has reported its state.
    showControls(SearchControls{});

    connect(connect_, &QPushButton::clicked, this, [this] { search_->pressConnectButton(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { search_->cancel(); });
    connect(insertModule_, &QPushButton::clicked, this, &D_1SearchModules::insertModule);
    connect(online_, &QRadioButton::clicked, this, [this] { onModeClicked(false); });
    connect(offline_, &QRadioButton::clicked, this, [this] { onModeClicked(true); });
    // The box has already toggled when this runs; if the search refuses, the box is set back from
    // the search's own state.
    connect(autoDiscovery_, &QCheckBox::clicked, this, [this](bool on) {
        if (showingState_) return;
        if (!search_->setAutoDiscovery(on)) showControls(search_->controls());
    });
    // Every click sends all three boxes' states together, whichever box changed.
    auto retrieveClicked = [this] {
        if (showingState_) return;
        search_->setRetrieveOptions(retrieveOn_->isChecked(), retrieveOsd_->isChecked(),
                                    retrievePreset_->isChecked());
    };
    for (QCheckBox* box : {retrieveOn_, retrieveOsd_, retrievePreset_})
        connect(box, &QCheckBox::clicked, this, retrieveClicked);
    connect(tree_, &QTreeWidget::itemSelectionChanged, this, &D_1SearchModules::onSelectionChanged);
    // Built anew at each request, so its enabled entries follow the current controls_ and
    // selection; exec blocks until the menu closes, and the unique_ptr then deletes it.
    connect(tree_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        std::unique_ptr<QMenu> menu = makeContextMenu();
        menu->exec(tree_->viewport()->mapToGlobal(at));
    });
    connect(ok_, &QPushButton::clicked, this, &D_1SearchModules::pressOk);
    connect(quit_, &QPushButton::clicked, this, &D_1SearchModules::pressQuit);

    // The observer base is private, so the conversion to it has to be made here inside the class.
    ModuleSearchObserver* observer = this;
    search_ = std::make_unique<ModuleSearch>(program_, op_, observer, std::move(environment));
}

D_1SearchModules::~D_1SearchModules() {
    // Stop and join the workers while every widget still stands; their last reports are queued
    // to this object and dropped with it.
    search_.reset();
}

// The dialog lives on the stack; exec returns after finish has accepted or rejected it, and
// outcome_ keeps Quit unless finish set something else.
SearchDialogOutcome D_1SearchModules::Run(Program& program, Operator& op, ModuleSearchEnvironment environment,
                                          QWidget* parent) {
    D_1SearchModules dialog(program, op, std::move(environment), parent);
    dialog.exec();
    return dialog.outcome();
}

void D_1SearchModules::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only the first show opens the search; showing the dialog again does nothing more.
    if (opened_) return;
    opened_ = true;
    // After the first paint, so the operator sees the dialog while the search starts.
    QMetaObject::invokeMethod(this, [this] { search_->open(); }, Qt::QueuedConnection);
}

// fn is stored in a std::function, so it must be copyable; the observer methods capture their data
// by value because the caller's arguments may be gone before a queued call runs.
template <typename Fn>
void D_1SearchModules::onDialogThread(Fn&& fn) {
    if (QThread::currentThread() == thread()) {
        // Reports made on this thread, such as those raised inside search_->setOfflineMode, are
        // shown before that call returns.
        fn();
        return;
    }
    {
        std::lock_guard lock(queuedMutex_);
        queuedCalls_.emplace_back(std::forward<Fn>(fn));
    }
    // Queued by name: the event carries no object made on this thread, only the wake-up.
    QMetaObject::invokeMethod(this, "runQueuedCalls", Qt::QueuedConnection);
}

void D_1SearchModules::runQueuedCalls() {
    std::vector<std::function<void()>> calls;
    {
        std::lock_guard lock(queuedMutex_);
        // The calls run after the lock is released, so a call that makes the search report again
        // cannot block on this mutex; calls added meanwhile wait for their own wake-up.
        calls.swap(queuedCalls_);
    }
    for (const auto& call : calls) call();
}

void D_1SearchModules::statusChanged(const std::string& text) {
    onDialogThread([this, line = ToQString(text)] { status_->setText(line); });
}

void D_1SearchModules::treeChanged(const std::vector<SearchTreeLine>& lines, int selectedEntry) {
    onDialogThread([this, lines, selectedEntry] { showTree(lines, selectedEntry); });
}

void D_1SearchModules::controlsChanged(const SearchControls& controls) {
    onDialogThread([this, controls] { showControls(controls); });
}

void D_1SearchModules::sequenceFinished() {
    // The reports before it carry the final state; nothing more to show.
}

// Rebuilds the whole tree from the report. A line of depth 2 or more hangs under the last
// top-level line, and any other line under "PC". Example: A (depth 1, entry 0), a unit (depth 2,
// entry 0) and B (depth 1, entry 1) with selectedEntry 1 put the unit under A and select B.
void D_1SearchModules::showTree(const std::vector<SearchTreeLine>& lines, int selectedEntry) {
    // Deleting items and changing the selection below raise itemSelectionChanged; the flag keeps
    // onSelectionChanged from sending that back to the search.
    showingState_ = true;
    qDeleteAll(root_->takeChildren());
    QTreeWidgetItem* moduleLine = nullptr;
    QTreeWidgetItem* toSelect = nullptr;
    for (const SearchTreeLine& line : lines) {
        QTreeWidgetItem* parent = line.depth >= 2 && moduleLine != nullptr ? moduleLine : root_;
        auto* item = new QTreeWidgetItem(parent, QStringList{ToQString(line.text)});
        item->setData(0, kEntryRole, line.entry);
        if (parent == root_) moduleLine = item;
        // Only the first top-level line with a matching, non-negative entry is selected; unit
        // lines share their module's entry and are skipped.
        if (line.entry >= 0 && line.entry == selectedEntry && parent == root_ && toSelect == nullptr)
            toSelect = item;
    }
    tree_->expandAll();
    if (toSelect != nullptr) {
        tree_->setCurrentItem(toSelect);
    } else {
        tree_->clearSelection();
    }
    showingState_ = false;
}

// The copy in controls_ is what onModeClicked and makeContextMenu judge the current state by.
void D_1SearchModules::showControls(const SearchControls& c) {
    showingState_ = true;
    controls_ = c;
    online_->setChecked(!c.offlineMode);
    offline_->setChecked(c.offlineMode);
    online_->setEnabled(c.onlineEnabled);
    offline_->setEnabled(c.offlineEnabled);
    // The button keeps one handler whatever its text; pressConnectButton decides whether a press
    // connects or stops.
    connect_->setText(ToQString(c.connectIsStop ? kStopButtonText : kConnectButtonText));
    connect_->setEnabled(c.connectEnabled);
    cancel_->setEnabled(c.cancelEnabled);
    insertModule_->setEnabled(c.insertModuleEnabled);
    autoDiscovery_->setChecked(c.autoDiscoveryChecked);
    autoDiscovery_->setEnabled(c.autoDiscoveryEnabled);
    retrieveOn_->setChecked(c.retrieveOn);
    retrieveOsd_->setChecked(c.retrieveOsd);
    retrievePreset_->setChecked(c.retrievePreset);
    // OSD is left out here: it stays disabled from the constructor while its checked state still
    // follows the search.
    retrieveOn_->setEnabled(c.optionsEnabled);
    retrievePreset_->setEnabled(c.optionsEnabled);
    ok_->setEnabled(c.okEnabled);
    showingState_ = false;
}

// Empty selection gives -1; otherwise the selected line is climbed up to its top-level line (or
// the root, which gives -1) and that line's entry is sent.
void D_1SearchModules::onSelectionChanged() {
    if (showingState_) return;
    const QList<QTreeWidgetItem*> selected = tree_->selectedItems();
    int entry = -1;
    if (!selected.isEmpty()) {
        // A unit's line selects its module's entry.
        QTreeWidgetItem* item = selected.first();
        while (item != nullptr && item->parent() != root_ && item != root_) item = item->parent();
        if (item != nullptr) entry = item->data(0, kEntryRole).toInt();
    }
    search_->select(entry);
}

void D_1SearchModules::onModeClicked(bool offline) {
    if (showingState_) return;
    // Clicking the mode that is already checked does nothing.
    if (offline == controls_.offlineMode) return;
    const bool nowOffline = search_->setOfflineMode(offline);
    // Answering No to the offline question leaves the dialog online, with Online selected again.
    if (nowOffline != offline) showControls(search_->controls());
}

// Offline offers inserting a module and online adding an address; changing and removing also need
// a selected entry, judged by the search rather than by the tree.
std::unique_ptr<QMenu> D_1SearchModules::makeContextMenu() {
    auto menu = std::make_unique<QMenu>(this);
    const bool editable = controls_.listEditable;
    const bool selected = search_->selectedEntry() >= 0;
    if (controls_.offlineMode) {
        QAction* inset = menu->addAction(QStringLiteral("Inset Module..."), this, &D_1SearchModules::insertModule);
        inset->setEnabled(editable);
    } else {
        QAction* add = menu->addAction(QStringLiteral("Add IP Address..."), this, &D_1SearchModules::addAddress);
        add->setEnabled(editable);
    }
    QAction* change =
        menu->addAction(QStringLiteral("Change IP Address..."), this, &D_1SearchModules::changeAddress);
    change->setEnabled(editable && selected);
    QAction* remove = menu->addAction(QStringLiteral("Remove IP"), this, &D_1SearchModules::removeAddress);
    remove->setEnabled(editable && selected);
    return menu;
}

void D_1SearchModules::addAddress() {
    const auto address = D_Change_IP_Address::AskAddress(QStringLiteral("Add IP Address"),
                                                         std::string(kAddAddressDialogDefault), this);
    // An empty answer (the operator cancelled) adds nothing.
    if (address) search_->addAddress(*address);
}

void D_1SearchModules::insertModule() {
    // The module dialog is seeded with the same default text as the address dialog; an empty
    // answer inserts nothing.
    const auto moduleSpec = D_Add_Module::Ask(ToQString(kAddAddressDialogDefault), this);
    if (moduleSpec) search_->insertModule(*moduleSpec);
}

void D_1SearchModules::changeAddress() {
    // The search decides whether to ask; the callback shows the dialog filled with the current
    // address and returns the operator's answer, empty when cancelled.
    search_->changeSelectedAddress([this](const std::string& current) {
        return D_Change_IP_Address::AskAddress(QStringLiteral("Change IP Address"), current, this);
    });
}

void D_1SearchModules::removeAddress() {
    search_->removeSelected();
}

void D_1SearchModules::pressOk() {
    finish(search_->ok());
}

void D_1SearchModules::pressQuit() {
    finish(search_->quit());
}

// Escape and the close box go through the search like the Quit button, so the search can keep the
// dialog open by answering Stay.
void D_1SearchModules::reject() {
    // Before the search has opened there is nothing to quit; the close box is still "Quit".
    pressQuit();
}

// Stay leaves the dialog open. EndProgram closes it through reject() just as Quit does, so the two
// differ only in outcome_.
void D_1SearchModules::finish(SearchClose close) {
    switch (close) {
        case SearchClose::Stay:
            return;
        case SearchClose::CloseOk:
            outcome_ = SearchDialogOutcome::Ok;
            QDialog::accept();
            return;
        case SearchClose::CloseCancel:
            outcome_ = SearchDialogOutcome::Quit;
            QDialog::reject();
            return;
        case SearchClose::EndProgram:
            outcome_ = SearchDialogOutcome::EndProgram;
            QDialog::reject();
            return;
    }
}

}  // namespace tessaly
