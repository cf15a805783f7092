#pragma once
// Internal: the description of systems as they travel from the builders
// into a schedule. Not included by application code.

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/schedule.h"

namespace engine::detail {

struct SystemDecl {
  std::string name;
  SystemFn body;
  std::vector<const void*> keys;  // function addresses that name it
  bool exclusive = false;
  bool main_thread = false;
  std::vector<Label> sets, before, after;
  std::vector<std::shared_ptr<ConditionFn>> conditions;
};

struct SystemsImpl {
  std::vector<SystemDecl> decls;
  std::vector<std::pair<std::size_t, std::size_t>> edges;  // (runs first, runs second)
};

void finish_system_run(SystemState& s, std::uint64_t this_run);

}  // namespace engine::detail
