#pragma once
// Decoders of outside files run in helper processes: the program itself
// started as `quorvel --decoder`, so that a decoder driven past its buffers
// or into endless work by a hostile file ends a helper, not the program.
// The parent side (decoder_call) keeps a pool of helpers, started on demand,
// kept between calls and started again when one dies; the child side
// (decoder_host_main) answers requests through a table of handlers that the
// program sets at the start of its --decoder mode.
// Parent side: any thread. Child side: the helper's main thread.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// A handler of one kind of request, run in the helper: fills `reply` and
// gives true, or gives false with its refusal in `error` (one line, said to
// the user as it stands).
typedef bool (*decoder_handler)(const std::vector<uint8_t>& request, std::vector<uint8_t>& reply,
                                std::string& error);

struct decoder_handler_rec {
    const char* kind;         // the request kind that selects it ("picture", "scene")
    decoder_handler handler;  // its handler
};

// The argument that starts the program as a helper (argv[1]).
inline constexpr const char* DECODER_ARGUMENT = "--decoder";
// The environment variable naming the helper program; /proc/self/exe when
// it is not set.
inline constexpr const char* DECODER_PROGRAM_VARIABLE = "QVK_DECODER_PROGRAM";

// ---------------------------------------------------------------- parent side

// Sends `request` to a helper for the handler of `kind` and waits at most
// timeout_seconds for its reply. True with the handler's reply; false with
// `error` holding why: the handler's refusal text as it gave it,
// "crashed (signal N)", "ended (status N)", "timed out after N s" (the
// helper is then killed) or "could not start: ..."; a helper that failed so
// is started again at the next call. Takes a free helper of the pool and
// waits while every one is busy (at most decoder_pool_size() run at once).
bool decoder_call(const char* kind, const std::vector<uint8_t>& request, std::vector<uint8_t>& reply,
                  std::string& error, double timeout_seconds);

// The taker of a reply where it lies (the helper's memory file or the bytes
// received), called while the helper is held: the bytes are valid during
// the call only. False with why in `error` when it does not take them.
typedef std::function<bool(const uint8_t* reply, size_t size, std::string& error)> decoder_reply_view;

// decoder_call without the copy of a large reply: `view` is given the
// reply's bytes. True when the helper answered and `view` took them; false
// with `error` as decoder_call says it, or as `view` gave it.
bool decoder_call_view(const char* kind, const std::vector<uint8_t>& request, const decoder_reply_view& view,
                       std::string& error, double timeout_seconds);

// True when the calling thread's last decoder_call failed because its
// helper ended (crashed, ended, timed out, broke its reply), false when it
// succeeded or the handler refused.
bool decoder_call_ended_helper();

// The most helpers the pool runs at once (the machine's cores, at most 8).
size_t decoder_pool_size();

// The helpers started so far by this process (each start counts: a helper
// started again after its death counts again).
uint64_t decoder_helpers_started();

// Ends every idle helper of the pool (busy ones end when their call
// returns); the next call starts them again. For tests and the end of the
// program.
void decoder_pool_end();

// ---------------------------------------------------------------- sessions

// A helper of its own for a decoder that keeps state between requests (an
// open movie): started as the pool's helpers are, with their limits and
// time-outs, but never handed to another caller, so that its handlers keep
// their state in the helper from one request to the next. Once its helper
// ended (crashed, ended, timed out, broke its reply, or ended while idle)
// the session is over: every later call fails at once with the same why,
// and nothing is started again (the state is gone with the process).
// One caller at a time (the session's owner).
struct decoder_session;

// A new session; its helper starts at the first call.
decoder_session* decoder_session_open();
// decoder_call_view on the session's own helper.
bool decoder_session_call_view(decoder_session* session, const char* kind, const std::vector<uint8_t>& request,
                               const decoder_reply_view& view, std::string& error, double timeout_seconds);
// The running helper's process id, -1 when none runs.
int decoder_session_pid(const decoder_session* session);
// Ends the helper (killed and waited for) and frees the session; null is
// taken.
void decoder_session_close(decoder_session* session);

// ---------------------------------------------------------------- child side

// The handlers this helper answers; set once by the program at the start of
// its --decoder mode, before decoder_host_main. The table must outlive the
// helper (a static table).
void decoder_handlers_set(const decoder_handler_rec* table, size_t count);

// A handler's room for a reply of `size` bytes in the helper's memory
// file, so that it writes a large reply there itself rather than into
// `reply` (which the loop would copy there); null when there is none (the
// handler then fills `reply`). A handler that wrote its reply there says so
// with decoder_reply_written(size) and leaves `reply` empty; the room
// stays valid until the handler returns.
uint8_t* decoder_reply_room(size_t size);
void decoder_reply_written(size_t size);

// The helper's loop: its limits first (address space, processor time per
// request, no display), then requests read from the parent's socket and
// answered one at a time until the parent closes it. Gives the process's
// exit status: 0 when the parent closed the socket, 1 when the helper was
// not started by decoder_call (no socket) or a frame was broken.
int decoder_host_main();
