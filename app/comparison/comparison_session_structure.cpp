// The structure view of a comparison and the formatting commands.

#include <QUndoStack>

#include "app/comparison/comparison_session.h"
#include "app/shell/alerts.h"
#include "core/base/error.h"
#include "core/base/unicode.h"
#include "core/structured/json_document.h"
#include "core/structured/xml_formatter.h"

namespace brindleaf {

// The callbacks capture this and read the panes when they are called, so they see the texts of
// that moment. They must not be called once the session is gone.
ComparisonStructure::Host ComparisonSession::structureHost() {
    return {
        .format = [this](PaneSide side) { return structuredFormat(side); },
        .input =
            [this](PaneSide side, StructuredFormat format) {
                const Pane& pane = m_panes[index(side)];
                StructureView::JobInput made{.side = side, .format = format, .url = pane.url};
                // A binary side passes on its URL with the bytes left unset. Other sides send the
                // editor's text, so unsaved edits are compared too.
                if (!pane.binaryByteCount) made.bytes = unicode::toUtf8(text(side).str());
                return made;
            },
        .window = [this] { return window(); },
    };
}

std::optional<StructuredFormat> ComparisonSession::structuredFormat(PaneSide side) const {
    const Pane& pane = m_panes[index(side)];
    std::u16string_view text = pane.binaryByteCount ? std::u16string_view() : this->text(side).view();
    return StructureView::structuredFormat({.isLoaded = pane.isLoaded(),
                                            .isDocumentText = pane.documentKind.has_value(),
                                            .isBinary = pane.binaryByteCount.has_value(),
                                            .name = pane.revisionOf,
                                            .url = pane.url,
                                            .editorText = text});
}

// One matching side is enough. The languages of both sides are tried before a text is tested, and
// the first match ends the search: with no language on the left and the wanted one on the right,
// textPasses is not called. With highlighting off, the texts alone decide.
bool ComparisonSession::matchesFormatRule(const SyntaxLanguage& language,
                                          const std::function<bool(PaneSide)>& textPasses) const {
    if (m_isSyntaxHighlightingEnabled) {
        for (PaneSide side : PaneSides::allCases) {
            const SyntaxLanguage* found = this->language(side);
            if (found && found->id == language.id) return true;
        }
    }
    for (PaneSide side : PaneSides::allCases) {
        const Pane& pane = m_panes[index(side)];
        if (pane.isLoaded() && !pane.binaryByteCount && textPasses(side)) return true;
    }
    return false;
}

bool ComparisonSession::isJSONComparison() const {
    // The answers of the sniffs: a keystroke never parses a whole text here.
    return matchesFormatRule(SyntaxLanguage::json(),
                             [this](PaneSide side) { return m_jsonSniffs[index(side)]->looksLikeJSON; });
}

// This check runs on the calling thread, so each side's answer is remembered. The generation is
// one number for both sides: once it moves on, either side is checked again when next asked, even
// if its own text stayed the same.
bool ComparisonSession::isXMLComparison() const {
    return matchesFormatRule(SyntaxLanguage::xml(), [this](PaneSide side) {
        FormatSniff& remembered = m_xmlTexts[index(side)];
        if (remembered.generation != m_textGeneration) {
            remembered.matches = XMLFormatter::looksLikeXML(text(side).str());
            remembered.generation = m_textGeneration;
        }
        return remembered.matches;
    });
}

bool ComparisonSession::formatJSON(bool sortKeys) {
    return formatBothSides("JSON", sortKeys ? "Format JSON and Sort Keys" : "Format JSON", Formatting::json(sortKeys));
}

bool ComparisonSession::formatXML() {
    return formatBothSides("XML", "Format XML", Formatting::xml());
}

// Works in two phases, planning and then replacing, and returns false when planning fails.
bool ComparisonSession::formatBothSides(const std::string& format, const std::string& actionName,
                                        const Formatting::Transform& transform) {
    std::vector<Formatting::Side> sides;
    for (PaneSide side : PaneSides::allCases) {
        const Pane& pane = m_panes[index(side)];
        // Read-only sides (a revision, document text, a lock, an archive's copy) are left alone.
        const bool takesPart = pane.isLoaded() && !pane.binaryByteCount && isEditableTarget(side);
        // A side that is left out is still listed, with an empty text instead of its own.
        sides.push_back({.side = side, .takesPart = takesPart, .text = takesPart ? text(side).str() : u""});
    }
    // Both sides are transformed before either is replaced, so a broken right side cannot leave
    // the left one already formatted.
    Formatting::Plan plan = Formatting::plan(format, sides, transform);
    if (plan.failure) {
        Alerts::shared().showMessage(plan.failure->first, plan.failure->second, window());
        return false;
    }
    auto replace = [this, &actionName](PaneSide side, const std::u16string& text) {
        replaceText(side, text, actionName);
    };
    // Grouping the replacements lets a single undo bring back both sides.
    Formatting::applyAsOneStep(m_undoStack, actionName, plan.replacements, replace);
    scheduleComparison();
    return true;
}

}  // namespace brindleaf
