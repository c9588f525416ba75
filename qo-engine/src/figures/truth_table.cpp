// The answer over every combination of the truth values its text inputs hold: a list of
// assignments rewritten row by row, or boolean formulas with their variables replaced by
// constants. The procedure evaluates every rewritten text; nothing here evaluates a formula.
#include "builders.hpp"
#include "qo/text/num.hpp"
#include "readers.hpp"
#include "values.hpp"

#include <algorithm>
#include <fmt/format.h>

namespace qo::figures {

namespace {

// Chooses a truth table by what the text inputs can be read as, and fills it with re-runs.
// truth_table_figure looks for a list of assignments first and sends it to assignment_table;
// otherwise formula_table gathers the readable formulas. Both rewrite input text row by row, get
// numbers through run_value and hand columns of cells to drawn. A row is an integer whose highest
// bit belongs to the first variable, and bit, own_row, ring_of and the drawing code share that
// order. The budget is checked before the rows are run, and too few values mean no figure.
constexpr std::size_t kMaxFormulaInputs = 3;
constexpr std::size_t kMaxTableVariables = 4;
constexpr std::size_t kMaxAssignmentText = 40;

struct TextInput {
    std::string name;
    std::string text;
};

struct FormulaInput {
    std::string name;
    std::string text;
    std::vector<VariableOccurrence> occurrences;
};

struct Ring {
    std::string name;
    std::uint64_t row = 0;
};

bool truth_or_number(const json::Value& v) { return v.is_bool() || finite_number(v).has_value(); }

// The output's value in an answer: 1 or 0 for a truth value, a finite number as it is.
std::optional<double> output_value(const std::vector<AnswerValue>& values, std::string_view symbol) {
    auto found = std::ranges::find(values, symbol, &AnswerValue::symbol);
    if (found == values.end()) return std::nullopt;
    if (found->value.is_bool()) return found->value.as_bool() ? 1.0 : 0.0;
    return finite_number(found->value);
}

// Gives no value when the re-run yields nothing or the new answer has no boolean or finite number
// under symbol. budget.model is dereferenced, so it must not be null; truth_table_figure checks
// that before any run.
std::optional<double> run_value(RerunBudget& budget, const RequestInputs& inputs, std::string_view symbol) {
    auto run = rerun_within_budget(budget, inputs);
    if (!run) return std::nullopt;
    return output_value(answer_values(*budget.model, budget.key, *run), symbol);
}

TruthCell cell_of(std::optional<double> v) { return v ? TruthCell{true, *v} : TruthCell{}; }

// The answer value the table shows: the answered quantity when `accepts` it, else the first that does.
const AnswerValue* figure_output(const PlanContext& context, bool (*accepts)(const json::Value&)) {
    for (const AnswerValue& v : context.values)
        if (v.symbol == context.answered_quantity && accepts(v.value)) return &v;
    for (const AnswerValue& v : context.values)
        if (accepts(v.value)) return &v;
    return nullptr;
}

std::vector<TextInput> text_inputs(const PlanContext& context) {
    std::vector<TextInput> out;
    for (const RequestInput& input : context.request_inputs) {
        auto info = std::ranges::find(context.inputs, input.first, &InputInfo::symbol);
        if (info == context.inputs.end() || info->type != "text") continue;
        if (auto text = input_value_text(input.second)) out.push_back({input.first, std::move(*text)});
    }
    return out;
}

bool upper_letter(char c) { return c >= 'A' && c <= 'Z'; }

// The truth value written in the style of the word it replaces: "1" for "0", "t" for "f", "True"
// for "False", "FALSE" for "TRUE".
std::string styled_word(std::string_view replaced, bool value) {
    // replaced must not be empty, because its first character is read below. Its length picks the
    // short or the long word, and a single capital such as T takes the all-capitals branch and
    // gives T or F.
    if (replaced == "0" || replaced == "1") return value ? "1" : "0";
    std::string word = replaced.size() == 1 ? (value ? "t" : "f") : (value ? "true" : "false");
    if (std::ranges::all_of(replaced, upper_letter)) {
        for (char& c : word) c = static_cast<char>(c - 'a' + 'A');
        return word;
    }
    if (upper_letter(replaced.front())) return capitalise_first(word);
    return word;
}

// Reads variable i of n from the row number: row 5 of 3 variables is 101, so i = 1 gives 5 >> 1 =
// 2, whose lowest bit is 0. i must be below n.
bool bit(std::uint64_t row, std::size_t n, std::size_t i) { return (row >> (n - 1 - i)) & 1; }

std::string joined(const std::vector<std::string>& items, std::string_view separator) {
    return fmt::format("{}", fmt::join(items, separator));
}

std::string drawn(const std::vector<std::string>& variables, const std::vector<TruthColumn>& columns,
                  const std::optional<std::uint64_t>& ring, std::string_view note) {
    if (variables.size() <= kMaxTableVariables)
        return draw_truth_table(variables, columns, ring.has_value(), ring.value_or(0), note);
    // A map cell holds one value, so the map shows the last column alone. Callers must pass at
    // least one column and put the one to be mapped last.
    return draw_karnaugh_map(variables, columns.back().cells, ring.has_value(), ring.value_or(0), note);
}

std::optional<FigureParts> assignment_table(RerunBudget& budget, const PlanContext& context, const TextInput& a,
                                            const std::vector<AssignmentEntry>& entries, const AnswerValue& output) {
    const std::size_t n = entries.size();
    const std::uint64_t rows = std::uint64_t{1} << n;
    // The row that was entered takes its value from the answer in hand, so rows - 1 runs are
    // enough: 3 entries need 7.
    if (affordable_runs(budget) + 1 < rows) return std::nullopt;
    std::uint64_t own_row = 0;
    std::vector<std::string> names;
    for (const AssignmentEntry& e : entries) {
        std::string word = a.text.substr(e.value_start, e.value_end - e.value_start);
        for (char& c : word)
            if (upper_letter(c)) c = static_cast<char>(c - 'A' + 'a');
        // Shifts the entries in, first to last, so TRUE, 0, t gives 101, row 5. A word other than
        // true, 1 or t, in whatever case, counts as 0.
        own_row = own_row << 1 | (word == "true" || word == "1" || word == "t");
        names.push_back(e.name);
    }
    const std::optional<double> own = output_value(context.values, output.symbol);
    TruthColumn column{output.symbol, {}};
    std::size_t found = 0, nonzero = 0;
    for (std::uint64_t r = 0; r < rows; ++r) {
        std::optional<double> v;
        if (r == own_row) {
            v = own;
        } else {
            std::string text;
            std::size_t copied = 0;
            for (std::size_t i = 0; i < n; ++i) {
                // Copies the text between the values unchanged and swaps in the new words: for
                // "A=1, B=0", row 1 becomes "A=0, B=1". The entries must be in text order without
                // overlap, or value_start - copied would wrap round as an unsigned number.
                text.append(a.text, copied, entries[i].value_start - copied);
                text += styled_word(std::string_view(a.text).substr(entries[i].value_start,
                                                                    entries[i].value_end - entries[i].value_start),
                                    bit(r, n, i));
                copied = entries[i].value_end;
            }
            text.append(a.text, copied);
            v = run_value(budget, with_input_text(context.request_inputs, a.name, text), output.symbol);
        }
        // A row without a value stays in the table as a missing cell and adds to neither count.
        found += v.has_value();
        nonzero += v && *v != 0;
        column.cells.push_back(cell_of(v));
    }
    if (found < 2) return std::nullopt;

    const bool map = n > kMaxTableVariables;
    FigureParts parts;
    parts.title = fmt::format("Truth table: {} for every value of {}", output.symbol,
                              truncate_text(joined(names, ", "), kMaxAssignmentText));
    parts.body = drawn(names, {column}, own_row, context.answer_summary);
    parts.caption = fmt::format(
        "{0} for each of the {1} assignments of 0 and 1 to {2}{3}, each computed with that assignment as {4} and your "
        "other inputs as entered; {5} of {1} give a nonzero value. {6}: your {4} ({7}) gives {8} = {9}.",
        capitalise_first(drop_unit_suffix(value_label(context.values, output.symbol))), rows, joined(names, ", "),
        map ? " (cells ordered as a Karnaugh map)" : "", a.name, nonzero, map ? "Ringed cell" : "Ringed row",
        truncate_text(a.text, kMaxAssignmentText), output.symbol, own ? format_sig(4, *own) : std::string());
    return parts;
}

// The first answer object that gives every variable a truth value (a missing one is false).
std::optional<Ring> ring_of(const PlanContext& context, const std::vector<std::string>& variables) {
    // Accepts an object whose keys are all among the variables and packs it like a row: with A, B
    // and C, an object giving A = true and C = 1 becomes 101, row 5. A number counts as true when
    // nonzero. A value of another kind, such as a string, rejects the object and the search moves
    // on.
    const std::size_t n = variables.size();
    for (const AnswerValue& v : context.values) {
        if (!v.value.is_object()) continue;
        const json::Object& entries = v.value.as_object();
        if (entries.empty() || entries.size() > n) continue;
        if (!std::ranges::all_of(
                entries, [&](const auto& e) { return std::ranges::find(variables, e.first) != variables.end(); }))
            continue;
        std::uint64_t row = 0;
        bool usable = true;
        for (const std::string& name : variables) {
            const json::Value* x = v.value.find(name);
            bool on = false;
            if (x == nullptr) {
                on = false;
            } else if (x->is_bool()) {
                on = x->as_bool();
            } else if (auto number = finite_number(*x)) {
                on = *number != 0;
            } else {
                usable = false;
                break;
            }
            row = row << 1 | on;
        }
        if (usable) return Ring{v.symbol, row};
    }
    return std::nullopt;
}

std::optional<FigureParts> formula_table(RerunBudget& budget, const PlanContext& context,
                                         const std::vector<TextInput>& texts) {
    // Formula tables need a boolean output, so the choice is made again here; a number that
    // truth_table_figure accepted is not enough.
    auto is_truth = [](const json::Value& v) { return v.is_bool(); };
    const AnswerValue* output = figure_output(context, is_truth);
    if (output == nullptr) return std::nullopt;
    std::vector<FormulaInput> formulas;
    std::vector<std::string> variables;
    for (const TextInput& t : texts) {
        if (formulas.size() == kMaxFormulaInputs) break;
        auto reading = read_formula(t.text);
        // Texts that don't read as formulas are skipped and stay as entered in the re-runs.
        if (!reading) continue;
        for (const VariableOccurrence& o : reading->occurrences) variables.push_back(o.name);
        formulas.push_back({t.name, t.text, std::move(reading->occurrences)});
    }
    if (formulas.empty()) return std::nullopt;
    // Sorting puts equal names side by side, which std::unique needs, and fixes the order in which
    // the variables take the row bits.
    std::ranges::sort(variables);
    variables.erase(std::unique(variables.begin(), variables.end()), variables.end());
    const std::size_t n = variables.size();
    if (n > kMaxVariables) return std::nullopt;
    const std::uint64_t rows = std::uint64_t{1} << n;
    // The minimum covers one base run and one full column, so 3 variables need 9 runs.
    if (affordable_runs(budget) < rows + 1) return std::nullopt;

    auto with_formulas = [&](RequestInputs inputs, auto text_of) {
        for (const FormulaInput& f : formulas) inputs = with_input_text(inputs, f.name, text_of(f));
        return inputs;
    };
    // Finds a constant that the procedure accepts in place of the formulas: all become 1, or true
    // if that gives no value. The spelling that works is used from here on, and base is the output
    // when all collected formulas are true.
    std::string true_word, false_word;
    std::optional<double> base;
    for (auto [t, f] : {std::pair{"1", "0"}, std::pair{"true", "false"}}) {
        base = run_value(budget, with_formulas(context.request_inputs, [&](const FormulaInput&) { return t; }),
                         output->symbol);
        if (base) {
            true_word = t;
            false_word = f;
            break;
        }
    }
    if (!base) return std::nullopt;
    const RequestInputs base_inputs =
        with_formulas(context.request_inputs, [&](const FormulaInput&) { return true_word; });
    auto row_text = [&](const FormulaInput& f, std::uint64_t r) {
        auto bit_of = [&](std::string_view name) {
            const auto i = static_cast<std::size_t>(std::ranges::find(variables, name) - variables.begin());
            return bit(r, n, i) ? 1 : 0;
        };
        return substitute_variables(f.text, f.occurrences, bit_of, true_word, false_word);
    };

    std::vector<const FormulaInput*> driving;
    for (const FormulaInput& f : formulas) {
        // One run goes on the test itself, hence c - 1, and the check for 0 stops the unsigned
        // value from wrapping. With 3 variables the first formula needs 2 * 8 + 1 = 17 runs, and
        // after one driving formula the next needs 25.
        const std::uint64_t c = affordable_runs(budget);
        // Keep runs for the columns already owed, this formula's and the answer's.
        if ((c == 0 ? 0 : c - 1) < (driving.size() + 2) * rows) continue;
        // Makes this formula false while the others stay true. If the output moves away from base,
        // it reveals this formula's value, so a column can be read from it. Were the output the
        // AND of two formulas, both would qualify; with OR, neither would.
        auto v = run_value(budget, with_input_text(base_inputs, f.name, false_word), output->symbol);
        if (v && *v != *base) driving.push_back(&f);
    }
    std::vector<TruthColumn> columns;
    for (const FormulaInput* f : driving) {
        TruthColumn column{f->name, {}};
        for (std::uint64_t r = 0; r < rows; ++r) {
            auto v = run_value(budget, with_input_text(base_inputs, f->name, row_text(*f, r)), output->symbol);
            // The other formulas are held true, so an output equal to base is read as this formula
            // being true in the row, even when base itself is 0.
            column.cells.push_back(v ? TruthCell{true, *v == *base ? 1.0 : 0.0} : TruthCell{});
        }
        columns.push_back(std::move(column));
    }
    // With a single formula that drives the output, the answer column would repeat the very same
    // requests, so it is left out. Otherwise the answer column is added last, where drawn and the
    // count of nonzero cells look for it.
    if (!(formulas.size() == 1 && driving.size() == 1)) {
        TruthColumn column{output->symbol, {}};
        for (std::uint64_t r = 0; r < rows; ++r)
            column.cells.push_back(cell_of(run_value(
                budget, with_formulas(context.request_inputs, [&](const FormulaInput& f) { return row_text(f, r); }),
                output->symbol)));
        columns.push_back(std::move(column));
    }
    auto valued = [](const TruthColumn& c) { return std::ranges::count_if(c.cells, &TruthCell::present) >= 2; };
    if (std::ranges::none_of(columns, valued)) return std::nullopt;

    const std::optional<Ring> ring = ring_of(context, variables);
    const std::size_t nonzero =
        std::ranges::count_if(columns.back().cells, [](const TruthCell& c) { return c.present && c.value != 0; });
    const bool map = n > kMaxTableVariables;
    std::vector<std::string> formula_names, others;
    for (const FormulaInput& f : formulas) formula_names.push_back(f.name);
    for (const TruthColumn& c : columns)
        if (c.name != output->symbol) others.push_back(c.name);

    FigureParts parts;
    parts.title = fmt::format("Truth table of {} over {}", truncate_text(joined(formula_names, " and "), 30),
                              truncate_text(joined(variables, ", "), 30));
    parts.body = drawn(variables, columns, ring ? std::optional{ring->row} : std::nullopt, context.answer_summary);
    std::string& caption = parts.caption;
    caption = fmt::format("Every assignment of true (1) and false (0) to {} ({} {}), each computed with the variables "
                          "of {} replaced by those values. ",
                          joined(variables, ", "), rows, map ? "cells, ordered as a Karnaugh map" : "rows",
                          joined(formula_names, " and "));
    // Here there is no answer column, so the nonzero count belongs to the formula.
    if (others.size() == 1 && columns.back().name != output->symbol) {
        caption += fmt::format("Column {}: the formula's value in that row; {} of {} rows make it true.", others[0],
                               nonzero, rows);
    } else {
        // A map shows just the last column, so the caption leaves the formula columns out there.
        if (!map && !others.empty())
            caption += fmt::format("Columns {}: each formula's value in that row; ", joined(others, ", "));
        caption +=
            fmt::format("column {} ({}): the answer for that row's values alone; {} of {} rows give true.",
                        output->symbol, lower_first_word(value_label(context.values, output->symbol)), nonzero, rows);
    }
    if (ring) {
        std::vector<std::string> pairs;
        for (std::size_t i = 0; i < n; ++i)
            pairs.push_back(fmt::format("{} = {}", variables[i], bit(ring->row, n, i) ? 1 : 0));
        caption += fmt::format(" Ringed: {} ({}).", ring->name, joined(pairs, ", "));
    }
    return parts;
}

} // namespace

// The first text that reads as assignments settles the choice: if its table can't be made,
// formulas are not tried. Numbers are accepted as output here because an assignment table can show
// them as well as truth values.
std::optional<FigureParts> truth_table_figure(RerunBudget& budget, const PlanContext& context) {
    if (budget.model == nullptr) return std::nullopt;
    const std::vector<TextInput> texts = text_inputs(context);
    const AnswerValue* output = figure_output(context, truth_or_number);
    if (output == nullptr) return std::nullopt;
    for (const TextInput& t : texts)
        if (auto entries = read_assignments(t.text)) return assignment_table(budget, context, t, *entries, *output);
    return formula_table(budget, context, texts);
}

} // namespace qo::figures
