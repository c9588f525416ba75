// A question's list written without brackets is read through the whole question reader as the
// entries written, or it is left unread with a note: never as other entries, and never in the place
// of another list.
#include "act/lib.hpp"
#include "qo/ask/ask.hpp"
#include "qo/model/coerce.hpp"
#include "qo/model/pack.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <variant>
#include <vector>

namespace {

using Numbers = std::vector<double>;

std::string text_of(const qo::json::Value* v) { return v && v->is_string() ? v->as_string() : "<none>"; }

// The list an answer fills `symbol` with, as numbers: a documented question's form hands the field
// its text, which the field reads. Nothing where the input is not filled.
std::optional<Numbers> list_of(const qo::json::Value& answer, const std::string& symbol) {
    const qo::json::Value* inputs = answer.find("inputs");
    const qo::json::Value* value = inputs ? inputs->find(symbol) : nullptr;
    if (!value) return std::nullopt;
    Numbers out;
    if (value->is_array()) {
        for (const auto& item : value->as_array())
            out.push_back(item.is_number() ? item.as_double() : std::numeric_limits<double>::quiet_NaN());
        return out;
    }
    const Numbers nothing{std::numeric_limits<double>::quiet_NaN()}; // never the entries written
    if (!value->is_string()) return nothing;
    qo::InputSpec spec;
    spec.symbol = symbol;
    spec.type = "vector";
    const auto arg = qo::coerce_input(spec, qo::InputValue::text(value->as_string()));
    if (arg)
        if (const auto* list = std::get_if<std::vector<double>>(&*arg)) return *list;
    return nothing;
}

std::string shown(const std::optional<Numbers>& list) {
    if (!list) return "nothing";
    std::string out = "[";
    for (double x : *list) out += (out.size() > 1 ? ", " : "") + std::to_string(x);
    return out + "]";
}

// A random number up to 10^7, whole or with decimals, negative or not, as the writer means it.
struct Written {
    bool negative = false;
    std::string whole, fraction;

    std::string plain() const { return (negative ? "-" : "") + whole + (fraction.empty() ? "" : "." + fraction); }
    double value() const { return std::strtod(plain().c_str(), nullptr); }
    // Its hundredths, read from the text once as a field reads "12.5%".
    double hundredths() const { return std::strtod((plain() + "e-2").c_str(), nullptr); }
    // With its whole part grouped in threes by `mark`, `currency` after its sign, `point` before the
    // fraction.
    std::string with(std::string_view mark, std::string_view currency = "", std::string_view point = ".") const {
        std::string grouped;
        for (std::size_t k = 0; k < whole.size(); ++k) {
            if (k > 0 && (whole.size() - k) % 3 == 0) grouped += mark;
            grouped += whole[k];
        }
        return (negative ? "-" : "") + std::string(currency) + grouped +
               (fraction.empty() ? "" : std::string(point) + fraction);
    }
};

class Lists {
  public:
    Written number(std::size_t max_digits = 7, std::size_t max_fraction = 3) {
        Written w;
        w.negative = pick(4) == 0;
        const std::size_t digits = 1 + pick(max_digits);
        w.whole = std::to_string(1 + pick(9));
        for (std::size_t k = 1; k < digits; ++k) w.whole += static_cast<char>('0' + pick(10));
        if (digits == 1 && pick(5) == 0) w.whole = "0";
        if (max_digits == 7 && pick(40) == 0) w.whole = "10000000";
        const std::size_t decimals = pick(2) == 0 ? 0 : 1 + pick(max_fraction);
        for (std::size_t k = 0; k < decimals; ++k) w.fraction += static_cast<char>('0' + pick(10));
        return w;
    }
    std::vector<Written> list(std::size_t entries) {
        std::vector<Written> out(entries);
        for (auto& w : out) w = number();
        return out;
    }
    // Times one to the list's length, some of them half a year later.
    std::vector<Written> times(std::size_t entries) {
        std::vector<Written> out(entries);
        for (std::size_t k = 0; k < entries; ++k) out[k] = Written{false, std::to_string(k + 1), pick(3) ? "" : "5"};
        return out;
    }
    std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_); }

  private:
    std::mt19937 random_{20261218};
};

// Whether some entry has digits a mark would group.
bool grouped(const std::vector<Written>& list) {
    return std::any_of(list.begin(), list.end(), [](const Written& w) { return w.whole.size() > 3; });
}

// How a question's run writes its entries: what stands between two of them, and before the last.
struct Joining {
    std::string_view between, last;
};

std::string joined(const std::vector<Written>& list, const Joining& joining, std::string_view mark,
                   std::string_view currency = "", std::string_view point = ".", std::string_view after = "") {
    std::string out;
    for (std::size_t k = 0; k < list.size(); ++k) {
        if (k) out += k + 1 == list.size() ? joining.last : joining.between;
        out += list[k].with(mark, currency, point) + std::string(after);
    }
    return out;
}

Numbers values(const std::vector<Written>& list) {
    Numbers out;
    for (const auto& w : list) out.push_back(w.value());
    return out;
}

std::string filled(std::string_view form, const std::string& amounts, const std::string& times) {
    std::string out(form);
    out.replace(out.find("{a}"), 3, amounts);
    out.replace(out.find("{t}"), 3, times);
    return out;
}

// Every way a question writes a list of amounts and a list of times.
constexpr std::string_view kForms[] = {
    "Present value of cash flows: amounts = {a}, times = {t}, i = 0.05",
    "What is the present value of the cash flows {a} at times {t} with i = 0.05?",
    "Present value of cash flows: amounts {a} at times {t}, i = 0.05",
    "Present value of cash flows: times = {t}; amounts = {a}; i = 0.05",
};

class Sweep {
  public:
    // The question's list of `symbol` is `amounts` (nothing: it must be left unread, with a note),
    // its times `times` or nothing; neither list is ever read as other entries, nor as the other.
    void expect(const std::string& question, const std::optional<Numbers>& amounts, const Numbers& times,
                bool amounts_may_be_unread = false) {
        SCOPED_TRACE(question);
        const qo::json::Value answer = qo::ask_question(act::shared_model(), question);
        const auto read_amounts = list_of(answer, symbol_), read_times = list_of(answer, "times");
        if (read_times) {
            EXPECT_EQ(*read_times, times) << "times read as " << shown(read_times);
        }
        if (amounts) {
            read_ += read_amounts.has_value();
            if (read_amounts || !amounts_may_be_unread) {
                EXPECT_EQ(read_amounts, amounts) << symbol_ << " read as " << shown(read_amounts);
            }
            return;
        }
        ++refused_;
        EXPECT_FALSE(read_amounts) << symbol_ << " read as " << shown(read_amounts);
        const std::string message = text_of(answer.find("message"));
        EXPECT_TRUE(message.find("not read") != std::string::npos ||
                    message.find("reads two ways") != std::string::npos ||
                    message.find("not a list of numbers") != std::string::npos)
            << message;
    }
    std::string symbol_ = "amounts";
    std::size_t read_ = 0, refused_ = 0;
};

// Lists that read as other entries before: each is read as written, or left unread.
TEST(AskedListsWithoutBrackets, ReadAsWrittenOrLeftUnread) {
    struct Case {
        const char* question;
        const char* symbol;
        std::optional<Numbers> list; // nothing: left unread
    };
    const Case cases[] = {
        {"Present value of cash flows: amounts = 1,000, 2,000, times = 1, 2", "amounts", Numbers{1000, 2000}},
        {"Present value of cash flows: amounts = 1,000, 2,000, times = 1, 2", "times", Numbers{1, 2}},
        {"Present value of cash flows: amounts = 1 000, 2 000, 3 000, times = 1, 2, 3", "amounts",
         Numbers{1000, 2000, 3000}},
        {"Whole life insurance: q = 0.1, 0.2, 0.5 and 1, i = 0.05, S = 1000", "q", Numbers{0.1, 0.2, 0.5, 1}},
        // A digit group after a no-break space ends no entry where bare commas separate them, and
        // what follows it is no list of its own.
        {"Present value of cash flows: amounts = 491,-7,183\u00a0778.3,168, times = 1,2,3,4, i = 0.05", "amounts",
         Numbers{491, -7, 183778.3, 168}},
        {"Present value of cash flows: amounts = 491,-7,183\u00a0778.3,168, times = 1,2,3,4, i = 0.05", "times",
         Numbers{1, 2, 3, 4}},
        // Beside digits grouped by spaces, a bare comma may be a decimal one ("5,6"): nothing settles it.
        {"Present value of cash flows: amounts = 5,6,1\u202f000\u202f000, times = 1,2,3, i = 0.05", "amounts",
         std::nullopt},
        // An entry with its currency written as a word before it is one of the list's: the list's
        // commas are not settled without it, and no part of the list is another list.
        {"Present value of cash flows: amounts = USD 6,639,337, USD 6,070, USD 9,641,744, times = 1, 2, 3", "amounts",
         std::nullopt},
        {"Present value of cash flows: amounts = USD 6,639,337, USD 6,070, USD 9,641,744, times = 1, 2, 3", "times",
         Numbers{1, 2, 3}},
        {"Present value of cash flows: amounts = 7,114, -USD 6,639,337, times = 1, 2", "amounts", std::nullopt},
        {"Present value of cash flows: amounts = 6,639,337 USD, 6,070 USD, times = 1, 2", "amounts",
         Numbers{6639337, 6070}},
        // A list named before it is that input's, wherever it stands.
        {"Present value of cash flows: times = 1.5, 2.5, 3.5; amounts = 891, 933.23, 9601290; i = 0.05", "amounts",
         Numbers{891, 933.23, 9601290}},
        {"Present value of cash flows: times = 1.5, 2.5, 3.5; amounts = 891, 933.23, 9601290; i = 0.05", "times",
         Numbers{1.5, 2.5, 3.5}},
        {"Present value of cash flows: times = 1, 2; amounts = 1,5, 2,5; i = 0.05", "times", Numbers{1, 2}},
        {"Present value of cash flows: times = 1, 2; amounts = 1,5, 2,5; i = 0.05", "amounts", std::nullopt},
        // So is an entry in parentheses, a negative as accounts write it, wherever it stands.
        {"Present value of cash flows: amounts = 891, (933.23), 9,601,290, times = 1, 2, 3, i = 0.05", "amounts",
         std::nullopt},
        {"Present value of cash flows: amounts = 891, (933.23), 9,601,290, times = 1, 2, 3, i = 0.05", "times",
         Numbers{1, 2, 3}},
        {"Present value of cash flows: amounts = (410), 3,451,959.84, 746.6, times = 1, 2, 3", "amounts", std::nullopt},
        {"Present value of cash flows: amounts = 825,102, 217, (2,620,466), times = 1, 2, 3", "amounts", std::nullopt},
        // The words after a list name it as the words before it do.
        {"What is the present value at i = 5% with 1, 2, 3 as the times and 100, 150, 120 as the amounts?", "amounts",
         Numbers{100, 150, 120}},
        {"What is the present value at i = 5% with 1, 2, 3 as the times and 100, 150, 120 as the amounts?", "times",
         Numbers{1, 2, 3}},
        {"Expected claims method: elr = 0.65, with 100, 200, 300 paid and 1000, 2000, 3000 earned", "paid",
         Numbers{100, 200, 300}},
        // The numbers after a value read alone are no list, however many follow it.
        {"Poisson-gamma credibility: alpha = 3, theta = 0.5, 2, 1, 3", "counts", std::nullopt},
        {"What is the present value at i = 5%, 100, 200, 300 at times 1, 2, 3?", "amounts", std::nullopt},
        {"What is the present value at i = 5%, 100, 200, 300 at times 1, 2, 3?", "times", Numbers{1, 2, 3}},
        // A percent after a list's bracket may mean each entry or the last: the list is not read.
        {"What is the present value of the cash flows [100, 200, 300] at times [1, 2, 3]% with i = 0.05?", "times",
         std::nullopt},
        {"What is the present value of the cash flows [100, 200, 300] at times [1, 2, 3] % with i = 0.05?", "times",
         std::nullopt},
        {"Whole life insurance: q = [10, 20, 50, 100]%, i = 0.05, S = 1000", "q", std::nullopt},
        // A last value whose words name a number is that number's, not the list's.
        {"What is the present value of cash flows of 100, 200 and 300 at times 1, 2, 3 and 5% interest?", "times",
         Numbers{1, 2, 3}},
        {"What is the present value of cash flows of 100, 200 and 300 at times 1, 2, 3, 0.05 interest?", "times",
         Numbers{1, 2, 3}},
        {"Expected claims method: paid 100, 200, 300 and premiums 1000, 2000, 3000 and 0.65 as the loss ratio?", "P",
         Numbers{1000, 2000, 3000}},
        // A remark beside an entry, or a word or an ellipsis that joins more values on, leaves the whole
        // list unread: no part of it is another list.
        {"Present value of cash flows: amounts 100 (paid), 200, 300, times 1, 2, 3, i = 5%", "amounts", std::nullopt},
        {"Present value of cash flows: amounts 100, 200 (paid), 300, 400, times 1, 2, 3, 4, i = 5%", "times",
         Numbers{1, 2, 3, 4}},
        {"Present value of cash flows: amounts 100, 200 (paid), 300, 400, times 1, 2, 3, 4, i = 5%", "amounts",
         std::nullopt},
        {"Present value of cash flows: amounts 100, 200, 300 then 400, times 1, 2, 3, 4, i = 5%", "amounts",
         std::nullopt},
        {"Present value of cash flows: amounts 100, 200, 300, times 1, 2 or 3, i = 5%", "times", std::nullopt},
        {"What is the present value of cash flows of 100, 200, ..., 500 at times 1, 2, ..., 5 with i = 5%?", "amounts",
         std::nullopt},
        {"What is the present value of cash flows of 100, 200, \u2026, 500 at times 1, 2, \u2026, 5 with i = 5%?",
         "times", std::nullopt},
        // An entry no one types is no number in a question's list either.
        {"Present value of cash flows: amounts = 05, 10, times = 1, 2, i = 0.05", "amounts", std::nullopt},
        {"Present value of cash flows: amounts = 100, 050, 10, times = 1, 2, 3, i = 0.05", "amounts", std::nullopt},
        // Values parted by ";" are no run, nor is any part of them.
        {"Present value of cash flows: amounts 900; 241,312; 1,765,970, times 1, 2, 3, i = 5%", "amounts",
         std::nullopt},
        {"Present value of cash flows: amounts 100; 200; 300,400,500, times 1, 2, 3, 4, 5, i = 5%", "amounts",
         std::nullopt},
        {"Present value of cash flows: amounts = 1,000, 2,000, 3,000; times = 1, 2, 3; i = 5%", "amounts",
         Numbers{1000, 2000, 3000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.question);
        EXPECT_EQ(list_of(qo::ask_question(act::shared_model(), c.question), c.symbol), c.list);
    }
}

// Random lists of amounts, written every way a question's run reads them and every way it refuses
// them, in several questions: each reads back as written (the same list in brackets reads alike),
// or is left unread with a note; the times beside them are the times or nothing.
TEST(AskedListsWithoutBrackets, GeneratedListsReadAsWrittenOrAreLeftUnread) {
    Lists lists;
    Sweep sweep;
    const std::string_view marks[] = {"", ",", " ", "\u00a0", "\u2009", "\u202f"};
    const Joining joinings[] = {{", ", ", "}, {",", ","}, {", ", " and "}, {", ", ", and "}};
    for (int round = 0; round < 40; ++round) {
        const std::size_t entries = 1 + lists.pick(6);
        const bool several = entries > 1;
        const auto amounts = lists.list(entries);
        const auto times = lists.times(entries);
        const Numbers want = values(amounts), when = values(times);
        const std::string_view form = kForms[round % std::size(kForms)];
        for (const Joining& joining : joinings) {
            const std::string t = joined(times, joining, "");
            const bool spaced = joining.between == ", ";
            // One entry is a single value, which fills no list; two need ", " between them ("1 and 2",
            // "1,2" are no list).
            const bool may_be_unread = !several || (entries == 2 && (joining.last == " and " || !spaced));
            for (std::string_view mark : marks) {
                // A comma groups digits only where ", " separates the entries, and so does a plain space.
                if ((mark == "," || mark == " ") && (!spaced || !several)) continue;
                // Beside digits grouped by spaces a bare comma may be a decimal one, and the list may be
                // left unread.
                const bool unsettled = !spaced && !mark.empty() && grouped(amounts);
                for (std::string_view currency : {"", "$"}) {
                    const std::string a = joined(amounts, joining, mark, currency);
                    sweep.expect(filled(form, a, t), want, when, may_be_unread || unsettled);
                    if (joining.last == joining.between && several && spaced)
                        sweep.expect(filled(form, "[" + a + "]", "[" + t + "]"), want, when);
                }
                // A percent on an amount, in a list as alone, leaves it unread.
                if (several && !may_be_unread)
                    sweep.expect(filled(form, joined(amounts, joining, mark, "", ".", "%"), t), std::nullopt, when);
            }
        }

        // A currency written as a word after each entry is read with it; written before each, it
        // leaves the list unread, as does an entry in parentheses.
        if (several) {
            const std::string t = joined(times, {", ", ", "}, "");
            sweep.expect(filled(form, joined(amounts, {", ", ", "}, ",", "", ".", " USD"), t), want, when);
            std::string before;
            for (const auto& w : amounts) before += (before.empty() ? "" : ", ") + w.with(",", "USD ");
            sweep.expect(filled(form, before, t), std::nullopt, when);
            // One entry in parentheses, as accounts write a negative.
            const std::size_t k = lists.pick(entries);
            std::string accounts;
            for (std::size_t j = 0; j < entries; ++j) {
                Written w = amounts[j];
                w.negative = w.negative && j != k;
                accounts += (j ? ", " : "") + (j == k ? "(" + w.with(",") + ")" : w.with(","));
            }
            sweep.expect(filled(form, accounts, t), std::nullopt, when);
        }

        // Decimal commas: entries whose decimals have one or two digits and whose whole part has no
        // group, so that no comma could group three digits.
        std::vector<Written> european(1 + entries);
        for (auto& w : european) {
            w = lists.number(3, 2);
            if (w.fraction.empty()) w.fraction = std::to_string(1 + lists.pick(9));
        }
        const auto european_times = lists.times(european.size());
        const std::string t = joined(european_times, {", ", ", "}, "");
        const Numbers more_times = values(european_times);
        for (const Joining& joining : {Joining{", ", ", "}, Joining{", ", " and "}, Joining{" and ", " and "}})
            for (std::string_view currency : {"", "$"})
                sweep.expect(filled(form, joined(european, joining, "", currency, ","), t), std::nullopt, more_times);

        // Commas the list does not settle: after an entry no one types, a comma that could group three
        // more digits as well.
        const std::size_t lead = 1 + lists.pick(999), rest = lists.pick(100), more = 100 + lists.pick(900);
        const std::string unsettled =
            std::to_string(lead) + ",0" + (rest < 10 ? "0" : "") + std::to_string(rest) + "," + std::to_string(more);
        const auto two_times = lists.times(2);
        sweep.expect(filled(form, unsettled, joined(two_times, {", ", ", "}, "")), std::nullopt, values(two_times));

        // A scale, a unit or a word the reading does not know after an entry.
        if (several) {
            for (std::string_view word : {"thousand", "million", "k", "months", "apples"}) {
                for (std::string_view mark : {"", ","}) {
                    const std::string a = joined(amounts, {", ", ", "}, mark) + " " + std::string(word);
                    sweep.expect(filled(form, a, joined(times, {", ", ", "}, "")), std::nullopt, when);
                }
            }
            const std::string first = amounts.front().with(",") + " thousand";
            sweep.expect(filled(form, first + ", " + joined({amounts.begin() + 1, amounts.end()}, {", ", ", "}, ","),
                                joined(times, {", ", ", "}, "")),
                         std::nullopt, when);
        }
    }
    EXPECT_GT(sweep.read_, 1500u);
    EXPECT_GT(sweep.refused_, 400u);
}

// Random probabilities of death, written as decimals or as percents, read as written: "and" before
// the last keeps it in the list.
TEST(AskedListsWithoutBrackets, GeneratedProbabilitiesReadAsWritten) {
    Lists lists;
    Sweep sweep;
    sweep.symbol_ = "q";
    const Joining joinings[] = {{", ", ", "}, {",", ","}, {", ", " and "}, {", ", ", and "}};
    for (int round = 0; round < 60; ++round) {
        const std::size_t entries = 1 + lists.pick(6);
        std::vector<Written> decimals(entries), percents(entries);
        Numbers want, hundredths;
        for (std::size_t k = 0; k < entries; ++k) {
            decimals[k] = Written{false, "0", std::to_string(1 + lists.pick(999))};
            if (k + 1 == entries && lists.pick(3) == 0) decimals[k] = Written{false, "1", ""};
            percents[k] = Written{false, std::to_string(1 + lists.pick(100)), lists.pick(2) ? "" : "5"};
            want.push_back(decimals[k].value());
            hundredths.push_back(percents[k].hundredths());
        }
        for (const Joining& joining : joinings) {
            const bool may_be_unread =
                entries == 1 || (entries == 2 && (joining.last == " and " || joining.between == ","));
            sweep.expect("Whole life insurance: q = " + joined(decimals, joining, "") + ", i = 0.05, S = 1000", want,
                         {}, may_be_unread);
            sweep.expect("Whole life insurance: q = " + joined(percents, joining, "", "", ".", "%") +
                             ", i = 0.05, S = 1000",
                         hundredths, {}, may_be_unread);
        }
    }
    EXPECT_GT(sweep.read_, 300u);
}

} // namespace
