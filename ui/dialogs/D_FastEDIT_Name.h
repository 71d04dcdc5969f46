#pragma once
// The one-line name dialog: a caption line, an edit field of up to 300 characters, OK and
// CANCEL. What OK does with the text is the caller's: `accept` returns the text to keep, or
// nothing to keep the dialog open (the label limits ask first whether a text may be cut).

#include <QDialog>
#include <functional>
#include <optional>
#include <string>

class QLineEdit;

namespace tessaly {

class D_FastEDIT_Name : public QDialog {
    Q_OBJECT
  public:
    using Acceptor = std::function<std::optional<std::string>(const std::string& typed)>;
    D_FastEDIT_Name(const QString& caption, const QString& text, Acceptor acceptor, QWidget* parent = nullptr);

    // After OK: the text the acceptor kept.
    const std::string& text() const { return kept_; }

  private:
    QLineEdit* edit_ = nullptr;
    Acceptor accept_;
    std::string kept_;
};

}  // namespace tessaly
