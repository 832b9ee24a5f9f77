// Filter drivers run through libgit2's filter hooks.
#include "git/filters/driver_filter.hpp"

#include <fmt/format.h>
#include <git2/sys/filter.h>
#include <sys/stat.h>

#include <exception>
#include <memory>

#include "core/waiting_calls.hpp"
#include "equiv/shell_quote.hpp"
#include "git/base/git_error.hpp"
#include "git/base/handles.hpp"
#include "git/filters/filter_child.hpp"
#include "git/filters/filter_hooks.hpp"
#include "git/filters/filter_session.hpp"
#include "git/filters/process_stream.hpp"

namespace morvik::git {
namespace {

namespace fs = std::filesystem;

// Git LFS has a filter of its own in the program.
bool is_ours(std::string_view name) {
    return name == "lfs";
}

fs::path top_folder(git_repository* repo) {
    const char* work = git_repository_workdir(repo);
    return work ? work : git_repository_path(repo);
}

// git gives the path to the command quoted for the shell in place of each "%f", and a "%" for
// each "%%"; any other "%" stays as it is.
std::string expanded(const std::string& command, const std::string& path) {
    std::string out;
    for (std::size_t at = 0; at < command.size(); ++at) {
        const char next = at + 1 < command.size() ? command[at + 1] : '\0';
        if (command[at] == '%' && next == 'f') {
            out += equiv::shell_quote(path);
            ++at;
        } else if (command[at] == '%' && next == '%') {
            out += '%';
            ++at;
        } else {
            out += command[at];
        }
    }
    return out;
}

std::optional<std::string> run_process(const std::string& command, const fs::path& top,
                                       FilterDirection direction, const std::string& path,
                                       std::string_view input) {
    if (auto* session = FilterSession::current()) {
        auto* process = session->process(command, top);
        return process ? process->filter(direction, path, input) : std::nullopt;
    }
    auto process = FilterProcess::start(command, top);
    return process ? process->filter(direction, path, input) : std::nullopt;
}

std::optional<std::string> run_driver(git_repository* repo, const FilterDriver& driver,
                                      FilterDirection direction, const std::string& path,
                                      std::string_view input) {
    const fs::path top = top_folder(repo);
    if (!driver.process.empty()) return run_process(driver.process, top, direction, path, input);
    const std::string& command = driver_command(driver, direction);
    if (command.empty()) return std::nullopt;
    auto child = FilterChild::start(expanded(command, path), top);
    return child ? child->filter_once(input) : std::nullopt;
}

std::string_view direction_word(FilterDirection direction) {
    return direction == FilterDirection::Clean ? "clean" : "smudge";
}

// Held outputs of a path sort together: the direction, the path, then the content's id.
std::string held_prefix(FilterDirection direction, const std::string& path) {
    return fmt::format("{}:{}", direction_word(direction), path) + '\0';
}

// Held output is found by the content it was made from: the write may meet the content after
// other filters (line endings, ident) than the check did, and then runs the driver again.
std::string output_key(FilterDirection direction, const std::string& path, std::string_view input) {
    git_oid id;
    if (git_odb_hash(&id, input.data(), input.size(), GIT_OBJECT_BLOB) < 0) {
        git_error_clear();
        return {};
    }
    char hex[GIT_OID_HEXSZ + 1] = {};
    git_oid_tostr(hex, sizeof hex, &id);
    return held_prefix(direction, path) + hex;
}

FilterDirection direction_of(const git_filter_source* source) {
    return git_filter_source_mode(source) == GIT_FILTER_TO_WORKTREE ? FilterDirection::Smudge
                                                                    : FilterDirection::Clean;
}

// What the attribute names, when it names a driver the configuration defines.
Result<std::optional<FilterDriver>> driver_named(git_repository* repo, const char* value) {
    if (git_attr_value(value) != GIT_ATTR_VALUE_STRING || is_ours(value))
        return std::optional<FilterDriver>();
    return filter_driver(repo, value);
}

// libgit2 1.5.1 frees a static buffer, and so aborts, when a diff reads a work file whose
// filtered content is empty; an empty file is read as it is there (as empty), which keeps the
// driver off that path.
bool is_empty_file_read_by_a_diff(const git_filter_source* source) {
    if (!is_read_by_a_diff(source)) return false;
    const char* work = git_repository_workdir(git_filter_source_repo(source));
    struct stat info;
    return work && ::lstat((fs::path(work) / git_filter_source_path(source)).c_str(), &info) == 0 &&
           info.st_size == 0;
}

// A path the index holds at no stage: an untracked file.
bool is_untracked(git_repository* repo, const char* path) {
    git_index* raw = nullptr;
    if (git_repository_index(&raw, repo) < 0) {
        git_error_clear();
        return false;
    }
    Index index{raw};
    for (int stage = 0; stage <= 3; ++stage)
        if (git_index_get_bypath(index.get(), path, stage)) return false;
    return true;
}

enum class Unfiltered { Allowed, Refused };

// What a failed driver leaves: the content as it is where the driver lets it through. Error: a
// stop, a required driver, or a failure that leaves no whole content.
Result<std::string> unfiltered(const FilterDriver& driver, FilterDirection direction, const std::string& path,
                               std::string_view input, Unfiltered pass) {
    // A command the stop ended did not fail: its unfiltered bytes (a file an encrypting filter
    // would have encrypted) are never staged or written for it.
    if (is_stopping())
        return fail(fmt::format("{}: {} filter '{}' was stopped with the program", path,
                                direction_word(direction), driver.name));
    if (!driver.required && pass == Unfiltered::Allowed) return std::string(input);
    return fail(fmt::format("{}: {} filter '{}' failed", path, direction_word(direction), driver.name));
}

// Set while the content a smudge was given is made again: the driver has no part in it.
thread_local bool driver_bypassed = false;

// The content a smudge was given, made again from its blob (what the other filters write of it),
// for a driver that failed and lets the content through: holding a copy of every large file for
// that rare case would double what a checkout holds.
Result<std::string> content_before_driver(const git_filter_source* source) {
    git_repository* repo = git_filter_source_repo(source);
    git_blob* raw = nullptr;
    if (int rc = git_blob_lookup(&raw, repo, git_filter_source_id(source)); rc < 0)
        return fail(take_git_error(rc).text());
    Blob blob{raw};
    git_blob_filter_options options = GIT_BLOB_FILTER_OPTIONS_INIT;
    options.flags = 0;  // binary or not, as the checkout converts it
    if (git_filter_source_flags(source) & GIT_FILTER_ATTRIBUTES_FROM_HEAD)
        options.flags |= GIT_BLOB_FILTER_ATTRIBUTES_FROM_HEAD;
    if (git_filter_source_flags(source) & GIT_FILTER_NO_SYSTEM_ATTRIBUTES)
        options.flags |= GIT_BLOB_FILTER_NO_SYSTEM_ATTRIBUTES;
    Buf made;
    driver_bypassed = true;
    const int rc = git_blob_filter(&made.raw, blob.get(), git_filter_source_path(source), &options);
    driver_bypassed = false;
    if (rc < 0) return fail(take_git_error(rc).text());
    return std::string(made.raw.ptr ? made.raw.ptr : "", made.raw.size);
}

int check_source(void** payload, const git_filter_source* source, const char** values) {
    if (driver_bypassed || is_empty_file_read_by_a_diff(source)) return GIT_PASSTHROUGH;
    auto named = driver_named(git_filter_source_repo(source), values ? values[0] : nullptr);
    if (!named) {
        git_error_set_str(GIT_ERROR_FILTER, named.error().c_str());
        return -1;
    }
    auto& driver = *named;
    if (!driver) return GIT_PASSTHROUGH;
    // git filters no untracked file to list it: a diff counting its lines reads it as it is, so
    // a required driver that cannot run (or a slow one) has no say in a read of the changes.
    if (is_read_by_a_diff(source) &&
        is_untracked(git_filter_source_repo(source), git_filter_source_path(source)))
        return GIT_PASSTHROUGH;
    // Without a command the content passes as it is, unless the driver is required: then the
    // stream fails it.
    if (driver->process.empty() && driver_command(*driver, direction_of(source)).empty() && !driver->required)
        return GIT_PASSTHROUGH;
    *payload = new FilterDriver(std::move(*driver));
    return 0;
}

int check(git_filter*, void** payload, const git_filter_source* source, const char** values) {
    return guarded([&] { return check_source(payload, source, values); });
}

void cleanup(git_filter*, void* payload) {
    delete static_cast<FilterDriver*>(payload);
}

struct DriverStream {
    git_writestream parent;  // first, so libgit2's pointer is this stream's
    git_writestream* next;
    const git_filter_source* source;
    const FilterDriver* driver;
    std::string input;                        // whole, unless streamed and not needed
    std::unique_ptr<ProcessStream> streamed;  // a long-running filter's request
    bool keeps_input = true;
};

int stream_write(git_writestream* stream, const char* buffer, size_t length) {
    return guarded([&] {
        auto& self = *reinterpret_cast<DriverStream*>(stream);
        if (self.keeps_input) self.input.append(buffer, length);
        if (self.streamed) self.streamed->write({buffer, length});
        return 0;
    });
}

// The end of a stream that failed: its error, with the next stream closed.
int failed(DriverStream& self, const std::string& error) {
    self.next->close(self.next);
    git_error_set_str(GIT_ERROR_FILTER, error.c_str());
    return -1;
}

int write_on(DriverStream& self, std::string_view content) {
    // Nothing is written for empty output, as for an empty file without a filter.
    if (!content.empty())
        if (int rc = self.next->write(self.next, content.data(), content.size()); rc < 0) return rc;
    return self.next->close(self.next);
}

// A long-running filter's answer: into the object database as it arrives, so that no copy of a
// large file is held; into the work tree whole, since a failed answer leaves the content as it
// is there. An answer that fails once part of it went on stops the operation (driver required or
// not): the file can only be stored whole, and never unfiltered behind the user's back.
int close_streamed(DriverStream& self) {
    const std::string path = git_filter_source_path(self.source);
    const FilterDirection direction = direction_of(self.source);
    const bool passes_on = direction == FilterDirection::Clean;
    bool passed = false;
    std::string gathered;
    const auto answer = self.streamed->finish([&](std::string_view piece) {
        if (!passes_on) {
            gathered.append(piece);
            return true;
        }
        passed = true;
        return self.next->write(self.next, piece.data(), piece.size()) >= 0;
    });
    if (answer == FilterProcess::Answer::Filtered) {
        if (passes_on && !passed && !self.input.empty() && is_read_by_a_diff(self.source))
            return write_on(self, self.input);  // the empty-output abort, as below
        return passes_on ? self.next->close(self.next) : write_on(self, gathered);
    }
    if (passed)
        return failed(self, unfiltered(*self.driver, direction, path, {}, Unfiltered::Refused).error());
    if (!self.keeps_input && !self.driver->required && !is_stopping()) {
        auto given = content_before_driver(self.source);
        if (!given) return failed(self, given.error());
        self.input = std::move(*given);
    }
    auto output = unfiltered(*self.driver, direction, path, self.input, Unfiltered::Allowed);
    if (!output) return failed(self, output.error());
    return write_on(self, *output);
}

int close_stream(git_writestream* stream) {
    auto& self = *reinterpret_cast<DriverStream*>(stream);
    if (self.streamed) return close_streamed(self);
    git_repository* repo = git_filter_source_repo(self.source);
    const std::string path = git_filter_source_path(self.source);
    const FilterDirection direction = direction_of(self.source);
    std::optional<std::string> held;
    if (auto* session = FilterSession::current())
        held = session->take(output_key(direction, path, self.input));
    auto output = held ? Result<std::string>(std::move(*held))
                       : filter_with_driver(repo, *self.driver, direction, path, self.input);
    if (!output) return failed(self, output.error());
    // The same abort for a file whose driver empties it: such a diff reads the file as it is
    // (its line counts are those of the file, and the status may see it changed where git does
    // not), which beats ending the program.
    if (output->empty() && !self.input.empty() && is_read_by_a_diff(self.source)) *output = self.input;
    return write_on(self, *output);
}

int stream_close(git_writestream* stream) {
    return guarded([&] { return close_stream(stream); });
}

void stream_free(git_writestream* stream) {
    delete reinterpret_cast<DriverStream*>(stream);
}

int stream(git_writestream** out, git_filter*, void** payload, const git_filter_source* source,
           git_writestream* next) {
    return guarded([&] {
        const auto* driver = static_cast<const FilterDriver*>(*payload);
        auto* made = new DriverStream{{}, next, source, driver, {}, nullptr, true};
        const std::string path = git_filter_source_path(source);
        const FilterDirection direction = direction_of(source);
        auto* session = FilterSession::current();
        // A smudge prepared before the first write is taken whole from the session instead.
        if (!driver->process.empty() && !(session && session->holds_any(held_prefix(direction, path)))) {
            made->streamed = std::make_unique<ProcessStream>(
                driver->process, top_folder(git_filter_source_repo(source)), direction, path);
            // A smudge's input is made again from its blob when the driver fails.
            const bool remade = direction == FilterDirection::Smudge && git_filter_source_id(source);
            made->keeps_input = driver->required ? is_read_by_a_diff(source) : !remade;
        }
        made->parent.write = stream_write;
        made->parent.close = stream_close;
        made->parent.free = stream_free;
        *out = &made->parent;
        return 0;
    });
}

int prepare_smudge(git_repository* repo, const char* path, const git_diff_file* target) {
    auto* session = FilterSession::current();
    if (!session || !path || !target ||
        (target->mode != GIT_FILEMODE_BLOB && target->mode != GIT_FILEMODE_BLOB_EXECUTABLE))
        return 0;
    const char* value = nullptr;
    if (git_attr_get(&value, repo, 0, path, "filter") < 0) {
        git_error_clear();
        return 0;
    }
    auto named = driver_named(repo, value);
    if (!named) {
        git_error_set_str(GIT_ERROR_FILTER, named.error().c_str());
        return -1;
    }
    auto& driver = *named;
    if (!driver || !driver->required) return 0;
    git_blob* raw = nullptr;
    if (git_blob_lookup(&raw, repo, &target->id) < 0) return -1;
    Blob blob{raw};
    std::string_view content{static_cast<const char*>(git_blob_rawcontent(blob.get())),
                             static_cast<std::size_t>(git_blob_rawsize(blob.get()))};
    const std::string key = output_key(FilterDirection::Smudge, path, content);
    if (session->holds(key)) return 0;
    auto output = filter_with_driver(repo, *driver, FilterDirection::Smudge, path, content);
    if (!output) {
        git_error_set_str(GIT_ERROR_FILTER, output.error().c_str());
        return -1;
    }
    session->keep(key, std::move(*output));
    return 0;
}

}  // namespace

void register_driver_filter() {
    static git_filter filter;
    register_filter(filter, "driver", "filter=*", check, stream, cleanup, GIT_FILTER_DRIVER_PRIORITY);
}

Result<std::string> filter_with_driver(git_repository* repo, const FilterDriver& driver,
                                       FilterDirection direction, const std::string& path,
                                       std::string_view input) {
    if (auto output = run_driver(repo, driver, direction, path, input)) return std::move(*output);
    return unfiltered(driver, direction, path, input, Unfiltered::Allowed);
}

Result<std::string> smudged_by_driver(git_repository* repo, const std::string& path,
                                      std::string_view content) {
    const char* value = nullptr;
    if (int rc = git_attr_get(&value, repo, 0, path.c_str(), "filter"); rc < 0)
        return fail(take_git_error(rc).text());
    auto driver = driver_named(repo, value);
    if (!driver) return fail(driver.error());
    if (!*driver) return std::string(content);
    return filter_with_driver(repo, **driver, FilterDirection::Smudge, path, content);
}

int prepare_required_smudge(git_repository* repo, const char* path, const git_diff_file* target) {
    return guarded([&] { return prepare_smudge(repo, path, target); });
}

Status prepare_required_smudges(git_repository* repo, const git_tree* source,
                                const std::vector<std::string>& paths) {
    Index index;
    if (!source) {
        git_index* raw = nullptr;
        if (int rc = git_repository_index(&raw, repo); rc < 0) return fail(take_git_error(rc).message);
        index.reset(raw);
    }
    for (const auto& path : paths) {
        git_diff_file target{};
        if (source) {
            git_tree_entry* raw = nullptr;
            if (git_tree_entry_bypath(&raw, source, path.c_str()) < 0) {
                git_error_clear();
                continue;
            }
            TreeEntry entry{raw};
            target.id = *git_tree_entry_id(entry.get());
            target.mode = static_cast<std::uint16_t>(git_tree_entry_filemode(entry.get()));
        } else {
            const git_index_entry* entry = git_index_get_bypath(index.get(), path.c_str(), 0);
            if (!entry) continue;
            target.id = entry->id;
            target.mode = static_cast<std::uint16_t>(entry->mode);
        }
        if (prepare_required_smudge(repo, path.c_str(), &target) != 0)
            return fail(take_git_error(-1).message);
    }
    return {};
}

}  // namespace morvik::git
