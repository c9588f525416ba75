// The figures of every capability's worked example, as the window plans them after its solve, of
// every documented question asked in words, of the bars the planner keeps as a last resort, and of a
// few large inputs: every text lies within the picture and clear of the plot frame's lines, no two
// texts of a figure overlap, frame texts included, and no two figures of one answer share a title.
#include "compute.hpp"
#include "model_index.hpp"
#include "page_state.hpp"
#include "resources.hpp"

#include "figures/answers.hpp"
#include "figures/draw.hpp"
#include "figures/planner.hpp"
#include "qo/ask/ask.hpp"
#include "qo/figures/plan.hpp"
#include "qo/solve/solve.hpp"
#include "qo/text/json.hpp"
#include "qo/text/utext.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <numbers>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr double kCanvasWidth = 520, kCanvasHeight = 340;

// Advance widths of an embedded face, read from its own tables (cmap format 4, hmtx, head).
class FaceWidths {
  public:
    explicit FaceWidths(std::string_view ttf) : ttf_(ttf) {
        const std::uint16_t tables = u16(4);
        std::size_t cmap = 0, hmtx = 0, hhea = 0, head = 0;
        for (std::size_t i = 0; i < tables; ++i) {
            const std::size_t rec = 12 + 16 * i;
            const std::string_view tag = ttf_.substr(rec, 4);
            const std::size_t offset = u32(rec + 8);
            if (tag == "cmap") cmap = offset;
            if (tag == "hmtx") hmtx = offset;
            if (tag == "hhea") hhea = offset;
            if (tag == "head") head = offset;
        }
        units_per_em_ = u16(head + 18);
        metrics_ = u16(hhea + 34);
        hmtx_ = hmtx;
        for (std::size_t i = 0, n = u16(cmap + 2); i < n; ++i) {
            const std::size_t sub = cmap + u32(cmap + 4 + 8 * i + 4);
            if (u16(cmap + 4 + 8 * i) == 3 && u16(cmap + 4 + 8 * i + 2) == 1 && u16(sub) == 4) format4_ = sub;
        }
    }

    // The advance of a code point in ems; a missing glyph takes the advance of glyph 0.
    double advance(char32_t c) const { return u16(hmtx_ + 4 * std::min(glyph(c), metrics_ - 1)) / units_per_em_; }

  private:
    std::uint16_t u16(std::size_t at) const {
        return static_cast<std::uint16_t>(static_cast<std::uint8_t>(ttf_[at]) << 8 |
                                          static_cast<std::uint8_t>(ttf_[at + 1]));
    }
    std::uint32_t u32(std::size_t at) const { return std::uint32_t{u16(at)} << 16 | u16(at + 2); }

    std::size_t glyph(char32_t c) const {
        if (c > 0xffff || format4_ == 0) return 0;
        const std::size_t segments = u16(format4_ + 6) / 2;
        const std::size_t ends = format4_ + 14, starts = ends + 2 * segments + 2;
        const std::size_t deltas = starts + 2 * segments, ranges = deltas + 2 * segments;
        for (std::size_t s = 0; s < segments; ++s) {
            if (c > u16(ends + 2 * s)) continue;
            if (c < u16(starts + 2 * s)) return 0;
            const std::uint16_t range = u16(ranges + 2 * s);
            if (range == 0) return static_cast<std::uint16_t>(c + u16(deltas + 2 * s));
            const std::size_t at = ranges + 2 * s + range + 2 * (c - u16(starts + 2 * s));
            const std::uint16_t g = u16(at);
            return g == 0 ? 0 : static_cast<std::uint16_t>(g + u16(deltas + 2 * s));
        }
        return 0;
    }

    std::string_view ttf_;
    double units_per_em_ = 2048;
    std::size_t metrics_ = 1, hmtx_ = 0, format4_ = 0;
};

struct TextStyle {
    bool mono = false, bold = false;
    std::optional<double> size; // none: the element's font-size attribute, else the document's 12
};

// The text styles of the document's stylesheet, by class.
std::map<std::string, TextStyle> class_styles(std::string_view svg) {
    std::map<std::string, TextStyle> styles;
    const std::size_t open = svg.find("<style>"), close = svg.find("</style>");
    if (open == std::string_view::npos || close == std::string_view::npos) return styles;
    std::string_view sheet = svg.substr(open + 7, close - open - 7);
    while (!sheet.empty()) {
        const std::size_t brace = sheet.find('{'), end = sheet.find('}');
        if (brace == std::string_view::npos || end == std::string_view::npos) break;
        const std::string_view selectors = sheet.substr(0, brace), body = sheet.substr(brace + 1, end - brace - 1);
        TextStyle style;
        style.mono = body.find("monospace") != std::string_view::npos;
        style.bold = body.find("font-weight:600") != std::string_view::npos;
        if (const std::size_t at = body.find("font-size:"); at != std::string_view::npos)
            style.size = std::stod(std::string(body.substr(at + 10)));
        for (std::size_t p = 0; p < selectors.size();) {
            std::size_t comma = selectors.find(',', p);
            if (comma == std::string_view::npos) comma = selectors.size();
            styles[std::string(selectors.substr(p + 1, comma - p - 1))] = style; // without the leading "."
            p = comma + 1;
        }
        sheet.remove_prefix(end + 1);
    }
    return styles;
}

std::string attribute(std::string_view tag, std::string_view name) {
    const std::string key = fmt::format(" {}=\"", name);
    const std::size_t at = tag.find(key);
    if (at == std::string_view::npos) return {};
    const std::size_t start = at + key.size();
    return std::string(tag.substr(start, tag.find('"', start) - start));
}

std::string unescape(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&') {
            const std::size_t semi = text.find(';', i);
            const std::string_view entity = text.substr(i, semi - i + 1);
            out += entity == "&amp;" ? "&" : entity == "&lt;" ? "<" : entity == "&gt;" ? ">" : "\"";
            i = semi;
        } else {
            out += text[i];
        }
    }
    return out;
}

struct PlacedText {
    std::string text;
    double left, right, top, bottom; // the run's box in the canvas: advances across, the em box up and down
};

// Every text element of a figure with the box its run takes, measured with the embedded faces'
// advances, the way the stylesheet sets them.
std::vector<PlacedText> placed_texts(std::string_view svg) {
    static const FaceWidths sans(kavori::embedded_face(kavori::Face::Sans).bytes);
    static const FaceWidths bold(kavori::embedded_face(kavori::Face::SansBold).bytes);
    static const FaceWidths mono(kavori::embedded_face(kavori::Face::SansMono).bytes);
    const std::map<std::string, TextStyle> styles = class_styles(svg);
    std::vector<PlacedText> out;
    for (std::size_t p = 0; (p = svg.find("<text", p)) != std::string_view::npos;) {
        const std::size_t tag_end = svg.find('>', p), close = svg.find("</text>", tag_end);
        const std::string_view tag = svg.substr(p, tag_end - p);
        const std::string text = unescape(svg.substr(tag_end + 1, close - tag_end - 1));
        p = close;
        const auto style_at = styles.find(attribute(tag, "class"));
        const TextStyle style = style_at == styles.end() ? TextStyle{} : style_at->second;
        const FaceWidths& face = style.mono ? mono : style.bold ? bold : sans;
        // As in CSS: a size in the element's own style outranks its class's rule, which outranks the
        // element's presentation attribute.
        const std::string inline_style = attribute(tag, "style"), size_attribute = attribute(tag, "font-size");
        const std::size_t inline_size = inline_style.find("font-size:");
        const double size = inline_size != std::string::npos ? std::stod(inline_style.substr(inline_size + 10))
                            : style.size                     ? *style.size
                            : size_attribute.empty()         ? 12
                                                             : std::stod(size_attribute);
        double width = 0;
        for (const std::string& c : qo::utext::split_chars(text)) {
            std::size_t i = 0;
            width += face.advance(qo::utext::next(c, i)) * size;
        }
        const std::string anchor = attribute(tag, "text-anchor");
        const double before = anchor == "middle" ? width / 2 : anchor == "end" ? width : 0;
        const std::string transform = attribute(tag, "transform");
        if (transform.rfind("translate(", 0) == 0 && transform.ends_with("rotate(-90)")) {
            // Turned a quarter left about the translated origin: the run goes up the canvas.
            const double ox = std::stod(transform.substr(10)),
                         oy = std::stod(transform.substr(transform.find(',') + 1));
            out.push_back({text, ox - 0.8 * size, ox + 0.2 * size, oy - (width - before), oy + before});
            continue;
        }
        const double x = std::stod(attribute(tag, "x")), y = std::stod(attribute(tag, "y"));
        out.push_back({text, x - before, x - before + width, y - 0.8 * size, y + 0.2 * size});
    }
    return out;
}

struct WorkedFigure {
    std::string cap, slug, title, svg;
};

// The figures of one request text, as the window asks for them; none when it has none.
std::vector<WorkedFigure> figures_of(const qo::Model& model, std::string_view cap, std::string_view request) {
    namespace json = qo::json;
    std::vector<WorkedFigure> answer;
    auto figures = json::parse(qo::figures::figures_json(model, request));
    if (!figures || !figures->is_array()) return answer;
    for (const json::Value& f : figures->as_array())
        answer.push_back(
            {std::string(cap), f.find("slug")->as_string(), f.find("title")->as_string(), f.find("svg")->as_string()});
    return answer;
}

struct WorkedRequest {
    const qo::Model* model;
    std::string cap, request;
};

// Every capability's worked example, solved as the window's form writes it.
const std::vector<WorkedRequest>& worked_requests() {
    static const auto& requests = *new std::vector<WorkedRequest>([] {
        std::vector<WorkedRequest> out;
        for (const kavori::ModelSource& source : kavori::installed_sources()) {
            const kavori::IndexModel* entry = kavori::find_model(kavori::catalogue(), source.id);
            if (!entry) continue;
            for (const kavori::IndexTopic& topic : entry->topics)
                for (const auto& cap : topic.caps) {
                    std::optional<kavori::CapForm> form = kavori::build_form(cap[0]);
                    if (!form) continue;
                    auto [result, request] = kavori::compute_request(source, *form);
                    if (result.solved) out.push_back({&source.model(), cap[0], std::move(request)});
                }
        }
        return out;
    }());
    return requests;
}

const qo::Model& installed_model() { return kavori::installed_sources().front().model(); }

// The worked examples' figures, answer by answer.
const std::vector<std::vector<WorkedFigure>>& worked_answers() {
    static const auto& answers = *new std::vector<std::vector<WorkedFigure>>([] {
        std::vector<std::vector<WorkedFigure>> out;
        for (const WorkedRequest& r : worked_requests()) out.push_back(figures_of(*r.model, r.cap, r.request));
        return out;
    }());
    return answers;
}

// The figures of every documented question that the question reader solves, answer by answer.
const std::vector<std::vector<WorkedFigure>>& asked_answers() {
    static const auto& answers = *new std::vector<std::vector<WorkedFigure>>([] {
        namespace json = qo::json;
        std::vector<std::vector<WorkedFigure>> out;
        for (const qo::ProcedureSpec& procedure : installed_model().procedures)
            for (const std::string& question : procedure.templates) {
                const json::Value reply = qo::ask_question(installed_model(), question);
                const json::Value *outcome = reply.find("outcome"), *request = reply.find("request");
                if (!outcome || !outcome->is_string() || outcome->as_string() != "SOLVED" || !request) continue;
                out.push_back(figures_of(installed_model(), procedure.key, json::write(*request)));
            }
        return out;
    }());
    return answers;
}

// The bars the planner draws when it has found too few other figures (the answers of one unit
// side by side, an object answer's components), for every worked answer: which of them a window
// shows depends on how far the budget took the other figures.
const std::vector<WorkedFigure>& last_resort_figures() {
    static const auto& figures = *new std::vector<WorkedFigure>([] {
        namespace json = qo::json;
        namespace figures = qo::figures;
        std::vector<WorkedFigure> out;
        for (const WorkedRequest& r : worked_requests()) {
            auto parsed = json::parse(r.request);
            if (!parsed) continue;
            qo::SolveRequest read = qo::solve_request_from_json(*parsed);
            const qo::Outcome answer = qo::solve(*r.model, read.key, read.inputs, read.target);
            auto context = figures::plan_context(*r.model, read.key, answer, std::move(read.inputs));
            if (answer.outcome != qo::kSolved || !context) continue;
            for (auto parts : {figures::answers_side_by_side(context->values, context->answer_summary, 1),
                               figures::component_bars(context->values, context->answer_summary, 1)}) {
                std::vector<figures::Figure> finished;
                figures::finish_svg("", r.cap, finished, std::move(parts));
                for (figures::Figure& f : finished)
                    out.push_back({r.cap, std::move(f.slug), std::move(f.title), std::move(f.svg)});
            }
        }
        return out;
    }());
    return figures;
}

// A cumulative loss triangle of n origin years as the form writes it, rows split by ";": the first
// year starts at 1000 and the last at `last`, each grows by shrinking age-to-age factors that vary
// by up to four times `spread` from year to year, cells past the latest diagonal 0.
std::string triangle_text(std::size_t n, double last, double spread) {
    std::vector<std::string> rows;
    for (std::size_t i = 0; i < n; ++i) {
        std::vector<std::string> cells;
        double c = 1000 + (last - 1000) * static_cast<double>(i) / static_cast<double>(n - 1);
        for (std::size_t k = 0; k < n; ++k) {
            cells.push_back(i + k < n ? fmt::format("{:.0f}", c) : "0");
            c *=
                1 + 0.8 / std::pow(static_cast<double>(k + 1), 1.3) + spread * static_cast<double>((7 * i + 3 * k) % 5);
        }
        rows.push_back(fmt::format("{}", fmt::join(cells, " ")));
    }
    return fmt::format("{}", fmt::join(rows, "; "));
}

// "f(0), f(1), ..., f(n - 1)" with each value written in full.
template <class F> std::string list_text(std::size_t n, F f) {
    std::vector<std::string> items;
    for (std::size_t k = 0; k < n; ++k) items.push_back(fmt::format("{}", f(static_cast<double>(k))));
    return fmt::format("{}", fmt::join(items, ", "));
}

// The figures of inputs far larger than the worked examples', answer by answer.
const std::vector<std::vector<WorkedFigure>>& large_input_answers() {
    static const auto& answers = *new std::vector<std::vector<WorkedFigure>>([] {
        namespace json = qo::json;
        auto request = [](std::string_view key, std::vector<std::pair<std::string, std::string>> inputs) {
            json::Value in{json::Object{}};
            for (auto& [symbol, text] : inputs) in.push(symbol, json::Value(std::move(text)));
            json::Value r{json::Object{}};
            r.push("key", std::string(key));
            r.push("inputs", std::move(in));
            return std::pair{std::string(key), json::write(r)};
        };
        const std::string triangle = triangle_text(12, 2067, 0.01);
        const std::pair<std::string, std::string> requests[] = {
            request("act_mack_standard_error", {{"T", triangle}}),
            // Origin years growing to 50,000: the last year's standard error is about 12,900, a bar
            // label of nine characters at the frame's right end and top.
            request("act_mack_standard_error", {{"T", triangle_text(12, 50000, 0.0146)}}),
            request("act_chain_ladder_reserve", {{"T", triangle}}),
            request("act_chain_ladder_factors", {{"T", triangle}}),
            request("act_life_table_functions",
                    {{"lx", list_text(60, [](double k) { return std::round(100000 * std::exp(-0.0004 * k * k)); })}}),
            request("act_present_value_cash_flows", {{"amounts", list_text(60, [](double k) { return 100 + 10 * k; })},
                                                     {"times", list_text(60, [](double k) { return k + 1; })},
                                                     {"i", "0.05"}}),
            request("act_kaplan_meier",
                    {{"times", list_text(60, [](double k) { return 1 + k / 2; })},
                     {"events", list_text(60, [](double k) { return static_cast<int>(k) % 3 == 0 ? 0 : 1; })},
                     {"t", "20"}}),
            request("act_whole_life_insurance",
                    {{"q", list_text(60, [](double k) { return k == 59 ? 1.0 : 0.002 * std::exp(0.08 * k); })},
                     {"i", "0.04"},
                     {"S", "1000"}}),
        };
        std::vector<std::vector<WorkedFigure>> out;
        for (const auto& [key, text] : requests) {
            out.push_back(figures_of(installed_model(), key, text));
            EXPECT_FALSE(out.back().empty()) << key << ": no figure";
        }
        return out;
    }());
    return answers;
}

// Two boxes overlap when they share more than a sliver: positions are written with one decimal.
bool overlap(const PlacedText& a, const PlacedText& b) {
    constexpr double kSliver = 0.1;
    return std::min(a.right, b.right) - std::max(a.left, b.left) > kSliver &&
           std::min(a.bottom, b.bottom) - std::max(a.top, b.top) > kSliver;
}

// Every pair of overlapping texts of a figure, as a line each.
std::vector<std::string> overlapping_texts(const WorkedFigure& f) {
    const std::vector<PlacedText> texts = placed_texts(f.svg);
    std::vector<std::string> found;
    for (std::size_t i = 0; i < texts.size(); ++i)
        for (std::size_t j = i + 1; j < texts.size(); ++j)
            if (overlap(texts[i], texts[j]))
                found.push_back(fmt::format("{}: \"{}\" ({:.1f}..{:.1f}, {:.1f}..{:.1f}) overlaps \"{}\" "
                                            "({:.1f}..{:.1f}, {:.1f}..{:.1f})",
                                            f.slug, texts[i].text, texts[i].left, texts[i].right, texts[i].top,
                                            texts[i].bottom, texts[j].text, texts[j].left, texts[j].right, texts[j].top,
                                            texts[j].bottom));
    return found;
}

// What the measure makes of texts whose widths are known from the faces themselves.
TEST(FigureTexts, RunsAreMeasuredWithTheEmbeddedFaces) {
    const std::string sheet = "<style>.m{fill:#000;font-family:monospace;font-size:15px;font-weight:600}"
                              ".b{font-size:15px;font-weight:600}.s{font-size:13px}</style>";
    const struct {
        const char* text;
        double left, right;
    } cases[] = {
        // DejaVu Sans Mono advances 1233/2048 em whatever the character; bold keeps it.
        {R"(<text class="m" x="96" y="20">abcdefghij</text>)", 96, 96 + 10 * 15 * 1233.0 / 2048},
        // DejaVu Sans Bold: H is 1714/2048 em wide, centred on its x.
        {R"(<text class="b" x="300" y="20" text-anchor="middle">HH</text>)", 300 - 15 * 1714.0 / 2048,
         300 + 15 * 1714.0 / 2048},
        // DejaVu Sans: "&amp;" is one ampersand (1597/2048 em), ending at its x.
        {R"(<text class="s" x="90" y="20" text-anchor="end">&amp;</text>)", 90 - 13 * 1597.0 / 2048, 90},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::vector<PlacedText> texts = placed_texts(fmt::format("<svg>{}{}</svg>", sheet, c.text));
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_NEAR(texts[0].left, c.left, 1e-9);
        EXPECT_NEAR(texts[0].right, c.right, 1e-9);
    }
}

// One side of a frame: a line across or up the canvas.
struct FrameLine {
    double x1, y1, x2, y2;
};

// The sides of every frame the figure draws (class qop-f): the plot frame, and the outlines of
// empty cells.
std::vector<FrameLine> frame_lines(std::string_view svg) {
    std::vector<FrameLine> out;
    constexpr std::string_view kFrame = R"(<rect class="qop-f")";
    for (std::size_t p = 0; (p = svg.find(kFrame, p)) != std::string_view::npos; ++p) {
        const std::string_view tag = svg.substr(p, svg.find('>', p) - p);
        const double x = std::stod(attribute(tag, "x")), y = std::stod(attribute(tag, "y"));
        const double w = std::stod(attribute(tag, "width")), h = std::stod(attribute(tag, "height"));
        out.insert(out.end(), {{x, y, x + w, y}, {x, y + h, x + w, y + h}, {x, y, x, y + h}, {x + w, y, x + w, y + h}});
    }
    return out;
}

// A text is clear of a line when its box, grown by one unit each way, does not reach it: the
// frame's stroke is one unit wide, and a text touching it reads as cut or struck through.
bool clear_of(const PlacedText& t, const FrameLine& l) {
    constexpr double kClearance = 1;
    return !(std::min(l.x1, l.x2) < t.right + kClearance && t.left - kClearance < std::max(l.x1, l.x2) &&
             std::min(l.y1, l.y2) < t.bottom + kClearance && t.top - kClearance < std::max(l.y1, l.y2));
}

TEST(FigureTexts, ClearOfALineMeansAUnitAwayFromIt) {
    const FrameLine top{96, 44, 504, 44}, right{504, 44, 504, 278};
    const struct {
        const char* what;
        PlacedText t;
        bool clear_of_top, clear_of_right;
    } cases[] = {
        {"inside, well away", {"a", 200, 240, 60, 73}, true, true},
        {"across the top line", {"a", 200, 240, 40, 53}, false, true},
        {"under the top line by less than a unit", {"a", 200, 240, 44.6, 57.6}, false, true},
        {"under the top line by a unit", {"a", 200, 240, 45, 58}, true, true},
        {"past the right end", {"a", 480, 527, 60, 73}, true, false},
        {"beside the right line by a unit", {"a", 460, 503, 60, 73}, true, true},
        {"above the frame, beyond the top line's end", {"a", 505.5, 520, 20, 43}, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(clear_of(c.t, top), c.clear_of_top);
        EXPECT_EQ(clear_of(c.t, right), c.clear_of_right);
    }
}

// Every text of the figure lies within its canvas and clear of its frames' lines.
void expect_inside_frame(const WorkedFigure& f) {
    const std::vector<FrameLine> lines = frame_lines(f.svg);
    for (const PlacedText& t : placed_texts(f.svg)) {
        const bool inside = t.left >= 0 && t.right <= kCanvasWidth && t.top >= 0 && t.bottom <= kCanvasHeight;
        EXPECT_TRUE(inside) << f.slug << ": \"" << t.text << "\" takes x " << t.left << " to " << t.right << ", y "
                            << t.top << " to " << t.bottom;
        for (const FrameLine& l : lines)
            EXPECT_TRUE(clear_of(t, l)) << f.slug << ": \"" << t.text << "\" (x " << t.left << " to " << t.right
                                        << ", y " << t.top << " to " << t.bottom << ") reaches the frame's line from ("
                                        << l.x1 << ", " << l.y1 << ") to (" << l.x2 << ", " << l.y2 << ")";
    }
}

// Both checks, on one figure.
void expect_texts_placed(const WorkedFigure& f) {
    expect_inside_frame(f);
    for (const std::string& found : overlapping_texts(f)) ADD_FAILURE() << found;
}

TEST(WorkedFigures, NoTextPassesThePictureOrReachesTheFrame) {
    std::size_t figures = 0;
    for (const auto& answer : worked_answers())
        for (const WorkedFigure& f : answer) {
            ++figures;
            expect_inside_frame(f);
        }
    EXPECT_GT(figures, 100u) << "the worked examples have lost their figures";
}

TEST(FigureTexts, OverlapMeansSharingMoreThanASliver) {
    const PlacedText a{"a", 100, 140, 40, 53};
    const struct {
        const char* what;
        PlacedText b;
        bool overlaps;
    } cases[] = {
        {"the same box", a, true},
        {"a corner inside", {"b", 130, 170, 50, 63}, true},
        {"side by side, touching", {"b", 140, 180, 40, 53}, false},
        {"one above the other, touching", {"b", 100, 140, 53, 66}, false},
        {"a rounding's width across", {"b", 139.95, 180, 40, 53}, false},
        {"apart", {"b", 200, 240, 40, 53}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(overlap(a, c.b), c.overlaps);
        EXPECT_EQ(overlap(c.b, a), c.overlaps);
    }
}

// A size set by the class holds over the element's font-size attribute, which serves only a class
// without one; a size in the element's own style holds over both.
TEST(FigureTexts, TheClassSizeOutranksTheElementsAttribute) {
    const std::string sheet = "<style>.lt{font-size:13px}.ht{font-family:monospace}</style>";
    const std::string svg = fmt::format(R"(<svg>{}<text class="lt" x="0" y="20" font-size="8">&amp;</text>)"
                                        R"(<text class="ht" x="0" y="40" font-size="8">0</text>)"
                                        R"(<text x="0" y="60">0</text>)"
                                        R"(<text class="lt" x="0" y="80" style="font-size:9px">&amp;</text></svg>)",
                                        sheet);
    const std::vector<PlacedText> texts = placed_texts(svg);
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_NEAR(texts[0].right, 13 * 1597.0 / 2048, 1e-9);
    EXPECT_NEAR(texts[1].right, 8 * 1233.0 / 2048, 1e-9);
    EXPECT_NEAR(texts[2].bottom - texts[2].top, 12, 1e-9);
    EXPECT_NEAR(texts[3].right, 9 * 1597.0 / 2048, 1e-9);
}

TEST(WorkedFigures, NoTwoTextsOfAFigureOverlap) {
    for (const auto& answer : worked_answers())
        for (const WorkedFigure& f : answer)
            for (const std::string& found : overlapping_texts(f)) ADD_FAILURE() << found;
}

TEST(LargeInputFigures, TextsKeepInsideAndApart) {
    std::size_t figures = 0;
    for (const auto& answer : large_input_answers())
        for (const WorkedFigure& f : answer) {
            ++figures;
            expect_texts_placed(f);
        }
    EXPECT_GE(figures, 8u);
}

TEST(AskedFigures, TextsKeepInsideAndApart) {
    std::size_t figures = 0;
    for (const auto& answer : asked_answers())
        for (const WorkedFigure& f : answer) {
            ++figures;
            expect_texts_placed(f);
        }
    EXPECT_GT(figures, 200u) << "the documented questions have lost their figures";
}

TEST(LastResortFigures, TextsKeepInsideAndApart) {
    for (const WorkedFigure& f : last_resort_figures()) expect_texts_placed(f);
    EXPECT_GT(last_resort_figures().size(), 50u);
}

// A drawn line of a figure as straight pieces on the canvas, and where the document paints it.
struct Curve {
    std::vector<std::pair<double, double>> points; // joined one to the next
    std::size_t at;                                // the position of its element in the document
    bool clipped;                                  // drawn inside the plot frame's clip group
};

// The numbers of a path's data, two to a point; a new piece at every "M".
std::vector<std::vector<std::pair<double, double>>> path_pieces(std::string_view d) {
    std::vector<std::vector<std::pair<double, double>>> pieces;
    std::vector<double> numbers;
    auto flush = [&] {
        for (std::size_t i = 0; i + 1 < numbers.size(); i += 2) pieces.back().push_back({numbers[i], numbers[i + 1]});
        numbers.clear();
    };
    for (std::size_t i = 0; i < d.size();) {
        const char c = d[i];
        if (c == 'M' || c == 'L') {
            if (!pieces.empty()) flush();
            if (c == 'M' || pieces.empty()) pieces.emplace_back();
            ++i;
        } else if (c == ' ' || c == ',') {
            ++i;
        } else {
            std::size_t used = 0;
            numbers.push_back(std::stod(std::string(d.substr(i)), &used));
            i += used;
        }
    }
    if (!pieces.empty()) flush();
    return pieces;
}

// The lines of a figure that a text may lie over: the series' paths, the lines and circles drawn
// with a line's class (qop-c…), and the outlines of class qop-k (edges, the marker's line). Grid
// lines and the frame are not among them.
std::vector<Curve> curves_of(std::string_view svg) {
    std::vector<Curve> out;
    std::size_t clip_end = 0; // where the clip group being read ends
    for (std::size_t p = 0; (p = svg.find('<', p)) != std::string_view::npos; ++p) {
        const std::string_view tag = svg.substr(p, svg.find('>', p) - p);
        if (tag.starts_with("<g clip-path=")) clip_end = svg.find("</g>", p);
        const bool clipped = p < clip_end;
        const std::string css = attribute(tag, "class");
        const bool line_class = css.starts_with("qop-c") || css == "qop-k";
        if (!line_class) continue;
        if (tag.starts_with("<path ")) {
            for (auto& piece : path_pieces(attribute(tag, "d"))) out.push_back({std::move(piece), p, clipped});
        } else if (tag.starts_with("<line ")) {
            out.push_back({{{std::stod(attribute(tag, "x1")), std::stod(attribute(tag, "y1"))},
                            {std::stod(attribute(tag, "x2")), std::stod(attribute(tag, "y2"))}},
                           p,
                           clipped});
        } else if (tag.starts_with("<circle ")) {
            const double cx = std::stod(attribute(tag, "cx")), cy = std::stod(attribute(tag, "cy")),
                         r = std::stod(attribute(tag, "r"));
            Curve ring{{}, p, clipped};
            for (int k = 0; k <= 64; ++k)
                ring.points.push_back(
                    {cx + r * std::cos(k * std::numbers::pi / 32), cy + r * std::sin(k * std::numbers::pi / 32)});
            out.push_back(std::move(ring));
        }
    }
    return out;
}

// Whether a piece from a to b runs through the rectangle.
bool runs_through(std::pair<double, double> a, std::pair<double, double> b, double left, double right, double top,
                  double bottom) {
    return qo::figures::segment_crosses({a.first, a.second}, {b.first, b.second}, {left, right, top, bottom});
}

// A curve runs through a text where it crosses the text's box, within the frame when it is
// clipped to it.
bool runs_through(const Curve& c, const PlacedText& t) {
    double left = t.left, right = t.right, top = t.top, bottom = t.bottom;
    if (c.clipped) {
        left = std::max(left, 96.0);
        right = std::min(right, 504.0);
        top = std::max(top, 44.0);
        bottom = std::min(bottom, 278.0);
        if (left > right || top > bottom) return false;
    }
    for (std::size_t i = 1; i < c.points.size(); ++i)
        if (runs_through(c.points[i - 1], c.points[i], left, right, top, bottom)) return true;
    return false;
}

TEST(FigureTexts, ACurveRunsThroughATextWhereItCrossesItsBox) {
    const PlacedText t{"a", 200, 240, 140, 155};
    const struct {
        const char* what;
        Curve curve;
        bool through;
    } cases[] = {
        {"across the box", {{{180, 150}, {260, 150}}, 0, true}, true},
        {"a piece ending inside", {{{220, 100}, {220, 145}}, 0, true}, true},
        {"above it", {{{180, 130}, {260, 130}}, 0, true}, false},
        {"diagonal past its corner", {{{230, 100}, {260, 130}}, 0, true}, false},
        {"the second piece crosses", {{{100, 100}, {150, 100}, {250, 160}}, 0, true}, true},
        {"outside the frame it is clipped away", {{{0, 20}, {400, 20}}, 0, true}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(runs_through(c.curve, t), c.through);
    }
    const PlacedText note{"note", 96, 300, 8, 23};
    EXPECT_FALSE(runs_through(Curve{{{150, 10}, {200, 100}}, 0, true}, note)) << "the frame's clip hides it there";
    EXPECT_TRUE(runs_through(Curve{{{150, 10}, {200, 100}}, 0, false}, note));
}

TEST(FigureTexts, PathDataFallsInPiecesAtEachMove) {
    const auto pieces = path_pieces("M96.0,219.5 L232.0,161.0 M504.0,102.5 L500,-3e2");
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0], (std::vector<std::pair<double, double>>{{96, 219.5}, {232, 161}}));
    EXPECT_EQ(pieces[1], (std::vector<std::pair<double, double>>{{504, 102.5}, {500, -300}}));
}

// Every text that a curve runs through is painted after the curve and carries the halo of the
// figure's background, so that the line stops short of its letters.
void expect_readable_over_curves(const WorkedFigure& f) {
    const std::vector<Curve> curves = curves_of(f.svg);
    const std::vector<PlacedText> texts = placed_texts(f.svg);
    std::size_t p = 0;
    for (const PlacedText& t : texts) {
        p = f.svg.find("<text", p);
        const std::string_view tag = std::string_view(f.svg).substr(p, f.svg.find('>', p) - p);
        const bool halo = tag.find(qo::figures::kTextHalo) != std::string_view::npos;
        for (const Curve& c : curves) {
            if (!runs_through(c, t)) continue;
            EXPECT_TRUE(halo) << f.slug << ": a curve runs through \"" << t.text << "\", which has no halo";
            EXPECT_LT(c.at, p) << f.slug << ": a curve is painted over \"" << t.text << '"';
        }
        ++p;
    }
}

TEST(WorkedFigures, EveryTextACurveRunsThroughCarriesTheHalo) {
    for (const auto& answer : worked_answers())
        for (const WorkedFigure& f : answer) expect_readable_over_curves(f);
    for (const auto& answer : asked_answers())
        for (const WorkedFigure& f : answer) expect_readable_over_curves(f);
    for (const auto& answer : large_input_answers())
        for (const WorkedFigure& f : answer) expect_readable_over_curves(f);
}

TEST(WorkedFigures, NoTwoFiguresOfOneAnswerShareATitle) {
    for (const auto& answer : worked_answers()) {
        std::set<std::string> titles;
        for (const WorkedFigure& f : answer)
            EXPECT_TRUE(titles.insert(f.title).second) << f.cap << ": two figures are titled \"" << f.title << '"';
    }
}

} // namespace
