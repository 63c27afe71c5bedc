/*
 * Exposes the editor's side views to screen readers through Qt's accessibility factory, which maps
 * a widget to an interface by its type. The gutter's interface builds one button per visible
 * difference on demand and remembers its registered id, so repeated queries hand out the same
 * object. A button stores a difference index and looks its region up again for each answer, then
 * sends its actions through the gutter's controller to the delegate. The overview bar adds a
 * spoken value, and the ruler reports itself invisible.
 */
#include "app/editor/editor_accessibility.h"

#include <map>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include "app/editor/compare_editor_controller.h"
#include "app/editor/diff_gutter_view.h"
#include "app/editor/diff_overview_view.h"
#include "app/editor/line_number_ruler_view.h"

namespace brindleaf {

namespace {

// These strings are both what the user hears and the keys doAction compares against, so the
// listing and the handling must share them.
const QString kSelect = QStringLiteral("Select");
const QString kCopyToRight = QStringLiteral("Copy to Right");
const QString kCopyToLeft = QStringLiteral("Copy to Left");

// One difference of the gutter, found again by its index each time it is asked, so it never
// speaks of a difference that has scrolled away or gone.
class DifferenceAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    // The index counts from zero, while the spoken name counts from one: index 1 reads as
    // "Difference 2".
    DifferenceAccessible(DiffGutterView* gutter, std::int64_t differenceIndex)
        : m_gutter(gutter), m_index(differenceIndex) {}

    bool isValid() const override { return region().has_value(); }
    // No QObject stands behind a difference, so Qt cannot tie this interface's lifetime to one;
    // GutterAccessible registers it and deletes it.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override {
        return m_gutter && m_gutter->window() ? m_gutter->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface* parent() const override {
        return m_gutter ? QAccessible::queryAccessibleInterface(m_gutter.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text kind) const override {
        const auto found = region();
        if (!found || kind != QAccessible::Name) return QString();
        return DiffGutterView::describe(*found);
    }
    void setText(QAccessible::Text, const QString&) override {}
    // Clips the band to the gutter before mapping it to the screen, so a band running from y -10
    // to 30 is reported as 0 to 30. toAlignedRect rounds outwards, which keeps partly covered
    // pixels.
    QRect rect() const override {
        const auto found = region();
        if (!found) return QRect();
        const QRect band = m_gutter->band(*found).toAlignedRect().intersected(m_gutter->rect());
        return QRect(m_gutter->mapToGlobal(band.topLeft()), band.size());
    }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override { return QAccessible::State(); }
    // The cast matters: with two base classes the action part lies at another address than this
    // object, and the caller reads the void pointer as exactly that type.
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    // Selecting is offered even without a controller; each copy direction depends on what the
    // controller allows at the moment of asking.
    QStringList actionNames() const override {
        QStringList names{kSelect};
        const CompareEditorController* controller = m_gutter ? m_gutter->controller() : nullptr;
        if (!controller) return names;
        if (controller->canTransfer(TransferDirection::leftToRight)) names.append(kCopyToRight);
        if (controller->canTransfer(TransferDirection::rightToLeft)) names.append(kCopyToLeft);
        return names;
    }
    void doAction(const QString& name) override {
        CompareEditorController* controller = m_gutter ? m_gutter->controller() : nullptr;
        CompareEditorDelegate* delegate = controller ? controller->delegate() : nullptr;
        // Checking against the current names drops unknown ones and copies that have become
        // impossible since the list was read. It also leaves just the two copy names for the else
        // branch below.
        if (!delegate || !actionNames().contains(name)) return;
        if (name == kSelect)
            delegate->selectDifference(m_index, /*reveal=*/false);
        else
            delegate->copyDifference(
                m_index, name == kCopyToRight ? TransferDirection::leftToRight : TransferDirection::rightToLeft);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    // Searches the regions visible now; no match means the difference is off screen or gone, which
    // the callers turn into an invalid, nameless, empty answer.
    std::optional<DiffLayout::Region> region() const {
        if (!m_gutter) return std::nullopt;
        for (const DiffLayout::Region& region : m_gutter->visibleRegions())
            if (region.differenceIndex == m_index) return region;
        return std::nullopt;
    }

    // Turns null when the gutter is destroyed, which the methods above test before using it.
    QPointer<DiffGutterView> m_gutter;
    std::int64_t m_index;
};

class GutterAccessible : public QAccessibleWidget {
public:
    explicit GutterAccessible(DiffGutterView* gutter)
        : QAccessibleWidget(gutter, QAccessible::Grouping, gutter->accessibleName()) {}

    ~GutterAccessible() override {
        // The children live in Qt's registry rather than in this object, so they are released here
        // by id.
        for (const auto& [index, id] : m_children) QAccessible::deleteAccessibleInterface(id);
    }

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Help) return widget()->accessibleDescription();
        return QAccessibleWidget::text(kind);
    }
    // Counting goes through children(), so it also creates and registers interfaces for
    // differences not seen before.
    int childCount() const override { return static_cast<int>(children().size()); }
    QAccessibleInterface* child(int index) const override {
        const auto all = children();
        return index >= 0 && index < static_cast<int>(all.size()) ? all[static_cast<std::size_t>(index)] : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        const auto all = children();
        const auto found = std::find(all.begin(), all.end(), child);
        return found == all.end() ? -1 : static_cast<int>(found - all.begin());
    }
    // Takes screen coordinates, as the children's rectangles are, and the first region containing
    // the point wins.
    QAccessibleInterface* childAt(int x, int y) const override {
        for (QAccessibleInterface* child : children())
            if (child->rect().contains(x, y)) return child;
        return nullptr;
    }

private:
    // Lists the buttons in the order of the visible regions, and nothing while the gutter is
    // hidden or has no controller. An index met before reuses its registered interface, so
    // pointers a client holds stay the same across scrolling.
    std::vector<QAccessibleInterface*> children() const {
        auto* gutter = static_cast<DiffGutterView*>(widget());
        std::vector<QAccessibleInterface*> result;
        if (!gutter->controller() || !gutter->isVisible()) return result;
        for (const DiffLayout::Region& region : gutter->visibleRegions()) {
            auto found = m_children.find(region.differenceIndex);
            if (found == m_children.end()) {
                auto* made = new DifferenceAccessible(gutter, region.differenceIndex);
                found =
                    m_children.emplace(region.differenceIndex, QAccessible::registerAccessibleInterface(made)).first;
            }
            result.push_back(QAccessible::accessibleInterface(found->second));
        }
        return result;
    }

    // Mutable because const queries fill it. Entries for differences no longer visible stay until
    // the gutter's interface is destroyed, so a pointer to one still answers, as invalid.
    mutable std::map<std::int64_t, QAccessible::Id> m_children;
};

class OverviewAccessible : public QAccessibleWidget {
public:
    explicit OverviewAccessible(DiffOverviewView* overview)
        : QAccessibleWidget(overview, QAccessible::Grouping, overview->accessibleName()) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Value) return static_cast<DiffOverviewView*>(widget())->accessibleValue();
        if (kind == QAccessible::Help) return widget()->accessibleDescription();
        return QAccessibleWidget::text(kind);
    }
};

// The numbers repeat what the text view says of each line: assistive technologies skip the ruler.
class RulerAccessible : public QAccessibleWidget {
public:
    explicit RulerAccessible(LineNumberRulerView* ruler) : QAccessibleWidget(ruler, QAccessible::NoRole) {}

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        // Added on top of the widget's own state, so the other flags stay as Qt reports them.
        state.invisible = true;
        return state;
    }
};

// Returning null for other objects lets Qt try its remaining factories.
QAccessibleInterface* editorInterface(const QString&, QObject* object) {
    if (auto* gutter = qobject_cast<DiffGutterView*>(object)) return new GutterAccessible(gutter);
    if (auto* overview = qobject_cast<DiffOverviewView*>(object)) return new OverviewAccessible(overview);
    if (auto* ruler = qobject_cast<LineNumberRulerView*>(object)) return new RulerAccessible(ruler);
    return nullptr;
}

}  // namespace

void installEditorAccessibility() {
    // The static initialiser runs once however often this is called, so each view can call it
    // freely.
    static const bool installed = [] {
        QAccessible::installFactory(editorInterface);
        return true;
    }();
    (void)installed;
}

}  // namespace brindleaf
