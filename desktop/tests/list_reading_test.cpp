// A list is read as the same entries wherever it is written: typed into a list or table field,
// pasted into one, or asked in a question's brackets; where its commas read two ways it is refused
// everywhere, never read as other entries.
#include "ask/tokens.hpp"
#include "ask/values.hpp"
#include "paste.hpp"
#include "qo/model/coerce.hpp"
#include "qo/model/pack.hpp"
#include "qo/text/user_number.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <expected>
#include <random>
#include <string>
#include <variant>
#include <vector>

namespace {

using Numbers = std::vector<double>;
using Reading = std::expected<Numbers, std::string>; // the numbers, or the sentence of the refusal

void flatten(const qo::json::Value& v, Numbers& out) {
    if (v.is_number()) out.push_back(v.as_double());
    if (v.is_array())
        for (const auto& item : v.as_array()) flatten(item, out);
}

// What a list field (a table field) makes of a text.
Reading typed(std::string_view text, bool table = false) {
    qo::InputSpec spec;
    spec.symbol = "x";
    spec.type = table ? "matrix" : "vector";
    const auto arg = qo::coerce_input(spec, qo::InputValue::text(std::string(text)));
    if (!arg) return std::unexpected(arg.error().message.value_or("(no message)"));
    if (const auto* list = std::get_if<std::vector<double>>(&*arg)) return *list;
    Numbers out;
    for (const auto& row : std::get<qo::ArgMatrix>(*arg)) out.insert(out.end(), row.begin(), row.end());
    return out;
}

// A paste into a list (table) field, and then what the field makes of its text.
Reading pasted(std::string_view clipboard, bool table = false) {
    const kavori::PasteRead read = kavori::read_paste(
        clipboard, kavori::PasteField{table ? kavori::PasteShape::Table : kavori::PasteShape::List, "x"});
    if (read.refusal) return std::unexpected(*read.refusal);
    return typed(read.text, table);
}

// A list written in a question, as its tokens hand it to the reader.
Reading asked(const std::string& list) {
    const auto tokens = qo::tokenize_question("x = " + list + "?");
    if (tokens.size() != 4 || tokens[2].kind != qo::TokenKind::List) return std::unexpected("no list token");
    const auto read = qo::read_number_list(tokens[2].raw);
    if (!read) return std::unexpected(qo::number_list_note(tokens[2].raw, read.error()));
    Numbers out;
    flatten(*read, out);
    return out;
}

std::string shown(const Reading& r) {
    if (!r) return "refused: " + r.error();
    std::string out = "[";
    for (double x : r.value()) out += (out.size() > 1 ? ", " : "") + std::to_string(x);
    return out + "]";
}

// One text as a list field takes it typed, in brackets, pasted, and as a question's list in
// brackets: the same entries each way, or refused each way.
TEST(ListReading, OneListReadsAlikeTypedPastedAndAsked) {
    struct Case {
        const char* text;
        std::optional<Numbers> numbers; // none: refused
    };
    const Case cases[] = {
        {"1, 2, 3", Numbers{1, 2, 3}},
        {"100,200,300", Numbers{100, 200, 300}},
        {"10,20", Numbers{10, 20}},
        {"1,000, 2,000", Numbers{1000, 2000}},
        {"1 000, 2 000", Numbers{1000, 2000}},
        {"1\u00a0000, 3200", Numbers{1000, 3200}},
        {"1,000", Numbers{1000}},
        {"1,000,000", Numbers{1000000}},
        {"5,001", Numbers{5001}},
        {"1,500,2,000", Numbers{1500, 2000}},
        {"-1,000, 2.5", Numbers{-1000, 2.5}},
        {"1,000,500", std::nullopt},
        {"1,5, 2,5", std::nullopt},
        {"1,000,2, 3", std::nullopt},
        {"1, 2,5", std::nullopt},
        // An entry no one types settles that plain spaces group, or is refused.
        {"1 000", Numbers{1000}},
        {"1 000 000, 5 001", Numbers{1000000, 5001}},
        {"1,05", std::nullopt},
        {"3,0647, 2", std::nullopt},
        {"05, 1", std::nullopt},
        {"1\u2007000, 2\u2007000", std::nullopt},
        // Where digits are grouped by spaces, a comma between digits groups none.
        {"2\u202f500,75", std::nullopt},
        {"1\u00a0000, 2,000", std::nullopt},
        {"1\u00a0000,-2", Numbers{1000, -2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string text = c.text, in_brackets = "[" + text + "]";
        for (const Reading& r :
             {typed(text), typed(in_brackets), pasted(text), pasted(text + "\n"), asked(in_brackets)}) {
            if (c.numbers)
                EXPECT_TRUE(r && *r == *c.numbers) << shown(r);
            else
                EXPECT_FALSE(r) << shown(r);
        }
    }
}

// Random numbers up to 10^7, whole or with decimals, negative or not.
struct Written {
    bool negative = false;
    std::string whole, fraction;

    double value() const { return std::strtod(plain().c_str(), nullptr); }
    std::string plain() const { return (negative ? "-" : "") + whole + (fraction.empty() ? "" : "." + fraction); }
    // With its whole part grouped in threes by `mark` and `point` before the fraction.
    std::string with(std::string_view mark, std::string_view point = ".") const {
        std::string grouped;
        for (std::size_t k = 0; k < whole.size(); ++k) {
            if (k > 0 && (whole.size() - k) % 3 == 0) grouped += mark;
            grouped += whole[k];
        }
        return (negative ? "-" : "") + grouped + (fraction.empty() ? "" : std::string(point) + fraction);
    }
};

class Lists {
  public:
    Written number(std::size_t max_fraction = 3) {
        Written w;
        w.negative = pick(4) == 0;
        const std::size_t digits = 1 + pick(7);
        w.whole = std::to_string(1 + pick(9));
        for (std::size_t k = 1; k < digits; ++k) w.whole += static_cast<char>('0' + pick(10));
        if (digits == 1 && pick(5) == 0) w.whole = "0";
        if (pick(40) == 0) w.whole = "10000000";
        const std::size_t decimals = pick(2) == 0 ? 0 : 1 + pick(max_fraction);
        for (std::size_t k = 0; k < decimals; ++k) w.fraction += static_cast<char>('0' + pick(10));
        return w;
    }
    std::vector<Written> list(std::size_t max_fraction = 3) {
        std::vector<Written> out(1 + pick(6));
        for (auto& w : out) w = number(max_fraction);
        return out;
    }
    std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_); }

  private:
    std::mt19937 random_{20240607};
};

std::string joined(const std::vector<Written>& list, std::string_view mark, std::string_view separator,
                   std::string_view point = ".") {
    std::string out;
    for (std::size_t k = 0; k < list.size(); ++k) out += (k ? std::string(separator) : "") + list[k].with(mark, point);
    return out;
}

Numbers values(const std::vector<Written>& list) {
    Numbers out;
    for (const auto& w : list) out.push_back(w.value());
    return out;
}

// Whether a number of the list has digit groups to mark.
bool grouped(const std::vector<Written>& list) {
    return std::any_of(list.begin(), list.end(), [](const Written& w) { return w.whole.size() > 3; });
}

// Whether a number of the list has a group that starts with 0 ("000" of 1 000), an entry no one
// types where a space before it would separate.
bool zero_group(const std::vector<Written>& list) {
    return std::any_of(list.begin(), list.end(), [](const Written& w) {
        for (std::size_t k = w.whole.size(); k > 3; k -= 3)
            if (w.whole[k - 3] == '0') return true;
        return false;
    });
}

// Whether a comma between two numbers of the list written with `mark` may be a decimal comma: the
// grammar reads the two joined by a point as one number.
bool comma_may_be_decimal(const std::vector<Written>& list, const std::string& mark) {
    for (std::size_t k = 1; k < list.size(); ++k)
        if (!list[k].negative && qo::read_user_number(list[k - 1].with(mark) + "." + list[k].with(mark))) return true;
    return false;
}

// Random lists written every way a list is read (each separator, each mark that groups digits,
// brackets or none; typed, pasted with and without tabs, asked) read back as the numbers written,
// and written every way a list is refused (a decimal comma beside another separator, commas that
// the list does not settle, a comma between digits where spaces group them, an entry no one types,
// lines that read both as numbers and as entries) are refused: never read as other entries.
TEST(ListReading, GeneratedListsReadAsWrittenOrAreRefused) {
    Lists lists;
    std::size_t read = 0, refused = 0;
    auto expect_read = [&](const Reading& r, const Numbers& want, const std::string& how) {
        ++read;
        EXPECT_TRUE(r && *r == want) << how << " read " << shown(r);
    };
    auto expect_refused = [&](const Reading& r, const std::string& how) {
        ++refused;
        EXPECT_FALSE(r) << how << " read " << shown(r);
    };
    const std::string marks[] = {"", ",", "_", " ", "\u00a0", "\u2009", "\u202f"};
    const std::string separators[] = {", ", ",", "; ", ";", " ", "\t", "\n"};
    for (int round = 0; round < 300; ++round) {
        const auto list = lists.list();
        const Numbers want = values(list);
        const bool several = list.size() > 1;
        for (const std::string& mark : marks) {
            // A comma groups digits only where something else separates the entries, and a plain space
            // only where ", " does.
            for (const std::string& separator : separators) {
                if ((mark == "," && (separator == "," || !several)) || (mark == " " && (separator != ", " || !several)))
                    continue;
                const std::string text = joined(list, mark, separator);
                // Where spaces group digits, a comma between digits that may be a decimal one is no
                // separator the list settles.
                const bool space_mark = mark == "\u00a0" || mark == "\u2009" || mark == "\u202f";
                if (separator == "," && space_mark && grouped(list) && comma_may_be_decimal(list, mark)) {
                    expect_refused(typed(text), "typed '" + text + "'");
                    expect_refused(asked("[" + text + "]"), "asked '[" + text + "]'");
                    expect_refused(pasted(text + "\n"), "a pasted line '" + text + "'");
                    continue;
                }
                expect_read(typed(text), want, "typed '" + text + "'");
                expect_read(typed("[" + text + "]"), want, "typed '[" + text + "]'");
                if (separator == ", " || separator == ",") {
                    expect_read(asked("[" + text + "]"), want, "asked '[" + text + "]'");
                    if (several && separator == ", ")
                        expect_read(asked("(" + text + ")"), want, "asked '(" + text + ")'");
                }
                // A line of a paste reads as typed; its rows, each a line, as a table.
                if (separator != "\n" && separator != "\t" && mark != " ") {
                    expect_read(pasted(text + "\r\n"), want, "a pasted line '" + text + "'");
                    const std::string rows = text + "\n" + text + "\n";
                    Numbers twice = want;
                    twice.insert(twice.end(), want.begin(), want.end());
                    if (several) expect_read(pasted(rows, true), twice, "pasted rows '" + rows + "'");
                }
            }
            // Cells shown by tabs, quoted or not; a column of lines, where no comma can separate.
            std::string cells, quoted, column;
            for (const auto& w : list) {
                cells += (cells.empty() ? "" : "\t") + w.with(mark);
                quoted += (quoted.empty() ? "" : "\t") + ("\"" + w.with(mark) + "\"");
                column += w.with(mark) + "\n";
            }
            if (several) {
                expect_read(pasted(cells + "\n"), want, "pasted cells '" + cells + "'");
                expect_read(pasted(quoted + "\r\n", true), want, "pasted quoted cells '" + quoted + "'");
            }
            if (mark != "," && mark != " ") {
                expect_read(pasted(column), want, "a pasted column '" + column + "'");
                expect_read(pasted(column, true), want, "a pasted column '" + column + "' into a table");
            } else if (mark == "," && several) {
                // Its commas read as the lines that settle them say, or it is refused.
                const Reading r = pasted(column);
                if (r) expect_read(r, want, "a pasted column '" + column + "'");
            } else if (mark == " " && several) {
                // Lines grouped by a plain space read two ways, unless a group no one types settles
                // that plain spaces group.
                if (zero_group(list) || !grouped(list))
                    expect_read(pasted(column), want, "a pasted column '" + column + "'");
                else
                    expect_refused(pasted(column), "a pasted column '" + column + "'");
            }
            // A CSV file's quoted cells.
            if (several && mark != " ") {
                std::string csv;
                for (const auto& w : list) csv += (csv.empty() ? "" : ",") + ("\"" + w.with(mark) + "\"");
                expect_read(typed(csv), want, "typed CSV '" + csv + "'");
                expect_read(pasted(csv + "\n"), want, "a pasted CSV line '" + csv + "'");
                Numbers twice = want;
                twice.insert(twice.end(), want.begin(), want.end());
                expect_read(pasted(csv + "\n" + csv + "\n", true), twice, "pasted CSV '" + csv + "'");
            }
        }

        // Plain spaces between digit groups, where a group no one types ("000") settles that they
        // group, whatever else separates the entries; beside a bare comma, as with any space that
        // groups, a comma that may be a decimal one is refused.
        auto settled_list = list;
        settled_list[0].whole =
            std::to_string(1 + lists.pick(99)) + "0" + std::to_string(lists.pick(10)) + std::to_string(lists.pick(10));
        const Numbers settled_want = values(settled_list);
        for (const char* separator : {", ", "; ", ";", "\t", "\n", ","}) {
            const std::string text = joined(settled_list, " ", separator);
            if (std::string_view(separator) == "," && comma_may_be_decimal(settled_list, " ")) {
                expect_refused(typed(text), "typed '" + text + "'");
                continue;
            }
            expect_read(typed(text), settled_want, "typed '" + text + "'");
            if (std::string_view(separator) != "\t")
                expect_read(pasted(text + "\n"), settled_want, "pasted '" + text + "'");
            if (std::string_view(separator) == ", ")
                expect_read(asked("[" + text + "]"), settled_want, "asked '[" + text + "]'");
        }

        // In a question's brackets white space separates no entries, so a plain space groups digits
        // beside any separator; beside a bare comma, a comma that may be a decimal one is refused.
        for (const char* separator : {", ", ",", "; ", ";"}) {
            const std::string text = "[" + joined(list, " ", separator) + "]";
            if (std::string_view(separator) == "," && grouped(list) && comma_may_be_decimal(list, " "))
                expect_refused(asked(text), "asked '" + text + "'");
            else
                expect_read(asked(text), want, "asked '" + text + "'");
        }

        // A number's "%" after one space is its own, typed, pasted and in a pasted column.
        Numbers hundredths;
        std::string percents;
        for (const auto& w : list) {
            hundredths.push_back(std::strtod((w.plain() + "e-2").c_str(), nullptr));
            percents += w.with("") + " %\r\n";
        }
        for (const char* separator : {", ", "; ", "\t", " "}) {
            std::string text;
            for (const auto& w : list) text += (text.empty() ? "" : separator) + w.with("") + " %";
            expect_read(typed(text), hundredths, "typed '" + text + "'");
            expect_read(pasted(text + "\n"), hundredths, "pasted '" + text + "'");
        }
        expect_read(pasted(percents), hundredths, "a pasted column '" + percents + "'");

        // Digits grouped by a figure or en space, which groups none: never entries.
        if (grouped(list)) {
            for (const char* mark : {"\u2007", "\u2002"}) {
                for (const char* separator : {", ", "; ", " ", "\n"}) {
                    const std::string text = joined(list, mark, separator);
                    expect_refused(typed(text), "typed '" + text + "'");
                    expect_refused(pasted(text + "\n"), "pasted '" + text + "'");
                }
            }
        }

        // Decimal commas: a European list whose decimals have one or two digits, so that no comma
        // could group three, beside any separator but a bare comma.
        const auto european = lists.list(2);
        const bool decimals =
            std::any_of(european.begin(), european.end(), [](const Written& w) { return !w.fraction.empty(); });
        if (european.size() > 1 && decimals) {
            for (const char* separator : {"; ", ";", " ", "\t", ", "}) {
                for (const char* mark : {"", ".", "\u00a0"}) {
                    const std::string text = joined(european, mark, separator, ",");
                    expect_refused(typed(text), "typed '" + text + "'");
                    if (std::string_view(separator) == ", ")
                        expect_refused(asked("[" + text + "]"), "asked '[" + text + "]'");
                    if (std::string_view(separator) != "\t")
                        expect_refused(pasted(text + "\n" + text + "\n", true), "pasted rows '" + text + "'");
                }
            }
            // A spreadsheet's column of them, or its cells.
            std::string column, cells;
            for (const auto& w : european) {
                column += w.with(".", ",") + "\n";
                cells += (cells.empty() ? "" : "\t") + w.with("", ",");
            }
            expect_refused(pasted(column), "a pasted column '" + column + "'");
            expect_refused(pasted(cells + "\n", true), "pasted cells '" + cells + "'");
            // Beside a bare comma, a decimal comma before a 0 leaves an entry no one types ("1,05"),
            // and where another number groups with a space, a comma between digits groups none.
            auto zeros = european;
            for (auto& w : zeros)
                if (!w.fraction.empty()) w.fraction = "0" + std::to_string(1 + lists.pick(9));
            const std::string bare = joined(zeros, "", ",", ",");
            expect_refused(typed(bare), "typed '" + bare + "'");
            expect_refused(asked("[" + bare + "]"), "asked '[" + bare + "]'");
            expect_refused(pasted(bare + "\n" + bare + "\n", true), "pasted rows '" + bare + "'");
            if (grouped(european)) {
                const std::string spaced = joined(european, "\u202f", ",", ",");
                expect_refused(typed(spaced), "typed '" + spaced + "'");
                expect_refused(asked("[" + spaced + "]"), "asked '[" + spaced + "]'");
                expect_refused(pasted(spaced + "\n"), "a pasted line '" + spaced + "'");
            }
        }

        // Commas that the list does not settle: after an entry no one types, a comma that could group
        // three more digits as well.
        const std::size_t lead = 1 + lists.pick(999), rest = lists.pick(100), more = 100 + lists.pick(900);
        const std::string settled = std::to_string(lead) + ",0" + (rest < 10 ? "0" : "") + std::to_string(rest);
        const std::string unsettled = settled + "," + std::to_string(more);
        expect_refused(typed(unsettled), "typed '" + unsettled + "'");
        expect_refused(asked("[" + unsettled + "]"), "asked '[" + unsettled + "]'");
        expect_refused(pasted(unsettled + "\n" + unsettled + "\n"), "pasted '" + unsettled + "'");
        // Settled, the commas before the entry no one types grouping where they can: "1,500,2,000".
        const std::size_t short_lead = 1 + lists.pick(99);
        const std::string both = std::to_string(short_lead) + "," + std::to_string(more) + "," +
                                 std::to_string(lead % 99 + 1) + ",0" + (rest < 10 ? "0" : "") + std::to_string(rest);
        const Numbers two = {static_cast<double>(short_lead * 1000 + more),
                             static_cast<double>((lead % 99 + 1) * 1000 + rest)};
        expect_read(typed(both), two, "typed '" + both + "'");
        expect_read(asked("[" + both + "]"), two, "asked '[" + both + "]'");
    }
    EXPECT_GT(read, 50000u);
    EXPECT_GT(refused, 5000u);
}

} // namespace
