#pragma once

// Helpers for the media windows' tests only (header-only, not part of the library).

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <QAbstractSlider>
#include <QColor>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QTest>

#include "app/base/task_test_support.h"
#include "core/media/zip_test_support.h"

namespace brindleaf::testing {

// Holds back background reads of the named files until released.
class ReadGate {
public:
    void hold(const std::filesystem::path& path) {
        std::lock_guard lock(m_mutex);
        m_held.insert(path);
    }
    void release(const std::filesystem::path& path) {
        {
            std::lock_guard lock(m_mutex);
            m_held.erase(path);
        }
        m_changed.notify_all();
    }
    void pass(const std::filesystem::path& path) {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_held.count(path) == 0; });
    }

    // Holds the file back until the returned guard goes, so a failed assertion never leaves a
    // background read waiting for ever.
    [[nodiscard]] auto holdUntilScopeEnds(const std::filesystem::path& path) {
        hold(path);
        struct Release {
            ReadGate& gate;
            std::filesystem::path path;
            ~Release() { gate.release(path); }
        };
        return Release{*this, path};
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::set<std::filesystem::path> m_held;
};

// A filled image with the given pixels set to another colour.
inline QImage filledImage(int width, int height, QColor colour = Qt::white,
                          const std::vector<std::pair<int, int>>& changed = {}) {
    QImage image(width, height, QImage::Format_RGBA8888);
    image.fill(colour);
    for (auto [x, y] : changed) image.setPixelColor(x, y, Qt::black);
    return image;
}

// The label as drawn, and a plain label with the same font and palette showing the label's text
// shortened by the font to the room the label has: equal when the label shortens as expected.
inline std::pair<QImage, QImage> drawnAndShortened(QLabel& shown, Qt::TextElideMode mode) {
    QLabel expected(shown.fontMetrics().elidedText(shown.text(), mode, shown.contentsRect().width()));
    expected.setFont(shown.font());
    expected.setPalette(shown.palette());
    expected.resize(shown.size());
    QImage seen(shown.size(), QImage::Format_ARGB32);
    QImage wanted(shown.size(), QImage::Format_ARGB32);
    seen.fill(Qt::white);
    wanted.fill(Qt::white);
    shown.render(&seen, QPoint(), QRegion(), QWidget::DrawChildren);
    expected.render(&wanted, QPoint(), QRegion(), QWidget::DrawChildren);
    return {seen, wanted};
}

struct SheetSpec {
    std::string name;
    bool hidden = false;
    std::string cell;
};

// An Office Open XML workbook whose sheets each hold a header "value" and one cell.
inline std::filesystem::path writeWorkbook(const std::filesystem::path& path, const std::vector<SheetSpec>& sheets) {
    std::vector<std::pair<std::string, std::string>> members;
    std::string list;
    std::string relationships = "<Relationships xmlns='http://schemas.openxmlformats.org/package/2006/relationships'>";
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        list += "<sheet name='" + sheets[i].name + "' sheetId='" + n + "'" +
                (sheets[i].hidden ? " state='hidden'" : "") + " r:id='rId" + n + "'/>";
        relationships += "<Relationship Id='rId" + n + "' Target='worksheets/sheet" + n + ".xml'/>";
        members.emplace_back("xl/worksheets/sheet" + n + ".xml",
                             "<worksheet xmlns='http://schemas.openxmlformats.org/spreadsheetml/2006/main'><sheetData>"
                             "<row r='1'><c r='A1' t='inlineStr'><is><t>value</t></is></c></row>"
                             "<row r='2'><c r='A2' t='inlineStr'><is><t>" +
                                 sheets[i].cell + "</t></is></c></row></sheetData></worksheet>");
    }
    members.emplace_back("[Content_Types].xml", "<Types/>");
    members.emplace_back("xl/workbook.xml",
                         "<?xml version='1.0' encoding='UTF-8'?><workbook "
                         "xmlns='http://schemas.openxmlformats.org/spreadsheetml/2006/main' "
                         "xmlns:r='http://schemas.openxmlformats.org/officeDocument/2006/relationships'><sheets>" +
                             list + "</sheets></workbook>");
    members.emplace_back("xl/_rels/workbook.xml.rels", relationships + "</Relationships>");
    EXPECT_TRUE(writeZipPackage(path, members));
    return path;
}

// Each key moves `bar` of `view` from where it stood as a scrolling view's keys do.
inline void expectKeysScroll(QWidget& view, QAbstractSlider& bar) {
    const int single = bar.singleStep(), page = bar.pageStep(), end = bar.maximum();
    ASSERT_GT(end, 3 * page);
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int from;
        int expected;
    };
    for (Case c : {Case{Qt::Key_Down, {}, 0, single}, Case{Qt::Key_Up, {}, page, page - single},
                   Case{Qt::Key_PageDown, {}, 0, page}, Case{Qt::Key_PageUp, {}, 3 * page, 2 * page},
                   Case{Qt::Key_End, {}, 0, end}, Case{Qt::Key_Home, {}, end, 0},
                   Case{Qt::Key_End, Qt::ControlModifier, 0, end}, Case{Qt::Key_Home, Qt::ControlModifier, end, 0}}) {
        bar.setValue(c.from);
        QTest::keyClick(&view, c.key, c.modifiers);
        EXPECT_EQ(bar.value(), c.expected) << "key " << c.key << " from " << c.from;
    }
}

}  // namespace brindleaf::testing
