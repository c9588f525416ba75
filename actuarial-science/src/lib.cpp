#include "act/lib.hpp"

#include "act/package.hpp"
#include "act/procedures.hpp"
#include "act/runner.hpp"
#include "qo/support/panic.hpp"

namespace act {

qo::Model init_model(std::string_view package) {
    std::expected<qo::Model, std::string> model = qo::read_package(package);
    if (!model) {
        std::string message = "the bundled model data is valid: ";
        debug_quoted(message, model.error());
        qo::panic(message);
    }
    model->native_dispatcher = dispatch_native;
    return std::move(*model);
}

const qo::Model& ModelCell::get(const std::function<std::string_view()>& package) {
    // A callable that throws leaves the flag unset, so the next caller builds again.
    std::call_once(once_, [&] { model_ = std::make_unique<const qo::Model>(init_model(package())); });
    return *model_;
}

const qo::Model& shared_model() {
    // Never destroyed: workers may still read the model while the process exits.
    static ModelCell& cell = *new ModelCell;
    return cell.get(package_text);
}

} // namespace act
