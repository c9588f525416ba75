#include "text_wrap.hpp"

#include "qo/text/utext.hpp"

#include <cfloat>

namespace kavori {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// A run of the paragraph that a line break does not split: a word, or words joined by "=".
struct Piece {
    std::size_t begin, end;
};

// The paragraph's pieces in order. A name and its value ("P = 1000", "total_se = 974.4", also
// written "P= 1000" or "P =1000") read as one: the words on either side of a sign stay together
// as long as they fit on one line; a pair wider than the line breaks as separate words.
std::vector<Piece> pieces_of(std::string_view para, float width,
                             const std::function<float(std::string_view)>& width_of) {
    std::vector<Piece> words;
    for (std::size_t pos = 0; pos < para.size();) {
        while (pos < para.size() && is_blank(para[pos])) ++pos;
        if (pos == para.size()) break;
        const std::size_t begin = pos;
        while (pos < para.size() && !is_blank(para[pos])) ++pos;
        words.push_back({begin, pos});
    }
    std::vector<Piece> pieces;
    for (std::size_t i = 0; i < words.size();) {
        std::size_t last = i;
        while (last + 1 < words.size() && (para[words[last].end - 1] == '=' || para[words[last + 1].begin] == '='))
            ++last;
        const Piece joined{words[i].begin, words[last].end};
        if (last == i || width_of(para.substr(joined.begin, joined.end - joined.begin)) <= width) {
            pieces.push_back(joined);
        } else {
            pieces.insert(pieces.end(), words.begin() + static_cast<std::ptrdiff_t>(i),
                          words.begin() + static_cast<std::ptrdiff_t>(last + 1));
        }
        i = last + 1;
    }
    return pieces;
}

void wrap_paragraph(std::string_view para, float width, const std::function<float(std::string_view)>& width_of,
                    std::vector<std::string_view>& out) {
    const std::size_t first_out = out.size();
    std::size_t line_start = 0, line_end = 0;
    float line_w = 0;
    bool open = false; // a line holds at least one word
    std::size_t pos = 0;
    for (const Piece& piece : pieces_of(para, width, width_of)) {
        const std::size_t word = piece.begin, word_end = piece.end;
        // Spaces before the paragraph's first word stay with it; elsewhere they join two words.
        const std::size_t from = open || first_out != out.size() ? word : pos;
        const float blank_w = open ? width_of(para.substr(pos, word - pos)) : 0.0f;
        const float word_w = width_of(para.substr(from, word_end - from));
        if (open && line_w + blank_w + word_w > width) {
            out.push_back(para.substr(line_start, line_end - line_start));
            open = false;
        }
        if (open) {
            line_end = word_end;
            line_w += blank_w + word_w;
        } else if (word_w <= width) {
            line_start = out.size() == first_out ? from : word;
            line_end = word_end;
            line_w = word_w;
            open = true;
        } else {
            // Too wide for any line: as many characters as fit, at least one, line after line.
            std::size_t c = word;
            line_start = from;
            line_w = from < word ? width_of(para.substr(from, word - from)) : 0.0f;
            while (c < word_end) {
                const std::size_t n = qo::utext::lead_byte_length(para, c);
                const float w = width_of(para.substr(c, n));
                if (c > line_start && line_w + w > width) {
                    out.push_back(para.substr(line_start, c - line_start));
                    line_start = c;
                    line_w = 0;
                }
                line_w += w;
                c += n;
            }
            line_end = word_end;
            open = true;
        }
        pos = word_end;
    }
    if (open) out.push_back(para.substr(line_start, line_end - line_start));
    if (out.size() == first_out) out.push_back(para.substr(0, 0));
}

} // namespace

std::vector<std::string_view> wrap_lines(std::string_view text, float width,
                                         const std::function<float(std::string_view)>& width_of) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (true) {
        const std::size_t nl = text.find('\n', start);
        wrap_paragraph(text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start), width,
                       width_of, lines);
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
    return lines;
}

std::string wrap_for_font(ImFont* font, float size, std::string_view text, float width) {
    auto width_of = [&](std::string_view s) {
        return font->CalcTextSizeA(size, FLT_MAX, 0, s.data(), s.data() + s.size()).x;
    };
    // Most texts fit on one line: one measurement, as the toolkit's own wrap would take.
    if (text.find('\n') == std::string_view::npos && width_of(text) <= width) return std::string(text);
    std::string out;
    out.reserve(text.size() + 8);
    const std::vector<std::string_view> lines = wrap_lines(text, width, width_of);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) out += '\n';
        out += lines[i];
    }
    return out;
}

} // namespace kavori
