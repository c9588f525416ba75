/*
 * Turns a formula tree held as JSON into positioned text runs and strokes, and paints them in an
 * ImGui window. layout_math picks a layout function by the node's tag; that function lays out the
 * child nodes through layout_math again and merges their boxes with place_box. Each box has its
 * origin at the left end of its baseline with y growing downwards, so ascents lie at negative y.
 * place_box merges heights but not widths, so each layout function sets its own width. The widgets
 * lay out for the available width, reserve the space and paint, while typeset_check runs the same
 * layout without a window and returns only the extents.
 */
#include "typeset.hpp"

#include "resources.hpp"
#include "text_wrap.hpp"

#include "qo/text/utext.hpp"

#include <fmt/format.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>

namespace kavori {

using qo::json::Array;
using qo::json::Value;

namespace {

constexpr float kPi = 3.14159265358979323846f;

// Small helpers on texts and nodes

// The code points of a UTF-8 text; a byte that does not start a well-formed sequence reads as U+FFFD.
std::vector<char32_t> code_points(std::string_view s) {
    std::vector<char32_t> out;
    out.reserve(s.size());
    // next moves i past the sequence it reads, which is the loop's only step.
    for (std::size_t i = 0; i < s.size();) out.push_back(qo::utext::next(s, i));
    return out;
}

// Reads the first element unchecked, so the node must already have passed is_node.
std::string_view tag_of(const Value& node) { return node.as_array()[0].as_string(); }

// A static object, so that arg can hand out a reference that outlives the call.
const Value& null_value() {
    static const Value null;
    return null;
}

// Argument i (1-based, after the tag), or null when the node is shorter.
const Value& arg(const Array& a, std::size_t i) { return i < a.size() ? a[i] : null_value(); }

// A text argument; anything else reads as the empty text.
std::string_view text_arg(const Array& a, std::size_t i) {
    // The returned view points into the node's own string and is valid only as long as the tree
    // is.
    const Value& v = arg(a, i);
    return v.is_string() ? std::string_view(v.as_string()) : std::string_view();
}

// An optional node argument: absent and null both mean none.
const Value* opt_arg(const Array& a, std::size_t i) {
    const Value& v = arg(a, i);
    return v.is_null() ? nullptr : &v;
}

bool contains(std::u32string_view set, char32_t c) { return set.find(c) != std::u32string_view::npos; }

// Validation

// The shortest decimal that reads back as the same 32-bit float, positional, as the check reports it.
std::string float_text(float v) {
    // Handled before the conversion so that the spelling of these values is fixed here. For finite
    // values 128 characters are enough: the largest float has 39 digits before the point.
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
    std::array<char, 128> buf{};
    auto r = std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::fixed);
    return std::string(buf.data(), r.ptr);
}

// Character classes of text runs

bool is_tall(char32_t c) {
    // One such character in a run raises its ascent from 0.54 to 0.74 of the size in
    // layout_text_run.
    if (c >= U'0' && c <= U'9') return true;
    if (contains(U"bdfhklt()[]{}|/\u2211\u220F\u222B\u221A\u2016\u230A\u230B\u2308\u2309\u2113\u2202", c)) return true;
    return u_isUUppercase(static_cast<UChar32>(c));
}

// One such character lowers a run's descent from 0.02 to 0.22 of the size. Brackets and the
// integral sign are in this set and in the tall one.
bool descends(char32_t c) {
    return contains(U"gjpqy\u03B2\u03B3\u03B6\u03B7\u03BC\u03BE\u03C1\u03C6\u03C7\u03C8()[]{}|/,;\u222B\u230A\u230B",
                    c);
}

// Only these signs can lose their spacing as unary signs in layout_row. Other operators, such as
// "=", keep the wider spacing everywhere.
bool is_binary_operator(char32_t c) {
    return contains(U"+\u2212\u00B7\u00D7\u00F7\u00B1\u2213\u2229\u222A\u2216\u2227\u2228\u2295\u2297\u2299\u2218"
                    U"\u2217\u2219\u2294",
                    c);
}

bool is_alphabetic(char32_t c) {
    // Below U+00AA the only alphabetic characters are the ASCII letters, so the common case needs
    // no ICU lookup.
    if (c < 0xAA) return (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z');
    return u_isUAlphabetic(static_cast<UChar32>(c));
}

// An `r` word such as ln, exp or Var: two or more characters, all letters.
bool is_function_word(std::string_view text) {
    auto cps = code_points(text);
    return cps.size() >= 2 && std::all_of(cps.begin(), cps.end(), is_alphabetic);
}

bool is_prime(std::string_view text) { return text == "\u2032" || text == "\u2033" || text == "\u2034"; }

// These signs are drawn larger than other big operators and carry their limits at the side, even
// in display style.
bool is_integral(std::string_view text) {
    return text == "\u222B" || text == "\u222C" || text == "\u222D" || text == "\u222E" || text == "\u222F";
}

MathBox empty_box(float width) {
    MathBox b;
    b.width = width;
    return b;
}

} // namespace

// Fonts

ImFont* MathFonts::get(MathFamily family) const {
    switch (family) {
    case MathFamily::Prose: return prose;
    case MathFamily::Math: return math;
    case MathFamily::MathIt: return math_it;
    case MathFamily::MathBf: return math_bf;
    }
    return prose;
}

// The range table lists inclusive pairs and ends with a zero. It is static because the atlas keeps
// the pointer until it is built, which happens after this function returns.
MathFonts add_math_fonts(ImFontAtlas& atlas) {
    // Beyond Latin-1 the formulas use Greek, combining marks, primes and double bars, letterlike
    // symbols, arrows, mathematical operators, floor and ceiling, and angle brackets.
    static const ImWchar kRanges[] = {
        0x0020, 0x00FF, 0x0100, 0x017F, 0x0300, 0x036F, 0x0370, 0x03FF, 0x2000, 0x206F, 0x2070, 0x209F, 0x2100,
        0x214F, 0x2190, 0x21FF, 0x2200, 0x22FF, 0x2300, 0x231F, 0x27E8, 0x27EF, 0xFFFD, 0xFFFD, 0,
    };
    // Loads the first face as a new font and merges the others into it. A merged face only fills
    // in glyphs that are still absent, so the order of the list is the order of preference.
    auto family = [&](std::initializer_list<Face> faces, const char* name) {
        ImFont* font = nullptr;
        bool first = true;
        for (Face face : faces) {
            const EmbeddedFace& ef = embedded_face(face);
            ImFontConfig cfg;
            cfg.FontDataOwnedByAtlas = false; // the bytes live in the binary
            cfg.MergeMode = !first;
            cfg.OversampleH = 2;
            cfg.OversampleV = 1;
            std::snprintf(cfg.Name, sizeof cfg.Name, "%s", name);
            // The const_cast is there for ImGui's signature, which takes a mutable pointer. A
            // merging call returns the font it merged into, so font stands for the whole family at
            // the end.
            font = atlas.AddFontFromMemoryTTF(const_cast<char*>(ef.bytes.data()), static_cast<int>(ef.bytes.size()),
                                              kFormulaFontPixels, &cfg, kRanges);
            first = false;
        }
        return font;
    };
    MathFonts f;
    f.prose = family({Face::Sans}, "prose");
    f.math = family({Face::Serif, Face::Sans}, "math");
    f.math_it = family({Face::SerifItalic, Face::Serif, Face::Sans}, "math-it");
    f.math_bf = family({Face::SerifBold, Face::Serif, Face::Sans}, "math-bf");
    return f;
}

RunMetrics ImGuiMeasurer::measure(MathFamily family, std::string_view text, float size) const {
    const ImFont* font = fonts_.get(family);
    if (text.empty() || font == nullptr) return {};
    ImVec2 sz = font->CalcTextSizeA(size, FLT_MAX, 0.0f, text.data(), text.data() + text.size());
    // The ascent is stored for the size the font was baked at and is scaled to the requested one:
    // an ascent of 36 baked at 40 gives a baseline of 18 at size 20.
    return {sz.x, font->Ascent * (size / font->FontSize)};
}

HeadlessGui::HeadlessGui() {
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ctx_ = ImGui::CreateContext();
    // CreateContext makes the new context current only if there was none, so it is selected
    // explicitly. The caller's context is restored at the end of the constructor.
    ImGui::SetCurrentContext(ctx_);
    ImGuiIO& io = ImGui::GetIO();
    // Null names keep ImGui from reading or writing its settings and log files.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.DisplaySize = ImVec2(1280, 800);
    fonts_ = add_math_fonts(*io.Fonts);
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsAlpha8(&pixels, &w, &h); // builds the atlas
    measurer_ = ImGuiMeasurer(fonts_);
    ImGui::SetCurrentContext(previous);
}

HeadlessGui::~HeadlessGui() { ImGui::DestroyContext(ctx_); }

// Must be paired with end_frame, which restores the context remembered here.
void HeadlessGui::begin_frame() {
    previous_ = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(ctx_);
    // No real clock drives this context, so NewFrame gets a fixed time step.
    ImGui::GetIO().DeltaTime = 1.0f / 60.0f;
    ImGui::NewFrame();
}

void HeadlessGui::end_frame() {
    // Closes the frame; the draw data it produces is not used here.
    ImGui::Render();
    ImGui::SetCurrentContext(previous_);
}

// Validation

std::expected<MathExtent, std::string> typeset_check(const TextMeasurer& fonts, const Value& tree, float size) {
    // The structure is checked first because layout turns malformed nodes into empty boxes without
    // reporting them.
    if (auto ok = check_math_tree(tree); !ok) return std::unexpected(ok.error());
    MathContext ctx{fonts, IM_COL32_WHITE, IM_COL32_WHITE};
    MathBox box = layout_math(ctx, tree, MathStyle{size, size, true});
    // A width of zero or less fails as well, so a tree that holds nothing but an empty group is
    // reported.
    if (!std::isfinite(box.width) || !std::isfinite(box.ascent) || !std::isfinite(box.descent) || !(box.width > 0))
        return std::unexpected(fmt::format("empty or not finite: {} x {}+{}", float_text(box.width),
                                           float_text(box.ascent), float_text(box.descent)));
    return MathExtent{box.width, box.ascent, box.descent};
}

// Box model

float MathStyle::script_size() const {
    // At size and reference 20 a script gets 14.2, a script on it about 10.1, and deeper ones stop
    // at 10, half the reference, unless the smallest script size is higher. Taking the minimum
    // with size keeps that floor from enlarging text that is already smaller.
    return std::max({0.71f * size, 0.5f * reference, std::min(kSmallestScriptSize, size)});
}

// Moves the items of src into dst, shifted by (dx, dy). It leaves dst.width alone and does not
// carry over single_italic or accent_overhang, so a caller that needs them reads them from src
// first.
void place_box(MathBox& dst, MathBox&& src, float dx, float dy) {
    auto shift = [&](ImVec2 p) { return ImVec2(p.x + dx, p.y + dy); };
    for (MathItem& item : src.items) {
        std::visit(
            [&](auto& it) {
                using T = std::decay_t<decltype(it)>;
                if constexpr (std::is_same_v<T, MathText>)
                    it.pos = shift(it.pos);
                else if constexpr (std::is_same_v<T, MathRule>) {
                    it.min = shift(it.min);
                    it.max = shift(it.max);
                } else if constexpr (std::is_same_v<T, MathPolyline>) {
                    for (ImVec2& p : it.points) p = shift(p);
                } else
                    it.centre = shift(it.centre);
            },
            item);
        dst.items.push_back(std::move(item));
    }
    // A NaN candidate fails the comparison and leaves the current value.
    float ascent = src.ascent - dy;
    // Moving down by dy takes height from above and adds it below. A box with ascent 10 and
    // descent 3 placed at dy = -6 reaches 16 up and -3 down, which leaves a dst descent of 0
    // unchanged.
    float descent = src.descent + dy;
    if (ascent > dst.ascent) dst.ascent = ascent;
    if (descent > dst.descent) dst.descent = descent;
    src.items.clear();
}

// Text is drawn from its top left corner, so the run is placed one baseline height above y = 0.
// The extents come from the characters and not from the font's line height, which lets scripts and
// fraction rules sit close to low letters.
MathBox layout_text_run(const TextMeasurer& fonts, std::string_view text, MathFamily family, float size, ImU32 colour) {
    RunMetrics m = fonts.measure(family, text, size);
    // A negative baseline stands for an unknown one and is replaced by 0.93 of the size.
    float baseline = m.baseline >= 0 ? m.baseline : 0.93f * size;
    MathBox box;
    box.items.push_back(MathText{std::string(text), family, size, colour, ImVec2(0, -baseline)});
    box.width = m.width;
    bool tall = false, deep = false;
    for (char32_t c : code_points(text)) {
        tall = tall || is_tall(c);
        deep = deep || descends(c);
    }
    // At size 20 "x" gets ascent 10.8 and descent 0.4, "p" gets 10.8 and 4.4, and "2" gets 14.8
    // and 0.4.
    box.ascent = (tall ? 0.74f : 0.54f) * size;
    box.descent = (deep ? 0.22f : 0.02f) * size;
    return box;
}

// Anything that is not a node, and any unknown tag, gives a default box, so a bad part of a tree
// does not stop the rest from being laid out.
MathBox layout_math(const MathContext& ctx, const Value& node, MathStyle style) {
    if (!is_node(node)) return {};
    const Array& a = node.as_array();
    std::string_view tag = a[0].as_string();
    const float s = style.size;
    // The one tag of two characters has to be handled before the length test. A missing script
    // arrives here as a null value, not a null pointer, and is laid out as an empty box.
    if (tag == "^_") return layout_scripts(ctx, arg(a, 1), &arg(a, 2), &arg(a, 3), style);
    if (tag.size() != 1) return {};
    switch (tag[0]) {
    case 'i': {
        MathBox b = layout_text_run(ctx.fonts, text_arg(a, 1), MathFamily::MathIt, s, ctx.math_colour);
        // Scripts, primes and accents read this flag to allow for the slant of a lone italic
        // letter.
        b.single_italic = code_points(text_arg(a, 1)).size() == 1;
        return b;
    }
    case 'k': return layout_text_run(ctx.fonts, text_arg(a, 1), MathFamily::MathBf, s, ctx.math_colour);
    // These four share one font and differ only in the spacing that layout_row gives them.
    case 'n':
    case 'o':
    case 'p':
    case 'r': return layout_text_run(ctx.fonts, text_arg(a, 1), MathFamily::Math, s, ctx.math_colour);
    case 't': return layout_text_run(ctx.fonts, text_arg(a, 1), MathFamily::Prose, 0.94f * s, ctx.prose_colour);
    case 's': {
        // The width is given in em: 1.0 at size 20 is 20 points. A value that is not a number
        // gives no space.
        const Value& em = arg(a, 1);
        return empty_box(em.is_number() ? static_cast<float>(em.as_double()) * s : 0.0f);
    }
    case 'g': {
        static const Array empty;
        const Value& row = arg(a, 1);
        return layout_row(ctx, row.is_array() ? row.as_array() : empty, style);
    }
    case 'f': {
        const Value& flag = arg(a, 3);
        // The rule is dropped only for a numeric third argument of zero in integer form. An absent
        // flag keeps it.
        bool no_rule = flag.is_number() && flag.is_integer_text() && flag.as_double() == 0;
        return layout_fraction(ctx, arg(a, 1), arg(a, 2), !no_rule, style);
    }
    case 'q': return layout_root(ctx, arg(a, 1), a.size() > 2 ? &a[2] : nullptr, style);
    case 'a': return layout_accent(ctx, text_arg(a, 1), arg(a, 2), style);
    case 'd':
        return layout_delimited(ctx.fonts, ctx.math_colour, text_arg(a, 1), text_arg(a, 2), s,
                                layout_math(ctx, arg(a, 3), style));
    case 'L': return layout_big_operator(ctx, text_arg(a, 1), opt_arg(a, 2), opt_arg(a, 3), style);
    case '_': return layout_scripts(ctx, arg(a, 1), &arg(a, 2), nullptr, style);
    case '^': return layout_scripts(ctx, arg(a, 1), nullptr, &arg(a, 2), style);
    case 'm': {
        const Value& align = arg(a, 4);
        return layout_matrix(ctx, arg(a, 1), text_arg(a, 2), text_arg(a, 3), s, style.reference,
                             align.is_string() ? std::string_view(align.as_string()) : "c");
    }
    default: return {};
    }
}

// Sets the nodes side by side on one baseline. The spacing depends on the class of the node before
// and, for function words, on the tag of the node after.
MathBox layout_row(const MathContext& ctx, const Array& nodes, MathStyle style) {
    const float s = style.size;
    // False in script sizes outside display style, where the space around operators shrinks to 0.6
    // of its value.
    const bool full = s >= 0.99f * style.reference || style.display;
    // The class of the previous node: its tag, "open" or "close" for brackets, empty for none.
    std::string_view prev;
    auto in = [](std::string_view cls, std::initializer_list<std::string_view> set) {
        return std::find(set.begin(), set.end(), cls) != set.end();
    };
    // Tags after which a function word is spaced off, and before which it is spaced.
    const std::initializer_list<std::string_view> spaced = {"^_", "^", "_", "a", "d", "f", "g", "i", "k", "n", "q"};

    MathBox box;
    float pen = 0;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const Value& node = nodes[i];
        if (!is_node(node)) continue;
        const Array& a = node.as_array();
        std::string_view tag = tag_of(node);
        if (tag == "o") {
            std::string_view text = text_arg(a, 1);
            bool unary = in(prev, {"", "open", "o", "p", "s"});
            auto cps = code_points(text);
            // At size 20 a binary plus has 4.4 points on either side and "=" has 5.6. In a script
            // of size 14.2 under reference 20 the plus gets about 1.9.
            float space = cps.size() == 1 && is_binary_operator(cps[0]) ? (unary ? 0.0f : 0.22f * s) : 0.28f * s;
            if (!full) space *= 0.6f;
            pen += space;
            MathBox run = layout_text_run(ctx.fonts, text, MathFamily::Math, s, ctx.math_colour);
            float w = run.width;
            place_box(box, std::move(run), pen, 0);
            pen += w;
            pen += space;
            prev = "o";
            continue;
        }
        bool word = tag == "r" && is_function_word(text_arg(a, 1));
        // In "2 ln x" the word is spaced from the 2 here and from the x below. An opening bracket
        // after the word is an "r" node, which is not in that set, so "ln(" stays tight.
        if (word && in(prev, {"close", "^_", "^", "_", "a", "d", "f", "g", "i", "k", "n", "q"})) pen += 0.2f * s;
        MathBox part = layout_math(ctx, node, style);
        float w = part.width;
        place_box(box, std::move(part), pen, 0);
        pen += w;
        if (tag == "p") pen += 0.17f * s;
        if (word && i + 1 < nodes.size() && is_node(nodes[i + 1]) && in(tag_of(nodes[i + 1]), spaced)) pen += 0.2f * s;
        // The view points into the node's own string, which outlives the loop because the tree
        // does.
        prev = tag;
        if (tag == "r") {
            std::string_view text = text_arg(a, 1);
            // Brackets get classes of their own, so that a minus after "(" reads as unary and a
            // function word after ")" is spaced off.
            if (text == "(" || text == "[" || text == "{") prev = "open";
            if (text == ")" || text == "]" || text == "}") prev = "close";
        }
    }
    box.width = pen;
    return box;
}

// Centres both parts over a common width and places them around the axis, 0.3 of the size above
// the baseline.
MathBox layout_fraction(const MathContext& ctx, const Value& numerator, const Value& denominator, bool rule,
                        MathStyle style) {
    const float s = style.size;
    // In display style the parts keep the full size but lose the display flag, so a fraction
    // nested inside this one shrinks to script size.
    MathStyle parts{style.display ? s : style.script_size(), style.reference, false};
    MathBox n = layout_math(ctx, numerator, parts);
    MathBox d = layout_math(ctx, denominator, parts);
    const float W = std::max(n.width, d.width) + 0.24f * s;
    const float axis = 0.3f * s;
    const float t = std::max(0.055f * s, 1.0f);
    const float h = t / 2;
    const float gap = style.display ? 0.16f * s : 0.1f * s;
    MathBox box;
    // In display style at size 20 the axis is 6, half the rule 0.55 and the gap 3.2. A digit with
    // descent 0.4 above the rule gets its baseline at -10.15, and a digit with ascent 14.8 below
    // it gets 12.55.
    float nx = (W - n.width) / 2, ny = -(axis + h + gap + n.descent);
    float dx = (W - d.width) / 2, dy = gap + h - axis + d.ascent;
    place_box(box, std::move(n), nx, ny);
    place_box(box, std::move(d), dx, dy);
    // The rule sits on the axis and does not count in the extents.
    if (rule) box.items.push_back(MathRule{ImVec2(0.06f * s, -axis - h), ImVec2(W - 0.06f * s, -axis + h)});
    box.width = W;
    return box;
}

// Draws the sign as one polyline: a short hook, down to D, up to -A, then along the top of the
// radicand. A and D add a little clearance to the radicand's own extents.
MathBox layout_root(const MathContext& ctx, const Value& radicand, const Value* index, MathStyle style) {
    const float s = style.size, r = style.reference;
    MathBox rad = layout_math(ctx, radicand, style);
    const float A = rad.ascent + 0.16f * s;
    const float D = rad.descent + 0.04f * s;
    const float w = 0.62f * s;
    const float t = std::max(0.06f * s, 1.0f);
    MathBox box;
    float x0 = 0;
    if (index != nullptr) {
        // The script size applied twice.
        const float size = MathStyle{style.script_size(), r, false}.script_size();
        MathBox ix = layout_math(ctx, *index, MathStyle{size, r, false});
        float iw = ix.width;
        // Raises the index so that its lowest point stays 0.1 of the size plus 0.15 A above the
        // baseline, over the sign's hook.
        float y = -(0.1f * s + 0.15f * A + ix.descent);
        place_box(box, std::move(ix), 0, y);
        // The index may overlap the first 35% of the sign; only what is wider pushes the sign
        // right. At size 20 the sign is 12.4 wide, so an index of width 10 moves it by 5.66 and
        // one of width 4 by nothing.
        x0 = std::max(iw - 0.35f * w, 0.0f);
    }
    const float rw = rad.width;
    box.items.push_back(
        MathPolyline{{ImVec2(x0, -0.3f * A), ImVec2(x0 + 0.18f * w, -0.4f * A), ImVec2(x0 + 0.48f * w, D),
                      ImVec2(x0 + w, -A), ImVec2(x0 + w + rw + 0.1f * s, -A)},
                     t});
    place_box(box, std::move(rad), x0 + w + 0.05f * s, 0);
    // Items pushed directly do not change the extents, so the height of the sign and its stroke is
    // added by hand.
    box.ascent = std::max(box.ascent, A + t);
    box.descent = std::max(box.descent, D);
    box.width = x0 + w + rw + 0.16f * s;
    return box;
}

// Places an optional subscript and superscript after the base. Either pointer may be null, which
// means that the script is absent.
MathBox layout_scripts(const MathContext& ctx, const Value& base, const Value* sub, const Value* sup, MathStyle style) {
    // Scripts on a big operator are its limits, in place of any it carries itself.
    if (is_node(base) && tag_of(base) == "L")
        return layout_big_operator(ctx, text_arg(base.as_array(), 1), sub, sup, style);

    const float s = style.size;
    MathBox b = layout_math(ctx, base, style);

    // A leading prime joins the base, closer to it than a superscript would sit; what follows the
    // prime in a row stays the superscript of the primed base.
    Value rest;
    // Declared out here because sup may come to point at it and is still read when the scripts are
    // laid out further down.
    if (sup != nullptr && is_node(*sup)) {
        const Array& sa = sup->as_array();
        const Value* prime = nullptr;
        const Array* row = nullptr;
        if (tag_of(*sup) == "r" && is_prime(text_arg(sa, 1))) {
            prime = sup;
        } else if (tag_of(*sup) == "g" && arg(sa, 1).is_array()) {
            const Array& nodes = sa[1].as_array();
            if (!nodes.empty() && is_node(nodes[0]) && tag_of(nodes[0]) == "r" &&
                is_prime(text_arg(nodes[0].as_array(), 1))) {
                // The first node of a group can be the prime. In a superscript of a prime followed
                // by 2, the prime joins the base and the 2 remains as the superscript.
                prime = &nodes[0];
                row = &nodes;
            }
        }
        if (prime != nullptr) {
            MathBox p = layout_text_run(ctx.fonts, text_arg(prime->as_array(), 1), MathFamily::Math, 0.92f * s,
                                        ctx.math_colour);
            // After an italic letter the prime starts further right, clear of the slanted top.
            float x = b.width + (b.single_italic ? 0.17f * s : 0.04f * s);
            float pw = p.width;
            place_box(b, std::move(p), x, -0.06f * s);
            // The base has grown by the prime, so an accent's overhang shrinks by the same amount.
            // An overhang of 3 is used up entirely when the width grows by 4.
            b.accent_overhang = std::max(b.accent_overhang - (x + pw - b.width), 0.0f);
            b.width = x + pw;
            b.single_italic = false;
            sup = nullptr;
            if (row != nullptr && row->size() > 1) {
                rest = Value(Array{Value("g"), Value(Array(row->begin() + 1, row->end()))});
                sup = &rest;
            }
            // A lone prime needs no script layout, and the widened base is already the result.
            if (sup == nullptr && sub == nullptr) return b;
        }
    }

    MathStyle script{style.script_size(), style.reference, false};
    std::optional<MathBox> p, q;
    if (sup != nullptr) p = layout_math(ctx, *sup, script);
    if (sub != nullptr) q = layout_math(ctx, *sub, script);
    float up = 0, down = 0;
    // The raise is the largest of a minimum, a height that follows a tall base, and what keeps the
    // superscript's bottom 0.25 of the size above the baseline.
    if (p) up = std::max({0.42f * s, b.ascent - 0.3f * s, p->descent + 0.25f * s});
    // The drop likewise has a minimum, follows a deep base, and keeps the subscript's top no more
    // than 0.55 of the size above the baseline.
    if (q) down = std::max({0.18f * s, b.descent + 0.06f * s, q->ascent - 0.55f * s});
    if (p && q) {
        down = std::max(down, 0.25f * s);
        // With size 20, base "x" and a digit of size 14.2 in both places, up is 8.4 and down is 5.
        // The gap between the scripts is then about 2.6, above the required 2.4; a smaller gap
        // would push only the subscript down.
        float clearance = (down - q->ascent) - (p->descent - up);
        if (clearance < 0.12f * s) down += 0.12f * s - clearance;
    }
    // An italic letter leans into its superscript: start that one a little further right. An
    // accent that reaches past its letter (the slanted hat of f) would run into the superscript,
    // which starts clear of it.
    float k = b.single_italic ? 0.06f * s : 0.02f * s;
    if (b.accent_overhang > 0) k = std::max(k, b.accent_overhang + 0.04f * s);
    const float bw = b.width;
    MathBox box;
    place_box(box, std::move(b), 0, 0);
    float extra = 0;
    if (p) {
        // Both scripts start beside the base, so the wider of the two, offset included, sets the
        // width.
        extra = std::max(extra, k + p->width);
        place_box(box, std::move(*p), bw + k, -up);
    }
    if (q) {
        extra = std::max(extra, 0.02f * s + q->width);
        place_box(box, std::move(*q), bw + 0.02f * s, down);
    }
    box.width = bw + extra + 0.04f * s;
    return box;
}

// Lays out a sum, an integral or a word such as "lim" with its limits. The limits are centred
// above and below, or set at the side like scripts, according to the operator and the style.
MathBox layout_big_operator(const MathContext& ctx, std::string_view op, const Value* lower, const Value* upper,
                            MathStyle style) {
    const float s = style.size;
    MathStyle limits{style.script_size(), style.reference, false};
    std::optional<MathBox> lo, up;
    if (lower != nullptr) lo = layout_math(ctx, *lower, limits);
    if (upper != nullptr) up = layout_math(ctx, *upper, limits);

    MathBox opb;
    bool integral = false;
    bool below = true; // limits above and below, else at the side
    // An operator of two or more characters is set as upright text at normal size and keeps its
    // limits above and below even outside display style.
    if (code_points(op).size() >= 2) {
        opb = layout_text_run(ctx.fonts, op, MathFamily::Math, s, ctx.math_colour);
    } else {
        integral = is_integral(op);
        const float k = integral ? (style.display ? 1.75f : 1.25f) : (style.display ? 1.45f : 1.1f);
        MathBox run = layout_text_run(ctx.fonts, op, MathFamily::Math, k * s, ctx.math_colour);
        // Nominal extents of the sign, whatever the run measures, centred on the axis.
        const float A = (integral ? 0.93f : 0.77f) * k * s;
        const float E = (integral ? 0.26f : 0.25f) * k * s;
        // For a sum in display style at size 20, A is 22.33 and E is 7.25, so the sign moves down
        // by 1.54. It then reaches 20.79 up and 8.79 down, and its middle lies 6 above the
        // baseline, on the axis.
        const float v = (A - E) / 2 - 0.3f * s;
        const float rw = run.width;
        place_box(opb, std::move(run), 0, v);
        opb.width = rw;
        // Replaces the extents that place_box merged from the text run with the nominal ones.
        opb.ascent = A - v;
        opb.descent = E + v;
        below = !integral && style.display;
    }

    const float ow = opb.width, oa = opb.ascent, od = opb.descent;
    MathBox box;
    if (below) {
        // The widest of operator and limits sets the column in which all of them are centred.
        const float W = std::max({ow, lo ? lo->width : 0.0f, up ? up->width : 0.0f});
        place_box(box, std::move(opb), (W - ow) / 2, 0);
        if (up) {
            // The upper limit's lowest point stays 0.12 of the size above the sign. The lower
            // limit keeps the same distance from the sign's bottom.
            float x = (W - up->width) / 2, y = -(oa + 0.12f * s + up->descent);
            place_box(box, std::move(*up), x, y);
        }
        if (lo) {
            float x = (W - lo->width) / 2, y = 0.12f * s + od + lo->ascent;
            place_box(box, std::move(*lo), x, y);
        }
        box.width = W + 0.1f * s;
        return box;
    }
    const float side = std::max({0.0f, up ? up->width : 0.0f, lo ? lo->width : 0.0f});
    place_box(box, std::move(opb), 0, 0);
    if (up) {
        float y = -(oa - 0.35f * s + std::min(up->descent, 0.1f * s));
        place_box(box, std::move(*up), ow + (integral ? 0.0f : 0.04f * s), y);
    }
    if (lo) {
        // The lower limit of an integral tucks under the slanted sign.
        float y = od - 0.1f * s + 0.5f * lo->ascent;
        place_box(box, std::move(*lo), ow - (integral ? 0.18f * s : 0.0f), y);
    }
    box.width = ow + side + 0.12f * s;
    return box;
}

// Draws the accent over the body's box and returns that same box, made taller.
MathBox layout_accent(const MathContext& ctx, std::string_view name, const Value& body, MathStyle style) {
    const float s = style.size;
    MathBox b = layout_math(ctx, body, style);
    // Half the accent's width follows the body within limits. At size 20 a body 10 wide gives 4.5,
    // a very narrow one 3.6, and a very wide one at most 40.
    const float hw = std::min(std::max(0.45f * b.width, 0.18f * s), 2.0f * s);
    const float top = b.ascent + 0.1f * s;
    const float t = std::max(0.05f * s, 1.0f);
    // Over an italic letter the accent follows the slant.
    const float cx = 0.5f * b.width + (b.single_italic ? 0.08f * s : 0.0f);
    auto& items = b.items;
    if (name == "hat") {
        items.push_back(MathPolyline{{ImVec2(cx - hw, -top), ImVec2(cx, -top - 0.16f * s), ImVec2(cx + hw, -top)}, t});
    } else if (name == "bar") {
        items.push_back(MathRule{ImVec2(cx - hw, -top - t), ImVec2(cx + hw, -top)});
    } else if (name == "vec") {
        const float y = -top - 0.08f * s;
        items.push_back(MathPolyline{{ImVec2(cx - hw, y), ImVec2(cx + hw, y)}, t});
        items.push_back(MathPolyline{{ImVec2(cx + hw - 0.12f * s, y - 0.08f * s), ImVec2(cx + hw, y),
                                      ImVec2(cx + hw - 0.12f * s, y + 0.08f * s)},
                                     t});
    } else if (name == "dot") {
        items.push_back(MathDot{ImVec2(cx, -top - 0.06f * s), 0.055f * s});
    } else if (name == "ddot") {
        items.push_back(MathDot{ImVec2(cx - 0.12f * s, -top - 0.06f * s), 0.055f * s});
        items.push_back(MathDot{ImVec2(cx + 0.12f * s, -top - 0.06f * s), 0.055f * s});
    } else if (name == "ring") {
        items.push_back(MathRing{ImVec2(cx, -top - 0.09f * s), 0.08f * s, 0.8f * t});
    } else {
        // A tilde: one full sine period that rises first.
        MathPolyline tilde{{}, t};
        // Thirteen points trace the period. The sine is subtracted because y grows downwards,
        // which makes the curve rise first.
        for (int k = 0; k <= 12; ++k) {
            float x = cx - hw + 2 * hw * static_cast<float>(k) / 12;
            float y = -top - 0.08f * s - 0.06f * s * std::sin(2 * kPi * static_cast<float>(k) / 12);
            tilde.points.emplace_back(x, y);
        }
        items.push_back(std::move(tilde));
    }
    // The accent's right end, stroke included: the hat, bar, arrow and tilde reach cx + hw, the
    // dots and the ring less far.
    float right = cx + hw + t / 2;
    if (name == "dot" || name == "ring") right = cx + 0.09f * s;
    if (name == "ddot") right = cx + 0.12f * s + 0.055f * s;
    // How far the accent reaches past the letter; layout_scripts moves a superscript clear of it.
    b.accent_overhang = std::max(right - b.width, 0.0f);
    // The same allowance for each kind of accent, added by hand because pushing items leaves the
    // extents unchanged.
    b.ascent = b.ascent + 0.32f * s;
    b.single_italic = false;
    return b;
}

// Puts the body between two delimiters, set as ordinary text around a low body and drawn as
// stretched strokes around a tall one.
MathBox layout_delimited(const TextMeasurer& fonts, ImU32 colour, std::string_view left, std::string_view right,
                         float size, MathBox body) {
    const float s = size;
    // At size 20 the switch comes above a total height of 23. A digit, 15.2 high, keeps text
    // brackets, while a display fraction of digits gets stretched ones.
    const bool stretched = body.ascent + body.descent > 1.15f * s;
    const float fa = 0.08f * s + std::max(0.74f * s, body.ascent);
    const float fd = 0.08f * s + std::max(0.22f * s, body.descent);
    auto delimiter = [&](std::string_view text) {
        // An empty delimiter leaves a sliver of space, so one side may be left open.
        if (text.empty()) return empty_box(0.05f * s);
        if (stretched) return layout_fence(fonts, colour, text, fa, fd, s);
        return layout_text_run(fonts, text, MathFamily::Math, s, colour);
    };
    const float gap = stretched ? 0.1f * s : 0.04f * s;
    MathBox l = delimiter(left), r = delimiter(right);
    MathBox box;
    float pen = 0;
    // body was taken by value, so its items can be moved into the result like those of the two
    // delimiters.
    for (MathBox* part : {&l, &body, &r}) {
        float w = part->width;
        place_box(box, std::move(*part), pen, 0);
        pen += w;
        if (part != &r) pen += gap;
    }
    box.width = pen;
    return box;
}

// Draws one delimiter from -ascent to descent in a column 0.45 of the size wide. Text that is not
// a single known sign falls back to an ordinary run, which does not stretch.
MathBox layout_fence(const TextMeasurer& fonts, ImU32 colour, std::string_view delimiter, float ascent, float descent,
                     float size) {
    const float a = ascent, d = descent, s = size;
    const float w = 0.45f * s;
    const float t = std::max(0.075f * s, 1.3f);
    // The middle of the fence, not the baseline: an ascent of 20 and a descent of 10 give -5.
    const float ym = (d - a) / 2;
    auto cps = code_points(delimiter);
    if (cps.size() != 1) return layout_text_run(fonts, delimiter, MathFamily::Math, s, colour);

    MathBox box;
    box.width = w;
    box.ascent = a;
    box.descent = d;
    // The x values are fractions of the fence's width, while the y values are already in points.
    auto stroke = [&](std::initializer_list<std::pair<float, float>> pts) {
        MathPolyline line{{}, t};
        for (auto [fx, y] : pts) line.points.emplace_back(fx * w, y);
        box.items.push_back(std::move(line));
    };
    auto paren = [&](bool left) {
        MathPolyline line{{}, t};
        for (int i = 0; i <= 16; ++i) {
            // Half a sine wave: no bulge at the two ends and 0.45 of the width in the middle. The
            // left bracket's x thus runs from 0.7 to 0.25 of the width and back.
            float bulge = 0.45f * w * std::sin(kPi * static_cast<float>(i) / 16);
            float x = left ? 0.7f * w - bulge : 0.3f * w + bulge;
            line.points.emplace_back(x, -a + (static_cast<float>(i) / 16) * (a + d));
        }
        box.items.push_back(std::move(line));
    };
    auto brace = [&](bool left) {
        auto S = [](float v) { return v * v * (3 - 2 * v); };
        MathPolyline line{{}, t};
        for (int i = 0; i <= 48; ++i) {
            float y = -a + (static_cast<float>(i) / 48) * (a + d);
            // The distance from the middle, 0 there and 1 at the ends. The minimum stops rounding
            // from taking it past 1.
            float u = std::min(std::abs(y - ym) / ((a + d) / 2), 1.0f);
            float f = 0.45f;
            if (u > 0.82f)
                f = 0.45f + 0.37f * S((u - 0.82f) / 0.18f); // the ends curl outwards
            else if (u < 0.18f)
                f = 0.45f - 0.37f * S((0.18f - u) / 0.18f); // the beak in the middle
            // The left brace runs at 0.45 of the width, curls out to 0.82 at its ends and comes in
            // to 0.08 at the beak. The right brace mirrors these values.
            line.points.emplace_back((left ? f : 1 - f) * w, y);
        }
        box.items.push_back(std::move(line));
    };
    switch (cps[0]) {
    case U'(': paren(true); break;
    case U')': paren(false); break;
    case U'[': stroke({{0.8f, -a}, {0.35f, -a}, {0.35f, d}, {0.8f, d}}); break;
    case U']': stroke({{0.2f, -a}, {0.65f, -a}, {0.65f, d}, {0.2f, d}}); break;
    case U'\u230A': stroke({{0.35f, -a}, {0.35f, d}, {0.8f, d}}); break;
    case U'\u2308': stroke({{0.8f, -a}, {0.35f, -a}, {0.35f, d}}); break;
    case U'\u230B': stroke({{0.65f, -a}, {0.65f, d}, {0.2f, d}}); break;
    case U'\u2309': stroke({{0.2f, -a}, {0.65f, -a}, {0.65f, d}}); break;
    case U'|': stroke({{0.5f, -a}, {0.5f, d}}); break;
    case U'\u2016':
        stroke({{0.35f, -a}, {0.35f, d}});
        stroke({{0.65f, -a}, {0.65f, d}});
        break;
    case U'\u27E8': stroke({{0.8f, -a}, {0.25f, ym}, {0.8f, d}}); break;
    case U'\u27E9': stroke({{0.2f, -a}, {0.75f, ym}, {0.2f, d}}); break;
    case U'{': brace(true); break;
    case U'}': brace(false); break;
    default: return layout_text_run(fonts, delimiter, MathFamily::Math, s, colour);
    }
    return box;
}

// Measures the cells first, because row heights and column widths need the largest cell of each,
// and places them in a second pass.
MathBox layout_matrix(const MathContext& ctx, const Value& rows, std::string_view left, std::string_view right,
                      float size, float reference, std::string_view alignment) {
    const float s = size;
    const MathStyle cell_style{s, reference, false};
    std::vector<std::vector<MathBox>> cells;
    if (rows.is_array()) {
        for (const Value& row : rows.as_array()) {
            // Added even when the row turns out not to be an array, so that such a row still takes
            // up its minimum height.
            cells.emplace_back();
            if (!row.is_array()) continue; // a row without cells
            for (const Value& cell : row.as_array()) cells.back().push_back(layout_math(ctx, cell, cell_style));
        }
    }
    // Rows may differ in length. The longest sets the columns, and shorter rows leave their last
    // columns blank.
    std::size_t columns = 0;
    for (const auto& row : cells) columns = std::max(columns, row.size());
    std::vector<float> asc(cells.size()), desc(cells.size()), colw(columns, 0.0f), gap(columns, 0.0f);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        asc[i] = 0.7f * s;
        desc[i] = 0.2f * s;
        for (std::size_t j = 0; j < cells[i].size(); ++j) {
            asc[i] = std::max(asc[i], cells[i][j].ascent);
            desc[i] = std::max(desc[i], cells[i][j].descent);
            colw[j] = std::max(colw[j], cells[i][j].width);
        }
    }
    const float row_gap = 0.28f * s;
    float H = 0;
    for (std::size_t i = 0; i < cells.size(); ++i) H += asc[i] + desc[i];
    if (!cells.empty()) H += static_cast<float>(cells.size() - 1) * row_gap;
    // Stops before the last column, whose gap stays 0, so the summed width has no trailing space.
    for (std::size_t j = 0; j + 1 < columns; ++j) {
        if (alignment == "l")
            gap[j] = 1.0f * s;
        else if (alignment == "rl")
            gap[j] = j % 2 == 0 ? 1.0f * s : 0.0f;
        else
            gap[j] = 0.8f * s;
    }

    // The grid is centred on the axis.
    const float top = -(H / 2 + 0.3f * s);
    MathBox grid;
    grid.ascent = H / 2 + 0.3f * s;
    grid.descent = std::max(0.0f, H / 2 - 0.3f * s);
    float above = 0;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        // Two rows of digits at size 20 are each 14.8 up and 4 down, with 5.6 between them, so H
        // is 43.2. top is -27.6, and the two baselines fall at -12.8 and 11.6.
        const float y = top + above + asc[i];
        float x = 0;
        for (std::size_t j = 0; j < cells[i].size(); ++j) {
            MathBox& cell = cells[i][j];
            float offset = (colw[j] - cell.width) / 2;
            if (alignment == "l")
                offset = 0;
            else if (alignment == "rl")
                offset = j % 2 == 0 ? colw[j] - cell.width : 0.0f;
            place_box(grid, std::move(cell), x + offset, y);
            x += colw[j] + gap[j];
        }
        above += asc[i] + desc[i] + row_gap;
    }
    for (std::size_t j = 0; j < columns; ++j) grid.width += colw[j] + gap[j];
    // Without delimiters the grid is returned as it is, without the side padding added below.
    if (left.empty() && right.empty()) return grid;

    // Matrix delimiters are always drawn, whatever the height.
    const float fa = grid.ascent + 0.06f * s, fd = grid.descent + 0.06f * s;
    MathBox box;
    float pen = 0;
    // Either side may be missing, so a grid can have a fence on the left alone.
    if (!left.empty()) {
        MathBox f = layout_fence(ctx.fonts, ctx.math_colour, left, fa, fd, s);
        float w = f.width;
        place_box(box, std::move(f), pen, 0);
        pen += w;
    }
    pen += 0.18f * s;
    const float gw = grid.width;
    place_box(box, std::move(grid), pen, 0);
    pen += gw + 0.18f * s;
    if (!right.empty()) {
        MathBox f = layout_fence(ctx.fonts, ctx.math_colour, right, fa, fd, s);
        float w = f.width;
        place_box(box, std::move(f), pen, 0);
        pen += w;
    }
    box.width = pen;
    return box;
}

// Widgets

std::vector<MathBox> layout_formula_lines(const TextMeasurer& fonts, const Value& tree, float avail, ImU32 colour) {
    const MathContext ctx{fonts, colour, colour};
    const MathStyle full{kFormulaSize, kFormulaSize, true};
    std::vector<MathBox> out;
    MathBox whole = layout_math(ctx, tree, full);
    if (whole.width <= avail) {
        out.push_back(std::move(whole));
        return out;
    }

    // Cut a row at its wide spaces; a wide space that would open a part stays in it.
    std::vector<Value> segments;
    if (is_node(tree) && tag_of(tree) == "g" && arg(tree.as_array(), 1).is_array()) {
        Array current;
        for (const Value& node : tree.as_array()[1].as_array()) {
            bool wide = is_node(node) && tag_of(node) == "s" && arg(node.as_array(), 1).is_number() &&
                        node.as_array()[1].as_double() >= 0.99;
            // The space at a cut is dropped. Only the top-level row is searched, so wide spaces
            // inside nested nodes stay where they are.
            if (wide && !current.empty()) {
                segments.push_back(Value(Array{Value("g"), Value(std::move(current))}));
                current.clear();
                continue;
            }
            current.push_back(node);
        }
        if (!current.empty()) segments.push_back(Value(Array{Value("g"), Value(std::move(current))}));
    } else {
        segments.push_back(tree);
    }

    // Pack the parts greedily; parts sharing a line are 1 em apart.
    std::vector<Array> lines;
    Array line;
    float c = 0;
    for (Value& seg : segments) {
        const float w = layout_math(ctx, seg, full).width;
        // The test includes the 1 em space that would join the parts. With an em of 20 and 300
        // available, parts of 180 and 100 just share a line, and a third of 90 starts the next.
        if (!line.empty() && avail < kFormulaSize + c + w) {
            lines.push_back(std::move(line));
            // A moved-from array has an unspecified content, so it is cleared before being filled
            // again.
            line.clear();
            c = 0;
        }
        if (!line.empty()) {
            line.push_back(Value(Array{Value("s"), Value::number("1.0")}));
            c += kFormulaSize;
        }
        line.push_back(std::move(seg));
        c += w;
    }
    if (!line.empty()) lines.push_back(std::move(line));

    for (Array& nodes : lines) {
        Value g(Array{Value("g"), Value(std::move(nodes))});
        MathBox box = layout_math(ctx, g, full);
        if (box.width > avail) {
            // The shrinking stops at 70%. A line of 400 in 300 is set at 0.75 of the size, while
            // one of 600 is set at 0.7 and stays too wide, so math_widget clips it.
            const float size = kFormulaSize * std::max(avail / box.width, 0.7f);
            box = layout_math(ctx, g, MathStyle{size, size, true});
        }
        out.push_back(std::move(box));
    }
    return out;
}

// A condition stays on one line, in the non-display style, and is shrunk to no less than 75% of
// its size.
MathBox layout_condition(const TextMeasurer& fonts, const Value& tree, float avail, ImU32 colour) {
    const MathContext ctx{fonts, colour, colour};
    MathBox box = layout_math(ctx, tree, MathStyle{kConditionSize, kConditionSize, false});
    if (box.width > avail) {
        const float size = std::max(kConditionSize * avail / box.width, 0.75f * kConditionSize);
        box = layout_math(ctx, tree, MathStyle{size, size, false});
    }
    return box;
}

// Wraps styled text runs in three steps: split the runs into fragments, pack whole words into
// lines, then set heights and vertical positions line by line.
EqLayout layout_eq(const TextMeasurer& fonts, std::span<const EqRun> runs, float wrap_width) {
    constexpr float kNormal = 20.0f, kScript = 13.2f;
    // A fragment is a piece of one run; a line may break only after a fragment that ends in spaces.
    struct Fragment {
        std::string text;
        unsigned style;
        float size, width, trailing; // trailing: the width of its final spaces
        bool breaks;
    };
    std::vector<Fragment> frags;
    for (const EqRun& run : runs) {
        const bool script = run.style == 1 || run.style == 2;
        const float size = script ? kScript : kNormal;
        std::string_view rest = run.text;
        while (!rest.empty()) {
            std::size_t word_end = rest.find(' ');
            // A piece is a word with the spaces after it. A run that begins with spaces gives a
            // first piece with an empty word, which still allows a break.
            std::size_t end = word_end == std::string_view::npos ? rest.size() : rest.find_first_not_of(' ', word_end);
            if (end == std::string_view::npos) end = rest.size();
            std::string_view piece = rest.substr(0, end);
            std::string_view word = word_end == std::string_view::npos ? piece : rest.substr(0, word_end);
            float width = fonts.measure(MathFamily::Prose, piece, size).width;
            float word_width = fonts.measure(MathFamily::Prose, word, size).width;
            frags.push_back(
                {std::string(piece), run.style, size, width, width - word_width, word_end != std::string_view::npos});
            rest.remove_prefix(end);
        }
    }

    EqLayout out;
    struct Placed {
        std::size_t frag;
        float x;
    };
    std::vector<std::vector<Placed>> lines(1);
    float x = 0;
    for (std::size_t i = 0; i < frags.size();) {
        // The word: fragments up to and including the next one that allows a break.
        std::size_t j = i;
        float w = 0;
        // A word can span several runs, such as a letter and its subscript, so fragments are
        // gathered until one ends in spaces and the line cannot break between them.
        while (j < frags.size()) {
            w += frags[j].width;
            if (frags[j++].breaks) break;
        }
        // Trailing spaces may hang past the edge, so only the width without them has to fit.
        const float fit = w - frags[j - 1].trailing;
        // The test on x keeps a word wider than the line from leaving an empty line before it;
        // such a word overflows instead.
        if (x > 0 && x + fit > wrap_width) {
            lines.emplace_back();
            x = 0;
        }
        for (; i < j; ++i) {
            lines.back().push_back({i, x});
            x += frags[i].width;
        }
    }

    float top = 0;
    for (const auto& line : lines) {
        if (line.empty()) continue;
        float height = 0, right = 0;
        for (const Placed& p : line) {
            height = std::max(height, frags[p.frag].size);
            right = std::max(right, p.x + frags[p.frag].width - frags[p.frag].trailing);
        }
        for (const Placed& p : line) {
            const Fragment& f = frags[p.frag];
            // Style 1 sits at the top of the line, style 2 at its bottom and the rest in the
            // middle. In a line of height 20, a style 2 piece of size 13.2 starts 6.8 down.
            float y = f.style == 1 ? 0.0f : f.style == 2 ? height - f.size : (height - f.size) / 2;
            out.pieces.push_back({f.text, f.size, ImVec2(p.x, top + y)});
        }
        out.width = std::max(out.width, right);
        top += height;
    }
    out.height = top;
    return out;
}

// Paints items relative to origin, the point where the box's baseline begins. Text keeps the
// colour stored at layout time, while rules, lines, dots and rings take the one passed in.
void paint_math(ImDrawList& draw, const MathFonts& fonts, std::span<const MathItem> items, ImU32 colour,
                ImVec2 origin) {
    auto at = [&](ImVec2 p) { return ImVec2(origin.x + p.x, origin.y + p.y); };
    for (const MathItem& item : items) {
        if (const auto* text = std::get_if<MathText>(&item)) {
            if (text->text.empty()) continue;
            draw.AddText(fonts.get(text->family), text->size, at(text->pos), text->colour, text->text.data(),
                         text->text.data() + text->text.size());
        } else if (const auto* rule = std::get_if<MathRule>(&item)) {
            draw.AddRectFilled(at(rule->min), at(rule->max), colour, 0.0f);
        } else if (const auto* line = std::get_if<MathPolyline>(&item)) {
            if (line->width <= 0 || line->points.size() < 2) continue;
            std::vector<ImVec2> pts;
            pts.reserve(line->points.size());
            for (ImVec2 p : line->points) pts.push_back(at(p));
            draw.AddPolyline(pts.data(), static_cast<int>(pts.size()), colour, ImDrawFlags_None, line->width);
        } else if (const auto* dot = std::get_if<MathDot>(&item)) {
            draw.AddCircleFilled(at(dot->centre), dot->radius, colour);
        } else if (const auto* ring = std::get_if<MathRing>(&item)) {
            // A segment count of 0 lets ImGui choose one from the radius.
            draw.AddCircle(at(ring->centre), ring->radius, colour, 0, ring->width);
        }
    }
}

namespace {

// Reserves an exact rectangle in the window's layout and, when it is visible, paints the box on a
// baseline `pad` + ascent below its top, clipped to the rectangle grown by 2 points.
void reserve_and_paint(const MathFonts& fonts, const MathBox& box, float width, float height, float pad, ImU32 colour) {
    // The space is reserved even when nothing is painted, so scrolling does not change the layout.
    // The visibility and rectangle calls below refer to this item and have to follow it directly.
    ImGui::Dummy(ImVec2(width, height));
    if (!ImGui::IsItemVisible()) return;
    const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->PushClipRect(ImVec2(min.x - 2, min.y - 2), ImVec2(max.x + 2, max.y + 2), true);
    paint_math(*draw, fonts, box.items, colour, ImVec2(min.x, min.y + pad + box.ascent));
    draw->PopClipRect();
}

// The counterpart of reserve_and_paint for equation text. It reserves the laid out size and draws
// the pieces in the prose font, without clipping.
void eq_label(const MathFonts& fonts, std::span<const EqRun> eq, ImU32 colour) {
    ImGuiMeasurer measurer(fonts);
    EqLayout label = layout_eq(measurer, eq, ImGui::GetContentRegionAvail().x);
    ImGui::Dummy(ImVec2(label.width, label.height));
    if (!ImGui::IsItemVisible()) return;
    const ImVec2 min = ImGui::GetItemRectMin();
    ImDrawList* draw = ImGui::GetWindowDrawList();
    for (const EqPiece& p : label.pieces)
        draw->AddText(fonts.prose, p.size, ImVec2(min.x + p.pos.x, min.y + p.pos.y), colour, p.text.data(),
                      p.text.data() + p.text.size());
}

} // namespace

void math_widget(const MathFonts& fonts, const Value* math, std::span<const EqRun> eq, ImU32 text) {
    // Without a usable tree the equation is shown as text, so a malformed tree does not leave a
    // gap.
    if (math == nullptr || !check_math_tree(*math)) {
        eq_label(fonts, eq, text);
        return;
    }
    // In a very narrow window the layout still gets 80 points, so the shrinking works with a
    // positive width.
    const float avail = std::max(ImGui::GetContentRegionAvail().x, 80.0f);
    ImGuiMeasurer measurer(fonts);
    for (const MathBox& line : layout_formula_lines(measurer, *math, avail, text))
        reserve_and_paint(fonts, line, std::min(line.width, avail), line.ascent + line.descent + 4, 2, text);
}

// Draws a bullet and, beside it, the typeset condition, or its wrapped text if there is no tree.
void condition_math_widget(const MathFonts& fonts, ImU32 text, ImU32 accent, const Value* tree,
                           const Value& condition) {
    ImGui::PushStyleColor(ImGuiCol_Text, accent);
    ImGui::TextUnformatted("\u2022");
    ImGui::PopStyleColor();
    ImGui::SameLine();
    if (tree != nullptr) {
        const float avail = std::max(ImGui::GetContentRegionAvail().x, 80.0f);
        ImGuiMeasurer measurer(fonts);
        MathBox box = layout_condition(measurer, *tree, avail, text);
        reserve_and_paint(fonts, box, std::min(box.width, avail), box.ascent + box.descent + 2, 1, text);
        return;
    }
    // A condition that is not a string is shown as its JSON text.
    const std::string label = wrap_for_font(ImGui::GetFont(), ImGui::GetFontSize(),
                                            condition.is_string() ? condition.as_string() : qo::json::write(condition),
                                            ImGui::GetContentRegionAvail().x);
    ImGui::PushStyleColor(ImGuiCol_Text, text);
    // A negative position turns off ImGui's own wrapping, since the label already holds its line
    // breaks.
    ImGui::PushTextWrapPos(-1.0f);
    ImGui::TextUnformatted(label.data(), label.data() + label.size());
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
}

} // namespace kavori
