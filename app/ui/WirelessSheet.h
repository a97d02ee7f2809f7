#pragma once

#include "core/AssistantState.h"

#include <QWidget>

#include <functional>
#include <memory>

class QLineEdit;

namespace hezhang {

class AssistantController;
class BrandTab;
class GlyphIcon;
class HezhangButton;
class LinkButton;
class Notice;
class QrCode;
class SheetHeader;
class TextLabel;

// What the wireless sheet's controls do; the controller's calls are started, not awaited.
struct WirelessCommands {
    std::function<void(WirelessMode)> setMode;
    std::function<void(const QString& endpoint, const QString& code)> pair;
    std::function<void(const QString& endpoint)> connect;
    // The sheet went (closed by the user or because the phone connected).
    std::function<void()> closed;
};

// "无线连接", in the tutorial sheet's style: two ways as tabs (扫码配对 with the QR code,
// 配对码配对 with the address and the six-digit code), numbered steps and a live status line,
// all drawn from the session it is refreshed with.
class WirelessSheet : public QWidget {
    Q_OBJECT
public:
    explicit WirelessSheet(WirelessCommands commands, QWidget* parent = nullptr);
    ~WirelessSheet() override;

    // The tutorial sheet's size rule.
    static QSize sizeFor(QSize window);

    void refresh(const WirelessSession& session);
    // Closes the modal host around it, if any.
    void closeSheet();

    SheetHeader* header() const { return m_header; }
    BrandTab* qrTab() const { return m_qrTab; }
    BrandTab* codeTab() const { return m_codeTab; }
    QrCode* qrCode() const { return m_qr; }
    Notice* qrUnavailable() const { return m_unavailable; }
    QLineEdit* endpointField() const { return m_endpoint; }
    QLineEdit* codeField() const { return m_code; }
    QLineEdit* addressField() const { return m_address; }
    HezhangButton* actionButton() const { return m_action; }
    TextLabel* statusLabel() const { return m_status; }
    TextLabel* nextStepLabel() const { return m_nextStep; }

private:
    void act();

    WirelessCommands m_commands;
    WirelessSession m_session;
    SheetHeader* m_header;
    BrandTab* m_qrTab;
    BrandTab* m_codeTab;
    QWidget* m_qrPage;
    QWidget* m_codePage;
    QWidget* m_addressPage;
    QrCode* m_qr;
    Notice* m_unavailable;
    QLineEdit* m_endpoint;
    QLineEdit* m_code;
    QLineEdit* m_address;
    GlyphIcon* m_statusIcon;
    TextLabel* m_status;
    TextLabel* m_nextStep;
    HezhangButton* m_action;
};

// Opens the wireless session (a new QR code) and the sheet over `screen`; the sheet follows the
// session and closes with it, and closing the sheet closes the session.
void openWirelessSheet(QWidget* screen, std::shared_ptr<AssistantController> controller);

} // namespace hezhang
