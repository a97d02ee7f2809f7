// The yardstick for the launcher's start-up: a bare Qt window of the same size and place, shown
// at once, reporting its first frame on screen the way the launcher does.
// With --texts it also draws the first stage's texts in the application's fonts (no widgets, no
// layout), reading the font configuration beside the toolkit's start as the launcher does: the
// part of the launcher's start-up that any window showing those texts pays.
#include "design/Typography.h"
#include "FontConfigWarmUp.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <optional>
#include <string_view>
#include <vector>

namespace {

constexpr int kWidth = 960;
constexpr int kHeight = 660;

struct Text {
    const char* text;
    qreal pixelSize;
    int weight;
};

// What the no-phone start shows first, in the sizes and weights it shows them in.
constexpr Text kFirstStage[] = {
    {"禾账 Ridi 助手", 14, 600},
    {"修复流程", 11.5, 500},
    {"连接手机", 13, 500},
    {"检查禾账", 13, 400},
    {"完成修复", 13, 400},
    {"连接教程", 13, 400},
    {"诊断日志", 13, 400},
    {"只读取连接和授权状态，不读取个人数据", 11.5, 400},
    {"修复流程", 13, 400},
    {"连接手机", 13, 500},
    {"未连接手机", 12, 400},
    {"正在准备修复工具", 18, 600},
    {"首次启动可能需要一点时间，请稍候。", 13, 400},
};

class BareWindow : public QWidget {
public:
    explicit BareWindow(bool texts) {
        if (!texts) {
            return;
        }
        // Measured before the first frame, as a layout would, and centred.
        qreal y = 20;
        for (const Text& text : kFirstStage) {
            const QFont font = hezhang::uiFont(text.pixelSize, text.weight);
            const QFontMetricsF metrics(font);
            const QString string = QString::fromUtf8(text.text);
            const qreal x = (kWidth - metrics.horizontalAdvance(string)) / 2;
            m_lines.push_back({string, font, QPointF(x, y + metrics.ascent())});
            y += metrics.height() + 8;
        }
    }

protected:
    bool event(QEvent* event) override {
        if (!m_reported && isVisible() && event->type() == QEvent::UpdateRequest) {
            m_reported = true;
            QTimer::singleShot(0, this, [] {
                std::printf("first frame\n");
                std::fflush(stdout);
            });
        }
        return QWidget::event(event);
    }

    void paintEvent(QPaintEvent*) override {
        if (m_lines.empty()) {
            return;
        }
        QPainter painter(this);
        for (const Line& line : m_lines) {
            painter.setFont(line.font);
            painter.drawText(line.at, line.text);
        }
    }

private:
    struct Line {
        QString text;
        QFont font;
        QPointF at;
    };
    std::vector<Line> m_lines;
    bool m_reported = false;
};

} // namespace

int main(int argc, char** argv) {
    bool texts = false;
    for (int i = 1; i < argc; ++i) {
        texts = texts || std::string_view(argv[i]) == "--texts";
    }
    std::optional<FontConfigWarmUp> fontConfig;
    if (texts) {
        fontConfig.emplace();
    }
    QApplication app(argc, argv);
    if (fontConfig) {
        fontConfig->wait();
    }
    BareWindow window(texts);
    window.setWindowTitle(QStringLiteral("bare window"));
    window.setMinimumSize(600, 520);
    window.resize(kWidth, kHeight);
    window.move(10, 10);
    window.show();
    return QApplication::exec();
}
