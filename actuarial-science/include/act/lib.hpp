#pragma once
// The field's model: one process-wide, read-only Model, read on first use from the embedded
// package, with the field's native dispatcher installed.
#include "qo/model/pack.hpp"

#include <functional>
#include <memory>
#include <mutex>
#include <string_view>

namespace act {

inline constexpr std::string_view kModelId = "actuarial_science";

// The shared Model, built by the first caller on any thread; later callers wait for a build in
// progress, and a failed build is tried again by the next caller. Panics when the embedded
// package cannot be read.
const qo::Model& shared_model();

// Reads a package into a Model with the field's dispatcher installed; a package that cannot be
// read panics with "the bundled model data is valid: " and the reader's error in quotes.
qo::Model init_model(std::string_view package);

// The one-time storage behind shared_model: the Model keeps its identity for the life of the
// cell, and a build that panicked leaves the cell empty for the next caller.
class ModelCell {
  public:
    const qo::Model& get(const std::function<std::string_view()>& package);

  private:
    std::once_flag once_;
    std::unique_ptr<const qo::Model> model_;
};

} // namespace act
