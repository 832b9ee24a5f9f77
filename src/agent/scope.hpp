// Where a set of agent access rules applies; named by the set_agent_rules command, never stored.
#pragma once

#include "core/json_record.hpp"

namespace morvik::agent {

enum class Scope { Morvik, Profile, Project, Repo };

constexpr auto json_shape(json::Tag<Scope>) {
    return json::choices<Scope>("Scope", {{"morvik", Scope::Morvik},
                                          {"profile", Scope::Profile},
                                          {"project", Scope::Project},
                                          {"repo", Scope::Repo}});
}

}  // namespace morvik::agent
