// LFS object transfer.
#include "lfs/object_transfer.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "core/file_descriptor.hpp"
#include "core/hex.hpp"
#include "lfs/lfs_progress.hpp"
#include "lfs/object_store.hpp"

namespace morvik::lfs {
namespace {

namespace fs = std::filesystem;

// Brings a list of wanted objects from one side to the other, either through Batch API requests or
// by copying between two store folders. The list is first sorted and reduced to one entry per oid.
// For a remote, each slice of it gets a sign-in check and one batch request, and the answer then
// decides object by object whether to download, upload, skip or list the path as not transferred.
// Incoming bytes go to a temporary file and are checked for size and hash before the move into the
// store. An object that is merely unavailable doesn't stop the run, while a refused or failed
// remote exchange ends it with an error.
constexpr std::size_t batch_size = 100;
constexpr const char* lfs_json = "application/vnd.git-lfs+json";

// One instance runs through all batches of a transfer, so the counts carry on from batch to batch.
// Skipped objects raise processed but neither of the two results, so transferred plus the listed
// paths can be less than processed.
struct TransferProgress {
    std::vector<std::string> not_transferred;
    std::uint64_t transferred = 0;
    std::uint64_t processed = 0;
    std::uint64_t bytes_processed = 0;
    std::uint64_t bytes_total = 0;
    std::uint64_t objects_total = 0;
};

// Skipped means the server asked for no upload; NotTransferred puts the path in the result's list.
// Real failures aren't outcomes but travel as the error of the Result.
enum class Outcome { Transferred, Skipped, NotTransferred };

std::string operation_of(Direction direction) {
    return direction == Direction::Download ? "download" : "upload";
}

// Sorted by oid, then path; one object per oid, under its smallest path.
std::vector<WantedObject> select_objects(std::vector<WantedObject> wanted) {
    // Sorting puts equal oids side by side, which std::unique needs, and it keeps the first of
    // each group. Paths "b" and "a" with the same oid leave only "a"; "b" then appears in no count
    // and no list of failures.
    std::sort(wanted.begin(), wanted.end(),
              [](const auto& a, const auto& b) { return std::tie(a.oid, a.path) < std::tie(b.oid, b.path); });
    wanted.erase(std::unique(wanted.begin(), wanted.end(),
                             [](const auto& a, const auto& b) { return a.oid == b.oid; }),
                 wanted.end());
    return wanted;
}

void report_transfer_progress(const TransferProgress& state, Direction direction,
                              const ProgressCallback& progress) {
    progress(fmt::format("{} Git LFS files: {} of {}, {} of {}…",
                         direction == Direction::Download ? "Downloading" : "Uploading", state.processed,
                         state.objects_total, byte_size_text(state.bytes_processed),
                         byte_size_text(state.bytes_total)));
}

std::string error_text(int error) {
    return std::error_code{error, std::generic_category()}.message();
}

void remove_quietly(const fs::path& path) {
    std::error_code ignored;
    fs::remove(path, ignored);
}

// The body streamed into a temporary file of the store and hashed on the way; it stops as soon as
// more bytes come than the object has.
struct DownloadFile {
    fs::path path;
    FileDescriptor fd;
    crypto_hash_sha256_state digest{};
    std::uint64_t count = 0;
    // The object's expected size, set when the file is opened.
    std::uint64_t limit = 0;
    // Set when take refuses bytes, so that the cause survives the aborted request.
    std::optional<std::string> fault;

    bool take(std::string_view bytes) {
        // Checked before hashing and writing, so the file never grows past the limit. With a limit
        // of 10 and 8 bytes taken, 2 more are accepted, while 3 more would make 11 and are
        // refused.
        if (count + bytes.size() > limit) {
            fault = fmt::format("more than the {} bytes expected", limit);
            return false;
        }
        crypto_hash_sha256_update(&digest, reinterpret_cast<const unsigned char*>(bytes.data()),
                                  bytes.size());
        if (!write_all(fd.get(), bytes)) {
            fault = error_text(errno);
            return false;
        }
        count += bytes.size();
        return true;
    }

    // Finalising uses up the hash state, so call this once, after the last take.
    std::string digest_hex() {
        std::array<std::uint8_t, crypto_hash_sha256_BYTES> sum{};
        crypto_hash_sha256_final(&digest, sum.data());
        return to_hex(std::span<const std::uint8_t>(sum));
    }
};

Result<DownloadFile> open_download_file(const fs::path& store, std::uint64_t size) {
    std::error_code error;
    fs::create_directories(store / "tmp", error);
    if (error) return fail(error.message());
    std::string pattern = (store / "tmp" / "morvik-download-XXXXXX").string();
    // mkostemp creates a new file and writes the chosen name over the X characters in place, so
    // from here on pattern holds the real path.
    int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return fail(error_text(errno));
    DownloadFile file{pattern, FileDescriptor{fd}, {}, 0, size, std::nullopt};
    crypto_hash_sha256_init(&file.digest);
    return file;
}

// Carries what stays the same across the batches of one transfer. The ref, store, client and
// callback are held by reference and must outlive the object.
class BatchRun {
public:
    BatchRun(LfsClient& client, Direction direction, const std::optional<std::string>& ref,
             const fs::path& store, const ProgressCallback& progress)
        : client_(client), direction_(direction), ref_(ref), store_(store), progress_(progress) {}

    // Asks for the whole batch in one request, then handles its objects one after another. The
    // first error ends the run; a NotTransferred outcome only records the path and goes on.
    Status run(std::span<const WantedObject> batch, TransferProgress& state) {
        std::vector<ObjectSpec> specs;
        for (const auto& object : batch) specs.push_back({object.oid, object.size});
        auto answer = batch_exchange(client_, operation_of(direction_), ref_, std::move(specs));
        if (!answer) return fail(answer.error());
        report_transfer_progress(state, direction_, progress_);
        for (const auto& object : batch) {
            auto outcome = handle(object, *answer);
            if (!outcome) return fail(outcome.error());
            if (*outcome == Outcome::Transferred) ++state.transferred;
            if (*outcome == Outcome::NotTransferred) state.not_transferred.push_back(object.path);
            ++state.processed;
            // Adds the full size whatever the outcome, so the byte figure reaches the total once
            // every object has been handled.
            state.bytes_processed += object.size;
            report_transfer_progress(state, direction_, progress_);
        }
        return {};
    }

private:
    // Turns the server's entry for one object into a transfer or an outcome. An object the answer
    // leaves out is an error, since nothing says whether it exists or is needed.
    Result<Outcome> handle(const WantedObject& object, const BatchResponse& answer) {
        auto entry = answer.find(object.oid);
        if (entry == answer.end())
            return fail(fmt::format("the LFS server said nothing about {}", object.path));
        if (const auto& error = entry->second.error) {
            // A 404 on download concerns just this object, so the others still get their turn. Any
            // other code, a missing code, or any error on upload ends the transfer.
            if (direction_ == Direction::Download && error->code == 404) return Outcome::NotTransferred;
            return fail(fmt::format("the LFS server refused {}: {}{}", object.path,
                                    error->code ? fmt::format("{} ", *error->code) : "",
                                    error->message.value_or("")));
        }
        const auto& actions = entry->second.actions;
        if (direction_ == Direction::Download) {
            auto download = actions.find("download");
            if (download == actions.end()) return Outcome::NotTransferred;
            return fetch(object, download->second);
        }
        auto upload = actions.find("upload");
        // In the Batch API an upload entry without an upload action means that the server already
        // has the object.
        if (upload == actions.end()) return Outcome::Skipped;
        auto verify = actions.find("verify");
        return send(object, upload->second, verify == actions.end() ? nullptr : &verify->second);
    }

    // Downloads into a temporary file and moves it into the store only after the size and the hash
    // match. Each failure once the file exists goes through finish, which removes it.
    Result<Outcome> fetch(const WantedObject& object, const Action& action) {
        auto whole_fault = [&](const std::string& cause) {
            return fail(fmt::format("{} didn't download whole: {}", object.path, cause));
        };
        auto file = open_download_file(store_, object.size);
        if (!file) return whole_fault(file.error());
        HttpRequest request{"GET",
                            action.href,
                            action.header,
                            {},
                            {},
                            -1,
                            0,
                            [&](std::string_view bytes) { return file->take(bytes); }};
        // The body reaches the file during this call, through take; the answer afterwards serves
        // for its status or its error.
        auto answer = client_.agent->send(request);
        auto finish = [&](Result<Outcome> result) {
            remove_quietly(file->path);
            return result;
        };
        // Looked at before the answer, because refusing bytes can make the request itself fail,
        // and the fault names the actual cause.
        if (file->fault) return finish(whole_fault(*file->fault));
        // Once the body has begun, a failure is one of reading it: the object came only in part.
        if (!answer && file->count > 0) return finish(whole_fault(answer.error()));
        if (!answer)
            return finish(fail(fmt::format("could not download {}: {}", object.path, answer.error())));
        if (!is_success(answer->status))
            return finish(fail(lfs_answer_error(*answer, fmt::format("downloading {}", object.path), false)));
        if (::fsync(file->fd.get()) != 0) return finish(whole_fault(error_text(errno)));
        std::string digest = file->digest_hex();
        // The limit in take rules out too many bytes, but not too few: 7 bytes of a 10-byte object
        // get this far and are caught here. The hash catches a body of the right length with the
        // wrong content.
        if (file->count != object.size || digest != object.oid)
            return finish(whole_fault(fmt::format("{} bytes with sha256 {}, not the {} bytes expected",
                                                  file->count, digest.substr(0, 12), object.size)));
        // From here move_into_store disposes of the temporary file, so success returns without
        // finish. After a failed move, the removal in finish finds nothing left to do.
        auto moved = move_into_store(store_, TempObject{file->path, LfsPointer{object.oid, object.size}});
        if (!moved) return finish(whole_fault(moved.error().message()));
        return Outcome::Transferred;
    }

    // Uploads one object and, if the server gave a verify action, asks it to confirm. A local file
    // that is missing or of the wrong size is an outcome, not an error, so the remaining objects
    // go on.
    Result<Outcome> send(const WantedObject& object, const Action& upload, const Action* verify) {
        // Only an object the store holds whole is sent; a short or missing file is not.
        if (!object_in_store(store_, LfsPointer{object.oid, object.size})) return Outcome::NotTransferred;
        FileDescriptor fd{::open(object_path(store_, object.oid).c_str(), O_RDONLY | O_CLOEXEC)};
        struct stat status {};
        // Measures the opened descriptor again, since the file at the path may have changed after
        // the first test. The request below is given object.size, which has to match what the
        // descriptor holds.
        if (!fd.is_open() || ::fstat(fd.get(), &status) != 0 ||
            static_cast<std::uint64_t>(status.st_size) != object.size)
            return Outcome::NotTransferred;
        HttpRequest request{"PUT", upload.href, upload.header, {}, {}, fd.get(), object.size, {}};
        // Header names are compared without regard to case, as HTTP requires. A type given by the
        // server is kept, and the default is added only when there is none.
        bool typed = std::any_of(upload.header.begin(), upload.header.end(), [](const auto& header) {
            return strcasecmp(header.name.c_str(), "Content-Type") == 0;
        });
        if (!typed) request.content_headers.push_back({"Content-Type", "application/octet-stream"});
        auto answer = client_.agent->send(request);
        if (!answer) return fail(fmt::format("could not upload {}: {}", object.path, answer.error()));
        if (!is_success(answer->status))
            return fail(lfs_answer_error(*answer, fmt::format("uploading {}", object.path), false));
        // Without a verify action, the successful PUT is enough.
        if (!verify) return Outcome::Transferred;
        HttpRequest check{"POST",
                          verify->href,
                          verify->header,
                          {{"Accept", lfs_json}, {"Content-Type", lfs_json}},
                          object_spec_json({object.oid, object.size}),
                          -1,
                          0,
                          {}};
        // The object counts as transferred only once this call succeeds; a failure here ends the
        // transfer even though the upload itself went through.
        auto verified = client_.agent->send(check);
        if (!verified) return fail(fmt::format("could not verify {}: {}", object.path, verified.error()));
        if (!is_success(verified->status))
            return fail(lfs_answer_error(*verified, fmt::format("verifying {}", object.path), false));
        return Outcome::Transferred;
    }

    LfsClient& client_;
    Direction direction_;
    const std::optional<std::string>& ref_;
    const fs::path& store_;
    const ProgressCallback& progress_;
};

// A copy into the other store, checked as a download is; any failure only lists the path.
bool copy_between(const fs::path& from, const fs::path& to, const WantedObject& object) {
    FileDescriptor fd{::open(object_path(from, object.oid).c_str(), O_RDONLY | O_CLOEXEC)};
    if (!fd.is_open()) return false;
    auto temp = write_object_temp(to, file_source(fd.get()));
    if (!temp) return false;
    // The pointer was computed from the bytes read, so a source file whose content doesn't match
    // its oid is dropped here, before it can enter the other store.
    if (temp->pointer != LfsPointer{object.oid, object.size}) {
        remove_quietly(temp->path);
        return false;
    }
    return move_into_store(to, *temp).has_value();
}

// Copies between the local store and the "lfs" folder of the endpoint, with the direction choosing
// which is the source. A failed copy puts the path in the list and the loop goes on, so this never
// reports an error of its own.
TransferResult local_copy(const LocalEndpoint& endpoint, Direction direction,
                          std::vector<WantedObject> wanted, const fs::path& store,
                          const ProgressCallback& progress) {
    const fs::path other = endpoint.folder / "lfs";
    const fs::path& from = direction == Direction::Download ? other : store;
    const fs::path& to = direction == Direction::Download ? store : other;
    auto selected = select_objects(std::move(wanted));
    TransferResult result;
    for (const auto& object : selected) {
        // An object already at the target counts neither as transferred nor as not transferred.
        if (object_in_store(to, LfsPointer{object.oid, object.size})) continue;
        if (copy_between(from, to, object))
            ++result.transferred;
        else
            result.not_transferred.push_back(object.path);
        progress(fmt::format("Copying Git LFS files: {} of {}…",
                             result.transferred + result.not_transferred.size(), selected.size()));
    }
    return result;
}

}  // namespace

// Works through the selected objects in slices and gathers their results in one state. With
// nothing wanted the loop doesn't run, so there is no sign-in and no request, and the result is
// empty. An error in a later batch returns without the counts, though objects moved earlier stay
// where they are.
Result<TransferResult> batch_transfer(LfsClient& client, Direction direction,
                                      const std::optional<std::string>& ref, std::vector<WantedObject> wanted,
                                      const fs::path& store, const LfsSshContext& context,
                                      const ProgressCallback& progress) {
    auto selected = select_objects(std::move(wanted));
    TransferProgress state;
    state.objects_total = selected.size();
    for (const auto& object : selected) state.bytes_total += object.size;
    BatchRun run{client, direction, ref, store, progress};
    for (std::size_t start = 0; start < selected.size(); start += batch_size) {
        // Repeated before each batch rather than once at the start, so later batches don't rely on
        // the first sign-in alone.
        auto signed_in = ensure_lfs_sign_in(client, operation_of(direction), context);
        if (!signed_in) return fail(signed_in.error());
        // A view into selected, which must stay unchanged while the batch runs. For 250 objects
        // the slices hold 100, 100 and 50.
        std::span<const WantedObject> batch{selected.data() + start,
                                            std::min(batch_size, selected.size() - start)};
        auto done = run.run(batch, state);
        if (!done) return fail(done.error());
    }
    return TransferResult{std::move(state.not_transferred), state.transferred};
}

// Serves both directions despite its name, and only picks the route: a local endpoint is copied
// without any client, a remote one gets a client that lives for this call.
Result<TransferResult> download_objects(const LfsEndpoint& endpoint, Direction direction,
                                        const std::optional<std::string>& ref,
                                        std::vector<WantedObject> wanted, const fs::path& store,
                                        const LfsSshContext& context, const ProgressCallback& progress) {
    if (const auto* local = std::get_if<LocalEndpoint>(&endpoint))
        return local_copy(*local, direction, std::move(wanted), store, progress);
    const auto& remote = std::get<RemoteEndpoint>(endpoint);
    LfsClient client = new_lfs_client(remote.url, remote.ssh);
    return batch_transfer(client, direction, ref, std::move(wanted), store, context, progress);
}

}  // namespace morvik::lfs
