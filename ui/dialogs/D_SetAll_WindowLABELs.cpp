/*
 * Shows the session's window labels in a tree with one branch per display and one leaf per entry,
 * each leaf carrying its entry's index in the session under kEntryRole. Choosing a leaf copies
 * that entry's text into the edit line. OK or Enter hands the line to the session and redraws only
 * that leaf, while import and apply rebuild the whole tree from the session. Export, import and
 * apply report back through the operator's message.
 */
#include "ui/dialogs/D_SetAll_WindowLABELs.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "common/text_format.h"

namespace tessaly {

namespace {
// The edit line holds up to 300 characters; the label's own limit is applied on OK.
constexpr int kNameFieldLength = 300;
// Only leaves carry this role; branches have no data there, which is how the handlers tell the two
// apart.
constexpr int kEntryRole = Qt::UserRole + 1;
// Uses the view's explicit size, so the text need not end with a terminating zero.
QString ToQ(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
}  // namespace

D_SetAll_WindowLABELs::D_SetAll_WindowLABELs(WindowLabelListSession& session, Operator& op, QWidget* parent)
    : QDialog(parent), session_(session), op_(op) {
    setObjectName(QStringLiteral("D_SetAll_WindowLABELs"));
    setWindowTitle(QStringLiteral("Set all display window labels"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    tree_ = new QTreeWidget(this);
    tree_->setHeaderHidden(true);
    name_ = new QLineEdit(this);
    name_->setMaxLength(kNameFieldLength);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    auto* exportButton = new QPushButton(QStringLiteral("Export..."), this);
    auto* importButton = new QPushButton(QStringLiteral("Import..."), this);
    auto* applyButton = new QPushButton(QStringLiteral("Apply"), this);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    ok->setObjectName(QStringLiteral("SetLabel"));
    applyButton->setObjectName(QStringLiteral("Apply"));

    connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) { leafChosen(item); });
    connect(ok, &QPushButton::clicked, this, &D_SetAll_WindowLABELs::setLeaf);
    connect(name_, &QLineEdit::returnPressed, this, &D_SetAll_WindowLABELs::setLeaf);
    connect(exportButton, &QPushButton::clicked, this, &D_SetAll_WindowLABELs::exportList);
    connect(importButton, &QPushButton::clicked, this, &D_SetAll_WindowLABELs::importList);
    connect(applyButton, &QPushButton::clicked, this, &D_SetAll_WindowLABELs::apply);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    auto* edit = new QHBoxLayout;
    edit->addWidget(name_, 1);
    edit->addWidget(ok);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(exportButton);
    buttons->addWidget(importButton);
    buttons->addStretch(1);
    buttons->addWidget(applyButton);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tree_, 1);
    layout->addLayout(edit);
    layout->addLayout(buttons);
    resize(460, 520);
    fillTree();
}

void D_SetAll_WindowLABELs::fillTree() {
    tree_->clear();
    std::vector<QTreeWidgetItem*> displays;
    for (int d = 0; d < session_.displayCount(); ++d) {
        // Branches are numbered from 1: display index 0 is formatted as 1.
        auto* branch = new QTreeWidgetItem(tree_, QStringList{ToQ(FormatText(kLabelTreeDisplayFormat, d + 1))});
        branch->setExpanded(true);
        displays.push_back(branch);
    }
    const auto& entries = session_.entries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const WindowLabelEntry& e = entries[i];
        // An entry whose display lies outside 0..displayCount-1 gets no leaf, e.g. display 2 when
        // the session has two displays.
        if (e.display < 0 || e.display >= static_cast<int>(displays.size())) continue;
        auto* leaf = new QTreeWidgetItem(displays[static_cast<std::size_t>(e.display)], QStringList{ToQ(LabelTreeLine(e))});
        // The stored index is valid only as long as the session's entry list stays as it was when
        // the tree was filled; import and apply therefore refill the tree.
        leaf->setData(0, kEntryRole, static_cast<qulonglong>(i));
    }
}

void D_SetAll_WindowLABELs::leafChosen(QTreeWidgetItem* item) {
    // Choosing a branch, or losing the current item, leaves the edit line as it is.
    if (item == nullptr || !item->data(0, kEntryRole).isValid()) return;
    const auto index = static_cast<std::size_t>(item->data(0, kEntryRole).toULongLong());
    // The bounds check keeps a stale index from reading past the entries.
    if (index < session_.entries().size()) name_->setText(ToQ(session_.entries()[index].text));
}

void D_SetAll_WindowLABELs::setLeaf() {
    QTreeWidgetItem* item = tree_->currentItem();
    if (item == nullptr || !item->data(0, kEntryRole).isValid()) return;
    const auto index = static_cast<std::size_t>(item->data(0, kEntryRole).toULongLong());
    // When the session refuses the text, the leaf and the edit line keep what they show.
    if (!session_.setText(index, name_->text().toStdString())) return;
    item->setText(0, ToQ(LabelTreeLine(session_.entries()[index])));
    // The line is set back from the session's stored text, which is what the session kept, for
    // example after the label's own length limit.
    name_->setText(ToQ(session_.entries()[index].text));
}

void D_SetAll_WindowLABELs::exportList() {
    // Offers kLabelListFileName as the default name; an empty result means the operator cancelled.
    const QString file = QFileDialog::getSaveFileName(this, QString(), ToQ(kLabelListFileName), QStringLiteral("*.txt"));
    if (file.isEmpty()) return;
    const std::string_view said = session_.exportTo(file.toStdString());
    // The message carries the title "QX Tessaly" only when the reply is exactly "Done."; any other
    // reply gets an empty title, and both use the information icon.
    op_.message(said, said == "Done." ? std::string_view("QX Tessaly") : std::string_view(), MessageIcon::Information);
}

void D_SetAll_WindowLABELs::importList() {
    const QString file = QFileDialog::getOpenFileName(this, QString(), QString(), QStringLiteral("*.txt"));
    if (file.isEmpty()) return;
    const std::string_view said = session_.importFrom(file.toStdString());
    // An empty reply shows no message. The tree is refilled in every case, whatever the import
    // changed.
    if (!said.empty()) op_.message(said, "", MessageIcon::Warning);
    fillTree();
}

void D_SetAll_WindowLABELs::apply() {
    const LabelApplyReport report = session_.apply();
    // The progress window is hidden before the result is shown.
    op_.progressHide();
    fillTree();
    const std::string said = LabelApplyResultText(report);
    // Any result text other than "Done." is shown with the warning icon.
    op_.message(said, "QX Tessaly", said == "Done." ? MessageIcon::Information : MessageIcon::Warning);
}

}  // namespace tessaly
