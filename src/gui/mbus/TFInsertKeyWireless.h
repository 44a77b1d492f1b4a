#pragma once
// "Insert Key (HEX)": the AES key of an encrypted wireless meter, 32
// hexadecimal characters, checked on OK.

#include "core/mbus/crypto.hpp"

#include <QDialog>

class QLineEdit;

namespace velmoran::gui {

struct AppContext;

class TFInsertKeyWireless : public QDialog {
    Q_OBJECT
public:
    TFInsertKeyWireless(AppContext &ctx, QWidget *parent = nullptr);
    /// The key after OK.
    const mbus::crypto::Key &key() const { return m_key; }
    void accept() override;
    QLineEdit *E_Key = nullptr;

private:
    AppContext &m_ctx;
    mbus::crypto::Key m_key{};
};

} // namespace velmoran::gui
