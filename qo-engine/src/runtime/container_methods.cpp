// Methods of lists, tuples, dicts and sets. Every method reads and copies what it needs before
// it changes its receiver, so a receiver passed as its own argument is seen as it was.
#include "runtime/methods.hpp"

#include <fmt/format.h>

namespace qo {

namespace {

std::unexpected<ScriptError> unsupported(std::string_view pattern, std::string_view name) {
    return script_error(ErrorKind::Unsupported, fmt::format(fmt::runtime(pattern), name));
}

bool holds(std::span<const ScriptValue> items, const ScriptValue& x) { return find_equal(items, x) >= 0; }

// index() and count() of lists and tuples, on a copy of the items.
Result<ScriptValue> sequence_query(const ScriptValue& seq, std::string_view name, std::span<const ScriptValue> args) {
    ScriptValue x = TRY(method_arg(args, 0, name));
    Items items = seq.items();
    if (name == "index") {
        std::ptrdiff_t at = find_equal(items, x);
        if (at < 0) return script_error(ErrorKind::Value, fmt::format("{} is not in list", value_repr(x)));
        return make_int(at);
    }
    std::int64_t n = 0;
    for (const ScriptValue& item : items) n += value_equal(item, x) ? 1 : 0;
    return make_int(n);
}

Result<ScriptValue> list_insert(const ScriptValue& list, std::span<const ScriptValue> args) {
    ScriptValue at = TRY(method_arg(args, 0, "insert"));
    std::int64_t i = TRY(value_to_i64(at));
    ScriptValue x = TRY(method_arg(args, 1, "insert"));
    Items& items = list.items();
    auto n = static_cast<std::int64_t>(items.size());
    std::int64_t pos = i >= 0 ? std::min(i, n) : std::max(i + n, std::int64_t{0});
    items.insert(items.begin() + pos, std::move(x));
    return make_none();
}

} // namespace

Result<ScriptValue> list_method(const ScriptValue& list, std::string_view name, std::span<const ScriptValue> args) {
    if (name == "append") {
        ScriptValue x = TRY(method_arg(args, 0, name));
        list.items().push_back(std::move(x));
        return make_none();
    }
    if (name == "extend" || name == "update") {
        ScriptValue source = TRY(method_arg(args, 0, name));
        Items extra = TRY(value_iter(source));
        Items& items = list.items();
        for (ScriptValue& x : extra)
            if (name == "extend" || !holds(items, x)) items.push_back(std::move(x));
        return make_none();
    }
    if (name == "insert") return list_insert(list, args);
    if (name == "remove") {
        ScriptValue x = TRY(method_arg(args, 0, name));
        Items& items = list.items();
        std::ptrdiff_t at = find_equal(items, x);
        if (at < 0) return script_error(ErrorKind::Value, std::string(msg::list_remove_missing));
        ScriptValue removed = std::move(items[static_cast<std::size_t>(at)]);
        items.erase(items.begin() + at);
        return make_none();
    }
    if (name == "index" || name == "count") return sequence_query(list, name, args);
    if (name == "clear") {
        Items gone = std::move(list.items());
        list.items().clear();
        return make_none();
    }
    return unsupported("method .{}", name);
}

Result<ScriptValue> tuple_method(const ScriptValue& tuple, std::string_view name, std::span<const ScriptValue> args) {
    if (name == "index" || name == "count") return sequence_query(tuple, name, args);
    return unsupported("method .{}", name);
}

Result<ScriptValue> dict_method(const ScriptValue& dict, std::string_view name, std::span<const ScriptValue> args) {
    if (name == "items") {
        Items out;
        out.reserve(dict.pairs().size());
        for (const auto& [k, v] : dict.pairs()) out.push_back(make_tuple(Items{k, v}));
        return new_list(std::move(out));
    }
    if (name == "values") {
        Items out;
        out.reserve(dict.pairs().size());
        for (const auto& kv : dict.pairs()) out.push_back(kv.second);
        return new_list(std::move(out));
    }
    if (name == "update") {
        ScriptValue other = TRY(method_arg(args, 0, name));
        if (!other.is(Kind::Dict)) return script_error(ErrorKind::Unsupported, std::string(msg::dict_update_non_dict));
        Pairs incoming = other.pairs();
        for (auto& [k, v] : incoming) {
            if (Pair* p = dict_find(dict, k))
                p->second = std::move(v);
            else
                dict.pairs().emplace_back(std::move(k), std::move(v));
        }
        return make_none();
    }
    if (name == "clear") {
        Pairs gone = std::move(dict.pairs());
        dict.pairs().clear();
        return make_none();
    }
    return unsupported("method .{}", name);
}

Result<ScriptValue> set_method(const ScriptValue& set, std::string_view name, std::span<const ScriptValue> args) {
    const Items snapshot = set.items();
    if (name == "add") {
        ScriptValue x = TRY(method_arg(args, 0, name));
        if (!holds(snapshot, x)) set.items().push_back(std::move(x));
        return make_none();
    }
    if (name == "remove" || name == "discard") {
        ScriptValue x = TRY(method_arg(args, 0, name));
        std::ptrdiff_t at = find_equal(snapshot, x);
        if (at < 0) {
            if (name == "remove") return script_error(ErrorKind::Key, value_repr(x));
            return make_none();
        }
        set.items().erase(set.items().begin() + at);
        return make_none();
    }

    // Every other name, known or not, first turns each argument into its items.
    std::vector<Items> lists;
    lists.reserve(args.size());
    for (const ScriptValue& a : args) lists.push_back(TRY(value_iter(a)));
    auto in_all = [&](const ScriptValue& x) {
        for (const Items& l : lists)
            if (!holds(l, x)) return false;
        return true;
    };
    auto in_none = [&](const ScriptValue& x) {
        for (const Items& l : lists)
            if (holds(l, x)) return false;
        return true;
    };
    auto filtered = [&](auto keep) {
        Items r;
        for (const ScriptValue& x : snapshot)
            if (keep(x)) r.push_back(x);
        return r;
    };
    auto replace_items = [&](Items r) {
        Items old = std::move(set.items());
        set.items() = std::move(r);
        return make_none();
    };

    if (name == "pop") {
        if (snapshot.empty()) return script_error(ErrorKind::Key, std::string(msg::pop_empty_set));
        ScriptValue first = snapshot.front();
        set.items().erase(set.items().begin());
        return first;
    }
    if (name == "copy") return new_set(snapshot);
    if (name == "clear") return replace_items({});
    if (name == "union" || name == "update") {
        Items r = snapshot;
        for (const Items& l : lists)
            for (const ScriptValue& x : l)
                if (!holds(r, x)) r.push_back(x);
        if (name == "union") return new_set(std::move(r));
        return replace_items(std::move(r));
    }
    if (name == "intersection") return new_set(filtered(in_all));
    if (name == "intersection_update") return replace_items(filtered(in_all));
    if (name == "difference") return new_set(filtered(in_none));
    if (name == "difference_update") return replace_items(filtered(in_none));
    if (name == "symmetric_difference" || name == "issubset" || name == "isdisjoint" || name == "issuperset") {
        if (lists.empty()) return script_error(ErrorKind::Type, fmt::format("{}() missing an argument", name));
        const Items& first = lists[0];
        if (name == "issubset")
            return make_bool(filtered([&](const ScriptValue& x) { return !holds(first, x); }).empty());
        if (name == "isdisjoint")
            return make_bool(filtered([&](const ScriptValue& x) { return holds(first, x); }).empty());
        if (name == "issuperset") {
            for (const ScriptValue& x : first)
                if (!holds(snapshot, x)) return make_bool(false);
            return make_bool(true);
        }
        Items other = unique_values(first);
        Items r = filtered([&](const ScriptValue& x) { return !holds(other, x); });
        for (const ScriptValue& x : other)
            if (!holds(snapshot, x)) r.push_back(x);
        return new_set(std::move(r));
    }
    return unsupported("method set.{}", name);
}

} // namespace qo
