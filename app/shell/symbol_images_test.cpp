/*
 * Checks the symbol drawings, their lookup by name, the icons and the label pictures by rendering
 * them and judging the resulting pixels. Most tests render a symbol, pass the pixmap to `paintOf`
 * with the colour it should have, and read the counts of painted, opaque and off-colour pixels
 * that come back. The fixture clears the icon theme before a test, so our own drawings appear
 * unless the test writes a theme of its own and switches to it. Theme, search paths and palette
 * are settings of the whole process, shared through the one application, so the fixture saves them
 * first and puts them back afterwards.
 */
#include "app/shell/symbol_images.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmapCache>

#include "app/shell/app_appearance.h"
#include "app/shell/test_application.h"
#include "core/base/test_support.h"

namespace brindleaf {
namespace {

// What a pixmap holds: how many pixels are painted, and whether all of them are in one colour.
struct Paint {
    // Counts pixels with an alpha above 0, so the faint edges of a stroke are included.
    int painted = 0;
    // Counts pixels with an alpha of 250 or more. Equal to the image's area, it means a square
    // filled from edge to edge.
    int opaque = 0;
    // Counts only pixels with an alpha of 64 or more. It is 0 for an empty image too, so a test
    // that relies on it also has to check that something was painted.
    int offColour = 0;
};

// Compares red, green and blue only. The alpha of `expected` is ignored, so tests of muted or
// dimmed colours measure the alpha separately.
Paint paintOf(const QPixmap& pixmap, const QColor& expected) {
    // Pixmaps usually hold premultiplied colours. Format_ARGB32 gives the plain colour back, which
    // can be compared with `expected` whatever the pixel's alpha.
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    Paint result;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            const int alpha = qAlpha(pixel);
            if (alpha == 0) continue;
            ++result.painted;
            if (alpha >= 250) ++result.opaque;
            // Faint edge pixels lose precision when un-premultiplied; judge the colour where it shows.
            if (alpha < 64) continue;
            // The weaker the alpha, the coarser the recovered colour, so the tolerance grows: 512
            // / 64 allows a difference of 8 at alpha 64, while from alpha 128 upwards it stays at
            // 4.
            const int tolerance = std::max(4, 512 / alpha);
            if (std::abs(qRed(pixel) - expected.red()) > tolerance ||
                std::abs(qGreen(pixel) - expected.green()) > tolerance ||
                std::abs(qBlue(pixel) - expected.blue()) > tolerance)
                ++result.offColour;
        }
    }
    return result;
}

// Makes a std::string of a symbol's name, because a string_view can't be joined to a std::string
// with `+` in the trace messages.
std::string name(std::string_view symbol) {
    return std::string(symbol);
}

// Every test starts without any icon theme, as on a minimal desktop or in CI, and leaves the
// application's theme settings as it found them.
class SymbolImagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The application has to exist before the palette is read and before a test makes pixmaps.
        testing::application();
        m_searchPaths = QIcon::themeSearchPaths();
        m_fallbackPaths = QIcon::fallbackSearchPaths();
        m_themeName = QIcon::themeName();
        m_fallbackTheme = QIcon::fallbackThemeName();
        m_palette = QApplication::palette();
        // The temporary folder holds no theme of this name, so lookups find nothing. This must
        // come after the saving above, since it overwrites the search paths and the theme name.
        useTheme("brindleaf-no-theme");
        // Without these two lines an icon installed on the machine could still be found through
        // the fallbacks, and the results would depend on where the tests run.
        QIcon::setFallbackSearchPaths({});
        QIcon::setFallbackThemeName(QStringLiteral("brindleaf-no-theme"));
    }
    // Runs after a failed assertion in the test body as well, so a failing test doesn't pass its
    // theme or palette on to the next one.
    void TearDown() override {
        QIcon::setThemeSearchPaths(m_searchPaths);
        QIcon::setFallbackSearchPaths(m_fallbackPaths);
        QIcon::setThemeName(m_themeName);
        QIcon::setFallbackThemeName(m_fallbackTheme);
        QApplication::setPalette(m_palette);
    }

    // Makes the test's own folder the only place searched for themes, then selects `theme` there.
    // A name without a folder amounts to having no theme.
    void useTheme(const QString& theme) {
        QIcon::setThemeSearchPaths({QString::fromStdString(themes.path().string())});
        QIcon::setThemeName(theme);
    }

    // A theme holding, for each name, a square of red: whatever comes out recoloured and filled
    // edge to edge is the theme's.
    void writeTheme(const QString& theme, const QStringList& names) {
        const std::filesystem::path root = themes / theme.toStdString();
        // The one directory is declared scalable from 8 to 512, so its 48-pixel square also serves
        // requests for 24 pixels at either pixel ratio.
        themes.write(root / "index.theme",
                     "[Icon Theme]\nName=Test\nDirectories=48x48/actions\n\n"
                     "[48x48/actions]\nSize=48\nType=Scalable\nMinSize=8\nMaxSize=512\n");
        std::filesystem::create_directories(root / "48x48/actions");
        QImage square(48, 48, QImage::Format_ARGB32);
        square.fill(Qt::red);
        for (const QString& icon : names) {
            // The file is named after the freedesktop name, such as "folder-symbolic", and not
            // after our symbol "folder".
            const std::filesystem::path file = root / "48x48/actions" / (icon.toStdString() + ".png");
            ASSERT_TRUE(square.save(QString::fromStdString(file.string())));
        }
    }

    // GoogleTest makes a new fixture object for each test, so a theme written by one test is not
    // there for the next.
    testing::TemporaryFolder themes;

private:
    QStringList m_searchPaths;
    QStringList m_fallbackPaths;
    QString m_themeName;
    QString m_fallbackTheme;
    QPalette m_palette;
};

TEST_F(SymbolImagesTest, EveryNameIsDrawnInTheRequestedColourAtEverySizeAndRatio) {
    ASSERT_FALSE(SymbolImages::allSymbols().empty());
    for (std::string_view symbol : SymbolImages::allSymbols()) {
        // Three sizes, two ratios and three colours make 18 renderings of each symbol, from 16 to
        // 48 device pixels wide.
        for (int size : {16, 18, 24}) {
            for (qreal ratio : {1.0, 2.0}) {
                for (const QColor& colour : {QColor(0x1d, 0x1d, 0x1f), QColor(Qt::white), QColor(0, 112, 230)}) {
                    SCOPED_TRACE(name(symbol) + " at " + std::to_string(size) + " ×" + std::to_string(ratio) + " " +
                                 colour.name().toStdString());
                    const QPixmap pixmap = SymbolImages::pixmap(symbol, size, colour, ratio);
                    ASSERT_FALSE(pixmap.isNull());
                    // The pixmap's own size is in device pixels: 24 at ratio 2 must give 48 × 48,
                    // with the ratio set so that it still shows as 24.
                    EXPECT_EQ(pixmap.size(), QSize(size, size) * ratio);
                    EXPECT_EQ(pixmap.devicePixelRatio(), ratio);
                    const Paint paint = paintOf(pixmap, colour);
                    const int area = pixmap.width() * pixmap.height();
                    // A recognisable line drawing: something painted, far from a filled square.
                    EXPECT_GT(paint.painted, area / 20);
                    // At 16 × 16 the area is 256, so more than 12 pixels must be painted and fewer
                    // than 192 may be opaque.
                    EXPECT_LT(paint.opaque, area * 3 / 4);
                    EXPECT_EQ(paint.offColour, 0);
                }
            }
        }
    }
}

TEST_F(SymbolImagesTest, NamesAreUniqueAndNoTwoDrawingsAreAlike) {
    std::set<std::string_view> names;
    // Maps the raw pixels of a drawing to the first symbol that gave them. The size and colour are
    // the same for each symbol, so equal bytes mean equal drawings.
    std::map<QByteArray, std::string_view> drawings;
    for (std::string_view symbol : SymbolImages::allSymbols()) {
        SCOPED_TRACE(name(symbol));
        EXPECT_TRUE(names.insert(symbol).second);
        EXPECT_TRUE(SymbolImages::isKnown(symbol));
        const QImage image = SymbolImages::drawnPixmap(symbol, 24, Qt::black).toImage();
        // This constructor copies the pixels, so the key stays valid after `image` is gone.
        const QByteArray bytes(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes());
        // When the bytes are already there nothing is inserted, and `existing` points to the
        // earlier symbol, which the failure message then names.
        auto [existing, added] = drawings.emplace(bytes, symbol);
        EXPECT_TRUE(added) << "drawn like " << existing->second;
    }
}

// Where the drawing of a symbol lies in its image: the box of its clearly painted pixels.
QRect paintedBox(const QImage& image) {
    // Starts as a null rectangle, which takes on the first pixel's square when united with it. An
    // image without clear paint leaves it null, with width and height 0.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 64) box |= QRect(x, y, 1, 1);
    return box;
}

TEST_F(SymbolImagesTest, EveryDrawingFillsTheMiddleOfItsSquare) {
    for (std::string_view symbol : SymbolImages::allSymbols()) {
        SCOPED_TRACE(name(symbol));
        const QImage image =
            SymbolImages::drawnPixmap(symbol, 48, Qt::black).toImage().convertToFormat(QImage::Format_ARGB32);
        // The longer side has to span at least half of the 48 pixels. Only the longer one counts,
        // because a drawing such as "minus" is wide but hardly high.
        const QRect box = paintedBox(image);
        // A file drawn on another grid than the others comes out shrunk into a corner or cut off.
        EXPECT_GE(std::max(box.width(), box.height()), 24) << box.width() << "×" << box.height();
        // The middle of the box may lie from 16 to 32 in each direction.
        EXPECT_LE(std::abs(box.center().x() - 24), 8) << box.center().x();
        EXPECT_LE(std::abs(box.center().y() - 24), 8) << box.center().y();
    }
}

TEST_F(SymbolImagesTest, StrokesStayAtLeastOneAndAQuarterDevicePixelsWideWhenSmall) {
    // "minus" is one horizontal stroke: the paint down a column through it is its width.
    struct Case {
        int size;
        qreal ratio;
        double width;
    };
    // The stroke is 1.7 wide at 24 device pixels and scales from there: 3.4 at 48, about 2.27 at
    // 32. At 16 it would be 1.13 and at 12 only 0.85, so the minimum of 1.25 applies. Size 8 at
    // ratio 2 is also 16 device pixels and gets the same width as size 16 at ratio 1.
    for (const Case& entry : {Case{12, 1, 1.25}, Case{16, 1, 1.25}, Case{8, 2, 1.25}, Case{24, 1, 1.7},
                              Case{16, 2, 1.7 * 32 / 24}, Case{48, 1, 3.4}}) {
        SCOPED_TRACE(std::to_string(entry.size) + " ×" + std::to_string(entry.ratio));
        const QImage image = SymbolImages::drawnPixmap("minus", entry.size, Qt::black, entry.ratio)
                                 .toImage()
                                 .convertToFormat(QImage::Format_ARGB32);
        double paint = 0;
        // Adding up alpha as fractions measures widths between whole pixels: one full row and a
        // quarter-covered one give 1.25.
        for (int y = 0; y < image.height(); ++y) paint += qAlpha(image.pixel(image.width() / 2, y)) / 255.0;
        EXPECT_NEAR(paint, entry.width, 0.05);
    }
}

TEST_F(SymbolImagesTest, EveryThemeNameListedBesideTheDrawingsNamesOneOfThem) {
    const QDir root(QStringLiteral(":/brindleaf"));
    int listed = 0;
    for (const QString& folder : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile names(root.filePath(folder + QStringLiteral("/symbols/theme_names.txt")));
        // A folder without a list is passed over. The count of listed names at the end keeps the
        // test from succeeding when no list was found at all.
        if (!names.open(QIODevice::ReadOnly | QIODevice::Text)) continue;
        while (!names.atEnd()) {
            // `simplified` trims the line and reduces runs of blanks to one space, so the columns
            // may be aligned freely. A blank line gives an empty first field and is skipped below,
            // as are lines starting with '#'.
            const QList<QByteArray> fields = names.readLine().simplified().split(' ');
            if (fields.value(0).isEmpty() || fields[0].startsWith('#')) continue;
            SCOPED_TRACE(folder.toStdString() + ": " + fields[0].toStdString());
            ++listed;
            ASSERT_EQ(fields.size(), 2);
            EXPECT_TRUE(QFile::exists(root.filePath(folder + "/symbols/" + fields[0] + ".svg")));
            // The lookup has to return exactly what the list says, so a name that is listed but
            // not taken up by `themeName` fails here.
            EXPECT_EQ(SymbolImages::themeName(fields[0].toStdString()), fields[1].toStdString());
        }
    }
    EXPECT_GT(listed, 0);
}

TEST_F(SymbolImagesTest, UnknownNamesGiveNullImages) {
    // Near misses are included: another case, a trailing space, the beginning of "lock.fill", and
    // the theme's name for "folder". Lookups must match a symbol's name exactly.
    for (std::string_view symbol : {"", "no.such.symbol", "Folder", "folder ", "lock", "folder-symbolic"}) {
        SCOPED_TRACE(name(symbol));
        EXPECT_FALSE(SymbolImages::isKnown(symbol));
        EXPECT_TRUE(SymbolImages::themeName(symbol).empty());
        EXPECT_TRUE(SymbolImages::icon(symbol).isNull());
        EXPECT_TRUE(SymbolImages::pixmap(symbol, 16, Qt::black).isNull());
        EXPECT_TRUE(SymbolImages::drawnPixmap(symbol, 16, Qt::black).isNull());
    }
}

TEST_F(SymbolImagesTest, TheIconPaintsInThePaletteOfTheMomentForEachMode) {
    // Made once, before either palette is set. The same icon must then come out right in both
    // looks, which shows that the colour is read when painting and not when the icon is made.
    const QIcon icon = SymbolImages::icon("lock.fill");
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.name(), QStringLiteral("lock.fill"));
    for (AppAppearances::Look look : {AppAppearances::Look::light, AppAppearances::Look::dark}) {
        const QPalette palette = AppAppearances::palette(look);
        QApplication::setPalette(palette);
        const QColor text = palette.color(QPalette::Active, QPalette::WindowText);
        const QColor disabled = palette.color(QPalette::Disabled, QPalette::WindowText);
        // If the two colours were equal, the disabled case below couldn't be told from the normal
        // one.
        ASSERT_NE(text, disabled);
        struct Case {
            QIcon::Mode mode;
            QColor colour;
        };
        for (const Case& entry : {Case{QIcon::Normal, text}, Case{QIcon::Active, text}, Case{QIcon::Disabled, disabled},
                                  Case{QIcon::Selected, palette.color(QPalette::HighlightedText)}}) {
            for (qreal ratio : {1.0, 2.0}) {
                SCOPED_TRACE(std::string(look == AppAppearances::Look::light ? "light" : "dark") + " mode " +
                             std::to_string(entry.mode) + " ×" + std::to_string(ratio));
                EXPECT_EQ(SymbolImages::color(entry.mode), entry.colour);
                const QPixmap pixmap = icon.pixmap(QSize(16, 16), ratio, entry.mode);
                EXPECT_EQ(pixmap.size(), QSize(16, 16) * ratio);
                EXPECT_EQ(pixmap.devicePixelRatio(), ratio);
                const Paint paint = paintOf(pixmap, entry.colour);
                EXPECT_GT(paint.painted, pixmap.width() * pixmap.height() / 20);
                EXPECT_EQ(paint.offColour, 0);
            }
        }
    }
}

TEST_F(SymbolImagesTest, TonesPaintInTheMutedColoursOfTheirLook) {
    using SymbolImages::Tone;
    for (AppAppearances::Look look : {AppAppearances::Look::light, AppAppearances::Look::dark}) {
        const QPalette palette = AppAppearances::palette(look);
        QApplication::setPalette(palette);
        QColor tertiary = palette.color(QPalette::PlaceholderText);
        // The tertiary tone keeps the placeholder colour and takes 60 % of its alpha, so an alpha
        // of 100 would become 60.
        tertiary.setAlphaF(tertiary.alphaF() * 0.6f);
        struct Case {
            Tone tone;
            QColor colour;
        };
        for (const Case& entry :
             {Case{Tone::primary, palette.color(QPalette::WindowText)},
              Case{Tone::secondary, palette.color(QPalette::PlaceholderText)}, Case{Tone::tertiary, tertiary}}) {
            SCOPED_TRACE(std::string(look == AppAppearances::Look::light ? "light" : "dark") + " tone " +
                         std::to_string(static_cast<int>(entry.tone)));
            EXPECT_EQ(SymbolImages::color(QIcon::Normal, entry.tone), entry.colour);
            // Disabled is disabled, whatever the tone.
            EXPECT_EQ(SymbolImages::color(QIcon::Disabled, entry.tone),
                      palette.color(QPalette::Disabled, QPalette::WindowText));
            const QImage image = SymbolImages::icon("cpu", entry.tone)
                                     .pixmap(QSize(24, 24), 1.0)
                                     .toImage()
                                     .convertToFormat(QImage::Format_ARGB32);
            // The solid middle of a stroke has the full alpha of its colour, so the strongest
            // pixel shows the tone's alpha. The margin of 2 is for rounding.
            int strongest = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) strongest = std::max(strongest, qAlpha(image.pixel(x, y)));
            EXPECT_NEAR(strongest, entry.colour.alpha(), 2);
            EXPECT_EQ(paintOf(QPixmap::fromImage(image), entry.colour).offColour, 0);
        }
    }
}

TEST_F(SymbolImagesTest, AnIconOfItsOwnColourKeepsItInEveryLook) {
    const QColor orange(0xFF, 0x95, 0x00);
    const QIcon icon = SymbolImages::icon("arrow.clockwise", orange);
    EXPECT_EQ(icon.name(), QStringLiteral("arrow.clockwise"));
    EXPECT_TRUE(SymbolImages::icon("no.such.symbol", orange).isNull());
    QColor dimmed = orange;
    // 0.45 of 255 is an alpha of about 115, which the strongest pixel of the disabled icon has to
    // reach within 2.
    dimmed.setAlphaF(0.45f);
    for (AppAppearances::Look look : {AppAppearances::Look::light, AppAppearances::Look::dark}) {
        QApplication::setPalette(AppAppearances::palette(look));
        for (qreal ratio : {1.0, 2.0}) {
            SCOPED_TRACE(std::string(look == AppAppearances::Look::light ? "light" : "dark") + " ×" +
                         std::to_string(ratio));
            const QPixmap normal = icon.pixmap(QSize(10, 10), ratio);
            EXPECT_EQ(normal.size(), QSize(10, 10) * ratio);
            EXPECT_EQ(paintOf(normal, orange).offColour, 0);
            EXPECT_GT(paintOf(normal, orange).painted, 0);
            const QImage disabled =
                icon.pixmap(QSize(10, 10), ratio, QIcon::Disabled).toImage().convertToFormat(QImage::Format_ARGB32);
            int strongest = 0;
            for (int y = 0; y < disabled.height(); ++y)
                for (int x = 0; x < disabled.width(); ++x)
                    strongest = std::max(strongest, qAlpha(disabled.pixel(x, y)));
            EXPECT_NEAR(strongest, dimmed.alpha(), 2);
            // Read after the palette was set for this look, since the selected mode follows the
            // palette even for an icon with a fixed colour.
            const QColor highlightedText = QApplication::palette().color(QPalette::Active, QPalette::HighlightedText);
            const QPixmap selected = icon.pixmap(QSize(10, 10), ratio, QIcon::Selected);
            EXPECT_EQ(paintOf(selected, highlightedText).offColour, 0);
            EXPECT_GT(paintOf(selected, highlightedText).painted, 0);
        }
    }
}

TEST_F(SymbolImagesTest, ALabelsSymbolFollowsTheLookAndItsEnabledState) {
    using SymbolImages::Tone;
    QApplication::setPalette(AppAppearances::palette(AppAppearances::Look::light));
    QWidget window;
    // The window owns the label as its parent and deletes it. The window is never shown, so the
    // label stays hidden throughout.
    QLabel& label = *new QLabel(&window);
    SymbolImages::showInLabel(&label, "doc.text.magnifyingglass", 40);
    auto shows = [&](const QColor& colour) {
        const QPixmap pixmap = label.pixmap();
        // Compares the size in device-independent pixels, so the check holds whatever the screen's
        // pixel ratio is.
        if (pixmap.isNull() || pixmap.deviceIndependentSize() != QSizeF(40, 40)) return false;
        const Paint paint = paintOf(pixmap, colour);
        return paint.painted > 0 && paint.offColour == 0;
    };
    const QColor lightText = SymbolImages::color(QIcon::Normal);
    EXPECT_TRUE(shows(lightText));

    const QPalette dark = AppAppearances::palette(AppAppearances::Look::dark);
    // With equal colours in both looks, a picture left over from the light look would pass the
    // next check.
    ASSERT_NE(dark.color(QPalette::WindowText), lightText);
    QApplication::setPalette(dark);
    // Hidden widgets hear of the change through the event loop.
    QCoreApplication::processEvents();
    EXPECT_TRUE(shows(dark.color(QPalette::WindowText)));

    // No events are processed before the check: Qt delivers the enabled change directly, and the
    // label has to be repainted by then.
    label.setEnabled(false);
    EXPECT_TRUE(shows(dark.color(QPalette::Disabled, QPalette::WindowText)));
    label.setEnabled(true);
    EXPECT_TRUE(shows(dark.color(QPalette::WindowText)));

    SymbolImages::showInLabel(&label, "doc.text.magnifyingglass", 40, Tone::secondary);
    EXPECT_TRUE(shows(dark.color(QPalette::PlaceholderText)));

    // Showing another symbol replaces the first, which no longer comes back on a change of look.
    SymbolImages::showInLabel(&label, "cpu", 40);
    // This picture is in the dark look's colour, so after the switch to light the label must no
    // longer equal it.
    const QImage cpu = label.pixmap().toImage();
    QApplication::setPalette(AppAppearances::palette(AppAppearances::Look::light));
    QCoreApplication::processEvents();
    EXPECT_TRUE(shows(SymbolImages::color(QIcon::Normal)));
    EXPECT_NE(label.pixmap().toImage(), cpu);
    // QImage compares formats as well as pixels, so the drawing is converted to the label's format
    // first.
    EXPECT_EQ(label.pixmap().toImage(), SymbolImages::drawnPixmap("cpu", 40, SymbolImages::color(QIcon::Normal))
                                            .toImage()
                                            .convertToFormat(label.pixmap().toImage().format()));

    // An unknown name clears the label, and the change of look afterwards must not bring "cpu"
    // back.
    SymbolImages::showInLabel(&label, "no.such.symbol", 40);
    EXPECT_TRUE(label.pixmap().isNull());
    QApplication::setPalette(dark);
    QCoreApplication::processEvents();
    EXPECT_TRUE(label.pixmap().isNull());
}

TEST_F(SymbolImagesTest, PaintingIntoAHighResolutionSurfaceDrawsAtItsFullResolution) {
    QApplication::setPalette(AppAppearances::palette(AppAppearances::Look::light));
    const QColor text = QApplication::palette().color(QPalette::WindowText);
    // 48 device pixels at ratio 2 are a surface of 24 × 24 for the painter. The fill is needed
    // because a new QImage has undefined contents.
    QImage surface(48, 48, QImage::Format_ARGB32_Premultiplied);
    surface.setDevicePixelRatio(2);
    surface.fill(Qt::transparent);
    {
        // The inner block ends the painter before the surface is changed and read.
        QPainter painter(&surface);
        SymbolImages::icon("checkmark").paint(&painter, QRect(0, 0, 24, 24));
    }
    surface.setDevicePixelRatio(1);
    const Paint paint = paintOf(QPixmap::fromImage(surface), text);
    EXPECT_EQ(paint.offColour, 0);
    // The same drawing as a 48-pixel one, not a 24-pixel one blown up.
    EXPECT_EQ(surface, SymbolImages::drawnPixmap("checkmark", 48, text).toImage().convertToFormat(surface.format()));
}

TEST_F(SymbolImagesTest, AThemeIconIsTakenRecolouredWhereTheThemeHasOne) {
    // Only "folder-symbolic" is in this theme, so "doc" and "cpu" have to fall back to our
    // drawings while the theme is active.
    writeTheme(QStringLiteral("brindleaf-test-theme"), {QStringLiteral("folder-symbolic")});
    useTheme(QStringLiteral("brindleaf-test-theme"));
    const QColor colour(0, 112, 230);
    struct Case {
        std::string_view symbol;
        bool themed;
    };
    for (const Case& entry : {Case{"folder", true}, Case{"doc", false}, Case{"cpu", false}}) {
        for (qreal ratio : {1.0, 2.0}) {
            SCOPED_TRACE(name(entry.symbol) + " ×" + std::to_string(ratio));
            // The same picture is asked for in both ways, through `pixmap` with a given colour and
            // through `icon` with the palette's.
            const std::vector<std::pair<QPixmap, QColor>> images = {
                {SymbolImages::pixmap(entry.symbol, 24, colour, ratio), colour},
                {SymbolImages::icon(entry.symbol).pixmap(QSize(24, 24), ratio), SymbolImages::color(QIcon::Normal)}};
            for (const auto& [pixmap, expected] : images) {
                ASSERT_EQ(pixmap.size(), QSize(24, 24) * ratio);
                const Paint paint = paintOf(pixmap, expected);
                EXPECT_EQ(paint.offColour, 0);
                const int area = pixmap.width() * pixmap.height();
                if (entry.themed) {
                    // The theme's picture is a red square: all pixels opaque shows that it was
                    // used, and none off-colour that its red was replaced.
                    EXPECT_EQ(paint.opaque, area);
                } else {
                    EXPECT_LT(paint.opaque, area * 3 / 4);
                }
            }
        }
    }
    // Without the theme, our drawing again.
    useTheme(QStringLiteral("brindleaf-no-theme"));
    // Switching the theme off must take effect at once, so a picture made from the theme may not
    // be handed out again.
    EXPECT_EQ(SymbolImages::pixmap("folder", 24, colour).toImage(),
              SymbolImages::drawnPixmap("folder", 24, colour).toImage());
}

TEST_F(SymbolImagesTest, ThemeNamesAreFreedesktopNamesAndSymbolic) {
    for (std::string_view symbol : SymbolImages::allSymbols()) {
        std::string_view theme = SymbolImages::themeName(symbol);
        if (theme.empty()) continue;
        SCOPED_TRACE(name(symbol));
        EXPECT_TRUE(theme.ends_with("-symbolic")) << theme;
        // Allows small letters and hyphens only, so one of our dotted names entered by mistake
        // would fail.
        EXPECT_EQ(theme.find_first_not_of("abcdefghijklmnopqrstuvwxyz-"), std::string_view::npos) << theme;
    }
}

}  // namespace
}  // namespace brindleaf
