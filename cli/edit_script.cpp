/*
 * Turns a text script of editing gestures into Gesture records and plays each one against a
 * CanvasEditor, reporting for each step whether it was refused and what it did. ParseEditScript
 * cuts the text into lines and semicolon-separated pieces, splits each piece into words, and hands
 * the words to parseGesture, which checks the word count and keywords against the small name
 * tables and fills the gesture's fields. ApplyGesture first checks that there is a display and
 * that every named item exists, and refuses pointer and menu gestures on an offline display. It
 * then maps each op onto editor calls, and judged turns the editor's CanvasUpdate into a
 * StepOutcome text. A parse error on any line discards every gesture parsed before it.
 */
#include "cli/edit_script.h"

#include <array>
#include <charconv>
#include <utility>

#include "cli/item_names.h"
#include "layout/hit_test.h"

namespace tessaly::cli {

namespace {

// Splits on spaces, tabs and carriage returns, so CRLF text and runs of separators give no empty
// words; for example "  move a\tby 3\r" gives move, a, by, 3.
std::vector<std::string> words(std::string_view line) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
        if (i > start) out.emplace_back(line.substr(start, i - start));
    }
    return out;
}

// Skips one leading '+' before from_chars, which takes a '-' by itself, so "+5" gives 5 and "-3"
// gives -3. The whole word must be consumed, so "5x" gives nothing, and so do "", "+" and any
// value outside int range.
std::optional<int> number(const std::string& word) {
    int v = 0;
    const char* end = word.data() + word.size();
    const auto [ptr, ec] = std::from_chars(word.data() + (!word.empty() && word[0] == '+' ? 1 : 0), end, v);
    if (ec != std::errc{} || ptr != end || word.empty()) return std::nullopt;
    return v;
}

// The resize handle words; "top" here means the top middle handle, while in kEdges the same word
// names the top edge.
constexpr std::array<std::pair<std::string_view, DragHandle>, 8> kHandles = {{
    {"top-left", DragHandle::TopLeft},
    {"top", DragHandle::TopMiddle},
    {"top-right", DragHandle::TopRight},
    {"left", DragHandle::LeftMiddle},
    {"right", DragHandle::RightMiddle},
    {"bottom-left", DragHandle::BottomLeft},
    {"bottom", DragHandle::BottomMiddle},
    {"bottom-right", DragHandle::BottomRight},
}};

constexpr std::array<std::pair<std::string_view, AlignEdge>, 5> kEdges = {{
    {"top", AlignEdge::Top},
    {"left", AlignEdge::Left},
    {"right", AlignEdge::Right},
    {"center", AlignEdge::Center},
    {"bottom", AlignEdge::Bottom},
}};

constexpr std::array<std::pair<std::string_view, EditKey>, 6> kKeys = {{
    {"left", EditKey::Left},
    {"right", EditKey::Right},
    {"up", EditKey::Up},
    {"down", EditKey::Down},
    {"delete", EditKey::Delete},
    {"ctrl", EditKey::Control},
}};

constexpr std::array<std::pair<std::string_view, Gesture::Op>, 9> kPlainCommands = {{
    {"group", Gesture::Op::Group},
    {"ungroup", Gesture::Op::UnGroup},
    {"back", Gesture::Op::Back},
    {"swap", Gesture::Op::Swap},
    {"background", Gesture::Op::Background},
    {"fullscreen", Gesture::Op::FullScreen},
    {"adjust-size", Gesture::Op::AdjustSize},
    {"copy-layout-all", Gesture::Op::CopyLayoutAll},
    {"reset-all", Gesture::Op::ResetAll},
}};

// The value stored is the number of cells along each side, the square root of the fraction's
// denominator: "1/9" gives 3 because 9 = 3 × 3.
constexpr std::array<std::pair<std::string_view, int>, 5> kSizes = {{
    {"1/4", 2},
    {"1/9", 3},
    {"1/16", 4},
    {"1/25", 5},
    {"1/36", 6},
}};

// Grid side counts for the layout verb; a word not in this table, such as "7x7", is rejected.
constexpr std::array<std::pair<std::string_view, int>, 6> kGrids = {{
    {"2x2", 2},
    {"3x3", 3},
    {"4x4", 4},
    {"5x5", 5},
    {"6x6", 6},
    {"8x8", 8},
}};

// Each entry maps straight to the op, so the defaults verb takes its op from this table rather
// than from a field.
constexpr std::array<std::pair<std::string_view, Gesture::Op>, 3> kDefaults = {{
    {"objects", Gesture::Op::DefaultsObjects},
    {"meters", Gesture::Op::DefaultsMeters},
    {"all", Gesture::Op::DefaultsAll},
}};

// Linear scan returning the first matching entry, or nullopt for an unknown word; the tables hold
// at most nine entries.
template <typename T, std::size_t N>
std::optional<T> lookup(const std::array<std::pair<std::string_view, T>, N>& table, std::string_view word) {
    for (const auto& [name, value] : table)
        if (name == word) return value;
    return std::nullopt;
}

// One gesture from its words; the reason when it is none.
std::optional<Gesture> parseGesture(const std::vector<std::string>& w, std::string& why) {
    // Fields a verb does not set keep the values Gesture gives them by default.
    Gesture g;
    const std::string& verb = w[0];
    // Lets every branch end with return fail(...): it stores the reason and yields an empty
    // result.
    const auto fail = [&why](std::string text) {
        why = std::move(text);
        return std::optional<Gesture>{};
    };
    // Requires exactly first + count words, so trailing extra words also fail; "band 0 0 10" has 4
    // words where 5 are needed.
    const auto numbersFrom = [&](std::size_t first, std::size_t count, std::array<int, 4>& out) {
        if (w.size() != first + count) return false;
        for (std::size_t k = 0; k < count; ++k) {
            const auto n = number(w[first + k]);
            if (!n) return false;
            out[k] = *n;
        }
        return true;
    };
    std::array<int, 4> n{};
    if (verb == "click" || verb == "ctrl-click") {
        if (w.size() != 2) return fail(verb + " needs one item");
        g.op = verb == "click" ? Gesture::Op::Click : Gesture::Op::CtrlClick;
        g.names = {w[1]};
    } else if (verb == "select") {
        if (w.size() < 2) return fail("select needs an item");
        g.op = Gesture::Op::Select;
        // Every word after the verb is taken as a name, in order; duplicates are kept.
        g.names.assign(w.begin() + 1, w.end());
    } else if (verb == "clear") {
        if (w.size() != 1) return fail("clear takes nothing");
        g.op = Gesture::Op::Clear;
    } else if (verb == "move") {
        // Exactly five words: move NAME by|to X Y; a non-number in either place fails with the
        // same message.
        if (w.size() != 5 || (w[2] != "by" && w[2] != "to") || !numbersFrom(3, 2, n))
            return fail("move needs NAME by DX DY or NAME to X Y");
        g.op = w[2] == "by" ? Gesture::Op::MoveBy : Gesture::Op::MoveTo;
        g.names = {w[1]};
        g.value = Point{n[0], n[1]};
    } else if (verb == "resize") {
        // The handle is looked up only when there are five words, so a wrong count and an unknown
        // handle both end in the one message.
        const auto handle = w.size() == 5 ? lookup(kHandles, w[2]) : std::nullopt;
        if (!handle || !numbersFrom(3, 2, n))
            return fail(
                "resize needs NAME HANDLE DX DY (HANDLE: top-left, top, top-right, left, right, "
                "bottom-left, bottom, bottom-right)");
        g.op = Gesture::Op::Resize;
        g.names = {w[1]};
        g.handle = *handle;
        g.value = Point{n[0], n[1]};
    } else if (verb == "band") {
        if (!numbersFrom(1, 4, n)) return fail("band needs X1 Y1 X2 Y2");
        g.op = Gesture::Op::Band;
        g.band = Rect{n[0], n[1], n[2], n[3]};
    } else if (verb == "align") {
        const auto edge = w.size() == 2 ? lookup(kEdges, w[1]) : std::nullopt;
        if (!edge) return fail("align needs top, left, right, center or bottom");
        g.op = Gesture::Op::Align;
        g.edge = *edge;
    } else if (verb == "arrange") {
        // Without a spacing, g.spacing stays empty and ApplyGesture falls back to the editor's
        // remembered spacing.
        if ((w.size() != 2 && w.size() != 3) || (w[1] != "horizontal" && w[1] != "vertical"))
            return fail("arrange needs horizontal or vertical, and may take a spacing");
        g.op = Gesture::Op::Arrange;
        g.direction = w[1] == "horizontal" ? ArrangeDirection::Horizontal : ArrangeDirection::Vertical;
        if (w.size() == 3) {
            g.spacing = number(w[2]);
            if (!g.spacing) return fail("the spacing is not a number: " + w[2]);
        }
    } else if (verb == "delete") {
        if (w.size() != 1) return fail("delete takes nothing");
        g.op = Gesture::Op::Delete;
    } else if (verb == "key") {
        // Two or three words: the key, then an optional count that must be at least 1; without it,
        // g.count keeps its default.
        const auto key = w.size() >= 2 && w.size() <= 3 ? lookup(kKeys, w[1]) : std::nullopt;
        if (!key) return fail("key needs left, right, up, down, delete or ctrl, and may take a count");
        g.op = Gesture::Op::Key;
        g.key = *key;
        if (w.size() == 3) {
            const auto count = number(w[2]);
            if (!count || *count < 1) return fail("the count is not a number above 0: " + w[2]);
            g.count = *count;
        }
    } else if (verb == "undo" || verb == "redo") {
        if (w.size() != 1) return fail(verb + " takes nothing");
        g.op = verb == "undo" ? Gesture::Op::Undo : Gesture::Op::Redo;
    } else if (verb == "copy" || verb == "paste") {
        if (w.size() != 1) return fail(verb + " takes nothing");
        g.op = verb == "copy" ? Gesture::Op::Copy : Gesture::Op::Paste;
    } else if (verb == "snap" || verb == "lock") {
        if (w.size() != 2 || (w[1] != "on" && w[1] != "off")) return fail(verb + " needs on or off");
        g.op = verb == "snap" ? Gesture::Op::Snap : Gesture::Op::Lock;
        g.on = w[1] == "on";
    } else if (const auto plain = lookup(kPlainCommands, verb)) {
        if (w.size() != 1) return fail(verb + " takes nothing");
        g.op = *plain;
    } else if (verb == "standalone") {
        if (w.size() != 2 || (w[1] != "on" && w[1] != "off")) return fail("standalone needs on or off");
        g.op = Gesture::Op::StandAlone;
        g.on = w[1] == "on";
    } else if (verb == "size") {
        const auto divisor = w.size() == 2 ? lookup(kSizes, w[1]) : std::nullopt;
        if (!divisor) return fail("size needs 1/4, 1/9, 1/16, 1/25 or 1/36");
        g.op = Gesture::Op::Size;
        g.number = *divisor;
    } else if (verb == "ratio") {
        if (w.size() != 2 || (w[1] != "16:9" && w[1] != "4:3")) return fail("ratio needs 16:9 or 4:3");
        g.op = Gesture::Op::Ratio;
        g.ratio = w[1] == "16:9" ? WindowRatio::Ratio16x9 : WindowRatio::Ratio4x3;
    } else if (verb == "defaults") {
        const auto which = w.size() == 2 ? lookup(kDefaults, w[1]) : std::nullopt;
        if (!which) return fail("defaults needs objects, meters or all");
        g.op = *which;
    } else if (verb == "layout") {
        const auto grid = w.size() == 2 ? lookup(kGrids, w[1]) : std::nullopt;
        // The pbp words are tested before the grid, so "layout pbp-a" becomes a Pbp gesture even
        // though the grid lookup ran first and found nothing.
        if (w.size() == 2 && (w[1] == "pbp-a" || w[1] == "pbp-b")) {
            g.op = Gesture::Op::Pbp;
            g.pbp = w[1] == "pbp-a" ? PbpMode::A : PbpMode::B;
        } else if (grid) {
            g.op = Gesture::Op::Layout;
            g.number = *grid;
        } else {
            return fail("layout needs 2x2, 3x3, 4x4, 5x5, 6x6, 8x8, pbp-a or pbp-b");
        }
    } else if (verb == "tally-skin") {
        const auto skin = w.size() == 2 ? number(w[1]) : std::nullopt;
        // Accepts 0 to 8 inclusive; "tally-skin 9" and "tally-skin -1" both fail.
        if (!skin || *skin < 0 || *skin > 8) return fail("tally-skin needs 0 (NONE) to 8");
        g.op = Gesture::Op::TallySkin;
        g.number = *skin;
    } else {
        return fail("no such gesture: " + verb);
    }
    return g;
}

// A refusal from the editor wins over the edit result. For Unchanged the caller's word is
// reported, so a click on an already selected item reads "selected" while a drag that moved
// nothing reads "unchanged". Any edit value outside the listed cases counts as refused.
StepOutcome judged(const CanvasUpdate& u, std::string done) {
    if (u.refusal != ObjectRefusal::None) return {true, "refused: " + std::string(RefusalText(u.refusal))};
    switch (u.edit) {
        case EditResult::Applied:
            return {false, "applied"};
        case EditResult::Unchanged:
            return {false, std::move(done)};
        case EditResult::UnknownItem:
            return {true, "refused: the item is gone"};
        case EditResult::NotEditable:
            return {true, "refused: the item cannot be edited"};
        case EditResult::BadRequest:
            return {true, "refused: nothing to act on, or the item does not offer that"};
        case EditResult::NothingToUndo:
            return {true, "refused: nothing to undo"};
        case EditResult::NothingToRedo:
            return {true, "refused: nothing to redo"};
    }
    return {true, "refused"};
}

// A press and release on nothing: the selection goes.
void clickNothing(CanvasEditor& editor) {
    const Point nowhere{-1, -1};  // left of and above the display: no item lies there
    editor.press(nowhere, {});
    editor.release(nowhere, {});
}

Point toCanvas(Point module, float scale) {
    return Point{static_cast<std::int32_t>(static_cast<float>(module.x) * scale),
                 static_cast<std::int32_t>(static_cast<float>(module.y) * scale)};
}

}  // namespace

ParsedScript ParseEditScript(std::string_view text) {
    ParsedScript script;
    int lineNumber = 0;
    std::size_t at = 0;
    // The <= bound also visits a final line that has no newline, and the empty piece after a
    // trailing newline, which has no words and is skipped.
    while (at <= text.size()) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        ++lineNumber;
        const std::string_view line = text.substr(at, end - at);
        std::size_t piece = 0;
        while (piece <= line.size()) {
            const std::size_t stop = std::min(line.find(';', piece), line.size());
            const std::vector<std::string> w = words(line.substr(piece, stop - piece));
            piece = stop + 1;
            // Only the piece whose first word starts with '#' is skipped, so "# note; click a"
            // still runs "click a".
            if (w.empty() || w[0][0] == '#') continue;
            std::string why;
            std::optional<Gesture> g = parseGesture(w, why);
            if (!g) {
                script.error = "line " + std::to_string(lineNumber) + ": " + why;
                // All or nothing: a script with any bad piece yields no gestures, only the error.
                script.gestures.clear();
                return script;
            }
            g->line = lineNumber;
            // The step text is rebuilt from the words joined by single spaces, so tabs and
            // repeated spaces in the script do not show in it.
            for (const std::string& word : w) g->text += (g->text.empty() ? "" : " ") + word;
            script.gestures.push_back(std::move(*g));
        }
        at = end + 1;
    }
    return script;
}

StepOutcome ApplyGesture(CanvasEditor& editor, const Gesture& g) {
    DisplayLayout* display = editor.display();
    if (display == nullptr) return {true, "refused: there is no display"};
    const auto item = [&](const std::string& name) { return FindItemByName(*display, name); };
    // Every name is checked before any editor call, so a bad name late in a select leaves the
    // selection as it was.
    for (const std::string& name : g.names)
        if (item(name) == nullptr) return {true, "refused: no item " + name};
    const bool pointer = g.op == Gesture::Op::Click || g.op == Gesture::Op::CtrlClick ||
                         g.op == Gesture::Op::Select || g.op == Gesture::Op::Clear ||
                         g.op == Gesture::Op::MoveBy || g.op == Gesture::Op::MoveTo ||
                         g.op == Gesture::Op::Resize || g.op == Gesture::Op::Band;
    // The object commands come from the context menu, which a right press opens.
    const bool menu = g.op >= Gesture::Op::Group;
    // The editor shows the offline message itself.
    if ((pointer || menu) && display->offline) {
        // A press and release on nothing still reach the editor before the step is refused, so the
        // editor meets the offline display through its own input.
        clickNothing(editor);
        return {true, "refused: the display is offline"};
    }

    switch (g.op) {
        case Gesture::Op::Click:
            return judged(editor.click(item(g.names[0])->id), "selected");
        case Gesture::Op::CtrlClick:
            return judged(editor.click(item(g.names[0])->id, KeyModifiers{true, false}), "selected");
        case Gesture::Op::Select: {
            // One name is a plain click. With several names the selection is cleared first, then
            // each item is ctrl-clicked; the first refusal stops the loop and keeps what was
            // selected so far.
            if (g.names.size() == 1) return judged(editor.click(item(g.names[0])->id), "selected");
            clickNothing(editor);
            for (const std::string& name : g.names) {
                const StepOutcome o =
                    judged(editor.click(item(name)->id, KeyModifiers{true, false}), "selected");
                if (o.refused) return o;
            }
            return {false, "selected"};
        }
        case Gesture::Op::Clear:
            clickNothing(editor);
            return {false, "cleared"};
        case Gesture::Op::MoveBy:
            return judged(editor.dragItem(item(g.names[0])->id, DragHandle::Body, g.value), "unchanged");
        case Gesture::Op::MoveTo: {
            const LayoutItem* it = item(g.names[0]);
            // Turns the target into a drag from the item's module top-left corner: an item at left
            // 40, top 10 given "to 100 20" is dragged by (60, 10).
            const Point delta{g.value.x - it->moduleRect.left, g.value.y - it->moduleRect.top};
            return judged(editor.dragItem(it->id, DragHandle::Body, delta), "unchanged");
        }
        case Gesture::Op::Resize:
            return judged(editor.dragItem(item(g.names[0])->id, g.handle, g.value), "unchanged");
        case Gesture::Op::Band: {
            // Both corners go from module to canvas coordinates. The band must start on empty
            // canvas, so the step is refused when the start point hits an item.
            const Point from = toCanvas(Point{g.band.left, g.band.top}, display->scale);
            const Point to = toCanvas(Point{g.band.right, g.band.bottom}, display->scale);
            if (const HitResult hit = ItemAt(*display, from); hit.item.valid())
                return {true, "refused: the band starts on " + ItemName(*display->find(hit.item))};
            editor.press(from, {});
            editor.move(to, true);
            editor.release(to, {});
            // Reports how many items the multiple selection holds after the release.
            return {false, "selected " + std::to_string(display->multiSelection().size())};
        }
        case Gesture::Op::Align:
            return judged(editor.align(g.edge), "unchanged");
        case Gesture::Op::Arrange:
            return judged(editor.autoArrange(g.direction, g.spacing.value_or(editor.arrangeMemory.spacing)),
                          "unchanged");
        case Gesture::Op::Delete: {
            const CanvasUpdate u = editor.keyPress(EditKey::Delete, {});
            editor.keyRelease();
            // A Delete press that asks for no repaint is taken to mean that nothing was closed.
            if (u.repaint == Repaint::None) return {true, "refused: nothing to close"};
            return judged(u, "unchanged");
        }
        case Gesture::Op::Key: {
            // Each press is followed by its release. The outcome kept is the last one that was not
            // "unchanged", so "key left 3" reads "applied" if any press changed something; a
            // refusal stops the repeats at once.
            StepOutcome o{false, "unchanged"};
            for (int k = 0; k < g.count; ++k) {
                const CanvasUpdate u = editor.keyPress(g.key, {});
                editor.keyRelease();
                const StepOutcome one = judged(u, g.key == EditKey::Control ? "added" : "unchanged");
                if (one.refused) return one;
                if (one.result != "unchanged") o = one;
            }
            return o;
        }
        case Gesture::Op::Undo:
            return judged(editor.undo(), "unchanged");
        case Gesture::Op::Redo:
            return judged(editor.redo(), "unchanged");
        // Snap and lock only set the editor's switches, make no editor call and are never refused.
        case Gesture::Op::Snap:
            editor.switches.snapToGrid = g.on;
            return {false, g.on ? "on" : "off"};
        case Gesture::Op::Lock:
            editor.switches.lockAllObjects = g.on;
            return {false, g.on ? "on" : "off"};
        case Gesture::Op::Group:
            return judged(editor.group(), "unchanged");
        case Gesture::Op::UnGroup:
            return judged(editor.ungroup(), "unchanged");
        case Gesture::Op::Back:
            return judged(editor.sendToBack(), "unchanged");
        case Gesture::Op::StandAlone:
            return judged(editor.standAlone(g.on), "unchanged");
        case Gesture::Op::Size:
            return judged(editor.setSize(g.number), "unchanged");
        case Gesture::Op::Ratio:
            return judged(editor.ratio(g.ratio), "unchanged");
        case Gesture::Op::DefaultsObjects:
            return judged(editor.returnObjectsToDefault(), "unchanged");
        case Gesture::Op::DefaultsMeters:
            return judged(editor.returnMetersToDefault(), "unchanged");
        case Gesture::Op::DefaultsAll:
            return judged(editor.resetAllWindowObjects(), "unchanged");
        case Gesture::Op::Layout:
            return judged(editor.layoutGrid(g.number), "unchanged");
        case Gesture::Op::Pbp:
            return judged(editor.pictureByPicture(g.pbp), "unchanged");
        case Gesture::Op::Swap:
            return judged(editor.swap(), "unchanged");
        case Gesture::Op::Background:
            return judged(editor.fullScreenToBackground(), "unchanged");
        case Gesture::Op::FullScreen:
            return judged(editor.fullScreen(), "unchanged");
        case Gesture::Op::AdjustSize:
            return judged(editor.adjustLampSize(), "unchanged");
        case Gesture::Op::TallySkin:
            return judged(editor.tallySkin(g.number), "unchanged");
        case Gesture::Op::CopyLayoutAll:
            return judged(editor.copyLayoutToAllDisplays(), "unchanged");
        case Gesture::Op::ResetAll: {
            const CanvasUpdate u = editor.resetAll();
            // When the reset wrote modules and the write report is not ok, the step is refused
            // before the update is judged.
            if (u.written && !u.written->ok()) return {true, "refused: not every module was rewritten"};
            return judged(u, "unchanged");
        }
        case Gesture::Op::Copy: {
            // BadRequest from copy means nothing was selected; otherwise the copied item is named,
            // or "?" when the display no longer finds it.
            if (editor.copy().edit == EditResult::BadRequest) return {true, "refused: nothing is selected"};
            const LayoutItem* source = display->find(editor.copySource());
            return {false, "copied " + (source != nullptr ? ItemName(*source) : std::string("?"))};
        }
        case Gesture::Op::Paste: {
            const CanvasUpdate u = editor.paste();
            // Anything other than Applied, including Unchanged, counts as nothing pasted.
            if (u.edit != EditResult::Applied) return {true, "refused: nothing was pasted"};
            return judged(u, "unchanged");
        }
    }
    // Reached only for an op value outside the switch's cases.
    return {true, "refused"};
}

}  // namespace tessaly::cli
