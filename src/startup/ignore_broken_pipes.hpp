// A write to a connection the other end has closed must fail as a write, not end the process.
#pragma once

namespace morvik::startup {

// Ignores SIGPIPE for the whole process. libgit2 writes to plain sockets without MSG_NOSIGNAL, so
// a server that closes the connection while a push uploads would otherwise kill the program in
// place of failing the job. Call it first thing in main, in every mode.
void ignore_broken_pipes();

}  // namespace morvik::startup
