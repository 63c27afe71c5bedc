#include "app/shell/symbol_images.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIconEngine>
#include <QImage>
#include <QLabel>
#include <QPaintDevice>
#include <QPainter>
#include <QPalette>
#include <QPixmapCache>
#include <QSvgRenderer>

namespace brindleaf::SymbolImages {

namespace {

// The windows' symbols are SVG files in a `symbols/` folder beside the code that shows them, compiled
// in as `:/brindleaf/<folder>/symbols/<name>.svg` (cmake/BrindleafTargets.cmake); a folder's
// `theme_names.txt` gives the freedesktop icon-theme name of those that have one ("folder
// folder-symbolic"). So a symbol is added in its own window's folder, and nothing here changes.
const QString kResourceRoot = QStringLiteral(":/brindleaf");

// The files are drawn on a 24 × 24 grid in black, with strokes of the width they have at 24 pixels.
constexpr qreal kFileStrokeWidth = 1.7;

struct Entry {
    std::string symbol;
    // Symbolic names where the freedesktop naming has one; empty where no theme icon means the same.
    std::string themeName;
    QString file;
};

struct Registry {
    // Sorted by name; a name given twice stays twice, so a test finds it.
    std::vector<Entry> entries;
    std::vector<std::string_view> names;
};

std::map<std::string, std::string> readThemeNames(const QString& path) {
    std::map<std::string, std::string> result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return result;
    while (!file.atEnd()) {
        const QList<QByteArray> fields = file.readLine().simplified().split(' ');
        if (fields.size() == 2 && !fields[0].startsWith('#')) result[fields[0].toStdString()] = fields[1].toStdString();
    }
    return result;
}

Registry readRegistry() {
    Registry registry;
    const QDir root(kResourceRoot);
    for (const QString& folder : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QDir symbols(root.filePath(folder + QStringLiteral("/symbols")));
        if (!symbols.exists()) continue;
        const auto themeNames = readThemeNames(symbols.filePath(QStringLiteral("theme_names.txt")));
        for (const QFileInfo& file : symbols.entryInfoList({QStringLiteral("*.svg")}, QDir::Files, QDir::Name)) {
            std::string symbol = file.completeBaseName().toStdString();
            const auto theme = themeNames.find(symbol);
            registry.entries.push_back(
                {std::move(symbol), theme == themeNames.end() ? std::string() : theme->second, file.filePath()});
        }
    }
    std::stable_sort(registry.entries.begin(), registry.entries.end(),
                     [](const Entry& a, const Entry& b) { return a.symbol < b.symbol; });
    return registry;
}

const Registry& registry() {
    static const Registry instance = [] {
        Registry result = readRegistry();
        for (const Entry& entry : result.entries) result.names.push_back(entry.symbol);
        return result;
    }();
    return instance;
}

const Entry* find(std::string_view symbol) noexcept {
    const std::vector<Entry>& entries = registry().entries;
    auto found = std::lower_bound(entries.begin(), entries.end(), symbol,
                                  [](const Entry& entry, std::string_view name) { return entry.symbol < name; });
    return found == entries.end() || found->symbol != symbol ? nullptr : &*found;
}

int devicePixels(int size, qreal devicePixelRatio) {
    return std::max(1, static_cast<int>(std::ceil(size * devicePixelRatio)));
}

// The file's strokes (and dash lengths, which go with them) made `width` units wide.
QByteArray withStrokeWidth(QByteArray svg, qreal width) {
    const qreal factor = width / kFileStrokeWidth;
    for (const QByteArray& attribute :
         {QByteArrayLiteral("stroke-width=\""), QByteArrayLiteral("stroke-dasharray=\"")}) {
        for (qsizetype at = svg.indexOf(attribute); at >= 0; at = svg.indexOf(attribute, at)) {
            at += attribute.size();
            const qsizetype end = svg.indexOf('"', at);
            if (end < 0) break;
            QByteArrayList values = svg.mid(at, end - at).split(' ');
            for (QByteArray& value : values) value = QByteArray::number(value.toDouble() * factor, 'g', 6);
            const QByteArray scaled = values.join(' ');
            svg.replace(at, end - at, scaled);
            at += scaled.size();
        }
    }
    return svg;
}

// The symbol's file read with strokes `width` wide. Kept, since reading costs more than painting and
// a symbol is painted again in every colour it is shown in; symbols are painted on the main thread only.
QSvgRenderer& rendererFor(const Entry& entry, qreal width) {
    static std::map<std::pair<const Entry*, qreal>, std::unique_ptr<QSvgRenderer>> renderers;
    std::unique_ptr<QSvgRenderer>& renderer = renderers[{&entry, width}];
    if (!renderer) {
        QFile file(entry.file);
        QByteArray svg = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        if (width != kFileStrokeWidth) svg = withStrokeWidth(std::move(svg), width);
        renderer = std::make_unique<QSvgRenderer>(svg);
    }
    return *renderer;
}

QPixmap drawn(const Entry& entry, int pixels, const QColor& color) {
    const QString key = QStringLiteral("brindleaf.symbol/%1/%2/%3")
                            .arg(QString::fromStdString(entry.symbol))
                            .arg(pixels)
                            .arg(color.rgba(), 8, 16, QLatin1Char('0'));
    QPixmap cached;
    if (QPixmapCache::find(key, &cached)) return cached;

    // At small sizes a thin line turns into grey smear: keep strokes at least 1.25 device pixels wide.
    QSvgRenderer& renderer = rendererFor(entry, std::max(kFileStrokeWidth, 1.25 * 24.0 / pixels));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(0, 0, pixels, pixels));
    // Drawn opaque, then given the colour as a whole, so that crossing strokes do not darken.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), color);
    painter.end();
    QPixmap result = QPixmap::fromImage(std::move(image));
    QPixmapCache::insert(key, result);
    return result;
}

// The theme's icon for the entry in `color`; null when the theme has none.
QPixmap themed(const Entry& entry, int pixels, const QColor& color) {
    if (entry.themeName.empty()) return {};
    const QIcon icon = QIcon::fromTheme(QString::fromStdString(entry.themeName));
    if (icon.isNull()) return {};
    const QPixmap source = icon.pixmap(QSize(pixels, pixels), 1.0);
    if (source.isNull()) return {};
    // The theme's pixmaps are cached by Qt, so their key names the recoloured result too.
    const QString key = QStringLiteral("brindleaf.themed/%1/%2/%3")
                            .arg(source.cacheKey())
                            .arg(pixels)
                            .arg(color.rgba(), 8, 16, QLatin1Char('0'));
    QPixmap cached;
    if (QPixmapCache::find(key, &cached)) return cached;
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(QRect(0, 0, pixels, pixels), source);
    // Symbolic icons are one-colour shapes: keep the shape, take our colour.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), color);
    painter.end();
    QPixmap result = QPixmap::fromImage(std::move(image));
    QPixmapCache::insert(key, result);
    return result;
}

QPixmap render(const Entry& entry, int pixels, const QColor& color) {
    QPixmap result = themed(entry, pixels, color);
    return result.isNull() ? drawn(entry, pixels, color) : result;
}

// Paints a symbol in the palette's colour for the mode at whatever size and pixel ratio it is asked for.
class SymbolIconEngine final : public QIconEngine {
public:
    SymbolIconEngine(const Entry& entry, Tone tone, std::optional<QColor> fixed = std::nullopt)
        : m_entry(entry), m_tone(tone), m_fixed(fixed) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State /*state*/) override {
        const int side = std::min(rect.width(), rect.height());
        if (side <= 0) return;
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap image = render(m_entry, devicePixels(side, ratio), colorFor(mode));
        image.setDevicePixelRatio(ratio);
        QRect target(0, 0, side, side);
        target.moveCenter(rect.center());
        painter->drawPixmap(target, image);
    }

    // `size` is in device pixels here; QIcon sets the pixel ratio on what it returns.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State /*state*/) override {
        const int side = std::min(size.width(), size.height());
        if (side <= 0) return {};
        return render(m_entry, side, colorFor(mode));
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
        QPixmap result = pixmap(size, mode, state);
        result.setDevicePixelRatio(scale);
        return result;
    }

    QSize actualSize(const QSize& size, QIcon::Mode /*mode*/, QIcon::State /*state*/) override {
        const int side = std::min(size.width(), size.height());
        return {side, side};
    }

    QString key() const override { return QStringLiteral("brindleaf.symbol"); }
    QIconEngine* clone() const override { return new SymbolIconEngine(m_entry, m_tone, m_fixed); }
    QString iconName() override { return QString::fromStdString(m_entry.symbol); }
    bool isNull() override { return false; }

private:
    QColor colorFor(QIcon::Mode mode) const {
        // On a selected row a symbol of its own colour could vanish into the selection (a blue
        // folder on the blue highlight): it takes the selection's text colour there, as text does.
        if (!m_fixed || mode == QIcon::Selected) return color(mode, m_tone);
        QColor result = *m_fixed;
        if (mode == QIcon::Disabled) result.setAlphaF(result.alphaF() * 0.45f);
        return result;
    }

    const Entry& m_entry;
    Tone m_tone;
    std::optional<QColor> m_fixed;
};

// Keeps a label's symbol pixmap in step with the look; a child of the label.
class LabelSymbol final : public QObject {
public:
    static constexpr QLatin1StringView kObjectName{"brindleafLabelSymbol"};

    LabelSymbol(QLabel* label, const Entry& entry, int size, Tone tone)
        : QObject(label), m_label(label), m_icon(new SymbolIconEngine(entry, tone)), m_size(size) {
        setObjectName(kObjectName);
        label->installEventFilter(this);
        update();
    }

    void update() {
        m_label->setPixmap(m_icon.pixmap(QSize(m_size, m_size), m_label->devicePixelRatioF(),
                                         m_label->isEnabled() ? QIcon::Normal : QIcon::Disabled));
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_label) {
            switch (event->type()) {
                case QEvent::ApplicationPaletteChange:
                case QEvent::PaletteChange:
                case QEvent::EnabledChange:
                case QEvent::ScreenChangeInternal: update(); break;
                default: break;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QLabel* m_label;
    QIcon m_icon;
    int m_size;
};

}  // namespace

std::span<const std::string_view> allSymbols() noexcept {
    return registry().names;
}

bool isKnown(std::string_view symbol) noexcept {
    return find(symbol) != nullptr;
}

std::string_view themeName(std::string_view symbol) noexcept {
    const Entry* entry = find(symbol);
    return entry ? entry->themeName : std::string_view();
}

QPixmap pixmap(std::string_view symbol, int size, const QColor& color, qreal devicePixelRatio) {
    const Entry* entry = find(symbol);
    if (!entry || size <= 0) return {};
    QPixmap result = render(*entry, devicePixels(size, devicePixelRatio), color);
    result.setDevicePixelRatio(devicePixelRatio);
    return result;
}

QPixmap drawnPixmap(std::string_view symbol, int size, const QColor& color, qreal devicePixelRatio) {
    const Entry* entry = find(symbol);
    if (!entry || size <= 0) return {};
    QPixmap result = drawn(*entry, devicePixels(size, devicePixelRatio), color);
    result.setDevicePixelRatio(devicePixelRatio);
    return result;
}

QIcon icon(std::string_view symbol, Tone tone) {
    const Entry* entry = find(symbol);
    return entry ? QIcon(new SymbolIconEngine(*entry, tone)) : QIcon();
}

QIcon icon(std::string_view symbol, const QColor& color) {
    const Entry* entry = find(symbol);
    return entry ? QIcon(new SymbolIconEngine(*entry, Tone::primary, color)) : QIcon();
}

QColor color(QIcon::Mode mode, Tone tone) {
    const QPalette palette = QGuiApplication::palette();
    switch (mode) {
        case QIcon::Disabled: {
            QColor dimmed = palette.color(QPalette::Disabled, QPalette::WindowText);
            if (dimmed == palette.color(QPalette::Active, QPalette::WindowText)) dimmed.setAlphaF(0.45f);
            return dimmed;
        }
        case QIcon::Selected: return palette.color(QPalette::Active, QPalette::HighlightedText);
        case QIcon::Normal:
        case QIcon::Active: break;
    }
    switch (tone) {
        case Tone::primary: break;
        case Tone::secondary: return palette.color(QPalette::Active, QPalette::PlaceholderText);
        case Tone::tertiary: {
            QColor faint = palette.color(QPalette::Active, QPalette::PlaceholderText);
            faint.setAlphaF(faint.alphaF() * 0.6f);
            return faint;
        }
    }
    return palette.color(QPalette::Active, QPalette::WindowText);
}

void showInLabel(QLabel* label, std::string_view symbol, int size, Tone tone) {
    const Entry* entry = find(symbol);
    if (!label) return;
    // A label shows one symbol: the one it showed before stops following the look.
    delete label->findChild<QObject*>(LabelSymbol::kObjectName, Qt::FindDirectChildrenOnly);
    if (!entry || size <= 0) {
        label->setPixmap(QPixmap());
        return;
    }
    new LabelSymbol(label, *entry, size, tone);
}

QPixmap applicationIcon(int size, qreal devicePixelRatio) {
    const int pixels = devicePixels(size, devicePixelRatio);
    QIcon themedIcon = QIcon::fromTheme(QStringLiteral("brindleaf"));
    if (QPixmap result = themedIcon.isNull() ? QPixmap() : themedIcon.pixmap(QSize(pixels, pixels), 1.0);
        !result.isNull()) {
        result.setDevicePixelRatio(devicePixelRatio);
        return result;
    }
    QPixmap result(pixels, pixels);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(pixels / 64.0, pixels / 64.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x4a, 0x8f, 0x5c));
    painter.drawRoundedRect(QRectF(4, 8, 26, 48), 3, 3);
    painter.setBrush(QColor(0xc9, 0x85, 0x3a));
    painter.drawRoundedRect(QRectF(34, 8, 26, 48), 3, 3);
    painter.setPen(QPen(Qt::white, 3));
    painter.drawLine(QLineF(10, 20, 24, 20));
    painter.drawLine(QLineF(10, 28, 24, 28));
    painter.drawLine(QLineF(40, 20, 54, 20));
    painter.drawLine(QLineF(40, 36, 54, 36));
    painter.end();
    result.setDevicePixelRatio(devicePixelRatio);
    return result;
}

}  // namespace brindleaf::SymbolImages
