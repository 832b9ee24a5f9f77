// SSH sign-in for LFS.
#include "lfs/ssh_sign_in.hpp"

#include <fmt/format.h>
#include <libssh2.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <string_view>
#include <variant>

#include "core/json_reader.hpp"
#include "core/unicode_text.hpp"
#include "equiv/shell_quote.hpp"
#include "lfs/wire_reader.hpp"
#include "sshtrust/host_key.hpp"
#include "sshtrust/known_host_status.hpp"
#include "sshtrust/remote_ssh_host.hpp"

namespace morvik::lfs {
namespace {

// Signs in to an LFS server over SSH by running git-lfs-authenticate there and reading its JSON
// answer: an address, headers and an expiry. ssh_sign_in takes the steps in a fixed order, each
// relying on the one before: connect_trusted opens a session whose host key passed the trust
// check, sign_in authenticates the user on it, run_authenticate runs the command, and
// read_sign_in_answer turns the output into a SignIn. One Connection owns the socket and session
// throughout; channel and agent handles are released inside their own functions, while the session
// still lives.
constexpr long session_timeout_ms = 60000;
constexpr std::int64_t expiry_margin_seconds = 30;

// Either member may still be unset when ssh_connect fails halfway, and the destructor allows for
// that. Copying is deleted because two owners would free the session and close the socket twice.
struct Connection {
    int fd = -1;
    LIBSSH2_SESSION* session = nullptr;
    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() {
        if (session) {
            // The disconnect message still goes out over the socket, so the descriptor is closed
            // last.
            libssh2_session_disconnect(session, "done");
            libssh2_session_free(session);
        }
        if (fd >= 0) ::close(fd);
    }
};

// The last argument, 0, leaves the message in the session's own memory, so it is copied out before
// the session can change or free it.
std::string ssh_error(LIBSSH2_SESSION* session) {
    char* message = nullptr;
    int length = 0;
    libssh2_session_last_error(session, &message, &length, 0);
    return message && length > 0 ? std::string(message, static_cast<std::size_t>(length))
                                 : "unknown SSH error";
}

// Tries the resolved addresses in order, IPv6 or IPv4, and returns the first socket that connects,
// which the caller then owns. When none does, the error reported is that of the last attempt.
Result<int> tcp_connect(const std::string& host, std::uint16_t port) {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (int rc = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found); rc != 0)
        return fail(fmt::format("could not reach {}: {}", host, ::gai_strerror(rc)));
    std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> addresses{found, &::freeaddrinfo};
    int last_error = 0;
    for (addrinfo* address = found; address; address = address->ai_next) {
        int fd = ::socket(address->ai_family, address->ai_socktype | SOCK_CLOEXEC, address->ai_protocol);
        if (fd < 0) {
            last_error = errno;
            continue;
        }
        if (::connect(fd, address->ai_addr, address->ai_addrlen) == 0) return fd;
        // Saved at once, since close may overwrite errno.
        last_error = errno;
        ::close(fd);
    }
    return fail(fmt::format("could not reach {}: {}", host, std::strerror(last_error)));
}

// row_matches compares stored key kinds with the preference rows, which use these same names, so
// the spellings must stay in step. An RSA key is ssh-rsa whatever signature method was agreed on.
std::string host_key_kind(int type) {
    switch (type) {
        case LIBSSH2_HOSTKEY_TYPE_RSA:
            return "ssh-rsa";
        case LIBSSH2_HOSTKEY_TYPE_DSS:
            return "ssh-dss";
        case LIBSSH2_HOSTKEY_TYPE_ECDSA_256:
            return "ecdsa-sha2-nistp256";
        case LIBSSH2_HOSTKEY_TYPE_ECDSA_384:
            return "ecdsa-sha2-nistp384";
        case LIBSSH2_HOSTKEY_TYPE_ECDSA_521:
            return "ecdsa-sha2-nistp521";
        case LIBSSH2_HOSTKEY_TYPE_ED25519:
            return "ssh-ed25519";
        default:
            return "unknown";
    }
}

// The host-key method preferences tried, in order, when the key a server offers first is not
// one the store trusts but the host has stored keys of other types.
constexpr std::array<const char*, 5> host_key_preferences = {"ssh-ed25519", "ecdsa-sha2-nistp256",
                                                             "ecdsa-sha2-nistp384", "ecdsa-sha2-nistp521",
                                                             "rsa-sha2-512,rsa-sha2-256,ssh-rsa"};

// The key belongs to this very connection: another connection may be offered a different key, so
// the two travel together.
struct Offered {
    std::unique_ptr<Connection> connection;
    sshtrust::OfferedKey key;
};

// Connected and handshaken, with the host-key method preference when one is given.
Result<Offered> ssh_connect(const SshTarget& target, const char* preference) {
    static std::once_flag initialised;
    // Library set-up must not run in two threads at once, so it happens once for the process
    // however many sign-ins start together.
    std::call_once(initialised, [] { libssh2_init(0); });
    auto connection = std::make_unique<Connection>();
    auto fd = tcp_connect(target.host, target.port);
    if (!fd) return fail(fd.error());
    connection->fd = *fd;
    connection->session = libssh2_session_init();
    if (!connection->session) return fail(std::string{"could not start an SSH session"});
    libssh2_session_set_blocking(connection->session, 1);
    // From here a blocking libssh2 call gives up after 60 seconds. The TCP connect is already done
    // and has its own limits.
    libssh2_session_set_timeout(connection->session, session_timeout_ms);
    // The preference has to be set before the handshake, which is where the host-key method is
    // negotiated. Null leaves libssh2's own order.
    if (preference &&
        libssh2_session_method_pref(connection->session, LIBSSH2_METHOD_HOSTKEY, preference) != 0)
        return fail(ssh_error(connection->session));
    if (libssh2_session_handshake(connection->session, connection->fd) != 0)
        return fail(fmt::format("could not reach {}: {}", target.host, ssh_error(connection->session)));
    std::size_t length = 0;
    int type = 0;
    const char* key = libssh2_session_hostkey(connection->session, &length, &type);
    if (!key) return fail(fmt::format("{} sent no usable host key", target.host));
    auto offered =
        sshtrust::key_fingerprint(host_key_kind(type), {reinterpret_cast<const std::uint8_t*>(key), length});
    return Offered{std::move(connection), std::move(offered)};
}

bool is_trusted(const sshtrust::KnownHosts& store, const std::string& host, const sshtrust::OfferedKey& key) {
    return std::holds_alternative<sshtrust::Known>(sshtrust::known_host_status(store, host, key));
}

// A row is worth a connection when a stored key is of one of its types; a key stored without a
// type may be of any.
bool row_matches(std::string_view row, const sshtrust::Host& stored) {
    for (const auto& key : stored.keys) {
        if (!key.kind) return true;
        // Splits the row at its commas: in rsa-sha2-512,rsa-sha2-256,ssh-rsa a stored ssh-rsa
        // matches at the third piece, while a stored ssh-ed25519 matches none.
        for (std::string_view rest = row; !rest.empty();) {
            const auto comma = rest.find(',');
            if (rest.substr(0, comma) == *key.kind) return true;
            rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
        }
    }
    return false;
}

// A session offering a key the store trusts, found through the preference rows of the host's
// stored key types; none when no row gave one (failed connections are passed over).
std::optional<Offered> trusted_by_preference(const SshTarget& target, const sshtrust::KnownHosts& store,
                                             const std::string& host) {
    auto stored = store.hosts.find(host);
    if (stored == store.hosts.end() || stored->second.keys.empty()) return std::nullopt;
    for (const char* row : host_key_preferences) {
        if (!row_matches(row, stored->second)) continue;
        auto offered = ssh_connect(target, row);
        // The offer has to be a trusted key itself: one that merely has a stored type is passed
        // over and the next matching row tried.
        if (offered && is_trusted(store, host, offered->key)) return std::move(*offered);
    }
    return std::nullopt;
}

// Connected, handshaken and with a host key the trust check accepted: the server's first offer
// when the store trusts it, else the key of a stored type the server also has, and only when
// neither is there the trust check's question on a fresh connection. Without the rows, a host
// trusted with its RSA key that offers Ed25519 first would be asked about a new key.
Result<std::unique_ptr<Connection>> connect_trusted(const SshTarget& target, const LfsSshContext& context) {
    if (!context.known_hosts) return fail(fmt::format("{} can't be checked: no known hosts", target.host));
    sshtrust::KnownHosts& store = *context.known_hosts;
    // Kept as OpenSSH keeps a host on another port.
    const std::string host = sshtrust::known_host_name(target.host, target.port);
    auto first = ssh_connect(target, nullptr);
    if (!first) return fail(first.error());
    std::optional<Offered> chosen;
    if (is_trusted(store, host, first->key)) {
        chosen = std::move(*first);
    } else {
        first->connection.reset();  // one session at a time
        // Say the store holds just an ssh-rsa key and the server offers Ed25519 first. Rows one to
        // four are skipped, as no stored key has their type, and the fifth connects again and can
        // get the RSA key. For a host with no stored key no row is tried, and the connection
        // opened below is the one the question is about.
        chosen = trusted_by_preference(target, store, host);
        if (!chosen) {
            auto last = ssh_connect(target, nullptr);
            if (!last) return fail(last.error());
            chosen = std::move(*last);
        }
    }
    // Runs for a key found trusted above as well, and before any user sign-in, so a refused host
    // is never offered the user's key.
    auto trusted =
        sshtrust::check_host_key(store, host, chosen->key, sshtrust::confirm_key_over_https, context.asker);
    if (!trusted) return fail(trusted.error());
    return std::move(chosen->connection);
}

Status agent_sign_in(LIBSSH2_SESSION* session, const SshTarget& target) {
    LIBSSH2_AGENT* agent = libssh2_agent_init(session);
    if (!agent)
        return fail(fmt::format("{} refused the SSH agent's keys: {}", target.host, ssh_error(session)));
    // The lambda disconnects from the agent before freeing it, on each way out of the function.
    std::unique_ptr<LIBSSH2_AGENT, void (*)(LIBSSH2_AGENT*)> held{agent, [](LIBSSH2_AGENT* a) {
                                                                      libssh2_agent_disconnect(a);
                                                                      libssh2_agent_free(a);
                                                                  }};
    libssh2_agent_publickey* identity = nullptr;
    std::string cause;
    // A step runs when the one before succeeded, and the first failure sets cause; an empty cause
    // after the chain means signed in. The null passed as previous identity asks for the agent's
    // first one, and that is the one tried.
    if (libssh2_agent_connect(agent) != 0 || libssh2_agent_list_identities(agent) != 0)
        cause = ssh_error(session);
    else if (libssh2_agent_get_identity(agent, &identity, nullptr) != 0)
        cause = "no identities found in the ssh agent";
    else if (libssh2_agent_userauth(agent, target.user.c_str(), identity) != 0)
        cause = ssh_error(session);
    if (cause.empty()) return {};
    return fail(fmt::format("{} refused the SSH agent's keys: {}", target.host, cause));
}

bool key_sign_in(LIBSSH2_SESSION* session, const SshTarget& target, const std::filesystem::path& key,
                 const char* passphrase) {
    // The null before the key path stands for the public key file: libssh2 derives the public key
    // from the private one.
    int rc = libssh2_userauth_publickey_fromfile_ex(session, target.user.c_str(),
                                                    static_cast<unsigned>(target.user.size()), nullptr,
                                                    key.c_str(), passphrase);
    return rc == 0 && libssh2_userauth_authenticated(session);
}

Status sign_in(LIBSSH2_SESSION* session, const SshTarget& target, const LfsSshContext& context) {
    // The agent setting is exclusive: when the agent fails, the key file isn't tried.
    if (context.use_agent) return agent_sign_in(session, target);
    if (!context.key_path) return fail(std::string{"no SSH key configured for this repository"});
    // First without a passphrase, so that a key which works unprotected brings up no question.
    if (key_sign_in(session, target, *context.key_path, nullptr)) return {};
    // Asked for once; a missing callback and a declined question both end as cancelled.
    auto passphrase = context.passphrases ? context.passphrases(*context.key_path) : std::nullopt;
    if (!passphrase) return fail(std::string{"cancelled: no passphrase given"});
    if (key_sign_in(session, target, *context.key_path, passphrase->c_str())) return {};
    return fail(fmt::format("{} refused the key {}: {}", target.host, context.key_path->string(),
                            ssh_error(session)));
}

// Reads one stream to its end; the reader passed in chooses output or error output. The session is
// blocking, so 0 means the end and not a lack of data so far.
template <class Read>
Result<std::string> read_stream(LIBSSH2_SESSION* session, Read read) {
    std::string text;
    char buffer[16384];
    while (true) {
        ssize_t n = read(buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) return fail(ssh_error(session));
        text.append(buffer, static_cast<std::size_t>(n));
    }
    // Checked on the whole text, since a multi-byte character may be split between two reads of up
    // to 16384 bytes.
    if (!is_valid_utf8(text)) return fail(std::string{"stream did not contain valid UTF-8"});
    return text;
}

struct CommandRun {
    std::string out;
    std::string err;
    // Without a value it compares unequal to 0, which ssh_sign_in treats as a refusal.
    std::optional<int> exit_status;
};

Result<CommandRun> run_authenticate(LIBSSH2_SESSION* session, const SshTarget& target,
                                    const std::string& operation) {
    LIBSSH2_CHANNEL* channel = libssh2_channel_open_session(session);
    if (!channel) return fail(ssh_error(session));
    std::unique_ptr<LIBSSH2_CHANNEL, decltype(&libssh2_channel_free)> held{channel, &libssh2_channel_free};
    // An SSH server hands this line to the user's shell, hence the quoting of the path.
    const std::string command =
        fmt::format("git-lfs-authenticate {} {}", equiv::shell_quote(target.path), operation);
    if (libssh2_channel_exec(channel, command.c_str()) != 0)
        return fail(fmt::format("{} wouldn't run git-lfs-authenticate: {}", target.host, ssh_error(session)));
    auto out = read_stream(
        session, [&](char* into, std::size_t size) { return libssh2_channel_read(channel, into, size); });
    if (!out) return fail(out.error());
    auto err = read_stream(session, [&](char* into, std::size_t size) {
        return libssh2_channel_read_stderr(channel, into, size);
    });
    if (!err) return fail(err.error());
    // Both streams are read to their end first, and the status is asked for after the close, since
    // the server sends it only once the command has finished.
    libssh2_channel_close(channel);
    libssh2_channel_wait_closed(channel);
    CommandRun run{std::move(*out), std::move(*err), std::nullopt};
    run.exit_status = libssh2_channel_get_exit_status(channel);
    return run;
}

// No value, for a missing or null field, means an answer without an expiry. Integers come in two
// kinds; an unsigned one is taken up to 9223372036854775807, the largest signed 64-bit number.
// What fits neither goes to wrong, which ends the function by throwing, and read_sign_in_answer
// turns that into a failure.
std::optional<std::int64_t> expires_in(const WireRecord& record) {
    const json::Value* value = record.find("expires_in");
    if (!value || value->is_null()) return std::nullopt;
    if (value->kind == json::Kind::Signed) return value->signed_number;
    if (value->kind == json::Kind::Unsigned &&
        value->unsigned_number <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return static_cast<std::int64_t>(value->unsigned_number);
    record.wrong("expires_in", "i64");
}

}  // namespace

Result<SignIn> read_sign_in_answer(std::string_view text) {
    auto parsed = json::parse_json(trim(text));
    if (!parsed)
        return fail(fmt::format("git-lfs-authenticate answered something unreadable ({})", parsed.error()));
    try {
        WireRecord record{*parsed, "struct Answer"};
        SignIn answer;
        answer.href = record.optional_text("href");
        // An empty address counts as none given.
        if (answer.href && answer.href->empty()) answer.href.reset();
        if (const json::Value* header = record.find("header")) {
            if (!header->is_object()) record.wrong("header", "a map");
            // Keyed by name, so when a header is repeated the later value replaces the earlier
            // one.
            std::map<std::string, std::string> last;
            for (const auto& member : header->members) last[member.key] = record.text("header", member.value);
            for (auto& [name, value] : last) answer.headers.push_back({name, value});
            std::sort(answer.headers.begin(), answer.headers.end(), [](const auto& a, const auto& b) {
                return std::tie(a.name, a.value) < std::tie(b.name, b.value);
            });
        }
        // With an expires_in of 3600 the sign-in expires 3570 seconds from now; with 10 the
        // subtraction gives -20, max raises it to 0, and it expires at once. The steady clock
        // isn't moved by changes to the system time.
        if (auto seconds = expires_in(record))
            answer.expires = std::chrono::steady_clock::now() + std::chrono::seconds(std::max<std::int64_t>(
                                                                    *seconds - expiry_margin_seconds, 0));
        return answer;
    } catch (const Unreadable& unreadable) {
        return fail(fmt::format("git-lfs-authenticate answered something unreadable ({})", unreadable.cause));
    }
}

Result<SignIn> ssh_sign_in(const SshTarget& target, const std::string& operation,
                           const LfsSshContext& context) {
    auto connection = connect_trusted(target, context);
    if (!connection) return fail(connection.error());
    if (auto signed_in = sign_in((*connection)->session, target, context); !signed_in)
        return fail(signed_in.error());
    auto run = run_authenticate((*connection)->session, target, operation);
    if (!run) return fail(run.error());
    // Decided before the output is looked at, so what a failed run printed is never parsed as an
    // answer; its trimmed error output becomes the message instead.
    if (run->exit_status != 0) {
        auto err = trim(run->err);
        if (err.empty()) return fail(fmt::format("{} refused git-lfs-authenticate", target.host));
        return fail(fmt::format("{} refused git-lfs-authenticate: {}", target.host, err));
    }
    return read_sign_in_answer(run->out);
}

}  // namespace morvik::lfs
