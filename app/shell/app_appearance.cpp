/*
 * Decides whether the application is painted light or dark. applySaved() reads the stored choice,
 * consults the desktop portal over D-Bus only if that choice is system, turns both into a Look,
 * and sets the palette only when the Look differs from the last one applied. The portal's answer
 * and the applied Look are kept in function-local statics without a lock, so these calls belong on
 * the main thread. Once followSystemScheme() has subscribed, a portal signal passes through
 * SystemSchemeListener to systemSettingChanged(), which replaces the remembered scheme and runs
 * applySaved() again.
 */
#include "app/shell/app_appearance.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

#include "app/shell/app_defaults.h"
#include "app/shell/app_style.h"

namespace brindleaf::AppAppearances {

std::string_view rawValue(AppAppearance appearance) noexcept {
    switch (appearance) {
        case AppAppearance::system: return "system";
        case AppAppearance::light: return "light";
        case AppAppearance::dark: return "dark";
    }
    // Reached only by a value that is none of the enumerators, such as a cast number.
    return "system";
}

std::optional<AppAppearance> fromRawValue(std::string_view raw) noexcept {
    // Compares against rawValue(), so each text is written in one place. A new case needs a branch
    // there and an entry in allCases, or its stored text is not recognised.
    for (AppAppearance appearance : allCases) {
        if (rawValue(appearance) == raw) return appearance;
    }
    return std::nullopt;
}

AppAppearance saved() {
    std::optional<std::string> stored = AppDefaults::shared().stringValue(kSettingKey);
    if (!stored) return AppAppearance::system;
    // A string that names no case, such as "Dark" with a capital, ends as system, just like a
    // missing one.
    return fromRawValue(*stored).value_or(AppAppearance::system);
}

Look look(AppAppearance appearance, std::optional<std::uint32_t> systemScheme) noexcept {
    switch (appearance) {
        case AppAppearance::light: return Look::light;
        case AppAppearance::dark: return Look::dark;
        case AppAppearance::system: break;
    }
    // An empty optional never equals 1, so no portal, 0, 2 and any other number all give light.
    return systemScheme == 1u ? Look::dark : Look::light;
}

QPalette palette(Look look) {
    QPalette palette;
    if (look == Look::light) {
        const QColor window(0xf0, 0xf0, 0xf0), text(0x1d, 0x1d, 0x1f), disabled(0x9a, 0x9a, 0x9a);
        palette.setColor(QPalette::Window, window);
        palette.setColor(QPalette::WindowText, text);
        palette.setColor(QPalette::Base, Qt::white);
        palette.setColor(QPalette::AlternateBase, QColor(0xf5, 0xf5, 0xf7));
        palette.setColor(QPalette::ToolTipBase, QColor(0xff, 0xff, 0xdc));
        palette.setColor(QPalette::ToolTipText, text);
        palette.setColor(QPalette::PlaceholderText, QColor(0x8e, 0x8e, 0x93));
        palette.setColor(QPalette::Text, text);
        palette.setColor(QPalette::Button, window);
        palette.setColor(QPalette::ButtonText, text);
        palette.setColor(QPalette::BrightText, Qt::red);
        palette.setColor(QPalette::Light, Qt::white);
        palette.setColor(QPalette::Midlight, QColor(0xe3, 0xe3, 0xe3));
        palette.setColor(QPalette::Mid, QColor(0xb8, 0xb8, 0xb8));
        palette.setColor(QPalette::Dark, QColor(0xa0, 0xa0, 0xa0));
        palette.setColor(QPalette::Shadow, QColor(0x69, 0x69, 0x69));
        palette.setColor(QPalette::Highlight, QColor(0x1e, 0x6f, 0xd9));
        palette.setColor(QPalette::HighlightedText, Qt::white);
        palette.setColor(QPalette::Link, QColor(0x0a, 0x5c, 0xc2));
        palette.setColor(QPalette::LinkVisited, QColor(0x6e, 0x3c, 0xb0));
        // setColor() without a group sets a role for the active, inactive and disabled state
        // alike. The disabled colours therefore come last; set earlier, they would be overwritten
        // by the normal text colour.
        for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            palette.setColor(QPalette::Disabled, role, disabled);
    } else {
        const QColor window(0x2b, 0x2b, 0x2d), text(0xe8, 0xe8, 0xea), disabled(0x75, 0x75, 0x78);
        palette.setColor(QPalette::Window, window);
        palette.setColor(QPalette::WindowText, text);
        palette.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x20));
        palette.setColor(QPalette::AlternateBase, QColor(0x26, 0x26, 0x28));
        palette.setColor(QPalette::ToolTipBase, QColor(0x3a, 0x3a, 0x3c));
        palette.setColor(QPalette::ToolTipText, text);
        palette.setColor(QPalette::PlaceholderText, QColor(0x8e, 0x8e, 0x93));
        palette.setColor(QPalette::Text, text);
        palette.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3c));
        palette.setColor(QPalette::ButtonText, text);
        palette.setColor(QPalette::BrightText, QColor(0xff, 0x6b, 0x6b));
        palette.setColor(QPalette::Light, QColor(0x4a, 0x4a, 0x4d));
        palette.setColor(QPalette::Midlight, QColor(0x3f, 0x3f, 0x42));
        palette.setColor(QPalette::Mid, QColor(0x30, 0x30, 0x32));
        palette.setColor(QPalette::Dark, QColor(0x1a, 0x1a, 0x1b));
        palette.setColor(QPalette::Shadow, Qt::black);
        palette.setColor(QPalette::Highlight, QColor(0x2f, 0x7c, 0xe6));
        palette.setColor(QPalette::HighlightedText, Qt::white);
        palette.setColor(QPalette::Link, QColor(0x5a, 0xa9, 0xff));
        palette.setColor(QPalette::LinkVisited, QColor(0xb3, 0x8c, 0xf0));
        // Comes after the general colours for the same reason as in the light palette.
        for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            palette.setColor(QPalette::Disabled, role, disabled);
    }
    return palette;
}

namespace {

constexpr const char* kPortalService = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kPortalSettings = "org.freedesktop.portal.Settings";

// Takes the value at any depth of wrapping: a plain 2 skips the loop, a 2 inside a QDBusVariant
// passes it once. Anything that doesn't convert to a number counts as no scheme.
std::optional<std::uint32_t> schemeOf(QVariant value) {
    // Read() wraps the value in a variant once more than the setting itself.
    while (value.metaType() == QMetaType::fromType<QDBusVariant>()) value = value.value<QDBusVariant>().variant();
    bool ok = false;
    std::uint32_t scheme = value.toUInt(&ok);
    if (!ok) return std::nullopt;
    return scheme;
}

// No session bus, an error, a timeout and an empty reply all end as an absent scheme, which look()
// paints light.
std::optional<std::uint32_t> askPortal() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return std::nullopt;
    QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kPortalSettings, "Read");
    call << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme");
    // Start-up waits for this once, so a missing or stuck portal must not cost long.
    QDBusMessage reply = bus.call(call, QDBus::Block, 500);
    // A timeout arrives as an error message, so the type check covers it. The list must be known
    // to hold something before constFirst() is called.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
    return schemeOf(reply.arguments().constFirst());
}

// asked is kept apart from scheme because an absent scheme is an answer too. Without it, every
// call on a desktop with no portal would ask again and could block for up to 500 ms.
struct SystemScheme {
    bool asked = false;
    std::optional<std::uint32_t> scheme;
};

// Returned by reference, so its callers read and change the same state.
SystemScheme& systemScheme() {
    static SystemScheme state;
    return state;
}

// What applySaved last painted with; absent before the first call.
std::optional<Look>& appliedLook() {
    static std::optional<Look> look;
    return look;
}

}  // namespace

std::optional<std::uint32_t> systemColorScheme() {
    SystemScheme& state = systemScheme();
    if (!state.asked) {
        // Set whatever the portal answers, so a failed request is not repeated.
        state.asked = true;
        state.scheme = askPortal();
    }
    return state.scheme;
}

void followSystemScheme() {
    // One listener serves the whole process. The pointer is set before the bus is checked, so
    // later calls return at once, even if there was no bus the first time, and a signal is never
    // connected twice.
    static SystemSchemeListener* listener = nullptr;
    if (listener) return;
    listener = new SystemSchemeListener();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    // The slot is given as text and looked up at run time, so a changed signature of
    // settingChanged() would still compile but no longer connect.
    bus.connect(kPortalService, kPortalPath, kPortalSettings, "SettingChanged", listener,
                SLOT(settingChanged(QString, QString, QDBusVariant)));
}

void systemSettingChanged(const QString& settingNamespace, const QString& key, const QVariant& value) {
    // Both parts must match, since a key named "color-scheme" may also exist in another namespace.
    if (settingNamespace != QLatin1String("org.freedesktop.appearance") || key != QLatin1String("color-scheme")) return;
    SystemScheme& state = systemScheme();
    // The signal's value counts as the answer, so systemColorScheme() won't ask the portal
    // afterwards.
    state.asked = true;
    state.scheme = schemeOf(value);
    // Under an explicit light or dark choice this repaints nothing, but the new scheme is
    // remembered for a later switch to system.
    applySaved();
}

bool applySaved() {
    AppAppearance appearance = saved();
    std::optional<std::uint32_t> scheme;
    // An explicit choice never waits for the portal.
    if (appearance == AppAppearance::system) scheme = systemColorScheme();
    Look target = look(appearance, scheme);
    // Before the first call the stored Look is empty and equals neither value, so that call goes
    // on and returns true. A second call with the same choice stops here.
    if (appliedLook() == target) return false;
    // Both looks share one style, so it is installed only once; QApplication takes ownership of
    // it.
    if (!appliedLook()) QApplication::setStyle(new AppStyle());
    QApplication::setPalette(palette(target));
    appliedLook() = target;
    return true;
}

}  // namespace brindleaf::AppAppearances

namespace brindleaf {

void SystemSchemeListener::settingChanged(const QString& settingNamespace, const QString& key,
                                          const QDBusVariant& value) {
    // Unwraps the D-Bus type, so that systemSettingChanged() can be called with an ordinary
    // QVariant and without a bus.
    AppAppearances::systemSettingChanged(settingNamespace, key, value.variant());
}

}  // namespace brindleaf
