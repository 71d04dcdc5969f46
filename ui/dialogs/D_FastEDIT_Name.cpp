/*
 * A one-line edit dialog whose OK hands the typed text to a caller-supplied Acceptor. The
 * acceptor's answer becomes the kept text and closes the dialog; an empty answer leaves the dialog
 * open. Without an acceptor the typed text is kept as typed. The caller reads text() after an
 * Accepted exec.
 */
#include "ui/dialogs/D_FastEDIT_Name.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessaly {

namespace {
constexpr int kFieldLength = 300;
}  // namespace

D_FastEDIT_Name::D_FastEDIT_Name(const QString& caption, const QString& text, Acceptor acceptor, QWidget* parent)
    : QDialog(parent), accept_(std::move(acceptor)) {
    setObjectName(QStringLiteral("D_FastEDIT_Name"));
    setWindowTitle(caption);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* line = new QLabel(caption, this);
    edit_ = new QLineEdit(text, this);
    edit_->setMaxLength(kFieldLength);
    // The offered text starts selected, so typing replaces it.
    edit_->selectAll();
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    auto* cancel = new QPushButton(QStringLiteral("CANCEL"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] {
        // The kept text may differ from the typed one, for example when the acceptor returns a
        // shortened text.
        const std::optional<std::string> kept = accept_ ? accept_(edit_->text().toStdString())
                                                        : std::optional<std::string>(edit_->text().toStdString());
        if (!kept) return;  // the caller keeps the dialog open
        kept_ = *kept;
        // This is reached only with a kept text, so text() is set whenever exec returns Accepted.
        QDialog::accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(line);
    layout->addWidget(edit_);
    layout->addLayout(buttons);
    resize(380, 120);
}

}  // namespace tessaly
