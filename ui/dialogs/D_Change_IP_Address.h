#pragma once
// The address dialog: a dotted IPv4 address and, where the caller uses one, a port. A thin
// view: the texts are judged by ParseIpv4Address and ParsePort, and OK is enabled only while
// both are valid. Used by the module search ("Add IP Address...", "Change IP Address...") with
// the address alone, and by "Connect to remote debug viewer..." with address and port.

#include <QDialog>
#include <QString>
#include <cstdint>
#include <optional>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tessaly {

class D_Change_IP_Address : public QDialog {
    Q_OBJECT
  public:
    struct Value {
        std::string address;  // "%d.%d.%d.%d"
        std::uint16_t port = 0;
    };

    // `port` absent: the port field is not shown.
    D_Change_IP_Address(const QString& caption, const QString& address, std::optional<std::uint16_t> port,
                        QWidget* parent = nullptr);

    // The values in the fields when both are valid (the port is 0 without a port field).
    std::optional<Value> value() const;

    QLineEdit* addressField() const { return address_; }
    QLineEdit* portField() const { return port_; }
    QPushButton* okButton() const { return ok_; }

    // Modal; the new address, or nothing on Cancel.
    static std::optional<std::string> AskAddress(const QString& caption, const std::string& address,
                                                 QWidget* parent);
    // Modal; the new address and port, or nothing on Cancel.
    static std::optional<Value> AskAddressAndPort(const QString& caption, const std::string& address,
                                                  std::uint16_t port, QWidget* parent);

  private:
    void judge();

    QLineEdit* address_ = nullptr;
    QLineEdit* port_ = nullptr;
    QPushButton* ok_ = nullptr;
};

}  // namespace tessaly
