/*
 * Builds the complete SVG text of a figure and files it in the caller's list. A body holding a
 * clip group from clip_group_open reaches finish_svg with the marker CLIPID still in it;
 * finish_svg swaps the marker for an id made from the slug and the figure's place in the list, so
 * that figures sharing a page do not clip by one another's rectangles. Title and caption are
 * escaped on the way in, while the body goes in as markup, so its texts must be escaped
 * beforehand.
 */
#include "svg.hpp"

#include <charconv>
#include <fmt/format.h>
#include <utility>

namespace qo::figures {

// The last two of eight hex digits are the opacity: #e0306f40 is the curve colour #e0306f at
// 64/255, about a quarter.
const std::string_view kStylesheet =
    ".qop-g{stroke:#8a879455;stroke-width:1}"
    ".qop-f{fill:none;stroke:#8a8794}"
    ".qop-t{fill:#85828f;font-family:ui-monospace,Menlo,Consolas,monospace;font-size:14px}"
    ".qop-l{fill:#7f7c8a;font-size:15px;font-weight:600}"
    ".qop-c{fill:none;stroke:#e0306f;stroke-width:2.6;stroke-linejoin:round;stroke-linecap:round}"
    ".qop-c2,.qop-c3,.qop-c4{fill:none;stroke-width:2.4;stroke-linejoin:round;stroke-linecap:round}"
    ".qop-c2{stroke:#18a874}"
    ".qop-c3{stroke:#7a5cf0}"
    ".qop-c4{stroke:#8a8794;stroke-width:1.8}"
    ".qop-m{fill:#18a874;stroke:#8a8794;stroke-width:1}"
    ".qop-mt{fill:#18a874;font-family:ui-monospace,Menlo,Consolas,monospace;font-size:15px;font-weight:600}"
    ".qop-d{fill:#e0306f}"
    ".qop-d2{fill:#18a874}"
    ".qop-d3{fill:#7a5cf0}"
    ".qop-d4{fill:#8a8794}"
    ".qop-b{fill:#e0306f99}"
    ".qop-b2{fill:#18a87499}"
    ".qop-b3{fill:#7a5cf099}"
    ".qop-b4{fill:#8a879473}"
    ".qop-s{fill:#e0306f40}"
    ".qop-s2{fill:#18a87440}"
    ".qop-s3{fill:#7a5cf040}"
    ".qop-s4{fill:#8a879440}"
    ".qop-bt{fill:#7f7c8a;font-size:13px;font-weight:600}"
    ".qop-lt{fill:#7f7c8a;font-size:13px}"
    ".qop-k{fill:none;stroke:#8a8794;stroke-width:2}"
    ".qop-vt{fill:#18a874;font-family:ui-monospace,Menlo,Consolas,monospace;font-size:13px}"
    ".qop-hp{fill:#e0306f}"
    ".qop-hn{fill:#7a5cf0}"
    ".qop-ht{fill:#7f7c8a;font-family:ui-monospace,Menlo,Consolas,monospace}";

// A single pass over the bytes, so the ampersand of an inserted entity is not escaped again.
// Multi-byte UTF-8 characters pass through unchanged, as none of their bytes equals one of these
// ASCII characters.
std::string xml_escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string px(double v) { return fmt::format("{:.1f}", v); }

std::string num(double v) {
    // The shortest form that reads back as the same double fits in 24 characters. to_chars writes
    // no terminator, so r.ptr gives the length; 40.0 becomes "40".
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::string clip_group_open(double x, double y, double width, double height) {
    // The second literal needs the ~ delimiter because its text contains a parenthesis followed by
    // a quote, which would end a plain raw string.
    return fmt::format(R"(<clipPath id="CLIPID"><rect x="{}" y="{}" width="{}" height="{}"/></clipPath>)"
                       R"~(<g clip-path="url(#CLIPID)">)~",
                       num(x), num(y), num(width), num(height));
}

namespace {

void replace_all(std::string& s, std::string_view from, std::string_view to) {
    // The search resumes after the inserted text, so `to` may contain `from` without looping;
    // `from` must not be empty.
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
}

} // namespace

void finish_svg(std::string_view inputs_caption, std::string_view slug_base, std::vector<Figure>& figures,
                std::optional<FigureParts> built) {
    if (!built) return;
    std::string caption = fmt::format("{}{}", built->caption, inputs_caption);
    if (figures.size() >= kMaxFigures) return;
    // With two figures held, n is 3 and the id ends in "-3".
    std::size_t n = figures.size() + 1;
    std::string id = fmt::format("qor-{}-{}", slug_base, n);
    std::string body = std::move(built->body);
    replace_all(body, "CLIPID", id + "-k");

    std::string svg;
    svg.reserve(kStylesheet.size() + body.size() + 512);
    svg += fmt::format(R"(<svg class="qop" viewBox="0 0 520 340" role="img" aria-labelledby="{0}-t" )"
                       R"(aria-describedby="{0}-d" xmlns="http://www.w3.org/2000/svg" )"
                       R"(font-family="system-ui, sans-serif" font-size="12" width="520" height="340">)",
                       id);
    svg += "<style>";
    // Appended rather than formatted, since fmt would read the braces of the rules as replacement
    // fields.
    svg += kStylesheet;
    svg += "</style>";
    svg += fmt::format(R"(<title id="{}-t">{}</title>)", id, xml_escape(built->title));
    svg += fmt::format(R"(<desc id="{}-d">{}</desc>)", id, xml_escape(caption));
    svg += body;
    svg += "</svg>";
    figures.push_back(
        Figure{fmt::format("{}-live-{}", slug_base, n), std::move(built->title), std::move(svg), std::move(caption)});
}

} // namespace qo::figures
