/*
 * Edits a dotted IPv4 address and, when the caller passes a port, a port. value() turns the texts
 * into a Value through ParseIpv4Address and ParsePort. Both fields feed judge, which enables OK
 * only while value() succeeds, and OK checks value() again before accepting. AskAddress builds the
 * dialog without a port field and returns only the address. AskAddressAndPort shows the port field
 * and returns both. Each reads value() after an accepted exec.
 */
#include "ui/dialogs/D_Change_IP_Address.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "shell/search_inputs.h"

namespace tessaly {

namespace {
// Wide enough for "255.255.255.255" with room to spare.
constexpr int kAddressFieldChars = 18;
}  // namespace

D_Change_IP_Address::D_Change_IP_Address(const QString& caption, const QString& address,
                                         std::optional<std::uint16_t> port, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("D_Change_IP_Address"));
    setWindowTitle(caption);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    address_ = new QLineEdit(address, this);
    address_->setObjectName(QStringLiteral("Address"));
    address_->setMaxLength(15 + 8);  // the longest address, and some spaces around it
    // The width is counted in digit widths of the field's own font: with a '0' 7 pixels wide the
    // field is at least 126 pixels.
    address_->setMinimumWidth(address_->fontMetrics().horizontalAdvance(QLatin1Char('0')) * kAddressFieldChars);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("IP Address:"), address_);
    // Without a port, port_ stays null; value() and the judge connection both test it, so such a
    // dialog yields port 0.
    if (port) {
        port_ = new QLineEdit(QString::number(*port), this);
        port_->setObjectName(QStringLiteral("Port"));
        // Five characters hold 65535, the largest 16-bit port; ParsePort still decides whether the
        // typed digits make a port.
        port_->setMaxLength(5);
        form->addRow(QStringLiteral("Port:"), port_);
    }

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (value()) accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(address_, &QLineEdit::textChanged, this, &D_Change_IP_Address::judge);
    if (port_ != nullptr) connect(port_, &QLineEdit::textChanged, this, &D_Change_IP_Address::judge);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    setLayout(layout);
    // textChanged is not emitted for the initial texts, so OK gets its starting state here.
    judge();
    address_->selectAll();
    setFixedSize(sizeHint());
}

std::optional<D_Change_IP_Address::Value> D_Change_IP_Address::value() const {
    const auto address = ParseIpv4Address(address_->text().toStdString());
    if (!address) return std::nullopt;
    Value v;
    // The stored address is the parsed result's text(), not the raw field text.
    v.address = address->text();
    if (port_ != nullptr) {
        const auto port = ParsePort(port_->text().toStdString());
        if (!port) return std::nullopt;
        v.port = *port;
    }
    return v;
}

void D_Change_IP_Address::judge() {
    ok_->setEnabled(value().has_value());
}

std::optional<std::string> D_Change_IP_Address::AskAddress(const QString& caption, const std::string& address,
                                                            QWidget* parent) {
    D_Change_IP_Address dialog(caption, QString::fromStdString(address), std::nullopt, parent);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const auto v = dialog.value();
    // An empty value yields nothing, just as Cancel does.
    if (!v) return std::nullopt;
    return v->address;
}

std::optional<D_Change_IP_Address::Value> D_Change_IP_Address::AskAddressAndPort(const QString& caption,
                                                                                const std::string& address,
                                                                                std::uint16_t port,
                                                                                QWidget* parent) {
    D_Change_IP_Address dialog(caption, QString::fromStdString(address), port, parent);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.value();
}

}  // namespace tessaly
