// Renders every registered scene offscreen into PNG files:
//   <scene>-<light|dark>-<width>@<1|1.5|2>x.png, plus contact-<light|dark>.png per palette.
// Usage: hezhang_gallery OUTPUT_DIR [--scene NAME]... [--prefix P] [--skip-prefix P]
#include "Board.h"
#include "SceneRegistry.h"

#include "design/Appearance.h"
#include "design/Palette.h"
#include "design/Preview.h"
#include "design/Typography.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QTextStream>

#include <memory>

using namespace hezhang;
using namespace hezhang::gallery;

namespace {

// One entry on a contact sheet. The image may carry a device pixel ratio above 1, so its size in
// pixels is not always its size on the sheet.
struct Rendered {
    QString title;
    QImage image;
};

// Works in two passes: the first measures the sheet, the second paints it. Both must advance by
// the same amounts per part, or pictures run off the bottom. For images of 400x300 and 600x200 at
// ratio 1, the sheet is 600 + 48 = 648 wide and 24 + 364 + 264 = 652 high.
QImage contactSheet(const QList<Rendered>& parts, const Palette& palette) {
    constexpr int kMargin = 24;
    constexpr int kTitleHeight = 40;
    int width = 0;
    int height = kMargin;
    for (const Rendered& part : parts) {
        width = qMax(width, int(part.image.width() / part.image.devicePixelRatio()));
        height += kTitleHeight + int(part.image.height() / part.image.devicePixelRatio()) + kMargin;
    }
    width += 2 * kMargin;
    QImage sheet(width, height, QImage::Format_RGB32);
    sheet.fill(palette.sidebar);
    QPainter painter(&sheet);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    int y = kMargin;
    for (const Rendered& part : parts) {
        painter.setFont(uiFont(15, 600));
        painter.setPen(palette.text);
        // The box ends 8 above the picture, so the bottom-aligned title keeps a gap from the
        // frame.
        painter.drawText(QRect(kMargin, y, width - 2 * kMargin, kTitleHeight - 8),
                         Qt::AlignLeft | Qt::AlignBottom, part.title);
        y += kTitleHeight;
        const QSize size = part.image.size() / part.image.devicePixelRatio();
        painter.setPen(QPen(palette.strongBorder, 1));
        painter.setBrush(Qt::NoBrush);
        // The half-pixel offset centres the 1-wide pen on the pixels just outside the image: with
        // the margin of 24, the left line fills column 23 and the image starts at column 24.
        painter.drawRect(QRectF(kMargin - 0.5, y - 0.5, size.width() + 1, size.height() + 1));
        painter.drawImage(QPoint(kMargin, y), part.image);
        y += size.height() + kMargin;
    }
    return sheet;
}

} // namespace

int main(int argc, char* argv[]) {
    // Has to happen before QApplication is constructed, because the platform plugin is chosen
    // there. A value already set by the caller wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    QTextStream err(stderr);
    QTextStream out(stdout);

    QStringList args = app.arguments().mid(1);
    QStringList only;
    QString prefix;
    QString skipPrefix;
    QString outputDir;
    // An option takes its value by advancing i. An option in last place has no value, so it falls
    // through to the error branch, as does a second output directory.
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QStringLiteral("--scene") && i + 1 < args.size()) {
            only.append(args[++i]);
        } else if (args[i] == QStringLiteral("--prefix") && i + 1 < args.size()) {
            prefix = args[++i];
        } else if (args[i] == QStringLiteral("--skip-prefix") && i + 1 < args.size()) {
            skipPrefix = args[++i];
        } else if (outputDir.isEmpty() && !args[i].startsWith(QLatin1Char('-'))) {
            outputDir = args[i];
        } else {
            err << "unknown argument: " << args[i] << "\n";
            return 2;
        }
    }
    if (outputDir.isEmpty()) {
        err << "usage: hezhang_gallery OUTPUT_DIR [--scene NAME]... [--prefix P] [--skip-prefix "
               "P]\n";
        return 2;
    }
    QDir dir(outputDir);
    // Creates missing parent directories too, and succeeds if the directory already exists.
    if (!dir.mkpath(QStringLiteral("."))) {
        err << "cannot create " << outputDir << "\n";
        return 1;
    }

    SceneRegistry registry;
    registerDesignScenes(registry);
    registerScreenScenes(registry);
    registerDialogScenes(registry);

    QApplication::setFont(text::base().font());
    Appearance& appearance = Appearance::instance();
    appearance.forceAnimationsEnabled(false); // every picture shows a settled state

    int written = 0;
    for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
        appearance.forceBrightness(brightness);
        const Palette& palette = paletteOf(brightness);
        const QString paletteName =
            brightness == Brightness::light ? QStringLiteral("light") : QStringLiteral("dark");
        QList<Rendered> contact;
        for (const Scene& scene : registry.scenes()) {
            // The filters combine, so a scene must pass all of them. An empty prefix matches every
            // name, which is harmless for --prefix but would skip everything for --skip-prefix,
            // hence the extra check there.
            if ((!only.isEmpty() && !only.contains(scene.name)) || !scene.name.startsWith(prefix) ||
                (!skipPrefix.isEmpty() && scene.name.startsWith(skipPrefix))) {
                continue;
            }
            for (int width : scene.widths) {
                // Each width gets a fresh board, which the three ratios then share.
                std::unique_ptr<Board> board(scene.build());
                preview::layOut(board.get(), width);
                board->runAfterLayout();
                // Delivers events queued by the layout and the hook before the first picture is
                // taken.
                QCoreApplication::processEvents();
                // 1.5 is the usual laptop setting: hairlines land between device pixels there.
                for (const qreal ratio : {1.0, 1.5, 2.0}) {
                    const QImage image = preview::render(board.get(), width, ratio);
                    const QString file = dir.filePath(QStringLiteral("%1-%2-%3@%4x.png")
                                                          .arg(scene.name, paletteName)
                                                          .arg(width)
                                                          .arg(QString::number(ratio)));
                    if (!image.save(file)) {
                        err << "cannot write " << file << "\n";
                        return 1;
                    }
                    ++written;
                    // Keeps one picture per scene for the contact sheet, at its first width.
                    if (ratio == 1.0 && width == scene.widths.first()) {
                        contact.append({scene.title, image});
                    }
                }
            }
        }
        const QString contactFile = dir.filePath(QStringLiteral("contact-%1.png").arg(paletteName));
        // No sheet is written when the filters leave nothing to show.
        if (!contact.isEmpty() && !contactSheet(contact, palette).save(contactFile)) {
            err << "cannot write " << contactFile << "\n";
            return 1;
        }
    }
    out << written << " pictures and the contact sheets written to " << dir.absolutePath() << "\n";
    return 0;
}
